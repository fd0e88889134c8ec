#include "kesto_sdk/nodes/MeshBuffers.h"

#include "kesto_sdk/attrs/Input.h"

namespace zr::kesto_sdk::impl {

BufRef storedBuffer(const Input* input) {
    BufRef view;
    if (!input || !input->asBuffer(view, false, nullptr)) return BufRef{};  // another type is logged
    // A count that claims more than the data holds (a reader or host that adopted short
    // storage) is cut back, so nothing past the data is ever read.
    const uint64_t size = dataTypeSize(view.type);
    if (!view.ptr || size == 0) return BufRef{};
    const uint64_t held = input->valueRef().buffer().bytes / size;
    if (view.count > held) view.count = held;
    return view;
}

uint64_t unitCount(const BufRef& view, MeshUnit unit) {
    const uint64_t size = dataTypeSize(view.type);
    if (view.type == unit.type || (size == unit.bytes && dataTypeElemSize(view.type) == 4)) return view.count;
    // Split so that no product overflows: count * size / unit without a wider type.
    const uint64_t whole = view.count / unit.bytes;
    const uint64_t rest = view.count % unit.bytes;
    if (size != 0 && whole > UINT64_MAX / size) return UINT64_MAX / unit.bytes;
    return whole * size + rest * size / unit.bytes;
}

BufRef asFloat3View(const BufRef& view) {
    BufRef floats;
    floats.ptr = view.ptr;
    floats.type = kPointUnit.type;
    floats.count = unitCount(view, kPointUnit);
    floats.stride = kPointUnit.bytes;
    floats.offset = unitCount(BufRef{nullptr, view.type, view.offset, 0, 0, false}, kPointUnit);
    return floats;
}

BufRef stepBuffer(const Input* step, const char* member) {
    return step ? storedBuffer(step->findChild(String(member))) : BufRef{};
}

}  // namespace zr::kesto_sdk::impl
