// Zip archives over libzip. Writing hands libzip the entries and lets its commit write the
// archive beside the target and rename it over it, so an earlier archive survives any failure.
// Extraction bounds the whole archive first (see withinBounds), checks every entry name before
// anything is written, writes each file beside its target and renames it into place, so a
// failed entry never leaves half a file behind.

#include "core/platform/Zip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/FileSystem.h"
#include "core/platform/Log.h"
#include "core/platform/Path.h"
#include "core/platform/internal/Inflate.h"
#include "core/platform/internal/PathText.h"
#include "core/platform/internal/ReplaceFile.h"
#include "core/platform/internal/ZipDirectory.h"

namespace zr::fs {

namespace {

constexpr size_t kExtractChunk = size_t(1) << 20;
constexpr const char* kResFolder = "res";
constexpr const char* kSceneExt = ".ksx";

using impl::equalsNoCase;
using impl::isSeparator;

bool endsWithNoCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && equalsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// ---- Entry names -------------------------------------------------------------------------

// What an entry name says once checked: its components below the output directory, both
// separators accepted, "." and empty components dropped.
struct EntryName {
    std::vector<std::string> parts;
    bool isDir = false;

    std::string relative() const {
        std::string text;
        for (const std::string& part : parts) {
            if (!text.empty()) text += '/';
            text += part;
        }
        return text;
    }
    bool isRootFile() const { return parts.size() == 1 && !isDir; }
    bool inResFolder() const { return !parts.empty() && equalsNoCase(parts.front(), kResFolder); }
};

// False for a name that could reach outside the output directory: an absolute name, a drive
// designator, a ".." component, or one that names the output directory itself.
bool parseEntryName(std::string_view raw, EntryName& out) {
    out = EntryName{};
    if (raw.empty() || isSeparator(raw.front())) return false;
    if (impl::hasDrive(raw)) return false;
    out.isDir = isSeparator(raw.back());
    size_t start = 0;
    while (start <= raw.size()) {
        size_t end = start;
        while (end < raw.size() && !isSeparator(raw[end])) ++end;
        std::string_view part = raw.substr(start, end - start);
        if (part == "..") return false;
        if (!part.empty() && part != ".") out.parts.emplace_back(part);
        start = end + 1;
    }
    return !out.parts.empty();
}

// Symbolic links and device, pipe or socket entries carry their kind in the Unix mode of the
// external attributes; only files and directories are ever extracted.
bool isSpecialEntry(zip_t* za, zip_uint64_t index) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) != 0) return false;
    if (opsys != ZIP_OPSYS_UNIX) return false;
    mode_t mode = mode_t(attributes >> 16);
    mode_t kind = mode & S_IFMT;
    return kind != 0 && kind != S_IFREG && kind != S_IFDIR;
}

bool isSupportedEntry(zip_t* za, zip_uint64_t index, zip_stat_t& st) {
    zip_stat_init(&st);
    if (zip_stat_index(za, index, 0, &st) != 0) return false;
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) return false;
    if ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0)) return false;
    // Extraction is bounded by the declared size: an entry without one is not extracted.
    return (st.valid & ZIP_STAT_SIZE) != 0;
}

// ---- Files written whole ----------------------------------------------------------------

// Writes the bytes that `fill` produces into a file beside `target` and renames it over
// `target` when all went well; otherwise `target` is left as it was. A link at `target` is
// replaced, never followed: an archive must not write through links it finds.
template <class Fill>
bool writeReplacing(const std::string& target, Fill&& fill) {
    impl::ReplacingFile out;
    return out.create(target, impl::TargetLink::Replace) && fill(out.fd()) && out.commit(false);
}

// The path as the file system resolves it, links followed, for its deepest part that exists
// (with the part that does not exist yet appended); empty when nothing of it resolves.
std::string resolvedPath(const std::string& path) {
    std::string existing = path;
    std::string rest;
    for (;;) {
        if (char* real = ::realpath(existing.c_str(), nullptr)) {
            std::string resolved = real;
            std::free(real);
            return resolved + rest;
        }
        size_t slash = existing.rfind('/');
        if (slash == std::string::npos || slash == 0) return std::string();
        rest = existing.substr(slash) + rest;
        existing.resize(slash);
    }
}

