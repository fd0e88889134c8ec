// What a node answers about itself and its neighbourhood: its content hash, the nodes it depends
// on, the scene paths below it, its place in the instancing hierarchy, the file a path node
// names, its icon, and the services that hand it to the help pages, the icon renderer, the text
// scene writer and the scene's cloning.

#include <exception>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/platform/Log.h"
#include "core/platform/Path.h"
#include "core/values/StringIO.h"
#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/api/Svg.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/internal/ValueKinds.h"
#include "kesto_sdk/icons/FallbackNodeSvg.h"
#include "kesto_sdk/icons/NodeIcons.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/nodes/NodeAdjacency.h"
#include "kesto_sdk/nodes/NodeHashSession.h"
#include "kesto_sdk/nodes/NodeIterator.h"
#include "kesto_sdk/nodes/NodeTable.h"
#include "kesto_sdk/nodes/Path.h"
#include "kesto_sdk/nodes/PathIterator.h"
#include "kesto_sdk/nodes/SceneSeam.h"
#include "kesto_sdk/nodes/WalkLookahead.h"

namespace zr::kesto_sdk::impl {

using interfaces::IInput;
using interfaces::INode;
using interfaces::IOutput;


namespace {

const String& words(int which) {
    static const String texts[] = {String("children"), String("xform"), String("dir"),  String("file"),
                                   String("ext"),      String("path"),  String("name"), String(".")};
    return texts[which];
}
enum Word { kChildren, kXform, kDir, kFile, kExt, kPathType, kName, kDot };

/// The node an input holds, read without evaluation; null when it holds none.
INode* storedNode(IInput* input) {
    if (!input || input->type() != AttrType::Node) return nullptr;
    if (const auto* own = dynamic_cast<const Input*>(input)) return own->valueRef().node();
    INode* node = nullptr;
    return input->asNode(node, false, nullptr) ? node : nullptr;
}

/// The node of the output an input is connected to, or null.
INode* connectedNode(IInput* input) {
    if (!input->connected()) return nullptr;
    IOutput* output = input->output();
    return output ? output->node() : nullptr;
}

/// The text of a String input as evaluation gives it: an unconnected input evaluates to its
/// stored text. False when the read fails.
bool evaluatedText(Input* input, String& out) {
    if (input->connected()) return static_cast<IInput*>(input)->asString(out, true, nullptr);
    out = String(input->valueRef().text());
    return true;
}

/// The explicit stack of `forEachReference`, kept by a walk between inputs and nodes so that
/// walking a large graph allocates nothing per input.
struct InputFrame {
    IInput* input;
    uint64_t next;
};
using InputStack = std::vector<InputFrame>;

/// Calls `reach(node)` for every node `top` leads to, in the order the node walks meet them:
/// per input its node value (with `nodeValues`), then its elements or members, then the node
/// of its connected output. `keep(input)` decides whether an input and what lies below it
/// count. An explicit stack keeps deep element trees off the call stack.
template <class Keep, class Reach>
void forEachReference(IInput* top, bool nodeValues, Keep&& keep, Reach&& reach, InputStack& stack) {
    stack.clear();
    auto enter = [&](IInput* input) {
        if (!input || !keep(input)) return;
        if (nodeValues)
            if (INode* held = storedNode(input)) reach(held);
        stack.push_back({input, 0});
    };
    enter(top);
    while (!stack.empty()) {
        InputFrame& frame = stack.back();
        const AttrType type = frame.input->type();
        if ((type == AttrType::Array || type == AttrType::Object) && frame.next < frame.input->inputCount()) {
            enter(frame.input->input(frame.next++));
            continue;
        }
        IInput* done = frame.input;
        stack.pop_back();
        if (INode* source = connectedNode(done)) reach(source);
    }
}

/// Appends to `out` the nodes `node` leads to, in walk order (repeats kept): through its
/// inputs, and with `downstream` through the inputs connected to its outputs.
template <class Keep>
void referencesOf(INode* node, bool nodeValues, bool downstream, Keep&& keep, std::vector<INode*>& out,
                  InputStack& stack) {
    auto reach = [&out](INode* n) { out.push_back(n); };
    const uint64_t inputs = node->inputCount();
    for (uint64_t i = 0; i < inputs; ++i) forEachReference(node->input(i), nodeValues, keep, reach, stack);
    if (downstream) {
        const uint64_t outputs = node->outputCount();
        for (uint64_t i = 0; i < outputs; ++i) {
            IOutput* output = node->output(i);
            if (!output) continue;
            for (uint64_t k = 0; k < output->inputCount(); ++k)
                if (IInput* input = output->input(k))
                    if (INode* owner = input->node()) out.push_back(owner);
        }
    }
}

/// A depth-first walk from `root` over the references `refs(node, out)` appends to `out`:
/// `enter(node)` answers whether to go into a node (and is where a pre-order visit happens),
/// `leave(node)` follows once all the nodes below it are done (a post-order visit). Iterative,
/// so long chains are safe; the references of the nodes on the route share one array, so a
/// walk allocates nothing per node. Before each leave, `ahead(node, distance)` is told of the
/// nodes on the route `distance` places below the one leaving, for each distance of `kAhead`:
/// in a long chain those are the next to leave.
inline constexpr size_t kAheadStep = 4;  // route places between two stages of a prefetch
template <class Refs, class Enter, class Leave, class Ahead>
void walkDepthFirst(INode* root, Refs&& refs, Enter&& enter, Leave&& leave, Ahead&& ahead) {
    struct Frame {
        INode* node;
        size_t begin;  // where its references begin in `pending`; they run to the end
        size_t at;     // the next of them to visit
    };
    std::vector<Frame> stack;
    std::vector<INode*> pending;  // the references of the nodes on the route, node by node
    auto push = [&](INode* node) {
        if (!enter(node)) return;
        const size_t begin = pending.size();
        refs(node, pending);
        stack.push_back({node, begin, begin});
    };
    push(root);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.at < pending.size()) {
            push(pending[frame.at++]);  // `frame` may move; it is not used past this point
            continue;
        }
        INode* done = frame.node;
        pending.resize(frame.begin);
        stack.pop_back();
        for (size_t stage = 0; stage < 4; ++stage) {
            const size_t distance = (4 - stage) * kAheadStep;
            if (stack.size() > distance) ahead(stack[stack.size() - 1 - distance].node, int(stage));
        }
        leave(done);
    }
}
template <class Refs, class Enter, class Leave>
void walkDepthFirst(INode* root, Refs&& refs, Enter&& enter, Leave&& leave) {
    walkDepthFirst(root, refs, enter, leave, [](INode*, int) {});
}

