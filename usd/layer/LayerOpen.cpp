// Opening layers from files and packages: the format is told by the first bytes where they
// say it, else by the extension.

#include "core/platform/Path.h"
#include "usd/Diagnostics.h"
#include "usd/Text.h"
#include "usd/crate/CrateReader.h"
#include "usd/layer/Layer.h"
#include "usd/package/Package.h"

namespace zr::usd {

// Picks the reader by content, not by name: bytes that crate::isCrate accepts go to the crate
// reader and all others to the text reader, and only the text reader is handed `error`.
std::shared_ptr<Layer> Layer::readBytes(std::string_view bytes, const String& identifier, Diagnostics& diagnostics,
                                        TextError* error) {
    // ".usd" files may hold either form, and package members are told apart the same way.
    if (crate::isCrate(bytes)) return crate::readLayer(bytes, identifier, diagnostics);
    return readText(bytes, identifier, diagnostics, error);
}

std::shared_ptr<Layer> Layer::open(const String& path, Diagnostics& diagnostics) {
    PackagePath parts;
    // A path ending in a bracketed member chain, such as "/d/p.usdz[a.usdz[b.usda]]", splits into
    // outer "/d/p.usdz" and members ["a.usdz", "b.usda"]; a plain path fails the split and goes on
    // to the checks below.
    if (PackagePath::split(view(path), parts)) {
        // A member of a package (possibly nested).
        String member = parts.members.back();
        // With the last member taken off, `parts` names the package that holds it
        // ("/d/p.usdz[a.usdz]"), which openPath opens one level at a time.
        parts.members.pop_back();
        if (!isLayerFileName(view(member))) {
            diagnostics.error(String::format("Unsupported file format: %s", path.buf()));
            return nullptr;
        }
        std::shared_ptr<Package> package = Package::openPath(parts, diagnostics);
        std::string_view bytes;
        if (!package || !package->member(view(member), bytes, diagnostics)) return nullptr;
        // The member goes back on so that the layer's identifier is the full member path it was
        // opened by.
        parts.members.push_back(member);
        return readBytes(bytes, parts.text(), diagnostics);
    }
    if (isPackageFileName(view(path))) {
        String canonical = zr::Path::canonical(path);
        std::shared_ptr<Package> package = Package::open(canonical.orElse(path), diagnostics);
        if (!package) return nullptr;
        // A package file opens as its first member; the identifier becomes the package's path with
        // that member appended, e.g. "/d/p.usdz[root.usda]".
        String root = package->rootLayer();
        if (root.isEmpty()) {
            diagnostics.error(String::format("The first member of package '%s' is not a layer", path.buf()));
            return nullptr;
        }
        std::string_view bytes;
        if (!package->member(view(root), bytes, diagnostics)) return nullptr;
        PackagePath identifier = package->path();
        identifier.members.push_back(root);
        return readBytes(bytes, identifier.text(), diagnostics);
    }
    if (!isLayerFileName(view(path))) {
        diagnostics.error(String::format("Unsupported file format: %s", path.buf()));
        return nullptr;
    }
    // A plain layer file is read from, and identified by, its canonical path.
    String canonical = zr::Path::canonical(path).orElse(path);
    std::vector<unsigned char> bytes;
    if (!readFileBytes(canonical, bytes, diagnostics)) return nullptr;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return readBytes(text, canonical, diagnostics);
}

}  // namespace zr::usd
