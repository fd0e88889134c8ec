#pragma once

#include <cstdint>

#include "core/Api.h"
#include "core/platform/OsError.h"
#include "core/values/RefCounted.h"
#include "core/values/String.h"
#include "core/values/StringVector.h"

// File-system paths as values. '/' is the separator the library writes; '\' is accepted on input
// and becomes '/'. Paths written on Windows keep their drive designators ("E:/a") and UNC names
// ("//server/share/a") as text, so they parse and join; those never name a file here, so a
// query of them finds nothing.

namespace zr {

/// What a file-system query found.
enum class PathType : int32_t {
    None = 0,  ///< no query made, the query failed, or neither a file nor a directory
    File = 1,  ///< a regular file
    Dir = 2,   ///< a directory
};

namespace impl {

/// The parsed parts of one path text and, when asked for, what the file system said about it.
/// Complete when built; never changed afterwards.
class ZR_API Path : public RefCounted {
public:
    Path(const zr::String& text, bool stat);

    PathType type = PathType::None;
    bool stat = false;
    zr::String input;
    zr::String normalized;
    zr::String canonical;
    zr::StringVector components;
    zr::String root;
    zr::String dir;
    zr::String name;
    zr::String ext;
    bool unc = false;
    bool isRoot = false;
    bool hasRoot = false;
    zr::String server;
    zr::String share;
    bool statOK = false;
    uint64_t size = 0;
    uint64_t mtime = 0;
    uint64_t ctime = 0;
    uint64_t atime = 0;
    os::ErrorInfo info;

private:
    ~Path() override = default;
    void query();
    void parse();
};

}  // namespace impl

/// A path text parsed once into root, UNC server and share, directory, name, extension and
/// components; built with `stat`, it also holds one query of the file system (kind, size,
/// times, canonical form). Copies share one immutable body.
class ZR_API Path : public RefersTo<IRefCounted> {
public:
    /// The empty path (stat flag set; nothing is queried).
    Path();
    /// Parses `text`; with `stat`, also asks the file system about it once.
    Path(String text, bool stat);

    ///@{
    /// Copies and moves share the parsed body; nothing is parsed or queried again.
    Path(const Path& other) = default;
    Path(Path&& other) = default;
    Path& operator=(const Path& other) = default;
    Path& operator=(Path&& other) = default;
    ///@}

    // ---- The parsed text. ----

    /// The text as given, blanks included.
    String input() const;
    /// normalize(input()).
    String normalized() const;
    /// The absolute form, with "." and ".." resolved; empty without the stat flag.
    String canonical() const;
    /// "/", a drive root "E:/" or a UNC root "//srv/share"; empty when relative.
    String root() const;
    /// The UNC server name; empty when not UNC.
    String server() const;
    /// The UNC share name; empty when not UNC or missing.
    String share() const;
    /// The normalised text split at '/', empty pieces dropped (shared, not copied).
    StringVector components() const;
    /// The text starts with two separators.
    bool isUnc() const;
    /// The normalised text is a root ("/", "E:/", "//srv/share").
    bool isRoot() const;
    /// The normalised text starts with a root.
    bool hasRoot() const;
    /// The input is the empty text (blanks are not empty).
    bool isEmpty() const;
    /// normalized() equals canonical(): always false for a non-empty path without stat flag.
    bool isAbs() const;
    /// !isAbs().
    bool isRel() const;

    /// The directory part; UNC paths begin with "//server/share".
    String dir() const;
    /// The file name, with its extension when `withExt`.
    String file(bool withExt) const;
    /// The extension, with its dot when `withDot`; empty when there is none.
    String ext(bool withDot) const;
    /// The extension equals `e` ignoring ASCII case, a leading dot and surrounding blanks.
    bool hasExt(String e) const;
    /// join(dir(), file(false)).
    String stripExt() const;
    /// The normalised text (it already uses '/').
    String toPosix() const;
    /// The normalised text with every '/' made '\'.
    String toWin32() const;

    // ---- What the file system said (stat flag only; None, 0 and false otherwise). ----

    /// Kind found: File, Dir, or None.
    PathType type() const;
    /// Size of a file in bytes; 0 for a directory or when not found.
    uint64_t size() const;
    /// Last access, seconds since 1970-01-01 UTC.
    uint64_t atime() const;
    /// Creation (birth) time where the file system records it, else the status-change time.
    uint64_t ctime() const;
    /// Last write, seconds since 1970-01-01 UTC.
    uint64_t mtime() const;
    /// The query succeeded.
    bool statOK() const;
    /// A copy of the current-error record taken after the query (caller "Path").
    os::ErrorInfo info() const;

    /// With stat: an existing regular file; without: name and extension both present.
    bool isFile() const;
    /// With stat: an existing directory; without: a directory part and no name (a drive "E:").
    bool isDir() const;
    /// With stat: an existing file or directory; false without the stat flag.
    bool exists() const;
    /// The directory part names an existing directory.
    bool dirExists() const;

    // ---- Text functions. ----

    /// Trimmed, '\' made '/', repeated separators made one (a leading UNC pair stays).
    static String normalize(String text);
    /// The trimmed text starts with two separators.
    static bool isUnc(String text);
    /// Not empty and starting neither with a separator nor with a drive designator.
    static bool isRel(String text);
    /// !isRel(text): the empty text counts as absolute.
    static bool isAbs(String text);
    /// The text is a root: "/", "E:/" or "//srv/share".
    static bool isRoot(String text);
    /// The text starts with a root.
    static bool hasRoot(String text);
    /// The root the text starts with; empty when none.
    static String root(String text);
    /// The absolute form against the current directory, "." and ".." resolved as text, symbolic
    /// links kept; the path need not exist. Empty for the empty text or when the current
    /// directory is unknown (the current-error record says why, caller "canonical").
    static String canonical(String text);
    /// The parts joined with one '/' between them; empty and blank parts vanish; "." and ".."
    /// stay.
    static String join(StringVector parts);
    ///@{
    /// join({a, b}).
    static String join(String a, String b);
    static String join(String a, const char* b);
    ///@}
    /// `path` with its extension replaced by `e` (a dot is added to `e` when missing).
    static String changeExt(String path, String e);
    /// `text` between double quotes, adding only the marks that are missing.
    static String quote(String text, bool unused = false);
    /// `text` without leading and trailing single or double quotation marks.
    static String unquote(String text);

    /// Path(text, stat).dir().
    static String dir(String text, bool stat);
    /// Path(text, stat).isDir().
    static bool isDir(String text, bool stat);
    /// Path(text, stat).isFile().
    static bool isFile(String text, bool stat);
    /// Path(text, stat).file(withExt).
    static String file(String text, bool stat, bool withExt);
    /// Path(text, false).ext(withDot).
    static String ext(String text, bool withDot);
    /// Path(text, false).stripExt().
    static String stripExt(String text);
    /// Path(text, true).exists().
    static bool exists(String text);
    /// Path(text, true).size(); 0 when there is no such file.
    static uint64_t size(String text);
    ///@{
    /// Path(text, true).atime(), ctime() and mtime(); 0 when there is no such file.
    static uint64_t atime(String text);
    static uint64_t ctime(String text);
    static uint64_t mtime(String text);
    ///@}

private:
    const impl::Path* body() const { return static_cast<const impl::Path*>(m_ptr); }
};

}  // namespace zr
