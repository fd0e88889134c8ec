/*
 * Turns asset paths authored in layers into the file path or package member path they name, or
 * empty text when nothing is there. resolve chooses the rule by the asset's form: package-form
 * assets resolve their outer file first, then look inside. Relative assets anchored in a package
 * are joined inside it and looked up there, while other relative assets are tried beside the
 * anchor file. Bare assets that are not found fall back to the search paths. Opened packages are
 * kept in a mutex-guarded map.
 */
#include "usd/package/AssetResolver.h"

#include "core/platform/Path.h"
#include "usd/Diagnostics.h"
#include "usd/Text.h"
#include "usd/package/Package.h"

namespace zr::usd {

namespace {

// Only these anchored forms stop at the anchor; every other relative path may go on to the search
// paths.
bool isAnchored(std::string_view path) { return path.substr(0, 2) == "./" || path.substr(0, 3) == "../"; }

// The directory part of a member name ("a/b/c.usda" → "a"; "c.usda" → "").
std::string_view memberDir(std::string_view member) {
    size_t slash = member.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : member.substr(0, slash);
}

}  // namespace

bool AssetResolver::joinInside(std::string_view dir, std::string_view relative, std::string& out) {
    std::vector<std::string_view> parts;
    auto add = [&](std::string_view text) {
        size_t at = 0;
        // `<=` lets the part after the last separator be taken; `at` then passes the end. E.g. dir
        // "a" with "../tex/w.png": [a] → [] → [tex, w.png] → "tex/w.png", while dir "" with "../x"
        // returns false.
        while (at <= text.size()) {
            size_t end = text.find_first_of("/\\", at);
            if (end == std::string_view::npos) end = text.size();
            std::string_view part = text.substr(at, end - at);
            if (part == "..") {
                if (parts.empty()) return false;
                parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            at = end + 1;
        }
        return true;
    };
    // A leading separator is refused. Empty and "." parts are skipped, so "a//./b" joins to "a/b",
    // and a join that leaves no parts fails.
    if (!relative.empty() && (relative.front() == '/' || relative.front() == '\\')) return false;
    if (!add(dir) || !add(relative) || parts.empty()) return false;
    out.clear();
    for (std::string_view part : parts) {
        if (!out.empty()) out += '/';
        out += part;
    }
    return true;
}

std::shared_ptr<Package> AssetResolver::package(const String& outer, Diagnostics& diagnostics) {
    // The lock is held through Package::open so that one file is opened once across threads; a
    // failed open is stored as null too, so it is not retried.
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = packages_.find(outer);
    if (found != packages_.end()) return found->second;
    std::shared_ptr<Package> opened = Package::open(outer, diagnostics);
    packages_.emplace(outer, opened);
    return opened;
}

String AssetResolver::resolveFile(const String& path) const {
    String canonical = zr::Path::canonical(path);
    return !canonical.isEmpty() && zr::Path::isFile(canonical, true) ? canonical : String();
}

String AssetResolver::resolveInPackage(const String& packagePath, std::string_view inner) {
    // A quiet manager: a missing or broken package only makes the asset unresolved here; the
    // reader that opens it reports why.
    Diagnostics quiet;
    quiet.setQuiet(true);
    PackagePath split;
    // A path without brackets fails the split but leaves `outer` as the whole text, so a plain
    // package file works here with no members.
    PackagePath::split(view(packagePath), split);
    std::shared_ptr<Package> pkg = package(split.outer, quiet);
    for (const String& member : split.members) {
        if (!pkg) return String();
        pkg = pkg->nested(view(member), quiet);
    }
    if (!pkg || !pkg->contains(inner)) return String();
    // E.g. "/d/p.usdz" with inner "tex/w.png" gives "/d/p.usdz[tex/w.png]".
    split.members.push_back(toString(inner));
    return split.text();
}

String AssetResolver::resolve(const String& assetPath, const String& anchor) {
    std::string_view asset = view(assetPath);
    if (asset.empty()) return String();

    // An asset naming a package member: resolve the package, then look for the member.
    PackagePath assetParts;
    if (PackagePath::split(asset, assetParts)) {
        // E.g. "sub.usdz[x.png]" anchored at "/d/p.usdz[root.usda]": "sub.usdz" resolves to
        // "/d/p.usdz[sub.usdz]", and x.png is then sought in that nested package, giving
        // "/d/p.usdz[sub.usdz[x.png]]".
        String outer = resolve(assetParts.outer, anchor);
        if (outer.isEmpty()) return String();
        PackagePath outerParts;
        PackagePath::split(view(outer), outerParts);
        for (size_t i = 0; i + 1 < assetParts.members.size(); ++i) outerParts.members.push_back(assetParts.members[i]);
        return resolveInPackage(outerParts.text(), view(assetParts.members.back()));
    }

    // Authored in a package: relative paths stay inside it.
    PackagePath anchorParts;
    bool relative = asset.front() != '/' && asset.front() != '\\';
    if (relative && PackagePath::split(view(anchor), anchorParts)) {
        std::string inner;
        std::string_view dir = memberDir(view(anchorParts.members.back()));
        // A join that climbs above the package root resolves to nothing and skips the search
        // paths.
        if (!joinInside(dir, asset, inner)) return String();
        anchorParts.members.pop_back();
        String found = resolveInPackage(anchorParts.text(), inner);
        // When the member is absent, anchored forms return empty here, and bare ones go on to the
        // search paths.
        if (!found.isEmpty() || isAnchored(asset)) return found;
    } else if (!relative) {
        return resolveFile(assetPath);
    } else {
        String anchorDir = zr::Path::dir(anchor, false);
        String anchored = resolveFile(anchorDir.isEmpty() ? assetPath : zr::Path::join(anchorDir, assetPath));
        if (!anchored.isEmpty() || isAnchored(asset)) return anchored;
    }
    for (const String& dir : searchPaths_) {
        String found = resolveFile(zr::Path::join(dir, assetPath));
        if (!found.isEmpty()) return found;
    }
    return String();
}

}  // namespace zr::usd
