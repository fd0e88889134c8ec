#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "core/Api.h"
#include "core/values/HashMap.h"
#include "core/values/String.h"
#include "core/values/StringVector.h"
#include "core/values/Vector.h"
#include "kesto_sdk/api/LibInfo.h"
#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/nodes/SceneSeam.h"
#include "kesto_sdk/scene/DisplayNameIndex.h"
#include "kesto_sdk/scene/NodeList.h"
#include "kesto_sdk/scene/NumberSet.h"
#include "kesto_sdk/scene/NodeNameMap.h"
#include "kesto_sdk/scene/UndoLog.h"

namespace zr::kesto_sdk::impl {

/// The scene object behind every public Scene handle: its node table, its store of node-type
/// definitions, and the fields that the scene's other services (events, undo, files, hash)
/// share. Its nodes reach it as their SceneLink. Lock order where several are held:
/// definitions mutex, node mutex, undo-group mutex, observer mutex; the OCIO mutex always comes
/// first.
class ZR_API Scene : public interfaces::IScene, public SceneLink {
public:
    using INode = interfaces::INode;
    using NodePtrs = ds::Vector<INode*>;

    /// A new empty scene with the next scene id and no reference yet.
    Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    void incRef() override;
    void decRef() override;

#define ZR_OP(Kind, HandleResult, InterfaceResult, name, HandleParams, InterfaceParams, CallArgs, Neutral) \
    InterfaceResult name InterfaceParams override;
#include "kesto_sdk/api/ops/IScene.def"
#undef ZR_OP

    // ---- Node table services used by reading, cloning and undo. ----

    /// The name a new node gets: `name` (the type when empty) made a simple identifier and
    /// unique; `*nameChanged` is set when the name had to be replaced (not when it was numbered).
    String uniqueName(String name, const String& type, bool* nameChanged);
    /// Makes room in the node table for `count` more nodes, for a reader or a copy that knows
    /// how many it is about to add: the table then grows once, not step by step. `longNames`:
    /// most of the names are longer than the short name index keeps.
    void reserveNodes(uint64_t count, bool longNames = false);
    /// Enters every node of the node list in the name index (nothing is taken out).
    void rebuildNameIndex();
    /// Frees the name's numeric place in the name index.
    void releaseName(const String& name);
    /// While cloning, the name a requested name was given; otherwise `name`.
    String resolveCloneName(const String& name) const;
    /// Moves whenever a name stops naming the node it named: while it stands still, a node
    /// found by its name is still the scene's node of that name.
    uint64_t unlistings() const { return m_unlistings.load(std::memory_order_acquire); }
    /// The node listed under `name`, or null (the caller holds the node lock).
    INode* listedNode(const String& name) const;
    /// Calls `callback` for every node kept for undo, on a snapshot, so the callback may change
    /// the store.
    void forEachRemovedNode(const std::function<void(INode*)>& callback);
    /// Takes `node` back from the nodes kept under `name` (undo markers stripped) into the
    /// table; the most recently kept node of that name when `node` is null. Null when it is not
    /// kept, or when a listed node holds its name now.
    INode* restoreKeptNode(const String& name, INode* node);

    // ---- Change notification. Every notifier marks the scene dirty first; while events pass
    // it then records the change for undo (value, connection and node changes only) and calls
    // the observers, with no lock of the scene held. ----

