// Converting a node to another type: a new node of that type takes over the inputs the two
// types share (values and connections), the connections of the old node's outputs, every
// reference other nodes hold to it and, for materials, their main colour or texture network;
// then the old node goes. The whole conversion is one event group and one undo step.

#include <type_traits>
#include <vector>

#include "core/platform/Log.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Iterators.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Output.h"
#include "kesto_sdk/attrs/internal/ValueKinds.h"
#include "kesto_sdk/nodes/NodeHooks.h"
#include "kesto_sdk/scene/HandleInputs.h"
#include "kesto_sdk/scene/MaterialConversion.h"
#include "kesto_sdk/scene/Scene.h"

namespace zr::kesto_sdk::impl {

using interfaces::INode;

namespace {

bool isScalarKind(AttrType t) { return t == AttrType::Bool || t == AttrType::Int || t == AttrType::UInt; }

// True when an input of type `to` takes the value and connection of one of type `from`.
bool carriesOver(AttrType from, AttrType to) {
    if (from == to) return true;
    if (isScalarKind(from)) return isScalarKind(to) || to == AttrType::Real;
    if (from == AttrType::Real) return to == AttrType::Int || to == AttrType::UInt || isVectorKind(to);
    if (isVectorKind(from)) return isVectorKind(to);
    if (from == AttrType::Mat3 || from == AttrType::Mat4) return to == AttrType::Mat3 || to == AttrType::Mat4;
    return false;
}

// Makes `target` hold a child like `source` under `source`'s name: a member of an object, an
// element of an array (appended up to its place), an input or array of a node.
template <class Owner>
Input childLike(Owner& target, const Input& source) {
    const String name = source.name();
    if (target.hasInput(name)) return target[name];
    if constexpr (std::is_same_v<Owner, Input>) {
        if (target.type() == AttrType::Array) {
            const uint64_t index = source.index();
            while (target.inputCount() <= index)
                if (!target.appendElement()) return Input();
            return target[index];
        }
    }
    if (source.type() == AttrType::Array) return target.createArray(name, source.arrayType());
    return target.createInput(name, source.type());
}

// Copies the value and connection of `source` onto `target` when their types allow, then the
// element and member inputs below them by name (creating missing ones on request).
void copyInput(const Input& source, Input target, bool createMissing) {
    if (!source || !target || source.name() == "preview") return;
    if (carriesOver(source.type(), target.type())) {
        connectOrDisconnect(target, source.output());
        target.set(source);
    }
    const uint64_t count = source.inputCount();
    for (uint64_t i = 0; i < count; ++i) {
        Input child = source.input(i);
        Input counterpart = createMissing ? childLike(target, child)
                                          : target.hasInput(child.name()) ? target[child.name()] : Input();
        if (counterpart) copyInput(child, counterpart, createMissing);
    }
}

// The inputs of `oldNode` that the new type shares, and those added to `oldNode` alone,
// carried over to `newNode`.
void copyCommonInputs(const Scene& scene, const Node& oldNode, Node& newNode) {
    const Node oldDef(scene.findDef(oldNode.type()));
    const Node newDef(scene.findDef(newNode.type()));
    const uint64_t count = oldNode.inputCount();
    for (uint64_t i = 0; i < count; ++i) {
        Input source = oldNode.input(i);
        const String name = source.name();
        if (oldDef.hasInput(name) && !newDef.hasInput(name)) continue;  // the new type has no place for it
        copyInput(source, childLike(newNode, source), true);
    }
}

// A reference to `oldNode` in `input` or below it becomes one to `newNode`; a connection to an
// output of `oldNode` moves to `newNode`'s output of that name, or goes.
void redirectInput(Input input, const Node& oldNode, const Node& newNode) {
    if (input.type() == AttrType::Node && input.asNode(false) == oldNode) {
        input.setNode(newNode);
    } else if (input.isArray() || input.isObject()) {
        const uint64_t count = input.inputCount();
        for (uint64_t i = 0; i < count; ++i) redirectInput(input.input(i), oldNode, newNode);
    }
    const Output output = input.output();
    if (output && output.node() == oldNode) connectOrDisconnect(input, outputNamed(newNode, output.name()));
}

// The colour a material shows first: its colour, reflectance or transmittance, or the colour of
// its base layer.
Input mainColorInput(const Node& node) {
    for (const char* name : {"color", "reflectance", "transmittance"})
        if (Input color = inputNamed(node, name, AttrType::Rgba)) return color;
    return inputNamed(inputNamed(node, "base", AttrType::Object), "color", AttrType::Rgba);
}

// A layered material becoming a texture-set material: its normal map settings, its colour
// texture's file and coordinates, and its specular index of refraction.
void layeredToTextureSet(const Node& oldNode, Node& newNode) {
    const Node normalMap = inputNamed(oldNode, "normal").output().node();
    if (Input flip = inputNamed(normalMap, "flipGreen", AttrType::Bool)) inputNamed(newNode, "normalFlipGreen").set(flip);
    if (Input strength = inputNamed(normalMap, "strength", AttrType::Real))
        inputNamed(newNode, "normalStrength").set(strength);
    if (Node texture = inputNamed(inputNamed(oldNode, "base"), "color").output().node(); texture.isPath()) {
        newNode.setPath(texture.asPath());
        connectOrDisconnect(inputNamed(newNode, "uvCoord"), inputNamed(texture, "uvCoord").output());
    }
    const double ior = inputNamed(inputNamed(oldNode, "specular"), "ior").asReal(true);
    inputNamed(newNode, "specularity").setReal(ior - 1.0);
}

// The main colour's value and connection, carried across inputs of different names.
void carryMainColor(const Node& oldNode, const Node& newNode) {
    Input oldColor = mainColorInput(oldNode);
    Input newColor = mainColorInput(newNode);
    if (!oldColor || !newColor) return;
    newColor.set(oldColor);
    connectOrDisconnect(newColor, oldColor.output());
}

// Every node of the scene but `left`, held while the references are redirected.
std::vector<Node> nodesExcept(const Scene& scene, INode* left) {
    std::vector<Node> out;
    if (interfaces::INodeIterator* all = scene.nodes(StringVector(), false)) {
        for (INode* node = all->first(); node; node = all->next())
            if (node != left) out.emplace_back(node);
        all->decRef();
    }
    return out;
}

bool isLayeredMaterial(const Node& node) { return node.isTypeOf("principled") || node.isTypeOf("uber"); }

// The label of the definition of `type` for the undo texts; the bare type when the scene no
// longer holds that definition.
String typeLabel(const Scene& scene, const String& type) {
    const Node def(scene.findDef(type));
    return def ? def.label("auto") : type;
}

}  // namespace

INode* Scene::convertNode(INode* oldPtr, String type) {
    if (!oldPtr) {
        logError("Cannot convert null node to type '%s'.", type.buf());
        return nullptr;
    }
    const Node oldNode(oldPtr);
    if (oldNode.type() == type) return oldPtr;
    const kesto_sdk::Scene home = oldNode.scene();
    if (!home) {
        logError("Cannot convert %s, as it has no parent scene.", oldNode.name().buf());
        return nullptr;
    }
    if (home.impl() != this) {
        logError("Cannot convert %s from scene %llu in scene %llu.", oldNode.name().buf(),
                 static_cast<unsigned long long>(home.id()), static_cast<unsigned long long>(m_id));
        return nullptr;
    }
    if (!findDef(type)) {
        logError("Cannot convert %s to unknown node type '%s'.", oldNode.name().buf(), type.buf());
        return nullptr;
    }

    beginGroups();
    Node newNode(createNode(type, String(), String()));
    if (!newNode) {
        endGroups(String(), String());
        return nullptr;
    }
    const String oldType = oldNode.type();
    copyCommonInputs(*this, oldNode, newNode);
    // Every link into `oldNode` (references, and connections to its outputs) moves to `newNode`.
    for (const Node& node : nodesExcept(*this, oldPtr))
        for (uint64_t i = 0, n = node.inputCount(); i < n; ++i) redirectInput(node.input(i), oldNode, newNode);

    if (oldNode.isTypeOf("pbr") && isLayeredMaterial(newNode))
        convertMaterial(oldNode, newNode);
    else if (isLayeredMaterial(oldNode) && newNode.isTypeOf("pbr"))
        layeredToTextureSet(oldNode, newNode);
    else
        carryMainColor(oldNode, newNode);
    if (newNode.isTypeOf("pbr"))
        if (Input normal = inputNamed(newNode, "normal")) normal.disconnect();

    markDirty();
    if (eventsPass())
        if (const NodeHooks* hooks = nodeHooks(); hooks && hooks->notifyConverted)
            hooks->notifyConverted(oldPtr, newNode.impl());
    notifyNodeConverted(oldPtr, newNode.impl());
    removeNode(oldPtr);

    const String redoText = String::format("Convert %s to %s", oldNode.displayName().buf(), typeLabel(*this, type).buf());
    const String undoText = String::format("Convert %s to %s", newNode.displayName().buf(), typeLabel(*this, oldType).buf());
    endGroups(redoText, undoText);
    return stillListed(newNode.impl());  // null when an observer took the new node out again
}

}  // namespace zr::kesto_sdk::impl
