/*
 * Builds the prim index of each stage prim as a flat vector of IndexNode, where each node names a
 * site (layer stack id, path) and the position of the node that introduced it. child() copies the
 * parent prim's index and moves every node down to the child name. It then calls addArcs on each
 * node with specs, and addVariants on the nodes that author variant sets, until neither adds a
 * node; admit checks each new arc for cycles, depth and size limits, and repeated sites. Nodes
 * with no opinion at or below them are dropped, and strengthOrder sorts the rest strongest first.
 */
#include "usd/compose/PrimIndex.h"

#include <algorithm>
#include <string>

#include "core/values/Hash.h"

#include "usd/Text.h"
#include "usd/layer/ListOp.h"

namespace zr::usd {

namespace {

// An item of a list edit and the layer (position in its stack) that authored it; two items
// are the same item whatever layer said them.
template <class T>
struct Authored {
    T item;
    uint32_t layer = 0;
    // Compares the item alone, so when the list op matches items, copies authored in different
    // layers count as one.
    bool operator==(const Authored& o) const { return item == o.item; }
};

template <class T>
std::vector<Authored<T>> tag(const LeanVector<T>& items, uint32_t layer) {
    std::vector<Authored<T>> out;
    out.reserve(items.size());
    for (const T& item : items) out.push_back({item, layer});
    return out;
}

// The list edits `field` of the specs at `node` across `stack`, applied weakest first.
template <class T>
std::vector<Authored<T>> composeList(const LayerStack& stack, const IndexNode& node, ListOp<T> PrimArcs::*field) {
    std::vector<Authored<T>> list;
    // Counts down from the last layer, the weakest, to layer 0, so each stronger layer's edits
    // apply over the list built so far; each item keeps the index of the layer that authored it,
    // which addArcs reads to find a reference's layer.
    for (size_t i = stack.layers.size(); i-- > 0;) {
        const PrimSpec* spec = specAt(stack, node, i);
        if (!spec || !spec->arcs) continue;
        const ListOp<T>& op = (*spec->arcs).*field;
        if (!op.hasOpinion()) continue;
        ListOp<Authored<T>> tagged;
        uint32_t layer = uint32_t(i);
        tagged.isExplicit = op.isExplicit;
        tagged.explicitItems = tag(op.explicitItems, layer);
        tagged.added = tag(op.added, layer);
        tagged.prepended = tag(op.prepended, layer);
        tagged.appended = tag(op.appended, layer);
        tagged.deleted = tag(op.deleted, layer);
        tagged.ordered = tag(op.ordered, layer);
        list = tagged.appliedTo(std::move(list));
    }
    return list;
}

// A node for an arc of kind `arc` from node `parent` to `path` in `stack`. `mapTarget` is
// where the arc's target stands in the parent's namespace (empty for variants, which map
// nothing).
IndexNode arcNode(uint32_t stack, const Path& path, const LayerOffset& offset, int32_t parent, ArcType arc, int depth,
                  uint32_t sibling, const Path& mapTarget) {
    IndexNode node;
    node.stack = stack;
    node.path = path;
    node.offset = offset;
    node.parent = parent;
    node.arc = arc;
    node.arcDepth = uint16_t(depth);
    node.sibling = sibling;
    // Variants pass an empty mapTarget, so their nodes keep empty map paths and mapToRoot passes
    // paths through them unchanged.
    if (!mapTarget.empty()) {
        node.mapSource = path;
        node.mapTarget = mapTarget;
    }
    return node;
}

// These names appear in warnings; admit also tests for the exact text "variant" to skip its cycle
// check.
const char* arcName(ArcType arc) {
    switch (arc) {
        case ArcType::Root: return "local";
        case ArcType::Inherit: return "inherit";
        case ArcType::Variant: return "variant";
        case ArcType::Reference: return "reference";
        case ArcType::Payload: return "payload";
        case ArcType::Specialize: return "specializes";
    }
    return "";
}

}  // namespace

int64_t specIndexAt(const LayerStack& stack, const IndexNode& node, size_t layer) {
    // Layers stronger than specLayer (lower index) are known to hold no spec and answer -1 without
    // a lookup; specLayer answers the cached index, and weaker layers search by path.
    if (!node.hasSpecs || layer < node.specLayer) return -1;
    return layer == node.specLayer ? int64_t(node.spec) : stack.layers[layer].layer->find(node.path);
}

const PrimSpec* specAt(const LayerStack& stack, const IndexNode& node, size_t layer) {
    const int64_t spec = specIndexAt(stack, node, layer);
    return spec < 0 ? nullptr : &stack.layers[layer].layer->prims()[size_t(spec)];
}

// ---- Paths ------------------------------------------------------------------------------

bool hasPathPrefix(const Path& path, const Path& prefix) {
    std::string_view text = view(path.text()), start = view(prefix.text());
    // An empty prefix matches nothing, and the text must begin with the prefix's text.
    if (start.empty() || text.substr(0, start.size()) != start) return false;
    if (text.size() == start.size() || start == "/") return true;
    char next = text[start.size()];
    // A match must end on a boundary: "/AB" against "/A" fails on 'B', while "/A/B", "/A.x" and
    // "/A{v=x}" pass; after a selection such as "/A{v=x}", a name like "/A{v=x}B" continues it.
    return next == '/' || next == '.' || next == '{' || start.back() == '}';
}

Path replacePathPrefix(const Path& path, const Path& from, const Path& to) {
    // `rest` is what follows `from`: for "/A/B/C" with from "/A" and to "/X", rest is "/B/C" and
    // the result is "/X/B/C"; with to "/" the leading slash is dropped, giving "/B/C".
    std::string_view rest = view(path.text()).substr(from.text().len());
    if (rest.empty()) return to;
    // From the root, rest has no leading slash ("/A/B" gives "A/B"), so one is inserted after
    // `to`; root to root keeps the path as it is.
    if (from.isRoot()) return Path::parse(to.isRoot() ? path.text() : to.text() + "/" + toString(rest));
    if (to.isRoot() && rest.front() == '/') rest.remove_prefix(1);
    if (to.isRoot()) return Path::parse(String("/") + toString(rest));
    return Path::parse(to.text() + toString(rest));
}

Path absolutePath(const Path& path, const Path& anchor) {
    if (path.empty() || path.isAbsolute()) return path;
    std::string_view rest = view(path.text());
    Path base = anchor.stripVariantSelections();
    // Each leading ".." climbs one prim from the anchor without its variant selections: "../B" at
    // "/A/C" gives "/A/B", and climbing past "/" gives an empty path.
    while (rest.substr(0, 2) == "..") {
        if (base.empty() || base.isRoot()) return Path();
        base = base.parent();
        rest.remove_prefix(2);
        if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    }
    if (rest.empty()) return base;
    // A rest starting with '.' names a property and is joined with no slash: ".attr" at "/A" gives
    // "/A.attr".
    if (rest.front() == '.') return Path::parse(base.text() + toString(rest));
    return Path::parse(base.isRoot() ? String("/") + toString(rest) : base.text() + "/" + toString(rest));
}

Path mapToRoot(std::span<const IndexNode> nodes, uint32_t n, Path path) {
    // Walks from `n` up through the parents and stops at the root node, which maps nothing; each
    // arc whose mapSource is a prefix of the path rewrites it into its parent's namespace, and
    // other paths go up unchanged.
    for (int32_t at = int32_t(n); at >= 0 && !path.empty(); at = nodes[at].parent) {
        const IndexNode& node = nodes[at];
        if (node.parent < 0) break;
        // Paths below the arc's target move to the authoring prim; others (global classes,
        // shared looks) keep their path, as the root maps to itself.
        if (!node.mapSource.empty() && hasPathPrefix(path, node.mapSource))
            path = replacePathPrefix(path, node.mapSource, node.mapTarget);
    }
    return path;
}

// ---- Strength order ---------------------------------------------------------------------

std::vector<IndexNode> strengthOrder(const std::vector<IndexNode>& nodes) {
    size_t count = nodes.size();
    if (count <= 1) return nodes;  // most prims: the local node alone
    std::vector<std::vector<uint32_t>> kids(count);
    for (uint32_t i = 1; i < count; ++i) kids[size_t(nodes[i].parent)].push_back(i);
    // Siblings sort by arc kind in enum order (inherit, variant, reference, payload, specializes),
    // then by deeper authoring prim first, then by list position; stable_sort keeps vector order
    // for full ties.
    for (std::vector<uint32_t>& list : kids)
        std::stable_sort(list.begin(), list.end(), [&](uint32_t a, uint32_t b) {
            const IndexNode &x = nodes[a], &y = nodes[b];
            if (x.arc != y.arc) return x.arc < y.arc;
            if (x.arcDepth != y.arcDepth) return x.arcDepth > y.arcDepth;
            return x.sibling < y.sibling;
        });
    std::vector<uint32_t> order, late;
    std::vector<char> special(count, 0);
    // A depth-first walk from node 0 with an explicit stack, pushing children in reverse so the
    // strongest pops next. Example: root 0 with sorted children inherit 3, reference 1 (parent of
    // 4) and specializes 2 gives 0, 3, 1, 4, with 2 moved to `late`.
    std::vector<uint32_t> todo{0};
    while (!todo.empty()) {
        uint32_t n = todo.back();
        todo.pop_back();
        // A parent always pops before its children, so its flag is set when a child reads it; a
        // specializes node and everything under it are deferred.
        special[n] = nodes[n].arc == ArcType::Specialize || (nodes[n].parent >= 0 && special[size_t(nodes[n].parent)]);
        (special[n] ? late : order).push_back(n);
        for (auto it = kids[n].rbegin(); it != kids[n].rend(); ++it) todo.push_back(*it);
    }
    // Deferred subtrees follow all other nodes in their own preorder, so every parent still
    // precedes its children.
    order.insert(order.end(), late.begin(), late.end());
    std::vector<int32_t> position(count, -1);
    for (size_t i = 0; i < order.size(); ++i) position[order[i]] = int32_t(i);
    std::vector<IndexNode> out;
    out.reserve(count);
    for (uint32_t old : order) {
        IndexNode node = nodes[old];
        // Parents are remapped to their new positions; child() relies on parents preceding
        // children in this output.
        node.parent = node.parent < 0 ? -1 : position[size_t(node.parent)];
        out.push_back(std::move(node));
    }
    return out;
}

// ---- Building ---------------------------------------------------------------------------

std::vector<IndexNode> PrimIndexer::pseudoRoot() const {
    IndexNode root;
    root.stack = rootStack_;
    root.path = Path::root();
    root.hasSpecs = true;  // every layer holds the pseudo-root as its spec 0
    return {root};
}

uint32_t PrimIndexer::push(std::vector<IndexNode>& nodes, IndexNode node) {
    // Asks the node's stack for the strongest layer with a spec at the path, filling specLayer and
    // spec for specIndexAt.
    node.hasSpecs = stacks_.stack(node.stack).findSpec(node.path, node.specLayer, node.spec);
    nodes.push_back(std::move(node));
    return uint32_t(nodes.size() - 1);
}

bool PrimIndexer::admit(const std::vector<IndexNode>& nodes, uint32_t n, uint32_t stack, const Path& path,
                        const char* what) {
    // Ends as the number of nodes from `n` up to the root inclusive (n = 0 gives 1); variants skip
    // the cycle test but are still counted.
    int depth = 0;
    // A variant lies inside its own prim by design; other arcs may not reach a site they come
    // from, nor its namespace ancestors or descendants (variant selections aside).
    bool variant = std::string_view(what) == "variant";
    Path plain = path.stripVariantSelections();
    for (int32_t at = int32_t(n); at >= 0; at = nodes[size_t(at)].parent, ++depth) {
        const IndexNode& node = nodes[size_t(at)];
        if (variant || node.stack != stack) continue;
        Path nodePlain = node.path.stripVariantSelections();
        // The test runs both ways on paths without selections and only within one stack, so a new
        // site at, above or below any ancestor's site, such as /A reaching /A/B, is refused.
        if (hasPathPrefix(plain, nodePlain) || hasPathPrefix(nodePlain, plain)) {
            diagnostics_.warning(String::format("Composition cycle: the %s of <%s> to <%s> in %s leads back to <%s>; "
                                                "the arc is left out",
                                                what, nodes[n].path.text().buf(), path.text().buf(),
                                                stacks_.stack(stack).root().identifier().buf(), node.path.text().buf()));
            return false;
        }
    }
    if (depth >= kMaxArcDepth) {
        diagnostics_.warning(String::format("Composition arcs nest deeper than %d levels at <%s>; the deeper arcs "
                                            "are left out",
                                            kMaxArcDepth, nodes[0].path.text().buf()));
        return false;
    }
    if (nodes.size() >= kMaxIndexNodes) {
        diagnostics_.warning(String::format("More than %zu composition arcs meet at <%s>; the others are left out",
                                            kMaxIndexNodes, nodes[0].path.text().buf()));
        return false;
    }
    // The same site reached twice adds no opinion.
    for (const IndexNode& node : nodes)
        if (node.stack == stack && node.path == path) return false;
    return true;
}

bool PrimIndexer::addArcs(std::vector<IndexNode>& nodes, uint32_t n, int depth) {
    {
        // Most specs author no arc at all.
        const LayerStack& stack = stacks_.stack(nodes[n].stack);
        bool anyArcs = false;
        // Scans layers until a spec at this node carries an arcs block; with none there are no
        // variant sets either, so false ends the work for this node.
        for (size_t layer = 0; layer < stack.layers.size() && !anyArcs; ++layer)
            if (const PrimSpec* spec = specAt(stack, nodes[n], layer)) anyArcs = spec->arcs != nullptr;
        if (!anyArcs) return false;
    }
    // A copy, not a reference: push appends to `nodes` and may move its storage.
    const IndexNode node = nodes[n];
    const LayerStack& stack = stacks_.stack(node.stack);
    Path primPath = node.path.stripVariantSelections();

    // Inherits and specializes: classes of the same layer stack; a class named across a
    // reference is looked up in the root layer stack too, at its path there (so a shot's
    // opinions on a class reach the instances of the class inside referenced assets).
    for (ArcType arc : {ArcType::Inherit, ArcType::Specialize}) {
        auto classes = composeList(stack, node, arc == ArcType::Inherit ? &PrimArcs::inherits : &PrimArcs::specializes);
        for (uint32_t i = 0; i < classes.size(); ++i) {
            // Class paths may be relative to the prim, read without variant selections; the root
            // and non-prim paths are skipped without a warning.
            Path cls = absolutePath(classes[i].item, primPath);
            if (cls.empty() || !cls.isPrimPath() || cls.isRoot()) continue;
            if (stack.hasSpec(cls) && admit(nodes, n, node.stack, cls, arcName(arc)))
                push(nodes, arcNode(node.stack, cls, node.offset, int32_t(n), arc, depth, i, node.path));
            // The class path carried up to the root's namespace; if the root stack holds a spec
            // there, it also becomes a child of node 0, mapped to node 0's path and using its
            // offset.
            Path implied = mapToRoot(nodes, n, cls);
            // In the root stack an unmoved path is the local class handled just above, so it is
            // not added twice.
            if (node.stack == rootStack_ && implied == cls) continue;
            if (implied.empty() || !stacks_.stack(rootStack_).hasSpec(implied)) continue;
            if (!admit(nodes, 0, rootStack_, implied, arcName(arc))) continue;
            push(nodes, arcNode(rootStack_, implied, nodes[0].offset, 0, arc, depth, i, nodes[0].path));
        }
    }

    // References and payloads (payloads are always loaded).
    for (ArcType arc : {ArcType::Reference, ArcType::Payload}) {
        auto refs = composeList(stack, node, arc == ArcType::Reference ? &PrimArcs::references : &PrimArcs::payloads);
        for (uint32_t i = 0; i < refs.size(); ++i) {
            const Reference& ref = refs[i].item;
            // The layer that authored this item, known from composeList's tag; it anchors the
            // asset lookup and supplies its offset.
            const LayerStackEntry& authoredIn = stack.layers[refs[i].layer];
            uint32_t target = node.stack;
            Path targetPath = ref.primPath;
            const char* what = arcName(arc);
            // Without an asset path the arc targets a prim in the node's own stack; with one, the
            // asset's layer chooses the stack, and an empty prim path falls back to that layer's
            // default prim.
            if (!ref.assetPath.isEmpty()) {
                std::shared_ptr<Layer> layer = stacks_.layerFor(
                    ref.assetPath, *authoredIn.layer, String::format("%s of <%s>", what, primPath.text().buf()));
                if (!layer) continue;
                target = stacks_.stackOf(layer);
                if (targetPath.empty()) {
                    String name = layer->defaultPrim();
                    if (name.isEmpty() || !Path::isValidPrimName(view(name))) {
                        diagnostics_.warning(String::format("The %s of <%s> names @%s@, which has no default prim; the "
                                                            "arc is left out",
                                                            what, primPath.text().buf(), ref.assetPath.buf()));
                        continue;
                    }
                    targetPath = Path::root().child(name);
                }
            }
            // A relative prim path resolves against the authoring prim; the result must be a prim
            // path below the root, not a variant selection, with a spec in the target stack.
            targetPath = absolutePath(targetPath, primPath);
            const LayerStack& targetStack = stacks_.stack(target);
            if (targetPath.empty() || !targetPath.isPrimPath() || targetPath.isRoot() ||
                targetPath.isVariantSelectionPath()) {
                diagnostics_.warning(String::format("The %s of <%s> does not name a prim; the arc is left out", what,
                                                    primPath.text().buf()));
                continue;
            }
            if (!targetStack.hasSpec(targetPath)) {
                diagnostics_.warning(String::format("Unresolved %s prim path <%s> in %s (the %s of <%s>)", what,
                                                    targetPath.text().buf(), targetStack.root().identifier().buf(),
                                                    what, primPath.text().buf()));
                continue;
            }
            if (!admit(nodes, n, target, targetPath, what)) continue;
            // Chains the reference's own offset, then the authoring layer's offset in its stack,
            // then the node's offset to stage time, in that order.
            LayerOffset offset = ref.layerOffset.then(authoredIn.offset).then(node.offset);
            push(nodes, arcNode(target, targetPath, offset, int32_t(n), arc, depth, i, node.path));
        }
    }
    // True tells child() that this node authors variant sets and needs addVariants once the arcs
    // are done.
    return !composeList(stack, node, &PrimArcs::variantSetNames).empty();
}

bool PrimIndexer::addVariants(std::vector<IndexNode>& nodes, uint32_t n, int depth) {
    const IndexNode node = nodes[n];
    const LayerStack& stack = stacks_.stack(node.stack);
    auto sets = composeList(stack, node, &PrimArcs::variantSetNames);
    // Computed once, so selections are sought among the nodes present when the call begins,
    // strongest node and strongest layer first.
    std::vector<IndexNode> ordered = strengthOrder(nodes);
    bool added = false;
    for (uint32_t i = 0; i < sets.size(); ++i) {
        const String& set = sets[i].item;
        // The strongest selection anywhere in the index; none means no variant applies.
        String selection;
        bool found = false;
        for (const IndexNode& site : ordered) {
            if (site.inert || !site.hasSpecs) continue;
            const LayerStack& siteStack = stacks_.stack(site.stack);
            for (size_t layer = 0; layer < siteStack.layers.size(); ++layer) {
                const PrimSpec* spec = specAt(siteStack, site, layer);
                if (!spec || !spec->arcs) continue;
                for (const auto& [key, value] : spec->arcs->variantSelections)
                    if (key == set) {
                        selection = value;
                        found = true;
                        break;
                    }
                if (found) break;
            }
            if (found) break;
        }
        // An empty value counts the same as no selection, and the set is skipped.
        if (selection.isEmpty()) continue;
        Path path = node.path.variantSelection(set, selection);
        // The variant spec must exist in this node's stack; admitting it as "variant" skips the
        // cycle test but keeps the limits and the repeated-site check.
        if (!stack.hasSpec(path) || !admit(nodes, n, node.stack, path, "variant")) continue;
        push(nodes, arcNode(node.stack, path, node.offset, int32_t(n), ArcType::Variant, depth, i, Path()));
        added = true;
    }
    return added;
}

std::vector<IndexNode> PrimIndexer::child(std::span<const IndexNode> parent, const String& name, int depth) {
    // Copied in the parent's order, so every parent index stays valid.
    std::vector<IndexNode> nodes(parent.begin(), parent.end());
    std::string& text = pathText_;
    for (IndexNode& node : nodes) {
        // Looked up by text first: where a spec stands, the node takes that spec's path
        // rather than making its own.
        const std::string_view at = view(node.path.text()), child = view(name);
        text.assign(at);
        // No slash follows the root or a variant selection: "/" plus "B" gives "/B", and "/A{v=x}"
        // plus "B" gives "/A{v=x}B".
        if (!node.path.isRoot() && !node.path.isVariantSelectionPath()) text += '/';
        text += child;
        const LayerStack& stack = stacks_.stack(node.stack);
        node.hasSpecs = !node.inert && stack.findSpecText(text, zr::hash(text.data(), text.size()), node.specLayer, node.spec);
        // A found spec lends its stored path; otherwise the path is built with child().
        node.path = node.hasSpecs ? stack.layers[node.specLayer].layer->prims()[node.spec].path : node.path.child(name);
    }
    // Arcs first, all the way down; then variants, whose selections may come from any node,
    // and whose variant specs may author more arcs and nested variant sets.
    std::vector<uint32_t> owners;
    size_t next = 0, ownersDone = 0;
    for (;;) {
        // `next` also reaches nodes pushed during this loop, so arc targets get their own arcs;
        // nodes whose addArcs answers true wait as owners for variants.
        for (; next < nodes.size(); ++next)
            if (nodes[next].hasSpecs && !nodes[next].inert && addArcs(nodes, uint32_t(next), depth))
                owners.push_back(uint32_t(next));
        // Stops once a pass finds no new owner; otherwise the pending owners get their variants,
        // and the next pass expands the new variant nodes.
        if (ownersDone == owners.size()) break;
        while (ownersDone < owners.size()) addVariants(nodes, owners[ownersDone++], depth);
    }
    // Nodes with no opinion here or below are dropped: no spec below them can exist.
    std::vector<char> keep(nodes.size(), 0);
    keep[0] = 1;
    // Walks backward, relying on each parent preceding its children: a node with specs, or with a
    // kept descendant, keeps itself and its parent. A specless reference whose inherit child has
    // specs stays; a specless leaf goes.
    for (size_t i = nodes.size(); i-- > 1;)
        if (keep[i] || nodes[i].hasSpecs) keep[size_t(nodes[i].parent)] = keep[i] = 1;
    // Compacts only when something was dropped; a kept node's parent is also kept and comes
    // earlier, so its new position is known when read.
    if (std::find(keep.begin(), keep.end(), 0) != keep.end()) {
        std::vector<int32_t> position(nodes.size(), -1);
        std::vector<IndexNode> kept;
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (!keep[i]) continue;
            position[i] = int32_t(kept.size());
            IndexNode node = std::move(nodes[i]);
            node.parent = node.parent < 0 ? -1 : position[size_t(node.parent)];
            kept.push_back(std::move(node));
        }
        nodes = std::move(kept);
    }
    if (nodes.size() <= 1) return nodes;
    return strengthOrder(nodes);
}

}  // namespace zr::usd
