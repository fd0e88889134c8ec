#pragma once

// A node: a node-type prototype or a working node of a scene, copied from its type's prototype
// by Node::create. It owns its inputs and outputs (one reference each, in creation order) and
// knows its scene through a back-pointer without a reference.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "core/Api.h"
#include "core/values/BufRef.h"
#include "core/values/HashMap.h"
#include "core/values/RefCounted.h"
#include "core/values/String.h"
#include "core/values/StringVector.h"
#include "core/values/Vector.h"
#include "kesto_sdk/api/LibInfo.h"
#include "kesto_sdk/api/NodeCallbacks.h"
#include "kesto_sdk/api/Observers.h"
#include "kesto_sdk/attrs/internal/NameIndex.h"
#include "kesto_sdk/attrs/internal/PendingOps.h"
#include "kesto_sdk/nodes/NodeCallbacks.h"
#include "kesto_sdk/nodes/Referrers.h"

namespace zr::kesto_sdk::impl {

class AttrValue;
class Input;
class Output;
class SceneLink;
struct NodeColdData;

/// The native callbacks bound to a node type, copied to every node made from it.
struct NodeProcs {
    NodeInitProc init = nullptr;
    NodePrepProc prep = nullptr;
    NodeEvalProc eval = nullptr;
    NodeModifyProc modify = nullptr;
    NodeFreeProc free = nullptr;
    NodeChangedProc changed = nullptr;
};

/// What every node of a type reads alike: bases, flags, labels and help texts, library,
/// callbacks and icon. A prototype and the nodes made from it share one copy (counted); a node
/// that changes any of it gets its own first.
struct NodeTypeData final : RefCounted {
    using LangTexts = ds::HashMap<String, String>;
    StringVector bases;
    bool abstract = false;
    bool internal = false;
    // Labels and help texts by language, shared further with the copies made on a write.
    std::shared_ptr<const LangTexts> labels;
    std::shared_ptr<const LangTexts> help;
    LibInfo lib;
    NodeProcs procs;
    String icon;
};

/// The one implementation of INode and of its input container.
class ZR_API Node final : public Counted<PendingNodeOps> {
public:
    /// A prototype node of `scene` (may be null) for the node type `type`, named `name`; holds
    /// one reference for its creator.
    Node(SceneLink* scene, String type, String name);

    /// A new node of this node's type in `scene` under `name`: labels, help texts, flags,
    /// library, callbacks, icon and layout shared or copied; inputs and outputs cloned, node
    /// references re-pointed into `scene`; the type's Init run. Raises no event. Holds one
    /// reference for the caller.
    Node* create(SceneLink* scene, String name) const;

    /// The node behind an interface pointer, or null when it is not one of this library's nodes.
    static Node* fromInterface(interfaces::INode* node);
    /// Values (of inputs, undo records, anywhere) hold `node` by `delta` more; values count
    /// their nodes so that a removal can tell at once that no input refers to a node.
    static void countValueHolder(interfaces::INode* node, int delta);
    /// True while some value holds this node.
    bool heldByValues() const { return m_valueHolders.load(std::memory_order_relaxed) > 0; }
    /// The value of `input` took `node` (`holds`) or let it go.
    static void noteReferrer(interfaces::INode* node, Input* input, bool holds);
    /// The nodes whose inputs hold this node as their value, each once, in no particular order
    /// (this node among them when one of its own inputs holds it). Inputs taken out of their
    /// node count for none.
    ds::Vector<Node*> referringNodes() const;
    /// Tells the scene that the display name may have changed (see SceneLink).
    void displayNameMayChange();
    /// True when the label is made from stored texts only (names, labels, an unconnected
    /// "name" input), whose every change displayNameMayChange or the label count hears of;
    /// false when it may be evaluated (a connected "name" input, a file path).
    bool labelIsStored() const;
    /// Undo keeps labels made from this node and its inputs: from now on every change that may
    /// alter them is counted (labelsMayChange). Nodes that no undo record names skip the count.
    void keepLabels() { m_labelsKept.store(true, std::memory_order_relaxed); }
    /// Counts a change that may alter the label of this node or of one of its inputs, when
    /// undo keeps such labels.
    void labelsMayChangeHere() const;

