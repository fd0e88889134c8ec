/*
 * Starts helper programs through posix_spawn and waits for them. spawnProgram builds the file
 * actions and attributes, launches the child, and destroys both before returning the posix_spawn
 * result. The caller passes the pid it receives to waitForChild.
 */
#include "core/platform/internal/Spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace zr::impl {

int spawnProgram(const char* program, char* const* argv, char* const* envp, pid_t& pid, int captureStdout) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    if (captureStdout >= 0) {
        posix_spawn_file_actions_adddup2(&actions, captureStdout, STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    // In the child, every descriptor above standard error is closed after the redirections above
    // take effect.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_init(&attributes);
    sigset_t none, pipe;
    sigemptyset(&none);
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    // SIGPIPE is reset to its default, so an ignored SIGPIPE in this process is not passed on to
    // the child through exec.
    posix_spawnattr_setsigdefault(&attributes, &pipe);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    int rc = posix_spawn(&pid, program, &actions, &attributes, argv, envp);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

bool waitForChild(pid_t pid, int& status) {
    for (;;) {
        if (::waitpid(pid, &status, 0) == pid) return true;
        // Only EINTR is retried; any other error, such as ECHILD, returns false.
        if (errno != EINTR) return false;
    }
}

}  // namespace zr::impl
