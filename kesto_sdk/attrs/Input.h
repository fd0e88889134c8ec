#pragma once

// An input of a node: a named, typed value with a path made when first asked for. Array and Object inputs are
// containers whose elements and members are inputs themselves, owned through the list in the
// value. An input may share an attribute description, be connected to one output, and have meta
// inputs under its node's "_meta" object.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <typeinfo>
#include <utility>

#include "core/Api.h"
#include "core/values/RefCounted.h"
#include "core/values/String.h"
#include "core/values/StringVector.h"
#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/attrs/AttrValue.h"
#include "kesto_sdk/attrs/InputStorage.h"
#include "kesto_sdk/attrs/internal/AttrParts.h"
#include "kesto_sdk/attrs/internal/KeptPath.h"
#include "kesto_sdk/attrs/internal/NameIndex.h"
#include "kesto_sdk/attrs/internal/PendingOps.h"
#include "kesto_sdk/nodes/GraphVersion.h"

namespace zr::kesto_sdk::impl {

/// Whether one of `a` and `b` is Vec3f and the other Pos3f: the same numbers, which a buffer
/// stores as the element type its input declares.
inline bool areVectorAndPoint(DataType a, DataType b) {
    return (a == DataType::Vec3f && b == DataType::Pos3f) || (a == DataType::Pos3f && b == DataType::Vec3f);
}

class Node;
class Output;

/// The one implementation of IInput, IAttr and IInputContainer. Every failure is a null, false or
/// 0 result with one log line; nothing is thrown on purpose.
class ZR_API Input final : public Counted<PendingInputOps> {
public:
    /// The name of the meta input that keeps a disabled connection.
    static constexpr const char* kDisabledOutputMeta = "_od";

    /// A new input of `node` (may be null) under `parent` (null for a node's own input), holding
    /// one reference for its owner. Its value is `type` with an empty payload (`elementType`
    /// kept for an Array); a Bool to Mat4 or Node input gets a description of its own holding
    /// that value as its default.
    Input(Node* node, Input* parent, String name, AttrType type, AttrType elementType = AttrType::Null);

    /// What the inputs cloned together share, for a node that clones all its inputs at once:
    /// they are counted in the live inputs once, when the batch ends, rather than once per
    /// input; they are placed from one storage run; and the batch knows whether any of them
    /// holds a node, the only case in which relinkClone() has work.
    class CloneBatch {
    public:
        /// A batch of `inputs` clones (see treeSize()); more are placed one by one.
        explicit CloneBatch(uint64_t inputs) : m_storage(sizeof(Input), inputs) {}
        ~CloneBatch();
        CloneBatch(const CloneBatch&) = delete;
        CloneBatch& operator=(const CloneBatch&) = delete;
        /// Whether a clone of the batch holds a node reference.
        bool holdsNodes() const { return m_holdsNodes; }

    private:
        friend class Input;
        int64_t m_made = 0;
        bool m_holdsNodes = false;
        InputStorage::Run m_storage;
    };

    /// A copy of `source` for `node` under `parent`, holding one reference: the description is
    /// shared, texts, data and node references are copied, elements and members are cloned, and
    /// a connection is re-made to the same output, or to the same-named output of the same-named
    /// node when `node` lies in another scene. Complete it with relinkClone(). The copies are
    /// counted live through `batch` when given.
    static Input* clone(const Input* source, Node* node, Input* parent, CloneBatch* batch = nullptr);
    /// The same for an input of a copy of the source's node: at the source's place under the
    /// source's name, in a node whose name holds no dot, as the source's node's name does not.
    /// Every path of the copy then holds the meta mark exactly where the source's path holds
    /// it, so the meta flags are taken over rather than made again.
    static Input* cloneForCopiedNode(const Input* source, Node* node, CloneBatch* batch = nullptr);
    /// The inputs a clone of `source` is made of: it and everything below it (0 for null).
    static uint64_t treeSize(const Input* source) {
        if (!source) return 0;
        const AttrType type = source->m_value.type();
        return type == AttrType::Array || type == AttrType::Object ? containerTreeSize(source) : 1;
    }
    /// `input` as this implementation, or null when it is another one (or null). The class is
    /// final, so its type tag decides: no cast search on the hot paths that read values.
    static Input* fromInterface(interfaces::IInput* input) {
        return input && typeid(*input) == typeid(Input) ? static_cast<Input*>(input) : nullptr;
    }
    /// Re-points node references (here and below) to the same-named nodes of this input's scene
    /// when they lie in another scene; a reference that cannot be re-pointed is dropped.
    void relinkClone();