    // ---- Identity and type ----
    String type() const override { return m_type; }
    /// The type, without a copy of the handle: nodes of a type share its text.
    const String& typeRef() const { return m_type; }
    String typeDesc() const override;
    StringVector bases() const override { return m_typeData->bases; }
    bool isAbstract() const override { return m_typeData->abstract; }
    bool isInternal() const override { return m_typeData->internal; }
    bool isTypeOf(String type) const override;
    bool isTypeOf(StringVector types) const override;
    /// isTypeOf() without a copy of the name.
    bool isTypeNamed(const String& type) const;
    /// isTypeOf() of a list without a copy of the list or its names.
    bool isTypeNamedAny(const StringVector& types) const;
    String id() const override { return m_name; }
    String name() const override { return m_name; }
    /// The name (the id), without a copy of the handle.
    const String& nameRef() const { return m_name; }
    String label(String language) const override;
    String help(String language) const override;
    String displayName() const override;
    bool setDisplayName(String displayName) override;
    interfaces::ILayout* layout() const override { return m_layout; }
    void setLayout(interfaces::ILayout* layout) override;
    interfaces::ILibInfo* libInfo() const override { return m_typeData->lib.impl(); }
    String libPath() const override;
    String libID() const override;
    void* data() const override { return m_data; }
    interfaces::IScene* scene(bool alternate) const override;
    interfaces::INode* convertTo(String type) override;
    void setDirty(bool dirty) override;

    // ---- Inputs (IInputContainer) ----
    interfaces::IInput* createInput(String name, AttrType type) override;
    interfaces::IInput* createArray(String name, AttrType elementType) override;
    bool hasInput(String name, AttrType type) const override;
    bool hasInput(uint64_t index, AttrType type) const override;
    uint64_t inputCount() const override { return m_inputs.size; }
    interfaces::IInput* input(String name) override;
    interfaces::IInput* input(uint64_t index) override;
    bool removeInput(String name) override;
    bool removeInput(uint64_t index) override;
    bool removeLastInput() override;
    bool clearInputs() override;

    // ---- Outputs ----
    interfaces::IOutput* createOutput(String name, AttrType type) override;
    interfaces::IOutput* createBufferOutput(String name, DataType bufferType) override;
    bool hasOutput(String name, AttrType type) const override;
    bool hasOutput(uint64_t index, AttrType type) const override;
    uint64_t outputCount() const override { return m_outputs.size; }
    interfaces::IOutput* output(String name) const override;
    interfaces::IOutput* output(uint64_t index) const override;
    bool removeOutput(String name) override;
    bool removeOutput(uint64_t index) override;
    bool removeLastOutput() override;
    bool clearOutputs() override;

    // ---- Lookups by path and the meta input ----
    interfaces::IInput* findInput(String path) const override;
    interfaces::IOutput* findOutput(String path) const override;
    interfaces::IInput* parseInputPath(String path) override;
    interfaces::IInput* meta() override;

    /// The input that parsed path elements name below this node: the first element names the
    /// node (ignoring case), names select inputs, members and elements, and an index selects an
    /// element of an array, appending elements up to it (a negative index appends one). At most
    /// kMaxAppendPerLookup elements are appended by one lookup; a farther index fails with the
    /// index error and appends nothing. `elements[i]` must offer `text` (String) and `index`
    /// (int64_t, -1 for a name); null when the path does not resolve.
    template <class Elements>
    Input* findInputByPath(const Elements& elements) {
        if (elements.size == 0) return nullptr;
        if (elements[0].index != -1 || elements[0].text.compareNoCase(m_name) != 0) return nullptr;
        return findInputBelow(elements, 1);
    }
    /// The same walk over `elements` from position `first` on, the node's name already taken off
    /// (as the scene's path lookup hands them over); null when there is nothing to walk.
    template <class Elements>
    Input* findInputBelow(const Elements& elements, uint64_t first) {
        if (first >= elements.size) return nullptr;
        Input* current = nullptr;
        uint64_t appendBudget = kMaxAppendPerLookup;
        for (uint64_t i = first; i < elements.size; ++i) {
            current = pathStep(current, elements[i].text, elements[i].index, appendBudget);
            if (!current) return nullptr;
        }
        return current;
    }
    static constexpr uint64_t kMaxAppendPerLookup = 65536;

    /// The "_meta" object input, created when missing (null only when it cannot be made).
    Input* metaObject();
    /// The "_meta" input when it exists as an Object; never creates.
    Input* metaInput() const;

    // ---- Structure used inside the library ----

