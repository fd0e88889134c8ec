// The scene's node table: the node list (creation order, holding the scene's reference on each
// node), the node map (name to node), the removed-node store kept for undo, and the name index
// that keeps names unique.

#include <algorithm>
#include <utility>
#include <vector>

#include "core/platform/Log.h"
#include "core/platform/LogProgress.h"
#include "kesto_sdk/api/Iterators.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/nodes/InputPath.h"
#include "kesto_sdk/nodes/NodeHooks.h"
#include "kesto_sdk/nodes/NodeIterator.h"
#include "kesto_sdk/nodes/NodeTypeTests.h"
#include "kesto_sdk/scene/NodeOrder.h"
#include "kesto_sdk/scene/Scene.h"
#include "kesto_sdk/scene/SceneReserve.h"
#include "kesto_sdk/scene/UndoMarkers.h"
#include "kesto_sdk/scene/UndoTexts.h"

namespace zr::kesto_sdk::impl {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;
using INode = interfaces::INode;

// Holds one reference on each node for a walk in which callbacks may release them.
struct HeldNodes {
    explicit HeldNodes(const ds::Vector<INode*>& list) : nodes(list) {
        for (INode* n : nodes) n->incRef();
    }
    ~HeldNodes() {
        for (INode* n : nodes) n->decRef();
    }
    HeldNodes(const HeldNodes&) = delete;
    HeldNodes& operator=(const HeldNodes&) = delete;
    ds::Vector<INode*> nodes;
};

// Holds one reference on one node for a walk in which callbacks may release it.
struct HeldNode {
    explicit HeldNode(INode* held) : node(held) { node->incRef(); }
    ~HeldNode() { node->decRef(); }
    HeldNode(const HeldNode&) = delete;
    HeldNode& operator=(const HeldNode&) = delete;
    INode* node;
};

// "Remove 3 nodes" / "Restore 1 node": a group text with its count.
String countText(const char* format, uint64_t count) {
    return String::format(format, static_cast<unsigned long long>(count), count == 1 ? "" : "s");
}

bool quietAboutRenaming(const String& type) {
    static const StringVector types{"impactInfo", "defaultUVs", "namedUV"};
    return types.contains(type);
}

// Clears both scene links of a node the scene lets go of, so that a node a host still holds
// never reaches a scene that is gone.
void detach(INode* node) {
    const NodeHooks* hooks = nodeHooks();
    if (hooks && hooks->detach) hooks->detach(node, true);
}

// A node out of the table refuses writes: they would reach nothing a host can render or save.
void markRemoved(INode* node, bool removed) {
    const NodeHooks* hooks = nodeHooks();
    if (hooks && hooks->markRemoved) hooks->markRemoved(node, removed);
}

}  // namespace

// ---- Names ----

String Scene::uniqueName(String name, const String& type, bool* nameChanged) {
    Lock lock(m_nodeMutex);
    return uniqueNameLocked(std::move(name), type, nameChanged);
}

String Scene::uniqueNameLocked(String name, const String& type, bool* nameChanged, bool listedNext) {
    if (name.isEmpty()) name = type;
    if (loading) {
        // Names read from a file stay as written, but a second node of one name would hide the
        // first: the later one is numbered like a created node.
        if (!m_nodeMap.contains(name)) return name;
        const String taken = name;
        name = takeName(name, false);
        logWarning("Cannot create node with duplicate name '%s', using '%s' instead.", taken.buf(), name.buf());
        return name;
    }
    if (!name.isSimpleCID()) {
        const String fixed = name.toSimpleCID("unnamed");
        logWarning("Cannot create node with illegal name '%s', using '%s' instead.", name.buf(), fixed.buf());
        name = fixed;
        if (nameChanged) *nameChanged = true;
    }
    const String requested = name;
    name = takeName(name, listedNext);
    if (name != requested && isDevMode() && !quietAboutRenaming(type))
        logWarning("Scene %llu: create '%s' (auto-named from '%s').", static_cast<unsigned long long>(m_id),
                   name.buf(), requested.buf());
    if (cloning && name != requested) m_cloneNames.set(requested, name);
    return name;
}

