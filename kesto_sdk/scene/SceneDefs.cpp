// The scene's store of node-type definitions: one definition node per type, in definition
// order, looked up by type name.

#include <algorithm>

#include "core/platform/Log.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/nodes/NodeHooks.h"
#include "kesto_sdk/nodes/NodeIterator.h"
#include "kesto_sdk/scene/NodeOrder.h"
#include "kesto_sdk/scene/Scene.h"

namespace zr::kesto_sdk::impl {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

}  // namespace

interfaces::INode* Scene::defineNode(String type) {
    // A new definition announces its first input as it is made, and an observer told of it may
    // create or remove nodes, which takes the node table before the definitions: so it is made
    // without the store's lock, taken only to check the type and to file the definition.
    {
        Lock lock(m_defsMutex);
        if (!canDefine(type)) return nullptr;
    }
    INode* def = makeDefinition(type);
    if (!def) return nullptr;
    Lock lock(m_defsMutex);
    if (!canDefine(type)) {
        // Defined meanwhile, by another thread or by an observer of this one: the copy made here
        // is kept aside like a cleared definition, as an observer may still hold its inputs.
        m_retiredDefs.push_back(def);
        return nullptr;
    }
    return fileDefinition(type, def);
}

interfaces::INode* Scene::defineNodeLocked(const String& type) {
    if (!canDefine(type)) return nullptr;
    INode* def = makeDefinition(type);
    return def ? fileDefinition(type, def) : nullptr;
}

bool Scene::canDefine(const String& type) const {
    if (!type.isSimpleCID()) {
        logError("Cannot define node with illegal (not valid C identifier) type name: '%s'.", type.buf());
        return false;
    }
    for (const auto& entry : m_defMap) {
        if (entry.key.compareNoCase(type) == 0) {
            logError("Cannot redefine existing node type '%s'.", type.buf());
            return false;
        }
    }
    const NodeHooks* hooks = nodeHooks();
    if (!hooks || !hooks->newDefinition) {
        logError("Cannot define node type '%s': no node implementation.", type.buf());
        return false;
    }
    return true;
}

interfaces::INode* Scene::makeDefinition(const String& type) {
    const NodeHooks* hooks = nodeHooks();
    return hooks && hooks->newDefinition ? hooks->newDefinition(this, type) : nullptr;
}

interfaces::INode* Scene::fileDefinition(const String& type, INode* def) {
    m_defList.push_back(def);  // the store takes the definition's one reference
    m_defMap.set(type, def);
    return def;
}

interfaces::INode* Scene::findDef(String type) const {
    Lock lock(m_defsMutex);
    const auto* entry = m_defMap.findEntry(type);
    return entry ? entry->value : nullptr;
}

interfaces::INode* Scene::findDef(uint64_t index) const {
    Lock lock(m_defsMutex);
    return index < m_defList.size ? m_defList[index] : nullptr;
}

uint64_t Scene::defCount() const {
    Lock lock(m_defsMutex);
    return m_defList.size;
}

StringVector Scene::defCategories() const { return NodeIterator::categories(); }

interfaces::INodeIterator* Scene::defs(String category) const {
    Lock lock(m_defsMutex);
    if (category.isEmpty()) return new NodeIterator(m_defList, true, false);
    // A named category lists its definitions; any other name lists those of no category.
    const String wanted = NodeIterator::categories().contains(category) ? category : String(kMiscCategory);
    NodePtrs picked;
    for (INode* def : m_defList)
        if (definitionCategory(def) == wanted) picked.push_back(def);
    std::sort(picked.begin(), picked.end(), [](INode* a, INode* b) { return a->name() < b->name(); });
    return new NodeIterator(picked, false, false);
}

interfaces::INodeIterator* Scene::defs(interfaces::ILibInfo* lib) const {
    Lock lock(m_defsMutex);
    NodePtrs picked;
    if (lib) {
        for (INode* def : m_defList)
            if (def->libInfo() == lib) picked.push_back(def);
        // Type names are unique ignoring case, so the order is fully determined.
        std::sort(picked.begin(), picked.end(),
                  [](INode* a, INode* b) { return a->type().compareNoCase(b->type()) < 0; });
    }
    return new NodeIterator(picked, false, false);
}

uint64_t Scene::clearDefs() {
    Lock lock(m_defsMutex);
    const uint64_t count = m_defList.size;
    for (INode* def : m_defList) m_retiredDefs.push_back(def);
    m_defList.clear();
    m_defMap = {};
    return count;
}

StringVector Scene::nodeTypes() const {
    Lock lock(m_defsMutex);
    StringVector out;
    for (const auto& entry : m_defMap) out.push_back(entry.key);
    return out;
}

}  // namespace zr::kesto_sdk::impl
