#pragma once

#include <thread>

#include "core/Api.h"

// Processor counts and thread placement. Linux has no processor groups: the machine is one
// group holding the logical processors this process may run on (its affinity mask), counted
// in ascending order.

namespace zr::os {

/// The number of processor groups: always 1 here.
ZR_API unsigned numProcessorGroups();
/// -1 or 0: the logical processors this process may run on; any other group: 0.
ZR_API unsigned numLogicalProcessors(int group);
/// True when the runtime's hardware-thread count is below numLogicalProcessors(-1) and below
/// `threads`, so that threads must be placed by hand to reach every processor.
ZR_API bool shouldSetThreadAffinity(unsigned threads);
/// Pins `thread` to the logical processor of `index` (counted as numLogicalProcessors does;
/// the first one when `index` is past the last). Nothing happens for an empty thread object.
/// With KESTO_LOG_DEV=1 it logs what it did, and a warning when the system refused.
ZR_API void setThreadAffinity(std::thread& thread, unsigned index);

}  // namespace zr::os
