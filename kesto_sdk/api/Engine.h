#pragma once

// The render engine's handles. The engine lives in another module: the library knows its
// objects only as counted objects and passes their handles on.

#include "core/Api.h"
#include "kesto_sdk/api/RefCounted.h"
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

}  // namespace zr::kesto_sdk
