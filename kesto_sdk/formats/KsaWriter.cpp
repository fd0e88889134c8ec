#include "kesto_sdk/formats/KsaWriter.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/platform/Log.h"
#include "core/values/ByteEscapes.h"
#include "core/values/Time.h"
#include "kesto_sdk/api/AttrInfo.h"
#include "kesto_sdk/api/Iterators.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/Output.h"
#include "kesto_sdk/formats/BufferText.h"
#include "kesto_sdk/formats/DescribedInputs.h"
#include "kesto_sdk/formats/ObjectArrays.h"
#include "kesto_sdk/formats/SkippedNodeTypes.h"
#include "kesto_sdk/formats/UntypedArrays.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/scene/Scene.h"
#include "kesto_sdk/scene/SceneUpgrade.h"

namespace zr::kesto_sdk::impl {

using interfaces::INode;

namespace {

// A file's text is handed to the file in pieces of about this size: small enough that the text
// being made stays in the cache and its storage is made once.
constexpr uint64_t kFileChunk = 1 << 16;

/// What the writer of one input's lines carries down into elements and members.
struct LineRules {
    /// Every value is written, equal to its default or not.
    bool writeDefaults = false;
    /// "|= null;" lines are written for unconnected inputs.
    bool nullConnections = false;
    /// The input is not one its node type describes: a reload can only make it from its lines,
    /// so it is written whole (values, empty containers, untyped inputs).
    bool adHoc = false;
    /// The value is known to differ from its default: asked already, not asked again.
    bool differs = false;
};

// The type checks of the walk read the value itself: it runs over every input of the scene.
bool isContainer(const Input* input) {
    const AttrType type = input->valueRef().type();
    return type == AttrType::Array || type == AttrType::Object;
}

bool isArrayOf(const Input* input, AttrType element) {
    const AttrValue& value = input->valueRef();
    return value.type() == AttrType::Array && (element == AttrType::Null || value.arrayType() == element);
}

bool isNodeArrayElement(const Input* input) {
    const Input* parent = input->parentImpl();
    return parent && isArrayOf(parent, AttrType::Node);
}

/// Whether `name` is `word` (lower case) in any ASCII case.
bool isWord(const char* name, uint64_t len, const char* word) {
    for (uint64_t i = 0; i < len; ++i, ++word) {
        const char c = name[i] >= 'A' && name[i] <= 'Z' ? char(name[i] - 'A' + 'a') : name[i];
        if (!*word || c != *word) return false;
    }
    return !*word;
}

/// The length of `text` when it is an identifier that reads as no keyword, else 0: a name the
/// reader takes as a reference when it stands bare.
uint64_t bareNameLength(const char* text) {
    const uint64_t len = String::simpleCIDLength(text);
    const bool keyword = isWord(text, len, "true") || isWord(text, len, "false") || isWord(text, len, "null");
    return keyword ? 0 : len;
}

/// Appends a node's name as a value names it: a name that would read as a keyword (or as no
/// name at all) goes in quotes, which the reader takes as a name where nodes are held.
void appendNodeName(StringIO& out, const String& name) {
    const char* text = name.buf();
    if (const uint64_t len = bareNameLength(text)) {
        out.append(text, len);
        return;
    }
    out << '"';
    appendEscapedBytes(out, text);
    out << '"';
}

/// Appends how a value names `node`: its name, or "null" for none.
void appendReference(StringIO& out, const INode* node, SkippedTypes& skipped) {
    node = skipped.stored(node);
    if (!node) {
        out.append("null", 4);
        return;
    }
    // A node of this library lends its name in place.
    if (const Node* own = Node::fromInterface(const_cast<INode*>(node))) return appendNodeName(out, own->nameRef());
    appendNodeName(out, node->name());
}

/// Whether appendReference names `node` in quotes.
bool namedInQuotes(const INode* node, SkippedTypes& skipped) {
    node = skipped.stored(node);
    if (!node) return false;
    const Node* own = Node::fromInterface(const_cast<INode*>(node));
    return bareNameLength(own ? own->nameRef().buf() : node->name().buf()) == 0;
}

/// Appends the path of `output` of `source` as Output::path() makes it ("node.output", up to its
/// first NUL) from the two names in place: the kept path lies apart from the node in memory, and
/// reading it would cost a cache miss on every connection of a large scene.
void appendOutputPath(StringIO& out, const Node& source, const Output& output) {
    const String& nodeName = source.nameRef();
    const char* text = nodeName.buf();
    const uint64_t len = std::strlen(text);
    out.append(text, len);
    if (len != nodeName.len()) return;
    const char* name = output.nameRef().buf();
    out.append(".", 1).append(name, std::strlen(name));
}

/// The element type of the buffer an input's description gives as its default; Null when none.
DataType defaultBufferType(const Input* input) {
    interfaces::IAttrInfo* info = input->attrInfo();
    if (!info) return DataType::Null;
    BufRef view;
    if (!info->getDefault(view)) return DataType::Null;
    return view.type;
}

/// The name column of the lines being written, with room behind it for the padding and the
/// operator: the start of a line is made in place and handed over in one piece.
class NameColumn {
public:
    uint64_t size() const { return m_len; }
    /// Keeps the first `n` bytes.
    void resize(uint64_t n) { m_len = n; }
    void append(const char* text, uint64_t n) {
        if (m_len + n + kRoom > m_text.size()) m_text.resize(2 * (m_len + n + kRoom));
        std::memcpy(m_text.data() + m_len, text, n);
        m_len += n;
    }
    /// The position of the last `c`, or none.
    std::optional<uint64_t> lastOf(char c) const {
        for (uint64_t i = m_len; i > 0; --i)
            if (m_text[i - 1] == c) return i - 1;
        return std::nullopt;
    }