// ---- Hash ----

/// What a hash call knows of a node: nothing yet, its hash being made, or its hash.
struct NodeMark {
    enum State : uint8_t { None, InProgress, Done };
    uint64_t hash = 0;
    State state = None;
};

/// One hash call: the hashes made so far and the nodes whose hash is being made. Nested node
/// hashes of the same call (through connections and node values) consult it. A hash session
/// keeps one open across many calls; `walking` is set while a call walks the nodes upstream.
struct HashCall {
    const StringVector& skip;
    NodeTable<NodeMark> marks;  // what the call knows of each node it met

    /// The hash made for `node` in this call, or null when there is none yet.
    const uint64_t* made(const INode* node) const {
        const NodeMark* mark = marks.find(node);
        return mark && mark->state == NodeMark::Done ? &mark->hash : nullptr;
    }
    bool inProgress(const INode* node) const {
        const NodeMark* mark = marks.find(node);
        return mark && mark->state == NodeMark::InProgress;
    }
    void mark(const INode* node, NodeMark::State state, uint64_t hash = 0) {
        *marks.insert(node, NodeMark{}).first = NodeMark{hash, state};
    }
    bool walking = false;
};

thread_local HashCall* t_hashCall = nullptr;

/// Makes `call` the current hash call of this thread for its lifetime.
class HashCallScope {
public:
    explicit HashCallScope(HashCall& call) : m_previous(t_hashCall) { t_hashCall = &call; }
    HashCallScope(const HashCallScope&) = delete;
    HashCallScope& operator=(const HashCallScope&) = delete;
    ~HashCallScope() { t_hashCall = m_previous; }

private:
    HashCall* m_previous;
};