    /// The input of that name (ignoring ASCII case) without any message; null when missing.
    Input* findInputNamed(const String& name) const;
    /// The output of that name (ignoring ASCII case) without any message; null when missing.
    Output* findOutputNamed(const String& name) const;
    /// The input at `index`, or null.
    Input* inputAt(uint64_t index) const { return index < m_inputs.size ? m_inputs[index] : nullptr; }
    /// The output at `index`, or null.
    Output* outputAt(uint64_t index) const { return index < m_outputs.size ? m_outputs[index] : nullptr; }
    /// The position of `input` in the input list, or -1.
    int64_t inputPosition(const Input* input) const;
    /// The position of `output` in the output list, or -1.
    int64_t outputPosition(const Output* output) const;

    /// The scene the node belongs to, or null.
    SceneLink* sceneLink() const { return m_scene; }
    /// Makes the node belong to `scene` (null: to none); nothing else changes.
    void setScene(SceneLink* scene) { m_scene = scene; }
    /// Leaves the node's scene, and its alternate scene too when `both`.
    void leaveScene(bool both);
    /// True while the node is out of its scene's table (removed, or cleared with the rest):
    /// writes to its inputs are refused then.
    bool removed() const { return m_removed; }
    void setRemoved(bool removed) { m_removed = removed; }
    /// Renames the node; the cached paths of its inputs and outputs follow.
    void setName(String name);

    /// Whether the node's events are off: its notifiers then only mark it dirty.
    bool eventsOff() const { return m_eventsOff; }
    void setEventsOff(bool off) { m_eventsOff = off; }
    /// The dirty flag as it stands.
    bool dirtyFlag() const { return m_dirty; }
    /// Whether a buffer write keeps the "_stash" sibling of the input it writes.
    bool keepsStash() const { return m_keepStash; }
    /// Whether the node is being written out.
    bool serializing() const { return m_serializing; }
    void setSerializing(bool on) { m_serializing = on; }

    // What the definition reader and the scene fill in on a prototype.
    void setBases(StringVector bases) { ownTypeData().bases = std::move(bases); }
    void setAbstract(bool abstract) { ownTypeData().abstract = abstract; }
    void setInternal(bool internal) { ownTypeData().internal = internal; }
    /// Stores `text` as the label for `language` ("" and "auto" store under "en").
    void setLabelText(const String& language, const String& text);
    /// Stores `text` as the help text for `language` ("" and "auto" store under "en").
    void setHelpText(const String& language, const String& text);
    void setLibInfo(const LibInfo& library) { ownTypeData().lib = library; }
    const NodeProcs& procs() const { return m_typeData->procs; }
    void setProcs(const NodeProcs& procs) { ownTypeData().procs = procs; }
    String icon() const { return m_typeData->icon; }
    void setIcon(String svg) { ownTypeData().icon = std::move(svg); }
    /// The user data block, for the node library's Init and Free callbacks.
    void** userDataSlot() { return &m_data; }

    // ---- Links to other nodes ----

    /// Disconnects the inputs connected to this node's outputs and this node's own inputs; with
    /// `deep`, also every element and member below them, and node references below them are
    /// dropped.
    void cutLinks(bool deep);
    /// Drops every node reference to `target` held by this node's inputs, elements and members.
    void dropReferencesTo(interfaces::INode* target);
    /// The node held by the node-valued input `inputName` (stored value, no evaluation), borrowed;
    /// null when there is no such input or it holds no node.
    interfaces::INode* referencedNode(const String& inputName) const;

    // ---- Change notification (each marks the node dirty; with events on, tells the scene) ----
    void notifyInputAdded(Input* input);
    /// Tells of `input`, new below this node, and answers it while this node still holds it:
    /// an observer told of it may remove it, or what holds it, again. Null then.
    Input* announceNewInput(Input* input);
    /// True when `input` is reachable from this node's inputs through its parents.
    bool holds(const Input* input) const;
    void notifyInputRemoved(Input* input);
    void notifyInputChanged(Input* input, const AttrValue& previous);
    void notifyInputConnected(Input* input, Output* output, Output* previous);
    void notifyOutputsChanged(Output* output);

    /// The live nodes of the process.
    static int64_t liveCount();

    // ---- Events and observers ----

