#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "core/values/String.h"

// Where an asset path authored in a layer points: anchored paths ("./", "../") against the
// directory of the layer that authored them, bare relative paths anchored first and then
// against the search paths (none by default), absolute paths as they are. Inside a package the
// answer names the member: "/dir/pkg.usdz[textures/wood.png]". An asset that is not found
// resolves to the empty text.

namespace zr::usd {

class Diagnostics;
class Package;

class AssetResolver {
public:
    /// Directories tried, in order, for bare relative paths that the anchor does not resolve.
    void setSearchPaths(std::vector<String> paths) { searchPaths_ = std::move(paths); }

    /// The resolved form of `assetPath` authored in the layer identified by `anchor` (a file
    /// path or a package member path); empty when nothing exists there.
    String resolve(const String& assetPath, const String& anchor);

    /// The package at `outer` (a file), read once and kept; null when it cannot be read.
    std::shared_ptr<Package> package(const String& outer, Diagnostics& diagnostics);

    /// `relative` joined to the directory `dir` inside a package, "." and ".." folded; false
    /// when it climbs above the package's root.
    static bool joinInside(std::string_view dir, std::string_view relative, std::string& out);

private:
    String resolveFile(const String& path) const;
    String resolveInPackage(const String& packagePath, std::string_view inner);

    std::vector<String> searchPaths_;
    std::mutex mutex_;
    std::map<String, std::shared_ptr<Package>> packages_;
};

}  // namespace zr::usd
