#pragma once

#include "core/Api.h"

namespace zr::kesto_sdk::impl {

/// True when the library's own module exports `kestoCoreNodesLinked`; nothing is logged.
ZR_API bool coreNodesLinked();

/// Logs the warning "Core node implementations are not linked." when the library's own module
/// does not export `kestoCoreNodesLinked`; true when it does. Every new public Scene asks.
ZR_API bool checkCoreNodesLinked();

}  // namespace zr::kesto_sdk::impl