    bool subscribe(NodeObserver* observer) override;
    bool unsubscribe(NodeObserver* observer) override;
    bool unsubscribeAll() override;
    bool dirty(bool deep) override;
    /// Tells the node's observers that `replacement` takes the node's place; marks it dirty.
    void notifyConverted(interfaces::INode* replacement);
    /// Tells the node's observers that it left its scene; marks it dirty.
    void notifyRemoved();
    /// True when this node depends on `target`: a node-valued input (element or member) holds
    /// it, or an output of it feeds an input, directly or through other nodes. A node does not
    /// depend on itself through its own references.
    bool dependsOn(const Node* target) const;
    /// Calls `visit` (bool(Node*)) on every node this node depends on, each once, this node left
    /// out, until `visit` answers false; answers false when it was stopped. Defined beside
    /// dependsOn, its one user with dirty().
    template <class Visit>
    bool forEachDependency(const Visit& visit) const;
    /// Calls `meet` (void(const Node*)) on the node of every input that holds this node or is
    /// connected to one of its outputs, null and repeated nodes included.
    template <class Meet>
    void forEachDependent(const Meet& meet) const;
    /// Whether an input holds this node or is connected to one of its outputs (an input that
    /// has left its node included).
    bool hasDependents() const;

    // ---- Node callbacks ----
    /// Binds this node type's callbacks from `library` (whose per-type callbacks are resolved):
    /// the own type first, then the bases from the last to the first. Init, Free, Prep and Eval
    /// come together from the first of them exporting both Init and Free; Changed and Modify
    /// each from the first exporting one. True when Init and Free, Modify or Changed is bound.
    /// The node takes a reference of `library` even when nothing binds; false for null or a
    /// library that is not this library's own kind.
    bool bindProcs(interfaces::ILibInfo* library);
    bool hasNodeInit() const override { return m_typeData->procs.init != nullptr; }
    bool hasNodePrep() const override { return m_typeData->procs.prep != nullptr; }
    bool hasNodeEval() const override { return m_typeData->procs.eval != nullptr; }
    bool hasNodeModify() const override { return m_typeData->procs.modify != nullptr; }
    bool hasNodeChanged() const override { return m_typeData->procs.changed != nullptr; }
    bool hasNodeFree() const override { return m_typeData->procs.free != nullptr; }
    NodeInitProc nodeInitProc() const override { return m_typeData->procs.init; }
    NodePrepProc nodePrepProc() const override { return m_typeData->procs.prep; }
    NodeEvalProc nodeEvalProc() const override { return m_typeData->procs.eval; }
    NodeModifyProc nodeModifyProc() const override { return m_typeData->procs.modify; }
    NodeChangedProc nodeChangedProc() const override { return m_typeData->procs.changed; }
    /// Finds the projection inputs of a "texture3d" node, then runs Init; true without Init.
    bool nodeInit() override;
    /// Refreshes the projection cache around the Prep callback; true without Prep.
    bool nodePrep() override;
    /// Runs Eval for `ctx` into `out`, with the projected coordinate as the context's UV sets on
    /// a projecting node; false without Eval or for a null context or result place.
    bool nodeEval(EvalCtx* ctx, void* out) override;
    bool nodeModify(interfaces::ModifyFlags* flags, interfaces::INode* other) override;
    bool nodeChanged(interfaces::IInput* input) override;
    bool nodeFree() override;
    /// The projection cache (meaningful on "texture3d" nodes).
    const ProjectionInputs& projection() const;
    /// Whether the node was of type "texture3d" at its last Init.
    bool isTexture3d() const { return m_texture3d; }

    // ---- Queries: hash, dependencies, hierarchy, path nodes, icons, copies ----
    /// The content hash over name (or type, when `skip` names "name") and inputs; 0 when `skip`
    /// names one of the node's types. Each node reached is hashed once per call; a node met
    /// again while its own hash is being made contributes its seed alone, so cycles end.
    uint64_t hash(StringVector skip) const override;
    /// Asks the processor for what hashing this node reads, one level deeper per `stage` (0 the
    /// node, 1 its input list and name, 2 its inputs, 3 their texts and matrices), so that a walk
    /// that knows which nodes come next has them in cache when it gets there.
    void prefetchForHash(int stage) const;
    interfaces::INodeIterator* dependencies(bool ordered, bool downstream) const override;
    /// This node, then every node it depends on (through node values and connections,
    /// elements and members included; with `downstream`, also through the inputs connected to
    /// its outputs), each once, in the order a depth-first walk meets them.
    ds::Vector<interfaces::INode*> gatherDependencies(bool downstream) const;
    interfaces::IPathIterator* paths(String type, bool visibleOnly) const override;
    interfaces::IPathIterator* paths(StringVector types, bool visibleOnly) const override;
    interfaces::IPathIterator* pathsTo(interfaces::INode* node, bool visibleOnly) const override;
    interfaces::IPathIterator* pathsTo(String name, bool visibleOnly) const override;
    interfaces::IPath* firstPathTo(interfaces::INode* node, bool visibleOnly) const override;
    interfaces::IPath* firstPathTo(String name, bool visibleOnly) const override;
    interfaces::INodeIterator* children(int64_t depth) const override;
    int64_t indexIn(interfaces::INode* parent) const override;
    bool parentTo(interfaces::INode* parent) override;
    bool unparentFrom(interfaces::INode* parent) override;
    bool isPath() const override;
    String asPath() const override;
    bool setPath(String path) override;
    bool setPath(String dir, String file, String ext) override;
    String svgIcon(bool ownOnly) const override;
    String htmlHelp(bool fullPage, String language) const override;
    interfaces::ISvg* renderSvg(int width, int height, unsigned int background, bool bgr) const override;
    String serialize(bool withDependencies, bool writeDefaults) const override;
    interfaces::INode* clone(bool withDependencies) override;

