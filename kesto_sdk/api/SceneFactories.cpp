// Placeholder scene factory and counter: replaced when the implementation lands.
#include "kesto_sdk/api/Scene.h"

extern "C" ZR_API zr::kesto_sdk::interfaces::IScene* impl_createScene() { return nullptr; }

extern "C" ZR_API int64_t impl_sceneInstanceCount() { return 0; }