String Scene::takeName(const String& name, bool listedNext) {
    String base;
    uint64_t suffix = 0;
    name.splitSeq(base, suffix);
    // A name without digits that the table lists at once is not filed while free: the table's
    // map says it is taken, and every check of the index asks the map too. A scene of 100k
    // distinct names then keeps no index entry for them.
    const bool unfiled = listedNext && base.len() == name.len();
    NameSuffixes* found = nullptr;
    if (unfiled) {
        auto* entry = m_nameIndex.findEntry(base);
        if (!entry && !m_nodeMap.contains(name)) return name;
        found = entry ? &entry->value : nullptr;
    }
    NameSuffixes& slots = found ? *found : m_nameIndex[base];
    String result = name;
    if (slots.used.contains(suffix) || m_nodeMap.contains(name)) {
        const uint64_t from = suffix + 1;  // a name without digits continues with 0
        const bool inRun = from >= slots.runStart && from <= slots.runEnd;
        uint64_t n = inRun ? std::max(from, slots.runEnd) : from;
        while (slots.used.contains(n) || m_nodeMap.contains(base + String::format(n))) ++n;
        // Every number from the scan's start up to n is taken, and n is about to be.
        if (inRun) {
            slots.runEnd = n + 1;
        } else if (n + 1 - from > slots.runEnd - slots.runStart) {
            slots.runStart = from;
            slots.runEnd = n + 1;
        }
        suffix = n;
        result = base + String::format(n);
    } else if (unfiled) {
        return result;
    }
    slots.used.insert(suffix);
    return result;
}

void Scene::reserveNodes(uint64_t count, bool longNames) {
    Lock lock(m_nodeMutex);
    m_nodeMap.reserve(m_nodeList.size() + count, longNames);
    m_nodeList.reserveMore(count);
}

void reserveNodes(const kesto_sdk::Scene& scene, uint64_t count, bool longNames) {
    if (auto* own = dynamic_cast<Scene*>(scene.impl())) own->reserveNodes(count, longNames);
}

void Scene::rebuildNameIndex() {
    Lock lock(m_nodeMutex);
    for (INode* node : m_nodeList) {
        const String name = node->name();
        String base;
        uint64_t suffix = 0;
        name.splitSeq(base, suffix);
        m_nameIndex[base].used.insert(suffix);
    }
}

void Scene::releaseName(const String& name) {
    Lock lock(m_nodeMutex);
    String base;
    uint64_t suffix = 0;
    name.splitSeq(base, suffix);
    auto* entry = m_nameIndex.findEntry(base);
    if (!entry) return;
    NameSuffixes& slots = entry->value;
    slots.used.erase(suffix);
    if (suffix >= slots.runStart && suffix < slots.runEnd) slots.runEnd = suffix;
}

String Scene::resolveCloneName(const String& name) const {
    Lock lock(m_nodeMutex);
    if (!cloning) return name;
    const auto* entry = m_cloneNames.findEntry(name);
    return entry ? entry->value : name;
}

// ---- Creating and finding ----

interfaces::INode* Scene::createNode(String type, String name, String displayName) {
    // The node table first, then the definitions: the order every path that takes both keeps
    // (see Scene.h).
    Lock nodeLock(m_nodeMutex);
    Lock defsLock(m_defsMutex);
    const auto* known = m_defMap.findEntry(type);
    INode* def = known ? known->value : defineNodeLocked(type);
    if (!def) return nullptr;
    const NodeHooks* hooks = nodeHooks();
    if (!hooks || !hooks->createFromDefinition) return nullptr;  // defineNode has said so

    beginGroups();
    bool nameChanged = false;
    const String final = uniqueNameLocked(name, type, &nameChanged, true);
    INode* node = hooks->createFromDefinition(def, this, final);
    if (!node) {
        releaseName(final);
        endGroups(noUndoText(), noUndoText());
        return nullptr;
    }
    enlist(node);  // the list takes the node's one reference
    listName(final, node);
    const uint64_t unlistingsAtListing = unlistings();
    if (nameChanged && !name.isEmpty() && displayName.isEmpty()) displayName = name;
    if (!displayName.isEmpty()) node->setDisplayName(displayName);
    HeldNode hold(node);  // an observer told of the node may take it out again
    notifyNodeAdded(node);
    endGroups(noUndoText(), noUndoText());
    // While no name left the table, the node still holds the name it was listed under.
    return unlistings() == unlistingsAtListing ? node : stillListed(node);
}

