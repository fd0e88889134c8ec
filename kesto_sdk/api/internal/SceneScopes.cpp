/*
 * Ties scene actions to the lifetime of counted holders. Each constructor opens an undo group,
 * opens an event group or disables events, and the matching destructor closes it. One atomic
 * counter per holder kind tracks how many holders of that kind are alive.
 */
#include "kesto_sdk/api/internal/SceneScopes.h"

#include <utility>

namespace zr::kesto_sdk::impl {

namespace {
// SceneScope keeps a reference to one of these counters, so each counter must outlive every holder
// of its kind.
std::atomic<int32_t> g_liveUndoScopes{0};
std::atomic<int32_t> g_liveEventScopes{0};
std::atomic<int32_t> g_liveDisableEvents{0};
}  // namespace

SceneScope::SceneScope(Scene scene, std::atomic<int32_t>& live) : m_scene(std::move(scene)), m_live(live) {
    m_live.fetch_add(1);
}

SceneScope::~SceneScope() { m_live.fetch_sub(1); }

UndoScope::UndoScope(Scene scene, String redoText, String undoText)
    : SceneScope(std::move(scene), g_liveUndoScopes), m_redoText(redoText), m_undoText(undoText) {
    m_scene.pushUndoGroup();
}

// Runs before ~SceneScope, so the count still includes this holder while the group is popped on
// the still-held scene.
UndoScope::~UndoScope() { m_scene.popUndoGroup(m_redoText, m_undoText); }

int64_t UndoScope::instanceCount() { return g_liveUndoScopes.load(); }

EventScope::EventScope(Scene scene) : SceneScope(std::move(scene), g_liveEventScopes) { m_scene.pushEventGroup(); }

EventScope::~EventScope() { m_scene.popEventGroup(); }

int64_t EventScope::instanceCount() { return g_liveEventScopes.load(); }

DisableEvents::DisableEvents(Scene scene) : SceneScope(std::move(scene), g_liveDisableEvents) {
    m_scene.disableEvents();
}

DisableEvents::~DisableEvents() { m_scene.enableEvents(); }

int64_t DisableEvents::instanceCount() { return g_liveDisableEvents.load(); }

}  // namespace zr::kesto_sdk::impl