/// What a long hash walk fetches ahead of the nodes it enters. The walk reads every input of a
/// node to find the next ones, so at scale it waits for one node's misses after another; from
/// the scene's adjacency the next nodes are known early and asked for in stages, each a level
/// deeper (node, input list, inputs, texts), so their misses overlap.
class HashLookahead {
public:
    HashLookahead(SceneLink* scene, const NodeTable<NodeMark>& marks) : m_scene(scene), m_marks(marks) {}

    /// The walk entered `node`.
    void entered(INode* node) {
        if (m_lookahead) {
            m_lookahead->advance();
            for (int stage = 0; stage < 4; ++stage) {
                const uint32_t next = m_lookahead->ahead(size_t(4 - stage) * kAheadStep);
                if (next == NodeAdjacency::kNone) continue;
                if (Node* own = m_adjacency->ownNode(next)) {
                    own->prefetchForHash(stage);
                    if (stage == 0) m_marks.prefetch(own);
                }
            }
            return;
        }
        // Short walks, the most common, never ask for the adjacency.
        if (++m_entered != kLongWalk || !m_scene) return;
        m_adjacency = m_scene->dependencyAdjacency(0);  // only a current one
        if (!m_adjacency) return;
        const uint32_t number = m_adjacency->numberOf(node);
        if (number != NodeAdjacency::kNone) m_lookahead.emplace(*m_adjacency, number);
    }
    /// The walk ended: a long one without an adjacency has the scene make one for the next,
    /// when it went over a good part of the scene.
    void finished() {
        if (m_scene && !m_adjacency && m_entered >= kLongWalk) m_scene->dependencyAdjacency(m_entered);
    }

private:
    static constexpr uint64_t kLongWalk = NodeAdjacency::kChecked ? 2 : 64;  // tests: most walks use one
    SceneLink* m_scene;
    const NodeTable<NodeMark>& m_marks;  // what the walk keeps per node: its slots are fetched too
    uint64_t m_entered = 0;
    std::shared_ptr<const NodeAdjacency> m_adjacency;
    std::optional<WalkLookahead> m_lookahead;
};