interfaces::INode* Scene::stillListed(INode* node) const {
    if (!node) return nullptr;
    Lock lock(m_nodeMutex);
    return listedNode(node->name()) == node ? node : nullptr;
}

interfaces::INode* Scene::listedNode(const String& name) const { return m_nodeMap.find(name); }

uint64_t Scene::nodeCount() const {
    Lock lock(m_nodeMutex);
    return m_nodeList.size();
}

interfaces::INode* Scene::findNode(String name) const {
    Lock lock(m_nodeMutex);
    if (name.isEmpty()) return nullptr;
    return listedNode(resolveCloneName(name));
}

interfaces::INodeIterator* Scene::findNodes(StringVector names, bool ordered, bool withDependencies) const {
    NodePtrs found;
    {
        // Over many names, each lookup waits for the name's text and then for its slot: both are
        // asked for a few names ahead, so that the misses of several lookups overlap.
        constexpr uint64_t kAhead = 32;
        Lock lock(m_nodeMutex);
        const uint64_t count = names.size();
        for (uint64_t i = 0; i < count; ++i) {
            if (i + 2 * kAhead < count) {
                const char* body = reinterpret_cast<const char*>(names[i + 2 * kAhead].impl());
                __builtin_prefetch(body);
                __builtin_prefetch(body + sizeof(zr::impl::String));  // a short text follows its header
            }
            if (i + kAhead < count) m_nodeMap.prefetch(names[i + kAhead]);
            // findNode's lookup, without the two copies of the name it makes on the way.
            const String& name = names[i];
            if (name.isEmpty()) continue;
            if (INode* node = cloning ? listedNode(resolveCloneName(name)) : listedNode(name)) found.push_back(node);
        }
    }
    return new NodeIterator(found, ordered, withDependencies);
}

Scene::NodePtrs Scene::nodesOfTypes(const StringVector& types) const {
    Lock lock(m_nodeMutex);
    if (types.size() == 0) return m_nodeList.vector();
    NodePtrs out;
    for (INode* node : m_nodeList)
        if (isOfTypes(node, types)) out.push_back(node);
    return out;
}

namespace {
StringVector typeList(const String& type) { return type.isEmpty() ? StringVector() : StringVector{type}; }
}  // namespace

StringVector Scene::nodeNames(String type) const { return nodeNames(typeList(type)); }

StringVector Scene::nodeNames(StringVector types) const {
    StringVector out;
    for (INode* node : nodesOfTypes(types)) out.push_back(node->name());
    return out;
}

interfaces::INodeIterator* Scene::nodes(String type, bool ordered) const { return nodes(typeList(type), ordered); }

interfaces::INodeIterator* Scene::nodes(StringVector types, bool ordered) const {
    const NodePtrs picked = nodesOfTypes(types);
    return new NodeIterator(picked, ordered, false);
}

interfaces::INodeIterator* Scene::nodes(interfaces::ILibInfo* lib) const {
    Lock nodeLock(m_nodeMutex);
    Lock defsLock(m_defsMutex);
    NodePtrs picked;
    if (lib) {
        for (INode* node : m_nodeList)
            if (node->libInfo() == lib) picked.push_back(node);
        std::stable_sort(picked.begin(), picked.end(), [](INode* a, INode* b) {
            return a->displayName().compareNoCase(b->displayName()) < 0;
        });
    }
    return new NodeIterator(picked, false, false);
}

// ---- Paths through the world node ----

// The world node of the state, found afresh; the path queries start there.
interfaces::INode* Scene::worldNode() const { return const_cast<Scene*>(this)->world(false); }

interfaces::IPathIterator* Scene::paths(String type, bool visibleOnly) const {
    INode* world = worldNode();
    return world ? world->paths(type, visibleOnly) : nullptr;
}

interfaces::IPathIterator* Scene::paths(StringVector types, bool visibleOnly) const {
    INode* world = worldNode();
    return world ? world->paths(types, visibleOnly) : nullptr;
}

