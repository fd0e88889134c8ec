/*
 * Checks that kestoCoreNodesLinked resolves through os::dlSym with a null handle;
 * checkCoreNodesLinked also logs a warning when it does not.
 */
#include "kesto_sdk/scene/CoreNodes.h"

#include "core/platform/DynamicLibrary.h"
#include "core/platform/Log.h"

namespace zr::kesto_sdk::impl {

bool coreNodesLinked() { return os::dlSym("kestoCoreNodesLinked", nullptr) != nullptr; }

bool checkCoreNodesLinked() {
    if (coreNodesLinked()) return true;
    logWarning("Core node implementations are not linked.");
    return false;
}

}  // namespace zr::kesto_sdk::impl
