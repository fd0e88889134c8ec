// A node's content hash: its type or name, then every input that counts, with the nodes it
// leads to hashed first in one iterative walk, so that long chains neither recurse nor hash a
// node twice; and the sessions that keep one hash call open across many.

#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "core/platform/Log.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/internal/ValueKinds.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/nodes/NodeAdjacency.h"
#include "kesto_sdk/nodes/NodeHashSession.h"
#include "kesto_sdk/nodes/NodeTable.h"
#include "kesto_sdk/nodes/NodeWalks.h"
#include "kesto_sdk/nodes/SceneSeam.h"
#include "kesto_sdk/nodes/WalkLookahead.h"

namespace zr::kesto_sdk::impl {

using interfaces::IInput;
using interfaces::INode;
using interfaces::IOutput;
using namespace walks;

namespace {

const String& words(int which) {
    static const String texts[] = {String("dir"), String("path"), String("name")};
    return texts[which];
}
enum Word { kDir, kPathType, kName };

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

}  // namespace zr::kesto_sdk::impl
