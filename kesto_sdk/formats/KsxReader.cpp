#include "kesto_sdk/formats/KsxReader.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/platform/Log.h"
#include "core/values/HashMap.h"
#include "core/values/internal/TextBuild.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/Output.h"
#include "kesto_sdk/formats/InputPathCache.h"
#include "kesto_sdk/attrs/internal/ValueKinds.h"
#include "kesto_sdk/formats/KsxFormat.h"
#include "kesto_sdk/formats/KsxInPlaceRun.h"
#include "kesto_sdk/formats/KsxInputWalk.h"
#include "kesto_sdk/formats/KsxRecords.h"
#include "kesto_sdk/formats/KsxWholeArrays.h"
#include "kesto_sdk/formats/UntypedArrays.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/scene/Scene.h"

namespace zr::kesto_sdk::impl {

namespace {

// Files larger than this many bytes report progress while their records are read.
constexpr uint64_t kKsxProgressBytes = 20000000;

/// The deflate format never inflates more than this many bytes from one stored byte, so a
/// compressed run that claims more is damage.
constexpr uint64_t kKsxMaxInflateRatio = 1032;

/// Spare bytes after a buffer's elements, as the inputs' typed writes leave them.
constexpr uint64_t kBufferSlack = 32;

/// An input whose node reference is set at the end of the stream, and the name it refers to
/// (kept in one block of texts: its offset and length there). The reference it holds keeps the
/// input alive even when a later record removes its node (the input is then detached). The
/// node its name named when it was read, where the reader knew it without a lookup, stands for
/// the name while no name has left the scene since (`unlistings`); so does the input's node
/// for its own name when it was still listed then (`ownerListed`).
struct PendingReference {
    Input* input = nullptr;
    uint64_t nameAt = 0;
    uint64_t nameLength = 0;
    Node* node = nullptr;
    uint64_t unlistings = 0;
    bool ownerListed = false;

