#pragma once

#include <cstdint>

#include "core/Api.h"
#include "core/values/String.h"

// Every operating-system call of the core is wrapped alike: clear the current error, make the
// call, capture its outcome under the wrapper's short name ("getEnv" for zr::os::getEnv). The
// record thus describes the latest wrapped call, failing or not; failing operations return a
// plain result and their log texts quote currentErrorMessage(). There is one record for the
// whole process, not one per thread.

namespace zr::os {

/// The outcome of one wrapped operating-system call.
struct ErrorInfo {
    int64_t code = 0;  ///< errno of the call; 0 when it set none
    String caller;     ///< short name of the wrapper that made the call
    String message;    ///< the system's text for the code, trimmed
};

/// Records errno, with its system text, as the outcome of `caller`'s call.
ZR_API void captureCurrentError(String caller);
/// Records {code, caller, message trimmed at both ends}.
ZR_API void setCurrentError(int64_t code, String caller, String message);
/// Empties the record and sets errno to 0.
ZR_API void clearCurrentError();
/// A copy of the record.
ZR_API ErrorInfo currentError();
/// The code of the latest wrapped call; 0 when it succeeded or set no error.
ZR_API int64_t currentErrorCode();
/// The short name of the wrapper that made the latest call; empty after clearCurrentError().
ZR_API String currentErrorCaller();
/// The system's text for the latest call's code; empty after clearCurrentError().
ZR_API String currentErrorMessage();

}  // namespace zr::os
