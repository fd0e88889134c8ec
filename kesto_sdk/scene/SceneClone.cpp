// Cloning: copies of nodes made in this scene, from its own nodes or from another scene's, and
// copies of a whole scene.
//
// Every copy of one operation is made before any of them is relinked, so references and
// connections inside the copied group reach the copies whatever order they were made in. The
// clone scope shares one event group, one undo group, the clone-name map and the display-name
// numbers between the operations nested in it, so that an import or a list of names costs
// time in proportion to what it copies, not to the size of the scene times that.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "core/platform/LogProgress.h"
#include "core/platform/Path.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/attrs/AttrValue.h"
#include "kesto_sdk/nodes/NodeHooks.h"
#include "kesto_sdk/nodes/NodeIterator.h"
#include "kesto_sdk/scene/NodeOrder.h"
#include "kesto_sdk/scene/Scene.h"

namespace zr::kesto_sdk::impl {

using interfaces::IInput;
using interfaces::INode;
using interfaces::INodeIterator;
using interfaces::IOutput;

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// The nodes to copy for `node`: itself alone, or with what it depends on, every node after the
// nodes it depends on. Nodes that cannot be ordered (a cycle) all stay, in the order they were
// met, `node` first.
NodePtrs sourceList(INode* node, bool withDependencies) {
    NodePtrs gathered{node};
    if (withDependencies) {
        if (INodeIterator* deps = node->dependencies(false, false)) {
            for (INode* dep = deps->first(); dep; dep = deps->next())
                if (dep != node) gathered.push_back(dep);
            deps->decRef();
        }
    }
    NodePtrs ordered = orderByDependencies(gathered, false);
    return ordered.empty() ? NodePtrs{node} : ordered;
}

// True when a "path" node shows the name of its file: it keeps that display name as it is.
bool showsFileName(INode* node) {
    if (!node->isTypeOf(String("path"))) return false;
    if (!node->hasInput(String("name"), AttrType::Null)) return true;
    return kesto_sdk::Node(node)[String("name")].asString().isEmpty();
}

}  // namespace

// ---- Clone scope ----

struct Scene::CloneBatch {
    // Per node type, per display-name base: one more than the highest trailing number a node of
    // that type shows after that base (0 for the base shown bare). Filled per base on first use
    // from the scene's display-name index, as the type stood when the batch first asked.
    ds::HashMap<String, ds::HashMap<String, int64_t>> displayNumbers;
};

// Opens the scene's clone state, one event group and (while undo records) one undo group; a
// scope opened inside another shares the outer one's and does nothing of its own.
class Scene::CloneScope {
public:
    CloneScope(Scene& scene, String redoText, String undoText)
        : m_scene(scene), m_wasCloning(scene.cloning), m_redoText(std::move(redoText)), m_undoText(std::move(undoText)) {
        if (m_wasCloning) return;
        m_scene.beginGroups();
        m_scene.cloning = true;
        m_scene.m_cloneNames = ds::HashMap<String, String>();
        m_scene.m_cloneBatch = &m_batch;
        m_scene.m_displayNames.beginBatch();
    }
    ~CloneScope() {
        if (m_wasCloning) return;
        m_scene.cloning = false;
        m_scene.m_cloneNames = ds::HashMap<String, String>();
        m_scene.m_cloneBatch = nullptr;
        m_scene.m_displayNames.endBatch();
        m_scene.endGroups(m_redoText, m_undoText);
    }
    CloneScope(const CloneScope&) = delete;
    CloneScope& operator=(const CloneScope&) = delete;

private:
    Scene& m_scene;
    const bool m_wasCloning;
    const String m_redoText;
    const String m_undoText;
    CloneBatch m_batch;
};

// ---- Cloning nodes ----

INode* Scene::cloneNode(INode* node, bool withDependencies, bool uniqueDisplayNames) {
    Lock nodeLock(m_nodeMutex);
    Lock defsLock(m_defsMutex);
    if (!node) return nullptr;
    const String name = node->name();
    CloneScope scope(*this, String::format("Clone %s.", name.buf()), String::format("Remove cloned %s.", name.buf()));
    return cloneInto(node, withDependencies, uniqueDisplayNames);
}