bool sameList(const StringVector& a, const StringVector& b) {
    if (a.size() != b.size()) return false;
    for (uint64_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

/// Whether `input` of `node` enters the node hash: the "dir" of a path node does not, nor do
/// inputs that hash to nothing (meta, "_" names, names in `skip`).
bool hashCounts(const INode* node, const String& name, bool isMeta, bool topLevel, const StringVector& skip) {
    if (name.isEmpty() || name[0] == '_' || isMeta || skip.contains(name, true)) return false;
    return !(topLevel && name == words(kDir) && node->isTypeOf(words(kPathType)));
}
// A node's own inputs are read in place: hashing a large graph then writes nothing to the
// names it reads (no count taken and dropped per input).
bool hashCounts(const INode* node, const Input* input, const StringVector& skip) {
    return hashCounts(node, input->nameRef(), input->isMeta(), input->parentImpl() == nullptr, skip);
}

}  // namespace

uint64_t Node::hash(StringVector skip) const {
    try {
        if (isTypeOf(skip)) return 0;
        HashCall* call = t_hashCall;
        if (call && !sameList(call->skip, skip)) call = nullptr;
        if (call) {
            if (const uint64_t* made = call->made(this)) return *made;
        }
        if (call && call->walking) {
            // Met again while its own hash is being made: a cycle, which the seed closes.
            const uint64_t seed = skip.contains(words(kName), true) ? m_type.hash() : m_name.hash();
            if (call->inProgress(this)) return seed;
            call->mark(this, NodeMark::InProgress);
            uint64_t h = seed;
            for (uint64_t i = 0; i < m_inputs.size; ++i) {
                if (!hashCounts(this, m_inputs[i], skip)) continue;
                if (const uint64_t e = m_inputs[i]->hash(skip)) h = combineHashes(h, e);
            }
            call->mark(this, NodeMark::Done, h);
            return h;
        }

        // A new call. The nodes upstream are hashed first, each after those it leads to, so
        // that every nested hash finds its answer made and the call stack stays flat however
        // long the chain; the nodes on the walk's route are in progress, as they would be in
        // a plain recursive walk.
        HashCall fresh{skip, {}, {}};
        HashCall& memo = call ? *call : fresh;  // a session's call keeps what it made
        HashCallScope scope(memo);
        struct Walking {
            bool& flag;
            ~Walking() { flag = false; }
        } walking{memo.walking};
        memo.walking = true;
        const bool nodeValues = !skip.empty();
        HashLookahead ahead(call ? nullptr : m_scene, memo.marks);  // a session's walks are short: none
        InputStack inputStack;
        // The walk enters only this library's nodes, whose inputs are all this library's: their
        // names are read in place, without a count taken and dropped on each.
        auto refs = [&](INode* node, std::vector<INode*>& out) {
            referencesOf(
                node, nodeValues, false,
                [&](IInput* input) { return hashCounts(node, static_cast<const Input*>(input), skip); }, out,
                inputStack);
        };
        auto enter = [&](INode* node) {
            if (!Node::fromInterface(node) || node->isTypeOf(skip)) return false;
            if (const NodeMark* known = memo.marks.find(node); known && known->state != NodeMark::None)
                return false;
            memo.mark(node, NodeMark::InProgress);
            ahead.entered(node);
            return true;
        };
        auto leave = [&](INode* node) {
            memo.mark(node, NodeMark::None);
            node->hash(skip);
        };
        // Every node on the route passed `enter`, so it is one of this library's nodes.
        auto nextToLeave = [&memo](INode* node, int stage) {
            static_cast<Node*>(node)->prefetchForHash(stage);
            if (stage == 0) memo.marks.prefetch(node);
        };
        walkDepthFirst(const_cast<Node*>(this), refs, enter, leave, nextToLeave);
        ahead.finished();
        const uint64_t* made = memo.made(this);
        return made ? *made : 0;
    } catch (const std::exception& e) {
        logError("Cannot hash node '%s': %s", m_name.buf(), e.what());
    } catch (...) {
        logError("Cannot hash node '%s'.", m_name.buf());
    }
    return 0;
}

void Node::prefetchForHash(int stage) const {
    // Every cache line the object at `at` touches, also the last when it straddles one more.
    auto lines = [](const void* at, size_t bytes) {
        const uintptr_t first = reinterpret_cast<uintptr_t>(at) & ~uintptr_t(63);
        const uintptr_t last = reinterpret_cast<uintptr_t>(at) + bytes - 1;
        for (uintptr_t line = first; line <= last; line += 64) __builtin_prefetch(reinterpret_cast<const void*>(line));
    };
    switch (stage) {
        case 0: lines(this, sizeof(Node)); break;
        case 1:
            lines(m_inputs.data, m_inputs.size * sizeof(Input*));
            __builtin_prefetch(m_name.buf());
            break;
        case 2:
            for (uint64_t i = 0; i < m_inputs.size; ++i) lines(m_inputs[i], sizeof(Input));
            break;
        default:
            for (uint64_t i = 0; i < m_inputs.size; ++i) {
                const AttrValue& value = m_inputs[i]->valueRef();
                if (value.type() == AttrType::String) __builtin_prefetch(value.text());
                else if (value.type() == AttrType::Mat3 || value.type() == AttrType::Mat4)
                    lines(value.components(), 16 * sizeof(double));
            }
            break;
    }
}

struct NodeHashSession::State {
    explicit State(const StringVector& list) : skip(list), call{skip, {}, {}}, scope(call) {}
    StringVector skip;
    HashCall call;
    HashCallScope scope;
};

NodeHashSession::NodeHashSession(const StringVector& skip) : m_state(std::make_unique<State>(skip)) {}

NodeHashSession::~NodeHashSession() = default;

// ---- Dependencies ----

ds::Vector<INode*> Node::gatherDependencies(bool downstream) const {
    ds::Vector<INode*> list;
    NodeTable<bool> listed;
    InputStack inputStack;
    auto refs = [&](INode* node, std::vector<INode*>& out) {
        referencesOf(node, true, downstream, [](IInput*) { return true; }, out, inputStack);
    };
    auto enter = [&](INode* node) {
        if (!listed.insert(node, true).second) return false;
        list.push_back(node);
        return true;
    };
    walkDepthFirst(const_cast<Node*>(this), refs, enter, [](INode*) {});
    return list;
}

interfaces::INodeIterator* Node::dependencies(bool ordered, bool downstream) const {
    try {
        ds::Vector<INode*> list = gatherDependencies(downstream);
        list.erase(const_cast<Node*>(this));
        // Ordering keeps to the gathered nodes: this node never comes back in through a cycle.
        return new NodeIterator(list, ordered, false);
    } catch (...) {
        logError("Cannot list the dependencies of node '%s'.", m_name.buf());
        return nullptr;
    }
}

// ---- Paths ----

interfaces::IPathIterator* Node::paths(String type, bool visibleOnly) const {
    return paths(type.isEmpty() ? StringVector() : StringVector{type}, visibleOnly);
}

interfaces::IPathIterator* Node::paths(StringVector types, bool visibleOnly) const {
    return new PathIterator(const_cast<Node*>(this), std::move(types), visibleOnly, false);
}

interfaces::IPathIterator* Node::pathsTo(INode* node, bool visibleOnly) const {
    if (!node) return nullptr;
    return new PathIterator(const_cast<Node*>(this), node, visibleOnly, false);
}

interfaces::IPathIterator* Node::pathsTo(String name, bool visibleOnly) const {
    if (!m_scene) return nullptr;
    return pathsTo(m_scene->nodeNamed(name), visibleOnly);
}

interfaces::IPath* Node::firstPathTo(INode* node, bool visibleOnly) const {
    if (!node) return nullptr;
    auto* found = new PathIterator(const_cast<Node*>(this), node, visibleOnly, true);
    interfaces::IPath* path = found->first();
    if (path) path->incRef();  // the caller's reference, taken before the iterator lets go
    found->decRef();
    return path;
}

interfaces::IPath* Node::firstPathTo(String name, bool visibleOnly) const {
    if (!m_scene) return nullptr;
    return firstPathTo(m_scene->nodeNamed(name), visibleOnly);
}

// ---- Hierarchy ----

interfaces::INodeIterator* Node::children(int64_t depth) const {
    NodePtrs found;
    try {
        if (isXform(const_cast<Node*>(this)) && findInputNamed(words(kChildren))) {
            // A node reached again at a shallower level than before may reach deeper from
            // there, so its children are collected again; otherwise each node's once. Levels
            // only fall, so a cycle in the hierarchy ends.
            std::unordered_map<INode*, int64_t> collectedAt;
            struct Frame {
                std::vector<INode*> nodes;
                size_t next;
                int64_t level;
            };
            std::vector<Frame> stack;
            stack.push_back({xformChildren(const_cast<Node*>(this)), 0, 0});
            std::unordered_set<INode*> listed;
            while (!stack.empty()) {
                Frame& frame = stack.back();
                if (frame.next == frame.nodes.size()) {
                    stack.pop_back();
                    continue;
                }
                INode* child = frame.nodes[frame.next++];
                const int64_t level = frame.level;
                if (listed.insert(child).second) found.push_back(child);
                const int64_t below = level + 1;
                if (depth >= 0 && below > depth) continue;
                if (!isXform(child) || !child->hasInput(words(kChildren), AttrType::Null)) continue;
                auto seen = collectedAt.find(child);
                if (seen != collectedAt.end() && (depth < 0 || seen->second <= below)) continue;
                collectedAt[child] = below;
                stack.push_back({xformChildren(child), 0, below});  // `frame` is not used past here
            }
        }
        return new NodeIterator(found, false, false);
    } catch (...) {
        logError("Cannot list the children of node '%s'.", m_name.buf());
        return nullptr;
    }
}

namespace {

/// The "children" input of `parent` when it is an array of nodes, or the code that says why
/// not (-4 no such input, -3 not an array, -2 not of nodes).
IInput* childrenArray(INode* parent, int64_t& code) {
    if (!parent->hasInput(words(kChildren), AttrType::Null)) {
        code = -4;
        return nullptr;
    }
    IInput* list = parent->input(words(kChildren));
    if (!list || !list->isArray(AttrType::Null)) {
        code = -3;
        return nullptr;
    }
    if (list->arrayType() != AttrType::Node) {
        code = -2;
        return nullptr;
    }
    code = 0;
    return list;
}

}  // namespace

int64_t Node::indexIn(INode* parent) const {
    if (!parent) return -5;
    if (parent == this) return -6;
    int64_t code = 0;
    IInput* list = childrenArray(parent, code);
    if (!list) return code;
    if (const Input* own = Input::fromInterface(list)) {
        // The library's own elements are read from their stored values, not through a virtual
        // call and a cast each: parenting below a node of many children scans them all.
        const AttrValue::List elements = own->valueRef().list();
        for (uint64_t i = 0; i < elements.count; ++i) {
            const Input* element = Input::fromInterface(elements.items[i]);
            const INode* held = element ? element->valueRef().node() : storedNode(elements.items[i]);
            if (held == this) return static_cast<int64_t>(i);
        }
        return -1;
    }
    const uint64_t count = list->inputCount();
    for (uint64_t i = 0; i < count; ++i)
        if (storedNode(list->input(i)) == this) return static_cast<int64_t>(i);
    return -1;
}

bool Node::parentTo(INode* parent) {
    if (indexIn(parent) != -1) return false;
    int64_t code = 0;
    IInput* list = childrenArray(parent, code);
    IInput* element = list ? list->appendElement() : nullptr;
    if (!element) return false;
    if (element->set(static_cast<INode*>(this))) return true;
    // A refused reference (another scene, a cycle) leaves no empty element behind.
    list->removeLastInput();
    return false;
}

bool Node::unparentFrom(INode* parent) {
    const int64_t at = indexIn(parent);
    if (at < 0) return false;
    int64_t code = 0;
    IInput* element = childrenArray(parent, code)->input(static_cast<uint64_t>(at));
    return element && element->set(static_cast<INode*>(nullptr));
}

// ---- Path nodes ----

bool Node::isPath() const {
    return hasInput(words(kDir), AttrType::String) && hasInput(words(kFile), AttrType::String) &&
           hasInput(words(kExt), AttrType::String);
}

String Node::asPath() const {
    if (!isPath()) {
        logError("Cannot read node '%s' as a path.", m_name.buf());
        return String();
    }
    String dir, file, ext;
    if (!evaluatedText(findInputNamed(words(kDir)), dir) || !evaluatedText(findInputNamed(words(kFile)), file) ||
        !evaluatedText(findInputNamed(words(kExt)), ext) || file.isEmpty())
        return String();
    if (!ext.isEmpty() && ext[0] != '.') ext = words(kDot) + ext;
    return zr::Path::join(dir, file + ext);
}

bool Node::setPath(String path) {
    const zr::Path parts(path, true);
    return setPath(parts.dir(), parts.file(false), parts.ext(true));
}

namespace {

/// An undo group and, inside it, an event group of a scene, closed in that order when the
/// holder goes; the undo group's texts are given before.
class EditGroups {
public:
    explicit EditGroups(interfaces::IScene* scene) : m_scene(scene) {
        if (!m_scene) return;
        m_scene->pushUndoGroup();
        m_scene->pushEventGroup();
    }
    EditGroups(const EditGroups&) = delete;
    EditGroups& operator=(const EditGroups&) = delete;
    ~EditGroups() {
        if (!m_scene) return;
        m_scene->popEventGroup();
        m_scene->popUndoGroup(m_redo, m_undo);
    }
    void setTexts(String redo, String undo) {
        m_redo = std::move(redo);
        m_undo = std::move(undo);
    }

private:
    interfaces::IScene* m_scene;
    String m_redo, m_undo;
};

}  // namespace

bool Node::setPath(String dir, String file, String ext) {
    if (!isPath()) return false;
    if (!ext.isEmpty() && ext[0] != '.') ext = words(kDot) + ext;
    if (file.isEmpty()) ext = String();
    Input* dirInput = findInputNamed(words(kDir));
    Input* fileInput = findInputNamed(words(kFile));
    Input* extInput = findInputNamed(words(kExt));
    const String oldDir(dirInput->valueRef().text());
    const String oldFile(fileInput->valueRef().text());
    const String oldExt(extInput->valueRef().text());
    if (oldDir == dir && oldFile == file && oldExt == ext) return true;
    const String newText = file.isEmpty() ? String() : file + ext;
    const String oldText = oldFile.isEmpty() ? String() : oldFile + oldExt;

    EditGroups groups(scene(false));
    const bool ok = static_cast<IInput*>(dirInput)->set(dir) && static_cast<IInput*>(fileInput)->set(file) &&
                    static_cast<IInput*>(extInput)->set(ext);
    const String label = this->label(String("auto"));
    groups.setTexts(String::format("%s = %s", label.buf(), newText.buf()),
                    String::format("%s = %s", label.buf(), oldText.buf()));
    return ok;
}

// ---- Icons, help, text and copies ----

String Node::svgIcon(bool ownOnly) const {
    String own = m_typeData->icon.removeUtf8Bom();
    if (!own.isEmpty() || ownOnly) return own;
    const StringVector& bases = m_typeData->bases;
    for (uint64_t i = 0; i < bases.size(); ++i) {
        String icon = findSvg(bases[i]).removeUtf8Bom();
        if (!icon.isEmpty()) return icon;
    }
    return fallbackNodeSvg().removeUtf8Bom();
}

String Node::htmlHelp(bool fullPage, String) const { return nodeHtmlHelp(this, fullPage); }

interfaces::ISvg* Node::renderSvg(int width, int height, unsigned int background, bool bgr) const {
    interfaces::ISvg* svg = impl_createSvg();
    if (svg) svg->render(width, height, svgIcon(false), background, bgr);
    return svg;
}

String Node::serialize(bool withDependencies, bool writeDefaults) const {
    // Writing reads the node only; the flag tells its callbacks that it is being written.
    auto* self = const_cast<Node*>(this);
    const bool was = m_serializing;
    self->setSerializing(true);
    StringIO text;
    try {
        nodeToKsa(this, text, writeDefaults, withDependencies);
    } catch (...) {
        logError("Cannot write node '%s'.", m_name.buf());
    }
    self->setSerializing(was);
    return text.str();
}

INode* Node::clone(bool withDependencies) {
    interfaces::IScene* owner = scene(false);
    return owner ? owner->cloneNode(this, withDependencies, true) : nullptr;
}

}  // namespace zr::kesto_sdk::impl
