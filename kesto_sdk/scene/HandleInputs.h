#pragma once

// What the scene's services use to read and wire the inputs of nodes through the public
// handles.

#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Output.h"

namespace zr::kesto_sdk::impl {

/// The input `name` of `owner` (a node or an object input) when it exists with `type` (Null:
/// any type); a null handle otherwise. A missing input is an ordinary answer here, so it is not
/// asked for with operator[], which reports it and adds an input of no type.
template <class Owner>
kesto_sdk::Input inputNamed(const Owner& owner, const char* name, AttrType type = AttrType::Null) {
    return owner.hasInput(name, type) ? owner[name] : kesto_sdk::Input();
}

/// The member `name` of the first motion step of `node` (a transform, mesh or lens); null when
/// it has no step or the step no such member.
inline kesto_sdk::Input firstStepInput(const kesto_sdk::Node& node, const char* name) {
    kesto_sdk::Input steps = inputNamed(node, "steps");
    if (!steps.hasInput(uint64_t(0))) return kesto_sdk::Input();
    return inputNamed(steps[uint64_t(0)], name);
}

/// The "xform" member of the first motion step of the transform `node`; null when it has no
/// step.
inline kesto_sdk::Input firstStepXform(const kesto_sdk::Node& node) { return firstStepInput(node, "xform"); }

/// The output `name` of `node` when it has one; a null handle otherwise, without asking
/// output(), which reports a missing output.
inline kesto_sdk::Output outputNamed(const kesto_sdk::Node& node, const String& name) {
    return node.hasOutput(name) ? node.output(name) : kesto_sdk::Output();
}

/// `target` connected to `output`, or disconnected when there is no output; nothing for a null
/// target.
inline void connectOrDisconnect(kesto_sdk::Input target, const kesto_sdk::Output& output) {
    if (!target) return;
    if (output)
        target.connect(output);
    else if (target.connected())
        target.disconnect();
}

}  // namespace zr::kesto_sdk::impl
