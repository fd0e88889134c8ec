// Finding a resource file by name: where the path says, then in each search directory, with
// its own extension or with one of a list of candidate extensions. In each directory an exact
// name wins; a name that differs only in ASCII case is the fallback.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/platform/FileSystem.h"
#include "core/platform/Path.h"
#include "core/platform/internal/FileQuery.h"
#include "core/platform/internal/PathText.h"

namespace zr::fs {

namespace {

using impl::view;

// One search. A search tries the same few directories for many candidate names, so it asks
// the disk about each directory once: what an entry stands for, and (for the case fallback)
// which files it holds.
class Search {
public:
    Search(const StringVector& dirs, const StringVector& exts) : m_dirs(dirs), m_exts(exts) {}

    String find(const String& path) {
        if (path.isEmpty()) return String();
        if (path.endsWith(".*")) return findWildcard(path);

        Path p(path, true);
        if (p.isFile()) return p.canonical();
        String home = p.dir();
        String stem = p.file(false);
        String ext = p.ext(true);
        if (!p.isDir() && !stem.isEmpty())
            if (String found = fileIn(directoryOf(home), p.file(true)); !found.isEmpty()) return found;
        bool relative = Path::isRel(path);
        for (const String& s : m_dirs) {
            String found = candidate(stem, ext, String(), s);
            if (found.isEmpty() && relative) found = candidate(stem, ext, String(), Path::join(s, home));
            if (!found.isEmpty()) return found;
        }
        // Keep the path's own extension in the name and try each candidate behind it:
        // "wood.png" with "tx" finds "wood.png.tx".
        if (!stem.isEmpty() && ext.startsWith(".") && !m_dirs.empty() && !m_exts.empty())
            return findWildcard(Path::join(home, stem + ext + (ext.endsWith(".") ? "*" : ".*")));
        return String();
    }

private:
    String findWildcard(const String& path) {
        Path wild(path, false);
        String stem = wild.file(false);
        String home = wild.dir();
        for (const String& s : m_dirs)
            for (const String& e : m_exts)
                if (String found = candidate(stem, e, home, s); !found.isEmpty()) return found;
        return String();
    }

    // The file `stem` + `e` in the directory of entry `a`, then of entry `b`.
    String candidate(const String& stem, const String& e, const String& a, const String& b) {
        if (e == "*") return String();
        // An empty extension stays empty: "name." and "name" are one file only on Windows.
        String name = stem + (e.isEmpty() || e.startsWith(".") ? e : String(".") + e);
        for (const String& entry : {a, b})
            if (String found = fileIn(directoryOf(entry), name); !found.isEmpty()) return found;
        return String();
    }

    // The entry itself when it names a directory, else its directory part when that is one;
    // empty otherwise.
    String directoryOf(const String& entry) {
        if (entry.isEmpty()) return String();
        auto [at, added] = m_directoryOf.try_emplace(std::string(view(entry)));
        if (added) {
            String d = Path::dir(entry, true);
            at->second = Path::isDir(d, true) ? d : String();
        }
        return at->second;
    }

    // The canonical path of `name` in `d`: the exact name, else one differing in ASCII case
    // (the first in byte order).
    String fileIn(const String& d, const String& name) {
        if (d.isEmpty()) return String();
        String exact = Path::join(d, name);
        if (impl::fileKind(view(exact)) == PathType::File) return Path::canonical(exact);
        auto [at, added] = m_files.try_emplace(std::string(view(d)));
        if (added) at->second = impl::regularFileNames(view(d));
        for (const std::string& other : at->second)
            if (impl::equalsNoCase(other, view(name))) return Path::canonical(Path::join(d, String(other.c_str())));
        return String();
    }

    const StringVector& m_dirs;
    const StringVector& m_exts;
    std::unordered_map<std::string, String> m_directoryOf;
    std::unordered_map<std::string, std::vector<std::string>> m_files;
};

}  // namespace

String resolvePath(String path, StringVector dirs, StringVector exts) { return Search(dirs, exts).find(path); }

}  // namespace zr::fs
