#pragma once

#include <span>
#include <string>
#include <vector>

#include "usd/Path.h"
#include "usd/compose/LayerStack.h"

// The prim index: for one prim of the stage, the places (layer stack, path) whose opinions
// compose it, as a tree of arcs. Children of a node are ordered local first, then inherits,
// variants, references, payloads, specializes; among arcs of one kind the one authored deeper
// in namespace is stronger, then the order of the list. Specializes opinions are weaker than
// every other opinion. A child prim's index starts from its parent's, every node moved down
// to the child's name, then adds the arcs the child's own specs author.

namespace zr::usd {

enum class ArcType : uint8_t { Root, Inherit, Variant, Reference, Payload, Specialize };

struct IndexNode {
    uint32_t stack = 0;      ///< layer stack id (LayerStackCache)
    Path path;               ///< in the layer stack's namespace
    LayerOffset offset;      ///< the stack root's time → the stage's time
    int32_t parent = -1;     ///< index of the node that introduced it; -1 for the root
    ArcType arc = ArcType::Root;
    uint16_t arcDepth = 0;   ///< namespace depth of the prim whose spec authored the arc
    uint32_t sibling = 0;    ///< position in the authored list
    bool inert = false;      ///< gives no opinions (an instance's own node, seen from its prototype)
    bool hasSpecs = false;
    uint32_t specLayer = 0;  ///< hasSpecs: the strongest layer of the stack with a spec at `path`
    uint32_t spec = 0;       ///< hasSpecs: that spec's index in its layer
    Path mapSource;          ///< the arc's target path at the prim that authored it
    Path mapTarget;          ///< the authoring prim's path, in the parent node's namespace
};

/// Composition's deepest chain of arcs; past it the deeper arcs are left out with a warning.
constexpr int kMaxArcDepth = 128;
/// The most nodes one prim index holds.
constexpr size_t kMaxIndexNodes = 4096;

/// Builds prim indexes over a stage's root layer stack (id `rootStack`).
class PrimIndexer {
public:
    PrimIndexer(LayerStackCache& stacks, CompositionDiagnostics& diagnostics, uint32_t rootStack)
        : stacks_(stacks), diagnostics_(diagnostics), rootStack_(rootStack) {}

    /// The index of the pseudo-root: the root layer stack at "/".
    std::vector<IndexNode> pseudoRoot() const;

    /// The index of the child `name` of the prim whose index is `parent` (in strength order),
    /// strongest node first; `depth` is the child's namespace depth (1 below the pseudo-root).
    std::vector<IndexNode> child(std::span<const IndexNode> parent, const String& name, int depth);

private:
    void expand(std::vector<IndexNode>& nodes, uint32_t n, int depth, std::vector<uint32_t>& pending);
    bool addArcs(std::vector<IndexNode>& nodes, uint32_t n, int depth);
    bool addVariants(std::vector<IndexNode>& nodes, uint32_t n, int depth);
    bool admit(const std::vector<IndexNode>& nodes, uint32_t n, uint32_t stack, const Path& path, const char* what);
    uint32_t push(std::vector<IndexNode>& nodes, IndexNode node);

    LayerStackCache& stacks_;
    CompositionDiagnostics& diagnostics_;
    uint32_t rootStack_;
    std::string pathText_;  ///< the text of a child path being looked up
};

/// The index of the prim spec at node `node`'s path in layer `layer` of its stack `stack`; -1
/// when there is none. The node's strongest spec is known already: only weaker layers are
/// looked up.
int64_t specIndexAt(const LayerStack& stack, const IndexNode& node, size_t layer);
/// The same spec itself; null when there is none.
const PrimSpec* specAt(const LayerStack& stack, const IndexNode& node, size_t layer);

/// `nodes` reordered strongest first (parents remapped); specializes subtrees go last.
std::vector<IndexNode> strengthOrder(const std::vector<IndexNode>& nodes);

/// `path`, authored at node `n`, in the namespace of the index's root; empty when an arc's
/// namespace cannot hold it (a reference maps only paths below its target).
Path mapToRoot(std::span<const IndexNode> nodes, uint32_t n, Path path);

/// True when `path` is `prefix` or lies below it (prims, properties and variant selections).
bool hasPathPrefix(const Path& path, const Path& prefix);
/// `path` with its prefix `from` replaced by `to` (`path` must have that prefix).
Path replacePathPrefix(const Path& path, const Path& from, const Path& to);
/// `path` made absolute against the prim path `anchor` ("../B", "C.attr"); `path` when it is
/// absolute already, empty when it climbs above the root.
Path absolutePath(const Path& path, const Path& anchor);

}  // namespace zr::usd
