#include "kesto_sdk/formats/KsaWriter.h"

#include <cmath>
#include <cstring>

#include "core/platform/Log.h"
#include "core/values/ByteEscapes.h"
#include "core/values/Time.h"
#include "kesto_sdk/api/AttrInfo.h"
#include "kesto_sdk/api/Iterators.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/Output.h"
#include "kesto_sdk/formats/BufferText.h"
#include "kesto_sdk/formats/ObjectArrays.h"
#include "kesto_sdk/formats/SkippedNodeTypes.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/scene/Scene.h"
#include "kesto_sdk/scene/SceneUpgrade.h"

namespace zr::kesto_sdk::impl {

using interfaces::INode;

namespace {

// A file's text is handed to the file in pieces of about this size.
constexpr uint64_t kFileChunk = 1 << 20;

/// What the writer of one input's lines carries down into elements and members.
struct LineRules {
    /// Every value is written, equal to its default or not.
    bool writeDefaults = false;
    /// "|= null;" lines are written for unconnected inputs.
    bool nullConnections = false;
    /// The input is not one its node type describes: a reload can only make it from its lines,
    /// so it is written whole (values, empty containers, untyped inputs).
    bool adHoc = false;
};

bool isContainer(const Input* input) { return input->isArray(AttrType::Null) || input->isObject(); }

template <class T>
T defaultOf(const Input* input) {
    T value{};
    input->getDefault(value);
    return value;
}

bool bitsDiffer(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) != 0; }

// Vectors and matrices differ from their default when a component is 1e-12 or more away; a
// non-finite component differs when its bits do.
bool componentsDiffer(const double* value, const double* reference, int count) {
    for (int i = 0; i < count; ++i) {
        if (std::isfinite(value[i]) && std::isfinite(reference[i])) {
            if (std::fabs(value[i] - reference[i]) >= 1e-12) return true;
        } else if (bitsDiffer(value[i], reference[i])) {
            return true;
        }
    }
    return false;
}

template <class M>
bool mathDiffers(const Input* input) {
    const M reference = defaultOf<M>(input);
    return componentsDiffer(input->valueRef().components(), math::components(reference), M::kComponents);
}

/// Whether the stored value differs from the input's default (a missing default counts as the
/// type's neutral value).
bool differsFromDefault(const Input* input) {
    const AttrValue& value = input->valueRef();
    switch (value.type()) {
        case AttrType::Bool: return value.boolValue() != defaultOf<bool>(input);
        case AttrType::Int: return value.intValue() != defaultOf<int64_t>(input);
        case AttrType::UInt: return value.uintValue() != defaultOf<uint64_t>(input);
        // Exactly: -0 and NaN are values too.
        case AttrType::Real: return bitsDiffer(value.realValue(), defaultOf<double>(input));
        case AttrType::Vec2: return mathDiffers<math::Vec2>(input);
        case AttrType::Vec3: return mathDiffers<math::Vec3>(input);
        case AttrType::Vec4: return mathDiffers<math::Vec4>(input);
        case AttrType::Pos2: return mathDiffers<math::Pos2>(input);
        case AttrType::Pos3: return mathDiffers<math::Pos3>(input);
        case AttrType::Quat: return mathDiffers<math::Quat>(input);
        case AttrType::Rgba: return mathDiffers<math::Rgba>(input);
        case AttrType::Mat3: return mathDiffers<math::Mat3>(input);
        case AttrType::Mat4: return mathDiffers<math::Mat4>(input);
        case AttrType::String: return String(value.text()) != defaultOf<String>(input);
        case AttrType::Node:
            return storedReference(value.node()) != nullptr;
        case AttrType::Buffer: return value.buffer().count > 0;
        case AttrType::Array:
        case AttrType::Object: return true;
        default: return false;
    }
}

/// How a value names `node`: its name, or "null" for none; a name that would read as a keyword
/// (or as no name at all) goes in quotes, which the reader takes as a name where nodes are held.
String referenceText(const INode* node) {
    node = storedReference(node);
    if (!node) return String("null");
    const String name = node->name();
    const bool bare = name.isSimpleCID() && name.compareNoCase(String("true")) != 0 &&
                      name.compareNoCase(String("false")) != 0 && name.compareNoCase(String("null")) != 0;
    return bare ? name : String("\"") + escapeBytes(name) + "\"";
}

/// The element type of the buffer an input's description gives as its default; Null when none.
DataType defaultBufferType(const Input* input) {
    interfaces::IAttrInfo* info = input->attrInfo();
    if (!info) return DataType::Null;
    BufRef view;
    if (!info->getDefault(view)) return DataType::Null;
    return view.type;
}

/// The name column of an input's lines: its path from the first dot on, indented. It points
/// into the path the input keeps, so writing it makes no text.
struct NameColumn {
    String path;
    uint64_t from = 0;

