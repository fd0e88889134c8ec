#pragma once

// The render engine's handles and the observer it reports to. The engine lives in another
// module: the library knows its objects only as counted objects and passes their handles on.

#include "core/Api.h"
#include "core/values/String.h"
#include "kesto_sdk/api/Image.h"
#include "kesto_sdk/api/RefCounted.h"
#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk {

/// Handle of a render engine. Copies share the engine; the library makes no engine handle of
/// its own.
class ZR_API Engine : public RefersTo<IRefCounted> {
public:
    Engine(const Engine&) = default;
    Engine(Engine&&) = default;
    Engine& operator=(const Engine&) = default;
    Engine& operator=(Engine&&) = default;
    ~Engine() override = default;

protected:
    /// For the engine's own module, which derives its handle from this one to make it.
    explicit Engine(IRefCounted* engine) : RefersTo(engine) {}
};

/// Handle of a progress object of the render engine.
class ZR_API Progress : public RefersTo<IRefCounted> {
public:
    /// Shares `object` (null allowed).
    Progress(IRefCounted* object) : RefersTo(object) {}
    Progress(const Progress&) = default;
    Progress(Progress&&) = default;
    Progress& operator=(const Progress&) = default;
    Progress& operator=(Progress&&) = default;
    ~Progress() override = default;
};

/// Events of a render engine, which calls them through its table from its own module: the order
/// of the virtual operations is fixed, the destructor last. Every default does nothing, so a
/// host overrides only what it needs.
struct ZR_API EngineObserver {
    EngineObserver() = default;
    ///@{
    /// Copies nothing: the observer holds no state of its own.
    EngineObserver(const EngineObserver&) = default;
    EngineObserver& operator=(const EngineObserver&) = default;
    ///@}

    /// The engine loaded `scene`.
    virtual void onSceneLoaded(Scene /*scene*/) {}
    /// The engine let `scene` go.
    virtual void onSceneUnloaded(Scene /*scene*/) {}
    /// A render is about to start.
    virtual void onStarting() {}
    /// A render started.
    virtual void onStarted(String /*message*/) {}
    /// A status line of the engine.
    virtual void onStatus(String /*category*/, String /*message*/) {}
    /// Progress of the engine's current step.
    virtual void onProgress(String /*message*/, Progress /*progress*/) {}
    /// A new image `name` (its pixels belong to the engine; copy what you keep).
    virtual void onImage(String /*name*/, Image /*image*/) {}
    /// An error of the engine.
    virtual void onError(String /*category*/, String /*message*/) {}
    /// The render is stopping.
    virtual void onStopping(String /*message*/) {}
    /// The render stopped.
    virtual void onStopped(String /*message*/) {}
    /// Lets the host process its own events during long engine work.
    virtual void doEvents() {}
    virtual ~EngineObserver() = default;
};

}  // namespace zr::kesto_sdk
