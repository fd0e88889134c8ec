#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "core/platform/ZipView.h"
#include "core/values/Vector.h"
#include "core/values/String.h"

// usdz packages: zip archives whose members are stored uncompressed, the first member being
// the package's root layer. A package is read whole into memory (bounded) and its members are
// read where they lie; nothing is ever extracted. Members are named in paths of the form
// "/dir/pkg.usdz[inner/path]", nested packages as "pkg.usdz[a.usdz[b.png]]".

namespace zr::usd {

class Diagnostics;

/// The largest file (layer or package) the layer reads: 1 GiB.
constexpr uint64_t kMaxFileBytes = uint64_t(1) << 30;
/// The deepest nesting of packages inside packages.
constexpr int kMaxPackageNesting = 8;

/// "pkg.usdz[a.usdz[b.png]]" split into the outer file and the member chain.
struct PackagePath {
    String outer;
    std::vector<String> members;

    bool isPackaged() const { return !members.empty(); }
    /// The text form again.
    String text() const;
    /// True, filling `out`, when `text` has the package form with balanced brackets; false
    /// (and `out` holds `text` alone) for a plain path.
    static bool split(std::string_view text, PackagePath& out);
};

/// True when `path` names a package by its extension (".usdz", any case).
bool isPackageFileName(std::string_view path);
/// True when `path` names a layer format the layer knows by its extension (.usd, .usda, .usdc).
bool isLayerFileName(std::string_view path);

/// The bytes of a file, read whole through the core's file layer; false (with a diagnostic)
/// when it cannot be read or is larger than kMaxFileBytes.
bool readFileBytes(const String& path, std::vector<unsigned char>& out, Diagnostics& diagnostics);
/// The same into the core's byte vector, as the file layer reads it (no copy).
bool readFileBytes(const String& path, ds::Vector<unsigned char>& out, Diagnostics& diagnostics);

class Package {
public:
    /// The package file at `path`; null, with a diagnostic, when it cannot be read or is not a
    /// zip archive.
    static std::shared_ptr<Package> open(const String& path, Diagnostics& diagnostics);

    /// The package named by `path` (a file or the package form of a nested package); null with
    /// a diagnostic on failure.
    static std::shared_ptr<Package> openPath(const PackagePath& path, Diagnostics& diagnostics);

    /// How this package is named: "/dir/pkg.usdz" or "/dir/pkg.usdz[inner.usdz]".
    const PackagePath& path() const { return path_; }
    /// The members in archive order.
    const std::vector<fs::ZipMember>& members() const { return view_.members(); }
    /// The root layer's member name: the first member when it is a layer; empty otherwise.
    String rootLayer() const;
    /// True when a member is named `name` ("./" prefixes ignored).
    bool contains(std::string_view name) const;
    /// The bytes of member `name`; false with a diagnostic when there is no such member or it
    /// is compressed (package members must be stored).
    bool member(std::string_view name, std::string_view& bytes, Diagnostics& diagnostics) const;
    /// Member `name` read as a package of its own; null with a diagnostic on failure.
    std::shared_ptr<Package> nested(std::string_view name, Diagnostics& diagnostics) const;

private:
    int64_t indexOf(std::string_view name) const;
    bool load(const unsigned char* data, size_t size, Diagnostics& diagnostics);

    std::shared_ptr<const std::vector<unsigned char>> bytes_;  // the outermost file, shared by nested packages
    PackagePath path_;
    fs::ZipView view_;
    int depth_ = 0;
};

}  // namespace zr::usd