INode* Scene::cloneNode(String name, bool withDependencies, bool uniqueDisplayNames) {
    Lock nodeLock(m_nodeMutex);
    Lock defsLock(m_defsMutex);
    INode* node = findNode(name);
    return node ? cloneNode(node, withDependencies, uniqueDisplayNames) : nullptr;
}

INodeIterator* Scene::cloneNodes(StringVector names, bool withDependencies, bool uniqueDisplayNames) {
    Lock nodeLock(m_nodeMutex);
    Lock defsLock(m_defsMutex);
    if (names.size() == 0) return nullptr;
    const auto count = static_cast<unsigned long long>(names.size());
    const String noun = String::pluralize("node", names.size());
    CloneScope scope(*this, String::format("Clone %llu %s.", count, noun.buf()),
                     String::format("Remove %llu cloned %s.", count, noun.buf()));
    // The sources are held: an observer told of one copy may remove a node named later.
    std::vector<std::pair<kesto_sdk::Node, kesto_sdk::Node>> made;  // source, copy
    NodePtrs copies;
    for (uint64_t i = 0; i < names.size(); ++i) {
        // A name cloned before resolves to its copy, which is then copied in turn.
        kesto_sdk::Node source(findNode(names[i]));
        if (!source) continue;
        if (INode* copy = cloneInto(source.impl(), withDependencies, uniqueDisplayNames)) {
            made.emplace_back(source, kesto_sdk::Node(copy));
            copies.push_back(copy);
        }
    }
    // Each copy with its dependencies is wired within itself already; without them, the named
    // nodes are one group: links among them go to the copies, whatever the order of the names.
    if (!withDependencies)
        for (const auto& [source, copy] : made) relinkCopy(copy.impl(), source.impl());
    // Observers told of a later copy may have taken an earlier one out again.
    NodePtrs listed;
    for (INode* copy : copies)
        if (stillListed(copy)) listed.push_back(copy);
    return new NodeIterator(listed, true, false);
}

INode* Scene::cloneInto(INode* node, bool withDependencies, bool uniqueDisplayNames) {
    const NodeHooks* hooks = nodeHooks();
    if (!node || !hooks || !hooks->createFromDefinition) return nullptr;
    const NodePtrs sources = sourceList(node, withDependencies);
    std::vector<kesto_sdk::Node> held(sources.begin(), sources.end());  // kept while observers run

    // Every name is planned before the first copy is made, so the copies' lookups by a source's
    // name find the copy's name. Plans go by position: two sources may share a name.
    std::vector<String> planned;
    planned.reserve(sources.size);
    for (INode* source : sources) {
        const String name = source->name();
        bool nameChanged = false;
        planned.push_back(uniqueName(name, source->type(), &nameChanged));
        m_cloneNames.set(name, planned.back());
    }

    // The copies are held as well: observers told of them may remove them again.
    std::vector<kesto_sdk::Node> copies;
    std::vector<INode*> copiedFrom;
    INode* result = nullptr;
    {
        LogProgress progress("Merge nodes", sources.size, 0, true);
        for (uint64_t i = 0; i < sources.size; ++i) {
            progress.step(-1);
            INode* source = sources[i];
            const bool numbered = uniqueDisplayNames && !showsFileName(source);
            const String shown = source->displayName();
            INode* copy = hooks->createFromDefinition(source, this, planned[i]);
            if (!copy) {
                releaseName(planned[i]);
                continue;
            }
            enlist(copy);  // the list takes the copy's one reference
            listName(planned[i], copy);
            copies.emplace_back(copy);
            copiedFrom.push_back(source);
            if (numbered) numberDisplayName(copy, shown);
            if (source == node) result = copy;
        }
        progress.end();
    }

    if (withDependencies)
        for (size_t i = 0; i < copies.size(); ++i) relinkCopy(copies[i].impl(), copiedFrom[i]);

    for (const kesto_sdk::Node& copy : copies) notifyNodeAdded(copy.impl());

    // Undoing the additions cuts the copies' links without a record; these records, after the
    // additions, give them back when the step is redone.
    if (eventsPass() && undoEnabled() && hooks->forEachLink) {
        for (const kesto_sdk::Node& copy : copies) {
            hooks->forEachLink(copy.impl(), copy.impl(), [this](IInput* input, INode* target, IOutput* connected) {
                if (target) m_undo.recordAttrChange(input, AttrValue(static_cast<INode*>(nullptr)));
                if (connected) m_undo.recordConnect(input, connected, nullptr);
            });
        }
    }
    // A copy an observer took out again is no answer.
    return stillListed(result);
}