    explicit NameColumn(const Input* input) : path(input->path()) {
        const int64_t dot = path.find('.');
        from = dot >= 0 ? uint64_t(dot) : 0;
    }
    NameColumn(String text, uint64_t start) : path(std::move(text)), from(start) {}
    uint64_t len() const { return 2 + path.len() - from; }
};

/// The name padded to `width` as "%-*s" pads it, then `op`, `text` and `end`, appended piece by
/// piece: no format string is read for each line.
void putLine(StringIO& out, const NameColumn& name, uint64_t width, const char* op, const char* text,
             const char* end = ";\n") {
    static constexpr char kBlanks[] = "                                ";
    out << "  " << name.path.buf() + name.from;
    for (uint64_t pad = name.len() < width ? width - name.len() : 0; pad > 0;) {
        const uint64_t n = pad < sizeof kBlanks - 1 ? pad : sizeof kBlanks - 1;
        out << kBlanks + (sizeof kBlanks - 1 - n);
        pad -= n;
    }
    out << op << text << end;
}

void putAssignment(StringIO& out, const NameColumn& name, const char* text) { putLine(out, name, 26, " = ", text); }
void putConnection(StringIO& out, const NameColumn& name, const char* text) { putLine(out, name, 25, " |= ", text); }

class InputLines {
public:
    explicit InputLines(StringIO& out) : m_out(out) {}

    /// The lines of `input`; `described` is the input of the node type's prototype at the same
    /// place, or null (then `rules.adHoc` tells whether the type knows the input at all).
    void write(const Input* input, LineRules rules, const Input* described) {
        if (isContainer(input)) return writeContainer(input, rules, described);
        const NameColumn name(input);
        const bool valueWritten = writeValue(input, name, rules);
        const bool connected = writeConnection(input, name, rules);
        // An untyped input of its own exists only through a line: "|= null" makes it again.
        if (!valueWritten && !connected && rules.adHoc && input->type() == AttrType::Null)
            putConnection(m_out, name, "null");
    }

private:
    static String emptyLiteral(const Input* input) {
        if (input->isObject()) return String("{}");
        const AttrType element = input->arrayType();
        return element == AttrType::Null ? String("[]") : String(attrTypeName(element)).toLower(true) + "[]";
    }

    void writeContainer(const Input* input, LineRules rules, const Input* described) {
        const uint64_t count = input->inputCount();
        const bool array = input->isArray(AttrType::Null);
        // An empty container of its own, an empty element of an array, or an array emptied of
        // the elements its node type gives it, is made by its literal; an array's literal names
        // its element type.
        if (count == 0) {
            if (rules.adHoc || input->isArrayElement(AttrType::Null) ||
                (array && described && described->inputCount()))
                putAssignment(m_out, NameColumn(input), emptyLiteral(input).buf());
            return;
        }
        // Appended elements of a node array of its own take their type from the array: a null
        // reference carries none, so the array is made typed first.
        if (rules.adHoc && input->isArray(AttrType::Node))
            putAssignment(m_out, NameColumn(input), emptyLiteral(input).buf());
        // Elements read back as copies of element 0 as it stands then: when one lacks what
        // element 0 holds, the last element comes first, so that every element is made before
        // element 0 gains anything.
        if (input->isObjectArray() && count > 1 && !elementsFollowFirst(input))
            putAssignment(m_out, NameColumn(input->child(count - 1)), "{}");
        if (!rules.writeDefaults && input->isObjectArray() && count > 1) {
            rules.writeDefaults = true;
            rules.nullConnections = false;
        }
        // Elements at their default are written too: left out, the array would come back shorter.
        if (!rules.writeDefaults && array && !input->isArray(AttrType::Node) && !input->isObjectArray()) {
            rules.writeDefaults = true;
            rules.nullConnections = false;
        }
        for (uint64_t i = 0; i < count; ++i) {
            const Input* child = input->child(i);
            if (!child) continue;
            LineRules childRules = rules;
            const Input* childDescribed = nullptr;
            if (!rules.adHoc && described) {
                if (array) {
                    childDescribed = described->child(0);
                } else {
                    childDescribed = described->findChild(child->nameRef());
                    childRules.adHoc = childDescribed == nullptr;
                }
            }
            if (childRules.adHoc) childRules.writeDefaults = true;
            write(child, childRules, childDescribed);
        }
    }

