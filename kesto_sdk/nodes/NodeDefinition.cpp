// What the definition reader changes on a node-type prototype beyond the node interface.

#include <algorithm>

#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/Output.h"
#include "kesto_sdk/nodes/GraphVersion.h"
#include "kesto_sdk/nodes/Node.h"

namespace zr::kesto_sdk::impl {

namespace {

// Name order ignoring ASCII case, byte order between names equal but for case.
template <class T>
bool nameBefore(const T* a, const T* b) {
    const int folded = a->nameRef().compareNoCase(b->nameRef());
    if (folded != 0) return folded < 0;
    return a->nameRef().compare(b->nameRef()) < 0;
}

template <class T>
void sortList(ds::Vector<T*>& list) {
    std::stable_sort(list.begin(), list.end(), [](const T* a, const T* b) { return nameBefore(a, b); });
}

}  // namespace

void Node::adoptInput(Input* input) {
    if (!input) return;
    graphChanged();
    try {
        m_inputs.push_back(input);
    } catch (...) {
        input->decRef();
        throw;
    }
    m_inputNames.appended(input->nameRef(), m_inputs.size);
    m_dirty = true;
    displayNameMayChange();
}

void Node::sortByName() {
    graphChanged();
    sortList(m_inputs);
    m_inputNames.invalidate();
    displayNameMayChange();
    sortList(m_outputs);
    m_outputNames.invalidate();
}

}  // namespace zr::kesto_sdk::impl