    /// Opens an event group and, while undo records, an undo group; nothing while parsing.
    void beginGroups();
    /// Closes what beginGroups opened; the undo group takes the two texts.
    void endGroups(const String& redoText, const String& undoText);
    void notifyInputAdded(interfaces::IInput* input) override;
    void notifyInputRemoved(interfaces::IInput* input) override;
    /// `oldValue` is the input's value before the change.
    void notifyInputChanged(interfaces::IInput* input, const AttrValue& oldValue) override;
    /// The output connected after the change first, the one before it second; either may be null.
    void notifyInputConnected(interfaces::IInput* input, interfaces::IOutput* newOutput,
                              interfaces::IOutput* oldOutput) override;
    void displayNameMayChange(INode* node) override;
    std::shared_ptr<const NodeAdjacency> dependencyAdjacency(uint64_t demand) override;
    bool openChangeGroup() override;
    void closeChangeGroup() override;
    /// A node entered the table.
    void notifyNodeAdded(INode* node);
    /// A node left the table.
    void notifyNodeRemoved(INode* node);
    /// `node` was converted; `replacement` took its place. Not recorded: the conversion records
    /// its own steps.
    void notifyNodeConverted(INode* node, INode* replacement);
    /// The scene changed: the cached hash is dropped, the scene is dirty and its dirty state
    /// out of date. No event, no undo record.
    void markDirty() override;
    /// True while the dirty state is up to date.
    bool dirtyStateValid() const override;
    /// True when notifications reach observers and the undo log: the events-off counter is 0
    /// and the scene is not loading, parsing or defining.
    bool eventsPass() const;
    /// The undo log, for the services that record on their own (cloning).
    UndoLog& undoLog() { return m_undo; }

    /// The version of the file the scene was read from, as a read or an upgrade sets it.
    void setFileVersion(uint64_t version) { m_fileVersion = version; }
    /// The time text of the file the scene was read from (a read sets it).
    void setFileTime(String time) { m_fileTime = std::move(time); }
    /// Appends one header comment line of a read file to the scene's file comments.
    void addFileComment(String line) { m_fileComments.push_back(std::move(line)); }
    /// Empties the file comments.
    void clearFileComments() { m_fileComments = StringVector(); }

    // ---- Reading and writing files ----

    /// The scene's nodes in the table's order, without a reference to any: a walk that another
    /// thread's removals may overlap holds them itself, with no iterator between.
    NodePtrs listedNodes() const { return nodesOfTypes(StringVector()); }
    /// True when the latest read or parse read its whole input; false after a read that
    /// failed, whose content up to the failure stays in the scene.
    bool lastReadSucceeded() const { return m_lastReadOk; }
    /// Raises the resolution of cameras below 32 x 32 pixels and the size of sensors below
    /// 0.001 x 0.001 to those minimums, with a warning each.
    void clampCameraMinimums();

    // ---- Well-known nodes ----

    /// The nodes held by the node elements of the settings' "extraPasses", in order; empty
    /// without a settings node or such an array.
    NodePtrs extraPassNodes() const;

    // ---- Loading definitions and node libraries ----

    /// Loads one library: the built-in definitions for an empty `path`, else the ".knd" or
    /// ".knl" file at `path`. Undo recording and events are off meanwhile and restored after.
    /// True when the library is (or was already) loaded; a library that failed once is not
    /// tried again and answers false.
    bool loadDefsInternal(String path);
    /// Finds the library map's entry for `path`, or makes one and loads the library into it
    /// with `text`; the entry stays even when loading fails. `out` is the entry's library
    /// (borrowed; a LibInfo of the node implementation), null for an empty path.
    bool createLibInfo(String text, String path, interfaces::ILibInfo*& out);
    /// Gives the scene copies of the built-in definitions of `source`, bound to the same
    /// library; false (nothing copied) when `source` has none.
    bool copyBuiltInDefs(const Scene& source);
    /// Runs the definition reader on `text` for `library` (may be null) with `defining` set.
    bool parseDefsInternal(String text, interfaces::ILibInfo* library);

private:
    // Binds every definition without a library to `library`'s callbacks; Init runs afterwards
    // on those that got one, with no lock held.
    void bindUnboundDefs(interfaces::ILibInfo* library);
    // Gives the built-in definitions without an icon the registered icon of their type or base.
    void fillMissingIcons();
    // The loaded libraries, the built-in one first, the others by file name ignoring case.
    ds::Vector<interfaces::ILibInfo*> librariesInOrder() const;

