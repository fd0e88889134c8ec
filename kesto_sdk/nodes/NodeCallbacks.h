#pragma once

// The projection cache of "texture3d" nodes: the three inputs that place a projected texture,
// their values as the last preparation saw them, and the modes read from them. The projected
// coordinate itself is computed by computeTexformUV(), which nodeEval hands to the Eval callback.

#include <cstdint>

#include "core/Api.h"
#include "core/values/Math.h"
#include "core/values/String.h"
#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk::impl {

class Input;

/// One projection input: its name, the input (borrowed; null until the node's Init finds it),
/// its value as last prepared (text for projection and space, a matrix for the transform), and
/// whether it was unconnected then.
struct ProjectionRecord {
    String name;
    Input* input = nullptr;
    String text;
    math::Mat4 matrix{};
    bool constant = true;

    /// Forgets the input and the cached value.
    void reset();
};

/// The projection inputs of a node and what the last preparation read from them.
struct ZR_API ProjectionInputs {
    ProjectionInputs();

    /// The record's text: read from its input with evaluation and `context` when the input was
    /// connected at the last preparation and that read succeeds, else the cached text.
    static String value(const ProjectionRecord& record, EvalCtx* context);
    /// Sets the space mode and then the projection mode from the records' texts (no context).
    void updateModes();
    /// Whether each record has its input.
    bool complete() const { return projection.input && space.input && transform.input; }

    ProjectionRecord projection;
    ProjectionRecord space;
    ProjectionRecord transform;
    /// 1 cubic, 2 planar, 3 spherical, 4 cylindrical, 5 screen, 6 screenFit, 0 none.
    int32_t projectionMode = 0;
    /// 0 object, 2 world, 1 any other space.
    int32_t spaceMode = 0;
    math::Vec2 outputResolution{0.0, 0.0};
    double outputAspect = 1.0;
};

/// The projection mode of a projection text (ignoring ASCII case); 0 for an unknown text.
ZR_API int32_t projectionModeOf(const String& text);
/// The space mode of a space text (ignoring ASCII case).
ZR_API int32_t spaceModeOf(const String& text);

/// Computes the projected texture coordinate of the point `context` describes into `uv` (mode
/// "uv" without UV sets, and a spherical or cylindrical projection of the texform's origin, give
/// (0, 0)). False when nothing is computed (no context); the projection is then left out.
ZR_API bool computeTexformUV(EvalCtx* context, const ProjectionInputs& inputs, math::Vec2& uv);

/// What computeTexformUV() answers instead while set (null: its own computation); returns the one set
/// before. For hosts and tests that supply projected coordinates themselves.
using TexformUVProc = bool (*)(EvalCtx* context, const ProjectionInputs& inputs, math::Vec2& uv);
ZR_API TexformUVProc setTexformUVProc(TexformUVProc proc);

}  // namespace zr::kesto_sdk::impl
