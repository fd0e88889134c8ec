// Texture paths of USD stages, the filing of snippet nodes by type, and progress.

#include "core/platform/FileSystem.h"
#include "core/platform/Log.h"
#include "core/platform/Path.h"
#include "kesto_sdk/api/EnumItem.h"
#include "kesto_sdk/import/UsdImporter.h"
#include "kesto_sdk/scene/HandleInputs.h"
#include "usd/package/Package.h"
#include "usd/Text.h"

namespace zr::kesto_sdk::impl {

namespace {

using FilePath = ::zr::Path;

// Drops every trailing ']', so "a.usdz[b.png]]" becomes "a.usdz[b.png".
String withoutClosingBrackets(const String& text) {
    uint64_t end = text.len();
    while (end > 0 && text[end - 1] == ']') --end;
    return text.substring(0, end);
}

// True when `inner` stays inside the folder it is joined to: no absolute name, no "..".
bool staysInside(const String& inner) {
    // Empty names, names led by a slash or backslash, and rooted names are rejected before the
    // pieces are checked.
    if (inner.isEmpty() || inner[0] == '/' || inner[0] == '\\' || FilePath::hasRoot(inner)) return false;
    // Backslashes are split like slashes, so "a\..\b" is rejected as well.
    for (const String& piece : inner.replace('\\', '/').split('/', true))
        if (piece == "..") return false;
    return true;
}

}  // namespace

// A resolved path that does not end in ']' is returned as it is; otherwise the brackets are
// dropped and ".usdz[" becomes a folder step, e.g. "x.usdz[tex/a.png]" gives "x.usdz/tex/a.png"
// after normalizing.
String usdzInnerPath(const usd::AssetPath& asset) {
    const String& resolved = asset.resolved;
    if (!resolved.endsWith("]")) return resolved;
    return FilePath::normalize(withoutClosingBrackets(resolved).replace(".usdz[", "/", false, true));
}

String UsdImporter::texturePathOf(const usd::AssetPath& asset) const {
    // A member of the archive this read unpacked lies in the folder it was unpacked to.
    usd::PackagePath parts;
    // This applies only to a single-level member of the very archive this read unpacked, compared
    // by canonical path, whose name stays inside the folder; other members fall through to
    // usdzInnerPath.
    if (!unpackedDir.isEmpty() && usd::PackagePath::split(usd::view(asset.resolved), parts) && parts.members.size() == 1 &&
        FilePath::canonical(parts.outer) == unpackedArchive && staysInside(parts.members.front())) {
        return FilePath::normalize(FilePath::join(unpackedDir, parts.members.front()));
    }
    return usdzInnerPath(asset);
}

void UsdImporter::resolveTexturePath(Node node, const StringVector& dirs) {
    if (!node.isTypeOf("inputPath")) return;
    const FilePath path(node.asPath(), true);
    // Empty paths and paths naming an existing file are left as given.
    if (path.isEmpty() || path.isFile()) return;
    StringVector extensions;
    if (const Input ext = inputNamed(node, "ext")) {
        // The candidate extensions are the ext input's enum values, in item order.
        for (uint64_t i = 0; i < ext.enumItemCount(); ++i) extensions.push_back(ext.enumItem(i).strValue());
    }
    const String found = fs::resolvePath(path.normalized(), dirs, extensions);
    if (found.isEmpty()) {
        // On a miss the node keeps its unresolved path and only an error is logged.
        logError("USD: Path for %s not found: %s.", node.name().buf(), path.input().buf());
        return;
    }
    node.setPath(found);
    logInfo("USD: Path for %s resolved: %s -> %s.", node.name().buf(), path.file(true).buf(), found.buf());
}

void KsaSnippetResult::applyOverrides(const NodeVector& list) {
    *this = KsaSnippetResult();
    // slots and slotTypes pair by index and must stay in the same order.
    Node KsaSnippetResult::*const slots[] = {
        &KsaSnippetResult::areaLight,       &KsaSnippetResult::spotLight, &KsaSnippetResult::pointLight,
        &KsaSnippetResult::directionalLight, &KsaSnippetResult::emitter,   &KsaSnippetResult::texture,
        &KsaSnippetResult::emitterProjector, &KsaSnippetResult::renderFlags, &KsaSnippetResult::xform};
    const char* const slotTypes[] = {"areaLight", "spotLight", "pointLight", "directionalLight", "emitter",
                                     "texture",   "emitterProjector", "renderFlags", "xform"};
    // Every node joins nodes and every material joins materials; single slots keep the last node
    // of their type, and a node fills only the first table slot it matches.
    for (const Node& node : list) {
        nodes.push_back(node);
        if (node.isTypeOf("material")) materials.push_back(node);
        if (node.isTypeOf("subdivision")) subdivision = node;
        if (node.isTypeOf("displacementMap")) displacementMap = node;
        if (node.isTypeOf("grass")) grass = node;
        for (size_t i = 0; i < std::size(slots); ++i) {
            if (node.isTypeOf(slotTypes[i])) {
                this->*slots[i] = node;
                break;
            }
        }
    }
}

void UsdImporter::reportProgress(const String& message, double fraction) {
    // This is a no-op when no progress sink is set.
    if (progress) progress->onProgress(message, fraction);
}

}  // namespace zr::kesto_sdk::impl