    /// The column padded with blanks to `width` (at most kMaxWidth), as "%-*s" pads it, then
    /// `op` (at most kMaxOp bytes and its NUL): the start of a line.
    template <size_t N>
    std::string_view lineStart(uint64_t width, const char (&op)[N]) {
        static_assert(N <= kMaxOp + 1);
        static constexpr char kBlanks[kMaxWidth] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                                    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                                    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
        char* text = m_text.data();
        // Fixed sizes: copied without a call.
        std::memcpy(text + m_len, kBlanks, kMaxWidth);
        const uint64_t at = m_len < width ? width : m_len;
        std::memcpy(text + at, op, N - 1);
        return {text, at + N - 1};
    }

    static constexpr uint64_t kMaxWidth = 32;
    static constexpr uint64_t kMaxOp = 4;

private:
    // Behind the column: the blanks and the operator of lineStart.
    static constexpr uint64_t kRoom = kMaxWidth + kMaxOp;
    std::vector<char> m_text = std::vector<char>(256);
    uint64_t m_len = 0;
};

/// The lines of inputs. The name column of a line is two blanks, then the input's path from its
/// first dot on. It is made only for the inputs that get lines (most hold their defaults), from
/// the walk's trail of inputs, without asking any input for its path (which would make and keep
/// one on every input of the scene).
class InputLines {
public:
    InputLines(StringIO& out, SkippedTypes& skipped, DescribedInputs& described)
        : m_out(out), m_skipped(skipped), m_described(described) {}

    /// Starts the inputs of the node named `name` (its id): their paths begin with it.
    void startNode(const String& name) {
        m_trail.clear();
        m_made = 0;
        m_column.resize(0);
        m_column.append("  ", 2);
        // The column starts at the path's first dot, which a dotted name holds.
        if (const char* dot = std::strchr(name.buf(), '.')) m_column.append(dot, std::strlen(dot));
    }

    /// The lines of `input`, an input of the node started last; `described` is the input of the
    /// node type's prototype at the same place, or null (then `rules.adHoc` tells whether the
    /// type knows the input at all).
    void writeInput(const Input* input, LineRules rules, const Input* described) {
        if (!rules.writeDefaults && !rules.nullConnections) {
            if (getsNoLine(input)) return;
            // A lone value that gets a line does so because it differs.
            rules.differs = !isContainer(input) && !input->outputImpl();
        }
        enter(input, false);
        write(input, rules, described);
        leave();
    }

private:
    /// An input on the way down from the node, and where its name starts in the column once
    /// the column holds it.
    struct Step {
        const Input* input;
        bool element;
        uint64_t mark;
    };

