#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/PinnedCounts.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/platform/Log.h"
#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/attrs/AttrInfo.h"
#include "kesto_sdk/attrs/InputStorage.h"
#include "kesto_sdk/attrs/LabelEpoch.h"
#include "kesto_sdk/attrs/Output.h"
#include "kesto_sdk/attrs/internal/ValueKinds.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/nodes/SceneSeam.h"

namespace zr::kesto_sdk::impl {

namespace {

std::atomic<int32_t> g_liveInputs{0};

Input* asInput(interfaces::IInput* input) { return static_cast<Input*>(input); }

const char* typeName(AttrType type) { return attrTypeName(type); }



// Two values that a typed write would treat as equal: same type and payload, numbers by the
// typed write's own unchanged test.
bool sameValue(const AttrValue& a, const AttrValue& b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case AttrType::Null: return true;
        case AttrType::String: return std::strcmp(a.text(), b.text()) == 0;
        case AttrType::Node: return a.node() == b.node();
        case AttrType::Buffer: {
            const AttrValue::Buffer x = a.buffer();
            const AttrValue::Buffer y = b.buffer();
            return x.type == y.type && x.count == y.count && x.bytes == y.bytes &&
                   (x.bytes == 0 || std::memcmp(x.data, y.data, x.bytes) == 0);
        }
        case AttrType::Array:
        case AttrType::Object: return false;
        default: return writeChangesNothing(a, b);
    }
}


}  // namespace

// ---- Construction, copying, destruction ----

Input::Input(Node* node, Input* parent, String name, AttrType type, AttrType elementType)
    : Counted(HeldByCreator{}),
      m_name(std::move(name)),
      m_node(node),
      m_parent(parent),
      m_value(type, AttrValue::OwnedByInput{}) {
    if (type == AttrType::Array) m_value.setArrayType(elementType);
    static const String kTexform("texform");
    m_texform = node && node->isTypeNamed(kTexform);
    m_uvCoord = m_name == "uvCoord";
    m_nameInput = isNameInputName(m_name);
    updateOwnPath();
    applyValueAsDefault();
    g_liveInputs.fetch_add(1);
}

Input::Input(CloneTag tag, const Input* source, Node* node, Input* parent, const String& name)
    : Counted(HeldByCreator{}),
      m_texform(source->m_texform),
      m_uvCoord(source->m_uvCoord),
      // The flag follows the name wherever it changes: a clone under the source's own name
      // takes it over.
      m_nameInput(&name == &source->m_name ? source->m_nameInput : isNameInputName(name)),
      m_info(source->m_info),
      m_name(name),
      m_node(node),
      m_parent(parent),
      m_value(source->m_value.type(), AttrValue::OwnedByInput{}) {
    // A new input has no kept path to drop: only its meta flag is made for its place.
    m_isMeta = tag.sourceFlags ? source->m_isMeta : computeIsMeta();
    if (m_info) m_info->incRef();
    if (tag.batch)
        ++tag.batch->m_made;
    else
        g_liveInputs.fetch_add(1);
}

Input::CloneBatch::~CloneBatch() {
    if (m_made) g_liveInputs.fetch_add(static_cast<int32_t>(m_made));
}

static_assert(alignof(Input) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "shared storage aligns as operator new does");
// The flags sit in the room the reference count leaves: a clone is 144 bytes on x86-64.
static_assert(sizeof(void*) != 8 || sizeof(Input) <= 144, "an input's flags fill the padding after its reference count");

uint64_t Input::containerTreeSize(const Input* source) {
    uint64_t size = 1;
    const AttrValue::List list = source->m_value.list();
    for (uint64_t i = 0; i < list.count; ++i) size += treeSize(asInput(list.items[i]));
    return size;
}

Input* Input::clone(const Input* source, Node* node, Input* parent, CloneBatch* batch) {
    return source ? cloneAs(source, node, parent, source->m_name, CloneTag{false, batch}) : nullptr;
}

Input* Input::cloneForCopiedNode(const Input* source, Node* node, CloneBatch* batch) {
    return source ? cloneAs(source, node, nullptr, source->m_name, CloneTag{true, batch}) : nullptr;
}

