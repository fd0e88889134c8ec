/*
 * Implements the NodeHooks table for impl::Node: each hook turns its INode or IInput arguments
 * into this library's Node or Input with fromInterface and forwards to the matching method. For
 * objects of another implementation most hooks do nothing or answer null or false; heldByValues
 * answers true instead. forEachLink pairs each input of the source with the input at the same
 * place in the copy, walking arrays and objects down to their leaves, and gathers every pair
 * before visiting any.
 */
#include "kesto_sdk/nodes/NodeHookTable.h"

#include <exception>
#include <vector>

#include "core/platform/Log.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Output.h"
#include "kesto_sdk/attrs/AttrInfo.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/nodes/Node.h"

namespace zr::kesto_sdk::impl {

namespace {

using interfaces::IInput;
using interfaces::INode;

// Nodes of another implementation (a host's own INode) are left alone by every hook.
Node* own(INode* node) { return Node::fromInterface(node); }

// The definition's type and name are both `type`. If createInput refuses, the definition is still
// returned, only without its "name" input.
INode* newDefinition(Scene* scene, const String& type) {
    auto* def = new Node(sceneLinkOf(scene), type, type);
    def->setBases(StringVector{String("node")});
    auto* name = static_cast<Input*>(def->createInput(String("name"), AttrType::String));
    if (name) {
        auto* info = new AttrInfo(AttrType::String);
        info->incRef();
        name->setAttrInfo(info);
        info->decRef();  // the input holds it now
    }
    return def;
}

INode* createFromDefinition(INode* definition, Scene* scene, const String& name) {
    Node* prototype = own(definition);
    if (!prototype) return nullptr;
    // Any exception from create is logged with the node's name and type and turned into a null
    // answer, as the hook promises.
    try {
        return prototype->create(sceneLinkOf(scene), name);
    } catch (const std::exception& e) {
        logError("Cannot create node '%s' of type '%s': %s.", name.buf(), prototype->type().buf(), e.what());
    } catch (...) {
        logError("Cannot create node '%s' of type '%s'.", name.buf(), prototype->type().buf());
    }
    return nullptr;
}

void detach(INode* node, bool both) {
    if (Node* n = own(node)) n->leaveScene(both);
}

void disconnect(INode* node, bool deep) {
    if (Node* n = own(node)) n->cutLinks(deep);
}

void dropReferencesTo(INode* holder, INode* target) {
    if (Node* n = own(holder)) n->dropReferencesTo(target);
}

IInput* findInputByPath(INode* node, InputPathElements& elements) {
    Node* n = own(node);
    // The path is matched from its first element, index 0.
    return n ? n->findInputBelow(elements, 0) : nullptr;
}

INode* nodeInputValue(INode* node, const char* input) {
    Node* n = own(node);
    return n ? n->referencedNode(String(input)) : nullptr;
}

void notifyRemoved(INode* node) {
    if (Node* n = own(node)) n->notifyRemoved();
}

void notifyConverted(INode* node, INode* replacement) {
    if (Node* n = own(node)) n->notifyConverted(replacement);
}

AttrValue inputValue(IInput* input) {
    auto* in = Input::fromInterface(input);
    return in ? in->valueRef() : AttrValue();
}

bool setInputValue(IInput* input, const AttrValue& value) {
    auto* in = Input::fromInterface(input);
    return in && in->setValue(value);
}

// One link of a node's input, held while the scene works on it.
struct HeldLink {
    kesto_sdk::Input input;
    kesto_sdk::Node held;
    kesto_sdk::Output connected;
};

// The input of `copy` at the place of `source`'s child `index`: the same position when the names
// agree (the usual case, as a copy starts with the same inputs), else the same name.
Input* samePlace(Input* copy, const Input* source, uint64_t index) {
    if (!copy) return nullptr;
    const String& name = source->child(index)->nameRef();
    // Example: source child 2 named "b" and copy child 2 named "b" gives that child directly; if
    // copy child 2 is named "c", or copy has two children, "b" is looked up by name.
    Input* at = index < copy->inputCount() ? copy->child(index) : nullptr;
    return at && at->nameRef() == name ? at : copy->findChild(name);
}

void gatherLinks(Input* copy, const Input* source, std::vector<HeldLink>& out) {
    // Only leaves can yield a link; containers recurse into each child. A null `copy` still
    // recurses, so a whole subtree the copy lacks is dropped leaf by leaf below.
    if (source->isArray(AttrType::Null) || source->isObject()) {
        for (uint64_t i = 0; i < source->inputCount(); ++i)
            if (source->child(i)) gatherLinks(samePlace(copy, source, i), source->child(i), out);
        return;
    }
    if (!copy) return;
    // Only node-typed leaves contribute a held node; any leaf may contribute its connected output.
    INode* held = source->isNode() ? source->valueRef().node() : nullptr;
    interfaces::IOutput* connected = source->output();
    // A leaf that holds no node and has no connection gives no entry.
    if (held || connected)
        out.push_back({kesto_sdk::Input(copy), kesto_sdk::Node(held), kesto_sdk::Output(connected)});
}

void forEachLink(INode* copy, INode* source,
                 const std::function<void(IInput*, INode*, interfaces::IOutput*)>& visit) {
    Node* to = own(copy);
    Node* from = own(source);
    if (!to || !from) return;
    // Every pair is gathered, wrapped in HeldLink, before `visit` first runs, so `visit` may
    // change the inputs without disturbing the walk.
    std::vector<HeldLink> links;
    for (uint64_t i = 0; i < from->inputCount(); ++i) {
        const Input* input = from->inputAt(i);
        if (!input) continue;
        Input* place = to->inputAt(i);
        // The same position first, then the same name, as samePlace does below the top level.
        if (!place || place->nameRef() != input->nameRef()) place = to->findInputNamed(input->nameRef());
        if (place) gatherLinks(place, input, links);
    }
    for (const HeldLink& link : links) visit(link.input.impl(), link.held.impl(), link.connected.impl());
}

void markRemoved(INode* node, bool removed) {
    if (Node* n = own(node)) n->setRemoved(removed);
}

// A node of another implementation is not counted: it may be held anywhere.
bool heldByValues(INode* node) {
    Node* n = own(node);
    return !n || n->heldByValues();
}

// A node of another implementation keeps no list.
bool referringNodes(INode* target, ds::Vector<INode*>& out) {
    Node* n = own(target);
    if (!n) return false;
    for (Node* holder : n->referringNodes()) out.push_back(holder);
    return true;
}

}  // namespace

// Positional aggregate initialization: the entries must follow the field order of NodeHooks
// exactly, since swapping two of the same signature would still compile.
const NodeHooks kNodeImplementationHooks{
    newDefinition, createFromDefinition, detach,          disconnect,      dropReferencesTo, findInputByPath,
    nodeInputValue, notifyRemoved,      inputValue,      setInputValue,   notifyConverted,  forEachLink,
    markRemoved,    heldByValues,       referringNodes,
};

}  // namespace zr::kesto_sdk::impl
