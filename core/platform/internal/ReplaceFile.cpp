/*
 * Replaces a file by writing a hidden temporary file beside it and renaming it over the target.
 * ReplacingFile::create settles the real target and opens the temporary file. The caller then
 * writes through fd(), using writeAll for partial writes, or takes the descriptor with
 * releaseFd(). commit() then syncs, closes and renames, while discard(), also run by the
 * destructor, removes anything that was not committed. FdGuard is a separate owner of a single
 * descriptor.
 */
#include "core/platform/internal/ReplaceFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace zr::impl {

namespace {

// Keeps the temporary name within the 255-byte limit of a file name.
constexpr size_t kMaxTempStem = 200;

// A name without '/' lives in ".", and "/f" lives in "/", because cutting at index 0 would leave
// an empty directory.
std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string fileOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file of its own beside `target`, created with 0666 less the umask.
int createUniqueBeside(const std::string& target, std::string& temp) {
    static std::atomic<uint64_t> counter{0};
    // For example, target "/d/a.txt" in process 42 first tries "/d/.a.txt.tmp42-0", then the next
    // counter value if that name is taken.
    std::string stem = directoryOf(target) + "/." + fileOf(target).substr(0, kMaxTempStem) + ".tmp";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = stem + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // O_EXCL makes an existing name fail with EEXIST, which moves on to another counter value.
        // Any other error returns at once with errno kept.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

int FdGuard::closeNow() {
    if (m_fd < 0) return 0;
    int rc = ::close(m_fd);
    m_fd = -1;
    return rc;
}

bool writeAll(int fd, const void* data, size_t n) {
    auto* p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t written = ::write(fd, p, n);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write that stores nothing would make this loop spin forever, so it is reported as a
        // full device.
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        p += written;
        n -= size_t(written);
    }
    return true;
}

bool ReplacingFile::create(const std::string& target, TargetLink link) {
    discard();
    m_target = target;
    if (link == TargetLink::Follow) {
        // When realpath fails, as it does for a target that does not exist yet, the path is used
        // as given.
        if (char* real = ::realpath(target.c_str(), nullptr)) {
            m_target = real;
            std::free(real);
        }
    }
    struct stat st {};
    bool exists = (link == TargetLink::Follow ? ::stat(m_target.c_str(), &st) : ::lstat(m_target.c_str(), &st)) == 0;
    // Renaming over a directory fails anyway; over a device or pipe that a path leads to it would
    // swap a special file for a plain one.
    if (exists && (S_ISDIR(st.st_mode) || (link == TargetLink::Follow && !S_ISREG(st.st_mode)))) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    // Under Replace, a symbolic link at the target leaves m_replacing false. The link's mode is
    // then not copied, and the new file takes 0666 less the umask.
    m_replacing = exists && S_ISREG(st.st_mode);
    m_targetStat = st;
    m_fd = createUniqueBeside(m_target, m_temp);
    if (m_fd < 0) return false;
    // Only the permission bits are copied onto the temporary file. If fchmod fails, the file keeps
    // the mode it was created with.
    if (m_replacing) (void)::fchmod(m_fd, st.st_mode & 07777);
    return true;
}

int ReplacingFile::releaseFd() {
    int fd = m_fd;
    m_fd = -1;
    return fd;
}

bool ReplacingFile::commit(bool sync, bool* renameFailed) {
    if (renameFailed) *renameFailed = false;
    if (m_temp.empty()) {
        errno = EBADF;
        return false;
    }
    bool written = true;
    if (m_fd >= 0) {
        // A failed sync or close means the data may be incomplete, so no rename happens.
        if (sync && ::fsync(m_fd) != 0) written = false;
        if (::close(m_fd) != 0) written = false;
        m_fd = -1;
    }
    if (written && ::rename(m_temp.c_str(), m_target.c_str()) == 0) {
        m_temp.clear();
        return true;
    }
    // renameFailed is set true only when the sync and close succeeded but the rename itself
    // failed.
    if (renameFailed) *renameFailed = written;
    discard();
    return false;
}

void ReplacingFile::discard() {
    // errno is saved so that the cleanup calls cannot overwrite the error that create or commit
    // reports.
    int saved = errno;
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (!m_temp.empty()) ::unlink(m_temp.c_str());
    m_temp.clear();
    errno = saved;
}

}  // namespace zr::impl
