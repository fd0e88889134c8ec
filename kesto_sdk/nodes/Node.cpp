#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/attrs/PinnedCounts.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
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

// The position of the first entry of `list` named `name` ignoring ASCII case, or -1.
template <class T>
int64_t positionOf(const ds::Vector<T*>& list, NameIndex& names, const String& name) {
    auto nameAt = [&list](uint64_t i) -> const String& { return list[i]->nameRef(); };
    return names.find(name, list.size, nameAt, NameMatch::IgnoreCase);
}

// Gives `to`, the index of a copy of `list`, the tags of `names`, made first when missing: a
// lookup on the copy then reads only the entry it finds.
template <class T>
void copyNameTags(const ds::Vector<T*>& list, NameIndex& names, NameIndex& to) {
    names.tagAll(list.size, [&list](uint64_t i) -> const String& { return list[i]->nameRef(); });
    to.copyTags(names, list.size);
}

// Takes the entry at `index` (every occurrence of its pointer) out of `list`.
template <class T>
T* takeAt(ds::Vector<T*>& list, NameIndex& names, uint64_t index) {
    T* entry = list[index];
    list.erase(entry);
    names.invalidate();
    return entry;
}

}  // namespace

// ---- Construction, copying, destruction ----

Node::Node() {
    graphChanged();  // a new node: its address may be a destroyed node's
    incRef();
    g_liveNodes.fetch_add(1);
}

Node::Node(SceneLink* scene, String type, String name)
    : m_scene(scene), m_type(std::move(type)), m_name(std::move(name)), m_typeData(new NodeTypeData()) {
    m_typeData->incRef();
    graphChanged();
    incRef();
    g_liveNodes.fetch_add(1);
}

