#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/attrs/PinnedCounts.h"
#include "kesto_sdk/nodes/NodeTypeTests.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <typeinfo>
#include <unordered_set>
#include <vector>

#include "core/platform/Locale.h"
#include "core/platform/Log.h"
#include "core/platform/Path.h"
#include "kesto_sdk/attrs/EnumItem.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/LabelEpoch.h"
#include "kesto_sdk/attrs/Output.h"
#include "kesto_sdk/attrs/internal/AttrParts.h"
#include "kesto_sdk/nodes/GraphVersion.h"
#include "kesto_sdk/nodes/InputPath.h"
#include "kesto_sdk/nodes/NodeColdData.h"
#include "kesto_sdk/nodes/Referrers.h"
#include "kesto_sdk/nodes/SceneSeam.h"

namespace zr::kesto_sdk::impl {

namespace {

std::atomic<int32_t> g_liveNodes{0};

// Gives `to`, the index of a copy of `list`, the index of `names` (its tags, or a share of its
// table), made first when missing: the copy's first lookup then builds nothing.
template <class T>
void shareNameIndex(const ds::Vector<T*>& list, NameIndex& names, NameIndex& to) {
    names.indexAll(list.size, [&list](uint64_t i) -> const String& { return list[i]->nameRef(); });
    to.shareIndex(names, list.size);
}

}  // namespace

// ---- Construction, copying, destruction ----

Node::Node(const String& type, const String& name) : Counted(HeldByCreator{}), m_type(type), m_name(name) {
    graphChanged();  // a new node: its address may be a destroyed node's
    g_liveNodes.fetch_add(1);
}

Node::Node(SceneLink* scene, String type, String name)
    : Counted(HeldByCreator{}),
      m_scene(scene),
      m_type(std::move(type)),
      m_name(std::move(name)),
      m_typeData(new NodeTypeData()) {
    m_typeData->incRef();
    graphChanged();
    g_liveNodes.fetch_add(1);
}

Node* Node::create(SceneLink* scene, String name) const {
    // The node is allocated on its own, not beside its inputs: the nodes of a scene then lie
    // close together, and a pass over every node (a write, a hash) reads few pages.
    Node* node = new Node(m_type, name);
    try {
        node->m_scene = scene;
        node->m_typeData = m_typeData;
        m_typeData->incRef();
        node->m_dirty = m_dirty;
        node->m_serializing = m_serializing;
        node->m_keepStash = m_keepStash;
        node->m_eventsOff = true;  // nothing below raises an event
        node->setLayout(m_layout);

        node->m_inputs.reserve(m_inputs.size);
        // The meta mark of an input's path lies after the node's name unless a name holds a dot.
        const bool sameMarks = m_name.find('.') < 0 && name.find('.') < 0;
        bool holdsNodes = false;
        {
            uint64_t clones = 0;
            for (uint64_t i = 0; i < m_inputs.size; ++i) clones += Input::treeSize(m_inputs[i]);
            Input::CloneBatch batch(clones);
            for (uint64_t i = 0; i < m_inputs.size; ++i)
                node->m_inputs.push_back(sameMarks ? Input::cloneForCopiedNode(m_inputs[i], node, &batch)
                                                   : Input::clone(m_inputs[i], node, nullptr, &batch));
            holdsNodes = batch.holdsNodes();
        }
        if (holdsNodes)
            for (uint64_t i = 0; i < node->m_inputs.size; ++i) node->m_inputs[i]->relinkClone();
        node->m_outputs.reserve(m_outputs.size);
        for (uint64_t i = 0; i < m_outputs.size; ++i) node->m_outputs.push_back(Output::clone(m_outputs[i], node));
        shareNameIndex(m_inputs, m_inputNames, node->m_inputNames);
        shareNameIndex(m_outputs, m_outputNames, node->m_outputNames);

        if (const NodeColdData* from = coldIfMade()) {
            NodeColdData& to = node->cold();
            to.cloudHash = from->cloudHash;
            to.cloudDensity = from->cloudDensity;
            to.cloudLimit = from->cloudLimit;
            if (from->cloud.count && from->cloud.ptr) {
                const uint64_t bytes = from->cloud.count * dataTypeSize(from->cloud.type);
                void* storage = std::malloc(bytes + 32);
                if (!storage) throw std::bad_alloc();
                std::memcpy(storage, from->cloud.ptr, bytes);
                to.cloud = from->cloud;
                to.cloud.ptr = storage;
            }
        }

        node->nodeInit();  // its answer does not change the copy
    } catch (...) {
        node->decRef();
        throw;
    }
    node->m_eventsOff = m_eventsOff;
    return node;
}

// The class is final, so its type tag decides: no cast search on the walks over the graph.
Node* Node::fromInterface(interfaces::INode* node) {
    return node && typeid(*node) == typeid(Node) ? static_cast<Node*>(node) : nullptr;
}

NodeTypeData& Node::ownTypeData() {
    labelsMayChangeHere();  // labels and bases live here
    if (m_typeData->refCount() > 1) {
        auto* own = new NodeTypeData(*m_typeData);
        own->incRef();
        m_typeData->decRef();
        m_typeData = own;
    }
    return *m_typeData;
}

NodeColdData& Node::cold() {
    NodeColdData* made = m_cold.load(std::memory_order_acquire);
    if (made) return *made;
    auto fresh = std::make_unique<NodeColdData>();
    if (m_cold.compare_exchange_strong(made, fresh.get(), std::memory_order_acq_rel)) return *fresh.release();
    return *made;  // another thread made it first
}

void Node::leaveScene(bool both) {
    m_scene = nullptr;
    if (both)
        if (NodeColdData* c = coldIfMade()) c->altScene = nullptr;
}

void Node::countValueHolder(interfaces::INode* node, int delta) {
    if (Node* own = fromInterface(node)) own->m_valueHolders.fetch_add(delta, std::memory_order_relaxed);
}

void Node::noteReferrer(interfaces::INode* node, Input* input, bool holds) {
    Node* own = fromInterface(node);
    if (!own) return;
    if (holds)
        own->m_referrers.add(input);
    else
        own->m_referrers.remove(input);
}

ds::Vector<Node*> Node::referringNodes() const {
    ds::Vector<Node*> out;
    if (m_referrers.empty()) return out;
    std::unordered_set<Node*> seen;
    m_referrers.forEach([&](Input* input) {
        Node* holder = input->nodeImpl();
        if (holder && seen.insert(holder).second) out.push_back(holder);
    });
    return out;
}

void Node::labelsMayChangeHere() const {
    if (m_labelsKept.load(std::memory_order_relaxed)) labelsMayChange();
}

void Node::displayNameMayChange() {
    labelsMayChangeHere();  // the label is made from the display name
    if (m_scene) m_scene->displayNameMayChange(this);
}

// Destroying a node releases the nodes its inputs refer to, which may release the nodes those
// refer to, and so on down a chain of any length. Nodes whose last reference goes while another
// node is being destroyed on this thread wait in a list and are destroyed one after another, so
// the stack stays flat.
void Node::lastReferenceGone() {
    thread_local std::vector<Node*> waiting;
    thread_local bool destroying = false;
    if (destroying) {
        waiting.push_back(this);
        return;
    }
    destroying = true;
    delete this;
    while (!waiting.empty()) {
        Node* next = waiting.back();
        waiting.pop_back();
        delete next;
    }
    destroying = false;
}

Node::~Node() {
    m_eventsOff = true;
    NodeColdData* cold = coldIfMade();
    if (cold) {
        std::lock_guard<std::recursive_mutex> lock(cold->observerLock);
        cold->observers.clear();  // observers are not told
    }
    static const NodeProcs kNoProcs;  // a node whose making failed before it had a type
    const NodeProcs& procs = m_typeData ? m_typeData->procs : kNoProcs;
    if (procs.free) {
        try {
            procs.free(this, &m_data);
        } catch (...) {
            logError("Free callback of node '%s' failed.", m_name.buf());
        }
    }
    if (m_data) logError("MEMORY LEAK: user data not freed for node '%s'.", m_name.buf());

    // Inputs and outputs that live on (in handles, or held by outputs) must never reach this node
    // again: every input is disconnected and forgets it, down to the last element and member.
    ds::Vector<Input*> inputs;
    ds::Vector<Output*> outputs;
    inputs.swap(m_inputs);
    outputs.swap(m_outputs);
    graphChanged();
    for (uint64_t i = 0; i < outputs.size; ++i) outputs[i]->clearNodeLink();
    for (uint64_t i = 0; i < inputs.size; ++i) inputs[i]->detach();
    for (uint64_t i = 0; i < inputs.size; ++i) inputs[i]->decRef();
    for (uint64_t i = 0; i < outputs.size; ++i) outputs[i]->decRef();

    setLayout(nullptr);
    if (m_typeData) m_typeData->decRef();
    m_typeData = nullptr;
    if (cold) {
        std::free(cold->cloud.ptr);
        m_cold.store(nullptr, std::memory_order_release);
        delete cold;
    }
    m_scene = nullptr;
    g_liveNodes.fetch_sub(1);
}

int64_t Node::liveCount() { return g_liveNodes.load() - pinnedCount(PinnedKind::Node); }

// ---- Identity and type ----

String Node::typeDesc() const {
    const StringVector& bases = m_typeData->bases;
    if (bases.empty()) return m_type;
    String out = m_type + " [";
    for (uint64_t i = 0; i < bases.size(); ++i) {
        if (i) out += ", ";
        out += bases[i];
    }
    return out + "]";
}

bool Node::isTypeOf(String type) const { return isTypeNamed(type); }

bool Node::isTypeNamed(const String& type) const { return type == m_type || m_typeData->bases.find(type, true) >= 0; }

bool Node::isTypeOf(StringVector types) const { return isTypeNamedAny(types); }

bool Node::isTypeNamedAny(const StringVector& types) const {
    for (const String& type : types)
        if (isTypeNamed(type)) return true;
    return false;
}

bool isOfType(interfaces::INode* node, const String& type) {
    const Node* own = Node::fromInterface(node);
    return own ? own->isTypeNamed(type) : node->isTypeOf(type);
}

bool isOfTypes(interfaces::INode* node, const StringVector& types) {
    const Node* own = Node::fromInterface(node);
    return own ? own->isTypeNamedAny(types) : node->isTypeOf(types);
}

String Node::localized(const std::shared_ptr<const LangTexts>& texts, const String& language) {
    static const String* const kNone = new String();  // most nodes have no texts of their own
    return texts ? os::localizedItem(*texts, language) : *kNone;
}

void Node::storeText(std::shared_ptr<const LangTexts>& texts, const String& language, const String& text) {
    auto copy = texts ? std::make_shared<LangTexts>(*texts) : std::make_shared<LangTexts>();
    copy->set(storedLanguage(language), text);
    texts = std::move(copy);
}

void Node::setLabelText(const String& language, const String& text) { storeText(ownTypeData().labels, language, text); }

void Node::setHelpText(const String& language, const String& text) { storeText(ownTypeData().help, language, text); }

String Node::label(String language) const {
    // Most nodes have no label of their own: they are named by their display name.
    if (m_typeData->labels) {
        const String text = os::localizedItem(*m_typeData->labels, language);
        if (!text.isEmpty()) return text.titleCased(true);
    }
    return displayName().titleCased(true);
}

bool Node::labelIsStored() const {
    static const String* const kName = new String("name");
    static const String* const kPath = new String("path");
    const Input* name = findInputNamed(*kName);
    if (name && name->isString() && name->connected()) return false;
    return !(*kPath == m_type || m_typeData->bases.find(*kPath, true) >= 0);
}

String Node::help(String language) const { return localized(m_typeData->help, language); }

String Node::displayName() const {
    // Undo names every change by its node: the names looked up are made once.
    static const String* const kName = new String("name");
    static const String* const kPath = new String("path");
    Input* name = findInputNamed(*kName);
    if (name && name->isString()) {
        // An unconnected input's evaluated text is its stored text, read in place: most names
        // are empty, and undo names every change by its node.
        if (name->connected()) {
            String text;
            name->asString(text, true, nullptr);
            text = text.trim(true, true);
            if (!text.isEmpty()) return text;
        } else {
            const char* text = name->valueRef().text();
            while (String::isWhitespace(*text)) ++text;
            uint64_t len = std::strlen(text);
            while (len && String::isWhitespace(text[len - 1])) --len;
            if (len) return String(text, len);
        }
    }
    if (isTypeNamed(*kPath)) {
        const zr::Path path(asPath(), false);
        if (!path.file(false).isEmpty()) return path.file(true);
    }
    return m_name;
}

bool Node::setDisplayName(String displayName) {
    static const String* const kName = new String("name");  // every created node is named through here
    Input* name = findInputNamed(*kName);
    if (!name) {
        logInputNotFound(*kName);
        return false;
    }
    return static_cast<interfaces::IInput*>(name)->set(displayName);
}

void Node::setLayout(interfaces::ILayout* layout) { holdInstead(m_layout, layout); }

String Node::libPath() const {
    const LibInfo& lib = m_typeData->lib;
    return lib ? lib.libPath() : String();
}

String Node::libID() const {
    const LibInfo& lib = m_typeData->lib;
    return lib ? lib.id() : String();
}

interfaces::IScene* Node::scene(bool alternate) const {
    const NodeColdData* c = alternate ? coldIfMade() : nullptr;
    SceneLink* scene = c && c->altScene ? c->altScene : m_scene;
    return scene ? scene->sceneInterface() : nullptr;
}

interfaces::INode* Node::convertTo(String type) { return m_scene ? m_scene->convertNode(this, type) : nullptr; }

void Node::setName(String name) {
    m_name = std::move(name);
    displayNameMayChange();
    for (uint64_t i = 0; i < m_inputs.size; ++i) m_inputs[i]->updatePath();
    for (uint64_t i = 0; i < m_outputs.size; ++i) m_outputs[i]->updatePath();
}

}  // namespace zr::kesto_sdk::impl

extern "C" int64_t impl_nodeInstanceCount() { return zr::kesto_sdk::impl::Node::liveCount(); }