    // Keys of the library map whose library failed in its object or in the reader.
    ds::HashMap<String, bool> m_failedLibs;

public:
    // ---- What nodes ask of their scene. ----

    interfaces::IScene* sceneInterface() override { return this; }
    INode* nodeNamed(const String& name) override { return findNode(name); }
    /// A node's convertTo: this scene's own conversion of `node`.
    INode* convertNode(INode* node, const String& type) override {
        interfaces::IScene& scene = *this;  // the scene operation, not this hook
        return scene.convertNode(node, type);
    }
    /// `node` while the node table lists it, else null: what an operation answers after its
    /// observers, who may have taken the node out again, have been told.
    INode* stillListed(INode* node) const;

    /// The number of live scene objects.
    static int64_t liveCount();
    /// True when KESTO_DEV was "1" when first asked (read once per process).
    static bool isDevMode();

    // Set and restored by the operations that own them; see the field notes in Scene.cpp.
    bool loading = false;
    bool parsing = false;
    bool defining = false;
    bool cloning = false;

    // ---- Definition reading ----
    /// Takes `def` out of the store into the retired definitions (nodes made from it keep
    /// working), so that a definition document that failed leaves none of its types behind.
    /// False when `def` is not in the store.
    bool retireDef(INode* def);

private:
    // ---- Reading and writing files (SceneRead.cpp, SceneWrite.cpp) ----
    // Reads a USD stage or model file through the import dispatcher; the imported root or null.
    INode* readForeign(const String& path, bool merge, SceneProgress* progress);
    // Lists the node libraries of the scene's nodes in the global node's "nodeLibs".
    void recordNodeLibs();
    std::atomic<bool> m_lastReadOk{true};

    // ---- Cloning (SceneClone.cpp) ----
    class CloneScope;
    struct CloneBatch;
    // Copies `node` and, with `withDependencies`, what it depends on into this scene inside the
    // open clone scope; the copy of `node`, or null.
    INode* cloneInto(INode* node, bool withDependencies, bool uniqueDisplayNames);
    // Points the references and connections of `copy` where those of `source`, which it was made
    // from, lead: to the nodes of the same names here (clone names applied).
    void relinkCopy(INode* copy, INode* source);
    // Gives `copy` the display name `shown`, numbered past the display names of its type.
    void numberDisplayName(INode* copy, const String& shown);
    // What the outermost open clone scope shares with the operations nested in it; null when idle.
    CloneBatch* m_cloneBatch = nullptr;

protected:
    ~Scene() override;

private:
    // The numeric places of one base name in use, with a run [runStart, runEnd) of numbers known
    // to be taken, so that numbering the n-th node of a type does not walk n numbers.
    struct NameSuffixes {
        NumberSet used;
        uint64_t runStart = 0;
        uint64_t runEnd = 0;
    };

    INode* defineNodeLocked(const String& type);
    // True when `type` may be defined: a valid name, not yet defined ignoring case, and a node
    // implementation to make it; logs why not (the definitions' lock held).
    bool canDefine(const String& type) const;
    // A new definition of `type`, not yet filed; null when the node implementation makes none.
    INode* makeDefinition(const String& type);
    // Files `def` under `type` in the store, which takes its reference; answers `def` (the
    // definitions' lock held).
    INode* fileDefinition(const String& type, INode* def);
    // Takes `name`'s place in the name index, or the next free number after its own. `listedNext`
    // says the node table lists the answer at once under the lock held.
    String takeName(const String& name, bool listedNext);
    // uniqueName() with the node lock held; `listedNext` as for takeName.
    String uniqueNameLocked(String name, const String& type, bool* nameChanged, bool listedNext = false);
    void cutLinks(INode* node);
    NodePtrs referringListedNodes(INode* node) const;
    NodePtrs nodesOfTypes(const StringVector& types) const;
    INode* worldNode() const;
    // A node joins the table's list (its map entry is the caller's).
    void enlist(INode* node);
    // The table's map names `node` `name`.
    void listName(const String& name, INode* node);
    // One node of the table left it: dropped from the map and list, its name freed.
    void unlist(INode* node);
    // Detaches and releases every node kept for undo, and empties the store.
    void releaseKeptNodes();
    // Calls `call` on each observer listed when the dispatch began and still listed when its
    // turn comes, with the observer mutex released.
    template <class Call>
    void dispatch(const char* what, const Call& call);
    // Changes the observer list through `edit` and keeps its short copy (observer mutex held).
    template <class Edit>
    void editObservers(const Edit& edit);

