#pragma once

#include <cerrno>
#include <type_traits>
#include <utility>

#include "core/platform/OsError.h"

namespace zr::impl {

/// Makes one operating-system call the way every wrapper of the core does: clears the current
/// error, runs `call`, then records its outcome under `caller` (the wrapper's short name).
/// Returns what `call` returns.
template <class Call>
decltype(auto) osCall(const char* caller, Call&& call) {
    os::clearCurrentError();
    if constexpr (std::is_void_v<std::invoke_result_t<Call>>) {
        std::forward<Call>(call)();
        int code = errno;
        zr::String name(caller);  // building the name may touch errno
        errno = code;
        os::captureCurrentError(name);
    } else {
        auto result = std::forward<Call>(call)();
        int code = errno;
        zr::String name(caller);
        errno = code;
        os::captureCurrentError(name);
        return result;
    }
}

}  // namespace zr::impl