Node* Node::create(SceneLink* scene, String name) const {
    Node* node = new Node();
    try {
        node->m_scene = scene;
        node->m_name = std::move(name);
        node->m_type = m_type;
        node->m_typeData = m_typeData;
        m_typeData->incRef();
        node->m_dirty = m_dirty;
        node->m_serializing = m_serializing;
        node->m_keepStash = m_keepStash;
        node->m_eventsOff = true;  // nothing below raises an event
        node->setLayout(m_layout);

        node->m_inputs.reserve(m_inputs.size);
        for (uint64_t i = 0; i < m_inputs.size; ++i) node->m_inputs.push_back(Input::clone(m_inputs[i], node, nullptr));
        for (uint64_t i = 0; i < node->m_inputs.size; ++i) node->m_inputs[i]->relinkClone();
        node->m_outputs.reserve(m_outputs.size);
        for (uint64_t i = 0; i < m_outputs.size; ++i) node->m_outputs.push_back(Output::clone(m_outputs[i], node));
        copyNameTags(m_inputs, m_inputNames, node->m_inputNames);
        copyNameTags(m_outputs, m_outputNames, node->m_outputNames);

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

Node* Node::fromInterface(interfaces::INode* node) { return dynamic_cast<Node*>(node); }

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
    if (holds) {
        if (!own->m_referrers) own->m_referrers = std::make_unique<Referrers>();
        own->m_referrers->add(input);
    } else if (own->m_referrers) {
        own->m_referrers->remove(input);
    }
}

ds::Vector<Node*> Node::referringNodes() const {
    ds::Vector<Node*> out;
    if (!m_referrers) return out;
    std::unordered_set<Node*> seen;
    m_referrers->forEach([&](Input* input) {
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

bool Node::isTypeOf(String type) const { return type == m_type || m_typeData->bases.find(type, true) >= 0; }

bool Node::isTypeOf(StringVector types) const {
    for (uint64_t i = 0; i < types.size(); ++i)
        if (isTypeOf(types[i])) return true;
    return false;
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
    if (*kPath == m_type || m_typeData->bases.find(*kPath, true) >= 0) {  // isTypeOf, without a copy of the name
        const zr::Path path(asPath(), false);
        if (!path.file(false).isEmpty()) return path.file(true);
    }
    return m_name;
}

bool Node::setDisplayName(String displayName) {
    Input* name = findInputNamed(String("name"));
    if (!name) {
        logInputNotFound(String("name"));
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

// ---- Inputs ----

int64_t Node::findInputPosition(const String& name) const { return positionOf(m_inputs, m_inputNames, name); }

Input* Node::findInputNamed(const String& name) const {
    const int64_t at = findInputPosition(name);
    return at < 0 ? nullptr : m_inputs[static_cast<uint64_t>(at)];
}

int64_t Node::inputPosition(const Input* input) const {
    if (!input) return -1;
    const int64_t at = findInputPosition(input->nameRef());
    if (at >= 0 && m_inputs[static_cast<uint64_t>(at)] == input) return at;
    for (uint64_t i = 0; i < m_inputs.size; ++i)
        if (m_inputs[i] == input) return static_cast<int64_t>(i);
    return -1;
}

void Node::logInputNotFound(const String& name) const {
    logError("Input '%s' not found in '%s' node '%s'.", name.buf(), m_type.buf(), m_name.buf());
}

bool Node::checkName(const char* kind, const String& name) const {
    if (name.isSimpleCID()) return true;
    logError("Cannot create illegally-named %s '%s' on node %s.", kind, name.buf(), m_name.buf());
    return false;
}

Input* Node::addInput(const String& name, AttrType type, AttrType elementType) {
    Input* input = new Input(this, nullptr, name, type, elementType);
    graphChanged();
    try {
        m_inputs.push_back(input);
    } catch (...) {
        input->decRef();
        throw;
    }
    m_inputNames.appended(name, m_inputs.size);
    m_dirty = true;
    displayNameMayChange();
    return announceNewInput(input);
}

interfaces::IInput* Node::createInput(String name, AttrType type) {
    if (!checkName("Input", name)) return nullptr;
    if (Input* existing = findInputNamed(name)) {
        if (type == AttrType::Buffer) {
            if (!existing->isBuffer(DataType::Null))
                logWarning("Cannot re-create %s input %s as %s[].", existing->typeString().buf(), existing->path().buf(),
                           dataTypeName(DataType::Null));
        } else if (existing->type() != type) {
            logWarning("Cannot re-create %s input %s as %s.", existing->typeString().buf(), existing->path().buf(),
                       attrTypeName(type));
        }
        return existing;
    }
    return addInput(name, type, AttrType::Null);
}

interfaces::IInput* Node::createArray(String name, AttrType elementType) {
    if (!checkName("Input", name)) return nullptr;
    if (Input* existing = findInputNamed(name)) {
        if (!existing->isArray(elementType))
            logWarning("Cannot re-create %s input %s as %s[].", existing->typeString().buf(), existing->path().buf(),
                       attrTypeName(elementType));
        return existing;
    }
    return addInput(name, AttrType::Array, elementType);
}

bool Node::hasInput(String name, AttrType type) const {
    const Input* input = findInputNamed(name);
    return input && (type == AttrType::Null || input->type() == type);
}

bool Node::hasInput(uint64_t index, AttrType type) const {
    return index < m_inputs.size && (type == AttrType::Null || m_inputs[index]->type() == type);
}

interfaces::IInput* Node::input(uint64_t index) {
    if (index < m_inputs.size) return m_inputs[index];
    logError("Input index %llu out of range (%llu) for '%s' node '%s'.", static_cast<unsigned long long>(index),
             static_cast<unsigned long long>(m_inputs.size), m_type.buf(), m_name.buf());
    return nullptr;
}

interfaces::IInput* Node::input(String name) {
    if (Input* found = findInputNamed(name)) return found;
    logInputNotFound(name);
    return createInput(name, AttrType::Null);
}

bool Node::removeInput(uint64_t index) {
    if (!input(index)) return false;
    m_dirty = true;
    Input* removed = takeAt(m_inputs, m_inputNames, index);
    graphChanged();
    displayNameMayChange();
    notifyInputRemoved(removed);
    // A removed input that lives on (in a handle) is disconnected and forgets this node, so it
    // can never reach it after the node has gone.
    removed->detach();
    removed->decRef();
    return true;
}

bool Node::removeInput(String name) {
    const int64_t at = findInputPosition(name);
    if (at < 0) {
        logInputNotFound(name);
        return false;
    }
    return removeInput(static_cast<uint64_t>(at));
}

bool Node::removeLastInput() { return m_inputs.size != 0 && removeInput(m_inputs.size - 1); }

bool Node::clearInputs() {
    while (m_inputs.size)
        if (!removeInput(uint64_t(0))) return false;
    return true;
}

// ---- Outputs ----

int64_t Node::findOutputPosition(const String& name) const { return positionOf(m_outputs, m_outputNames, name); }

Output* Node::findOutputNamed(const String& name) const {
    const int64_t at = findOutputPosition(name);
    return at < 0 ? nullptr : m_outputs[static_cast<uint64_t>(at)];
}

int64_t Node::outputPosition(const Output* output) const {
    for (uint64_t i = 0; i < m_outputs.size; ++i)
        if (m_outputs[i] == output) return static_cast<int64_t>(i);
    return -1;
}

void Node::logOutputNotFound(const String& name) const {
    logError("Output '%s' not found in '%s' node '%s'.", name.buf(), m_type.buf(), m_name.buf());
}

Output* Node::addOutput(const String& name, AttrType type, DataType bufferType) {
    Output* output = type == AttrType::Buffer ? new Output(this, name, bufferType) : new Output(this, name, type);
    try {
        m_outputs.push_back(output);
    } catch (...) {
        output->decRef();
        throw;
    }
    m_outputNames.appended(name, m_outputs.size);
    m_dirty = true;
    notifyOutputsChanged(output);
    return output;
}

interfaces::IOutput* Node::createOutput(String name, AttrType type) {
    if (!checkName("Output", name)) return nullptr;
    switch (type) {
        case AttrType::Node:
        case AttrType::Buffer:
        case AttrType::Array:
        case AttrType::Object:
            logError("Cannot create output %s '%s' (type not supported for output).", name.buf(), attrTypeName(type));
            return nullptr;
        default: break;
    }
    if (Output* existing = findOutputNamed(name)) {
        if (existing->type() != type)
            logWarning("Cannot re-create %s output %s as %s.", existing->typeString().buf(), existing->path().buf(),
                       attrTypeName(type));
        return existing;
    }
    return addOutput(name, type, DataType::Null);
}

interfaces::IOutput* Node::createBufferOutput(String name, DataType bufferType) {
    if (!checkName("Output", name)) return nullptr;
    if (Output* existing = findOutputNamed(name)) {
        if (!existing->isBuffer(bufferType))
            logWarning("Cannot re-create %s output %s as %s[].", existing->typeString().buf(), existing->path().buf(),
                       dataTypeName(bufferType));
        return existing;
    }
    return addOutput(name, AttrType::Buffer, bufferType);
}

bool Node::hasOutput(String name, AttrType type) const {
    const Output* output = findOutputNamed(name);
    return output && (type == AttrType::Null || output->type() == type);
}

bool Node::hasOutput(uint64_t index, AttrType type) const {
    return index < m_outputs.size && (type == AttrType::Null || m_outputs[index]->type() == type);
}

interfaces::IOutput* Node::output(uint64_t index) const {
    if (index < m_outputs.size) return m_outputs[index];
    logError("Output index %llu out of range (%llu) for '%s' node '%s'.", static_cast<unsigned long long>(index),
             static_cast<unsigned long long>(m_outputs.size), m_type.buf(), m_name.buf());
    return nullptr;
}

interfaces::IOutput* Node::output(String name) const {
    if (Output* found = findOutputNamed(name)) return found;
    logOutputNotFound(name);
    return nullptr;
}

bool Node::removeOutput(uint64_t index) {
    if (!output(index)) return false;
    m_dirty = true;
    Output* removed = takeAt(m_outputs, m_outputNames, index);
    graphChanged();
    notifyOutputsChanged(removed);
    // A removed output that lives on (in a handle) keeps no inputs and forgets this node.
    removed->detach();
    removed->decRef();
    return true;
}

bool Node::removeOutput(String name) {
    const int64_t at = findOutputPosition(name);
    if (at < 0) {
        logOutputNotFound(name);
        return false;
    }
    return removeOutput(static_cast<uint64_t>(at));
}

bool Node::removeLastOutput() { return m_outputs.size != 0 && removeOutput(m_outputs.size - 1); }

bool Node::clearOutputs() {
    while (m_outputs.size)
        if (!removeOutput(uint64_t(0))) return false;
    return true;
}

// ---- Lookups by path ----

// The path of an input is its node's name, then the input names joined by "." with element
// positions in brackets. Names are unique ignoring case at every level, so the walk follows one
// branch: the same input that a search of every path would find first.
interfaces::IInput* Node::findInput(String path) const {
    const String prefix = m_name + ".";
    const String full = path.startsWith(prefix, true) ? path : prefix + path;
    const char* s = full.buf();
    const uint64_t len = full.len();
    uint64_t i = prefix.len();
    Input* current = nullptr;
    for (;;) {
        uint64_t end = i;
        if (s[end] == '[') {
            while (end < len && s[end] != ']') ++end;
            if (end == len) return nullptr;
            ++end;
        } else {
            while (end < len && s[end] != '.' && s[end] != '[') ++end;
        }
        if (end == i) return nullptr;
        const String name(s + i, end - i);
        current = current ? current->findChild(name) : findInputNamed(name);
        if (!current) return nullptr;
        if (end == len) return current;
        // An element follows its array directly; a member follows its object after a ".".
        if (s[end] == '.') {
            if (current->isArray(AttrType::Null)) return nullptr;
            i = end + 1;
        } else {
            if (!current->isArray(AttrType::Null)) return nullptr;
            i = end;
        }
    }
}

interfaces::IOutput* Node::findOutput(String path) const {
    const String prefix = m_name + ".";
    const String full = path.startsWith(prefix, true) ? path : prefix + path;
    for (uint64_t i = 0; i < m_outputs.size; ++i)
        if (m_outputs[i]->path() == full) return m_outputs[i];
    return nullptr;
}

interfaces::IInput* Node::parseInputPath(String path) {
    if (path.isEmpty()) return nullptr;
    // The type name (or a base name) stands for this node's name.
    const int dot = path.find('.');
    const String head = dot < 0 ? path : path.left(static_cast<uint64_t>(dot));
    if (head == m_type || m_typeData->bases.find(head, true) >= 0)
        path = path.replace(head + ".", m_name + ".", false, false);
    const String prefix = m_name + ".";
    if (!path.startsWith(prefix, true)) path = prefix + path;
    return findInputByPath(splitInputPath(path));
}

Input* Node::pathStep(Input* current, const String& text, int64_t index, uint64_t& appendBudget) {
    if (index == -1) return current ? current->findChild(text) : findInputNamed(text);
    if (!current || !current->isArray(AttrType::Null)) return nullptr;
    const uint64_t count = current->inputCount();
    // "[*]" and an unreadable index stand for the next element.
    const uint64_t at = index < 0 ? count : static_cast<uint64_t>(index);
    if (at >= count) {
        // Paths come from files and hosts: one lookup never grows an array without bound.
        if (at - count >= appendBudget) {
            current->input(at);  // reports the index as out of range
            return nullptr;
        }
        appendBudget -= at - count + 1;
        // Each element is announced: an observer may take the array away meanwhile.
        current->incRef();
        bool appended = true;
        while (appended && current->inputCount() <= at) appended = current->appendElement() != nullptr;
        Input* found = appended && holds(current) ? current->child(at) : nullptr;
        current->decRef();
        return found;
    }
    return current->child(at);
}

interfaces::IInput* Node::meta() { return metaObject(); }

Input* Node::metaObject() { return static_cast<Input*>(createInput(String("_meta"), AttrType::Object)); }

Input* Node::metaInput() const {
    Input* input = findInputNamed(String("_meta"));
    return input && input->isObject() ? input : nullptr;
}

// ---- Links to other nodes ----

namespace {

// Adds to `out`, holding each, the inputs below `input` (the input itself first) for which
// `wanted` answers true.
template <class Wanted>
void gatherBelow(Input* input, const Wanted& wanted, ds::Vector<Input*>& out) {
    if (wanted(input)) {
        input->incRef();
        out.push_back(input);
    }
    for (uint64_t i = 0; i < input->inputCount(); ++i)
        if (Input* child = input->child(i)) gatherBelow(child, wanted, out);
}

// Calls `fn` on every input below the node's inputs that `wanted` picks, gathered first and held:
// `fn` notifies, and observers may remove inputs meanwhile.
template <class Wanted, class Fn>
void forEachBelow(const ds::Vector<Input*>& inputs, const Wanted& wanted, const Fn& fn) {
    ds::Vector<Input*> picked;
    for (uint64_t i = 0; i < inputs.size; ++i) gatherBelow(inputs[i], wanted, picked);
    for (Input* input : picked) fn(input);
    for (Input* input : picked) input->decRef();
}

bool holdsSomeNode(const Input* input) { return input->isNode() && input->valueRef().node(); }

}  // namespace

void Node::cutLinks(bool deep) {
    for (uint64_t i = 0; i < m_outputs.size; ++i) {
        Output* output = m_outputs[i];
        while (output->inputCount()) output->disconnect(output->input(output->inputCount() - 1));
    }
    auto cut = [](Input* input) {
        input->disconnect();
        if (holdsSomeNode(input)) input->storeValue(AttrValue(static_cast<interfaces::INode*>(nullptr)));
    };
    if (deep) {
        forEachBelow(m_inputs, [](const Input* input) { return input->connected() || holdsSomeNode(input); }, cut);
        return;
    }
    ds::Vector<Input*> inputs = m_inputs;  // a disconnection notifies: observers may remove inputs
    for (Input* input : inputs) input->incRef();
    for (Input* input : inputs) input->disconnect();
    for (Input* input : inputs) input->decRef();
}

void Node::dropReferencesTo(interfaces::INode* target) {
    if (!target) return;
    auto holdsTarget = [target](const Input* input) { return input->isNode() && input->valueRef().node() == target; };
    forEachBelow(m_inputs, holdsTarget, [&holdsTarget](Input* input) {
        if (holdsTarget(input)) input->storeValue(AttrValue(static_cast<interfaces::INode*>(nullptr)));
    });
}

interfaces::INode* Node::referencedNode(const String& inputName) const {
    const Input* input = findInputNamed(inputName);
    return input && input->isNode() ? input->valueRef().node() : nullptr;
}

}  // namespace zr::kesto_sdk::impl

extern "C" int64_t impl_nodeInstanceCount() { return zr::kesto_sdk::impl::Node::liveCount(); }
