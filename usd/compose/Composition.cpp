#include "usd/compose/Composition.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_set>

#include "usd/Diagnostics.h"
#include "usd/Text.h"

namespace zr::usd {

namespace {

// The strongest authored bool metadata `key` among `sites`; `fallback` when none.
bool strongestBool(std::span<const PrimSite> sites, std::string_view key, bool fallback) {
    for (const PrimSite& site : sites)
        if (const Value* value = site.primSpec().metadata.find(key))
            if (const bool* flag = value->get<bool>()) return *flag;
    return fallback;
}

// The names of a prim's children: weakest site first, each site's names appended when new,
// then that site's `reorder nameChildren` applied.
std::vector<String> childNames(std::span<const PrimSite> sites) {
    std::vector<String> names;
    std::unordered_set<std::string_view> seen;
    for (size_t i = sites.size(); i-- > 0;) {
        const PrimSpec& spec = sites[i].primSpec();
        for (uint32_t child : spec.children) {
            const String& name = sites[i].layer->prims()[child].name;
            if (seen.insert(view(name)).second) names.push_back(name);
        }
        if (spec.hasNameChildrenOrder && !spec.nameChildrenOrder.empty()) {
            ListOp<String> order;
            order.set(ListOpKind::Reorder, spec.nameChildrenOrder);
            names = order.appliedTo(std::move(names));
        }
    }
    return names;
}

// What instances must share to share a prototype: every arc of their index that gives
// opinions (kind, layer stack, path, offset), variant selections included as the variant
// nodes' paths.
std::string instanceKey(std::span<const IndexNode> nodes) {
    std::string key;
    for (size_t i = 1; i < nodes.size(); ++i) {
        const IndexNode& node = nodes[i];
        if (node.inert || !node.hasSpecs) continue;
        key += char('0' + int(node.arc));
        key += std::to_string(node.stack);
        key += ':';
        key += view(node.path.text());
        key += '@';
        key += std::to_string(node.offset.offset);
        key += '*';
        key += std::to_string(node.offset.scale);
        key += '|';
    }
    return key;
}

class Composer {
public:
    Composer(const std::shared_ptr<Layer>& root, LayerSource& source, Diagnostics& diagnostics,
             const CompositionLimits& limits)
        : diagnostics_(diagnostics),
          stacks_(source, diagnostics_),
          rootStack_(stacks_.stackOf(root)),
          indexer_(stacks_, diagnostics_, rootStack_),
          limits_(limits) {}

    std::shared_ptr<Composition> run();

private:
    void process(uint32_t prim);
    bool setPlainIndex(uint32_t prim);
    void setIndex(uint32_t prim, std::vector<IndexNode> nodes);
    uint32_t addPrim(ComposedPrim prim);
    bool makePrototypes();

