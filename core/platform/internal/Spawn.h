#pragma once

#include <sys/types.h>

namespace zr::impl {

/// Starts `program` (a path; no PATH search, no shell) with the NUL-terminated vectors `argv`
/// and `envp`. The child gets the standard streams and no other descriptor, an empty signal
/// mask and SIGPIPE at its default. With `captureStdout` set (not -1) its standard output goes
/// to that descriptor and its standard input and error to /dev/null. Returns 0 and the child's
/// id in `pid`, or the error number.
int spawnProgram(const char* program, char* const* argv, char* const* envp, pid_t& pid, int captureStdout = -1);

/// Waits for `pid`, retrying interrupted waits; false with errno set when its status cannot be
/// read (a host that ignores SIGCHLD leaves none).
bool waitForChild(pid_t pid, int& status);

}  // namespace zr::impl
