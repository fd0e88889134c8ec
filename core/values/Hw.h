#pragma once

// Processor probing is a platform concern and lives in core/platform/Hw.h; this name stays for
// hosts. It stands on the platform floor (docs/architecture.md): nothing in core/values uses it.

#include "core/platform/Hw.h"
