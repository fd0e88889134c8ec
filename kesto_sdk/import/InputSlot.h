#pragma once

// An input that an importer sets on many nodes of one type, found by its position after the
// first lookup by name: nodes of one type hold their inputs in their definition's order, and a
// lookup by name hashes and compares the name on every node. The position is only trusted when
// the input there has exactly the name, so a node of another type (or one whose inputs were
// edited) is looked up by name and the slot follows it.

#include <cstdint>

#include "core/values/String.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/scene/HandleInputs.h"

namespace zr::kesto_sdk::impl {

class InputSlot {
public:
    explicit InputSlot(const char* name) : m_name(name) {}

    /// The input of `owner` (a node or an object input) that inputNamed(owner, name) answers; a
    /// null handle when there is none.
    template <class Owner>
    kesto_sdk::Input of(const Owner& owner) {
        // The position is checked on the interface: a handle made and dropped per lookup costs
        // more than the check itself.
        if (interfaces::IInputContainer* container = owner.impl(); m_known && container &&
                                                                    container->hasInput(m_position, AttrType::Null))
            if (interfaces::IInput* at = container->input(m_position); at && at->name() == m_name)
                return kesto_sdk::Input(at);
        kesto_sdk::Input found = inputNamed(owner, m_name.buf());
        // Names are unique ignoring case, so the exact name at a position is the only match.
        m_known = found && found.name() == m_name;
        if (m_known) m_position = found.index();
        return found;
    }

    const String& name() const { return m_name; }

private:
    String m_name;
    uint64_t m_position = 0;
    bool m_known = false;
};

/// The first motion step's member of a transform, mesh or lens, found through two slots:
/// firstStepInput(node, member) with positions remembered.
class FirstStepSlot {
public:
    explicit FirstStepSlot(const char* member) : m_member(member) {}

    kesto_sdk::Input of(const kesto_sdk::Node& node) {
        kesto_sdk::Input steps = m_steps.of(node);
        if (!steps.hasInput(uint64_t(0))) return kesto_sdk::Input();
        return m_member.of(steps[uint64_t(0)]);
    }

private:
    InputSlot m_steps{"steps"};
    InputSlot m_member;
};

}  // namespace zr::kesto_sdk::impl