interfaces::IPathIterator* Scene::pathsTo(interfaces::INode* node, bool visibleOnly) const {
    INode* world = worldNode();
    return world ? world->pathsTo(node, visibleOnly) : nullptr;
}

interfaces::IPathIterator* Scene::pathsTo(String name, bool visibleOnly) const {
    INode* world = worldNode();
    return world ? world->pathsTo(name, visibleOnly) : nullptr;
}

interfaces::IPath* Scene::firstPathTo(interfaces::INode* node, bool visibleOnly) const {
    INode* world = worldNode();
    return world ? world->firstPathTo(node, visibleOnly) : nullptr;
}

interfaces::IPath* Scene::firstPathTo(String name, bool visibleOnly) const {
    INode* world = worldNode();
    return world ? world->firstPathTo(name, visibleOnly) : nullptr;
}

interfaces::IInput* Scene::parseInputPath(String path) {
    InputPathElements elements = splitInputPath(path);
    if (elements.empty()) return nullptr;
    const uint64_t unlistings = m_unlistings.load(std::memory_order_acquire);
    INode* node = findNode(elements[0].text);
    if (!node) return nullptr;
    const NodeHooks* hooks = nodeHooks();
    if (!hooks || !hooks->findInputByPath) return nullptr;
    elements.extract(0);
    // Elements the walk appends are announced; an observer may remove the node meanwhile.
    HeldNode hold(node);
    interfaces::IInput* found = hooks->findInputByPath(node, elements);
    // While no name left the table, the node found by its name is listed still.
    if (m_unlistings.load(std::memory_order_acquire) == unlistings) return found;
    return stillListed(node) ? found : nullptr;
}

// ---- Removing ----

bool Scene::canRemoveNode(interfaces::INode* node) const {
    if (!node) return false;
    auto* self = const_cast<Scene*>(this);  // the getters create nothing when asked not to
    INode* settings = self->settings(false);
    const NodeHooks* hooks = nodeHooks();
    auto held = [hooks](INode* holder, const char* input) -> INode* {
        return holder && hooks && hooks->nodeInputValue ? hooks->nodeInputValue(holder, input) : nullptr;
    };
    for (INode* kept : {self->global(false), self->state(false), self->world(false), settings, environment(),
                        beautyPass(), held(settings, "defaultMaterial")})
        if (kept == node) return false;
    INode* cam = camera();
    if (!cam) return true;
    return cam != node && held(cam, "lens") != node && held(cam, "sensor") != node;
}

void Scene::cutLinks(INode* node) {
    const NodeHooks* hooks = nodeHooks();
    if (!hooks) return;
    if (hooks->disconnect) hooks->disconnect(node, true);
    // Only a node that some value holds can be referred to by an input.
    const bool referred = !hooks->heldByValues || hooks->heldByValues(node);
    if (!hooks->dropReferencesTo || !referred) return;
    HeldNodes others(referringListedNodes(node));  // observers of the dropped references may remove nodes
    for (INode* other : others.nodes)
        if (other != node) hooks->dropReferencesTo(other, node);
}

// The listed nodes that may hold `node` in an input, in list order: those the node
// implementation names, or else every listed node.
Scene::NodePtrs Scene::referringListedNodes(INode* node) const {
    const NodeHooks* hooks = nodeHooks();
    NodePtrs named;
    if (!hooks || !hooks->referringNodes || !hooks->referringNodes(node, named)) return m_nodeList.vector();
    std::vector<std::pair<int64_t, INode*>> placed;
    for (INode* holder : named) {
        const int64_t at = m_nodeList.position(holder);
        if (at >= 0) placed.emplace_back(at, holder);
    }
    std::sort(placed.begin(), placed.end());
    NodePtrs out;
    out.reserve(placed.size());
    for (const auto& entry : placed) out.push_back(entry.second);
    return out;
}

void Scene::enlist(INode* node) {
    m_nodeList.push_back(node);
    m_displayNames.added(node);
    static const String kGlobal("global");
    if (isOfType(node, kGlobal)) m_globalNodes.push_back(node);
}

void Scene::displayNameMayChange(INode* node) { m_displayNames.touched(node); }

