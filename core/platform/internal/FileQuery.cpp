#include "core/platform/internal/FileQuery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "core/platform/internal/PathText.h"

namespace zr::impl {

namespace {

int64_t seconds(const struct statx_timestamp& t) {
    // Toward zero, so that 1.5 s before 1970 reads as -1 like 1.5 s after reads as 1.
    return t.tv_sec < 0 && t.tv_nsec > 0 ? t.tv_sec + 1 : t.tv_sec;
}

}  // namespace

bool systemPath(std::string_view path, std::string& out) {
    out = normalizePath(path);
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
    status.ctime = seconds((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime);
    if (S_ISDIR(sx.stx_mode)) {
        status.type = PathType::Dir;
    } else if (S_ISREG(sx.stx_mode)) {
        status.type = PathType::File;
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

bool sameFile(std::string_view a, std::string_view b) {
    int saved = errno;
    std::string sa, sb;
    struct stat x, y;
    bool same = systemPath(a, sa) && systemPath(b, sb) && stat(sa.c_str(), &x) == 0 &&
                stat(sb.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
    errno = saved;
    return same;
}

}  // namespace zr::impl
