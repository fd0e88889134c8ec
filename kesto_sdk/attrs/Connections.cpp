// Connections between inputs and outputs, made and undone from either end: the type table, the
// scene and cycle rules, and the parked ("disabled") connection that an input keeps in its "_od"
// meta input.

#include <vector>

#include "core/platform/Log.h"
#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/Output.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/nodes/SceneSeam.h"

namespace zr::kesto_sdk::impl {

namespace {

enum class Refusal { None, Silent, Scenes, Types, Cycle };

// The connection rules, in their order, for `input` fed by `output` (both not null).
Refusal connectionRefusal(const Input& input, const Output& output) {
    const Node* inputNode = input.nodeImpl();
    const Node* outputNode = output.nodeImpl();
    if (!inputNode || !outputNode || inputNode == outputNode) return Refusal::Silent;
    // A node taken out of the scene (kept for redo) counts as one of another scene.
    if (inputNode->sceneLink() != outputNode->sceneLink() || inputNode->removed() || outputNode->removed())
        return Refusal::Scenes;
    if (!Output::feeds(output.type(), input.type())) return Refusal::Types;
    // The output's node already depending on the input's (through node references and
    // connections, elements and members included) would close a cycle.
    if (outputNode->dependsOn(inputNode)) return Refusal::Cycle;
    return Refusal::None;
}

// The name of the meta input that keeps a parked connection, made once: every connection asks
// for it.
const String& disabledOutputMetaName() {
    static const String* const kName = new String(Input::kDisabledOutputMeta);
    return *kName;
}

Output* asOutput(interfaces::IOutput* output) { return Output::fromInterface(output); }
Input* asInput(interfaces::IInput* input) { return Input::fromInterface(input); }

// The scene of `node` as a handle (null without a scene), for undo groups.
Scene sceneOf(const Node* node) {
    SceneLink* link = node ? node->sceneLink() : nullptr;
    return Scene(link ? link->sceneInterface() : nullptr);
}

}  // namespace

// An output feeds the inputs its values store into.
bool Output::feeds(AttrType output, AttrType input) { return AttrValue::canConvert(output, input); }

// ---- From the output's side ----

bool Output::canConnect(interfaces::IInput* input) const {
    const Input* in = input ? asInput(input) : nullptr;
    return in && connectionRefusal(*in, *this) == Refusal::None;
}

bool Output::connect(interfaces::IInput* input) {
    Input* in = input ? asInput(input) : nullptr;
    if (!in || !in->nodeImpl() || !m_node || in->nodeImpl() == m_node) return false;
    if (connectedTo(in)) return true;
    const char* inType = attrTypeName(in->type());
    const char* outType = attrTypeName(m_type);
    switch (connectionRefusal(*in, *this)) {
        case Refusal::None: break;
        case Refusal::Silent: return false;
        case Refusal::Scenes:
            logError("Cannot connect %s '%s' to %s '%s': different scenes.", inType, in->path().buf(), outType,
                     path().buf());
            return false;
        case Refusal::Types:
            logError("Cannot connect %s '%s' to %s '%s': incompatible types.", inType, in->path().buf(), outType,
                     path().buf());
            return false;
        case Refusal::Cycle:
            logError("Cannot connect '%s' to '%s': would create a cycle.", in->path().buf(), path().buf());
            return false;
    }
    // The input's own node is told, as for every other connection change of that input.
    return in->attachTo(this);
}

// ---- From the input's side ----

bool Input::canConnect(interfaces::IOutput* output) const {
    const Output* out = output ? asOutput(output) : nullptr;
    return out && connectionRefusal(*this, *out) == Refusal::None;
}

bool Input::connect(interfaces::IOutput* output) {
    Scene::UndoScope scope;
    restoreDisabledOutput(scope);
    Output* out = output ? asOutput(output) : nullptr;
    if (out == m_output && (out || !output)) return true;
    if (!output) {
        disconnect();
        return true;
    }
    if (!out || !m_node || !out->nodeImpl() || m_node == out->nodeImpl()) return false;
    if (out->connectedTo(this)) return true;
    if (m_node->sceneLink() != out->nodeImpl()->sceneLink() || out->nodeImpl()->removed()) {
        logError("Cannot connect %s '%s' to %s '%s', they are in different scenes.", attrTypeName(type()),
                 path().buf(), attrTypeName(out->type()), out->path().buf());
        return false;
    }
    if (type() == AttrType::Null) {
        // An ad hoc input takes the output's type; the connection event reports it.
        m_value.reset(out->type());
        applyValueAsDefault();
    }
    if (!Output::feeds(out->type(), type())) {
        logError("Cannot connect %s '%s' to %s '%s', they have incompatible types.", attrTypeName(type()),
                 path().buf(), attrTypeName(out->type()), out->path().buf());
        return false;
    }
    if (!canConnect(out)) {
        logError("Cannot connect '%s' to '%s', it would create a cycle.", path().buf(), out->path().buf());
        return false;
    }
    return attachTo(out);
}

void Input::disconnect() {
    Scene::UndoScope scope;
    restoreDisabledOutput(scope);
    if (!m_output) return;
    incRef();  // the output's release must not end this input mid-way
    Output* output = m_output;
    m_output = nullptr;
    graphChanged();
    linkChanged();
    output->disconnect(this);
    if (m_node) m_node->setDirty(true);
    decRef();
}

// ---- Parked connections ----

bool Input::canDisableOutput() const {
    switch (type()) {
        case AttrType::Null:
        case AttrType::Node:
        case AttrType::Buffer:
        case AttrType::Array:
        case AttrType::Object: return false;
        default: return true;
    }
}

bool Input::disableOutput(bool disable) {
    if (m_busy || !canDisableOutput()) return false;
    if (m_node) m_node->setDirty(true);
    Output* active = m_output;
    Input* parked = findMeta(disabledOutputMetaName(), type());
    Output* restorable = parked ? parked->m_output : nullptr;
    // Held for the duration: the connection changes below release references on this input.
    incRef();
    m_busy = true;
    Scene::UndoScope scope;
    bool result = false;
    const String label = this->label(String("auto"));
    if (active && !restorable) {
        if (disable) {
            scope = Scene::UndoScope(sceneOf(m_node), String::format("%s : %s Eval", label.buf(), "Enable"),
                                     String::format("%s : %s Eval", label.buf(), "Disable"));
            auto* holder = meta(String(kDisabledOutputMeta), type());
            if (holder) {
                holder->connect(active);
                disconnect();
                result = true;
            }
        }
    } else if (active) {
        if (disable)
            active->disconnect(this);
        else
            restorable->disconnect(this);
        result = true;
    } else if (restorable && !disable) {
        scope = Scene::UndoScope(sceneOf(m_node), String::format("%s : %s Eval", label.buf(), "Disable"),
                                 String::format("%s : %s Eval", label.buf(), "Enable"));
        connect(restorable);
        parked->disconnect();
        result = true;
    }
    m_busy = false;
    decRef();
    return result;
}

void Input::restoreDisabledOutput(Scene::UndoScope& scope) {
    if (m_busy) return;
    Input* parked = findMeta(disabledOutputMetaName(), type());
    Output* restorable = parked ? parked->m_output : nullptr;
    if (!restorable) return;
    const Node* outputNode = restorable->nodeImpl();
    const String nodeName = outputNode ? outputNode->displayName() : String("output");
    const String outputLabel = restorable->label(String("auto"));
    scope = Scene::UndoScope(sceneOf(m_node), String::format("Connect %s : %s", nodeName.buf(), outputLabel.buf()),
                             String::format("Disconnect %s : %s", nodeName.buf(), outputLabel.buf()));
    disableOutput(false);
}

bool Input::outputDisabled() const { return disabledOutput() != nullptr; }

interfaces::IOutput* Input::disabledOutput() const {
    const Input* parked = findMeta(disabledOutputMetaName(), type());
    return parked ? parked->m_output : nullptr;
}

bool Input::isDisabledOutputMeta() const { return m_isMeta && path().endsWith(String("._od"), false); }

interfaces::IInput* Input::disabledInput() const {
    if (!m_node || !isDisabledOutputMeta()) return nullptr;
    // Depth first in input order: a container is tested before its elements or members.
    std::vector<const Input*> pending;
    for (uint64_t i = m_node->inputCount(); i-- > 0;) pending.push_back(m_node->inputAt(i));
    while (!pending.empty()) {
        const Input* candidate = pending.back();
        pending.pop_back();
        if (!candidate) continue;
        if (candidate->findMeta(disabledOutputMetaName(), candidate->type()) == this)
            return const_cast<Input*>(candidate);
        for (uint64_t i = candidate->inputCount(); i-- > 0;) pending.push_back(candidate->child(i));
    }
    return nullptr;
}

}  // namespace zr::kesto_sdk::impl
