// Reading layers from text, bytes, files and packages: the format is told by the first bytes
// where they say it, else by the extension. The layer declares these reads (Layer.h); they are
// defined here, above the text and crate readers that fill it.

#include <new>

#include "core/platform/Path.h"
#include "usd/Diagnostics.h"
#include "usd/Text.h"
#include "usd/crate/CrateReader.h"
#include "usd/layer/Layer.h"
#include "usd/package/Package.h"
#include "usd/text/TextReader.h"

namespace zr::usd {

std::shared_ptr<Layer> Layer::readText(std::string_view text, const String& identifier, Diagnostics& diagnostics,
                                       TextError* error) {
    // The layer is made before parsing and filled in place by the text reader; on either failure
    // below it is dropped and null is returned, so a caller never receives a partly read layer.
    auto layer = std::make_shared<Layer>(identifier);
    try {
        text::readLayerText(text, *layer);
    } catch (const text::TextFailure& failure) {
        TextError found;
        // failure.pos is an offset into `text`; it becomes a line and column used by both the
        // diagnostic and `error`.
        text::TextCursor::lineAndColumn(text, failure.pos, found.line, found.column);
        found.message = toString(failure.message);
        diagnostics.error(String::format("%s, line %d, column %d: %s", identifier.buf(), found.line, found.column,
                                         failure.message.c_str()));
        if (error) *error = found;
        return nullptr;
    } catch (const std::bad_alloc&) {
        diagnostics.error(String::format("%s: out of memory while reading the layer", identifier.buf()));
        if (error) *error = TextError{1, 1, String("Out of memory")};
        return nullptr;
    }
    // On success `error` is reset, so a caller that reuses one TextError sees no earlier failure.
    if (error) *error = TextError{};
    return layer;
}

std::shared_ptr<Layer> Layer::readBytes(std::string_view bytes, const String& identifier, Diagnostics& diagnostics,
                                        TextError* error) {
    // ".usd" files may hold either form, and package members are told apart the same way.
    if (crate::isCrate(bytes)) return crate::readLayer(bytes, identifier, diagnostics);
    return readText(bytes, identifier, diagnostics, error);
}

std::shared_ptr<Layer> Layer::open(const String& path, Diagnostics& diagnostics) {
    PackagePath parts;
    // A bracketed path such as "/d/p.usdz[a.usdz[b.usda]]" names a member; the last member is
    // taken off so that `parts` names its package ("/d/p.usdz[a.usdz]") for openPath.
    if (PackagePath::split(view(path), parts)) {
        // A member of a package (possibly nested).
        String member = parts.members.back();
        parts.members.pop_back();
        if (!isLayerFileName(view(member))) {
            diagnostics.error(String::format("Unsupported file format: %s", path.buf()));
            return nullptr;
        }
        std::shared_ptr<Package> package = Package::openPath(parts, diagnostics);
        std::string_view bytes;
        if (!package || !package->member(view(member), bytes, diagnostics)) return nullptr;
        // Restoring the member makes the identifier the full member path the layer was opened by.
        parts.members.push_back(member);
        return readBytes(bytes, parts.text(), diagnostics);
    }
    if (isPackageFileName(view(path))) {
        String canonical = zr::Path::canonical(path);
        std::shared_ptr<Package> package = Package::open(canonical.orElse(path), diagnostics);
        if (!package) return nullptr;
        // The root layer is the package's first member, and only when its name has a layer
        // extension; the identifier then reads like "/d/p.usdz[root.usda]".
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
    String canonical = zr::Path::canonical(path).orElse(path);
    ds::Vector<unsigned char> bytes;
    if (!readFileBytes(canonical, bytes, diagnostics)) return nullptr;
    // The file's bytes are viewed as characters for readBytes, and the canonical path is the
    // identifier.
    std::string_view text(reinterpret_cast<const char*>(bytes.data), size_t(bytes.size));
    return readBytes(text, canonical, diagnostics);
}

}  // namespace zr::usd