// True when `dir` stays inside `root` once the links on the way are followed: a folder of the
// output directory that links elsewhere must not lead extraction out of it.
bool staysInside(const String& dir, const std::string& resolvedRoot) {
    std::string resolved = resolvedPath(dir.buf());
    if (resolved.empty() || resolvedRoot.empty()) return false;
    if (resolvedRoot == "/") return true;
    return resolved == resolvedRoot || resolved.compare(0, resolvedRoot.size() + 1, resolvedRoot + "/") == 0;
}

// Reads up to `n` bytes, retrying short reads; the count read (less only at the end of the
// file), or -1 on an error.
ssize_t readUpTo(int fd, char* data, size_t n) {
    size_t done = 0;
    while (done < n) {
        const ssize_t got = ::read(fd, data + done, n - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += size_t(got);
    }
    return ssize_t(done);
}

// The file that an extracted entry replaces, compared with the entry's bytes as they are
// written, so that a replaced file whose content was not the archive's can be told.
class ReplacedFile {
public:
    explicit ReplacedFile(const std::string& target) : m_fd(openOld(target)) {}
    /// Compares the next `n` extracted bytes with the old file's.
    void compare(const char* data, size_t n) {
        if (!m_existed || m_differs) return;
        m_old.resize(n);
        m_differs = readUpTo(m_fd.get(), m_old.data(), n) != ssize_t(n) || std::memcmp(m_old.data(), data, n) != 0;
    }
    /// True, once every byte was compared, when a file was there and its content was other.
    bool replacedOther() {
        char extra = 0;
        if (m_existed && !m_differs) m_differs = readUpTo(m_fd.get(), &extra, 1) != 0;
        return m_existed && m_differs;
    }

private:
    // The old file opened for reading; -1 when there is none, or when it is a link or another
    // kind of file (which the entry's file replaces, never followed: that counts as other).
    int openOld(const std::string& target) {
        struct stat st;
        if (::lstat(target.c_str(), &st) != 0) return -1;
        m_existed = true;
        const int fd = S_ISREG(st.st_mode) ? ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW) : -1;
        m_differs = fd < 0;
        return fd;
    }

    bool m_existed = false;
    bool m_differs = false;
    std::vector<char> m_old;
    impl::FdGuard m_fd;
};

bool extractEntry(zip_t* za, zip_uint64_t index, const zip_stat_t& st, const std::string& target,
                  std::vector<char>& buffer, ReplacedFile* replaced = nullptr) {
    if (buffer.empty()) buffer.resize(kExtractChunk);
    return writeReplacing(target, [&](int fd) {
        zip_file_t* zf = zip_fopen_index(za, index, 0);
        if (!zf) return false;
        zip_uint64_t total = 0;
        bool ok = true;
        for (;;) {
            // Never more than the size the directory declares (and the budget counted): one
            // byte past it is enough to know the entry lies.
            zip_uint64_t want = std::min<zip_uint64_t>(buffer.size(), st.size - total + 1);
            zip_int64_t n = zip_fread(zf, buffer.data(), want);
            if (n < 0 || total + zip_uint64_t(n) > st.size) {
                ok = false;
                break;
            }
            if (n == 0) break;
            if (!impl::writeAll(fd, buffer.data(), size_t(n))) {
                ok = false;
                break;
            }
            if (replaced) replaced->compare(buffer.data(), size_t(n));
            total += zip_uint64_t(n);
        }
        // zip_fread checks the CRC at the end of the data; the length is checked here.
        if (zip_fclose(zf) != 0) ok = false;
        if (total != st.size) ok = false;
        if (ok && (st.valid & ZIP_STAT_MTIME)) {
            const struct timespec times[2] = {{0, UTIME_NOW}, {st.mtime, 0}};
            futimens(fd, times);  // the entry's time is a courtesy: its absence is no failure
        }
        return ok;
    });
}

// The 22 bytes of an archive without entries: the end-of-central-directory record alone.
// libzip removes the file instead of writing one, so this is written here.
bool writeEmptyArchive(const std::string& target) {
    static const char kEmpty[22] = {'P', 'K', 5, 6};
    return writeReplacing(target, [](int fd) { return impl::writeAll(fd, kEmpty, sizeof kEmpty); });
}

