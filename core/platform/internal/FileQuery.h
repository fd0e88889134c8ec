#pragma once

// The few system calls that Path and the file-system functions share. None of them touches the
// current-error record: callers wrap them (clear, call, capture) where the record must tell.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/Path.h"

namespace zr::impl {

/// What one status query found; times in whole seconds since 1970, truncated toward zero.
struct FileStatus {
    PathType type = PathType::None;
    uint64_t size = 0;
    int64_t atime = 0;
    int64_t mtime = 0;
    int64_t ctime = 0;  ///< birth time where recorded, else the status-change time
};

/// The text handed to the system for `path`: its normalised form. False (errno ENOENT) for the
/// empty text and for drive or UNC paths, which name nothing on this file system.
bool systemPath(std::string_view path, std::string& out);

/// Status of `path` (a system path or a canonical one), following symbolic links; false with
/// errno set when there is nothing to ask about or the query fails.
bool queryFile(std::string_view path, FileStatus& status);

/// The kind of `path` (normalised internally), or None; errno is left as it was.
PathType fileKind(std::string_view path);

/// Both paths exist and name the same file (device and inode), whatever their spelling;
/// errno is left as it was.
bool sameFile(std::string_view a, std::string_view b);

/// The names of the subdirectories (`kind` Dir) or regular files (`kind` File) of `dir`, links
/// followed, sorted in the byte order of zr::String. False with errno set when the directory
/// cannot be opened or read to its end (`names` is then empty).
bool directoryEntries(std::string_view dir, PathType kind, std::vector<std::string>& names);

/// The sorted names of the regular files of `dir`; empty when it cannot be read. errno is
/// left as it was.
std::vector<std::string> regularFileNames(std::string_view dir);

/// The current working directory; empty with errno set when it is unknown (removed, say).
std::string currentDirectory();

}  // namespace zr::impl
