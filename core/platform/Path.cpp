/*
 * Parses a path text once into its normalized form, root, UNC server and share, components,
 * directory, name and extension; with the stat flag it also asks the file system for the canonical
 * path, type, times, size and error record. zr::Path is a handle whose getters read that parsed
 * body. The static text functions either build a temporary Path or call the PathText helpers
 * directly.
 */
#include "core/platform/Path.h"

#include <string>
#include <string_view>
#include <vector>

#include "core/platform/internal/FileQuery.h"
#include "core/platform/internal/PathText.h"
#include "core/values/internal/TextBuild.h"

namespace zr {

namespace {

using impl::view;
// An empty view may point into a longer text: it must give the empty String, not the rest.
String text(std::string_view s) { return impl::textOf(s.data(), s.size()); }

}  // namespace

// ---- The body: parse and query ----

impl::Path::Path(const zr::String& text, bool statFlag) : stat(statFlag) {
    // An empty text leaves every field at its default, which is what isEmpty() tests through
    // input.
    if (text.isEmpty()) return;
    input = text;
    std::string_view t = view(text);
    unc = pathIsUnc(t);
    std::string n = normalizePath(t);
    normalized = zr::text(n);
    isRoot = pathIsRoot(n);
    std::string r = pathRoot(n);
    hasRoot = !r.empty();
    root = zr::text(r);
    // query() must run before parse(): parse() reads type, and a path the file system reports as a
    // directory keeps its last component in dir instead of name.
    if (stat) query();
    parse();
}

void impl::Path::query() {
    canonical = zr::Path::canonical(normalized);
    FileStatus status;
    // The error record is cleared before the query and captured after it, so info describes this
    // query whether or not it failed.
    os::clearCurrentError();
    statOK = queryFile(view(canonical), status);
    os::captureCurrentError("Path");
    info = os::currentError();
    if (!statOK) return;
    atime = uint64_t(status.atime);
    mtime = uint64_t(status.mtime);
    ctime = uint64_t(status.ctime);
    type = status.type;
    if (type == PathType::File) size = status.size;
}

void impl::Path::parse() {
    std::string_view n = view(normalized);
    std::vector<std::string_view> parts;
    // Empty pieces are skipped, so "/a//b.txt/" yields the components "a" and "b.txt".
    for (size_t i = 0; i < n.size();) {
        size_t next = n.find('/', i);
        if (next == std::string_view::npos) next = n.size();
        if (next > i) parts.push_back(n.substr(i, next - i));
        i = next + 1;
    }
    components.reserve(parts.size());
    for (std::string_view p : parts) components.push_back(zr::text(p));

    size_t first = 0;
    // In a UNC path the first two components are the server and the share, and they are kept out
    // of dir.
    if (unc && parts.size() >= 2) {
        server = zr::text(parts[0]);
        share = zr::text(parts[1]);
        first = 2;
    }
    // A path with nothing beyond its server and share has no name or dir.
    if (first == parts.size()) return;

    std::string_view fileName;
    if (type != PathType::Dir) {
        fileName = parts.back();
        parts.pop_back();
        // A lone drive designator names a volume of the system that wrote the path: take it as
        // a directory by text. No volume answers a query here, so with the stat flag it stays
        // a name, and ':' is an ordinary character of Linux file names otherwise.
        if (parts.size() == first && isDrive(fileName) && !stat) {
            dir = zr::text(fileName);
            fileName = {};
            type = PathType::Dir;
        }
    }
    // The last dot splits, so "a.tar.gz" gives name "a.tar" and ext "gz"; a leading dot keeps the
    // whole text as the name, so ".bashrc" has no extension. An empty fileName gives npos and
    // never reaches fileName[0].
    size_t dot = fileName.rfind('.');
    if (dot != std::string_view::npos && fileName[0] != '.') {
        name = zr::text(fileName.substr(0, dot));
        ext = zr::text(fileName.substr(dot + 1));
    } else {
        name = zr::text(fileName);
    }
    // The remaining components are the directory (dir is still empty here: the drive rule only
    // applies when nothing remains).
    if (parts.size() > first) {
        std::string joined;
        for (size_t i = first; i < parts.size(); ++i) {
            if (!joined.empty()) joined += '/';
            joined.append(parts[i]);
        }
        dir = zr::text(joined);
    }
    // n is not empty here, and the leading slash is restored, so "/a/b.txt" gives dir "/a", while
    // "/b.txt" gives dir "/".
    if (n[0] == '/') dir = zr::String("/") + dir;
}

// ---- Handle ----

Path::Path() : RefersTo(new impl::Path(String(), true)) {}
Path::Path(String text, bool stat) : RefersTo(new impl::Path(text, stat)) {}

String Path::input() const { return body()->input; }
String Path::normalized() const { return body()->normalized; }
String Path::canonical() const { return body()->canonical; }
String Path::root() const { return body()->root; }
String Path::server() const { return body()->server; }
String Path::share() const { return body()->share; }
StringVector Path::components() const { return body()->components; }
bool Path::isUnc() const { return body()->unc; }
bool Path::isRoot() const { return body()->isRoot; }
bool Path::hasRoot() const { return body()->hasRoot; }
bool Path::isEmpty() const { return body()->input.isEmpty(); }
// A path counts as absolute when canonicalizing leaves its normalized text unchanged.
bool Path::isAbs() const { return body()->normalized == body()->canonical; }
bool Path::isRel() const { return !isAbs(); }

PathType Path::type() const { return body()->type; }
uint64_t Path::size() const { return body()->size; }
uint64_t Path::atime() const { return body()->atime; }
uint64_t Path::ctime() const { return body()->ctime; }
uint64_t Path::mtime() const { return body()->mtime; }
bool Path::statOK() const { return body()->statOK; }
os::ErrorInfo Path::info() const { return body()->info; }

// The UNC dir is rebuilt as server/share/dir, normalized, and stripped of its leading slashes
// before exactly two are put back; server "srv", share "s" and dir "d" give "//srv/s/d".
String Path::dir() const {
    const impl::Path* b = body();
    if (!b->unc) return b->dir;
    std::string x(view(b->server));
    if (!b->share.isEmpty()) (x += '/').append(view(b->share));
    if (!b->dir.isEmpty()) (x += '/').append(view(b->dir));
    std::string n = impl::normalizePath(x);
    size_t skip = 0;
    while (skip < n.size() && n[skip] == '/') ++skip;
    return String("//") + text(std::string_view(n).substr(skip));
}

// ext(true) is empty for a name without an extension, so no stray dot is added.
String Path::file(bool withExt) const { return withExt ? body()->name + ext(true) : body()->name; }

String Path::ext(bool withDot) const {
    const String& e = body()->ext;
    if (!withDot || e.isEmpty()) return e;
    return String(".") + e;
}

bool Path::hasExt(String e) const {
    String t = e.trim(true, true);
    // Whether the argument carries a dot decides which form of ext() is compared, so "txt", ".TXT"
    // and ".txt" all match the extension txt; the comparison ignores case.
    return t.compareNoCase(ext(t.startsWith("."))) == 0;
}

String Path::stripExt() const { return join(dir(), body()->name); }
String Path::toPosix() const { return body()->normalized; }
String Path::toWin32() const { return body()->normalized.replace('/', '\\'); }

bool Path::isFile() const {
    const impl::Path* b = body();
    if (b->stat) return b->statOK && b->type == PathType::File;
    // Without stat the answer comes from the text alone: a file needs both a name and an
    // extension, so "README" does not count.
    return !b->name.isEmpty() && !b->ext.isEmpty();
}

bool Path::isDir() const {
    const impl::Path* b = body();
    if (b->stat) return b->statOK && b->type == PathType::Dir;
    return !b->dir.isEmpty() && b->name.isEmpty() && b->ext.isEmpty();
}

// Without the stat flag nothing exists, whatever the text.
bool Path::exists() const { return body()->stat && body()->statOK && (isDir() || isFile()); }
bool Path::dirExists() const { return Path(dir(), true).isDir(); }

// ---- Text functions ----

String Path::normalize(String t) { return text(impl::normalizePath(view(t))); }
bool Path::isUnc(String t) { return impl::pathIsUnc(view(t)); }
bool Path::isRel(String t) { return impl::pathIsRel(view(t)); }
bool Path::isAbs(String t) { return !impl::pathIsRel(view(t)); }
bool Path::isRoot(String t) { return impl::pathIsRoot(view(t)); }
bool Path::hasRoot(String t) { return !impl::pathRoot(view(t)).empty(); }
String Path::root(String t) { return text(impl::pathRoot(view(t))); }

// An empty result returns before the error record is touched; a relative path is resolved against
// the current directory, and the outcome is recorded under "canonical".
String Path::canonical(String t) {
    std::string n = impl::normalizePath(view(t));
    if (n.empty()) return String();
    os::clearCurrentError();
    std::string cwd;
    if (impl::pathIsRel(n)) cwd = impl::currentDirectory();
    std::string out = impl::lexicalCanonical(n, cwd);
    os::captureCurrentError("canonical");
    return text(out);
}

String Path::join(StringVector parts) {
    std::string acc;
    for (const String& part : parts)
        acc = acc.empty() ? impl::normalizePath(view(part)) : impl::joinPathPair(acc, view(part));
    return text(impl::normalizePath(acc));
}

String Path::join(String a, String b) { return join(StringVector{a, b}); }
String Path::join(String a, const char* b) { return join(StringVector{a, String(b)}); }

String Path::changeExt(String path, String e) {
    // "png" becomes ".png"; an empty path returns the extension alone.
    if (!e.startsWith(".")) e = String(".") + e;
    if (path.isEmpty()) return e;
    return normalize(join(dir(path, false), file(path, false, false) + e));
}

String Path::quote(String t, bool) {
    // Quotes are added only on the sides that lack one, so a"  becomes "a".
    bool opened = t.startsWith("\"");
    bool closed = t.endsWith("\"");
    if (!opened) t = String("\"") + t;
    if (!closed) t += '"';
    return t;
}

// Single and double quotes are trimmed from both ends.
String Path::unquote(String t) { return t.trimChars("'\"", "'\""); }

// Each text function builds a temporary Path; ext and stripExt use no stat, so they judge by text
// only.
String Path::dir(String t, bool stat) { return Path(t, stat).dir(); }
bool Path::isDir(String t, bool stat) { return Path(t, stat).isDir(); }
bool Path::isFile(String t, bool stat) { return Path(t, stat).isFile(); }
String Path::file(String t, bool stat, bool withExt) { return Path(t, stat).file(withExt); }
String Path::ext(String t, bool withDot) { return Path(t, false).ext(withDot); }
String Path::stripExt(String t) { return Path(t, false).stripExt(); }
bool Path::exists(String t) { return Path(t, true).exists(); }
uint64_t Path::size(String t) { return Path(t, true).size(); }
uint64_t Path::atime(String t) { return Path(t, true).atime(); }
uint64_t Path::ctime(String t) { return Path(t, true).ctime(); }
uint64_t Path::mtime(String t) { return Path(t, true).mtime(); }

}  // namespace zr
