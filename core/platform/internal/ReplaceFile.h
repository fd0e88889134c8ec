#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace zr::impl {

/// Owns a file descriptor and closes it when destroyed.
class FdGuard {
public:
    explicit FdGuard(int fd) : m_fd(fd) {}
    ~FdGuard() { closeNow(); }
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    int get() const { return m_fd; }
    /// Closes now: 0, or -1 with errno set (0 when nothing is open).
    int closeNow();

private:
    int m_fd;
};

/// Writes all `n` bytes, retrying short writes; false with errno set on failure.
bool writeAll(int fd, const void* data, size_t n);

/// What a symbolic link at the target means when a file is replaced.
enum class TargetLink {
    Follow,   ///< the file the link leads to is replaced; the link keeps pointing there
    Replace,  ///< the link itself is replaced by the new file (archive extraction never follows)
};

/// A new file written beside its target and renamed over it only when complete, so the target
/// is always either its old self or the whole new content (a failed write leaves it intact).
class ReplacingFile {
public:
    ReplacingFile() = default;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    /// An unfinished file is removed: the target stays as it was.
    ~ReplacingFile() { discard(); }

    /// Creates the temporary file in the target's directory with the target's permissions when
    /// it is a regular file, else 0666 less the umask. False with errno set when the target is
    /// a directory (or, followed, any other non-regular file) or nothing can be created there.
    bool create(const std::string& target, TargetLink link);

    /// The open temporary file (-1 once released or finished).
    int fd() const { return m_fd; }
    /// Hands the descriptor to a caller that closes it itself (e.g. through a FILE stream).
    int releaseFd();
    /// The file that will be replaced (after following a link, with TargetLink::Follow).
    const std::string& target() const { return m_target; }
    /// True when the target exists as a regular file; `targetStat()` then describes it.
    bool replacing() const { return m_replacing; }
    const struct stat& targetStat() const { return m_targetStat; }

    /// Syncs (when `sync`), closes and renames the file over the target. On failure the
    /// temporary file is removed and false returned with errno set; `renameFailed` tells
    /// whether everything but the final rename had succeeded.
    bool commit(bool sync, bool* renameFailed = nullptr);
    /// Closes and removes the temporary file, if any.
    void discard();

private:
    int m_fd = -1;
    std::string m_temp;
    std::string m_target;
    bool m_replacing = false;
    struct stat m_targetStat {};
};

}  // namespace zr::impl