void Scene::relinkCopy(INode* copy, INode* source) {
    const NodeHooks* hooks = nodeHooks();
    if (!hooks || !hooks->forEachLink) return;
    hooks->forEachLink(copy, source, [this](IInput* input, INode* target, IOutput* connected) {
        if (target) {
            INode* found = findNode(target->name());
            INode* current = nullptr;
            input->asNode(current, false, nullptr);
            // Nothing of that name here clears the reference: it never leads into another scene.
            if (found != current) kesto_sdk::Input(input).set(kesto_sdk::Node(found));
        }
        if (connected) {
            INode* owner = connected->node();
            INode* found = owner ? findNode(owner->name()) : nullptr;
            const String outputName = connected->name();
            IOutput* to = found && found->hasOutput(outputName, AttrType::Null) ? found->output(outputName) : nullptr;
            if (to != input->output()) {
                if (to)
                    input->connect(to);
                else
                    input->disconnect();
            }
        }
    });
}

void Scene::numberDisplayName(INode* copy, const String& shown) {
    if (!m_cloneBatch) return;
    if (!shown.isEmpty() && shown != copy->name()) copy->setDisplayName(shown);
    const String type = copy->type();
    auto* known = m_cloneBatch->displayNumbers.findEntry(type);
    if (!known) {
        m_displayNames.build(m_nodeList);
        m_displayNames.freeze(type, copy);
        m_cloneBatch->displayNumbers.set(type, ds::HashMap<String, int64_t>());
        known = m_cloneBatch->displayNumbers.findEntry(type);
    }
    // The bases this batch has asked about or numbered; the others come from the index.
    ds::HashMap<String, int64_t>& numbers = known->value;
    const DisplaySplit own = splitDisplayName(copy->displayName());
    if (!numbers.findEntry(own.base)) {
        int64_t next = 0;
        if (m_displayNames.nextNumber(type, own.base, next)) numbers.set(own.base, next);
    }
    int64_t number = std::max<int64_t>(own.number, 0);
    if (const auto* taken = numbers.findEntry(own.base)) {
        number = std::max(number, taken->value);
        copy->setDisplayName(own.base + String::format(number));
    } else if (own.number < 0) {
        number = -1;  // shown bare: the next copy of this base is numbered from 0
    }
    int64_t& next = numbers[own.base];
    next = std::max(next, number + 1);
}

// ---- Cloning the scene ----

// ---- Importing ----

namespace {

// An empty scene with the definitions an import reads with: the built-in ones and the node
// libraries of the nodes directory.
kesto_sdk::Scene importScratchScene() {
    kesto_sdk::Scene scratch(new Scene());
    scratch.loadDefs(String());
    return scratch;
}

void copyUsdzTempDir(INode* fromGlobal, INode* toGlobal) {
    const kesto_sdk::Node from(fromGlobal), to(toGlobal);
    if (from && to && from.hasInput("usdzTempDir") && to.hasInput("usdzTempDir"))
        to["usdzTempDir"].set(from["usdzTempDir"].asString());
}

}  // namespace

