#include "kesto_sdk/formats/KsaWriter.h"

#include <cmath>
#include <cstring>

#include "core/platform/Log.h"
#include "core/values/Time.h"
#include "kesto_sdk/api/AttrInfo.h"
#include "kesto_sdk/api/Iterators.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/Output.h"
#include "kesto_sdk/formats/BufferText.h"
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
};

bool isContainer(const Input* input) { return input->isArray(AttrType::Null) || input->isObject(); }

// Arrays of these are written element by element in full: an element left out because it holds
// its default would shorten the array on reload.
bool isPlainValueType(AttrType type) {
    switch (type) {
        case AttrType::Bool: case AttrType::Int: case AttrType::UInt: case AttrType::Real:
        case AttrType::Vec2: case AttrType::Vec3: case AttrType::Vec4: case AttrType::Pos2:
        case AttrType::Pos3: case AttrType::Quat: case AttrType::Rgba: case AttrType::Mat3:
        case AttrType::Mat4: case AttrType::String:
            return true;
        default: return false;
    }
}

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
    return componentsDiffer(input->valueRef().doubles(), math::components(reference), M::kComponents);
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
        case AttrType::Node: return value.node() != nullptr;
        case AttrType::Buffer: return value.buffer().count > 0;
        case AttrType::Array:
        case AttrType::Object: return true;
        default: return false;
    }
}

/// The element type of the buffer an input's description gives as its default; Null when none.
DataType defaultBufferType(const Input* input) {
    interfaces::IAttrInfo* info = input->attrInfo();
    if (!info) return DataType::Null;
    BufRef view;
    if (!info->getDefault(view)) return DataType::Null;
    return view.type;
}

class InputLines {
public:
    explicit InputLines(StringIO& out) : m_out(out) {}

    void write(const Input* input, LineRules rules) {
        if (isContainer(input)) {
            if (!rules.writeDefaults && input->isObjectArray() && input->inputCount() > 1) rules = {true, false};
            if (!rules.writeDefaults && input->isArray(AttrType::Null) && isPlainValueType(input->arrayType()))
                rules = {true, false};
            for (uint64_t i = 0; i < input->inputCount(); ++i)
                if (const Input* child = input->child(i)) write(child, rules);
            return;
        }
        const String path = input->path();
        const int64_t dot = path.find('.');
        const String name = String("  ") + (dot >= 0 ? path.substring(uint64_t(dot)) : path);
        writeValue(input, name, rules);
        writeConnection(input, name, rules);
    }

private:
    void writeValue(const Input* input, const String& name, const LineRules& rules) {
        if (input->type() == AttrType::Null) return;
        const bool written = rules.writeDefaults || differsFromDefault(input);
        if (input->isArrayElement(AttrType::Node)) {
            // Elements of node arrays are appended in order on reload, so an empty one is written
            // too: leaving it out would move every element after it.
            const int64_t open = name.rfind(String("["));
            const String appendName = (open >= 0 ? name.substring(0, uint64_t(open) + 1) : name) + "*]";
            const INode* node = input->valueRef().node();
            m_out.print("%-26s = %s;\n", appendName.buf(), node ? node->name().buf() : "null");
            return;
        }
        if (!written) return;
        if (input->type() == AttrType::Buffer) return writeBuffer(input, name, rules);
        m_out.print("%-26s = %s;\n", name.buf(), input->valueToString().buf());
    }

    void writeBuffer(const Input* input, const String& name, const LineRules& rules) {
        const BufRef view = input->valueRef().bufferView();
        if (view.count > 0) {
            const String word = bufferElementWord(view.type);
            if (word.isEmpty()) {
                logError("Cannot write %s buffer of %s: its elements are not file data.", dataTypeName(view.type),
                         input->path().buf());
                return;
            }
            m_out.print("%-26s = %s[%llu]{", name.buf(), word.buf(), static_cast<unsigned long long>(view.count));
            appendBufferText(m_out, view);
            m_out << "};\n";
            return;
        }
        if (!rules.writeDefaults) return;
        DataType type = defaultBufferType(input);
        if (type == DataType::Null) type = input->bufferType();
        const String word = bufferElementWord(type);
        if (word.isEmpty()) {
            logError("Cannot write default for %s buffer.", input->path().buf());
            return;
        }
        m_out.print("%-26s = %s[0]{};\n", name.buf(), word.buf());
    }

    void writeConnection(const Input* input, const String& name, const LineRules& rules) {
        const Output* output = input->outputImpl();
        const INode* source = output ? output->node() : nullptr;
        if (source && !isSkippedNode(*static_cast<const Node*>(source))) {
            m_out.print("%-25s |= %s;\n", name.buf(), output->path().buf());
            return;
        }
        if (rules.nullConnections) m_out.print("%-25s |= null;\n", name.buf());
    }

    StringIO& m_out;
};

/// Whether `input`, a top-level input of `node`, is one its type's definition does not have:
/// an input made by a statement or a host, which a reload can only bring back from its lines.
bool isAdHoc(const Node* node, const Input* input) {
    interfaces::IScene* scene = node->scene(false);
    INode* def = scene ? scene->findDef(node->type()) : nullptr;
    const Node* prototype = def ? Node::fromInterface(def) : nullptr;
    return prototype && prototype != node && !prototype->findInputNamed(input->nameRef());
}

void writeNodeBlock(const Node* node, StringIO& out, bool writeDefaults) {
    out.print("%s %s:\n", node->type().buf(), node->name().buf());
    const uint64_t start = out.len();
    InputLines lines(out);
    for (uint64_t i = 0; i < node->inputCount(); ++i) {
        const Input* input = node->inputAt(i);
        if (!input) continue;
        LineRules rules{writeDefaults, writeDefaults};
        // An input of its own is written whole: left out, it would not exist after a reload.
        if (!writeDefaults && isAdHoc(node, input)) rules.writeDefaults = true;
        lines.write(input, rules);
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
        text.clear();
        return written;
    });
}

bool writeKsa(Scene* scene, File file, bool writeDefaults) {
    // A failed write is reported even when the close succeeds; in Replace mode the close then
    // leaves the previous file in place.
    const bool written = writeKsaFile(scene, file, writeDefaults) && file.ok();
    if (!written) {
        file.discard();
        return false;
    }
    return file.close();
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
