// Taking a definition back out of the scene's store, for a definition document that failed.

#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/scene/Scene.h"

namespace zr::kesto_sdk::impl {

bool Scene::retireDef(INode* def) {
    std::lock_guard<std::recursive_mutex> lock(m_defsMutex);
    if (!def || m_defList.erase(def) == 0) return false;
    // Retired, not released: a node made from it in the meantime shares its descriptions.
    m_retiredDefs.push_back(def);
    // The store files a definition under its type name.
    const String type = def->type();
    if (const auto* entry = m_defMap.findEntry(type); entry && entry->value == def) m_defMap.erase(type);
    return true;
}

}  // namespace zr::kesto_sdk::impl
