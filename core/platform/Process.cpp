// Programs started with posix_spawn and an argument vector: no shell ever parses a command
// text, so arguments arrive exactly as given and nothing in them can start another program.

#include "core/platform/Process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "core/platform/Environment.h"
#include "core/platform/OsError.h"
#include "core/platform/Path.h"
#include "core/platform/internal/ProgramSearch.h"
#include "core/platform/internal/Spawn.h"

namespace zr::os {

namespace {

bool isQtEntry(const String& entry) {
    const char* s = entry.buf();
    return entry.len() >= 3 && (s[0] == 'Q' || s[0] == 'q') && (s[1] == 'T' || s[1] == 't') && s[2] == '_';
}

// Starts `program` with the vectors `argv` and `envp`, which get their terminating null here.
int spawn(const char* program, std::vector<const char*>& argv, std::vector<const char*>& envp, pid_t& pid) {
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    // posix_spawn takes non-const vectors for historical reasons; it does not change them.
    return impl::spawnProgram(program, const_cast<char* const*>(argv.data()), const_cast<char* const*>(envp.data()),
                              pid);
}

// The exit code a status stands for; a signal that ended the program gives 128 + its number,
// as shells report it.
int64_t exitCode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// A program that is not waited for is collected when it ends, so that it does not linger as
// a zombie for the rest of the host's life.
void reapLater(pid_t pid) {
    try {
        std::thread([pid] {
            int status = 0;
            impl::waitForChild(pid, status);
        }).detach();
    } catch (...) {
        // No thread to spare: the program is left for the host to collect.
    }
}

}  // namespace

bool needsElevation(String) { return false; }

int64_t execV(String path, StringVector args, bool wait, StringVector env) {
    // Programs start with the caller's rights; there is no elevated start to prepare.
    needsElevation(path);

    StringVector environment = env.empty() ? os::env() : env;
    std::vector<const char*> argv;
    std::vector<const char*> envp;
    argv.reserve(args.size() + 2);
    argv.push_back(path.buf());
    for (const String& arg : args) argv.push_back(arg.buf());
    envp.reserve(environment.size() + 1);
    for (const String& entry : environment)
        if (!isQtEntry(entry)) envp.push_back(entry.buf());

    clearCurrentError();
    pid_t pid = 0;
    int rc = spawn(path.buf(), argv, envp, pid);
    errno = rc;
    captureCurrentError("execV");
    if (rc != 0) return rc;

    int status = 0;
    if (wait) {
        if (!impl::waitForChild(pid, status)) return errno;
        return exitCode(status);
    }
    pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid) return exitCode(status);
    if (ended == 0) reapLater(pid);
    return 0;
}

bool openPath(String path, String& error) {
    String target = path.contains("://") ? path.replace('\\', '/') : Path::normalize(path);
    error = String();

    String opener = impl::findProgram("xdg-open");
    if (opener.isEmpty()) {
        setCurrentError(ENOENT, "openPath", String::format("xdg-open was not found on PATH to open %s", target.buf()));
        error = currentErrorMessage();
        return false;
    }

    StringVector environment = os::env();
    std::vector<const char*> argv{"xdg-open", target.buf()};
    std::vector<const char*> envp;
    envp.reserve(environment.size() + 1);
    for (const String& entry : environment) envp.push_back(entry.buf());

    clearCurrentError();
    pid_t pid = 0;
    int rc = spawn(opener.buf(), argv, envp, pid);
    int status = 0;
    if (rc == 0 && !impl::waitForChild(pid, status)) rc = errno;
    if (rc != 0) {
        errno = rc;
        captureCurrentError("openPath");
        error = currentErrorMessage();
        return false;
    }
    // xdg-open tells by its exit code: 0 opened, 1 bad arguments, 2 no such file, 3 no
    // application found, 4 the application failed.
    int64_t code = exitCode(status);
    if (code != 0) {
        setCurrentError(code, "openPath", String::format("xdg-open could not open %s (exit code %lld)", target.buf(),
                                                         static_cast<long long>(code)));
        error = currentErrorMessage();
        return false;
    }
    setCurrentError(0, "openPath", String());
    return true;
}

}  // namespace zr::os