    /// True when a line was written.
    bool writeValue(const Input* input, const NameColumn& name, const LineRules& rules) {
        if (input->type() == AttrType::Null) return false;
        if (input->isArrayElement(AttrType::Node)) {
            // Elements of node arrays are appended in order on reload, so an empty one is written
            // too: leaving it out would move every element after it.
            const int64_t open = name.path.rfind(String("["));
            const NameColumn appendName(
                (open >= int64_t(name.from) ? name.path.substring(0, uint64_t(open) + 1) : name.path) + "*]", name.from);
            putAssignment(m_out, appendName, referenceText(input->valueRef().node()).buf());
            return true;
        }
        if (!rules.writeDefaults && !differsFromDefault(input)) return false;
        if (input->type() == AttrType::Buffer) return writeBuffer(input, name, rules);
        const String text = input->type() == AttrType::Node ? referenceText(input->valueRef().node())
                                                            : input->valueToString();
        putAssignment(m_out, name, text.buf());
        return true;
    }

    bool writeBuffer(const Input* input, const NameColumn& name, const LineRules& rules) {
        const BufRef view = input->valueRef().bufferView();
        if (view.count > 0) {
            const String word = bufferElementWord(view.type);
            if (word.isEmpty()) {
                logError("Cannot write %s buffer of %s: its elements are not file data.", dataTypeName(view.type),
                         input->path().buf());
                return false;
            }
            putLine(m_out, name, 26, " = ", word.buf(), "[");
            m_out << view.count << "]{";
            appendBufferText(m_out, view);
            m_out << "};\n";
            return true;
        }
        if (!rules.writeDefaults) return false;
        DataType type = defaultBufferType(input);
        if (type == DataType::Null) type = input->bufferType();
        // A buffer input that holds no buffer at all.
        const String word = type == DataType::Null ? String("null") : bufferElementWord(type);
        if (word.isEmpty()) {
            logError("Cannot write default for %s buffer.", input->path().buf());
            return false;
        }
        putAssignment(m_out, name, (word + "[0]{}").buf());
        return true;
    }

    /// True when a connection line was written.
    bool writeConnection(const Input* input, const NameColumn& name, const LineRules& rules) {
        const Output* output = input->outputImpl();
        const INode* source = output ? output->node() : nullptr;
        if (source && !isSkippedNode(*static_cast<const Node*>(source))) {
            putConnection(m_out, name, output->path().buf());
            return true;
        }
        if (!rules.nullConnections) return false;
        putConnection(m_out, name, "null");
        return true;
    }

