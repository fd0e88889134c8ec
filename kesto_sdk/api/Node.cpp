/*
 * Defines the Node handle: the INode and IInputContainer operation rows expand into forwarding
 * bodies, and the indexing operators and the input and output vectors are built on the single-item
 * lookups.
 */
#include "kesto_sdk/api/Node.h"

#include "kesto_sdk/api/Iterators.h"
#include "kesto_sdk/api/internal/HandleForwarding.h"
#include "kesto_sdk/icons/FallbackNodeSvg.h"

namespace zr::kesto_sdk {

#define ZR_OP ZR_DEFINE_HANDLE_OP
#define ZR_HANDLE_CLASS Node
#define ZR_HANDLE_TARGET m_ptr
#include "kesto_sdk/api/ops/INode.def"
#undef ZR_HANDLE_TARGET
// INode derives from IInputContainer as its second base, so the container rows call through the
// converted pointer, which the cast adjusts to that base.
#define ZR_HANDLE_TARGET static_cast<interfaces::IInputContainer*>(m_ptr)
#include "kesto_sdk/api/ops/IInputContainer.def"
#undef ZR_HANDLE_TARGET
#undef ZR_HANDLE_CLASS
#undef ZR_OP

int64_t Node::instanceCount() {
    return impl_nodeInstanceCount();
}

Input Node::operator[](String name) const {
    return input(name);
}

Input Node::operator[](uint64_t index) const {
    return input(index);
}

InputVector Node::inputs() const {
    return detail::collectByIndex<InputVector>([this] { return inputCount(); },
                                               [this](uint64_t i) { return input(i); });
}

OutputVector Node::outputs() const {
    return detail::collectByIndex<OutputVector>([this] { return outputCount(); },
                                                [this](uint64_t i) { return output(i); });
}

}  // namespace zr::kesto_sdk
