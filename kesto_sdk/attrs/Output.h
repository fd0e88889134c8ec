#pragma once

// An output of a node: a named, typed result computed by the node's Eval callback. It holds no
// value; it keeps the inputs connected to it, one reference each.

#include <cstdint>
#include <typeinfo>

#include "core/Api.h"
#include "core/values/RefCounted.h"
#include "core/values/String.h"
#include "core/values/Vector.h"
#include "kesto_sdk/attrs/InputStorage.h"
#include "kesto_sdk/attrs/internal/AttrParts.h"
#include "kesto_sdk/attrs/internal/KeptPath.h"
#include "kesto_sdk/attrs/internal/PendingOps.h"
#include "kesto_sdk/nodes/GraphVersion.h"

namespace zr::kesto_sdk::impl {

class Input;
class Node;

/// The one implementation of IOutput.
class ZR_API Output final : public Counted<PendingOutputOps> {
public:
    /// A typed output of `node` (may be null), holding one reference for its owner. Node, Buffer,
    /// Array and Object log "Outputs of type %s are not supported." and are built all the same.
    Output(Node* node, String name, AttrType type);
    /// A Buffer output of `node` whose elements are `bufferType`.
    Output(Node* node, String name, DataType bufferType);
    /// A copy of `source` for `node`: the description is shared, name and types copied, no
    /// connected inputs. Holds one reference.
    static Output* clone(const Output* source, Node* node);
    /// `output` as this implementation, or null when it is another one (or null). The class is
    /// final, so its type tag decides: no cast search on every connection.
    static Output* fromInterface(interfaces::IOutput* output) {
        return output && typeid(*output) == typeid(Output) ? static_cast<Output*>(output) : nullptr;
    }

    // ---- IAttr ----
    String name() const override { return m_name; }
    AttrType type() const override { return m_type; }
    String typeString() const override;
    interfaces::INode* node() const override;
    /// "node.output": made at the first call and kept until the node's name changes.
    String path() const override;
    uint64_t index() const override;
    bool isInput() const override { return false; }
    bool isOutput() const override { return true; }
    ZR_IMPL_ATTR_TYPE_TESTS(m_type)
    bool isBuffer(DataType element) const override;
    interfaces::IAttrInfo* attrInfo() const override { return m_info; }
    bool setAttrInfo(interfaces::IAttrInfo* info) override;

    // ---- IOutput: the connected inputs ----
    /// Takes `input` out of the list: its output link is cleared, its node told, the list's
    /// reference released. Nothing for null or an input not in the list.
    void disconnect(interfaces::IInput* input) override;
    bool connected() const override { return m_inputs.size != 0; }
    bool connectedTo(interfaces::IInput* input) const override;
    DataType bufferType() const override { return m_bufferType; }
    uint64_t inputCount() const override { return m_inputs.size; }
    /// The inputs connected to this output, without handles or messages.
    const ds::Vector<Input*>& connectedInputs() const { return m_inputs; }
    interfaces::IInput* input(String name) override;
    interfaces::IInput* input(uint64_t index) override;
    bool isNull() const override { return m_type == AttrType::Null; }

    // ---- Structure used inside the library ----

    /// The name, without a copy of the handle.
    const String& nameRef() const { return m_name; }
    /// The owning node, or null (after removal from it).
    Node* nodeImpl() const { return m_node; }
    /// Forgets the owning node without touching the connections (the node is going). An output
    /// that a handle keeps alive keeps naming where it was.
    void clearNodeLink() {
        if (refCount() > 1) path();
        m_node = nullptr;
        graphChanged();
    }
    /// Drops the kept path: the node's name or link changed.
    void updatePath() { m_path.drop(); }
    /// Adds `input` to the list with one reference (it must not be listed yet); the caller sets
    /// the input's output link.
    void addInput(Input* input);
    /// Takes `input` out of the list without releasing its reference; false when not listed.
    bool dropInput(Input* input);
    /// Takes this output out of its node: every connected input is disconnected and the node link
    /// cleared, so that an output kept alive by a handle never reaches a node that has gone.
    void detach();

    /// The live outputs of the process.
    static int64_t liveCount();

    // ---- Descriptions, hash, connecting and evaluation ----
    String desc() const override;
    String label(String language) const override;
    String help(String language) const override;
    StringVector accepted() const override;
    bool accepts(String nodeType) const override;
    bool accepts(interfaces::INode* node) const override;
    bool setAccepted(StringVector nodeTypes) override;
    bool setLabel(String text, String language) override;
    bool setHelp(String text, String language) override;
    uint64_t hash(StringVector skip) const override;
    /// The connection rules for `input`, without a log line.
    bool canConnect(interfaces::IInput* input) const override;
    /// Connects `input` to this output, moving it from its previous output; the input's node is
    /// told. False (with one error line for scenes, types and cycles) when refused.
    bool connect(interfaces::IInput* input) override;

    // Evaluation: the node's Eval callback computes this output's own type. A read of another
    // kind evaluates into a value of the own type and converts it as a stored value would be
    // read (false when it does not read as that kind), so no read writes past its destination.
#define ZR_OUTPUT_EVAL(Name, T) bool as##Name(ValueOut<T> out, EvalCtx* context) const override;
    ZR_T16(ZR_OUTPUT_EVAL)
#undef ZR_OUTPUT_EVAL

    /// A read of kind T (a ZR_T16 value type, a node as its interface pointer, not a buffer):
    /// straight into `out` for the output's own type, else through a value of the own type read
    /// as T as a stored value would be. False when the evaluation fails or does not read as T.
    template <class T>
    bool evaluateAs(T& out, EvalCtx* context) const;
    /// Whether an output of type `output` may feed an input of type `input` (equal types always).
    static bool feeds(AttrType output, AttrType input);

private:
    Output(Node* node, String name, AttrType type, DataType bufferType);
    ~Output() override;
    // A clone gives its room back to the shared storage it was placed in.
    void lastReferenceGone() override;
    template <class T, class... Args>
    friend T* InputStorage::make(void*, uint16_t, Args&&...);
    template <class T>
    friend void InputStorage::destroy(T*, uint16_t);

    // Evaluates into `out`, which holds the output's own type; a context is made when `context`
    // is null. False without a node or an Eval callback.
    bool evaluateOwn(void* out, EvalCtx* context) const;
    bool evaluateInDefaultContext(void* out) const;

    // First, in the room the reference count leaves: the place of a clone in the shared input
    // storage, beside its node's inputs; 0 for an output allocated on its own.
    uint16_t m_chunkSlot = 0;
    interfaces::IAttrInfo* m_info = nullptr;
    String m_name;
    AttrType m_type;
    DataType m_bufferType;
    Node* m_node;
    KeptPath m_path;
    ds::Vector<Input*> m_inputs;
};

}  // namespace zr::kesto_sdk::impl
