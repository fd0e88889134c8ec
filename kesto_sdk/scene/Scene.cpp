// The scene object: identity, construction and destruction, reference counting, the field
// getters, and the two exported factories.

#include "kesto_sdk/scene/Scene.h"
#include "kesto_sdk/attrs/PinnedCounts.h"

#include "core/platform/Environment.h"
#include "kesto_sdk/nodes/NodeHooks.h"

namespace zr::kesto_sdk::impl {

namespace {

// Process-wide: the last id given (the first scene gets 0) and the live scenes.
std::atomic<int64_t> lastSceneId{-1};
std::atomic<int32_t> liveScenes{0};

}  // namespace

Scene::Scene() : m_id(lastSceneId.fetch_add(1) + 1) { liveScenes.fetch_add(1); }

Scene::~Scene() {
    {
        std::lock_guard<std::recursive_mutex> nodeLock(m_nodeMutex);
        std::lock_guard<std::recursive_mutex> defsLock(m_defsMutex);
        m_eventsOff.store(1);  // nothing below reaches an observer or the undo log
        {
            std::lock_guard<std::recursive_mutex> observerLock(m_observerMutex);
            unsubscribeAll();
        }
        // Every node still held is detached first, so that none of them reaches this scene while
        // the others are released; a node a host still holds survives without a scene.
        const NodeHooks* hooks = nodeHooks();
        auto detach = [hooks](INode* node) {
            if (hooks && hooks->detach) hooks->detach(node, true);
        };
        forEachRemovedNode(detach);
        for (INode* node : m_nodeList) detach(node);
        for (INode* def : m_defList) detach(def);
        for (INode* def : m_retiredDefs) detach(def);

        forEachRemovedNode([](INode* node) { node->decRef(); });
        for (INode* node : m_nodeList) node->decRef();
        for (INode* def : m_defList) def->decRef();
        for (INode* def : m_retiredDefs) def->decRef();
        liveScenes.fetch_sub(1);
    }
    // The members go in reverse declaration order.
}

void Scene::incRef() { m_refs.fetch_add(1); }

void Scene::decRef() {
    if (m_refs.fetch_sub(1) == 1) delete this;
}

int64_t Scene::liveCount() { return liveScenes.load() - pinnedCount(PinnedKind::Scene); }

SceneLink* sceneLinkOf(Scene* scene) { return scene; }

bool Scene::isDevMode() {
    static const bool on = os::getEnv("KESTO_DEV") == "1";
    return on;
}

// ---- Getters of the scene's own fields ----

int64_t Scene::id() const { return m_id; }
uint64_t Scene::fileVersion() const { return m_fileVersion; }
String Scene::fileTime() const { return m_fileTime; }
StringVector Scene::fileComments() const { return m_fileComments; }  // shares the list

}  // namespace zr::kesto_sdk::impl

extern "C" ZR_API zr::kesto_sdk::interfaces::IScene* impl_createScene() { return new zr::kesto_sdk::impl::Scene(); }

extern "C" ZR_API int64_t impl_sceneInstanceCount() { return zr::kesto_sdk::impl::Scene::liveCount(); }
