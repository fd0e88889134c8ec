/*
 * Wraps POSIX file calls for zr::String paths. Most calls that touch the system convert the path
 * with impl::systemPath, clear the current OS error, make the call and capture errno under the
 * function's name, so a failure can be reported afterwards through os::currentErrorMessage.
 * Streams open close-on-exec, renames never replace an existing target, listings return paths
 * joined onto the directory as the caller spelled it, and directory creation builds every missing
 * level.
 */
#include "core/platform/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/OsError.h"
#include "core/platform/Log.h"
#include "core/platform/Path.h"
#include "core/platform/internal/FileQuery.h"
#include "core/platform/internal/PathText.h"

namespace zr::fs {

namespace {

using impl::view;
String text(const std::string& s) { return String(s.data(), s.size()); }

// Streams are opened close-on-exec: a started process must not inherit the library's files.
std::string closeOnExecMode(const String& mode) {
    // The 'e' close-on-exec flag goes after the mode letters and before any comma options: "rb"
    // becomes "rbe" and "w,ccs=UTF-8" becomes "we,ccs=UTF-8".
    std::string_view m = view(mode);
    size_t options = std::min(m.find(','), m.size());
    return std::string(m.substr(0, options)) + 'e' + std::string(m.substr(options));
}

}  // namespace

// ---- Streams ----

FILE* Fopen(String path, String mode) {
    std::string sys;
    os::clearCurrentError();
    FILE* f = impl::systemPath(view(path), sys) ? fopen(sys.c_str(), closeOnExecMode(mode).c_str()) : nullptr;
    os::captureCurrentError("Fopen");
    return f;
}

FILE* Freopen(String path, String mode, FILE* stream) {
    std::string sys;
    os::clearCurrentError();
    FILE* f = nullptr;
    // A null stream sets EINVAL so the captured error explains the null return.
    if (!stream)
        errno = EINVAL;
    else if (path.isEmpty())
        f = freopen(nullptr, closeOnExecMode(mode).c_str(), stream);
    else if (impl::systemPath(view(path), sys))
        f = freopen(sys.c_str(), closeOnExecMode(mode).c_str(), stream);
    os::captureCurrentError("Freopen");
    return f;
}

// A null stream gives EOF, as a failed fclose would.
int Fclose(FILE* stream) { return stream ? fclose(stream) : EOF; }
int Fflush(FILE* stream) { return fflush(stream); }

// A null stream or buffer reports 0 items instead of reaching fread.
uint64_t Fread(void* buffer, uint64_t size, uint64_t count, FILE* stream) {
    return stream && buffer ? fread(buffer, size, count, stream) : 0;
}

uint64_t Fwrite(const void* buffer, uint64_t size, uint64_t count, FILE* stream) {
    return stream && buffer ? fwrite(buffer, size, count, stream) : 0;
}

// fseeko and ftello take 64-bit offsets; a null stream gives -1.
int Fseek(FILE* stream, int64_t offset, int origin) { return stream ? fseeko(stream, offset, origin) : -1; }
int64_t Ftell(FILE* stream) { return stream ? ftello(stream) : -1; }

bool Fremove(String path) {
    std::string sys;
    os::clearCurrentError();
    // unlink, not remove: like the stream library's remove on other systems, this never takes
    // a directory away.
    bool ok = impl::systemPath(view(path), sys) && unlink(sys.c_str()) == 0;
    os::captureCurrentError("Fremove");
    return ok;
}

namespace {

// rename(2) that never replaces `to`. Falls back to link + unlink where the file system lacks
// the no-replace flag, and to a checked rename where it lacks hard links too.
int renameNoReplace(const char* from, const char* to) {
    // Only EINVAL or ENOSYS means the no-replace flag itself is unsupported; any other error, such
    // as EEXIST, is final.
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // link fails with EEXIST when `to` exists, so this path cannot replace it either. If removing
    // `from` fails, the new link is removed and the unlink error is kept in errno.
    if (link(from, to) == 0) {
        if (unlink(from) == 0) return 0;
        int saved = errno;
        unlink(to);
        errno = saved;
        return -1;
    }
    if (errno == EEXIST) return -1;
    // Without hard links, an existing `to` is refused with EEXIST before the plain rename; lstat
    // also catches a dangling symbolic link.
    struct stat st;
    if (lstat(to, &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return rename(from, to);
}

}  // namespace

int Frename(String from, String to) {
    std::string a, b;
    os::clearCurrentError();
    int rc = impl::systemPath(view(from), a) && impl::systemPath(view(to), b)
                 ? renameNoReplace(a.c_str(), b.c_str())
                 : -1;
    os::captureCurrentError("Frename");
    // Every failure is reported as -1.
    return rc == 0 ? 0 : -1;
}

// ---- Tests ----

bool isDir(String path) { return impl::fileKind(view(path)) == PathType::Dir; }
bool isFile(String path) { return impl::fileKind(view(path)) == PathType::File; }
// Anything fileKind reports other than a directory or a file counts as not existing.
bool exists(String path) { return isDir(path) || isFile(path); }

// ---- Listings ----

namespace {

// Only the last extension counts, compared case-insensitively with or without its dot: "photo.PNG"
// matches "png" or ".png", "a.tar.gz" matches "gz" but not "tar.gz", and names starting with '.'
// never match.
bool extensionListed(std::string_view name, const StringVector& exts) {
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || name[0] == '.') return false;
    std::string_view bare = name.substr(dot + 1);
    std::string_view dotted = name.substr(dot);
    for (const String& e : exts)
        if ((!bare.empty() && impl::equalsNoCase(bare, view(e))) || impl::equalsNoCase(dotted, view(e))) return true;
    return false;
}

// Entries are read from the canonical directory but joined onto `dir` as given, so callers get
// paths in their own spelling. A missing directory or a read failure gives an empty list, and the
// error is captured under `caller`.
StringVector list(const String& dir, PathType kind, const StringVector& exts, const char* caller) {
    StringVector out;
    if (!isDir(dir)) return out;
    String where = Path::canonical(dir);
    std::vector<std::string> names;
    os::clearCurrentError();
    bool ok = impl::directoryEntries(view(where), kind, names);
    os::captureCurrentError(caller);
    if (!ok) return out;
    for (const std::string& name : names) {
        if (kind == PathType::File && !exts.empty() && !extensionListed(name, exts)) continue;
        out.push_back(text(impl::normalizePath(impl::joinPathPair(view(dir), name))));
    }
    return out;
}

}  // namespace

StringVector listDirs(String dir) { return list(dir, PathType::Dir, StringVector(), "listDirs"); }
StringVector listFiles(String dir, StringVector exts) { return list(dir, PathType::File, exts, "listFiles"); }

// ---- Creation and removal ----

namespace {

// mkdir -p: every missing level of the absolute `path`; an existing directory is success.
bool makeDirectories(const std::string& path) {
    // Walks the path one '/' at a time: "/a/b" tries "/a" and then "/a/b". An existing level is
    // accepted only if stat shows a directory, and anything else fails with ENOTDIR.
    std::string prefix;
    size_t i = 0;
    while (i < path.size()) {
        size_t next = path.find('/', i + 1);
        if (next == std::string::npos) next = path.size();
        prefix = path.substr(0, next);
        i = next;
        if (prefix == "/") continue;
        if (mkdir(prefix.c_str(), 0777) == 0) continue;
        if (errno != EEXIST) return false;
        struct stat st;
        if (stat(prefix.c_str(), &st) != 0) return false;
        if (!S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            return false;
        }
    }
    return true;
}

}  // namespace

bool mkDir(String path) {
    if (path.isEmpty()) return false;
    Path p(path, true);
    // An existing path is success only if it is already a directory; nothing is created in either
    // case.
    if (p.exists()) return p.isDir();
    String where = p.canonical();
    std::string sys;
    os::clearCurrentError();
    bool ok = impl::systemPath(view(where), sys) && makeDirectories(sys);
    os::captureCurrentError("mkDir");
    if (!ok) logError("Failed to create dir: %s [err: %s].", where.buf(), os::currentErrorMessage().buf());
    return ok;
}

bool rmDir(String path) {
    if (path.isEmpty()) return false;
    Path p(path, true);
    if (p.isFile()) {
        logError("rmDir called for file: %s.", p.normalized().buf());
        return false;
    }
    // Nothing at the path counts as removed. rmdir only removes an empty directory, so a non-empty
    // one fails and is logged.
    if (!p.isDir()) return true;
    String where = p.canonical();
    std::string sys;
    os::clearCurrentError();
    bool ok = impl::systemPath(view(where), sys) && rmdir(sys.c_str()) == 0;
    os::captureCurrentError("rmDir");
    if (!ok) logError("Failed to remove dir: %s [err: %s].", where.buf(), os::currentErrorMessage().buf());
    return ok;
}

// A path that is not a file, missing or a directory, returns true without touching anything.
bool rmFile(String path) { return Path::isFile(path, true) ? Fremove(path) : true; }

}  // namespace zr::fs