void Scene::listName(const String& name, INode* node) {
    INode* before = m_nodeMap.set(name, node);
    if (before && before != node) m_unlistings.fetch_add(1, std::memory_order_release);
}

void Scene::unlist(INode* node) {
    const String name = node->name();
    m_nodeMap.eraseIfHeldBy(name, node);
    m_unlistings.fetch_add(1, std::memory_order_release);
    m_nodeList.erase(node);
    m_globalNodes.erase(node);
    m_displayNames.removed(node);
    releaseName(name);
}

bool Scene::removeNode(interfaces::INode* node) {
    if (!node) return false;
    // A node of another scene, or one already removed, may share its name with a live node here:
    // that one is not the node asked for.
    {
        Lock lock(m_nodeMutex);
        if (m_nodeMap.find(node->name()) != node) return false;
    }
    return removeNode(node->name());
}

bool Scene::removeNode(String name) {
    Lock lock(m_nodeMutex);
    // The markers come off whether or not undo records, so that replaying an undo step after
    // recording stopped still finds its node.
    INode* node = findNode(stripUndoMarker(name));
    if (!node) return false;
    if (!canRemoveNode(node)) {
        logWarning("Cannot remove node %s.", node->name().buf());
        return false;
    }
    HeldNode hold(node);  // observers below may drop the last other reference
    beginGroups();
    cutLinks(node);
    if (!stillListed(node)) {
        // An observer told of a cut link removed the node (or cleared the scene) itself.
        endGroups(noUndoText(), noUndoText());
        return false;
    }
    // A replay keeps the node too, so that its undo step can bring it back even when recording
    // is off.
    const bool keep = undoEnabled() || m_undo.replaying();
    if (keep) m_removed[node->name()].push_back(node);  // the store takes the scene's reference
    unlist(node);
    markRemoved(node, true);
    notifyNodeRemoved(node);
    endGroups(noUndoText(), noUndoText());
    const NodeHooks* hooks = nodeHooks();
    if (hooks && hooks->notifyRemoved) hooks->notifyRemoved(node);
    if (!keep) {
        detach(node);
        node->decRef();
    }
    return true;
}

StringVector Scene::removeNodes(String type) {
    Lock lock(m_nodeMutex);
    HeldNodes targets(orderByDependencies(nodesOfTypes(StringVector{type}), false));
    StringVector out;
    beginGroups();
    for (INode* node : targets.nodes) {
        const String name = node->name();
        if (removeNode(name)) out.push_back(name);
    }
    endGroups(countText("Remove %llu node%s", out.size()), countText("Restore %llu node%s", out.size()));
    return out;
}

StringVector Scene::removeNodes(StringVector names) {
    if (names.size() == 0) return StringVector();
    Lock lock(m_nodeMutex);
    NodePtrs picked;
    ds::HashMap<INode*, bool> seen;
    for (uint64_t i = 0; i < names.size(); ++i) {
        INode* named = m_nodeMap.find(names[i]);
        if (!named || seen.contains(named)) continue;
        seen.set(named, true);
        picked.push_back(named);
    }
    HeldNodes targets(orderByDependencies(picked, false));
    const NodeHooks* hooks = nodeHooks();
    beginGroups();
    {
        LogProgress progress("Disconnect attrs", targets.nodes.size, 0, true);
        for (INode* node : targets.nodes) {
            progress.step(-1);
            if (hooks && hooks->disconnect) hooks->disconnect(node, false);
        }
        progress.end();
    }
    ds::HashMap<String, bool> removed;
    {
        LogProgress progress("Remove nodes", targets.nodes.size, 0, true);
        for (INode* node : targets.nodes) {
            progress.step(-1);
            const String name = node->name();
            if (removeNode(name)) removed.set(name, true);
        }
        progress.end();
    }
    StringVector out;
    for (const auto& entry : removed) out.push_back(entry.key);  // the set's order
    endGroups(countText("Remove %llu node%s", out.size()), countText("Restore %llu node%s", out.size()));
    return out;
}

interfaces::INode* Scene::restoreNode(String name) { return restoreKeptNode(name, nullptr); }