    // ---- IAttr ----
    String name() const override { return m_name; }
    AttrType type() const override { return m_value.type(); }
    String typeString() const override;
    String desc() const override { return m_value.toString(); }
    interfaces::INode* node() const override;
    /// "node.input", "node.array[2].member": made at the first call and kept until the input's
    /// place or name changes. An input taken out of its node keeps the path it had there.
    String path() const override;
    uint64_t index() const override;
    bool isInput() const override { return true; }
    bool isOutput() const override { return false; }
    ZR_IMPL_ATTR_TYPE_TESTS(m_value.type())
    bool isBuffer(DataType element) const override;
    interfaces::IAttrInfo* attrInfo() const override { return m_info; }
    bool setAttrInfo(interfaces::IAttrInfo* info) override;

    // ---- IInputContainer: the elements of an Array, the members of an Object ----
    interfaces::IInput* createInput(String name, AttrType type) override;
    interfaces::IInput* createArray(String name, AttrType elementType) override;
    bool hasInput(String name, AttrType type) const override;
    bool hasInput(uint64_t index, AttrType type) const override;
    uint64_t inputCount() const override { return m_value.list().count; }
    interfaces::IInput* input(String name) override;
    interfaces::IInput* input(uint64_t index) override;
    bool removeInput(String name) override;
    bool removeInput(uint64_t index) override;
    bool removeLastInput() override;
    bool clearInputs() override;

    // ---- IInput ----
    uint64_t hash(StringVector skip) const override;
    interfaces::IInput* meta(String name, AttrType type) override;
    bool isMeta() const override { return m_isMeta; }
    interfaces::IInput* parent() const override { return m_parent; }
    void disconnect() override;
    bool connected() const override { return m_output != nullptr; }
    interfaces::IOutput* output() const override;
    AttrType arrayType() const override { return m_value.arrayType(); }
    DataType bufferType() const override { return m_value.bufferType(); }
    /// The element type this input's description declares for its buffer; Null when it has no
    /// description or declares none.
    DataType declaredBufferType() const { return m_info ? m_info->bufferType() : DataType::Null; }
    interfaces::IInput* appendElement() override;
    bool containsElement(interfaces::IInput* element) const override;
    bool isArray(AttrType elementType) const override;
    bool isArrayElement(AttrType elementType) const override;
    bool isObject() const override { return m_value.type() == AttrType::Object; }
    bool isObjectArray() const override { return isArray(AttrType::Object); }

    // The description's values by typed kind: getters read this input's description, or its
    // array's for an element without one; setters give the input a description of its own
    // first when it has none.
#define ZR_INPUT_META_ACCESS(Name, T)                                  \
    bool getDefault(ValueOut<T> out) const override;                   \
    bool getMin(ValueOut<T> out) const override;                       \
    bool getMax(ValueOut<T> out) const override;                       \
    bool getSoftMin(ValueOut<T> out) const override;                   \
    bool getSoftMax(ValueOut<T> out) const override;                   \
    bool setDefault(ValueIn<T> value) override;                        \
    bool setMin(ValueIn<T> value) override;                            \
    bool setMax(ValueIn<T> value) override;                            \
    bool setSoftMin(ValueIn<T> value) override;                        \
    bool setSoftMax(ValueIn<T> value) override;
    ZR_T16(ZR_INPUT_META_ACCESS)
#undef ZR_INPUT_META_ACCESS
    /// The default the getters read, as stored (borrowed): null when the input reads no
    /// description, or one the library did not make (then only the getters answer).
    const AttrValue* describedDefault() const;

    // ---- Structure used inside the library ----

    /// The name, without a copy of the handle.
    const String& nameRef() const { return m_name; }
    /// The owning node, or null (after removal from it, or for an input made without one).
    Node* nodeImpl() const { return m_node; }
    /// The containing Array or Object input, or null.
    Input* parentImpl() const { return m_parent; }
    /// The connected output, or null.
    Output* outputImpl() const { return m_output; }
    /// The element or member at `index` without any message; null past the end.
    Input* child(uint64_t index) const;
    /// The member or element named `name` (exact match first, then ignoring ASCII case), without
    /// creating anything and without any message; null when there is none.
    Input* findChild(const String& name) const;
    /// The meta object of this input, or its meta input `name` when `name` is not empty and
    /// `type` is not Null; creates nothing and answers null when missing.
    Input* findMeta(const String& name, AttrType type) const;
    /// The key of this input's meta object under "_meta": an identifier made of the path after
    /// the node's name that no other path maps to.
    String metaKey() const;

