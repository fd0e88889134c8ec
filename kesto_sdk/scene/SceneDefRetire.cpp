// Taking a definition back out of the scene's store, for a definition document that failed.

#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/scene/Scene.h"

namespace zr::kesto_sdk::impl {

bool Scene::retireDef(INode* def) {
    std::lock_guard<std::recursive_mutex> lock(m_defsMutex);
    if (!def || m_defList.find(def) < 0) return false;
    // Retired, not released: a node made from it in the meantime shares its descriptions.
    m_retiredDefs.push_back(def);
    m_defList.erase(def);
    for (const auto& entry : m_defMap) {
        if (entry.value == def) {
            const String key = entry.key;
            m_defMap.erase(key);
            break;
        }
    }
    return true;
}

}  // namespace zr::kesto_sdk::impl
