#pragma once

#include <memory>
#include <set>
#include <deque>
#include <unordered_map>
#include <vector>

#include "usd/compose/LayerSource.h"
#include "usd/layer/Layer.h"

// Layer stacks: a root layer and its sublayers, recursively, strongest first, each with the
// offset that maps its times to the root layer's. Composition arcs point at layer stacks; the
// cache builds each one once and numbers them.

namespace zr::usd {

class Diagnostics;

struct LayerStackEntry {
    std::shared_ptr<Layer> layer;
    LayerOffset offset;  ///< this layer's time → the stack root's time
};

struct LayerStack {
    std::vector<LayerStackEntry> layers;  ///< strongest first; [0] is the root layer
    const Layer& root() const { return *layers.front().layer; }
    /// True when some layer of the stack has a prim spec at `path`.
    bool hasSpec(const Path& path) const;
    /// The strongest prim spec at `path`: true, with its layer's position in the stack and its
    /// index there, when some layer has one.
    bool findSpec(const Path& path, uint32_t& layer, uint32_t& spec) const;
    /// The same for a path given as its text and the text's hash (zr::hash).
    bool findSpecText(std::string_view text, uint64_t hash, uint32_t& layer, uint32_t& spec) const;
};

/// Reports composition problems once each: the same missing file named by a thousand prims is
/// one warning.
class CompositionDiagnostics {
public:
    explicit CompositionDiagnostics(Diagnostics& diagnostics) : diagnostics_(diagnostics) {}
    void warning(const String& text);
    Diagnostics& manager() { return diagnostics_; }

private:
    Diagnostics& diagnostics_;
    std::set<String> posted_;
};

/// Composition's deepest sublayer nesting; past it the deeper sublayers are left out.
constexpr int kMaxSublayerDepth = 128;

class LayerStackCache {
public:
    LayerStackCache(LayerSource& source, CompositionDiagnostics& diagnostics)
        : source_(source), diagnostics_(diagnostics) {}

    /// The id of the stack rooted at `root` (built on first use).
    uint32_t stackOf(const std::shared_ptr<Layer>& root);
    /// The layer `assetPath` authored in `anchor` names, reporting why there is none (with
    /// `context` saying who asked); null then.
    std::shared_ptr<Layer> layerFor(const String& assetPath, const Layer& anchor, const String& context);

    const LayerStack& stack(uint32_t id) const { return stacks_[id]; }
    size_t size() const { return stacks_.size(); }

private:
    void addLayers(LayerStack& stack, const std::shared_ptr<Layer>& layer, const LayerOffset& offset,
                   std::vector<const Layer*>& chain);

    LayerSource& source_;
    CompositionDiagnostics& diagnostics_;
    std::deque<LayerStack> stacks_;  // a deque: stacks never move as more are built
    std::unordered_map<const Layer*, uint32_t> byRoot_;
};

/// True when `path` names a format composition reads (".usd", ".usda", ".usdc", ".usdz"),
/// looking past a package form's brackets.
bool isComposableAsset(std::string_view path);

}  // namespace zr::usd