// ---- Bounds on what an archive writes ---------------------------------------------------

// The archive's entries as libzip reads them are those of `dir`: same count, names and sizes.
bool sameEntries(zip_t* za, zip_int64_t count, const std::vector<impl::ZipDirEntry>& dir) {
    if (dir.size() != uint64_t(count)) return false;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        zip_stat_t st;
        zip_stat_init(&st);
        if (!raw || zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0) return false;
        const impl::ZipDirEntry& entry = dir[size_t(i)];
        if (std::strcmp(raw, entry.name.c_str()) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            !(st.valid & ZIP_STAT_COMP_SIZE) || st.size != entry.size || st.comp_size != entry.compSize)
            return false;
    }
    return true;
}

// False, with a warning, for an archive that would write far more than it holds: entries that
// share their stored bytes (one deflated run listed under many names), sizes that no deflate
// stream of the archive's length reaches, or more bytes than the output's file system has
// free. Checked before anything is written, so a refused archive leaves nothing behind.
bool withinBounds(zip_t* za, zip_int64_t count, int fd, uint64_t archiveSize, const String& archivePath,
                  const String& outRoot) {
    // libzip does not tell where an entry's data lies: the directory is read again here, and
    // must describe the same entries as libzip's reading of it.
    bool consistent = false;
    for (const std::vector<impl::ZipDirEntry>& dir : impl::readZipDirectories(fd, archiveSize)) {
        if (!sameEntries(za, count, dir)) continue;
        consistent = true;
        if (impl::zipEntriesOverlap(dir)) {
            logWarning("Refused archive whose entries share their data: %s", archivePath.buf());
            return false;
        }
    }
    if (!consistent) {
        logWarning("Refused archive whose directory does not read consistently: %s", archivePath.buf());
        return false;
    }

    uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
            total = st.size > UINT64_MAX - total ? UINT64_MAX : total + st.size;
    }
    if (!impl::plausibleInflatedSize(archiveSize, total)) {
        logWarning("Refused archive that would expand %llu bytes to %llu: %s", (unsigned long long)archiveSize,
                   (unsigned long long)total, archivePath.buf());
        return false;
    }
    struct statvfs space;
    if (::statvfs(outRoot.buf(), &space) == 0) {
        uint64_t blocks = space.f_bavail, blockSize = space.f_frsize;
        uint64_t available = blockSize && blocks > UINT64_MAX / blockSize ? UINT64_MAX : blocks * blockSize;
        if (total > available) {
            logWarning("Not enough free space to extract %s: %llu bytes needed, %llu available", archivePath.buf(),
                       (unsigned long long)total, (unsigned long long)available);
            return false;
        }
    }
    return true;
}

// The archive opened by libzip over its own copy of `fd`, so that the checks above read the
// very file that libzip extracts from; null when libzip cannot read it.
zip_t* openArchive(int fd) {
    int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return nullptr;
    int error = 0;
    zip_t* za = zip_fdopen(copy, ZIP_RDONLY, &error);
    if (!za) ::close(copy);  // zip_fdopen closes it only when it succeeds
    return za;
}

// True when `target` is the archive itself, under any name or link: writing it would destroy
// the archive being read.
bool isArchiveFile(const String& target, const struct stat& archive) {
    struct stat st;
    return ::stat(target.buf(), &st) == 0 && st.st_dev == archive.st_dev && st.st_ino == archive.st_ino;
}

// ---- Extraction --------------------------------------------------------------------------

enum class Layout {
    Any,    ///< every safe entry is extracted
    Scene,  ///< only the scene, files named like the archive and the "res" folder
};

// The index of the ".ksx" entry at the archive's root that is the archive's scene: the one
// named like the archive, else the first; -1 when there is none.
int64_t findSceneEntry(zip_t* za, zip_int64_t count, std::string_view archiveBase) {
    int64_t first = -1;
    EntryName name;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(za, zip_uint64_t(i), 0);
        if (!raw || !parseEntryName(raw, name) || !name.isRootFile()) continue;
        const std::string& file = name.parts.front();
        if (!endsWithNoCase(file, kSceneExt)) continue;
        if (equalsNoCase(std::string_view(file).substr(0, file.size() - 4), archiveBase)) return i;
        if (first < 0) first = i;
    }
    return first;
}

