#include "kesto_sdk/nodes/NodeIterator.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/platform/Log.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Output.h"
#include "kesto_sdk/attrs/LiveCount.h"
#include "kesto_sdk/nodes/CountAhead.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/nodes/NodeAdjacency.h"
#include "kesto_sdk/nodes/NodeTable.h"
#include "kesto_sdk/nodes/NodeTypeTests.h"
#include "kesto_sdk/nodes/SceneSeam.h"

namespace zr::kesto_sdk::impl {

using interfaces::IInput;
using interfaces::INode;
using interfaces::IOutput;

namespace {

LiveCount<int64_t> g_liveIterators{0};

struct Category {
    String name;
    StringVector types;
};

// The definition categories in the order a definition is tried against them.
const std::vector<Category>& categoryTable() {
    static const std::vector<Category> table = {
        {"environment", {"environment", "location", "dateTime", "groundPlane"}},
        {"camera", {"camera", "lens", "region", "sensor", "lensFilter", "tonemapping"}},
        {"light", {"light"}},
        {"geometry", {"xform", "geometry", "renderFlags", "modifier"}},
        {"material",
         {"material", "layer", "thinFilm", "scattering", "filterCaustics", "emitterProjector", "spectrum", "bevel"}},
        {"texture", {"texture"}},
        {"maths", {"maths", "texform"}},
        {"path", {"path", "dir"}},
        {"pass", {"renderPass"}},
    };
    return table;
}

bool isKnownCategory(const String& name) {
    if (name == kMiscCategory) return true;
    for (const Category& category : categoryTable())
        if (category.name == name) return true;
    return false;
}

NodePtrs ofTypes(const NodePtrs& nodes, const StringVector& types) {
    if (types.empty()) return nodes;
    NodePtrs kept;
    for (INode* node : nodes)
        if (node && isOfTypes(node, types)) kept.push_back(node);
    return kept;
}

// Where the dependency graph reads the nodes' dependencies: straight from their inputs, keyed by
// node...
class InputReads {
public:
    using Key = INode*;
    // ... with the entry of each node met in a table by node.
    class Entries {
    public:
        explicit Entries(size_t expected) : m_table(expected) {}
        const uint32_t* find(Key key) const { return m_table.find(key); }
        void insert(Key key, uint32_t entry) { m_table.insert(key, entry); }

    private:
        NodeTable<uint32_t> m_table;
    };
    void append(Key node, std::vector<Key>& out) { appendDirectDependencies(node, out); }
    INode* node(Key key) const { return key; }
};

// ... or from a scene's adjacency, keyed by node number, with the entries in an array by number.
class AdjacencyReads {
public:
    using Key = uint32_t;
    class Entries {
    public:
        explicit Entries(size_t, uint32_t numbers) : m_entries(numbers, NodeAdjacency::kNone) {}
        const uint32_t* find(Key key) const {
            return m_entries[key] == NodeAdjacency::kNone ? nullptr : &m_entries[key];
        }
        void insert(Key key, uint32_t entry) { m_entries[key] = entry; }

    private:
        std::vector<uint32_t> m_entries;
    };
    explicit AdjacencyReads(const NodeAdjacency& adjacency) : m_adjacency(adjacency) {}
    void append(Key number, std::vector<Key>& out) {
        const std::span<const uint32_t> found = m_adjacency.dependencies(number);
        out.insert(out.end(), found.begin(), found.end());
    }
    INode* node(Key key) const { return m_adjacency.node(key); }
    const NodeAdjacency& adjacency() const { return m_adjacency; }

private:
    const NodeAdjacency& m_adjacency;
};

// The dependency graph: entries in order of discovery. An entry's dependencies are the nodes its
// inputs refer to, kept per entry in the order a depth-first walk of its inputs meets them (per
// input its node value, then its elements or members, then the node of its connected output).
// Every walk uses explicit stacks, so neither long chains nor deep inputs exhaust the stack.
template <class Reads>
class DependencyGraph {
public:
    using Key = typename Reads::Key;
    using Entries = typename Reads::Entries;

