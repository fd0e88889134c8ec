#pragma once

// Observers a host derives from to learn about node and scene events and about the progress of
// reading and writing. Every callback does nothing by default, so a host overrides only what it
// needs. Node libraries built apart from the library call these through their tables: the order
// of the virtual operations is fixed, the destructor last. Handle arguments come by value, so an
// observer may keep them.

#include "core/Api.h"
#include "core/values/String.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk {

/// Events of one node (Node::subscribe).
struct ZR_API NodeObserver {
    NodeObserver() = default;
    ///@{
    /// Copies nothing the library knows of: subscriptions go by the observer's address, so a copy
    /// starts subscribed to nothing and an assignment leaves the target's subscriptions as they are.
    NodeObserver(const NodeObserver&) = default;
    NodeObserver& operator=(const NodeObserver&) = default;
    ///@}

    /// The node was removed from its scene.
    virtual void onRemoved() {}
    /// The node was renamed to `name` (the library itself never renames a node).
    virtual void onRenamed(String /*name*/) {}
    /// The node was converted to another type; `replacement` takes its place.
    virtual void onConverted(Node /*replacement*/) {}
    /// The value of one of the node's inputs changed.
    virtual void onInputChanged(Input /*input*/) {}
    /// The connection of one of the node's inputs changed.
    virtual void onInputConnected(Input /*input*/) {}
    virtual ~NodeObserver() = default;
};

/// Events of a whole scene (Scene::subscribe).
struct ZR_API SceneObserver {
    SceneObserver() = default;
    ///@{
    /// Copies nothing the library knows of: subscriptions go by the observer's address, so a copy
    /// starts subscribed to nothing and an assignment leaves the target's subscriptions as they are.
    SceneObserver(const SceneObserver&) = default;
    SceneObserver& operator=(const SceneObserver&) = default;
    ///@}

    /// `node` was added to the scene.
    virtual void onNodeAdded(Node /*node*/) {}
    /// `node` was removed from the scene.
    virtual void onNodeRemoved(Node /*node*/) {}
    /// `node` was renamed to `name` (the library itself never renames a node).
    virtual void onNodeRenamed(Node /*node*/, String /*name*/) {}
    /// `node` was converted to another type; `replacement` takes its place.
    virtual void onNodeConverted(Node /*node*/, Node /*replacement*/) {}
    /// `input` was added to a node (meta inputs are not reported).
    virtual void onInputAdded(Input /*input*/) {}
    /// `input` is being removed from its node.
    virtual void onInputRemoved(Input /*input*/) {}
    /// The value of `input` changed.
    virtual void onInputChanged(Input /*input*/) {}
    /// The connection of `input` changed.
    virtual void onInputConnected(Input /*input*/) {}
    /// The outermost event group opened: the events until onEndEventGroup() belong together
    /// (undo and redo replay inside one).
    virtual void onBeginEventGroup() {}
    /// The outermost event group closed.
    virtual void onEndEventGroup() {}
    /// An undo group opened while undo recording is on: the changes until the matching
    /// onEndUndoGroup() become one undo step.
    virtual void onBeginUndoGroup() {}
    /// An undo group closed. Not always paired with onBeginUndoGroup(): closing a group that
    /// opened none is told too, as when an UndoScope ends while recording is off, and during undo
    /// and redo, where no group opens (after each replayed input change and node removal). Read
    /// undoList() to learn whether a step was added.
    virtual void onEndUndoGroup() {}
    virtual ~SceneObserver() = default;
};

/// Progress of reading, importing, serialising and writing a scene.
struct ZR_API SceneProgress {
    SceneProgress() = default;
    ///@{
    /// Copies nothing the library knows of: a progress object is only ever handed to one call.
    SceneProgress(const SceneProgress&) = default;
    SceneProgress& operator=(const SceneProgress&) = default;
    ///@}

    /// A step's message and its fraction done; -1 when the step has no fraction.
    virtual void onProgress(String /*message*/, double /*fraction*/) {}
    virtual ~SceneProgress() = default;
};

}  // namespace zr::kesto_sdk
