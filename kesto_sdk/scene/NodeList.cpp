/*
 * A reference-counted list handed out by queries: it holds a reference on each non-null node
 * copied in, and releases them all when its last reference goes. handOut answers it with one
 * reference, which the caller owns. first() and next() share one cursor, so only one walk runs at
 * a time.
 */
#include "kesto_sdk/scene/NodeList.h"

#include "kesto_sdk/api/Node.h"

namespace zr::kesto_sdk::impl {

namespace {
std::atomic<int64_t> liveLists{0};
}

NodeList::NodeList(const ds::Vector<interfaces::INode*>& nodes) {
    for (interfaces::INode* node : nodes) {
        if (!node) continue;
        m_nodes.push_back(node);
        node->incRef();
    }
    liveLists.fetch_add(1);
}

NodeList::~NodeList() {
    for (interfaces::INode* node : m_nodes) node->decRef();
    liveLists.fetch_sub(1);
}

NodeList* NodeList::handOut(const ds::Vector<interfaces::INode*>& nodes) {
    auto* list = new NodeList(nodes);
    list->incRef();
    return list;
}

void NodeList::incRef() { m_refs.fetch_add(1); }

void NodeList::decRef() {
    if (m_refs.fetch_sub(1) == 1) delete this;
}

uint64_t NodeList::count() const { return m_nodes.size; }

bool NodeList::contains(interfaces::INode* node) const { return node && m_nodes.contains(node); }

interfaces::INode* NodeList::first() {
    m_cursor = 0;
    return m_cursor < m_nodes.size ? m_nodes[m_cursor] : nullptr;
}

interfaces::INode* NodeList::next() {
    // The cursor stops at the end, so further next() calls keep answering null.
    if (m_cursor < m_nodes.size) ++m_cursor;
    return m_cursor < m_nodes.size ? m_nodes[m_cursor] : nullptr;
}

int64_t NodeList::instanceCount() { return liveLists.load(); }

}  // namespace zr::kesto_sdk::impl