    CompositionDiagnostics diagnostics_;
    LayerStackCache stacks_;
    uint32_t rootStack_;
    PrimIndexer indexer_;
    CompositionLimits limits_;
    std::shared_ptr<Composition> out_ = std::make_shared<Composition>();
    std::vector<uint32_t> instances_;  ///< instances found since prototypes were last made
    std::map<std::string, uint32_t> prototypeByKey_;
    /// By prim: its entry in the layer of its parent's one site, when that site alone named the
    /// children (kNoSpec otherwise).
    std::vector<uint32_t> specOfChild_;
    static constexpr uint32_t kNoSpec = 0xFFFFFFFFu;
    bool tooMany_ = false;
};

// The index of a prim whose parent's index is one plain node of a one-layer stack and whose own
// entry there authors no arc: that node moved down to the prim's entry, built in place. Most prims
// of a large stage are such; false (nothing done) for the others.
bool Composer::setPlainIndex(uint32_t index) {
    Composition& c = *out_;
    ComposedPrim& prim = c.prims[index];
    const uint32_t spec = index < specOfChild_.size() ? specOfChild_[index] : kNoSpec;
    if (spec == kNoSpec || prim.isPrototype) return false;
    const ComposedPrim& parent = c.prims[prim.parent];
    if (parent.nodeCount != 1 || parent.siteCount != 1) return false;
    const IndexNode& parentNode = c.nodes[parent.firstNode];
    const PrimSite& parentSite = c.sites[parent.firstSite];
    const LayerStack& stack = stacks_.stack(parentNode.stack);
    if (parentNode.inert || parentNode.parent >= 0 || stack.layers.size() != 1) return false;
    const PrimSpec& childSpec = parentSite.layer->prims()[spec];
    if (childSpec.arcs) return false;
    prim.firstNode = uint32_t(c.nodes.size());
    prim.nodeCount = 1;
    prim.firstSite = uint32_t(c.sites.size());
    prim.siteCount = 1;
    c.sites.push_back({parentSite.layer, spec, 0, stack.layers[0].offset.then(parentNode.offset)});
    // The parent's node is copied straight into the table (room is made first, so that it
    // stays where it is): a node holds several paths, and each copy of one costs.
    if (c.nodes.size() == c.nodes.capacity()) c.nodes.reserve(2 * c.nodes.size());
    IndexNode& node = c.nodes.emplace_back(c.nodes[parent.firstNode]);
    node.path = childSpec.path;
    node.hasSpecs = true;
    node.specLayer = 0;
    node.spec = spec;
    return true;
}

uint32_t Composer::addPrim(ComposedPrim prim) {
    uint32_t index = uint32_t(out_->prims.size());
    out_->prims.push_back(std::move(prim));
    return index;
}

void Composer::setIndex(uint32_t index, std::vector<IndexNode> nodes) {
    Composition& c = *out_;
    ComposedPrim& prim = c.prims[index];
    prim.firstNode = uint32_t(c.nodes.size());
    prim.nodeCount = uint32_t(nodes.size());
    prim.firstSite = uint32_t(c.sites.size());
    for (uint32_t n = 0; n < nodes.size(); ++n) {
        IndexNode& node = nodes[n];
        if (node.inert || !node.hasSpecs) continue;
        const LayerStack& stack = stacks_.stack(node.stack);
        for (size_t layer = 0; layer < stack.layers.size(); ++layer) {
            const int64_t spec = specIndexAt(stack, node, layer);
            if (spec < 0) continue;
            const LayerStackEntry& entry = stack.layers[layer];
            c.sites.push_back({entry.layer.get(), uint32_t(spec), n, entry.offset.then(node.offset)});
            node.path = entry.layer->prims()[size_t(spec)].path;  // the same text: share the layer prim's
        }
    }
    prim.siteCount = uint32_t(c.sites.size() - prim.firstSite);
    for (IndexNode& node : nodes) c.nodes.push_back(std::move(node));
}

void Composer::process(uint32_t index) {
    Composition& c = *out_;
    if (index != 0 && !c.prims[index].isPrototype && !setPlainIndex(index)) {
        const ComposedPrim& parent = c.prims[c.prims[index].parent];
        std::vector<IndexNode> nodes = indexer_.child(c.nodesOf(c.prims[index].parent), c.prims[index].name,
                                                      int(parent.depth) + 1);
        setIndex(index, std::move(nodes));
    }
    std::span<const PrimSite> sites = c.sitesOf(index);
    ComposedPrim& prim = c.prims[index];
    if (prim.path.empty()) {
        // Outside prototypes a prim stands where its index's root node does (one path text
        // serves both); inside, the root node is the instance's.
        const ComposedPrim& parent = c.prims[prim.parent];
        prim.path = parent.inPrototype || parent.isPrototype ? parent.path.child(prim.name) : c.nodes[prim.firstNode].path;
    }

    // Composed fields: def over over, the strongest type name, flags.
    prim.specifier = Specifier::Over;
    for (const PrimSite& site : sites)
        if (site.primSpec().specifier != Specifier::Over) {
            prim.specifier = site.primSpec().specifier;
            break;
        }
    for (const PrimSite& site : sites)
        if (!site.primSpec().typeName.isEmpty()) {
            prim.typeName = site.primSpec().typeName;
            break;
        }
    if (index == 0) {
        prim.specifier = Specifier::Def;
        prim.defined = true;
    } else {
        const ComposedPrim& parent = c.prims[prim.parent];
        bool parentDefined = parent.defined || parent.isPrototype;
        prim.defined = prim.specifier != Specifier::Over && (parentDefined || prim.isPrototype);
        prim.abstract = prim.specifier == Specifier::Class || (!prim.isPrototype && parent.abstract);
        prim.active = strongestBool(sites, "active", true);
        if (!prim.isPrototype) prim.inPrototype = parent.inPrototype;
    }
    if (!prim.active) return;  // the descendants of an inactive prim are not composed

    // Native instancing: an instanceable prim with at least one arc shows its prototype's
    // children instead of its own.
    if (index != 0 && !prim.isPrototype && strongestBool(sites, "instanceable", false)) {
        std::span<const IndexNode> nodes = c.nodesOf(index);
        bool hasArc = std::any_of(nodes.begin() + 1, nodes.end(),
                                  [](const IndexNode& node) { return !node.inert && node.hasSpecs; });
        if (hasArc) {
            prim.instance = true;
            instances_.push_back(index);
            return;
        }
    }

    // One layer opinion without reordering: its children, whose names a layer never repeats,
    // each with its entry in that layer.
    const PrimSpec* only = sites.size() == 1 && !sites[0].primSpec().hasNameChildrenOrder ? &sites[0].primSpec() : nullptr;
    std::vector<String> names;
    if (!only) names = childNames(sites);
    const size_t count = only ? only->children.size() : names.size();
    if (count == 0) return;
    if (c.prims.size() + count > limits_.maxPrims) {
        if (!tooMany_)
            diagnostics_.warning(String::format("The stage holds more than %zu prims; the rest are left out",
                                                limits_.maxPrims));
        tooMany_ = true;
        return;
    }
    uint16_t depth = uint16_t(std::min<int>(prim.depth + 1, 65535));
    uint32_t first = uint32_t(c.prims.size());
    if (only) specOfChild_.resize(first + count, kNoSpec);
    for (size_t i = 0; i < count; ++i) {
        // Its path is set as it is composed.
        if (only) {
            const uint32_t spec = only->children[i];
            c.prims.emplace_back(sites[0].layer->prims()[spec].name, index, depth);
            specOfChild_[first + i] = spec;
        } else {
            c.prims.emplace_back(names[i], index, depth);
        }
    }
    c.prims[index].firstChild = first;
    c.prims[index].childCount = uint32_t(count);
}

bool Composer::makePrototypes() {
    if (instances_.empty()) return false;
    Composition& c = *out_;
    std::vector<uint32_t> round = std::move(instances_);
    instances_.clear();
    std::sort(round.begin(), round.end(), [&](uint32_t a, uint32_t b) { return c.prims[a].path < c.prims[b].path; });
    for (uint32_t instance : round) {
        std::string key = instanceKey(c.nodesOf(instance));
        auto found = prototypeByKey_.find(key);
        if (found != prototypeByKey_.end()) {
            c.prims[instance].prototype = found->second;
            continue;
        }
        if (c.prims.size() >= limits_.maxPrims) {
            // No room for another prototype: the instance stays without children.
            if (!tooMany_)
                diagnostics_.warning(String::format("The stage holds more than %zu prims; the rest are left out",
                                                    limits_.maxPrims));
            tooMany_ = true;
            c.prims[instance].instance = false;
            continue;
        }
        uint32_t number = uint32_t(c.prototypes.size() + 1);
        ComposedPrim prototype;
        prototype.name = String::format("__Prototype_%u", number);
        prototype.path = Path::root().child(prototype.name);
        prototype.parent = 0;
        prototype.depth = 1;
        prototype.isPrototype = true;
        prototype.inPrototype = number;
        std::span<const IndexNode> source = c.nodesOf(instance);
        std::vector<IndexNode> nodes(source.begin(), source.end());
        // The instance's own opinions are not the prototype's.
        nodes[0].inert = true;
        nodes[0].hasSpecs = false;
        Path rootPath = nodes[0].path;
        uint32_t index = addPrim(std::move(prototype));
        setIndex(index, std::move(nodes));
        c.prototypes.push_back(index);
        c.prototypeRoots.emplace_back(rootPath, c.prims[index].path);
        prototypeByKey_.emplace(std::move(key), index);
        c.prims[instance].prototype = index;
    }
    return true;
}

std::shared_ptr<Composition> Composer::run() {
    Composition& c = *out_;
    // Room for a prim per prim entry of the root layer stack: most stages compose about that many,
    // and the tables then grow without copying their entries over and over.
    size_t specs = 0;
    for (const LayerStackEntry& entry : stacks_.stack(rootStack_).layers) specs += entry.layer->prims().size();
    c.prims.reserve(std::min(specs, limits_.maxPrims));
    c.nodes.reserve(c.prims.capacity());
    c.sites.reserve(c.prims.capacity());
    ComposedPrim pseudoRoot;
    pseudoRoot.path = Path::root();
    addPrim(std::move(pseudoRoot));
    setIndex(0, indexer_.pseudoRoot());
    // Breadth first: the stage's namespace, then the prototypes of the instances found in it,
    // then those of instances nested in prototypes, round after round.
    for (uint32_t next = 0;;) {
        while (next < c.prims.size()) process(next++);
        if (!makePrototypes()) break;
    }
    // Paths are looked up once the prims hold their final path texts.
    c.byPath.reserve(uint32_t(c.prims.size()));
    for (const ComposedPrim& prim : c.prims)
        c.byPath.add(prim.path, [&](uint32_t n) -> const Path& { return c.prims[n].path; });
    for (size_t i = 0; i < stacks_.size(); ++i)
        for (const LayerStackEntry& entry : stacks_.stack(uint32_t(i)).layers) c.layers.push_back(entry.layer);
    std::sort(c.layers.begin(), c.layers.end());
    c.layers.erase(std::unique(c.layers.begin(), c.layers.end()), c.layers.end());
    return out_;
}

}  // namespace

Path Composition::mapToStage(uint32_t prim, const PrimSite& site, const Path& path) const {
    Path absolute = absolutePath(path, site.primSpec().path);
    if (absolute.empty()) return absolute;
    Path mapped = mapToRoot(nodesOf(prim), site.node, absolute);
    uint32_t number = prims[prim].inPrototype;
    if (number && !mapped.empty()) {
        const auto& [from, to] = prototypeRoots[number - 1];
        if (hasPathPrefix(mapped, from)) mapped = replacePathPrefix(mapped, from, to);
    }
    return mapped;
}

std::shared_ptr<Composition> compose(const std::shared_ptr<Layer>& root, LayerSource& source, Diagnostics& diagnostics,
                                     const CompositionLimits& limits) {
    Composer composer(root, source, diagnostics, limits);
    return composer.run();
}

}  // namespace zr::usd
