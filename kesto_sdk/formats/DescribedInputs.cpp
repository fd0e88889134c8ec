#include "kesto_sdk/formats/DescribedInputs.h"

#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/internal/NameIndex.h"
#include "kesto_sdk/nodes/Node.h"

namespace zr::kesto_sdk::impl {

namespace {

/// Whether every input of `prototype` is the one its own name finds: no name repeats.
bool namesAreDistinct(const Node* prototype) {
    for (uint64_t i = 0; i < prototype->inputCount(); ++i) {
        const Input* input = prototype->inputAt(i);
        if (!input || prototype->findInputNamed(input->nameRef()) != input) return false;
    }
    return true;
}

}  // namespace

void DescribedInputs::startNode(const Node* prototype) {
    m_prototype = prototype;
    m_byPosition = false;
    if (!prototype) return;
    const auto [at, added] = m_distinctNames.try_emplace(prototype, false);
    if (added) at->second = namesAreDistinct(prototype);
    m_byPosition = at->second;
}

const Input* DescribedInputs::find(uint64_t position, const Input* input) const {
    if (!m_prototype) return nullptr;
    // The lookup finds the first input whose name matches in any case: with distinct names, the
    // only one. A node's input made from the prototype's shares its name text.
    const String& name = input->nameRef();
    if (const Input* same = m_byPosition ? m_prototype->inputAt(position) : nullptr) {
        if (same->nameRef().impl() == name.impl() || equalIgnoringCase(same->nameRef(), name)) return same;
    }
    return m_prototype->findInputNamed(name);
}

}  // namespace zr::kesto_sdk::impl