    StringIO& m_out;
};

/// The prototype of `node`'s type, or null when its type is one the scene made up (a type
/// without a library: a file brings back none of its inputs but those it writes).
const Node* libraryPrototype(const Node* node) {
    interfaces::IScene* scene = node->scene(false);
    INode* def = scene ? scene->findDef(node->type()) : nullptr;
    const Node* prototype = def ? Node::fromInterface(def) : nullptr;
    if (!prototype || prototype == node || !prototype->libInfo()) return nullptr;
    return prototype;
}

void writeNodeBlock(const Node* node, StringIO& out, bool writeDefaults) {
    out.print("%s %s:\n", node->type().buf(), node->name().buf());
    const uint64_t start = out.len();
    InputLines lines(out);
    const Node* prototype = libraryPrototype(node);
    for (uint64_t i = 0; i < node->inputCount(); ++i) {
        const Input* input = node->inputAt(i);
        if (!input) continue;
        const Input* described = prototype ? prototype->findInputNamed(input->nameRef()) : nullptr;
        LineRules rules{writeDefaults, writeDefaults, described == nullptr};
        // An input of its own is written whole: left out, it would not exist after a reload.
        if (rules.adHoc) rules.writeDefaults = true;
        lines.write(input, rules, described);
    }
    if (out.len() == start) {
        out.seek(start - 2);
        out << ';';
    }
    out << '\n';
}

void writeHeader(StringIO& out) {
    out.print("# kesto scene\n# version: %llu\n# time: %s\n\n", static_cast<unsigned long long>(kCurrentFileVersion),
              ::zr::sys::Time::strftime("%FT%T%z", true).buf());
}

/// Writes the scene's blocks through `flush`, which receives the text in pieces and answers
/// false when a piece could not be stored.
template <class Flush>
bool writeScene(Scene* scene, StringIO& out, bool writeDefaults, Flush&& flush) {
    writeHeader(out);
    bool ok = true;
    interfaces::INodeIterator* nodes = scene->nodes(String(), false);
    for (INode* each = nodes ? nodes->first() : nullptr; each; each = nodes->next()) {
        const Node* node = Node::fromInterface(each);
        if (!node || isSkippedNode(*node)) continue;
        writeNodeBlock(node, out, writeDefaults);
        if (out.len() >= kFileChunk) ok = flush(out) && ok;
    }
    if (nodes) nodes->decRef();
    return flush(out) && ok;
}

}  // namespace

bool writeKsaFile(Scene* scene, File& file, bool writeDefaults) {
    if (!scene) return false;
    if (file.format() != File::Text) {
        logError("Cannot write a text scene to a binary file.");
        return false;
    }
    StringIO out;
    return writeScene(scene, out, writeDefaults, [&file](StringIO& text) {
        const bool written = text.isEmpty() || file.write(text);
        text.seek(0);  // keeps the storage for the next piece
        return written;
    });
}

bool writeKsa(Scene* scene, File file, bool writeDefaults) {
    // A failed write is reported even when the close would succeed; in Replace mode the file is
    // discarded and the previous one stays in place.
    const bool written = writeKsaFile(scene, file, writeDefaults);
    if (!written || !file.ok()) {
        if (!file.ok())  // a refusal of writeKsaFile has been told already
            logError("Failed to write scene text (offset: %llu, error: %s).",
                     static_cast<unsigned long long>(file.pos()), file.error().buf());
        file.discard();
        return false;
    }
    const uint64_t end = file.pos();
    if (file.close()) return true;
    logError("Failed to write scene text (offset: %llu, error: %s).", static_cast<unsigned long long>(end),
             file.error().buf());
    return false;
}

bool serializeKsa(Scene* scene, StringIO& io, bool writeDefaults) {
    if (!scene) return false;
    return writeScene(scene, io, writeDefaults, [](StringIO&) { return true; });
}

bool nodeToKsa(const INode* node, StringIO& io, bool writeDefaults, bool withDependencies) {
    io.clear();
    const Node* own = Node::fromInterface(const_cast<INode*>(node));
    if (!own) return false;
    writeNodeBlock(own, io, writeDefaults);
    if (!withDependencies) return true;
    interfaces::INodeIterator* dependencies = own->dependencies(true, false);
    for (INode* each = dependencies ? dependencies->first() : nullptr; each; each = dependencies->next()) {
        const Node* dependency = Node::fromInterface(each);
        if (dependency && !isSkippedNode(*dependency)) writeNodeBlock(dependency, io, writeDefaults);
    }
    if (dependencies) dependencies->decRef();
    return true;
}

}  // namespace zr::kesto_sdk::impl
