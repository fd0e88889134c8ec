#include "kesto_sdk/scene/CoreNodes.h"

#include "core/platform/DynamicLibrary.h"
#include "core/platform/Log.h"

namespace zr::kesto_sdk::impl {

bool checkCoreNodesLinked() {
    if (os::dlSym("kestoCoreNodesLinked", nullptr)) return true;
    logWarning("Core node implementations are not linked.");
    return false;
}

}  // namespace zr::kesto_sdk::impl
