#pragma once

// Counted now lives beside RefCounted; this name stays for the implementation classes that
// include it from here.

#include "kesto_sdk/api/RefCounted.h"

namespace zr::kesto_sdk::impl {

using ::zr::Counted;

}  // namespace zr::kesto_sdk::impl
