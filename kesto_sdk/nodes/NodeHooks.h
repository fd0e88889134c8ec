#pragma once

#include <functional>

#include "core/Api.h"
#include "core/values/String.h"
#include "core/values/Vector.h"
#include "kesto_sdk/api/Types.h"
#include "kesto_sdk/nodes/InputPath.h"

namespace zr::kesto_sdk::impl {

class Scene;
class SceneLink;
class AttrValue;

/// What the scene asks of the node implementation beyond the INode interface: making
/// definitions and nodes, the scene links, link cutting, input lookup by path, and the values
/// of inputs for undo. The node implementation's table is installed from the start; a test may
/// install its own stand-ins. With no table installed, definitions and nodes cannot be made (the
/// scene says so and answers null), and value changes are not recorded for undo.
struct NodeHooks {
    /// A new definition: a node with this scene, type and name `type`, bases ["node"] and one
    /// string input "name" with an attribute description of its own. Holds one reference, which
    /// the caller takes over.
    interfaces::INode* (*newDefinition)(Scene* scene, const String& type);
    /// A node made from `definition` under `name` (inputs and outputs copied, Init run). Holds
    /// one reference, which the caller takes over; null on failure.
    interfaces::INode* (*createFromDefinition)(interfaces::INode* definition, Scene* scene, const String& name);
    /// Clears the node's scene link, and its alternate scene link too when `both`.
    void (*detach)(interfaces::INode* node, bool both);
    /// Disconnects every input connected to the node's outputs and the node's own inputs; with
    /// `deep`, also every element and member below them, and node-typed inputs holding a node
    /// are set to the null node.
    void (*disconnect)(interfaces::INode* node, bool deep);
    /// Sets every node-typed input of `holder` (elements and members included) that holds
    /// `target` to the null node, without disconnecting it.
    void (*dropReferencesTo)(interfaces::INode* holder, interfaces::INode* target);
    /// The input that `elements` (the path after the node's name) name below `node`, or null.
    interfaces::IInput* (*findInputByPath)(interfaces::INode* node, InputPathElements& elements);
    /// The node held by the node-typed input `input` of `node`, read without evaluation; null
    /// when there is no such input or it holds no node.
    interfaces::INode* (*nodeInputValue)(interfaces::INode* node, const char* input);
    /// Tells the node's own observers that it left its scene.
    void (*notifyRemoved)(interfaces::INode* node);
    /// A copy of the value the input holds now (its own value, not evaluated); undo keeps it.
    AttrValue (*inputValue)(interfaces::IInput* input);
    /// Stores `value` in the input as the typed write of the value's type does, with the
    /// notifications of any write; undo and redo restore values through it. False when refused.
    bool (*setInputValue)(interfaces::IInput* input, const AttrValue& value);
    /// Tells the node's own observers that `replacement` took its place.
    void (*notifyConverted)(interfaces::INode* node, interfaces::INode* replacement);
    /// Calls `visit` for every input of `source` (elements and members included) that holds a
    /// node or is connected, with the input at the same place in `copy` (places `copy` lacks are
    /// skipped), the node `source`'s input holds and the output it is connected to (either may
    /// be null). The places are gathered, and held, before the first call, so `visit` may change
    /// the inputs. With `copy` = `source` it lists the node's own links.
    void (*forEachLink)(interfaces::INode* copy, interfaces::INode* source,
                        const std::function<void(interfaces::IInput* input, interfaces::INode* held,
                                                 interfaces::IOutput* connected)>& visit);
    /// Marks the node as taken out of its scene's table (or put back): writes to its inputs
    /// are refused while it is out.
    void (*markRemoved)(interfaces::INode* node, bool removed);
    /// False when no value anywhere holds the node, so that no input can refer to it.
    bool (*heldByValues)(interfaces::INode* node);
    /// Fills `out` with every node that has an input (elements and members included) holding
    /// `target` as its value, each once, in no particular order; more nodes may be named, never
    /// fewer. False when it cannot tell (a node of another implementation): the scene then asks
    /// every node.
    bool (*referringNodes)(interfaces::INode* target, ds::Vector<interfaces::INode*>& out);
};

/// The scene implementation as its nodes see it (the scene derives from SceneLink). The scene
/// defines it, so that the hooks that make nodes for a scene need no scene header.
ZR_API SceneLink* sceneLinkOf(Scene* scene);

/// The installed table: the node implementation's from the start; a test may install its own.
ZR_API const NodeHooks* nodeHooks();
/// Installs `hooks` (null uninstalls); returns the table installed before.
ZR_API const NodeHooks* setNodeHooks(const NodeHooks* hooks);

}  // namespace zr::kesto_sdk::impl