Input* Input::cloneAs(const Input* source, Node* node, Input* parent, const String& name, CloneTag tag) {
    // Clones come in numbers (every input of every new node): they share storage chunks.
    uint16_t slot = 0;
    void* room = tag.batch ? tag.batch->m_storage.next(slot) : InputStorage::take(sizeof(Input), slot);
    Input* in = makeIn(room, slot, tag, source, node, parent, name);
    try {
        const AttrValue& from = source->m_value;
        if (from.type() == AttrType::Array || from.type() == AttrType::Object) {
            const AttrValue::List list = from.list();
            in->m_value.setArrayType(list.elemType);
            if (list.count) {
                uint16_t roomSlot = 0;
                interfaces::IInput** items = AttrValue::listStorage(list.count, roomSlot);
                // The clones fill the list before the value takes it: a new list has no name
                // index to tell, and the value takes the whole list in one step.
                uint64_t made = 0;
                try {
                    for (uint64_t i = 0; i < list.count; ++i) {
                        if (!list.items[i]) continue;
                        const Input* child = asInput(list.items[i]);
                        items[made] = cloneAs(child, node, in, child->m_name, tag);
                        ++made;
                    }
                } catch (...) {
                    in->m_value.adoptList(items, made, list.count, list.elemType, roomSlot);  // released with `in`
                    throw;
                }
                in->m_value.adoptList(items, made, list.count, list.elemType, roomSlot);
            }
        } else {
            // Texts and data are copied, and a node reference is taken now, so a clone released
            // before relinkClone() gives back exactly what it holds. Scene content never turns
            // this copy into a move.
            in->m_value.copyIntoEmpty(from);
            if (tag.batch && from.node()) tag.batch->m_holdsNodes = true;
            // A buffer without storage copies as an empty buffer of its element type.
            if (from.type() == AttrType::Buffer && !from.buffer().data) in->m_value.adoptBuffer(nullptr, 0, from.bufferType());
        }
    } catch (...) {
        in->decRef();
        throw;
    }

    // The connection: to the same-named output of the same-named node when cloning into another
    // scene, else to the same output.
    Output* sourceOutput = source->m_output;
    Node* outputNode = sourceOutput ? sourceOutput->nodeImpl() : nullptr;
    if (node && outputNode) {
        SceneLink* scene = node->sceneLink();
        if (!scene) {
            logError("Trying to clone node '%s' which has no scene.", node->id().buf());
        } else if (outputNode->sceneLink() != scene) {
            const String id = outputNode->id();
            interfaces::INode* found = scene->nodeNamed(id);
            if (!found) {
                logError("Failed to find node '%s' in cloned scene.", id.buf());
            } else if (auto* target = dynamic_cast<Output*>(found->output(sourceOutput->name()))) {
                in->attachTo(target);
            }
        }
    }
    if (outputNode && !in->m_output && in->m_node && outputNode->sceneLink() == in->m_node->sceneLink())
        in->attachTo(sourceOutput);
    return in;
}

void Input::relinkClone() {
    const AttrType type = m_value.type();
    if (type == AttrType::Array || type == AttrType::Object) {
        const AttrValue::List list = m_value.list();
        for (uint64_t i = 0; i < list.count; ++i)
            if (list.items[i]) asInput(list.items[i])->relinkClone();
        return;
    }
    if (type != AttrType::Node || !m_node) return;
    interfaces::INode* held = m_value.node();
    if (!held) return;
    SceneLink* scene = m_node->sceneLink();
    interfaces::IScene* heldScene = held->scene(false);
    if (!scene) {
        logError("Trying to clone node '%s' which has no scene.", m_node->id().buf());
        // A node without a scene may refer only to nodes without one.
        if (heldScene) m_value.setNode(nullptr);
        return;
    }
    if (heldScene == scene->sceneInterface()) return;
    const String id = held->id();
    if (interfaces::INode* found = scene->nodeNamed(id)) {
        m_value.setNode(found);
    } else {
        logError("Failed to find node '%s' in cloned scene.", id.buf());
        m_value.setNode(nullptr);
    }
}

Input::~Input() {
    m_value.setOwnedByInput(false);  // its holds end here
    m_node = nullptr;
    m_parent = nullptr;
    releaseList();
    m_value.clear();
    if (m_info) m_info->decRef();
    dropPath();
    g_liveInputs.fetch_sub(1);
}

bool Input::isNameInputName(const String& name) {
    static const String* const kName = new String("name");
    return name.len() == 4 && name.compare(*kName, true) == 0;
}

// Only a node's own "name" input makes its display name.
void Input::textOrLinkChanged() const {
    if (!m_parent && m_node) m_node->displayNameMayChange();
}

void Input::lastReferenceGone() { InputStorage::destroy(this, m_chunkSlot); }

int64_t Input::liveCount() { return g_liveInputs.load() - pinnedCount(PinnedKind::Input); }

// Releases the element or member list. A child that outlives it (held by a handle or an output)
// is detached first, so it never reaches this input or its node again.
void Input::releaseList() {
    if (!isContainer()) return;
    namesChanged();
    const AttrValue::List list = m_value.releaseList();
    for (uint64_t i = 0; i < list.count; ++i) {
        Input* child = asInput(list.items[i]);
        if (!child) continue;
        if (child->refCount() > 1 && child->m_parent == this) child->detach();
        child->decRef();
    }
    AttrValue::freeListStorage(list);
}

void Input::detach() {
    keepLivePaths();  // the whole tree's, while the links that make them are still there
    cutLinks();
}

void Input::cutLinks() {
    m_parent = nullptr;
    m_node = nullptr;
    // Only a connected input needs holding for the walk: its disconnection releases the
    // output's reference.
    const bool held = m_output != nullptr;
    if (held) {
        incRef();
        Output* output = m_output;
        m_output = nullptr;
        graphChanged();
        output->disconnect(this);
    }
    const AttrValue::List list = m_value.list();
    for (uint64_t i = 0; i < list.count; ++i) {
        Input* child = asInput(list.items[i]);
        if (!child) continue;
        child->cutLinks();
        child->m_parent = this;
    }
    if (held) decRef();
}