    /// True for an input of a node that write() would give no line when defaults are left out:
    /// a value at its default (or none) and no connection; most inputs are such, and are told
    /// without the walk's trail.
    bool getsNoLine(const Input* input) {
        if (isContainer(input) || input->outputImpl()) return false;
        return input->valueRef().type() == AttrType::Null ||
               !differsFromDefault(input, ComponentMatch::FiniteOrBits, m_skipped);
    }

    void enter(const Input* input, bool element) { m_trail.push_back(Step{input, element, 0}); }
    void leave() {
        if (m_made == m_trail.size()) m_column.resize(m_trail[--m_made].mark);
        m_trail.pop_back();
    }

    /// The column of the innermost input entered: members after a dot, elements without one.
    NameColumn& column() {
        for (; m_made < m_trail.size(); ++m_made) {
            Step& step = m_trail[m_made];
            step.mark = m_column.size();
            if (!step.element) m_column.append(".", 1);
            const String& name = step.input->nameRef();
            m_column.append(name.buf(), name.len());
        }
        return m_column;
    }

    template <size_t N>
    void startLine(uint64_t width, const char (&op)[N]) {
        const std::string_view start = column().lineStart(width, op);
        m_out.append(start.data(), start.size());
    }
    void startAssignment() { startLine(26, " = "); }
    void startConnection() { startLine(25, " |= "); }
    void endLine() { m_out.append(";\n", 2); }

    // The text up to its first NUL, as `<<` appends it, handed over with its length.
    void putAssignment(std::string_view text) {
        startAssignment();
        m_out.append(text.data(), text.size());
        endLine();
    }
    void putConnection(std::string_view text) {
        startConnection();
        m_out.append(text.data(), text.size());
        endLine();
    }

    void write(const Input* input, LineRules rules, const Input* described) {
        if (isContainer(input)) return writeContainer(input, rules, described);
        const bool valueWritten = writeValue(input, rules);
        const bool connected = writeConnection(input, rules);
        // An untyped input of its own exists only through a line: "|= null" makes it again.
        if (!valueWritten && !connected && rules.adHoc && input->valueRef().type() == AttrType::Null) putConnection("null");
    }

    static String emptyLiteral(const Input* input) {
        if (input->valueRef().type() == AttrType::Object) return String("{}");
        const AttrType element = input->arrayType();
        return element == AttrType::Null ? String("[]") : String(attrTypeName(element)).toLower(true) + "[]";
    }

    void writeContainer(const Input* input, LineRules rules, const Input* described) {
        const uint64_t count = input->inputCount();
        const bool array = isArrayOf(input, AttrType::Null);
        // An empty container of its own, an empty element of an array, or an array emptied of
        // the elements its node type gives it, is made by its literal; an array's literal names
        // its element type.
        if (count == 0) {
            if (rules.adHoc || input->isArrayElement(AttrType::Null) ||
                (array && described && described->inputCount()))
                putAssignment(emptyLiteral(input).buf());
            return;
        }
        // Appended elements of a node array of its own take their type from the array: a null
        // reference carries none, so the array is made typed first.
        if (rules.adHoc && isArrayOf(input, AttrType::Node)) putAssignment(emptyLiteral(input).buf());
        if (holdsTypedElementsUntyped(input)) putAssignment("null[]");  // see UntypedArrays.h
        // Elements read back as copies of element 0 as it stands then: when one lacks what
        // element 0 holds, the last element comes first, so that every element is made before
        // element 0 gains anything.
        if (isArrayOf(input, AttrType::Object) && count > 1 && !elementsFollowFirst(input)) {
            enter(input->child(count - 1), true);
            putAssignment("{}");
            leave();
        }
        if (!rules.writeDefaults && isArrayOf(input, AttrType::Object) && count > 1) {
            rules.writeDefaults = true;
            rules.nullConnections = false;
        }
        // Elements at their default are written too: left out, the array would come back shorter.
        if (!rules.writeDefaults && array && !isArrayOf(input, AttrType::Node) && !isArrayOf(input, AttrType::Object)) {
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
                    childDescribed = m_described.findMember(described, i, child);
                    childRules.adHoc = childDescribed == nullptr;
                }
            }
            if (childRules.adHoc) childRules.writeDefaults = true;
            enter(child, array);
            write(child, childRules, childDescribed);
            leave();
        }
    }

