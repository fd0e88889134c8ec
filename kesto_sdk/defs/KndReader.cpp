#include "kesto_sdk/defs/KndReader.h"

#include "kesto_sdk/defs/KndMessages.h"

namespace zr::kesto_sdk::impl {

bool readKnd(Scene* scene, String text, LibInfo* library) { return parseKnd(scene, std::move(text), library); }

// Documents are not read yet: every read fails with one message.
bool parseKnd(Scene*, String, LibInfo*) { return kndError("definition documents cannot be read yet"); }

}  // namespace zr::kesto_sdk::impl