// ---- IAttr ----

String Input::typeString() const {
    switch (m_value.type()) {
        case AttrType::Buffer: {
            BufRef defaultView;
            getDefault(defaultView);
            return String(dataTypeName(defaultView.type)) + "[]";
        }
        case AttrType::Array: return String(typeName(m_value.arrayType())) + "[]";
        default: return String(typeName(m_value.type()));
    }
}

interfaces::INode* Input::node() const { return m_node; }

uint64_t Input::index() const {
    if (m_parent) {
        const int64_t at = m_parent->childPosition(m_name, NameMatch::ExactFirst);
        if (at >= 0 && m_parent->child(static_cast<uint64_t>(at)) == this) return static_cast<uint64_t>(at);
        const AttrValue::List list = m_parent->m_value.list();
        for (uint64_t i = 0; i < list.count; ++i)
            if (list.items[i] == this) return i;
    } else if (m_node) {
        const int64_t at = m_node->inputPosition(this);
        if (at >= 0) return static_cast<uint64_t>(at);
    }
    logError("Input::index() called on orphan input '%s', returning 0.", path().buf());
    return 0;
}

bool Input::isBuffer(DataType element) const {
    return m_value.type() == AttrType::Buffer && (element == DataType::Null || m_value.bufferType() == element);
}

bool Input::setAttrInfo(interfaces::IAttrInfo* info) {
    if (m_node) m_node->labelsMayChangeHere();
    holdInstead(m_info, info);
    return true;
}

// ---- Hash ----

uint64_t Input::hash(StringVector skip) const {
    if (m_isMeta || m_name[0] == '_' || skip.find(m_name, true) >= 0) return 0;
    if (m_parent && m_node && m_parent->m_name == "preview" && m_node->isTypeOf(String("material"))) return 0;
    uint64_t h = m_name.hash();
    if (const uint64_t v = m_value.hash(skip)) h = combineHashes(h, v);
    if (m_output)
        if (const uint64_t v = m_output->hash(skip)) h = combineHashes(h, v);
    return h;
}

// ---- Meta inputs ----

interfaces::IInput* Input::meta(String name, AttrType type) {
    if (!m_node) return nullptr;
    Input* metaObject = m_node->metaObject();
    if (!metaObject) return nullptr;
    interfaces::IInput* own = metaObject->createInput(metaKey(), AttrType::Object);
    if (!own || name.isEmpty() || type == AttrType::Null) return own;
    return own->createInput(name, type);
}

Input* Input::findMeta(const String& name, AttrType type) const {
    if (!m_node) return nullptr;
    Input* metaObject = m_node->metaInput();
    Input* own = metaObject ? metaObject->findChild(metaKey()) : nullptr;
    if (!own || name.isEmpty() || type == AttrType::Null) return own;
    return own->findChild(name);
}

// ---- Connection (the structure; connecting with checks and undo is the connection's own) ----

interfaces::IOutput* Input::output() const { return m_output; }

bool Input::attachTo(Output* output) {
    if (!output) return false;
    Output* previous = m_output;
    if (previous == output) return true;
    if (previous) previous->dropInput(this);
    output->addInput(this);
    m_output = output;
    graphChanged();
    linkChanged();
    if (m_node) m_node->notifyInputConnected(this, output, previous);
    if (previous) decRef();  // the reference the previous output's list held
    return true;
}

// ---- Raw value access ----

bool Input::assignValue(const AttrValue& value) { return assignValue(AttrValue(value)); }

bool Input::assignValue(AttrValue&& value) {
    const AttrType type = m_value.type();
    if (type != AttrType::Null && type != value.type()) {
        logWarning("Cannot assign %s %s to %s %s.", typeName(value.type()), value.toLiteral().buf(), typeName(type),
                   path().buf());
        return false;
    }
    releaseList();
    m_value = std::move(value);
    // The elements or members handed over become this input's: their links and paths follow.
    // One that still belongs to another container is copied instead of taken from it.
    const AttrValue::List list = m_value.list();
    for (uint64_t i = 0; i < list.count; ++i) {
        Input* child = asInput(list.items[i]);
        if (!child) continue;
        if (child->m_parent && child->m_parent != this) {
            Input* copy = clone(child, m_node, this);
            copy->relinkClone();
            list.items[i] = copy;
            child->decRef();
            child = copy;
        }
        child->m_parent = this;
        child->m_node = m_node;
        child->updatePath();
    }
    namesChanged();
    if (m_node) m_node->setDirty(true);
    return true;
}

AttrValue* Input::value() {
    namesChanged();  // the caller may change the members
    return &m_value;
}

// Stores `value` and reports a change to the node, as a typed write does: nothing when the value
// is the same.
void Input::storeValue(AttrValue&& value) {
    if (sameValue(m_value, value)) return;
    AttrValue previous(std::move(m_value));
    m_value = std::move(value);
    if (m_node) m_node->notifyInputChanged(this, previous);
}

}  // namespace zr::kesto_sdk::impl

extern "C" int64_t impl_inputInstanceCount() { return zr::kesto_sdk::impl::Input::liveCount(); }