    template <class... EntriesArgs>
    DependencyGraph(Reads reads, size_t expected, EntriesArgs... entriesArgs)
        : m_reads(reads), m_index(expected, entriesArgs...) {
        m_keys.reserve(expected);
        m_references.reserve(expected * 2);
        m_targets.reserve(expected * 2);
    }

    // Adds `root` and, depth first, every node reachable from it that has no entry yet;
    // answers the entry of `root`.
    uint32_t discover(Key root) {
        if (const uint32_t* known = m_index.find(root)) return *known;
        struct Frame {
            uint32_t entry;
            size_t next;  // the next of its references to visit
        };
        std::vector<Frame> stack;
        const uint32_t first = enter(root);
        stack.push_back({first, m_begin[first]});
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next == m_begin[frame.entry + 1]) {
                stack.pop_back();
                continue;
            }
            const size_t at = frame.next++;
            if (const uint32_t* found = m_index.find(m_references[at])) {
                m_targets[at] = *found;
                continue;
            }
            const uint32_t child = enter(m_references[at]);
            m_targets[at] = child;
            stack.push_back({child, m_begin[child]});
        }
        return first;
    }

    // The nodes, each after its dependencies, taking entries and dependencies in graph order
    // (only the entries `keep` marks, when given); false when a cycle is met.
    bool order(NodePtrs& result, const std::vector<bool>* keep = nullptr) {
        enum : uint8_t { Unvisited, InProgress, Finished };
        std::vector<uint8_t> state(m_keys.size(), Unvisited);
        struct Frame {
            uint32_t entry;
            size_t next;
            size_t end;
        };
        std::vector<Frame> stack;
        stack.reserve(m_keys.size());  // untouched room costs nothing; regrowth on deep graphs does
        // Marks `entry` in progress and puts its dependencies in graph order, each once.
        auto start = [&](uint32_t entry) {
            state[entry] = InProgress;
            uint32_t* first = m_targets.data() + m_begin[entry];
            uint32_t* last = m_targets.data() + m_begin[entry + 1];
            if (last - first > 1) {
                std::sort(first, last);
                last = std::unique(first, last);
            }
            stack.push_back({entry, m_begin[entry], m_begin[entry] + size_t(last - first)});
        };
        for (uint32_t root = 0; root < m_keys.size(); ++root) {
            if (state[root] != Unvisited) continue;
            start(root);
            while (!stack.empty()) {
                Frame& frame = stack.back();
                if (frame.next < frame.end) {
                    const uint32_t dep = m_targets[frame.next++];
                    if (dep == frame.entry || state[dep] == Finished) continue;
                    if (state[dep] == InProgress) return false;
                    start(dep);
                    continue;
                }
                state[frame.entry] = Finished;
                if (!keep || (frame.entry < keep->size() && (*keep)[frame.entry]))
                    result.push_back(m_reads.node(m_keys[frame.entry]));
                stack.pop_back();
            }
        }
        return true;
    }

private:
    // A new entry for `key` with the nodes it refers to, not yet resolved to entries.
    uint32_t enter(Key key) {
        const auto entry = uint32_t(m_keys.size());
        m_index.insert(key, entry);
        m_keys.push_back(key);
        m_reads.append(key, m_references);
        m_begin.push_back(m_references.size());
        m_targets.resize(m_references.size());
        return entry;
    }

    Reads m_reads;
    Entries m_index;
    std::vector<Key> m_keys;           // the node of each entry
    std::vector<Key> m_references;     // every entry's references, entry by entry
    std::vector<uint32_t> m_targets;   // the entry of each reference
    std::vector<size_t> m_begin{0};    // where each entry's references begin; one more at the end
};

