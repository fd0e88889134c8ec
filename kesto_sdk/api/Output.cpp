/*
 * Defines the Output handle: operation rows forward to the interface, typed reads go through a
 * shared helper, and sample() evaluates the output at a texture coordinate and turns the result
 * into a colour.
 */
#include "kesto_sdk/api/Output.h"

#include "kesto_sdk/api/EvalCtx.h"
#include "kesto_sdk/api/HandleVectors.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/internal/HandleForwarding.h"
#include "kesto_sdk/api/internal/TypedAccess.h"

namespace zr::kesto_sdk {

#define ZR_OP ZR_DEFINE_HANDLE_OP
#define ZR_HANDLE_CLASS Output

// IOutput derives from IAttr as its second base, so the attribute rows call through the pointer
// converted to that base.
#define ZR_HANDLE_TARGET static_cast<interfaces::IAttr*>(m_ptr)
#include "kesto_sdk/api/ops/IAttr.def"
#undef ZR_HANDLE_TARGET

#define ZR_HANDLE_TARGET m_ptr
#include "kesto_sdk/api/ops/IOutput.def"
#undef ZR_HANDLE_TARGET

#undef ZR_HANDLE_CLASS
#undef ZR_OP

uint64_t Output::index() const {
    // The message is what a null handle logs before answering 0.
    return detail::attrIndex(m_ptr, "index() called on orphan Output, returning 0");
}

// Generates one asName(EvalCtx*) per ZR_T16 kind: the helper gets the operation's name and a
// lambda that lets the interface write into its out slot with the caller's context.
#define ZR_OUTPUT_READ(Name, T)                                                                 \
    T Output::as##Name(EvalCtx* context) const {                                                \
        return detail::readTyped<T>(m_ptr, "as" #Name,                                          \
                                    [&](ValueOut<T> out) { return m_ptr->as##Name(out, context); }); \
    }
ZR_T16(ZR_OUTPUT_READ)
#undef ZR_OUTPUT_READ

bool Output::operator+=(const Input& input) {
    return connect(input);
}

void Output::operator-=(const Input& input) {
    disconnect(input);
}

Input Output::operator[](uint64_t index) const {
    return input(index);
}

InputVector Output::inputs() const {
    return detail::collectByIndex<InputVector>([this] { return inputCount(); },
                                               [this](uint64_t i) { return input(i); });
}

namespace {

// A component above 1 marks a colour given in bytes: all four components are rescaled, the
// alpha included (a filled-in alpha of 1 then reads 1/255).
math::Rgba fromByteRange(math::Rgba c) {
    // Reads the colour as four doubles in place. Example: (255, 128, 0, 255) becomes (1, about
    // 0.502, 0, 1); (0.5, 2, 0, 1) is scaled too, its alpha ending at 1/255.
    double* v = math::components(c);
    if (v[0] > 1.0 || v[1] > 1.0 || v[2] > 1.0 || v[3] > 1.0)
        for (int i = 0; i < 4; ++i) v[i] *= 1.0 / 255.0;
    return c;
}

}  // namespace

math::Rgba Output::sample(math::Vec2 uv) const {
    const math::Rgba none = neutral<math::Rgba>();
    if (!m_ptr) return none;
    try {
        // The context evaluates this output at uv both as UV0 and as the local position (uv.x,
        // uv.y, 0), on scratch UVs.
        EvalCtx ctx = EvalCtx::make(m_ptr);
        ctx.useScratchUVs();
        ctx.setUV0(uv.x, uv.y);
        ctx.setLocalPosition(math::Pos3{uv.x, uv.y, 0.0});
        switch (m_ptr->type()) {
            case AttrType::Vec2:
            case AttrType::Pos2: {
                math::Vec2 v = neutral<math::Vec2>();
                return m_ptr->asVec2(v, &ctx) ? fromByteRange({v.x, v.y, 0.0, 1.0}) : none;
            }
            case AttrType::Vec3:
            case AttrType::Pos3: {
                math::Vec3 v = neutral<math::Vec3>();
                return m_ptr->asVec3(v, &ctx) ? fromByteRange({v.x, v.y, v.z, 1.0}) : none;
            }
            case AttrType::Vec4:
            case AttrType::Quat: {
                math::Vec4 v = neutral<math::Vec4>();
                return m_ptr->asVec4(v, &ctx) ? fromByteRange({v.x, v.y, v.z, v.w}) : none;
            }
            case AttrType::Rgba: {
                // An rgba result is returned without byte-range rescaling.
                math::Rgba c = none;
                return m_ptr->asRgba(c, &ctx) ? c : none;
            }
            default:
                return none;
        }
    } catch (...) {
        // Any exception, from building the context or from evaluating, is logged and answers the
        // neutral colour.
        detail::logCaught("sample");
        return none;
    }
}

int64_t Output::instanceCount() {
    return impl_outputInstanceCount();
}

}  // namespace zr::kesto_sdk