    PendingReference() = default;
    PendingReference(Input* in, uint64_t at, uint64_t length, Node* known, uint64_t u, bool listed)
        : input(in), nameAt(at), nameLength(length), node(known), unlistings(u), ownerListed(listed) {
        if (input) input->incRef();
    }
    PendingReference(const PendingReference& other)
        : PendingReference(other.input, other.nameAt, other.nameLength, other.node, other.unlistings,
                           other.ownerListed) {}
    // Growth of the list moves entries: no reference count changes hands.
    PendingReference(PendingReference&& other) noexcept
        : input(std::exchange(other.input, nullptr)), nameAt(other.nameAt), nameLength(other.nameLength),
          node(other.node), unlistings(other.unlistings), ownerListed(other.ownerListed) {}
    PendingReference& operator=(PendingReference other) noexcept {
        std::swap(input, other.input);
        std::swap(nameAt, other.nameAt);
        std::swap(nameLength, other.nameLength);
        std::swap(node, other.node);
        std::swap(unlistings, other.unlistings);
        std::swap(ownerListed, other.ownerListed);
        return *this;
    }
    ~PendingReference() { release(); }
    /// Lets the input go (it may then be destroyed).
    void release() {
        if (input) std::exchange(input, nullptr)->decRef();
    }
};

/// A connection made at the end of the stream, by the paths of its record (kept in one block of
/// texts: their offsets and lengths there). The nodes its paths named when it was read, where
/// the reader knew them without a lookup, stand for the names while no name has left the scene
/// since (`unlistings`).
struct PendingConnection {
    uint64_t at;
    uint64_t inputLength;
    uint64_t outputLength;
    Node* inputNode;
    Node* outputNode;
    uint64_t unlistings;
};

using ::zr::impl::textOf;

std::string_view viewOf(const String& text) { return {text.buf(), text.len()}; }

/// The node name that begins a path: the text before its first '.'; empty without one.
std::string_view nodeNameOf(std::string_view path) {
    const size_t dot = path.find('.');
    return dot == std::string_view::npos ? std::string_view() : path.substr(0, dot);
}

/// True when the texts hold the same bytes (a plain loop: names and types are short).
bool sameBytes(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

bool sameText(const String& text, std::string_view view) {
    return text.len() == view.size() && std::memcmp(text.buf(), view.data(), view.size()) == 0;
}

/// True when `text` holds `a` or `b` (a plain loop: paths are short).
bool holdsEither(std::string_view text, char a, char b) {
    for (const char c : text)
        if (c == a || c == b) return true;
    return false;
}

/// True for a name that is not empty and holds no '.', '[' or ']' (a plain loop: names are short).
bool isPlainName(std::string_view name) {
    for (const char c : name)
        if (c == '.' || c == '[' || c == ']') return false;
    return !name.empty();
}

/// The text after the node name that begins `path` (after its first '.'); false without one.
bool tailOf(std::string_view path, std::string_view& tail) {
    const size_t dot = path.find('.');
    if (dot == std::string_view::npos) return false;
    tail = path.substr(dot + 1);
    return true;
}

/// The bytes of a value of `type` that has a fixed size in the file; 0 for the others.
uint64_t fixedValueSize(AttrType type) {
    switch (type) {
        case AttrType::Bool: return 1;
        case AttrType::Int:
        case AttrType::UInt: return sizeof(uint64_t);
        default: return sizeof(double) * static_cast<uint64_t>(componentCount(type));
    }
}

/// The Bool, Int or UInt value at `bytes`, as the field codec reads it (the numbers of the
/// other fixed-size types go straight to the store).
AttrValue scalarValue(AttrType type, const unsigned char* bytes) {
    switch (type) {
        case AttrType::Bool: return AttrValue(bytes[0] != 0);
        case AttrType::Int: {
            int64_t i;
            std::memcpy(&i, bytes, sizeof i);
            return AttrValue(i);
        }
        case AttrType::UInt: {
            uint64_t u;
            std::memcpy(&u, bytes, sizeof u);
            return AttrValue(u);
        }
        default: return AttrValue(type);
    }
}

const char* valueLabel(AttrType type) {
    switch (type) {
        case AttrType::Bool: return " (Bool)";
        case AttrType::Int: return " (Int)";
        case AttrType::UInt: return " (UInt)";
        case AttrType::Real: return " (Real)";
        case AttrType::Vec2: return " (Vec2)";
        case AttrType::Vec3: return " (Vec3)";
        case AttrType::Vec4: return " (Vec4)";
        case AttrType::Pos2: return " (Pos2)";
        case AttrType::Pos3: return " (Pos3)";
        case AttrType::Quat: return " (Quat)";
        case AttrType::Rgba: return " (Rgba)";
        case AttrType::Mat3: return " (Mat3)";
        case AttrType::Mat4: return " (Mat4)";
        case AttrType::String: return " (String)";
        case AttrType::Node: return " (Node)";
        default: return "";
    }
}

/// Logs a field of the record at `path` that the file holds but that cannot be used, at the
/// field's offset.
void logCorrupt(const String& label, uint64_t offset, const String& why) {
    logError("Failed to read value: %s (pos: %llu, err: %s).", label.buf(), (unsigned long long)offset, why.buf());
}

class KsxReader {
public:
    KsxReader(Scene* scene, File file, SceneProgress* progress, bool wholeArrays)
        : m_scene(scene), m_file(std::move(file)), m_run(m_file), m_progress(progress), m_wholeArrays(wholeArrays),
          m_arrays(scene) {}

    bool readCommands();

private:
    struct Command;
    static const Command* commandFor(uint32_t code);
    bool applyCreate();
    bool applyAssign();
    /// The untyped input `path` names, made when it is missing (its parent must exist, and an
    /// element comes next after the last); null when it cannot be.
    Input* makeUntyped(const String& path);
    bool applyConnect();
    bool applyRemove();
    void resolveReferences();
    void resolveReference(const PendingReference& pending);
    void resolveConnections();

    bool readValue(const String& path, AttrType type, AttrValue& value, String& nodeName);
    bool readBuffer(const String& path, AttrValue& value);
    /// The node a name of the file stands for: the node this read created for it under another
    /// name, else the scene's node of that name; null when there is none.
    Node* nodeNamed(const String& name) const;
    /// The same for the name as text. Records come node by node, so the nodes of the latest
    /// lookups answer while the text is one of their names and no name has left the scene since.
    Node* nodeNamed(std::string_view name);
    /// The node of a latest lookup that `name` still stands for; null when none (no lookup).
    Node* recentNode(std::string_view name) const;
    struct RecentType {
        String type;
        // The type's bytes (held by `type`).
        std::string_view text;
        // The scene held the type's definition when a create record of the type was read. A
        // definition stays once there (only a failed definition document takes one back).
        bool defined = false;
    };
    /// The type `text`, made once while the type stays among the recent ones.
    RecentType& recentType(std::string_view text);
    /// Makes `node` an answer for `name` until a name leaves the scene or the read renames.
    void rememberNode(const String& name, Node* node);
    /// True while the nodes that names stood for when the scene's unlistings were `unlistings`
    /// still stand for them.
    bool stillNamed(uint64_t unlistings) const { return unlistings == m_scene->unlistings() && !m_scene->cloning; }
    /// `path` with its node name replaced by the name `node` has in the scene.
    static String inScene(const String& path, const Node* node);
    /// The output of `node` that `path` names, as Node::findOutput answers for the path with the
    /// node's name in the scene; null when there is none.
    static Output* outputAt(const Node* node, std::string_view path);
    /// The same for an input, as Node::findInput answers.
    Input* inputAt(const Node* node, std::string_view path);
    /// Counts the elements that the records reached in the arrays read whole; `elements`, when
    /// given, is the path that reached `input`, whose indices tell most positions without a search.
    void noteReached(Input* input, const InputPathElements* elements = nullptr);
    void report(const char* message, double fraction) {
        if (m_progress) m_progress->onProgress(String(message), fraction);
    }

    Scene* m_scene;
    File m_file;
    // The command and the fields of the record being read, where the File holds them.
    KsxInPlaceRun m_run;
    // The command's bytes in m_run (none when it was read field by field).
    uint64_t m_commandEnd = 0;
    SceneProgress* m_progress;
    bool m_wholeArrays;
    // A std::vector: its spare capacity holds no entries (no text made for each).
    std::vector<PendingReference> m_references;
    // The names of the pending references, one after the other.
    std::string m_referenceNames;
    // std::vectors: growth moves the entries without zeroing the room it adds.
    std::vector<PendingConnection> m_connections;
    // The paths of the pending connections, one after the other.
    std::string m_connectionTexts;
    // The types of the latest create records, latest first: a scene's nodes are of a few types.
    static constexpr size_t kRecentTypes = 4;
    RecentType m_types[kRecentTypes];
    const String m_noText;
    // File names of the nodes this read created under another name (the scene's name rules).
    ds::HashMap<String, Node*> m_renamed;
    // The arrays read whole.
    KsxWholeArrays m_arrays;
    // Arrays whose records state element type Null: they keep it, whatever their elements hold.
    UntypedArrays m_untypedArrays;
    InputPathCache m_paths;
    struct RecentNode {
        String name;
        // The name's bytes (held by `name`).
        std::string_view text;
        Node* node = nullptr;
        uint64_t unlistings = 0;
        // The name holds no '.', '[' or ']': a path that begins with it and '.' splits after it.
        bool plain = false;
    };
    /// The node of the latest lookup when `path` begins with its plain name and '.', while the
    /// name still stands for it; else null.
    const RecentNode* latestBeginning(std::string_view path) const;
    // Connections name the nodes of the records just before them: a few are kept.
    static constexpr size_t kRecentNodes = 4;
    RecentNode m_recent[kRecentNodes];
    size_t m_recentLatest = 0;
};

Node* KsxReader::nodeNamed(const String& name) const {
    if (!m_renamed.empty())
        if (const auto* entry = m_renamed.findEntry(name)) return entry->value;
    return Node::fromInterface(m_scene->findNode(name));
}

Node* KsxReader::recentNode(std::string_view name) const {
    if (m_scene->cloning) return nullptr;
    const uint64_t unlistings = m_scene->unlistings();
    // Latest first: the records after a create name its node.
    for (size_t k = 0; k < kRecentNodes; ++k) {
        const RecentNode& recent = m_recent[(m_recentLatest + kRecentNodes - k) % kRecentNodes];
        if (recent.node && recent.unlistings == unlistings && sameBytes(recent.text, name)) return recent.node;
    }
    return nullptr;
}

Node* KsxReader::nodeNamed(std::string_view name) {
    if (Node* recent = recentNode(name)) return recent;
    const String text = textOf(name);
    Node* node = nodeNamed(text);
    // A name not found is not kept: a later record may create its node.
    if (node) rememberNode(text, node);
    return node;
}

KsxReader::RecentType& KsxReader::recentType(std::string_view text) {
    size_t at = 0;
    while (at < kRecentTypes && !(m_types[at].type && sameBytes(m_types[at].text, text))) ++at;
    // The type found, or the oldest slot, comes first (swapped along: no text is made for it).
    for (size_t i = std::min(at, kRecentTypes - 1); i > 0; --i) {
        m_types[i].type.swap(m_types[i - 1].type);
        std::swap(m_types[i].text, m_types[i - 1].text);
        std::swap(m_types[i].defined, m_types[i - 1].defined);
    }
    RecentType& first = m_types[0];
    if (at == kRecentTypes) {
        first.type = textOf(text);
        first.text = viewOf(first.type);
        first.defined = false;
    }
    return first;
}

void KsxReader::rememberNode(const String& name, Node* node) {
    // The entry of the same name is replaced; else the oldest.
    size_t at = 0;
    while (at < kRecentNodes &&
           !(m_recent[at].node && m_recent[at].name.hash() == name.hash() && m_recent[at].name == name))
        ++at;
    if (at == kRecentNodes) at = (m_recentLatest + 1) % kRecentNodes;
    m_recentLatest = at;
    RecentNode& recent = m_recent[at];
    recent.name = name;
    recent.text = viewOf(recent.name);
    recent.node = node;
    recent.unlistings = m_scene->unlistings();
    recent.plain = isPlainName(recent.text);
}

const KsxReader::RecentNode* KsxReader::latestBeginning(std::string_view path) const {
    const RecentNode& latest = m_recent[m_recentLatest];
    const uint64_t length = latest.text.size();
    if (!latest.node || !latest.plain || path.size() <= length || path[length] != '.' ||
        std::memcmp(path.data(), latest.text.data(), length) != 0)
        return nullptr;
    return stillNamed(latest.unlistings) ? &latest : nullptr;
}


String KsxReader::inScene(const String& path, const Node* node) {
    const int dot = path.find('.');
    if (dot < 0) return path;
    const String& name = node->nameRef();
    const auto length = static_cast<uint64_t>(dot);
    if (name.len() == length && std::memcmp(path.buf(), name.buf(), length) == 0) return path;
    return name + path.substring(length);
}

Output* KsxReader::outputAt(const Node* node, std::string_view path) {
    std::string_view name;
    if (!tailOf(path, name)) return static_cast<Output*>(node->findOutput(inScene(textOf(path), node)));
    // An output's path is its node's name, '.' and its own name: behind the node's name, the
    // path names the first output of exactly that name.
    for (uint64_t i = 0; i < node->outputCount(); ++i)
        if (Output* output = node->outputAt(i); sameText(output->nameRef(), name)) return output;
    return nullptr;
}

Input* KsxReader::inputAt(const Node* node, std::string_view path) {
    std::string_view name;
    // A plain name behind the node's names one of the node's own inputs. Connections name the
    // same inputs on node after node: the split form and its hints are kept with the records'.
    if (tailOf(path, name) && !name.empty() && !holdsEither(name, '.', '[')) {
        if (holdsEither(path, '[', ']')) return node->findInputNamed(textOf(name));
        std::string_view nodeName;
        InputPathHints* hints = nullptr;
        const InputPathElements& elements = m_paths.split(path, nodeName, hints);
        if (!hints || elements.size != 1) return node->findInputNamed(textOf(name));
        return findInputNamedAt(node, elements[0].text, hints->forType(node->typeRef(), 1)[0]);
    }
    return static_cast<Input*>(node->findInput(inScene(textOf(path), node)));
}

/// What a record's command code does, and the message when it fails.
struct KsxReader::Command {
    KsxCommand code;
    bool (KsxReader::*apply)();
    const char* failure;
};

const KsxReader::Command* KsxReader::commandFor(uint32_t code) {
    static const Command commands[] = {
        {KsxCommand::Create, &KsxReader::applyCreate, "Failed to parse KSX create node command."},
        {KsxCommand::Assign, &KsxReader::applyAssign, "Failed to parse KSX assign command."},
        {KsxCommand::Connect, &KsxReader::applyConnect, "Failed to parse KSX connect command."},
        {KsxCommand::Remove, &KsxReader::applyRemove, "Failed to parse KSX remove node command."},
    };
    for (const Command& command : commands)
        if (static_cast<uint32_t>(command.code) == code) return &command;
    return nullptr;
}

bool KsxReader::readCommands() {
    const uint64_t length = m_file.len();
    const uint64_t step = length / kKsxProgressBytes;
    report("Reading KSX", step ? 0.0 : -1.0);
    uint64_t count = 0;
    while (m_file.pos() < length) {
        if (m_progress && step && count % step == 0)
            report("Reading KSX", static_cast<double>(m_file.pos()) / static_cast<double>(length));
        ++count;
        // The command joins the record's run; the handler consumes both.
        uint32_t command = 0;
        uint64_t commandAt = 0;
        m_run.restart();
        if (m_run.grow(sizeof command, commandAt)) {
            command = m_run.numberAt<uint32_t>(commandAt);
        } else {
            if (!readKsxField(m_file, command, "KSX command")) return false;
            m_run.restart();
        }
        m_commandEnd = m_run.size();
        const Command* handler = commandFor(command);
        if (!handler) m_run.consumeTo(m_commandEnd);
        if (command == static_cast<uint32_t>(KsxCommand::End)) continue;  // the stream ends with the file
        if (!handler) {
            logError("Unrecognized KSX command '%llu' near file offset %llu.", (unsigned long long)command,
                     (unsigned long long)m_file.pos());
            return false;
        }
        if (!(this->*handler->apply)()) {
            logError("%s", handler->failure);
            return false;
        }
    }
    m_arrays.finish();
    report("Resolving references", -1.0);
    resolveReferences();
    report("Resolving connections", -1.0);
    resolveConnections();
    return true;
}

bool KsxReader::applyCreate() {
    // The record in place, or field by field (with the codec's messages) where the File does not
    // hold it whole.
    KsxTextSpan typeSpan, nameSpan;
    uint64_t reservedAt = 0;
    std::optional<KsxCreateRecord> byFields;
    if (m_run.growText(typeSpan) && m_run.growText(nameSpan) && m_run.grow(kKsxRecordReservedSize, reservedAt)) {
        m_run.consumeTo(m_run.size());
    } else {
        m_run.consumeTo(m_commandEnd);
        byFields.emplace();
        if (!byFields->read(m_file)) return false;
    }
    RecentType& recent = recentType(byFields ? viewOf(byFields->type) : m_run.text(typeSpan));
    const String& type = recent.type;
    const String name = byFields ? byFields->name : textOf(m_run.text(nameSpan));
    Node* node = nodeNamed(name);
    if (!node) {
        if (!recent.defined && !(recent.defined = m_scene->findDef(type) != nullptr))
            logWarning("Node type missing for '%s': an ad hoc '%s' type will be created.", name.buf(), type.buf());
        node = Node::fromInterface(m_scene->createNode(type, name, m_noText));
        if (!node) {
            logError("Failed to create node '%s' of type '%s'.", name.buf(), type.buf());
            return false;
        }
        // Later records name the node as the file does.
        if (node->nameRef() != name) m_renamed.set(name, node);
        m_arrays.nodeCreated(node);
    }
    rememberNode(name, node);
    if (node->typeRef() != type)
        logWarning("Node type mismatch for '%s': expected '%s', found '%s'.", name.buf(), type.buf(),
                   node->type().buf());
    return true;
}

Input* KsxReader::makeUntyped(const String& path) {
    // The parent is the path up to the last member or index.
    const int dot = path.rfind('.');
    const int open = path.rfind('[');
    const int first = path.find('.');
    const int cut = dot > open ? dot : open;
    if (first <= 0 || cut < first) return nullptr;
    Node* node = nodeNamed(path.left(uint64_t(first)));
    if (!node) return nullptr;
    if (cut == first) {
        const String name = path.substring(uint64_t(first) + 1);
        Input* input = node->findInputNamed(name);
        return input ? input : static_cast<Input*>(node->createInput(name, AttrType::Null));
    }
    auto* parent = static_cast<Input*>(node->findInput(path.substring(uint64_t(first) + 1, uint64_t(cut - first - 1))));
    if (!parent) return nullptr;
    if (cut == dot) {
        const String name = path.substring(uint64_t(dot) + 1);
        Input* input = parent->isObject() ? parent->findChild(name) : nullptr;
        if (input || !parent->isObject()) return input;
        return static_cast<Input*>(parent->createInput(name, AttrType::Null));
    }
    // An element of an array whose elements are untyped: made in order, as the records come.
    uint64_t index = 0;
    const String digits = path.substring(uint64_t(open) + 1).trimChars(String("]"));
    if (!parent->isArray(AttrType::Null) || parent->arrayType() != AttrType::Null ||
        !String::parse(digits, index, String::Dec) || index > parent->inputCount())
        return nullptr;
    if (index == parent->inputCount()) parent->appendElement();
    return parent->child(index);
}

bool KsxReader::applyAssign() {
    const uint64_t typeOffset = m_run.fileOffset(m_commandEnd);
    // The record in place, with its value when the File holds that too; else field by field
    // (with the codec's messages).
    KsxTextSpan pathSpan, textValue;
    uint64_t typeAt = 0, reservedAt = 0, valueAt = 0;
    std::optional<KsxAssignRecord> byFields;
    const bool inPlace =
        m_run.grow(sizeof(uint32_t), typeAt) && m_run.growText(pathSpan) && m_run.grow(kKsxRecordReservedSize, reservedAt);
    if (!inPlace) {
        m_run.consumeTo(m_commandEnd);
        byFields.emplace();
        if (!byFields->read(m_file)) return false;
    }
    const uint64_t recordEnd = inPlace ? m_run.size() : 0;
    const uint32_t typeCode = inPlace ? m_run.numberAt<uint32_t>(typeAt) : byFields->type;
    const unsigned char elementType = inPlace ? *m_run.bytesAt(reservedAt) : byFields->elementType;
    const AttrType type = static_cast<AttrType>(typeCode);
    // An unknown type would leave the stream at an unknown place: the file is damaged.
    if (typeCode > static_cast<uint32_t>(AttrType::Object)) {
        m_run.consumeTo(recordEnd);
        logCorrupt(String("assign.type"), typeOffset, String::format("unknown value type %u", typeCode));
        return false;
    }
    const bool container = type == AttrType::Array || type == AttrType::Object;
    const bool hasValue = type != AttrType::Null && !container;
    bool valueInPlace = false;
    if (inPlace && hasValue) {
        const uint64_t fixedSize = fixedValueSize(type);
        if (fixedSize)
            valueInPlace = m_run.grow(fixedSize, valueAt);
        else if (type == AttrType::String || type == AttrType::Node)
            valueInPlace = m_run.growText(textValue);
    }
    // A value in the run is consumed with its record once the record names a node.
    if (!valueInPlace) m_run.consumeTo(recordEnd);
    // A value read through the File may move the record's bytes: its path is then kept apart.
    std::optional<String> keptPath;
    if (byFields)
        keptPath = byFields->path;
    else if (hasValue && !valueInPlace)
        keptPath = textOf(m_run.text(pathSpan));
    const std::string_view path = keptPath ? viewOf(*keptPath) : m_run.text(pathSpan);
    // Null values carry nothing but make the untyped input they name when it is missing;
    // containers come into being through their elements' paths, unless the file stores whole
    // arrays.
    if (type == AttrType::Null) {
        Input* untyped = makeUntyped(textOf(path));
        if (untyped && m_wholeArrays) noteReached(untyped);
        return true;
    }
    if (container && !m_wholeArrays) return true;

    std::string_view name;
    InputPathHints* hints = nullptr;
    // Records come node by node: most paths begin with the name of the latest node.
    const RecentNode* latest = latestBeginning(path);
    const InputPathElements& elements = latest ? m_paths.splitAfterPlainName(path, latest->name.len(), name, hints)
                                               : m_paths.split(path, name, hints);
    Node* node = latest ? latest->node : nodeNamed(name);
    if (!node) {
        m_run.consumeTo(recordEnd);
        logError("Failed to find node '%s'.", textOf(name).buf());
        return false;
    }
    // The node is listed now: a reference it gets knows that while no name leaves the scene.
    const uint64_t listedAt = m_scene->unlistings();
    const bool textInPlace = type == AttrType::String || type == AttrType::Node;
    // Numbers are stored from the run: the value holds only their type.
    const unsigned char* components = valueInPlace && componentCount(type) > 0 ? m_run.bytesAt(valueAt) : nullptr;
    AttrValue value =
        valueInPlace && !textInPlace && !components ? scalarValue(type, m_run.bytesAt(valueAt)) : AttrValue(type);
    // The name a node reference refers to: in the run (which stays where it is until the next
    // record), or read through the File.
    std::optional<String> nodeNameRead;
    std::string_view nodeName;
    if (valueInPlace) {
        if (type == AttrType::String)
            value.setString(textOf(m_run.text(textValue)));
        else if (type == AttrType::Node)
            nodeName = m_run.text(textValue);
        m_run.consumeTo(m_run.size());
    } else if (hasValue) {
        nodeNameRead.emplace(m_noText);
        if (!readValue(*keptPath, type, value, *nodeNameRead)) return false;
        nodeName = viewOf(*nodeNameRead);
    }

    InputPathHint* hinted = hints ? hints->forType(node->typeRef(), elements.size) : nullptr;
    Input* input = findOrCreateInput(m_file, node, value, elements, &m_untypedArrays, hinted, components);
    if (!input) {
        logError("Failed to find or create '%s' as %s (this likely means the type has been changed in the node "
                 "definition).",
                 textOf(path).buf(), attrTypeName(type));
        return true;
    }
    // An array that its record made learns its element type there, so that it keeps the type
    // when no element follows; one stated untyped stays so when its elements come.
    if (type == AttrType::Array && input->isArray(AttrType::Null) && input->arrayType() == AttrType::Null &&
        elementType <= static_cast<unsigned char>(AttrType::Object)) {
        const auto stated = static_cast<AttrType>(elementType);
        if (stated == AttrType::Null)
            m_untypedArrays.add(input);
        else if (input->inputCount() == 0)
            input->value()->setArrayType(stated);
    }
    if (m_wholeArrays) {
        if (type == AttrType::Array && input->valueRef().type() == AttrType::Array && !m_arrays.holds(input)) {
            // Node-reference elements are appended by "[*]": they start from an empty array.
            if (input->arrayType() == AttrType::Node) input->clearInputs();
            m_arrays.add(input);
        }
        noteReached(input, &elements);
    }
    if (input->isNode()) {
        const uint64_t unlistings = m_scene->unlistings();
        m_references.push_back(PendingReference(input, m_referenceNames.size(), nodeName.size(), recentNode(nodeName),
                                                unlistings, unlistings == listedAt));
        m_referenceNames.append(nodeName);
    }
    return true;
}

/// The position of `element` in `array`: the index its path named or the last place (where an
/// append puts it) when the element stands there, else a search.
uint64_t positionIn(const Input* array, const Input* element, const InputPathElement* named) {
    const AttrValue::List list = array->valueRef().list();
    const interfaces::IInput* wanted = element;
    if (named && named->index >= 0 && static_cast<uint64_t>(named->index) < list.count &&
        list.items[named->index] == wanted)
        return static_cast<uint64_t>(named->index);
    if (list.count && list.items[list.count - 1] == wanted) return list.count - 1;
    return element->index();
}

void KsxReader::noteReached(Input* input, const InputPathElements* elements) {
    if (m_arrays.empty()) return;
    // The walk up follows the path back: `k` is the element that named `at`.
    uint64_t k = elements ? elements->size : 0;
    for (Input* at = input; at && at->parentImpl(); at = at->parentImpl()) {
        const InputPathElement* named = k > 0 ? &(*elements)[--k] : nullptr;
        Input* parent = at->parentImpl();
        if (parent->valueRef().type() != AttrType::Array) continue;
        uint64_t* reached = m_arrays.reachedOf(parent);
        if (!reached) continue;
        const uint64_t index = positionIn(parent, at, named);
        if (index + 1 > *reached) *reached = index + 1;
    }
}

bool KsxReader::readValue(const String& path, AttrType type, AttrValue& value, String& nodeName) {
    bool ok = true;
    switch (type) {
        case AttrType::Bool: {
            unsigned char b = 0;
            ok = m_file.read(b);
            if (ok) value = AttrValue(b != 0);
            break;
        }
        case AttrType::Int: {
            int64_t i = 0;
            ok = m_file.read(i);
            if (ok) value = AttrValue(i);
            break;
        }
        case AttrType::UInt: {
            uint64_t u = 0;
            ok = m_file.read(u);
            if (ok) value = AttrValue(u);
            break;
        }
        case AttrType::Real: {
            double d = 0;
            ok = m_file.read(d);
            if (ok) value = AttrValue(d);
            break;
        }
#define ZR_KSX_READ_MATH(Name)          \
    case AttrType::Name: {              \
        math::Name v;                   \
        ok = m_file.read(v);            \
        if (ok) value = AttrValue(v);   \
        break;                          \
    }
            ZR_KSX_READ_MATH(Vec2)
            ZR_KSX_READ_MATH(Vec3)
            ZR_KSX_READ_MATH(Vec4)
            ZR_KSX_READ_MATH(Pos2)
            ZR_KSX_READ_MATH(Pos3)
            ZR_KSX_READ_MATH(Quat)
            ZR_KSX_READ_MATH(Rgba)
            ZR_KSX_READ_MATH(Mat3)
            ZR_KSX_READ_MATH(Mat4)
#undef ZR_KSX_READ_MATH
        case AttrType::String: {
            String text;
            ok = m_file.read(text);
            if (ok) value.setString(text);
            break;
        }
        case AttrType::Node:
            ok = m_file.read(nodeName);  // the value stays a null reference until the end
            break;
        case AttrType::Buffer:
            return readBuffer(path, value);
        default:
            break;
    }
    if (!ok) logKsxReadFailure(m_file, (path + valueLabel(type)).buf());
    return ok;
}

bool KsxReader::readBuffer(const String& path, AttrValue& value) {
    uint32_t elementType = 0, stride = 0, offset = 0;
    uint64_t count = 0;
    // A field's label is made only for its message.
    auto field = [&](auto& number, const char* suffix) {
        if (m_file.read(number)) return true;
        logKsxReadFailure(m_file, (path + suffix).buf());
        return false;
    };
    const uint64_t typeOffset = m_file.pos();
    if (!field(elementType, ".type")) return false;
    const uint64_t countOffset = m_file.pos();
    if (!field(count, ".count") || !field(stride, ".stride") || !field(offset, ".offset")) return false;
    const DataType type = static_cast<DataType>(elementType);
    const uint64_t size = dataTypeSize(type);
    // An element type without components can neither be stored nor skipped.
    if (elementType >= kDataTypeCount || (count && dataTypeElemSize(type) == 0)) {
        logCorrupt(path + ".type", typeOffset, String::format("unknown buffer element type %u", elementType));
        return false;
    }
    if (count == 0) {
        value.adoptBuffer(nullptr, 0, type);
        return true;
    }
    // Every element must be in the file (compressed one-byte runs at the deflate ratio at most)
    // before the memory for them is taken.
    const uint64_t left = m_file.len() - std::min(m_file.len(), m_file.pos());
    const uint64_t limit = dataTypeElemSize(type) == 1 ? left * kKsxMaxInflateRatio : left;
    if (count > limit / size) {
        logCorrupt(path + ".count", countOffset,
                   String::format("%llu elements of %s do not fit in the %llu bytes left", (unsigned long long)count,
                                  dataTypeName(type), (unsigned long long)left));
        return false;
    }
    // With the same spare bytes after the elements as the inputs' own buffers have.
    void* data = std::calloc(1, count * size + kBufferSlack);
    if (!data) {
        logCorrupt(path + ".count", countOffset, String("out of memory"));
        return false;
    }
    BufRef view;
    view.ptr = data;
    view.type = type;
    view.count = count;
    view.stride = size;
    if (!m_file.read(view)) {
        std::free(data);
        logKsxReadFailure(m_file, (path + ".buf").buf());
        return false;
    }
    value.adoptBuffer(data, count, type);
    return true;
}

bool KsxReader::applyConnect() {
    KsxTextSpan inputSpan, outputSpan;
    uint64_t reservedAt = 0;
    std::optional<KsxConnectRecord> byFields;
    std::string_view input, output;
    if (m_run.growText(inputSpan) && m_run.growText(outputSpan) && m_run.grow(kKsxRecordReservedSize, reservedAt)) {
        m_run.consumeTo(m_run.size());
        input = m_run.text(inputSpan);
        output = m_run.text(outputSpan);
    } else {
        m_run.consumeTo(m_commandEnd);
        byFields.emplace();
        if (!byFields->read(m_file)) return false;
        input = viewOf(byFields->input);
        output = viewOf(byFields->output);
    }
    // A connection mostly follows the records of its input's node.
    const RecentNode* latest = latestBeginning(input);
    m_connections.push_back(PendingConnection{m_connectionTexts.size(), input.size(), output.size(),
                                              latest ? latest->node : recentNode(nodeNameOf(input)),
                                              recentNode(nodeNameOf(output)), m_scene->unlistings()});
    m_connectionTexts.append(input).append(output);
    return true;
}

bool KsxReader::applyRemove() {
    m_run.consumeTo(m_commandEnd);
    KsxRemoveRecord record;
    if (!record.read(m_file)) return false;
    // Definitions are asked for again after a removal.
    for (RecentType& recent : m_types) recent.defined = false;
    Node* node = nodeNamed(record.name);
    if (!node) {
        logError("Failed to find node '%s' for removal from scene.", record.name.buf());
        return m_scene->removeNode(record.name);
    }
    m_renamed.erase(record.name);
    for (RecentNode& recent : m_recent) recent.node = nullptr;
    return m_scene->removeNode(node);
}

void KsxReader::resolveReferences() {
    // Each input is let go as soon as its reference is set, while it is still at hand.
    for (PendingReference& pending : m_references) {
        resolveReference(pending);
        pending.release();
    }
}

void KsxReader::resolveReference(const PendingReference& pending) {
    Input* input = pending.input;
    Node* owner = input->nodeImpl();
    // A later record removed the input or its node. Its node was listed when the record was
    // read: while no name has left the scene since, it still is.
    const bool listed = pending.ownerListed && stillNamed(pending.unlistings);
    if (!owner || (!listed && m_scene->findNode(owner->name()) != owner)) return;
    const std::string_view name(m_referenceNames.data() + pending.nameAt, pending.nameLength);
    if (name.empty()) {
        input->set(static_cast<interfaces::INode*>(nullptr));
        return;
    }
    Node* node = pending.node && stillNamed(pending.unlistings) ? pending.node : nodeNamed(name);
    if (!node) {
        logWarning("Failed to find node '%s', referenced by '%s'.", textOf(name).buf(), input->path().buf());
    } else if (!input->set(static_cast<interfaces::INode*>(node))) {
        logWarning("Failed to set node reference on '%s' to '%s'.", input->path().buf(), textOf(name).buf());
    }
}

/// The name that an input path read at connection time stands for: '_' becomes '.', and '_'
/// followed by digits becomes the bracketed index, dropping the one character after the digits.
String rewriteProbe(const String& probe) {
    std::string out;
    const char* s = probe.buf();
    const uint64_t n = probe.len();
    for (uint64_t i = 0; i < n; ++i) {
        if (s[i] != '_') {
            out += s[i];
            continue;
        }
        if (i + 1 < n && String::isDigit(s[i + 1])) {
            out += '[';
            uint64_t j = i + 1;
            while (j < n && String::isDigit(s[j])) out += s[j++];
            out += ']';
            i = j;  // the character after the digits is dropped
            continue;
        }
        out += '.';
    }
    return String(out.c_str(), out.size());
}

void KsxReader::resolveConnections() {
    for (const PendingConnection& pending : m_connections) {
        const std::string_view inText(m_connectionTexts.data() + pending.at, pending.inputLength);
        const std::string_view outText(inText.data() + inText.size(), pending.outputLength);
        // The paths become texts for the messages only, and for the rare lookups that need them.
        auto failed = [&](std::string_view missing, std::string_view other) {
            logWarning("Failed to find '%s' for connecting '%s'.", textOf(missing).buf(), textOf(other).buf());
        };
        // The nodes the record knew, while they still hold the names.
        const bool known = stillNamed(pending.unlistings);
        Node* inNode = known && pending.inputNode ? pending.inputNode : nodeNamed(nodeNameOf(inText));
        Node* outNode = known && pending.outputNode ? pending.outputNode : nodeNamed(nodeNameOf(outText));
        if (!inNode || !outNode) {
            if (!inNode)
                failed(inText, outText);
            else
                failed(outText, inText);
            continue;
        }
        Output* output = outputAt(outNode, outText);
        if (!output) {
            failed(outText, inText);
            continue;
        }
        Input* input = inputAt(inNode, inText);
        if (!input) {
            const String in = textOf(inText);
            AttrValue value(output->type());
            InputPathElements elements = splitInputPath(in);
            if (elements.size) elements.extract(0);
            const uint64_t probeAt = in.contains(String("._meta")) ? 1 : 0;
            if (probeAt < elements.size) {
                const String probe = elements[probeAt].text;
                interfaces::IInput* found = inNode->findInput(probe);
                if (!found) found = inNode->findInput(rewriteProbe(probe));
                if (found && found->type() != value.type()) value = AttrValue(found->type());
            }
            input = findOrCreateInput(m_file, inNode, value, elements, &m_untypedArrays);
            if (!input) {
                failed(inText, outText);
                continue;
            }
        }
        if (!input->connect(output))
            logWarning("Failed to connect '%s' to '%s'.", textOf(inText).buf(), textOf(outText).buf());
    }
}

}  // namespace

bool readKsx(Scene* scene, File file, SceneProgress* progress) {
    if (!scene) return false;
    KsxFileHeader header;
    if (!header.read(file)) return false;
    scene->setFileVersion(header.version);
    scene->setFileTime(header.time);
    scene->clearFileComments();
    KsxReader reader(scene, file, progress, header.wholeArrays());
    return reader.readCommands();
}

}  // namespace zr::kesto_sdk::impl
