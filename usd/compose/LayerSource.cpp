/*
 * Implements the two layer sources. The file source resolves each (anchor, asset) pair once
 * through the resolver, checks the format of the resolved name, and opens each resolved path once.
 * The memory source matches asset paths against its map after dropping a leading "./". Both report
 * why a layer is missing through `status`, and the resolved name through `key`.
 */
#include "usd/compose/LayerSource.h"

#include "usd/Diagnostics.h"
#include "usd/Text.h"
#include "usd/package/AssetResolver.h"
#include "usd/package/Package.h"

namespace zr::usd {

namespace {

// The member or file name of a resolved path ("/d/p.usdz[a/b.usda]" → "a/b.usda").
std::string_view lastName(std::string_view resolved) {
    // Without a "[" before the final "]", the whole text is kept, bracket included.
    if (!resolved.empty() && resolved.back() == ']') {
        size_t open = resolved.rfind('[');
        if (open != std::string_view::npos) return resolved.substr(open + 1, resolved.size() - open - 2);
    }
    return resolved;
}

}  // namespace

std::shared_ptr<Layer> FileLayerSource::load(const String& assetPath, const String& anchor, Diagnostics& diagnostics,
                                             Status& status, String& key) {
    // Ten thousand instances name one asset: each (anchor, asset) pair is resolved once.
    auto known = resolved_.find({anchor, assetPath});
    if (known == resolved_.end())
        known = resolved_.emplace(std::pair{anchor, assetPath}, resolver_.resolve(assetPath, anchor)).first;
    // `key` is set even when resolution failed, and the empty result stays cached, so a pair that
    // fails is not sent to the resolver again.
    key = known->second;
    if (key.isEmpty()) {
        status = Status::Unresolved;
        return nullptr;
    }
    std::string_view name = lastName(view(key));
    if (!isLayerFileName(name) && !isPackageFileName(name)) {
        status = Status::UnsupportedFormat;
        return nullptr;
    }
    auto found = layers_.find(key);
    // A failed open is stored as null, so an unreadable file is opened only once and answers
    // Unreadable on every later call.
    if (found == layers_.end()) found = layers_.emplace(key, Layer::open(key, diagnostics)).first;
    status = found->second ? Status::Found : Status::Unreadable;
    return found->second;
}

void MemoryLayerSource::add(const String& name, std::shared_ptr<Layer> layer) { layers_[name] = std::move(layer); }

std::shared_ptr<Layer> MemoryLayerSource::load(const String& assetPath, const String&, Diagnostics&, Status& status,
                                               String& key) {
    std::string_view name = view(assetPath);
    // Only one leading "./" is dropped: "././a" is looked up as "./a".
    if (name.substr(0, 2) == "./") name.remove_prefix(2);
    auto found = layers_.find(toString(name));
    // A name that was added with a null layer counts as unresolved, the same as an unknown name.
    if (found == layers_.end() || !found->second) {
        key = String();
        status = Status::Unresolved;
        return nullptr;
    }
    key = found->first;
    status = Status::Found;
    return found->second;
}

}  // namespace zr::usd
