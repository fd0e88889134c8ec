// Zip archives over libzip. Writing hands libzip the entries and lets its commit write the
// archive beside the target and rename it over it, so an earlier archive survives any failure.
// Extraction checks every entry name before anything is written, writes each file beside its
// target and renames it into place, so a failed entry never leaves half a file behind.

#include "core/platform/Zip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/FileSystem.h"
#include "core/platform/Log.h"
#include "core/platform/Path.h"
#include "core/platform/internal/PathText.h"
#include "core/platform/internal/ReplaceFile.h"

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
    return true;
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

bool extractEntry(zip_t* za, zip_uint64_t index, const zip_stat_t& st, const std::string& target,
                  std::vector<char>& buffer) {
    if (buffer.empty()) buffer.resize(kExtractChunk);
    return writeReplacing(target, [&](int fd) {
        zip_file_t* zf = zip_fopen_index(za, index, 0);
        if (!zf) return false;
        zip_uint64_t total = 0;
        bool ok = true;
        for (;;) {
            zip_int64_t n = zip_fread(zf, buffer.data(), buffer.size());
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0) break;
            if (!impl::writeAll(fd, buffer.data(), size_t(n))) {
                ok = false;
                break;
            }
            total += zip_uint64_t(n);
        }
        // zip_fread checks the CRC at the end of the data; the length is checked here.
        if (zip_fclose(zf) != 0) ok = false;
        if ((st.valid & ZIP_STAT_SIZE) && total != st.size) ok = false;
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

    int error = 0;
    zip_t* za = zip_open(archivePath.buf(), ZIP_RDONLY, &error);
    if (!za) {
        logError("Failed to initialize archive: %s", archivePath.buf());
        return written;
    }

    String archiveBase = Path::file(archivePath, false, false);
    zip_int64_t count = zip_get_num_entries(za, 0);
    if (count < 0) count = 0;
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
        if (!extractEntry(za, index, st, std::string(Path::canonical(target).buf()), buffer)) {
            logError("Failed to extract file %s from archive.", target.buf());
            continue;
        }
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
