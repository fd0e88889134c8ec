#include "kesto_sdk/nodes/NodeIterator.h"

#include <algorithm>
#include <atomic>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/platform/Log.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Output.h"

namespace zr::kesto_sdk::impl {

using interfaces::IInput;
using interfaces::INode;
using interfaces::IOutput;

namespace {

std::atomic<int64_t> g_live{0};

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
        if (node && node->isTypeOf(types)) kept.push_back(node);
    return kept;
}

// The nodes a node refers to, in the order a depth-first walk of its inputs meets them: per
// input its node value, then its elements or members, then the node of its connected output.
// Appended to `out`. Iterative, so deeply nested inputs cannot exhaust the stack.
void appendReferences(INode* node, std::vector<INode*>& out) {
    struct Frame {
        IInput* input;
        uint64_t nextChild;
        bool hasChildren;
    };
    std::vector<Frame> stack;
    auto enter = [&](IInput* input) {
        const AttrType type = input->type();
        if (type == AttrType::Node) {
            INode* value = nullptr;
            if (input->asNode(value, false, nullptr) && value) out.push_back(value);
        }
        stack.push_back({input, 0, type == AttrType::Array || type == AttrType::Object});
    };
    const uint64_t count = node->inputCount();
    for (uint64_t i = 0; i < count; ++i) {
        IInput* top = node->input(i);
        if (!top) continue;
        enter(top);
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.hasChildren && frame.nextChild < frame.input->inputCount()) {
                if (IInput* child = frame.input->input(frame.nextChild++)) enter(child);
                continue;
            }
            IInput* done = frame.input;
            stack.pop_back();
            if (!done->connected()) continue;
            if (IOutput* output = done->output())
                if (INode* source = output->node()) out.push_back(source);
        }
    }
}

// The dependency graph: entries in order of discovery, each with the entries it depends on.
class DependencyGraph {
public:
    // Adds `root` and, depth first, every node reachable from it that has no entry yet.
    void discover(INode* root) {
        if (m_index.count(root)) return;
        std::vector<Frame> stack;
        stack.push_back(enter(root));
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next == frame.end) {
                stack.pop_back();
                continue;
            }
            INode* target = m_references[frame.next++];
            const uint32_t from = frame.entry;
            auto found = m_index.find(target);
            if (found != m_index.end()) {
                addEdge(from, found->second);
                continue;
            }
            Frame child = enter(target);
            addEdge(from, child.entry);
            stack.push_back(child);
        }
    }

    // The nodes, each after its dependencies, taking entries and dependencies in graph order;
    // false when a cycle is met.
    bool order(NodePtrs& result) {
        for (std::vector<uint32_t>& deps : m_deps) {
            std::sort(deps.begin(), deps.end());
            deps.erase(std::unique(deps.begin(), deps.end()), deps.end());
        }
        enum : uint8_t { Unvisited, InProgress, Finished };
        std::vector<uint8_t> state(m_nodes.size(), Unvisited);
        std::vector<std::pair<uint32_t, size_t>> stack;
        for (uint32_t start = 0; start < m_nodes.size(); ++start) {
            if (state[start] != Unvisited) continue;
            state[start] = InProgress;
            stack.emplace_back(start, 0);
            while (!stack.empty()) {
                auto& [entry, next] = stack.back();
                const std::vector<uint32_t>& deps = m_deps[entry];
                if (next < deps.size()) {
                    const uint32_t dep = deps[next++];
                    if (state[dep] == InProgress) return false;
                    if (state[dep] == Finished) continue;
                    state[dep] = InProgress;
                    stack.emplace_back(dep, 0);
                    continue;
                }
                state[entry] = Finished;
                result.push_back(m_nodes[entry]);
                stack.pop_back();
            }
        }
        return true;
    }

private:
    // An entry being discovered: the range of its references still to visit.
    struct Frame {
        uint32_t entry;
        size_t next;
        size_t end;
    };

    // A new entry for `node`, with all its references still to visit.
    Frame enter(INode* node) {
        const auto entry = uint32_t(m_nodes.size());
        m_index.emplace(node, entry);
        m_nodes.push_back(node);
        m_deps.emplace_back();
        const size_t begin = m_references.size();
        appendReferences(node, m_references);
        return {entry, begin, m_references.size()};
    }

    void addEdge(uint32_t from, uint32_t to) {
        if (from != to) m_deps[from].push_back(to);
    }

    std::vector<INode*> m_nodes;
    std::vector<std::vector<uint32_t>> m_deps;
    std::unordered_map<INode*, uint32_t> m_index;
    std::vector<INode*> m_references;  // every entry's references, one range per entry
};

}  // namespace

NodePtrs NodeIterator::orderByDependencies(const NodePtrs& nodes, const StringVector& types) {
    DependencyGraph graph;
    for (INode* node : nodes)
        if (node && (types.empty() || node->isTypeOf(types))) graph.discover(node);
    NodePtrs ordered;
    if (!graph.order(ordered)) {
        logError("Dependency cycle detected, failure to link nodes may occur.");
        return ofTypes(nodes, types);
    }
    return ofTypes(ordered, types);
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
        const std::unordered_set<INode*> given(nodes.begin(), nodes.end());
        for (INode* node : orderByDependencies(nodes, StringVector()))
            if (given.count(node)) m_nodes.push_back(node);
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

void NodeIterator::holdList() {
    m_nodes.erase(nullptr);
    for (INode* node : m_nodes) node->incRef();
    incRef();
    g_live.fetch_add(1, std::memory_order_relaxed);
}

NodeIterator::~NodeIterator() {
    for (INode* node : m_nodes) node->decRef();
    g_live.fetch_sub(1, std::memory_order_relaxed);
}

int64_t NodeIterator::liveCount() { return g_live.load(std::memory_order_relaxed); }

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
    return m_nodes[uint64_t(m_cursor)];
}

}  // namespace zr::kesto_sdk::impl