    /// True when a line was written.
    bool writeValue(const Input* input, const LineRules& rules) {
        if (input->valueRef().type() == AttrType::Null) return false;
        if (isNodeArrayElement(input)) {
            // Elements of node arrays are appended in order on reload, so an empty one is written
            // too: leaving it out would move every element after it.
            if (const std::optional<uint64_t> open = column().lastOf('[')) m_column.resize(*open + 1);
            m_column.append("*]", 2);
            startAssignment();
            // The element's own name is made again when a line needs it.
            m_column.resize(m_trail[--m_made].mark);
            appendReference(m_out, input->valueRef().node(), m_skipped);
            endLine();
            return true;
        }
        if (!rules.writeDefaults && !rules.differs && !differsFromDefault(input, ComponentMatch::FiniteOrBits, m_skipped))
            return false;
        if (input->valueRef().type() == AttrType::Buffer) return writeBuffer(input, rules);
        startAssignment();
        if (input->valueRef().type() == AttrType::Node) {
            // A reload makes an input its node type lacks untyped, and a name in quotes would
            // make it a text: a null reference first makes it a node reference.
            if (rules.adHoc && namedInQuotes(input->valueRef().node(), m_skipped)) {
                m_out.append("null", 4);
                endLine();
                startAssignment();
            }
            appendReference(m_out, input->valueRef().node(), m_skipped);
        } else {
            input->valueRef().appendLiteral(m_out);
        }
        endLine();
        return true;
    }

    bool writeBuffer(const Input* input, const LineRules& rules) {
        if (holdsUnstorableBuffer(*input)) return false;
        const BufRef view = input->valueRef().bufferView();
        if (view.count > 0) {
            startAssignment();
            m_out << bufferElementWord(view.type).buf() << '[' << view.count << "]{";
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
        putAssignment((word + "[0]{}").buf());
        return true;
    }

    /// True when a connection line was written.
    bool writeConnection(const Input* input, const LineRules& rules) {
        const Output* output = input->outputImpl();
        const Node* source = output ? output->nodeImpl() : nullptr;
        if (source && !m_skipped.skips(*source)) {
            startConnection();
            appendOutputPath(m_out, *source, *output);
            endLine();
            return true;
        }
        if (!rules.nullConnections) return false;
        putConnection("null");
        return true;
    }

    StringIO& m_out;
    SkippedTypes& m_skipped;
    DescribedInputs& m_described;
    std::vector<Step> m_trail;
    /// How many steps of the trail the column holds.
    uint64_t m_made = 0;
    NameColumn m_column;
};

/// The prototype of the type `type` in `scene`, or null when the type is one the scene made up
/// (a type without a library: a file brings back none of its inputs but those it writes).
const Node* libraryPrototype(interfaces::IScene* scene, const String& type) {
    INode* def = scene ? scene->findDef(type) : nullptr;
    const Node* prototype = def ? Node::fromInterface(def) : nullptr;
    return prototype && prototype->libInfo() ? prototype : nullptr;
}

/// The node blocks of one write.
class NodeBlocks {
public:
    NodeBlocks(StringIO& out, bool writeDefaults)
        : m_out(out), m_lines(out, m_skipped, m_described), m_writeDefaults(writeDefaults) {}

    void write(const Node* node) { write(*node, factsOf(*node)); }
    /// Writes `node` unless it is of a type no file holds.
    void writeUnlessSkipped(const Node& node) {
        const TypeFacts& facts = factsOf(node);
        if (!facts.skipped) write(node, facts);
    }

private:
    /// What a write needs of a node type, found once per type text and scene: the nodes of a
    /// type share the text, so its body tells the types apart without reading them.
    struct TypeFacts {
        const void* type = nullptr;
        interfaces::IScene* scene = nullptr;
        /// The library prototype of the type, or null.
        const Node* prototype = nullptr;
        /// The type text's length up to its first NUL, as `<<` would append it.
        uint64_t typeLen = 0;
        bool skipped = false;
    };