// The adjacency of the scene the nodes of `nodes` belong to, when it is current, complete and
// numbers every one of them, with their numbers in `numbers` (0 for a null); null otherwise.
std::shared_ptr<const NodeAdjacency> sceneAdjacency(const NodePtrs& nodes, std::vector<uint32_t>& numbers) {
    INode* any = nullptr;
    for (INode* node : nodes)
        if ((any = node)) break;
    Node* own = any ? Node::fromInterface(any) : nullptr;
    SceneLink* scene = own ? own->sceneLink() : nullptr;
    std::shared_ptr<const NodeAdjacency> adjacency = scene ? scene->dependencyAdjacency(nodes.size) : nullptr;
    if (!adjacency || !adjacency->complete()) return nullptr;
    numbers.reserve(nodes.size);
    constexpr uint64_t kAhead = 8;  // the numbers' slots of the next nodes are fetched meanwhile
    for (uint64_t i = 0; i < nodes.size; ++i) {
        if (i + kAhead < nodes.size && nodes[i + kAhead]) adjacency->prefetchNumberOf(nodes[i + kAhead]);
        INode* node = nodes[i];
        const uint32_t number = node ? adjacency->numberOf(node) : 0;
        if (number == NodeAdjacency::kNone) return nullptr;
        numbers.push_back(number);
    }
    return adjacency;
}

// Calls `run(graph, keyOf)` with the dependency graph that suits `nodes`: over their scene's
// adjacency when it answers for all of them, else over their inputs.
template <class Run>
NodePtrs withGraph(const NodePtrs& nodes, Run&& run) {
    std::vector<uint32_t> numbers;
    if (std::shared_ptr<const NodeAdjacency> adjacency = sceneAdjacency(nodes, numbers)) {
        DependencyGraph<AdjacencyReads> graph(AdjacencyReads(*adjacency), nodes.size, adjacency->size());
        return run(graph, [&numbers](uint64_t i, INode*) { return numbers[i]; });
    }
    DependencyGraph<InputReads> graph(InputReads(), nodes.size);
    return run(graph, [](uint64_t, INode* node) { return node; });
}

}  // namespace

NodePtrs NodeIterator::orderByDependencies(const NodePtrs& nodes, const StringVector& types) {
    return withGraph(nodes, [&](auto& graph, auto keyOf) {
        for (uint64_t i = 0; i < nodes.size; ++i) {
            INode* node = nodes[i];
            if (node && (types.empty() || isOfTypes(node, types))) graph.discover(keyOf(i, node));
        }
        NodePtrs ordered;
        if (!graph.order(ordered)) {
            logError("Dependency cycle detected, failure to link nodes may occur.");
            return ofTypes(nodes, types);
        }
        return ofTypes(ordered, types);
    });
}

NodePtrs NodeIterator::orderWithin(const NodePtrs& nodes) {
    return withGraph(nodes, [&](auto& graph, auto keyOf) {
        std::vector<bool> given;  // by entry: whether `nodes` names it
        for (uint64_t i = 0; i < nodes.size; ++i) {
            INode* node = nodes[i];
            if (!node) continue;
            const uint32_t entry = graph.discover(keyOf(i, node));
            if (given.size() <= entry) given.resize(size_t(entry) + 1, false);
            given[entry] = true;
        }
        NodePtrs ordered;
        if (!graph.order(ordered, &given)) {
            logError("Dependency cycle detected, failure to link nodes may occur.");
            NodePtrs kept;
            for (INode* node : nodes)
                if (node) kept.push_back(node);
            return kept;
        }
        return ordered;
    });
}

StringVector NodeIterator::categories() {
    StringVector names;
    for (const Category& category : categoryTable()) names.push_back(category.name);
    names.push_back(String(kMiscCategory));
    return names;
}

String NodeIterator::categoryOf(INode* definition) {
    for (const Category& category : categoryTable())
        if (definition->isTypeOf(category.types)) return category.name;
    return String(kMiscCategory);
}

