// Placeholders, replaced when the implementation lands.
#include "kesto_sdk/api/PbrTextureSet.h"
#include "kesto_sdk/api/Svg.h"

extern "C" ZR_API zr::kesto_sdk::interfaces::ISvg* impl_createSvg() { return nullptr; }