    std::atomic<int32_t> m_refs{0};
    const int64_t m_id;
    String m_location;
    uint64_t m_fileVersion = 20260424;
    String m_fileTime;
    StringVector m_fileComments;

    // Lock order: m_nodeMutex before m_defsMutex. The node table is held while observers hear of
    // removed and restored nodes, and an observer may then look definitions up; so a path that
    // needs both takes the node table first, and one that holds only the definitions calls
    // nothing that could reach the node table (no observer, no node callback).
    mutable std::recursive_mutex m_defsMutex;
    mutable std::recursive_mutex m_nodeMutex;
    ds::HashMap<String, INode*> m_defMap;
    NodeNameMap m_nodeMap;
    // Moves whenever a name the map held stops naming its node (removal, clearing, another node
    // under the name): a walk that saw it unchanged knows its node is still listed without
    // looking again. Written under the node lock; read without it.
    std::atomic<uint64_t> m_unlistings{0};
    ds::HashMap<String, NodePtrs> m_removed;  // per name, nodes kept for undo, oldest first
    NodePtrs m_defList;
    NodeList m_nodeList;
    std::shared_ptr<const NodeAdjacency> m_adjacency;  // of m_nodeList, made by large walks
    NodeList m_globalNodes;  // the listed nodes of type "global", in list order
    DisplayNameIndex m_displayNames;  // kept from the first numbered clone on
    ds::HashMap<String, NameSuffixes> m_nameIndex;  // base name -> its numbers in use
    ds::HashMap<String, String> m_cloneNames;
    // Definitions that clearDefs took out of the store: nodes made from them still share their
    // attribute descriptions, so they live until the scene goes.
    NodePtrs m_retiredDefs;

    ds::Vector<SceneObserver*> m_observers;
    mutable std::recursive_mutex m_observerMutex;
    // A copy of a list of up to kQuickObservers observers, which a dispatch reads without the
    // mutex; m_observerEdits counts two per change of the list and is odd during one.
    static constexpr uint64_t kQuickObservers = 8;
    std::atomic<uint64_t> m_observerEdits{0};
    std::atomic<uint64_t> m_quickCount{0};
    std::atomic<SceneObserver*> m_quickObservers[kQuickObservers] = {};
    ds::HashMap<String, kesto_sdk::LibInfo> m_libs;
    std::atomic<int64_t> m_eventsOff{0};  // never below 0
    std::atomic<int64_t> m_eventGroupDepth{0};
    UndoLog m_undo{this};
    // The cached scene hash and dirty state (SceneHash.cpp): kept by the queries, dropped by
    // markDirty.
    static constexpr uint64_t kNoHash = ~uint64_t(0);
    mutable std::atomic<uint64_t> m_hash{~uint64_t(0)};
    mutable std::atomic<uint64_t> m_ignoreHash{~uint64_t(0)};
    mutable std::atomic<bool> m_dirty{true};
    mutable std::atomic<bool> m_dirtyValid{false};
    std::mutex m_ocioMutex;
};

/// `findNode(name)`, or else `createNode(type, name, "")`; null only when creation failed.
ZR_API kesto_sdk::Node findOrCreateNode(interfaces::IScene* scene, const String& name, const String& type);

}  // namespace zr::kesto_sdk::impl