NodeIterator::NodeIterator(const NodePtrs& nodes, bool ordered, bool withDependencies) {
    if (!ordered) {
        m_nodes = nodes;
    } else if (withDependencies) {
        m_nodes = orderByDependencies(nodes, StringVector());
    } else {
        m_nodes = orderWithin(nodes);
    }
    holdList();
}

NodeIterator::NodeIterator(const NodePtrs& sceneNodes, const StringVector& types, bool ordered) {
    m_nodes = ordered ? orderByDependencies(sceneNodes, types) : ofTypes(sceneNodes, types);
    holdList();
}

NodeIterator::NodeIterator(const NodePtrs& definitions, const String& category, bool ordered) {
    if (category.isEmpty()) {
        m_nodes = ordered ? orderByDependencies(definitions, StringVector()) : definitions;
    } else if (isKnownCategory(category)) {
        NodePtrs members;
        for (INode* definition : definitions)
            if (definition && categoryOf(definition) == category) members.push_back(definition);
        if (ordered) {
            m_nodes = orderByDependencies(members, StringVector());
        } else {
            std::vector<std::pair<String, INode*>> byId;
            for (INode* definition : members) byId.emplace_back(definition->id(), definition);
            std::stable_sort(byId.begin(), byId.end(), [](const auto& a, const auto& b) {
                return std::string_view(a.first.buf(), a.first.len()) < std::string_view(b.first.buf(), b.first.len());
            });
            for (const auto& entry : byId) m_nodes.push_back(entry.second);
        }
    }
    holdList();
}

namespace {
// Asks for the count of the node a few places after `at`, for a walk that counts references.
void fetchAhead(const NodePtrs& nodes, uint64_t at) {
    if (at + kCountAhead < nodes.size) fetchCountLine(nodes[at + kCountAhead]);
}
}  // namespace

void NodeIterator::holdList() {
    m_nodes.erase(nullptr);
    for (uint64_t i = 0; i < m_nodes.size; ++i) {
        fetchAhead(m_nodes, i);
        m_nodes[i]->incRef();
    }
    incRef();
    g_liveIterators.fetch_add(1, std::memory_order_relaxed);
}

NodeIterator::~NodeIterator() {
    for (uint64_t i = 0; i < m_nodes.size; ++i) {
        fetchAhead(m_nodes, i);
        m_nodes[i]->decRef();
    }
    g_liveIterators.fetch_sub(1, std::memory_order_relaxed);
}

int64_t NodeIterator::liveCount() { return g_liveIterators.load(std::memory_order_relaxed); }

bool NodeIterator::handOver(NodeVector& out) {
    if (refCount() != 1) return false;
    out.reserve(out.size() + m_nodes.size);
    for (uint64_t i = 0; i < m_nodes.size; ++i) {
        fetchAhead(m_nodes, i);
        out.push_back(kesto_sdk::Node(m_nodes[i]));
        m_nodes[i]->decRef();  // the handle holds the node now; its line is still at hand
    }
    m_nodes.clear();
    m_cursor = -1;
    return true;
}

bool handOverNodes(interfaces::INodeIterator* iterator, NodeVector& out) {
    auto* own = dynamic_cast<NodeIterator*>(iterator);
    return own && own->handOver(out);
}

uint64_t NodeIterator::count() const { return m_nodes.size; }

bool NodeIterator::contains(INode* node) const {
    return std::find(m_nodes.begin(), m_nodes.end(), node) != m_nodes.end();
}

INode* NodeIterator::first() {
    if (m_nodes.empty()) return nullptr;
    m_cursor = 0;
    return m_nodes[0];
}

INode* NodeIterator::next() {
    if (++m_cursor >= int64_t(m_nodes.size)) {
        m_cursor = -1;
        return nullptr;
    }
    fetchAhead(m_nodes, uint64_t(m_cursor));  // the caller usually takes a reference of each
    return m_nodes[uint64_t(m_cursor)];
}

}  // namespace zr::kesto_sdk::impl
