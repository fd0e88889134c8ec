#pragma once

#include <memory>
#include <vector>

#include "usd/PathIndex.h"
#include "usd/compose/PrimIndex.h"

// A composed stage as flat tables indexed by prim number: every prim's path, its place in
// namespace (parent, children as one range), its prim index (nodes) and the specs that give
// it opinions (sites), strongest first. Prims are numbered breadth first, so the children of
// a prim are consecutive; prototypes follow the stage's own namespace.

namespace zr::usd {

/// One spec that gives a prim opinions, and how its times map to the stage's.
struct PrimSite {
    const Layer* layer = nullptr;
    uint32_t spec = 0;       ///< prim spec index in `layer`
    uint32_t node = 0;       ///< the node of the prim's index it belongs to
    LayerOffset offset;      ///< the layer's time → the stage's time
    const PrimSpec& primSpec() const { return layer->prims()[spec]; }
};

struct ComposedPrim {
    Path path;
    String name = emptyString();
    String typeName = emptyString();
    uint32_t parent = 0;
    uint32_t firstChild = 0, childCount = 0;
    uint32_t firstNode = 0, nodeCount = 0;
    uint32_t firstSite = 0, siteCount = 0;
    uint32_t prototype = 0;       ///< instances: the prim number of their prototype
    uint32_t inPrototype = 0;     ///< prims of prototype N (1-based) below it; 0 elsewhere
    uint16_t depth = 0;           ///< namespace depth (the pseudo-root is 0)
    Specifier specifier = Specifier::Over;
    bool defined = false;         ///< def or class here and on every ancestor
    bool abstract = false;        ///< a class here or on an ancestor
    bool active = true;
    bool instance = false;
    bool isPrototype = false;

    ComposedPrim() = default;
    /// A prim named `name` below prim `parent`, at namespace depth `depth`, not yet composed.
    ComposedPrim(const String& name, uint32_t parent, uint16_t depth) : name(name), parent(parent), depth(depth) {}
};

/// Bounds on what composition builds (a stage from outside input cannot grow without end).
struct CompositionLimits {
    size_t maxPrims = size_t(1) << 24;
};

struct Composition {
    std::vector<ComposedPrim> prims;
    std::vector<IndexNode> nodes;
    std::vector<PrimSite> sites;
    std::vector<uint32_t> prototypes;  ///< prim numbers of /__Prototype_1, 2, ...
    /// Per prototype: the path its index's root stands at (its first instance) → its own path.
    std::vector<std::pair<Path, Path>> prototypeRoots;
    PathIndex byPath;  ///< every prim, by path (see find)
    std::vector<std::shared_ptr<Layer>> layers;  ///< every layer composed (kept alive)

    std::span<const PrimSite> sitesOf(uint32_t prim) const {
        return {sites.data() + prims[prim].firstSite, prims[prim].siteCount};
    }
    std::span<const IndexNode> nodesOf(uint32_t prim) const {
        return {nodes.data() + prims[prim].firstNode, prims[prim].nodeCount};
    }
    /// The number of the prim at `path`; -1 when there is none.
    int64_t find(const Path& path) const {
        return byPath.find(path, [this](uint32_t n) -> const Path& { return prims[n].path; });
    }
    /// `path`, authored in `site` of `prim`, in the stage's namespace; empty when it cannot map.
    Path mapToStage(uint32_t prim, const PrimSite& site, const Path& path) const;
};

/// Composes the stage whose root layer is `root`, finding other layers through `source`.
/// Problems (unresolved assets, unknown formats, cycles, missing prims) are warnings on
/// `diagnostics`; what remains composes.
std::shared_ptr<Composition> compose(const std::shared_ptr<Layer>& root, LayerSource& source, Diagnostics& diagnostics,
                                     const CompositionLimits& limits = {});

}  // namespace zr::usd
