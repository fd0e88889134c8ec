// The typed reads of an input: through the connected output when asked to evaluate and the
// output's type serves the kind, else the stored value converted.

#include <cmath>

#include "core/platform/Log.h"
#include "kesto_sdk/api/EvalCtx.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/Output.h"
#include "kesto_sdk/attrs/internal/ValueKinds.h"

namespace zr::kesto_sdk::impl {

template <class T>
bool Input::readStored(T& out, bool evaluate, EvalCtx* context, const char* word) const {
    // Callbacks probe inputs with a context or with evaluation on: those reads stay silent.
    const bool plain = !evaluate && !context;
    const AttrType stored = m_value.type();
    if (readConverted(m_value, out)) {
        if (plain && stored != kAttrTypeOf<T>)
            logWarning("Reading %s '%s' as %s.", attrTypeName(stored), m_name.buf(), word);
        return true;
    }
    if (plain) logError("Cannot read %s '%s' as %s.", attrTypeName(stored), m_name.buf(), word);
    return false;
}

template <class T>
bool Input::readAs(T& out, bool evaluate, EvalCtx* context, const char* word) const {
    if (m_output && evaluate && m_value.type() != AttrType::Node) {
        constexpr AttrType kind = kAttrTypeOf<T>;
        const AttrType from = m_output->type();
        if (from == kind && m_output->evaluateAs(out, context)) return true;
        // A failed text evaluation falls back to the stored text; other kinds that the output
        // serves answer what the evaluation gave, converted.
        if constexpr (kind != AttrType::String)
            if (Output::feeds(from, kind)) return m_output->evaluateAs(out, context);
    }
    return readStored(out, evaluate, context, word);
}

#define ZR_INPUT_READ(Name, T)                                                        \
    bool Input::as##Name(ValueOut<T> out, bool evaluate, EvalCtx* context) const {   \
        return readAs(out, evaluate, context, #Name);                                 \
    }
ZR_INPUT_READ(Bool, bool)
ZR_INPUT_READ(Int, int64_t)
ZR_INPUT_READ(UInt, uint64_t)
ZR_INPUT_READ(Real, double)
ZR_INPUT_READ(Vec3, math::Vec3)
ZR_INPUT_READ(Vec4, math::Vec4)
ZR_INPUT_READ(Pos2, math::Pos2)
ZR_INPUT_READ(Pos3, math::Pos3)
ZR_INPUT_READ(Quat, math::Quat)
ZR_INPUT_READ(Rgba, math::Rgba)
ZR_INPUT_READ(Mat3, math::Mat3)
ZR_INPUT_READ(Mat4, math::Mat4)
ZR_INPUT_READ(String, String)
#undef ZR_INPUT_READ

bool Input::asVec2(math::Vec2& out, bool evaluate, EvalCtx* context) const {
    const bool result = readAs(out, evaluate, context, "Vec2");
    // A texture coordinate input reads the coordinate being evaluated, wrapped into [0, 1)
    // except on texform nodes, which place textures themselves.
    if (m_uvCoord && evaluate && context && context->uvs()) {
        math::Vec2f uv = context->uvs()[0];
        if (!m_texform) {
            uv.x -= std::floor(uv.x);
            uv.y -= std::floor(uv.y);
        }
        out = {uv.x, uv.y};
    }
    return result;
}

bool Input::asNode(interfaces::INode*& out, bool, EvalCtx*) const {
    if (m_value.type() == AttrType::Node) {
        out = m_value.node();
        return true;
    }
    logError("Cannot read %s '%s' as Node.", attrTypeName(m_value.type()), m_name.buf());
    return false;
}

bool Input::asBuffer(BufRef& out, bool evaluate, EvalCtx* context) const {
    out = BufRef{};
    if (m_value.type() != AttrType::Buffer) {
        logError("Cannot read %s '%s' as BufRef.", attrTypeName(m_value.type()), m_name.buf());
        return false;
    }
    if (m_output && evaluate && context) return m_output->asBuffer(out, context);
    out = m_value.bufferView();
    return true;
}

}  // namespace zr::kesto_sdk::impl
