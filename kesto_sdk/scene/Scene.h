#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "core/Api.h"
#include "core/values/HashMap.h"
#include "core/values/String.h"
#include "core/values/StringVector.h"
#include "core/values/Vector.h"
#include "kesto_sdk/api/LibInfo.h"
#include "kesto_sdk/api/Scene.h"

namespace zr::kesto_sdk::impl {

/// The scene object behind every public Scene handle: its node table, its store of node-type
/// definitions, and the fields that the scene's other services (events, undo, files, hash)
/// share. Lock order where several are held: definitions mutex, node mutex, undo-group mutex,
/// observer mutex; the OCIO mutex always comes first.
class ZR_API Scene : public interfaces::IScene {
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
    /// Enters every node of the node list in the name index (nothing is taken out).
    void rebuildNameIndex();
    /// Frees the name's numeric place in the name index.
    void releaseName(const String& name);
    /// While cloning, the name a requested name was given; otherwise `name`.
    String resolveCloneName(const String& name) const;
    /// Calls `callback` for every node kept for undo, on a snapshot, so the callback may change
    /// the store.
    void forEachRemovedNode(const std::function<void(INode*)>& callback);

    // ---- Change notification: filled in by the events and undo services. ----

    /// Opens an event group and, while undo records, an undo group.
    void beginGroups();
    /// Closes what beginGroups opened; the undo group takes the two texts.
    void endGroups(const String& redoText, const String& undoText);
    /// A node entered the table: dirty, undo record, observers.
    void notifyNodeAdded(INode* node);
    /// A node left the table: dirty, undo record, observers.
    void notifyNodeRemoved(INode* node);
    /// The scene changed: dirty, cached hashes dropped.
    void markDirty();

    /// The number of live scene objects.
    static int64_t liveCount();
    /// True when KESTO_DEV was "1" when first asked (read once per process).
    static bool isDevMode();

    // Set and restored by the operations that own them; see the field notes in Scene.cpp.
    bool loading = false;
    bool parsing = false;
    bool defining = false;
    bool cloning = false;

protected:
    ~Scene() override;

private:
    // The numeric places of one base name in use, with a run [runStart, runEnd) of numbers known
    // to be taken, so that numbering the n-th node of a type does not walk n numbers.
    struct NameSuffixes {
        std::unordered_map<uint64_t, String> used;
        uint64_t runStart = 0;
        uint64_t runEnd = 0;
    };

    INode* defineNodeLocked(const String& type);
    String takeName(const String& name);
    void cutLinks(INode* node);
    NodePtrs nodesOfTypes(const StringVector& types) const;
    INode* worldNode() const;
    // One node of the table left it: dropped from the map and list, its name freed.
    void unlist(INode* node);

    std::atomic<int32_t> m_refs{0};
    const int64_t m_id;
    String m_location;
    uint64_t m_fileVersion = 20260424;
    String m_fileTime;
    StringVector m_fileComments;

    mutable std::recursive_mutex m_defsMutex;
    mutable std::recursive_mutex m_nodeMutex;
    ds::HashMap<String, INode*> m_defMap;
    ds::HashMap<String, INode*> m_nodeMap;
    ds::HashMap<String, NodePtrs> m_removed;  // per name, nodes kept for undo, oldest first
    NodePtrs m_defList;
    NodePtrs m_nodeList;
    ds::HashMap<String, NameSuffixes> m_nameIndex;  // base name -> its numbers in use
    ds::HashMap<String, String> m_cloneNames;
    // Definitions that clearDefs took out of the store: nodes made from them still share their
    // attribute descriptions, so they live until the scene goes.
    NodePtrs m_retiredDefs;

    ds::Vector<SceneObserver*> m_observers;
    mutable std::recursive_mutex m_observerMutex;
    ds::HashMap<String, LibInfo> m_libs;
    std::atomic<int64_t> m_eventsOff{0};
    std::atomic<int64_t> m_eventGroupDepth{0};
    // Undo recording state until the undo log takes over: recording off, no limit.
    std::atomic<bool> m_undoRecording{false};
    std::atomic<int64_t> m_undoLimit{-1};
    mutable std::recursive_mutex m_undoGroupMutex;
    std::atomic<uint64_t> m_noHash{~uint64_t(0)};
    std::atomic<uint64_t> m_hash{~uint64_t(0)};
    std::atomic<uint64_t> m_ignoreHash{~uint64_t(0)};
    std::atomic<bool> m_dirty{true};
    std::atomic<bool> m_dirtyValid{false};
    std::mutex m_ocioMutex;
};

/// `findNode(name)`, or else `createNode(type, name, "")`; null only when creation failed.
ZR_API Node findOrCreateNode(interfaces::IScene* scene, const String& name, const String& type);

}  // namespace zr::kesto_sdk::impl
