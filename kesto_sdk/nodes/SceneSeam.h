#pragma once

// What a node asks of the scene it belongs to. The scene implementation derives from SceneLink
// and hands itself to the nodes it makes; a node keeps the pointer without a reference (the scene
// outlives its nodes' membership and clears the pointer when it goes).

#include <cstdint>
#include <memory>

#include "core/Api.h"
#include "core/values/String.h"
#include "core/values/StringIO.h"
#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk::impl {

class AttrValue;
class NodeAdjacency;

/// The scene as its nodes see it: lookups that cloning needs, and the notifiers through which
/// nodes report changes. The notifiers do nothing by default.
class ZR_API SceneLink {
public:
    /// The scene as its public interface (what INode::scene answers).
    virtual interfaces::IScene* sceneInterface() = 0;
    /// The scene's node of that name, borrowed; null when there is none.
    virtual interfaces::INode* nodeNamed(const String& name) = 0;
    /// The node that replaces `node`, converted to `type`; null when the scene cannot convert it.
    virtual interfaces::INode* convertNode(interfaces::INode* node, const String& type);

    /// The scene changed: dirty, cached hash dropped; no event, no undo action.
    virtual void markDirty();
    /// True while the scene's dirty state is up to date (no change since it was last checked).
    virtual bool dirtyStateValid() const;
    /// An input was added to a node of the scene (meta inputs are not reported).
    virtual void notifyInputAdded(interfaces::IInput* input);
    /// An input was removed from a node of the scene (meta inputs are not reported).
    virtual void notifyInputRemoved(interfaces::IInput* input);
    /// The value of an input changed; `previous` is the value it replaced.
    virtual void notifyInputChanged(interfaces::IInput* input, const AttrValue& previous);
    /// An input was connected to `output` (null: disconnected) instead of `previous` (null: none).
    virtual void notifyInputConnected(interfaces::IInput* input, interfaces::IOutput* output,
                                      interfaces::IOutput* previous);
    /// Opens the undo group of one change, when the scene records undo and no group is open:
    /// true when it did, and closeChangeGroup() must follow once the change is told.
    virtual bool openChangeGroup();
    /// Closes what openChangeGroup opened; the actions name the step.
    virtual void closeChangeGroup();
    /// Something the display name of `node` is made from may have changed (its "name" input's
    /// text, type or connection, its inputs, its name), with events on or off.
    virtual void displayNameMayChange(interfaces::INode* node);
    /// The dependency adjacency of the scene's nodes for a walk that starts from `demand` of
    /// them: the kept one while it is current, else a new one when the walk is large enough to
    /// repay reading the whole scene; null otherwise (the walk then reads the inputs itself).
    virtual std::shared_ptr<const NodeAdjacency> dependencyAdjacency(uint64_t demand);

protected:
    SceneLink() = default;
    SceneLink(const SceneLink&) = default;
    SceneLink& operator=(const SceneLink&) = default;
    ~SceneLink() = default;
};

// A node's help section and its scene text are written by the help pages and the text writer,
// which stand above the node floor and read a node through its interface: they are declared
// here, where nodes reach them, and defined with their own floors (help/NodeHtmlHelp.cpp,
// formats/KsaWriter.cpp).

/// The section of `node`'s type; with `fullPage`, a complete page around it (style sheet and
/// hidden symbols included). Empty for a null node.
ZR_API String nodeHtmlHelp(const interfaces::INode* node, bool fullPage);
/// Clears `io` and writes the block of `node`, then with `withDependencies` the blocks of the
/// nodes it depends on (those of skipped types left out); no header lines. False for null.
ZR_API bool nodeToKsa(const interfaces::INode* node, StringIO& io, bool writeDefaults, bool withDependencies);

}  // namespace zr::kesto_sdk::impl