INode* Scene::import(String source, SceneProgress* progress, bool uniqueDisplayNames) {
    Lock nodeLock(m_nodeMutex);
    Lock defsLock(m_defsMutex);
    if (source.isEmpty()) return nullptr;
    const bool isFile = ::zr::Path::isFile(source, true);

    // The content is read into a scene of its own with the same definitions, then cloned in.
    const kesto_sdk::Scene temp = importScratchScene();
    auto* scratch = static_cast<Scene*>(temp.impl());
    if (!scratch) return nullptr;
    const String text = String::format("Import %s.", isFile ? "file" : "fragment");
    kesto_sdk::Node result;
    {
        CloneScope scope(*this, text, text);
        copyUsdzTempDir(global(true), scratch->global(true));
        INode* root = nullptr;
        if (isFile) {
            root = scratch->read(source, false, progress);
        } else if (scratch->parse(source)) {
            root = scratch->world(false);
        } else {
            m_lastReadOk = false;
            return nullptr;
        }
        m_lastReadOk = scratch->lastReadSucceeded();

        const NodePtrs order = orderByDependencies(scratch->m_nodeList.vector(), false);
        const uint64_t count = order.size;
        const uint64_t step = count / 100;
        const String merging("Merging nodes");
        if (progress) progress->onProgress(merging, step ? 0.0 : -1.0);
        const StringVector skipped{"global", "state"};
        std::vector<std::pair<INode*, kesto_sdk::Node>> made;  // source, copy
        for (uint64_t i = 0; i < count; ++i) {
            INode* node = order[i];
            if (node->isTypeOf(skipped)) continue;
            if (progress && step && i % step == 0) progress->onProgress(merging, double(i) / double(count));
            INode* copy = cloneNode(node, false, uniqueDisplayNames);
            if (!copy) continue;
            made.emplace_back(node, kesto_sdk::Node(copy));
            if (node == root) result = made.back().second;
        }
        // Links to nodes copied later (cycles) reach their copies once every copy exists.
        for (const auto& [node, copy] : made) relinkCopy(copy.impl(), node);
        if (isFile && result) result.setDisplayName(::zr::Path::file(source, false, true));
    }
    // Observers hear of the copies as the scope closes; one may have taken the result out.
    if (!result) return nullptr;
    return m_nodeMap.find(result.name()) == result.impl() ? result.impl() : nullptr;
}

interfaces::IScene* Scene::clone() const {
    Lock nodeLock(m_nodeMutex);
    Lock defsLock(m_defsMutex);
    auto* copy = new Scene();
    copy->incRef();  // released at once should anything below fail
    struct Release {
        Scene* scene;
        ~Release() {
            if (scene) scene->decRef();
        }
    } release{copy};

    copy->m_location = m_location;
    copy->m_fileVersion = m_fileVersion;
    copy->m_fileTime = m_fileTime;
    copy->m_fileComments = m_fileComments.dup();
    copy->m_nameIndex = m_nameIndex;
    copy->markDirty();
    copy->m_libs = m_libs;  // the same libraries
    copy->m_failedLibs = m_failedLibs;

    const NodeHooks* hooks = nodeHooks();
    if (hooks && hooks->createFromDefinition) {
        for (INode* def : m_defList) {
            INode* made = hooks->createFromDefinition(def, copy, def->name());
            if (!made) continue;
            copy->m_defList.push_back(made);
            copy->m_defMap.set(made->type(), made);
        }
        // Dependencies first, so each copy finds what it refers to; a cycle is closed by the
        // relinking once every copy exists.
        const NodePtrs order = orderByDependencies(m_nodeList.vector(), false);
        copy->reserveNodes(order.size);
        std::vector<std::pair<INode*, INode*>> made;  // source, copy
        made.reserve(order.size);
        for (INode* node : order) {
            INode* twin = hooks->createFromDefinition(node, copy, node->name());
            if (!twin) continue;
            copy->enlist(twin);
            const String twinName = twin->name();
            copy->listName(twinName, twin);
            made.emplace_back(node, twin);
        }
        for (const auto& [node, twin] : made) copy->relinkCopy(twin, node);
        // Kept nodes come last, so what they still refer to is found among the copies.
        for (const auto& entry : m_removed) {
            for (INode* node : entry.value) {
                INode* twin = hooks->createFromDefinition(node, copy, node->name());
                if (!twin) continue;
                if (hooks->markRemoved) hooks->markRemoved(twin, true);
                copy->m_removed[twin->name()].push_back(twin);
            }
        }
    }
    copy->m_refs.fetch_sub(1);  // the first handle takes the count from 0
    release.scene = nullptr;
    return copy;
}

}  // namespace zr::kesto_sdk::impl
