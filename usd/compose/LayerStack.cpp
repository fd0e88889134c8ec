/*
 * Builds layer stacks once each and reports composition problems once each. stackOf walks a root
 * layer's sublayers depth first through addLayers, which obtains each sublayer from layerFor. The
 * result lists layers strongest first, each only once, with offsets chained to the root's time.
 * Sublayer cycles and nesting past kMaxSublayerDepth are cut off with a warning. A stack id stays
 * valid for the cache's life because stacks live in a deque.
 */
#include "usd/compose/LayerStack.h"

#include <algorithm>

#include "usd/Diagnostics.h"
#include "usd/Text.h"
#include "usd/package/Package.h"

namespace zr::usd {

bool LayerStack::hasSpec(const Path& path) const {
    uint32_t layer = 0, spec = 0;
    return findSpec(path, layer, spec);
}

bool LayerStack::findSpecText(std::string_view text, uint64_t hash, uint32_t& layer, uint32_t& spec) const {
    // Layers are searched strongest first, so the first hit is the strongest spec. `layer`
    // receives the position in the stack, not a layer id. Both outputs are left untouched when
    // nothing is found.
    for (uint32_t i = 0; i < layers.size(); ++i)
        if (int64_t found = layers[i].layer->findText(text, hash); found >= 0) {
            layer = i;
            spec = uint32_t(found);
            return true;
        }
    return false;
}

bool LayerStack::findSpec(const Path& path, uint32_t& layer, uint32_t& spec) const {
    for (uint32_t i = 0; i < layers.size(); ++i)
        if (int64_t found = layers[i].layer->find(path); found >= 0) {
            layer = i;
            spec = uint32_t(found);
            return true;
        }
    return false;
}

void CompositionDiagnostics::warning(const String& text) {
    // Identical texts reach the underlying diagnostics only once. `posted_` keeps every text for
    // as long as this object lives.
    if (posted_.insert(text).second) diagnostics_.warning(text);
}

bool isComposableAsset(std::string_view path) {
    if (!path.empty() && path.back() == ']') {
        size_t open = path.rfind('[');
        if (open != std::string_view::npos) path = path.substr(open + 1, path.size() - open - 2);
    }
    return isLayerFileName(path) || isPackageFileName(path);
}

std::shared_ptr<Layer> LayerStackCache::layerFor(const String& assetPath, const Layer& anchor, const String& context) {
    // The authored path is checked before the source is asked, so an unsupported asset never
    // reaches the resolver. File sources check the resolved name again, since it can differ.
    if (!isComposableAsset(view(assetPath))) {
        diagnostics_.warning(String::format("Unsupported file format of @%s@ (%s in %s)", assetPath.buf(),
                                            context.buf(), anchor.identifier().buf()));
        return nullptr;
    }
    LayerSource::Status status = LayerSource::Status::Found;
    String key;
    std::shared_ptr<Layer> layer = source_.load(assetPath, anchor.identifier(), diagnostics_.manager(), status, key);
    // Each failure posts one warning; whatever the source returned, null included, is passed back.
    switch (status) {
        case LayerSource::Status::Found: break;
        case LayerSource::Status::Unresolved:
            diagnostics_.warning(String::format("Could not resolve @%s@ (%s in %s)", assetPath.buf(), context.buf(),
                                                anchor.identifier().buf()));
            break;
        case LayerSource::Status::UnsupportedFormat:
            diagnostics_.warning(String::format("Unsupported file format of @%s@ (%s in %s)", assetPath.buf(),
                                                context.buf(), anchor.identifier().buf()));
            break;
        case LayerSource::Status::Unreadable:
            diagnostics_.warning(String::format("Could not read @%s@ (%s in %s)", assetPath.buf(), context.buf(),
                                                anchor.identifier().buf()));
            break;
    }
    return layer;
}

uint32_t LayerStackCache::stackOf(const std::shared_ptr<Layer>& root) {
    // Keying by raw pointer holds because each built stack keeps its root's shared_ptr, so that
    // address cannot be freed and reused while the cache lives.
    auto found = byRoot_.find(root.get());
    if (found != byRoot_.end()) return found->second;
    LayerStack stack;
    std::vector<const Layer*> chain;
    addLayers(stack, root, LayerOffset{}, chain);
    uint32_t id = uint32_t(stacks_.size());
    stacks_.push_back(std::move(stack));
    byRoot_.emplace(root.get(), id);
    return id;
}

void LayerStackCache::addLayers(LayerStack& stack, const std::shared_ptr<Layer>& layer, const LayerOffset& offset,
                                std::vector<const Layer*>& chain) {
    // A layer met twice without a cycle (two sublayers sharing one) joins once, where it is
    // strongest.
    for (const LayerStackEntry& entry : stack.layers)
        if (entry.layer == layer) return;
    // A layer joins before its sublayers, so it is stronger than all of them, and an earlier
    // sublayer's whole subtree is stronger than the next one.
    stack.layers.push_back({layer, offset});
    chain.push_back(layer.get());
    for (const SubLayer& sub : layer->subLayers) {
        // `chain.size()` is the current nesting, with the root alone counting 1. At the limit, all
        // remaining sublayers of this layer are skipped, not just one.
        if (chain.size() >= size_t(kMaxSublayerDepth)) {
            diagnostics_.warning(String::format("Sublayers nest deeper than %d levels below %s; the deeper ones are left out",
                                                kMaxSublayerDepth, stack.root().identifier().buf()));
            break;
        }
        std::shared_ptr<Layer> subLayer = layerFor(sub.assetPath, *layer, String("sublayer"));
        if (!subLayer) continue;
        // Only a layer on the current chain of ancestors is a cycle. A repeat elsewhere was
        // already dropped silently by the loop at the top.
        if (std::find(chain.begin(), chain.end(), subLayer.get()) != chain.end()) {
            diagnostics_.warning(String::format("Sublayer cycle: %s includes %s, which includes it again",
                                                layer->identifier().buf(), subLayer->identifier().buf()));
            continue;
        }
        // A sublayer's time maps through its own offset first, then through its parent's, to reach
        // the root's time.
        addLayers(stack, subLayer, sub.offset.then(offset), chain);
    }
    // Popping keeps this layer off the ancestor chain seen by its later siblings.
    chain.pop_back();
}

}  // namespace zr::usd
