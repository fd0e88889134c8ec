#pragma once

#include <cstdint>
#include <cstdio>

#include "core/Api.h"
#include "core/values/String.h"
#include "core/values/StringVector.h"

// File-system operations on UTF-8 path texts. Paths are normalised first ('\' accepted as a
// separator); drive and UNC paths name nothing here. Failures come back as results; where a
// message is logged or the current-error record is set, the comment says so. Nothing throws.

namespace zr::fs {

// ---- Standard streams (the caller owns the stream and closes it with Fclose). ----

/// The opened stream, or null; the current-error record tells the outcome (caller "Fopen").
ZR_API FILE* Fopen(String path, String mode);
/// `stream` reopened on `path` (on its own file with a new mode when `path` is empty), or null;
/// the record tells the outcome (caller "Freopen").
ZR_API FILE* Freopen(String path, String mode, FILE* stream);
/// 0 when the stream was flushed and closed; EOF on failure or for a null stream.
ZR_API int Fclose(FILE* stream);
/// 0 when flushed; EOF on failure. A null stream flushes every output stream.
ZR_API int Fflush(FILE* stream);
/// The number of whole elements read; 0 for a null stream.
ZR_API uint64_t Fread(void* buffer, uint64_t size, uint64_t count, FILE* stream);
/// The number of whole elements written; 0 for a null stream.
ZR_API uint64_t Fwrite(const void* buffer, uint64_t size, uint64_t count, FILE* stream);
/// 0 when the 64-bit position was set (SEEK_SET, SEEK_CUR, SEEK_END); -1 on failure.
ZR_API int Fseek(FILE* stream, int64_t offset, int origin);
/// The 64-bit position; -1 on failure.
ZR_API int64_t Ftell(FILE* stream);
/// True when the file (not a directory) was removed; the record tells why not ("Fremove").
ZR_API bool Fremove(String path);
/// 0 when `from` was renamed to `to`; -1 when it failed or `to` exists (never replaces;
/// record "Frename").
ZR_API int Frename(String from, String to);

// ---- Tests and listings (these leave the current-error record alone). ----

/// The path names an existing directory; false for the empty text.
ZR_API bool isDir(String path);
/// The path names an existing regular file; false for the empty text.
ZR_API bool isFile(String path);
/// isDir(path) || isFile(path).
ZR_API bool exists(String path);
/// The subdirectories of `dir`, each joined to `dir` as given, sorted by name; empty when
/// `dir` is not a directory or cannot be read.
ZR_API StringVector listDirs(String dir);
/// The regular files of `dir` whose extension (with or without its dot, ignoring ASCII case)
/// is in `exts` (all files when `exts` is empty), joined to `dir`, sorted by name; empty when
/// `dir` is not a directory or cannot be read.
ZR_API StringVector listFiles(String dir, StringVector exts);

// ---- Creation and removal. ----

/// True when `path` is (now) a directory, missing parents created; false for the empty text,
/// an existing file, or a failure ("Failed to create dir: %s [err: %s]." logged).
ZR_API bool mkDir(String path);
/// True when the empty directory was removed or nothing was there; false for the empty text,
/// for a file ("rmDir called for file: %s." logged) or a failure ("Failed to remove dir: %s
/// [err: %s]." logged, contents untouched).
ZR_API bool rmDir(String path);
/// True when the file was removed or no file was there (a directory is left alone).
ZR_API bool rmFile(String path);

// ---- Copy and move. ----

/// True when `dst` holds a copy of the file `src`, made in a file beside it and renamed over
/// it whole. False when `src` is not a file, or on any failure (logged; `dst` untouched). The
/// same file under two spellings is never copied onto itself ("Cannot copy '%s' to itself."
/// logged; true when it is a file).
ZR_API bool copyFile(String src, String dst);
/// True when the file `src` now lives at `dst`, replacing it. False when `src` is not a file
/// or the move failed; neither file is lost (record "moveFile").
ZR_API bool moveFile(String src, String dst);

// ---- Search. ----

/// The canonical path of the file that `path` names, or of the first one found by its name in
/// `dirs` with its own or one of `exts` as extension; empty when there is none.
ZR_API String resolvePath(String path, StringVector dirs, StringVector exts);

}  // namespace zr::fs