StringVector extract(String archive, String outDir, const std::function<void(ZipProgress)>& progress,
                     Layout layout) {
    StringVector written;
    Path archiveFile(archive, true);
    if (!archiveFile.isFile()) {
        logError("Cannot expand non-existent archive: %s", archiveFile.normalized().buf());
        return written;
    }
    String archivePath = archiveFile.canonical();
    bool besideArchive = outDir.isEmpty();
    if (besideArchive) outDir = archiveFile.dir();
    if (!mkDir(outDir)) {
        logError("Failed to create archive output dir: %s", outDir.buf());
        return written;
    }
    String outRoot = Path::canonical(outDir);
    String outPrefix = outRoot.endsWith("/") ? outRoot : outRoot + "/";
    std::string resolvedRoot = resolvedPath(outRoot.buf());

    impl::FdGuard fd(::open(archivePath.buf(), O_RDONLY | O_CLOEXEC));
    struct stat archiveStat;
    zip_t* za = fd.get() >= 0 && ::fstat(fd.get(), &archiveStat) == 0 ? openArchive(fd.get()) : nullptr;
    if (!za) {
        logError("Failed to initialize archive: %s", archivePath.buf());
        return written;
    }

    String archiveBase = Path::file(archivePath, false, false);
    zip_int64_t count = zip_get_num_entries(za, 0);
    if (count < 0) count = 0;
    if (!withinBounds(za, count, fd.get(), uint64_t(archiveStat.st_size), archivePath, outRoot)) {
        zip_discard(za);
        return written;
    }
    int64_t sceneIndex = findSceneEntry(za, count, {archiveBase.buf(), archiveBase.len()});
    // The scene always lands under the archive's own name, whatever its name inside.
    String sceneTarget = besideArchive ? Path::changeExt(archivePath, kSceneExt)
                                       : Path::normalize(Path::join(outDir, archiveBase + kSceneExt));

    std::vector<char> buffer;
    EntryName name;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_uint64_t index = zip_uint64_t(i);
        const char* raw = zip_get_name(za, index, 0);
        if (!raw) {
            logError("Failed to extract filename %llu from archive.", static_cast<unsigned long long>(i));
            continue;
        }
        if (progress)
            progress(ZipProgress{String::format("Unzipping %s", raw), double(i) / double(count)});

        if (!parseEntryName(raw, name)) {
            logWarning("Refused archive entry outside the output dir: %s", raw);
            continue;
        }
        if (isSpecialEntry(za, index)) {
            logWarning("Refused link or special file in archive: %s", raw);
            continue;
        }
        bool isScene = i == sceneIndex;
        if (layout == Layout::Scene && !isScene && !name.inResFolder()) {
            bool namedLikeArchive = name.isRootFile() && !endsWithNoCase(name.parts.front(), kSceneExt) &&
                                    Path::file(String(name.parts.front().c_str()), false, false)
                                            .compareNoCase(archiveBase) == 0;
            if (!namedLikeArchive) {
                logWarning("Skipped archive entry outside the zipped scene: %s", raw);
                continue;
            }
        }

        String target = isScene ? sceneTarget
                                : Path::normalize(Path::join(outDir, String(name.relative().c_str())));
        if (!Path::canonical(target).startsWith(outPrefix) ||
            !staysInside(name.isDir ? target : Path::dir(target, false), resolvedRoot)) {
            logWarning("Refused archive entry outside the output dir: %s", raw);
            continue;
        }

        zip_stat_t st;
        if (!isSupportedEntry(za, index, st)) {
            logWarning("Unaupported file in archive: %s", raw);
            continue;
        }
        if (name.isDir) {
            if (!mkDir(target)) logError("Failed to create archive subdir: %s", target.buf());
            continue;
        }
        if (!mkDir(Path::dir(target, false))) {
            logError("Failed to create archive subdir: %s", target.buf());
            continue;
        }
        String targetPath = Path::canonical(target);
        if (isArchiveFile(targetPath, archiveStat)) {
            logWarning("Skipped archive entry that would replace the archive: %s", raw);
            continue;
        }
        // A zipped scene lands beside its archive, where files of the same names may be the
        // user's own: each one replaced by other content is named once.
        std::optional<ReplacedFile> replaced;
        if (layout == Layout::Scene) replaced.emplace(std::string(targetPath.buf()));
        if (!extractEntry(za, index, st, std::string(targetPath.buf()), buffer, replaced ? &*replaced : nullptr)) {
            logError("Failed to extract file %s from archive.", target.buf());
            continue;
        }
        if (replaced && replaced->replacedOther())
            logWarning("Extracting %s replaced an existing file with different content: %s", archivePath.buf(),
                       targetPath.buf());
        written.push_back(target);
    }

    if (zip_close(za) != 0) {
        logError("Failed to close archive: %s", archivePath.buf());
        zip_discard(za);
    }
    return written;
}

}  // namespace

