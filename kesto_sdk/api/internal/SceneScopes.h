#pragma once

// The counted holders behind Scene::UndoScope, Scene::EventScope and Scene::DisableEvents. Each
// starts without references and keeps its scene alive; it opens its action on the scene when
// it is made and closes it when its last reference goes, then releases the scene. Every call
// goes through the Scene handle, so a holder over a null scene does nothing.

#include <atomic>
#include <cstdint>

#include "core/Api.h"
#include "kesto_sdk/api/Scene.h"

namespace zr::kesto_sdk::impl {

/// What the three holders share: the scene and the count of live holders of one kind.
class SceneScope : public RefCounted {
protected:
    SceneScope(Scene scene, std::atomic<int32_t>& live);
    ~SceneScope() override;

    Scene m_scene;

private:
    std::atomic<int32_t>& m_live;
};

/// pushUndoGroup when made; popUndoGroup(redoText, undoText) when the last reference goes.
class UndoScope final : public SceneScope {
public:
    UndoScope(Scene scene, String redoText, String undoText);
    ~UndoScope() override;
    /// The number of live undo scope holders.
    ZR_API static int64_t instanceCount();

private:
    String m_redoText;
    String m_undoText;
};

/// pushEventGroup when made; popEventGroup when the last reference goes.
class EventScope final : public SceneScope {
public:
    explicit EventScope(Scene scene);
    ~EventScope() override;
    /// The number of live event scope holders.
    ZR_API static int64_t instanceCount();
};

/// disableEvents when made; enableEvents when the last reference goes.
class DisableEvents final : public SceneScope {
public:
    explicit DisableEvents(Scene scene);
    ~DisableEvents() override;
    /// The number of live disable-events holders.
    ZR_API static int64_t instanceCount();
};

}  // namespace zr::kesto_sdk::impl