    /// Stores `value` as it is when this input is Null or of the value's type (the payload,
    /// its references and any element list pass to this input) and marks the node dirty; no
    /// event and no description change. Otherwise logs "Cannot assign ..." and answers false.
    bool assignValue(const AttrValue& value);
    /// The same, taking the value over.
    bool assignValue(AttrValue&& value);
    /// The input's own value, for readers that fill it directly. Elements and members placed
    /// in it must be inputs of this node with this input as their parent.
    AttrValue* value();
    /// The value, read-only.
    const AttrValue& valueRef() const { return m_value; }
    /// Replaces the value with `value` (no checks) and tells the node of the change, unless
    /// the two are equal (vectors and matrices within 1e-12 per component).
    void storeValue(AttrValue&& value);

    /// Drops the kept path and recomputes the meta flag of this input and everything below it,
    /// after a change of place or name.
    void updatePath();
    /// The same for this input only; for a new element whose children do not exist yet or whose
    /// place alone changed.
    void updateOwnPath();
    /// The input whose own value `value` is (the value must be one, see
    /// AttrValue::setOwnedByInput).
    static Input* holding(const AttrValue* value) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
        // Input has no virtual base, so its members sit at fixed offsets.
        constexpr size_t kValueOffset = offsetof(Input, m_value);
#pragma GCC diagnostic pop
        return reinterpret_cast<Input*>(reinterpret_cast<uintptr_t>(value) - kValueOffset);
    }

    /// Connects this input to `output` without checks (used by cloning): takes this input out of
    /// a previous output's list and tells the node. Answers false only for a null output.
    bool attachTo(Output* output);
    /// Clears the output field without touching the output's list; only an output calls this.
    void clearOutputLink() {
        m_output = nullptr;
        graphChanged();
        linkChanged();
    }
    /// Sets the output field; only an output calls this.
    void setOutputLink(Output* output) {
        m_output = output;
        graphChanged();
        linkChanged();
    }
    /// The value changed its text or type: a node's "name" input tells its node, whose display
    /// name is made from it. The value calls this on its owner.
    void ownValueChanged() const {
        if (m_nameInput) textOrLinkChanged();
    }

    /// Takes this input and everything below it out of its node: disconnects each of them and
    /// clears their node links (and this input's parent link), so that an input kept alive by a
    /// handle or an output never reaches a node or container that has gone. No event.
    void detach();

    /// The live inputs of the process.
    static int64_t liveCount();

    // ---- Typed writes ----

    // One write per typed kind: a Null input takes the kind's type (announced as an ad hoc
    // input), a related type is converted with a warning, any other is refused with an error.
    // True when stored or unchanged.
#define ZR_INPUT_TYPED_WRITE(Name, T) bool set(ValueIn<T> value) override;
    ZR_T16(ZR_INPUT_TYPED_WRITE)
#undef ZR_INPUT_TYPED_WRITE
    bool set(const char* text) override;
    /// Writes the other input's own value (not evaluated) with the typed write of its type.
    bool set(interfaces::IInput* other) override;
    /// Writes `value` with the typed write of its type; a Null input takes that type quietly.
    /// An Array or Object value is taken over only by a Null input. False when refused.
    bool setValue(const AttrValue& value);
    /// Disconnects the input and writes its default (elements of an array are removed, members
    /// of an object reset).
    void resetToDefault();

    // ---- Input metadata access ----

    StringVector accepted() const override;
    bool accepts(String nodeType) const override;
    bool accepts(interfaces::INode* node) const override;
    bool setAccepted(StringVector nodeTypes) override;
    String label(String language) const override;
    bool setLabel(String text, String language) override;
    String help(String language) const override;
    bool setHelp(String text, String language) override;
    String valueToString() const override;
    String defaultToString() const override;

    // ---- Connections and typed reads ----
    /// The connection rules for `output`, without a log line.
    bool canConnect(interfaces::IOutput* output) const override;
    /// Connects this input to `output` (null disconnects), restoring a parked connection first
    /// within the same undo group; false (one error line for scenes, types and cycles) when refused.
    bool connect(interfaces::IOutput* output) override;
    bool canDisableOutput() const override;
    /// Parks the connection in the "_od" meta input (true) or restores it (false).
    bool disableOutput(bool disable) override;
    bool outputDisabled() const override;
    interfaces::IOutput* disabledOutput() const override;
    bool isDisabledOutputMeta() const override;
    interfaces::IInput* disabledInput() const override;

