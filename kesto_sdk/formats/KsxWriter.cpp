#include "kesto_sdk/formats/KsxWriter.h"

#include <cstring>

#include "core/platform/Log.h"
#include "kesto_sdk/api/Iterators.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/Output.h"
#include "kesto_sdk/attrs/internal/ValueKinds.h"
#include "kesto_sdk/formats/BufferText.h"
#include "kesto_sdk/formats/DescribedInputs.h"
#include "kesto_sdk/formats/KsxFormat.h"
#include "kesto_sdk/formats/KsxRecords.h"
#include "kesto_sdk/formats/ObjectArrays.h"
#include "kesto_sdk/formats/SkippedNodeTypes.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/scene/Scene.h"

namespace zr::kesto_sdk::impl {

namespace {

void logValueFailure(File& file, const String& label) {
    logError("Failed to write value for %s (offset: %llu, error: %s).", label.buf(), (unsigned long long)file.pos(),
             file.error().buf());
}

/// Writes the value bytes of the input's own value after its assign record.
bool writeValue(File& file, const Input* input, SkippedTypes& skipped) {
    const AttrValue& value = input->valueRef();
    const AttrType type = value.type();
    bool ok = true;
    switch (type) {
        case AttrType::Bool: ok = file.write(value.boolValue()); break;
        case AttrType::Int: ok = file.write(value.intValue()); break;
        case AttrType::UInt: ok = file.write(value.uintValue()); break;
        case AttrType::Real: ok = file.write(value.realValue()); break;
        case AttrType::String: ok = file.write(value.text()); break;
        case AttrType::Node: {
            const interfaces::INode* node = skipped.stored(value.node());
            ok = file.write(node ? node->id() : String());
            break;
        }
        case AttrType::Buffer: {
            const BufRef view = value.bufferView();
            const String path = input->path();
            const uint64_t count = value.buffer().count;
            if (!file.write(static_cast<uint32_t>(value.bufferType()))) return logValueFailure(file, path + ".type"), false;
            if (!file.write(count)) return logValueFailure(file, path + ".count"), false;
            if (!file.write(static_cast<uint32_t>(dataTypeSize(value.bufferType()))))
                return logValueFailure(file, path + ".stride"), false;
            if (!file.write(static_cast<uint32_t>(0))) return logValueFailure(file, path + ".offset"), false;
            if (count && view.ptr) ok = file.write(view, true);
            break;
        }
        default: {
            const int n = componentCount(type);
            for (int i = 0; i < n && ok; ++i) ok = file.write(value.components()[i]);
            break;
        }
    }
    if (!ok) logValueFailure(file, input->path());
    return ok;
}

/// The first member of an element that is neither an array nor an object; null when none.
Input* firstPlainMember(const Input* element) {
    for (uint64_t i = 0; i < element->inputCount(); ++i) {
        Input* member = element->child(i);
        if (member && !member->isArray(AttrType::Null) && !member->isObject()) return member;
    }
    return nullptr;
}

bool writeConnection(File& file, const Input* input, SkippedTypes& skipped) {
    const Output* output = input->outputImpl();
    if (!output) return true;
    const Node* from = output->nodeImpl();
    if (!from || skipped.skips(*from)) return true;
    return KsxConnectRecord(input).write(file);
}

/// The input of the node's definition that stands where `input` stands below `counterpart`'s
/// parent: a member of the same name, or the template element of an array; null when the
/// definition has none, so that `input` was added to this node alone.
const Input* definedChild(const Input* definedParent, const Input* child) {
    if (!definedParent) return nullptr;
    if (definedParent->isArray(AttrType::Null)) return definedParent->child(0);
    return definedParent->findChild(child->nameRef());
}

/// The records of `input`; `defined` is its counterpart in the node's definition (null for an
/// input that only this node has). `skipped` serves the whole write.
bool writeInputs(File& file, Input* input, bool force, const Input* defined, SkippedTypes& skipped) {
    if (!input) return true;
    // Elements read back as copies of element 0 as it stands then: when one lacks what element
    // 0 holds, the record of the last element comes first, so that every element is made
    // before element 0 gains anything.
    if (input->isArray(AttrType::Object) && input->inputCount() > 1 && !elementsFollowFirst(input))
        if (!KsxAssignRecord(input->child(input->inputCount() - 1)).write(file)) return false;
    // Every element of an object array exists when the file is read back, also by readers
    // that skip array records: the first plain member of each is written whatever its value.
    if (!force && input->isArray(AttrType::Object) && input->inputCount() > 1) {
        for (uint64_t i = 0; i < input->inputCount(); ++i)
            if (Input* element = input->child(i))
                if (Input* member = firstPlainMember(element))
                    if (!writeInputs(file, member, true, definedChild(definedChild(defined, element), member),
                                     skipped))
                        return false;
    }
    const AttrType type = input->type();
    const bool element = input->parentImpl() && input->parentImpl()->isArray(AttrType::Null);
    // Arrays are stored whole: every element is written, a null node reference included (as
    // the empty name), so that the array reads back with its length and order. An input that
    // the definition does not have is written whatever its value: nothing else makes it. A
    // buffer of no file data is left out, as the text form leaves it out.
    const bool write =
        (force || element || !defined || differsFromDefault(input, ComponentMatch::NansMatch, skipped)) &&
        !holdsUnstorableBuffer(*input);
    if (write) {
        if (!KsxAssignRecord(input).write(file)) return false;
        if (type != AttrType::Null && static_cast<uint32_t>(type) <= static_cast<uint32_t>(AttrType::Object)) {
            if (type == AttrType::Array || type == AttrType::Object) {
                for (uint64_t i = 0; i < input->inputCount(); ++i) {
                    Input* child = input->child(i);
                    if (child && !writeInputs(file, child, force, definedChild(defined, child), skipped)) return false;
                }
            } else if (!writeValue(file, input, skipped)) {
                return false;
            }
        }
    }
    return writeConnection(file, input, skipped);
}

/// The node's definition in its scene; null when it has none.
const Node* definitionOf(const Node* node) {
    interfaces::IScene* scene = node->scene(false);
    return scene ? Node::fromInterface(scene->findDef(node->type())) : nullptr;
}

}  // namespace

bool writeKsxInputs(File file, Input* input, bool force) {
    if (!input) return true;
    const Node* node = input->nodeImpl();
    const Node* definition = node ? definitionOf(node) : nullptr;
    // The same path below the definition (written relative to it).
    const String path = input->path().substring(node ? node->name().len() + 1 : 0);
    const Input* defined = definition ? static_cast<const Input*>(definition->findInput(path)) : nullptr;
    SkippedTypes skipped;
    return writeInputs(file, input, force, defined, skipped);
}

namespace {

bool writeNode(File& file, Node* node, bool writeDefaults, DescribedInputs& described, SkippedTypes& skipped) {
    if (!KsxCreateRecord(node).write(file)) return false;
    described.startNode(definitionOf(node));
    for (uint64_t i = 0; i < node->inputCount(); ++i) {
        Input* input = node->inputAt(i);
        if (!writeInputs(file, input, writeDefaults, described.find(i, input), skipped)) return false;
    }
    return true;
}

}  // namespace

bool writeKsxNode(File file, Node* node, bool writeDefaults) {
    DescribedInputs described;
    SkippedTypes skipped;
    return writeNode(file, node, writeDefaults, described, skipped);
}

bool writeKsx(Scene* scene, File file, bool writeDefaults, SceneProgress* progress) {
    if (!scene) return false;
    if (!writeKsxMagic(file)) return false;
    KsxFileHeader header;
    if (!header.write(file)) return false;
    // A snapshot of the node table: the nodes hold no lock while they are written.
    ds::Vector<interfaces::INode*> nodes;
    if (interfaces::INodeIterator* all = scene->nodes(String(), false)) {
        for (interfaces::INode* node = all->first(); node; node = all->next()) {
            node->incRef();
            nodes.push_back(node);
        }
        all->decRef();
    }
    const uint64_t n = nodes.size;
    DescribedInputs described;
    SkippedTypes skipped;
    bool ok = true;
    for (uint64_t i = 0; i < n && ok; ++i) {
        if (progress && n >= 10 && i % (n / 10) == 0) progress->onProgress(String(), static_cast<double>(i) / n);
        Node* node = Node::fromInterface(nodes[i]);
        if (!node || skipped.skips(*node)) continue;
        ok = writeNode(file, node, writeDefaults, described, skipped);
    }
    for (interfaces::INode* node : nodes) node->decRef();
    if (!ok) return false;
    if (progress) progress->onProgress(String(), 1.0);
    return file.close();
}

}  // namespace zr::kesto_sdk::impl
