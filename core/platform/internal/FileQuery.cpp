/*
 * Wraps the few Linux calls for file status, directory listing, file identity and the working
 * directory. Every path goes through systemPath first, so each call sees the normalised form and
 * refuses drive and UNC paths. fileKind, regularFileNames and sameFile restore errno before
 * returning. queryFile, directoryEntries and currentDirectory leave errno set on failure for their
 * callers to capture.
 */
#include "core/platform/internal/FileQuery.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "core/platform/internal/PathText.h"

namespace zr::impl {

namespace {

// statx stores -1.5 s as tv_sec -2 and tv_nsec 500000000, so adding one gives -1.
int64_t seconds(const struct statx_timestamp& t) {
    // Toward zero, so that 1.5 s before 1970 reads as -1 like 1.5 s after reads as 1.
    return t.tv_sec < 0 && t.tv_nsec > 0 ? t.tv_sec + 1 : t.tv_sec;
}

}  // namespace

bool systemPath(std::string_view path, std::string& out) {
    out = normalizePath(path);
    // The test runs on the normalised text, so a leading "//" or a drive left after normalising is
    // refused with ENOENT, as if nothing were there.
    if (out.empty() || (out.size() >= 2 && out[0] == '/' && out[1] == '/') || hasDrive(out)) {
        errno = ENOENT;
        return false;
    }
    return true;
}

bool queryFile(std::string_view path, FileStatus& status) {
    std::string sys;
    if (!systemPath(path, sys)) return false;
    struct statx sx {};
    if (statx(AT_FDCWD, sys.c_str(), AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return false;
    status.atime = seconds(sx.stx_atime);
    status.mtime = seconds(sx.stx_mtime);
    // STATX_BTIME is only requested, so the mask tells whether the file system actually supplied a
    // birth time.
    status.ctime = seconds((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime);
    if (S_ISDIR(sx.stx_mode)) {
        status.type = PathType::Dir;
    } else if (S_ISREG(sx.stx_mode)) {
        status.type = PathType::File;
        // The size is set only for regular files; for other kinds the caller's value, 0 by
        // default, stays.
        status.size = sx.stx_size;
    } else {
        status.type = PathType::None;  // a device, pipe or socket: neither file nor directory
    }
    return true;
}

PathType fileKind(std::string_view path) {
    int saved = errno;
    FileStatus status;
    PathType kind = queryFile(path, status) ? status.type : PathType::None;
    errno = saved;
    return kind;
}

std::string currentDirectory() {
    char* cwd = getcwd(nullptr, 0);
    if (!cwd) return {};
    std::string out(cwd);
    std::free(cwd);
    // A directory removed from under the process reads as "(unreachable)/..." on old kernels.
    if (out.empty() || out[0] != '/') {
        errno = ENOENT;
        return {};
    }
    return out;
}

namespace {

// Signed byte order, the order of zr::String.
bool nameLess(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return static_cast<signed char>(a[i]) < static_cast<signed char>(b[i]);
    return a.size() < b.size();
}

}  // namespace

bool directoryEntries(std::string_view dir, PathType kind, std::vector<std::string>& names) {
    names.clear();
    std::string sys;
    DIR* d = systemPath(dir, sys) ? opendir(sys.c_str()) : nullptr;
    if (!d) return false;
    for (;;) {
        // readdir returns null both at the end and on an error, so errno is zeroed before each
        // call to tell the two apart.
        errno = 0;
        dirent* e = readdir(d);
        if (!e) break;
        std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        PathType found = e->d_type == DT_DIR ? PathType::Dir : e->d_type == DT_REG ? PathType::File : PathType::None;
        // Some file systems report no type, and links must be followed. fstatat with flags 0
        // follows links, relative to the open directory, and a failed one skips the entry.
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st;
            if (fstatat(dirfd(d), e->d_name, &st, 0) != 0) continue;  // a dangling link
            found = S_ISDIR(st.st_mode) ? PathType::Dir : S_ISREG(st.st_mode) ? PathType::File : PathType::None;
        }
        if (found == kind) names.emplace_back(name);
    }
    // A listing that broke off halfway would silently miss entries: report it as a failure.
    int readError = errno;
    closedir(d);
    if (readError != 0) {
        names.clear();
        errno = readError;
        return false;
    }
    // The sort is by signed bytes, so a name beginning with byte 0xC3 (-61) sorts before one
    // beginning with "a" (97).
    std::sort(names.begin(), names.end(), nameLess);
    return true;
}

std::vector<std::string> regularFileNames(std::string_view dir) {
    int saved = errno;
    std::vector<std::string> names;
    directoryEntries(dir, PathType::File, names);
    errno = saved;
    return names;
}

bool sameFile(std::string_view a, std::string_view b) {
    int saved = errno;
    std::string sa, sb;
    struct stat x, y;
    // stat follows links, so a link and its target count as the same file.
    bool same = systemPath(a, sa) && systemPath(b, sb) && stat(sa.c_str(), &x) == 0 &&
                stat(sb.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
    errno = saved;
    return same;
}

}  // namespace zr::impl