    // Typed reads: through the connected output when `evaluate` is set and the output's type
    // serves the kind, else the stored value converted. Plain reads (no evaluation, no context)
    // log a conversion as a warning and a failure as an error; the others are silent.
#define ZR_INPUT_READ(Name, T) bool as##Name(ValueOut<T> out, bool evaluate, EvalCtx* context) const override;
    ZR_T16(ZR_INPUT_READ)
#undef ZR_INPUT_READ

private:
    struct CloneTag {
        // The clone's path holds the meta mark where the source's does (see cloneForCopiedNode).
        bool sourceFlags;
        // The batch the clones belong to; null: each counts itself and takes its own room.
        CloneBatch* batch;
    };
    Input(CloneTag tag, const Input* source, Node* node, Input* parent, const String& name);
    static Input* cloneAs(const Input* source, Node* node, Input* parent, const String& name, CloneTag tag = {false, nullptr});
    static uint64_t containerTreeSize(const Input* source);
    // A new input made of `args` in `room` of the shared storage, taken with `slot`; on its own
    // when there is no room.
    template <class... Args>
    static Input* makeIn(void* room, uint16_t slot, Args&&... args) {
        Input* in = InputStorage::make<Input>(room, slot, std::forward<Args>(args)...);
        if (room) in->m_chunkSlot = slot & ((1u << InputStorage::kSlotBits) - 1);
        return in;
    }
    template <class T, class... Args>
    friend T* InputStorage::make(void*, uint16_t, Args&&...);
    template <class T>
    friend void InputStorage::destroy(T*, uint16_t);
    ~Input() override;
    // A clone gives its room back to the shared storage it was placed in.
    void lastReferenceGone() override;

    // Children by name and position.
    Input* findOrCreateChild(const String& name, bool create);
    Input* createChild(const String& name, AttrType type, AttrType arrayType);
    // createChild() past its checks: a new child named `name`, which none of the children has.
    Input* addChild(const String& name, AttrType type, AttrType arrayType);
    Input* findExistingChild(const String& name, AttrType type, AttrType arrayType);
    bool appendChild(Input* child);
    // Takes the child at `index` out of the list (no release, no event).
    Input* takeChild(uint64_t index);
    void renameElementsFrom(uint64_t index);
    bool isContainer() const;
    int64_t childPosition(const String& name, NameMatch match) const;
    void namesChanged() const;
    void resetDescribedMembers();

    // Values and descriptions.
    AttrValue defaultValue(interfaces::IAttrInfo* info) const;
    void applyValueAsDefault();
    void clearContents();
    interfaces::IAttrInfo* ownInfo(AttrType setterType);
    interfaces::IAttrInfo* readableInfo() const;
    void releaseList();
    void logCannotCreate(const char* typeText, const String& name) const;

    // These come first: they fill the room the reference count leaves before the next pointer,
    // so that the many cloned inputs of a scene stay small.
    bool m_isMeta = false;
    // Set while the input parks or restores its connection.
    bool m_busy = false;
    // Fixed when the input is made, so they share their word without racing writes. The place
    // of a clone in its InputStorage chunk; 0 for an input allocated on its own.
    uint16_t m_chunkSlot : InputStorage::kSlotBits = 0;
    uint16_t m_texform : 1 = false;
    uint16_t m_uvCoord : 1 = false;
    // Named "name" (any case): its node's display name may be made from it.
    uint16_t m_nameInput : 1 = false;
    interfaces::IAttrInfo* m_info = nullptr;
    String m_name;
    Node* m_node = nullptr;
    Input* m_parent = nullptr;
    // The path once asked for.
    KeptPath m_path;
    Output* m_output = nullptr;
    AttrValue m_value;
    void linkChanged() const {
        if (m_nameInput) textOrLinkChanged();
    }
    void textOrLinkChanged() const;
    static bool isNameInputName(const String& name);
    // Paths: made and kept by path(); dropped when the place changes; made now for this input
    // and those below it that outlive a detach (they keep naming where they were).
    String keepPath() const;
    void dropPath();
    void keepLivePaths() const;
    // detach() below the kept paths: clears the links of this input and those below it.
    void cutLinks();
    bool computeIsMeta() const;
    // Name lookups over many members; made at the first lookup that needs it.
    mutable std::unique_ptr<NameIndex> m_names;

    // ---- Connections and typed reads ----
    // Re-makes a parked connection before a change, opening the undo group that `scope` keeps.
    void restoreDisabledOutput(::zr::kesto_sdk::Scene::UndoScope& scope);
    // The stored or evaluated value read as kind T; `word` names the kind in messages.
    template <class T>
    bool readAs(T& out, bool evaluate, EvalCtx* context, const char* word) const;
    // A read that ends on the stored value; `word` names the kind in messages.
    template <class T>
    bool readStored(T& out, bool evaluate, EvalCtx* context, const char* word) const;
};

}  // namespace zr::kesto_sdk::impl
