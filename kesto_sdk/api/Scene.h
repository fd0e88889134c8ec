#pragma once

#include "kesto_sdk/api/OpList.h"
#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk {

namespace interfaces {

/// The scene: its nodes, definitions, libraries, undo log, events and files.
class ZR_API IScene : public IRefCounted {
public:
#define ZR_OP ZR_DECLARE_INTERFACE_OP
#include "kesto_sdk/api/ops/IScene.def"
#undef ZR_OP
};

}  // namespace interfaces

/// Handle of a scene.
class ZR_API Scene : public RefersTo<interfaces::IScene> {
public:
    using RefersTo::RefersTo;
    Scene() = default;
    Scene(const Scene&) = default;
    Scene(Scene&&) = default;
    Scene& operator=(const Scene&) = default;
    Scene& operator=(Scene&&) = default;
    ~Scene() override = default;

#define ZR_OP ZR_DECLARE_HANDLE_OP
#include "kesto_sdk/api/ops/IScene.def"
#undef ZR_OP
};

}  // namespace zr::kesto_sdk
