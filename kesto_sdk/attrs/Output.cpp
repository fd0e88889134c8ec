/*
 * Implements a node's output, which keeps its name, type, description and connected inputs and
 * computes values by calling its node's Eval through an evaluation context. Connection state lives
 * both in m_inputs, with one reference per input, and in each input's output link. disconnect,
 * detach and the destructor undo both sides, while addInput and dropInput change only the list and
 * leave the link to the caller. Reads of another type evaluate the output's own type and convert
 * the result.
 */
#include "kesto_sdk/attrs/Output.h"
#include "kesto_sdk/attrs/PinnedCounts.h"

#include <atomic>

#include "core/platform/Log.h"
#include "kesto_sdk/api/AttrInfo.h"
#include "kesto_sdk/api/EvalCtx.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/internal/ValueKinds.h"
#include "kesto_sdk/nodes/Node.h"

namespace zr::kesto_sdk::impl {

namespace {
// A plain atomic, exact in every build, which liveCount reports.
std::atomic<int32_t> g_liveOutputs{0};
}  // namespace

// Every constructor runs through here, so each output is counted once and taken off again in the
// destructor.
Output::Output(Node* node, String name, AttrType type, DataType bufferType)
    : Counted(HeldByCreator{}), m_name(std::move(name)), m_type(type), m_bufferType(bufferType), m_node(node) {
    g_liveOutputs.fetch_add(1);
}

// Unsupported types are only logged and the output is still built with element type Null, so a
// Buffer made here fails asBuffer.
Output::Output(Node* node, String name, AttrType type) : Output(node, std::move(name), type, DataType::Null) {
    switch (type) {
        case AttrType::Node:
        case AttrType::Buffer:
        case AttrType::Array:
        case AttrType::Object: logError("Outputs of type %s are not supported.", attrTypeName(type)); break;
        default: break;
    }
}

Output::Output(Node* node, String name, DataType bufferType)
    : Output(node, std::move(name), AttrType::Buffer, bufferType) {}

Output* Output::clone(const Output* source, Node* node) {
    // Made with the node's inputs: it takes its room beside them.
    uint16_t slot = 0;
    // When take gives no room, m_chunkSlot stays 0, which marks an output allocated on its own;
    // lastReferenceGone hands that slot to InputStorage::destroy.
    void* room = InputStorage::take(sizeof(Output), slot);
    auto* out = InputStorage::make<Output>(room, slot, node, source->m_name, source->m_type, source->m_bufferType);
    if (room) out->m_chunkSlot = slot;
    out->setAttrInfo(source->m_info);
    return out;
}

void Output::lastReferenceGone() { InputStorage::destroy(this, m_chunkSlot); }

Output::~Output() {
    // Taken out first: releasing an input may end objects that reach back here.
    ds::Vector<Input*> inputs;
    inputs.swap(m_inputs);
    for (uint64_t i = 0; i < inputs.size; ++i) {
        // Each input's link is cleared before the list's reference on it is released, so an input
        // that lives on no longer names this output.
        inputs[i]->clearOutputLink();
        inputs[i]->decRef();
    }
    if (m_info) m_info->decRef();
    g_liveOutputs.fetch_sub(1);
}

// Outputs kept for the process's life are subtracted, so hosts and tests see only their own.
int64_t Output::liveCount() { return g_liveOutputs.load() - pinnedCount(PinnedKind::Output); }

String Output::path() const {
    // Made once and kept until updatePath drops it: an orphan's path is its bare name, otherwise
    // the node id, a dot and the name.
    return m_path.get([this] { return m_node ? m_node->id() + "." + m_name : m_name; });
}

String Output::typeString() const {
    if (m_type == AttrType::Buffer) return String(dataTypeName(m_bufferType)) + "[]";
    return String(attrTypeName(m_type));
}

interfaces::INode* Output::node() const { return m_node; }

uint64_t Output::index() const {
    if (m_node) {
        // outputPosition answers negative when the node does not list this output; that case and
        // an orphan both log and give 0, which a caller cannot tell apart from the first output.
        const int64_t i = m_node->outputPosition(this);
        if (i >= 0) return static_cast<uint64_t>(i);
    }
    logError("Output::index() called on orphan output '%s', returning 0.", path().buf());
    return 0;
}

bool Output::isBuffer(DataType element) const {
    return m_type == AttrType::Buffer && (element == DataType::Null || m_bufferType == element);
}

bool Output::setAttrInfo(interfaces::IAttrInfo* info) {
    holdInstead(m_info, info);
    return true;
}

void Output::disconnect(interfaces::IInput* input) {
    if (!input) return;
    const int64_t at = m_inputs.find(static_cast<Input*>(input));
    if (at < 0) return;
    Input* in = m_inputs[static_cast<uint64_t>(at)];
    // The input leaves the list, loses its link and its node is told, with null and this output.
    // The list's reference is released only at the end, so the input stays alive while its node
    // reacts.
    m_inputs.erase_at(static_cast<uint64_t>(at));
    in->clearOutputLink();
    if (Node* node = in->nodeImpl()) node->notifyInputConnected(in, nullptr, this);
    in->decRef();
}

bool Output::connectedTo(interfaces::IInput* input) const {
    return input && m_inputs.contains(static_cast<Input*>(input));
}

interfaces::IInput* Output::input(String name) {
    for (uint64_t i = 0; i < m_inputs.size; ++i)
        if (m_inputs[i]->name().compareNoCase(name) == 0) return m_inputs[i];
    return nullptr;
}

interfaces::IInput* Output::input(uint64_t index) {
    if (index < m_inputs.size) return m_inputs[index];
    logError("Index (%s) out of range for %s '%s' [count=%s].", String(index).buf(), attrTypeName(m_type),
             m_name.buf(), String(m_inputs.size).buf());
    return nullptr;
}

void Output::addInput(Input* input) {
    // disconnect and the destructor release this reference; dropInput leaves it with the caller
    // instead.
    input->incRef();
    m_inputs.push_back(input);
}

bool Output::dropInput(Input* input) {
    const int64_t at = m_inputs.find(input);
    if (at < 0) return false;
    m_inputs.erase_at(static_cast<uint64_t>(at));
    return true;
}

void Output::detach() {
    // The node link goes first, so the path dropped next is rebuilt as the bare name.
    m_node = nullptr;
    graphChanged();
    updatePath();
    // Held for the walk: disconnecting may release the last reference a caller relied on.
    incRef();
    while (m_inputs.size) disconnect(m_inputs[m_inputs.size - 1]);
    decRef();
}

// ---- Descriptions ----

String Output::desc() const {
    // Joins the node's label and the output's with " : ": labels Blur and Result give "Blur :
    // Result"; an orphan gives only its own label.
    const String own = label(String("auto"));
    return m_node ? m_node->label(String("auto")) + " : " + own : own;
}

String Output::label(String language) const {
    if (!m_info) return m_name;
    String text = m_info->label(language);
    // An empty label falls back to the name title-cased; with no description the name is returned
    // as it stands.
    return text.isEmpty() ? m_name.titleCased(true) : text;
}

String Output::help(String language) const { return m_info ? m_info->help(language) : String(); }
StringVector Output::accepted() const { return m_info ? m_info->accepted() : StringVector(); }
bool Output::accepts(String nodeType) const { return m_info && m_info->accepts(nodeType); }
bool Output::accepts(interfaces::INode* node) const { return m_info && m_info->accepts(node); }
// An output never makes a description of its own: without one, the setters answer false.
bool Output::setAccepted(StringVector nodeTypes) { return m_info && m_info->setAccepted(nodeTypes); }
bool Output::setLabel(String text, String language) { return m_info && m_info->setLabel(text, language); }
bool Output::setHelp(String text, String language) { return m_info && m_info->setHelp(text, language); }

uint64_t Output::hash(StringVector skip) const {
    // A skipped name hashes to 0, and a node hash of 0 is left out rather than combined.
    if (skip.find(m_name, true) >= 0) return 0;
    uint64_t h = m_name.hash();
    if (m_node)
        if (const uint64_t v = m_node->hash(skip)) h = combineHashes(h, v);
    return h;
}

// ---- Evaluation ----

// A default context, made only when the caller gives none: the scope of evaluateOwn makes this
// output (and the node's data) current in it, as EvalCtx::make would. Kept out of line so that
// evaluations through chains of nodes do not carry its room in every frame.
[[gnu::noinline]] bool Output::evaluateInDefaultContext(void* out) const {
    EvalCtx own;
    return evaluateOwn(out, &own);
}

bool Output::evaluateOwn(void* out, EvalCtx* context) const {
    // Without a node nothing is called, so no context is needed either.
    if (!m_node) return false;
    if (!context) return evaluateInDefaultContext(out);
    // The scope makes this output current in the context for the Eval call and ends when the call
    // returns.
    EvalCtx::EvalScope scope(context, this);
    return m_node->nodeEval(context, out);
}

template <class T>
bool Output::evaluateAs(T& out, EvalCtx* context) const {
    // Example: asReal on an Int output evaluates an int64_t and reads it as a double through
    // readConverted; a failing read answers false.
    if (kAttrTypeOf<T> == m_type) return evaluateOwn(&out, context);
    if constexpr (std::is_same_v<T, interfaces::INode*> || std::is_same_v<T, BufRef>) {
        return false;  // nothing converts into a node or a buffer view
    } else {
        switch (m_type) {
#define ZR_EVAL_CONVERTED(Name, V)                                 case AttrType::Name: {                                             V own{};                                                       if (!evaluateOwn(&own, context)) return false;                 return readConverted(AttrValue(own), out);                 }
            ZR_EVAL_CONVERTED(Bool, bool)
            ZR_EVAL_CONVERTED(Int, int64_t)
            ZR_EVAL_CONVERTED(UInt, uint64_t)
            ZR_EVAL_CONVERTED(Real, double)
            ZR_EVAL_CONVERTED(Vec2, math::Vec2)
            ZR_EVAL_CONVERTED(Vec3, math::Vec3)
            ZR_EVAL_CONVERTED(Vec4, math::Vec4)
            ZR_EVAL_CONVERTED(Pos2, math::Pos2)
            ZR_EVAL_CONVERTED(Pos3, math::Pos3)
            ZR_EVAL_CONVERTED(Quat, math::Quat)
            ZR_EVAL_CONVERTED(Rgba, math::Rgba)
            ZR_EVAL_CONVERTED(Mat3, math::Mat3)
            ZR_EVAL_CONVERTED(Mat4, math::Mat4)
            ZR_EVAL_CONVERTED(String, String)
#undef ZR_EVAL_CONVERTED
            default: return false;  // Null, Node, Buffer, Array and Object hold nothing to convert
        }
    }
}

// Every kind but the buffer, whose read has its own rules below.
#define ZR_OUTPUT_EVAL(Name, T)                                                                        \
    template bool Output::evaluateAs(std::remove_reference_t<ValueOut<T>>& out, EvalCtx* context) const; \
    bool Output::as##Name(ValueOut<T> out, EvalCtx* context) const { return evaluateAs(out, context); }
ZR_OUTPUT_EVAL(Bool, bool)
ZR_OUTPUT_EVAL(Int, int64_t)
ZR_OUTPUT_EVAL(UInt, uint64_t)
ZR_OUTPUT_EVAL(Real, double)
ZR_OUTPUT_EVAL(Vec2, math::Vec2)
ZR_OUTPUT_EVAL(Vec3, math::Vec3)
ZR_OUTPUT_EVAL(Vec4, math::Vec4)
ZR_OUTPUT_EVAL(Pos2, math::Pos2)
ZR_OUTPUT_EVAL(Pos3, math::Pos3)
ZR_OUTPUT_EVAL(Quat, math::Quat)
ZR_OUTPUT_EVAL(Rgba, math::Rgba)
ZR_OUTPUT_EVAL(Mat3, math::Mat3)
ZR_OUTPUT_EVAL(Mat4, math::Mat4)
ZR_OUTPUT_EVAL(String, String)
ZR_OUTPUT_EVAL(Node, ::zr::kesto_sdk::Node)
#undef ZR_OUTPUT_EVAL

bool Output::asBuffer(BufRef& out, EvalCtx* context) const {
    // Only the Buffer constructor, or a clone of such an output, sets an element type other than
    // Null. The view is evaluated into a local, so `out` is unchanged on failure.
    if (m_bufferType == DataType::Null) return false;
    BufRef view{};
    if (!evaluateOwn(&view, context)) return false;
    out = view;
    return true;
}

}  // namespace zr::kesto_sdk::impl

extern "C" int64_t impl_outputInstanceCount() { return zr::kesto_sdk::impl::Output::liveCount(); }
