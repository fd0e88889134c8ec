// Finding a resource file by name: where the path says, then in each search directory, with
// its own extension or with one of a list of candidate extensions.

#include "core/platform/FileSystem.h"
#include "core/platform/Path.h"

namespace zr::fs {

namespace {

// The file `stem` + `e` in the directory of entry `a`, then of entry `b` (an entry that is not
// itself a directory stands for its directory part). Empty when neither holds it.
String findCandidate(const String& stem, const String& e, const String& a, const String& b) {
    if (e == "*") return String();
    // An empty extension stays empty: "name." and "name" are one file only on Windows.
    String dotted = e.isEmpty() || e.startsWith(".") ? e : String(".") + e;
    for (const String& entry : {a, b}) {
        String d = Path::dir(entry, true);
        if (!Path::isDir(d, true)) continue;
        Path file(Path::join(d, stem + dotted), true);
        if (file.isFile()) return file.canonical();
    }
    return String();
}

}  // namespace

String resolvePath(String path, StringVector dirs, StringVector exts) {
    if (path.isEmpty()) return String();

    if (path.endsWith(".*")) {
        Path wild(path, false);
        String stem = wild.file(false);
        String home = wild.dir();
        for (const String& s : dirs)
            for (const String& e : exts) {
                String found = findCandidate(stem, e, home, s);
                if (!found.isEmpty()) return found;
            }
        return String();
    }

    Path p(path, true);
    if (p.isFile()) return p.canonical();
    String home = p.dir();
    String stem = p.file(false);
    String ext = p.ext(true);
    bool relative = Path::isRel(path);
    for (const String& s : dirs) {
        String found = findCandidate(stem, ext, String(), s);
        if (found.isEmpty() && relative) found = findCandidate(stem, ext, String(), Path::join(s, home));
        if (!found.isEmpty()) return found;
    }

    // Keep the path's own extension in the name and try each candidate behind it:
    // "wood.png" with "tx" finds "wood.png.tx".
    if (!stem.isEmpty() && ext.startsWith(".") && !dirs.empty() && !exts.empty()) {
        String name = stem + ext + (ext.endsWith(".") ? "*" : ".*");
        return resolvePath(Path::join(home, name), dirs, exts);
    }
    return String();
}

}  // namespace zr::fs