// ---- Public entry points -------------------------------------------------------------------

StringVector readZip(String archive, String outDir, std::function<void(ZipProgress)> progress) {
    return extract(archive, outDir, progress, Layout::Any);
}

bool writeZip(String archive, StringVector inputs, std::function<void(ZipProgress)> progress) {
    String target = Path::normalize(archive);
    // Refused up front what libzip would only find at its commit: a directory in the way, or
    // no directory to write into.
    String targetDir = Path::dir(target, false);
    int error = 0;
    zip_t* za = nullptr;
    if (!target.isEmpty() && !Path::isDir(target, true) && (targetDir.isEmpty() || Path::isDir(targetDir, true)))
        za = zip_open(target.buf(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za) {
        logError("Failed to initialize archive: %s", target.buf());
        return false;
    }

    String archiveBase = Path::file(target, false, false);
    uint64_t count = inputs.size();
    // Entry name -> the file it came from: a second file for one name is refused, as the two
    // would overwrite each other when extracted.
    std::map<std::string, String> entries;
    for (uint64_t i = 0; i < count; ++i) {
        Path input(inputs[i], true);
        if (!input.isFile()) {
            logError("Cannot add non-existent file to archive: %s", input.normalized().buf());
            continue;
        }
        String fileName = input.file(true);
        double fraction = double(i) / double(count);
        if (progress) progress(ZipProgress{String::format("Zipping %s", fileName.buf()), fraction});

        String entry = fileName;
        if (input.file(false).compareNoCase(archiveBase) != 0) entry = Path::join(kResFolder, fileName);
        String source = input.canonical();
        auto [taken, isNew] = entries.emplace(std::string(entry.buf(), entry.len()), source);
        if (!isNew) {
            if (taken->second != source)
                logWarning("Skipped %s: the archive entry %s already holds %s", source.buf(), entry.buf(),
                           taken->second.buf());
            continue;
        }

        zip_source_t* src = zip_source_file(za, source.buf(), 0, -1);
        zip_int64_t index = src ? zip_file_add(za, entry.buf(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0 && src) zip_source_free(src);
        if (index < 0 || zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, 1) != 0) {
            logError("Failed to add file to archive: %s", source.buf());
            zip_discard(za);
            return false;
        }
        if (progress) progress(ZipProgress{entry, fraction});
    }

    if (entries.empty()) {
        zip_discard(za);
        if (!writeEmptyArchive(std::string(Path::canonical(target).buf()))) {
            logError("Failed to finalize archive: %s", target.buf());
            return false;
        }
        return true;
    }
    // The commit reads and deflates the inputs into a file beside the target and renames it.
    if (zip_close(za) != 0) {
        logError("Failed to finalize archive: %s", target.buf());
        zip_discard(za);
        return false;
    }
    return true;
}

bool readKsz(String archive, std::function<void(KszProgress)> progress) {
    auto forward = [&progress](ZipProgress p) {
        if (progress) progress(KszProgress{p.message, p.fraction});
    };
    return !extract(archive, String(), forward, Layout::Scene).empty();
}

bool writeKsz(String archive, StringVector inputs, std::function<void(KszProgress)> progress) {
    auto forward = [&progress](ZipProgress p) {
        if (progress) progress(KszProgress{p.message, p.fraction});
    };
    return writeZip(archive, inputs, forward);
}

}  // namespace zr::fs