    const TypeFacts& factsOf(const Node& node) {
        const String& type = node.typeRef();
        interfaces::IScene* scene = node.scene(false);
        for (const TypeFacts* recent : m_recent)
            if (recent && recent->type == type.impl() && recent->scene == scene) return *recent;
        auto [at, added] = m_types.try_emplace(type.impl());
        TypeFacts& facts = at->second;
        if (added || facts.scene != scene)
            facts = TypeFacts{type.impl(), scene, libraryPrototype(scene, type), std::strlen(type.buf()),
                              m_skipped.skips(node)};
        std::copy_backward(std::begin(m_recent), std::end(m_recent) - 1, std::end(m_recent));
        m_recent[0] = &facts;
        return facts;
    }

    void write(const Node& node, const TypeFacts& facts) {
        // Read in place: a copy of each would count on texts that lie apart in memory.
        const String& type = node.typeRef();
        const String& name = node.nameRef();
        // "type name:" and its line break, in one piece when short.
        const uint64_t typeLen = facts.typeLen;
        const uint64_t nameLen = std::strlen(name.buf());
        char head[128];
        if (typeLen + nameLen + 3 <= sizeof head) {
            std::memcpy(head, type.buf(), typeLen);
            head[typeLen] = ' ';
            std::memcpy(head + typeLen + 1, name.buf(), nameLen);
            std::memcpy(head + typeLen + 1 + nameLen, ":\n", 2);
            m_out.append(head, typeLen + nameLen + 3);
        } else {
            m_out.append(type.buf(), typeLen) << ' ';
            m_out.append(name.buf(), nameLen).append(":\n", 2);
        }
        const uint64_t start = m_out.len();
        // The prototype itself is written against no prototype.
        m_described.startNode(facts.prototype == &node ? nullptr : facts.prototype);
        m_lines.startNode(name);
        for (uint64_t i = 0; i < node.inputCount(); ++i) {
            const Input* input = node.inputAt(i);
            if (!input) continue;
            const Input* described = m_described.find(i, input);
            LineRules rules{m_writeDefaults, m_writeDefaults, described == nullptr};
            // An input of its own is written whole: left out, it would not exist after a reload.
            if (rules.adHoc) rules.writeDefaults = true;
            m_lines.writeInput(input, rules, described);
        }
        if (m_out.len() == start) {
            m_out.seek(start - 2);
            m_out << ';';
        }
        m_out << '\n';
    }

