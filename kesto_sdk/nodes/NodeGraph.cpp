// What a node reaches in the graph: the nodes it depends on, the scene paths below it, and its
// place in the instancing hierarchy (its children, and parenting to and from a node's
// "children").

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/platform/Log.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/nodes/NodeIterator.h"
#include "kesto_sdk/nodes/NodeTable.h"
#include "kesto_sdk/nodes/Path.h"
#include "kesto_sdk/nodes/PathIterator.h"
#include "kesto_sdk/nodes/SceneSeam.h"
#include "kesto_sdk/nodes/NodeWalks.h"

namespace zr::kesto_sdk::impl {

using interfaces::IInput;
using interfaces::INode;
using interfaces::IOutput;
using namespace walks;

namespace {

const String& childrenWord() {
    static const String text("children");
    return text;
}

}  // namespace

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
        if (isXform(const_cast<Node*>(this)) && findInputNamed(childrenWord())) {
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
                if (!isXform(child) || !child->hasInput(childrenWord(), AttrType::Null)) continue;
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
    if (!parent->hasInput(childrenWord(), AttrType::Null)) {
        code = -4;
        return nullptr;
    }
    IInput* list = parent->input(childrenWord());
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

}  // namespace zr::kesto_sdk::impl