    // ---- Definition reading ----
    /// Appends `input`, made for this node (a clone of a base's input), taking over its reference.
    void adoptInput(Input* input);
    /// Orders the inputs, then the outputs, by name ignoring ASCII case; names equal but for case
    /// in byte order, equal names in the order they had, so a type lists the same way every time.
    void sortByName();

    // ---- Mesh check and point cloud ----
    /// Empty when the mesh may be rendered, else the message of the first problem found.
    String checkMesh() override;
    /// Points sampled from this mesh, or from the visible meshes below this xform, in world
    /// space; a view of the node's own storage, valid until a call computes another cloud.
    BufRef pointCloud(double density, int64_t limit) override;
    uint64_t pointCloudCount() const override;
    /// The input of that name (ignoring ASCII case), logging the lookup error when it is missing;
    /// never creates one.
    const Input* meshInput(const char* name) const;

private:
    // Calls `call` on each observer listed when the dispatch began and still listed at its turn.
    template <class Call>
    void tellObservers(const char* what, const Call& call);
    // The inputs and their name index come first, beside the reference count: a lookup by name
    // (an input path, a value read by name) then reads the node's first line or two only.
    ds::Vector<Input*> m_inputs;
    mutable NameIndex m_inputNames;
    // Set while the Changed callback runs, so that changes made from it do not call it again.
    std::atomic<uint8_t> m_changedBusy{0};
    std::atomic<int32_t> m_valueHolders{0};  // see countValueHolder
    NodeReferrers m_referrers;  // see noteReferrer

    using LangTexts = NodeTypeData::LangTexts;

    // A node of `type` named `name` with nothing else yet: the start of create().
    Node(const String& type, const String& name);
    ~Node() override;
    void lastReferenceGone() override;

    Input* pathStep(Input* current, const String& text, int64_t index, uint64_t& appendBudget);
    Input* addInput(const String& name, AttrType type, AttrType elementType);
    Output* addOutput(const String& name, AttrType type, DataType bufferType);
    bool checkName(const char* kind, const String& name) const;
    int64_t findInputPosition(const String& name) const;
    int64_t findOutputPosition(const String& name) const;
    void logInputNotFound(const String& name) const;
    void logOutputNotFound(const String& name) const;
    static String localized(const std::shared_ptr<const LangTexts>& texts, const String& language);
    static void storeText(std::shared_ptr<const LangTexts>& texts, const String& language, const String& text);

    // The type's shared data, for writing: copied first while other nodes share it.
    NodeTypeData& ownTypeData();
    // The rarely used fields, made at their first use (safe from any thread); null until then.
    NodeColdData& cold();
    NodeColdData* coldIfMade() const { return m_cold.load(std::memory_order_acquire); }

    SceneLink* m_scene = nullptr;
    String m_type;
    String m_name;
    NodeTypeData* m_typeData = nullptr;  // one reference; shared, so written only through ownTypeData()
    std::atomic<NodeColdData*> m_cold{nullptr};      // observers, alternate scene, point cloud
    bool m_dirty = false;
    bool m_eventsOff = false;
    bool m_serializing = false;
    bool m_keepStash = false;
    bool m_removed = false;
    // Only "texture3d" nodes project: the cache (in the cold data) is made at their Init, so that
    // the many other nodes of a scene do not carry it.
    bool m_texture3d = false;
    std::atomic<bool> m_labelsKept{false};  // see keepLabels
    ds::Vector<Output*> m_outputs;
    mutable NameIndex m_outputNames;
    interfaces::ILayout* m_layout = nullptr;
    void* m_data = nullptr;

};

}  // namespace zr::kesto_sdk::impl