    StringIO& m_out;
    SkippedTypes m_skipped;
    DescribedInputs m_described;
    InputLines m_lines;
    bool m_writeDefaults;
    std::unordered_map<const void*, TypeFacts> m_types;
    // The types met last, asked before the map: a scene's nodes come in runs of a few types.
    const TypeFacts* m_recent[4] = {};
};

/// Asks the processor for all of `input`: it lies across as many as three or four lines (its
/// chunk packs inputs without aligning them), and the walk reads its name, link and value.
void prefetchWhole(const Input* input) {
    const char* bytes = reinterpret_cast<const char*>(input);
    for (uint64_t at = 0; at < sizeof(Input); at += 64) __builtin_prefetch(bytes + at);
    __builtin_prefetch(bytes + sizeof(Input) - 1);
}

/// The inputs and lists a level down from `value`'s first elements (at most two: the rest of a
/// long array come in order).
constexpr uint64_t kFirstElements = 2;

/// Asks the processor for what writing the inputs of `node` reads, a level deeper per `stage`
/// (0 the inputs, 1 the element lists of containers, the nodes values refer to and the outputs
/// connected, 2 the first elements, 3 their own member lists, 4 those members), after
/// Node::prefetchForHash has asked for the node and its input list (its stages 0 and 1).
void prefetchInputs(const Node& node, int stage) {
    for (uint64_t i = 0; i < node.inputCount(); ++i) {
        const Input* input = node.inputAt(i);
        if (!input) continue;
        if (stage == 0) {
            prefetchWhole(input);
            continue;
        }
        const AttrValue& value = input->valueRef();
        const AttrValue::List list = value.list();
        if (stage == 1) {
            if (list.count) __builtin_prefetch(list.items);
            if (value.type() == AttrType::Node) __builtin_prefetch(value.node());
            if (const Output* output = input->outputImpl()) __builtin_prefetch(output);
            continue;
        }
        for (uint64_t e = 0; e < list.count && e < kFirstElements; ++e) {
            const Input* element = static_cast<const Input*>(list.items[e]);
            if (!element) continue;
            if (stage == 2) {
                prefetchWhole(element);
                continue;
            }
            // An object element's members, which the walk reads next.
            const AttrValue::List members = element->valueRef().list();
            if (stage == 3 && members.count) __builtin_prefetch(members.items);
            if (stage == 4)
                for (uint64_t m = 0; m < members.count; ++m) prefetchWhole(static_cast<const Input*>(members.items[m]));
        }
    }
}

void writeHeader(StringIO& out) {
    out.print("# kesto scene\n# version: %llu\n# time: %s\n\n", static_cast<unsigned long long>(kCurrentFileVersion),
              ::zr::sys::Time::strftime("%FT%T%z", true).buf());
}

/// The scene's listed nodes, each held while the scene is written: a node that another thread
/// removes meanwhile stays whole until the write ends.
class HeldNodes {
public:
    explicit HeldNodes(const Scene& scene) : m_nodes(scene.listedNodes()) {
        for (INode* node : m_nodes)
            if (node) node->incRef();
    }
    ~HeldNodes() {
        for (INode* node : m_nodes)
            if (node) node->decRef();
    }
    HeldNodes(const HeldNodes&) = delete;
    HeldNodes& operator=(const HeldNodes&) = delete;

    const Scene::NodePtrs& nodes() const { return m_nodes; }

private:
    Scene::NodePtrs m_nodes;
};

/// Writes the scene's blocks through `flush`, which receives the text in pieces and answers
/// false when a piece could not be stored.
template <class Flush>
bool writeScene(Scene* scene, StringIO& out, bool writeDefaults, Flush&& flush) {
    writeHeader(out);
    bool ok = true;
    NodeBlocks blocks(out, writeDefaults);
    const HeldNodes held(*scene);
    const Scene::NodePtrs& listed = held.nodes();
    std::vector<const Node*> list;
    list.reserve(listed.size);
    // Telling a node of this library reads its object: asked for a few places ahead.
    constexpr uint64_t kListAhead = 16;
    for (uint64_t k = 0; k < listed.size; ++k) {
        if (k + kListAhead < listed.size) __builtin_prefetch(listed[k + kListAhead]);
        if (const Node* node = listed[k] ? Node::fromInterface(listed[k]) : nullptr) list.push_back(node);
    }
    // The order is known ahead: what a block reads of the nodes a few places on is asked for
    // early, a level deeper each stage (node, input list, inputs, what the inputs lead to), so
    // that in a scene larger than the cache the misses of several nodes overlap.
    constexpr size_t kStep = 2;
    constexpr int kNodeStages = 2;
    constexpr int kStages = kNodeStages + 5;
    for (size_t i = 0; i < list.size(); ++i) {
        for (int stage = 0; stage < kStages; ++stage) {
            const size_t ahead = i + size_t(kStages - stage) * kStep;
            if (ahead >= list.size()) continue;
            if (stage < kNodeStages) list[ahead]->prefetchForHash(stage);
            else prefetchInputs(*list[ahead], stage - kNodeStages);
        }
        blocks.writeUnlessSkipped(*list[i]);
        if (out.len() >= kFileChunk) ok = flush(out) && ok;
    }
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
    NodeBlocks blocks(io, writeDefaults);
    blocks.write(own);
    if (!withDependencies) return true;
    interfaces::INodeIterator* dependencies = own->dependencies(true, false);
    for (INode* each = dependencies ? dependencies->first() : nullptr; each; each = dependencies->next()) {
        if (const Node* dependency = Node::fromInterface(each)) blocks.writeUnlessSkipped(*dependency);
    }
    if (dependencies) dependencies->decRef();
    return true;
}

}  // namespace zr::kesto_sdk::impl
