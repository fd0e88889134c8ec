// Copying and moving files without ever losing one: a copy is written beside its target and
// renamed over it only when complete; a move is one rename, or a copy then a removal across
// file systems.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "core/platform/OsError.h"
#include "core/platform/FileSystem.h"
#include "core/platform/Log.h"
#include "core/platform/Path.h"
#include "core/platform/internal/FileQuery.h"
#include "core/platform/internal/PathText.h"
#include "core/platform/internal/ReplaceFile.h"

namespace zr::fs {

namespace {

using impl::view;

enum class CopyResult { Done, ReplaceFailed, Failed };

constexpr size_t kCopyChunk = size_t(1) << 20;

bool copyBytes(int in, int out) {
    std::unique_ptr<char[]> buffer(new char[kCopyChunk]);
    for (;;) {
        ssize_t n = read(in, buffer.get(), kCopyChunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        if (!impl::writeAll(out, buffer.get(), size_t(n))) return false;
    }
}

// What the new file takes over: a copy keeps the permissions of the file it replaces (cp does);
// a move carries the source's permissions and times along (mv does).
enum class Carry { Copy, Move };

// Copies the file `src` into a new file beside `dst` and renames that over `dst`, so `dst` is
// always either its old self or the whole copy. errno tells what failed.
CopyResult copyReplacing(const std::string& src, const std::string& dst, Carry carry) {
    impl::FdGuard in(open(src.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return CopyResult::Failed;
    struct stat srcStat;
    if (fstat(in.get(), &srcStat) != 0) return CopyResult::Failed;

    // A symbolic link at `dst` keeps pointing where it did: the file it names gets the copy.
    impl::ReplacingFile out;
    // A destination that cannot be replaced (a directory) is the one case the caller names apart.
    if (!out.create(dst, impl::TargetLink::Follow))
        return errno == EISDIR ? CopyResult::ReplaceFailed : CopyResult::Failed;
    if (!copyBytes(in.get(), out.fd())) return CopyResult::Failed;
    // A copy over an existing file keeps that file's permissions, as its temporary already has.
    if ((carry == Carry::Move || !out.replacing()) && fchmod(out.fd(), srcStat.st_mode & 0777) != 0)
        return CopyResult::Failed;
    const struct timespec times[2] = {srcStat.st_atim, srcStat.st_mtim};
    if (carry == Carry::Move && futimens(out.fd(), times) != 0) return CopyResult::Failed;
    bool renameFailed = false;
    if (!out.commit(true, &renameFailed))
        return renameFailed && out.replacing() ? CopyResult::ReplaceFailed : CopyResult::Failed;
    return CopyResult::Done;
}

}  // namespace

bool copyFile(String src, String dst) {
    Path from(src, true);
    String to = Path::canonical(dst);
    // Two spellings of one file (another case is another file here; "./a", a link or "a/../a"
    // are not): copying would replace the file with itself.
    if ((!from.canonical().isEmpty() && from.canonical() == to) ||
        impl::sameFile(view(from.canonical()), view(to))) {
        logWarning("Cannot copy '%s' to itself.", src.buf());
        return Path::isFile(dst, true);
    }
    if (!from.isFile()) return false;

    std::string a, b;
    os::clearCurrentError();
    CopyResult result = impl::systemPath(view(from.canonical()), a) && impl::systemPath(view(to), b)
                            ? copyReplacing(a, b, Carry::Copy)
                            : CopyResult::Failed;
    os::captureCurrentError("copyFile");
    if (result == CopyResult::ReplaceFailed)
        logError("File copy failed, could not delete destination file: %s", dst.buf());
    else if (result == CopyResult::Failed)
        logError("Failed to copy '%s' to '%s' [err: %s].", src.buf(), dst.buf(), os::currentErrorMessage().buf());
    return result == CopyResult::Done;
}

bool moveFile(String src, String dst) {
    Path from(src, true);
    if (!from.isFile()) return false;
    String to = Path::canonical(dst);

    std::string a, b;
    bool moved = false;
    bool sourceLeft = false;
    os::clearCurrentError();
    if (impl::systemPath(view(from.canonical()), a) && impl::systemPath(view(to), b)) {
        // rename(2) replaces `dst` in one step; when both names are one file it changes nothing.
        if (rename(a.c_str(), b.c_str()) == 0) {
            moved = true;
        } else if (errno == EXDEV && copyReplacing(a, b, Carry::Move) == CopyResult::Done) {
            moved = unlink(a.c_str()) == 0;
            sourceLeft = !moved;
        }
    }
    os::captureCurrentError("moveFile");
    if (sourceLeft)
        logError("Moved '%s' to '%s' but could not remove the source [err: %s].", src.buf(), dst.buf(),
                 os::currentErrorMessage().buf());
    return moved;
}

}  // namespace zr::fs
