#include "core/platform/StandardDirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/platform/Environment.h"
#include "core/platform/OsError.h"
#include "core/platform/FileSystem.h"
#include "core/platform/Log.h"
#include "core/platform/Path.h"

namespace zr::fs {

namespace {

constexpr size_t kFirstLinkBuffer = 256;
constexpr size_t kMaxLinkBuffer = size_t(1) << 16;

// The target of /proc/self/exe; readlink fills the buffer silently when the name is longer,
// so a full buffer means "try a larger one".
std::string readExeLink() {
    for (size_t size = kFirstLinkBuffer; size <= kMaxLinkBuffer; size *= 2) {
        std::vector<char> buffer(size);
        ssize_t n = readlink("/proc/self/exe", buffer.data(), size);
        if (n < 0) return {};
        if (size_t(n) < size) return std::string(buffer.data(), size_t(n));
    }
    errno = ENAMETOOLONG;
    return {};
}

// The home directory from the user database, for a process started without HOME.
std::string homeFromUserDatabase() {
    long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? size_t(hint) : 16384);
    for (;;) {
        struct passwd entry;
        struct passwd* found = nullptr;
        int rc = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (rc == ERANGE && buffer.size() < (size_t(1) << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc != 0) {
            errno = rc;
            return {};
        }
        if (!found || !found->pw_dir || !*found->pw_dir) {
            errno = ENOENT;
            return {};
        }
        return found->pw_dir;
    }
}

const char* verb(bool create) { return create ? "create" : "find"; }

// A subdirectory of the user directory: found, or created when asked; logged at `level`.
bool getUserSubdir(String& out, bool create, const char* sub, LogType level) {
    if (!getKestoUserDir(out, create)) return false;
    out = Path(Path::join(out, sub), false).normalized();
    if (Path::isDir(out, true) || (create && mkDir(out))) return true;
    logMessage(level, "Failed to %s kesto %s dir: %s (%s).", verb(create), sub, out.buf(),
               os::currentErrorMessage().buf());
    return false;
}

// The value form of a directory getter: its directory, or the current one when it fails.
template <class Getter, class... Args>
String dirOrCurrent(Getter getter, Args... args) {
    String out;
    return getter(out, args...) ? out : currentDir();
}

}  // namespace

// ---- The executable ----

String exePath() {
    os::clearCurrentError();
    std::string link = readExeLink();
    os::captureCurrentError("exePath");
    if (link.empty()) {
        // Only a length-limit failure leaves errno clear; a failed readlink has its reason.
        if (os::currentErrorCode() == ENAMETOOLONG)
            os::setCurrentError(0, "zr::Path::exePath()", "Returning empty path");
        return String();
    }
    Path p(String(link.data(), link.size()), true);
    if (!p.isFile()) os::setCurrentError(0, "zr::Path::exePath()", "Returning non-existent path");
    return p.canonical();
}

String exeDir() { return Path(exePath(), true).dir(); }
String appDir() { return exeDir(); }
String resDir() { return exeDir(); }

// ---- Current, home and temporary directories ----

bool getCurrentDir(String& out) {
    Path p(".", true);
    if (p.isDir()) {
        out = p.canonical();
        return true;
    }
    out = p.normalized();
    return false;
}

String currentDir() {
    String out;
    return getCurrentDir(out) ? out : String(".");
}

bool getHomeDir(String& out) {
    String home = os::getEnv("HOME");
    os::clearCurrentError();
    std::string found = home.isEmpty() ? homeFromUserDatabase() : std::string(home.buf(), home.len());
    os::captureCurrentError("getHomeDir");
    if (found.empty()) {
        logWarning("Failed to find home dir: %s", os::currentErrorMessage().buf());
        return getCurrentDir(out);
    }
    out = String(found.data(), found.size());
    return true;
}

String homeDir() { return dirOrCurrent(getHomeDir); }

bool getTempDir(String& out) {
    const String candidates[] = {os::getEnv("TMP"), os::getEnv("TEMP"), os::getEnv("TMPDIR"), String("/tmp")};
    for (const String& candidate : candidates) {
        out = candidate.trim(true, true);
        Path p(out, true);
        if (p.isDir()) {
            out = p.canonical();
            return true;
        }
    }
    // Why the last candidate failed, before the current directory's query replaces the record.
    String reason = os::currentErrorMessage();
    String current;
    if (getCurrentDir(current)) {
        logWarning("Failed to find temp dir, using current dir (%s).", reason.buf());
        out = current;
        return true;
    }
    logError("Failed to find both temp and current directories (%s).", os::currentErrorMessage().buf());
    return false;
}

String tempDir() { return dirOrCurrent(getTempDir); }

String makePrivateTempDir(const char* prefix) {
    std::string pattern = Path::join(tempDir(), String::format("%sXXXXXX", prefix)).buf();
    if (!mkdtemp(pattern.data())) {
        logError("Cannot create a temporary directory in %s: %s", tempDir().buf(), std::strerror(errno));
        return String();
    }
    return String(pattern.c_str());
}

// ---- The user tree ----

namespace {
// The user directory whether or not it exists: true with KESTO_USER_DIR when it names an
// existing directory (the variable's directory is the user's to make: used when it exists,
// never created), else with $HOME/kesto; false when there is no home directory either.
bool userDirCandidate(String& out, bool& fromVariable) {
    String fromEnv = os::getEnv("KESTO_USER_DIR");
    fromVariable = !fromEnv.isEmpty() && Path::isDir(fromEnv, true);
    if (fromVariable) {
        out = fromEnv;
        return true;
    }
    if (!getHomeDir(out)) return false;
    out = Path(Path::join(out, "kesto"), false).normalized();
    return true;
}
}  // namespace

bool findKestoUserDir(String& out) {
    bool fromVariable = false;
    return userDirCandidate(out, fromVariable) && (fromVariable || Path::isDir(out, true));
}

bool getKestoUserDir(String& out, bool create) {
    bool fromVariable = false;
    if (!userDirCandidate(out, fromVariable)) return false;
    if (fromVariable || Path::isDir(out, true) || (create && mkDir(out))) return true;
    logWarning("Failed to %s kesto user dir: %s (%s).", verb(create), out.buf(), os::currentErrorMessage().buf());
    return false;
}

bool getKestoConfigDir(String& out, bool create) { return getUserSubdir(out, create, "config", LogType::Warning); }
bool getKestoOutputDir(String& out, bool create) { return getUserSubdir(out, create, "output", LogType::Error); }
bool getKestoPreviewDir(String& out, bool create) { return getUserSubdir(out, create, "preview", LogType::Error); }

String kestoUserDir(bool create) { return dirOrCurrent(getKestoUserDir, create); }

String kestoConfigDir(bool create) { return dirOrCurrent(getKestoConfigDir, create); }

String kestoOutputDir(bool create) { return dirOrCurrent(getKestoOutputDir, create); }

String kestoPreviewDir(bool create) { return dirOrCurrent(getKestoPreviewDir, create); }

bool getKestoNodesDir(String& out, bool create) {
    out = os::getEnv("KESTO_NODES_DIR");
    if (isDir(out)) return true;
    if (!getKestoUserDir(out, create)) return false;
    out = Path(Path::join(out, "nodes"), false).normalized();
    if (Path::isDir(out, true)) return true;
    if (!create) return false;
    if (mkDir(out)) return true;
    logError("Failed to create kesto nodes dir: %s (%s).", out.buf(), os::currentErrorMessage().buf());
    return false;
}

String kestoNodeHelpPath(bool url) {
    String page = Path::join(kestoUserDir(true), "nodehelp.html");
    return url ? String("file://") + page.replace('\\', '/') : page;
}

}  // namespace zr::fs