interfaces::INode* Scene::restoreKeptNode(const String& name, INode* which) {
    Lock lock(m_nodeMutex);
    auto* entry = m_removed.findEntry(stripUndoMarker(name));
    if (!entry || entry->value.empty()) return nullptr;
    const int64_t at = which ? entry->value.find(which) : int64_t(entry->value.size) - 1;
    if (at < 0 || !entry->value[uint64_t(at)]) return nullptr;
    INode* node = entry->value[uint64_t(at)];
    const String own = node->name();
    if (m_nodeMap.contains(own)) return nullptr;  // the name went to another node meanwhile
    markRemoved(node, false);
    node->setDirty(true);
    entry->value.erase_at(uint64_t(at));
    listName(own, node);
    enlist(node);  // the store's reference passes back to the list
    String base;
    uint64_t suffix = 0;
    own.splitSeq(base, suffix);
    m_nameIndex[base].used.insert(suffix);
    HeldNode hold(node);  // an observer told of the node may take it out again
    notifyNodeAdded(node);
    return stillListed(node);
}

void Scene::forEachRemovedNode(const std::function<void(INode*)>& callback) {
    NodePtrs snapshot;
    {
        Lock lock(m_nodeMutex);
        for (const auto& entry : m_removed)
            for (INode* node : entry.value) snapshot.push_back(node);
    }
    for (INode* node : snapshot) callback(node);
}

void Scene::releaseKeptNodes() {
    Lock lock(m_nodeMutex);
    forEachRemovedNode(detach);
    forEachRemovedNode([](INode* node) { node->decRef(); });
    m_removed = ds::HashMap<String, NodePtrs>();
}

uint64_t Scene::clearNodes(bool unreferencedOnly, StringVector keepTypes) {
    Lock lock(m_nodeMutex);
    if (!unreferencedOnly) {
        const uint64_t count = m_nodeList.size();
        beginGroups();
        releaseKeptNodes();
        // Released nodes are detached, so one a host still holds never reaches this scene.
        NodePtrs released = m_nodeList.takeAll();
        m_globalNodes.takeAll();
        m_displayNames.reset();
        m_nodeMap.clear();
        m_unlistings.fetch_add(1, std::memory_order_release);
        m_nameIndex = ds::HashMap<String, NameSuffixes>();
        for (INode* node : released) {
            detach(node);
            markRemoved(node, true);
        }
        for (INode* node : released) node->decRef();
        // Nothing is announced per node, but the scene has changed: a cached hash or clean state
        // would let a render resume on what is now another scene. No node is left to answer for
        // the change, so the scene is known dirty until the next change is examined.
        markDirty();
        m_dirtyValid.store(true);
        endGroups(countText("Remove all (%llu) node%s", count), countText("Restore all (%llu) node%s", count));
        clearUndo();  // recorded changes name nodes that are gone now
        return count;
    }

    interfaces::INodeIterator* candidates = unreferencedNodes(StringVector());
    if (!candidates) return 0;
    NodePtrs unreferenced;
    for (INode* node = candidates->first(); node; node = candidates->next()) unreferenced.push_back(node);
    HeldNodes held(unreferenced);
    candidates->decRef();
    if (unreferenced.empty()) return 0;

    ds::HashMap<String, bool> keep;
    if (keepTypes.size() > 0) {
        for (INode* kept : nodesOfTypes(keepTypes)) {
            keep.set(kept->name(), true);
            if (interfaces::INodeIterator* deps = kept->dependencies(false, false)) {
                for (INode* dep = deps->first(); dep; dep = deps->next()) keep.set(dep->name(), true);
                deps->decRef();
            }
        }
    }
    StringVector names;
    for (INode* node : unreferenced)
        if (!keep.contains(node->name())) names.push_back(node->name());
    const uint64_t count = names.size();
    beginGroups();
    removeNodes(names);
    endGroups(countText("Remove %llu unreferenced node%s", count), countText("Restore %llu unreferenced node%s", count));
    return count;
}

kesto_sdk::Node findOrCreateNode(interfaces::IScene* scene, const String& name, const String& type) {
    if (!scene) return Node();
    INode* node = scene->findNode(name);
    if (!node) node = scene->createNode(type, name, String());
    return Node(node);
}

}  // namespace zr::kesto_sdk::impl
