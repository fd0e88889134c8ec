#pragma once

// The evaluation context handed to value reads and node callbacks, and the camera, environment
// and hit contexts the render engine supplies. Node libraries and the engine are built apart
// from the library and read and write these fields directly: their order and widths are fixed
// (checked below).

#include <cstddef>
#include <cstdint>

#include "core/Api.h"
#include "core/values/Math.h"
#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk {

/// Camera information of the render engine. The library sets the defaults and copies the
/// fields; their meaning is the engine's.
struct ZR_API CamCtx {
    /// Maps a point to screen coordinates: (user data, point, result); true when it could.
    using ScreenUVProc = bool (*)(void* userData, const math::Pos3* point, math::Vec2* uv);

    CamCtx() = default;
    ///@{
    /// Copies every field.
    CamCtx(const CamCtx&) = default;
    CamCtx& operator=(const CamCtx&) = default;
    CamCtx& operator=(CamCtx&&) = default;
    ///@}

    /// The callback's answer for `point`, written to `uv`; false when the callback or its user
    /// data is null.
    bool getScreenUV(math::Pos3 point, math::Vec2* uv) const;

    void* screenUVData = nullptr;  ///< User data of the screen-UV callback.
    float cameraValue0 = 8.0f;  ///< First camera value (8 by default; the engine's meaning).
    float cameraValue1 = 42.0f;  ///< Second camera value (42 by default).
    uint64_t furtherValue0 = 0;  ///< A further value of the engine's.
    uint64_t furtherValue1 = 0;  ///< A second further value of the engine's.
    uint8_t furtherState[32] = {};  ///< Further camera state of the engine's.
    math::Mat4f cameraMatrix = math::Mat4f::identity();  ///< The camera matrix.
    ScreenUVProc screenUV = nullptr;  ///< The screen-UV callback; null when none.
};

/// Environment information of the render engine; the library only hands it on.
struct ZR_API EnvCtx {
    void* engineData = nullptr;  ///< The engine's data; null by default.
};

/// Hit information of the render engine; the library only hands it on.
struct ZR_API HitCtx {
    void* engineData = nullptr;  ///< The engine's data; null by default.
};

/// The point at which a value is evaluated: the input or output asked, the user data of the
/// node that computes it, surface coordinates (UV sets, tangent frame, local position, box,
/// transform) and the engine's sub-contexts. A plain value that owns nothing it points to; it
/// holds no heap data, so a read can build one on the stack.
///
/// The current UV sets are either memory of the caller's or the context's own scratch array.
/// A copy whose source used its own scratch array (or stashed it) uses the copy's own array, so
/// a copy never points into its source and may outlive it.
struct ZR_API EvalCtx {
    /// Flag bits; the others mean nothing to the library.
    static constexpr uint32_t kForScalar = 2;  ///< The flag bit of isForScalar().
    static constexpr uint32_t kForNormal = 4;  ///< The flag bit of isForNormal().
    static constexpr int kScratchUVs = 16;  ///< The number of scratch UV sets.

    /// Sets a context's user data for its own lifetime, then puts the old value back.
    /// Nothing happens for a null context.
    struct ZR_API DataScope {
        /// Replaces the user data of `ctx` (when not null) with `data`.
        DataScope(EvalCtx* ctx, const void* data);
        ~DataScope();
        /// Copies both fields: the context and the value to put back.
        DataScope& operator=(const DataScope&) = default;

        EvalCtx* ctx;       ///< The context; null: nothing to do.
        const void* saved;  ///< The user data to put back.
    };

    /// Makes `output` the context's output (and its node's data the user data) for its own
    /// lifetime; then restores the old output and sets the user data again from it.
    /// Nothing happens for a null context.
    struct ZR_API EvalScope {
        /// Makes `output` the output of `ctx` (when not null).
        EvalScope(EvalCtx* ctx, const interfaces::IOutput* output);
        ~EvalScope();
        /// Copies both fields: the context and the value to put back.
        EvalScope& operator=(const EvalScope&) = default;

        EvalCtx* ctx;                      ///< The context; null: nothing to do.
        const interfaces::IOutput* saved;  ///< The output to put back.
    };

    /// Every field at its default: identities, zeros and nulls.
    EvalCtx() = default;
    ///@{
    /// Copies every field (a copy never points into its source's scratch array).
    EvalCtx(const EvalCtx& other) { *this = other; }
    EvalCtx(EvalCtx&& other) { *this = other; }
    EvalCtx& operator=(const EvalCtx& other);
    EvalCtx& operator=(EvalCtx&& other) { return *this = other; }
    ///@}

    /// A default context evaluating `input` (see setInput).
    static EvalCtx make(const interfaces::IInput* input);
    /// A default context evaluating `output` (see setOutput).
    static EvalCtx make(const interfaces::IOutput* output);

    /// The hash value.
    uint64_t hash() const { return hashValue; }
    /// The transform node.
    const interfaces::INode* xform() const { return xformNode; }
    /// The input being evaluated.
    const interfaces::IInput* input() const { return evalInput; }
    /// The output being evaluated.
    const interfaces::IOutput* output() const { return evalOutput; }
    /// The user data of the output's node.
    const void* data() const { return userData; }

    /// Sets the user data.
    void setData(const void* data) { userData = data; }
    /// Stores `input`, then its connected output as setOutput does (null when it has none).
    void setInput(const interfaces::IInput* input);
    /// Stores `output` and its node's user data (null without an output or a node).
    void setOutput(const interfaces::IOutput* output);

    ///@{
    /// The sub-contexts; never null: a process-wide default stands in for a null pointer.
    const CamCtx* camCtx() const;
    const EnvCtx* envCtx() const;
    const HitCtx* hitCtx() const;
    ///@}

    /// The transform.
    math::Mat4 transform() const { return xformMatrix; }
    /// Sets the transform.
    void setTransform(math::Mat4 m) { xformMatrix = m; }
    ///@{
    /// The tangent frame, the box and the local position and their setters; stored in single
    /// precision: getters widen, setters narrow to the nearest float.
    math::Mat3 tangentFrame() const;
    void setTangentFrame(math::Mat3 frame);
    math::Aabb bbox() const;
    void setBbox(math::Aabb box);
    math::Pos3 localPosition() const;
    void setLocalPosition(math::Pos3 p);
    ///@}

    ///@{
    /// 1 or 0. isForLinear() is 1 when either of the other two bits is set.
    uint8_t isForScalar() const { return (flags & kForScalar) ? 1 : 0; }
    uint8_t isForNormal() const { return (flags & kForNormal) ? 1 : 0; }
    uint8_t isForLinear() const { return (flags & (kForScalar | kForNormal)) ? 1 : 0; }
    ///@}
    ///@{
    /// Sets or clears the bit kForScalar, kForNormal, or both (setForLinear).
    void setForScalar(bool on) { setFlags(kForScalar, on); }
    void setForNormal(bool on) { setFlags(kForNormal, on); }
    void setForLinear(bool on) { setFlags(kForScalar | kForNormal, on); }
    ///@}

    /// The current UV sets; null by default.
    const math::Vec2f* uvs() const { return uvSets; }
    /// 16 while the current UV sets are this context's scratch array, else the stored count.
    uint8_t numUVs() const { return uvSets == scratch ? uint8_t(kScratchUVs) : uvCount; }
    /// Stores the UV count.
    void setNumUVs(uint8_t n) { uvCount = n; }
    /// Makes `sets` current; the stored count stays.
    void setUVs(const math::Vec2f* sets) { uvSets = sets; }
    ///@{
    /// The context's own scratch array of kScratchUVs UV sets.
    math::Vec2f* scratchUVs() { return scratch; }
    const math::Vec2f* scratchUVs() const { return scratch; }
    ///@}
    /// Makes the scratch array the current UV sets.
    void useScratchUVs() { uvSets = scratch; }
    /// Saves the current UV pointer, then makes the scratch array current.
    void stashUVs() {
        uvStash = uvSets;
        uvSets = scratch;
    }
    /// Makes the saved UV pointer current again and clears the save.
    void unstashUVs() {
        uvSets = uvStash;
        uvStash = nullptr;
    }
    ///@{
    /// Writes (u, v) into element 0 of the scratch array, whatever is current.
    void setUV0(float u, float v) { scratch[0] = {u, v}; }
    void setUV0(math::Vec2f uv) { scratch[0] = uv; }
    void setUV0(double u, double v) { scratch[0] = {static_cast<float>(u), static_cast<float>(v)}; }
    void setUV0(math::Vec2d uv) { setUV0(uv.x, uv.y); }
    ///@}

    // The fields, in their fixed order. The hash, the transform node and the sub-context
    // pointers have no setters: callers write them directly.
    uint64_t hashValue = 0;  ///< The hash value (set by the engine).
    const interfaces::INode* xformNode = nullptr;  ///< The transform node (set by the engine).
    const interfaces::IInput* evalInput = nullptr;  ///< The input being evaluated.
    const interfaces::IOutput* evalOutput = nullptr;  ///< The output being evaluated.
    const void* userData = nullptr;  ///< The user data of the output's node.
    const CamCtx* cam = nullptr;  ///< The camera context; null: the default one.
    const EnvCtx* env = nullptr;  ///< The environment context; null: the default one.
    const HitCtx* hit = nullptr;  ///< The hit context; null: the default one.
    math::Mat4 xformMatrix = math::Mat4::identity();  ///< The transform.
    uint32_t flags = 0;  ///< Flag bits (kForScalar, kForNormal).
    math::Mat3f tangent = math::Mat3f::identity();  ///< The tangent frame, single precision.
    math::Aabbf box = {};  ///< The bounding box, single precision.
    math::Pos3f localPos = {};  ///< The local position, single precision.
    math::Pos3f secondPoint = {};  ///< A second point of the engine's.
    uint8_t furtherState[23] = {};  ///< Further state of the engine's.
    uint8_t uvCount = 0;  ///< The stored UV count.
    const math::Vec2f* uvSets = nullptr;  ///< The current UV sets; null by default.
    const math::Vec2f* uvStash = nullptr;  ///< The UV pointer saved by stashUVs().
    math::Vec2f scratch[kScratchUVs] = {};  ///< The context's own UV sets.

private:
    void setFlags(uint32_t bits, bool on) { flags = on ? (flags | bits) : (flags & ~bits); }
};

static_assert(sizeof(CamCtx) == 136);
static_assert(offsetof(CamCtx, screenUVData) == 0 && offsetof(CamCtx, cameraValue0) == 8 &&
              offsetof(CamCtx, cameraValue1) == 12 && offsetof(CamCtx, furtherValue0) == 16 &&
              offsetof(CamCtx, furtherValue1) == 24 && offsetof(CamCtx, furtherState) == 32 &&
              offsetof(CamCtx, cameraMatrix) == 64 && offsetof(CamCtx, screenUV) == 128);
static_assert(sizeof(EnvCtx) == 8 && sizeof(HitCtx) == 8);

static_assert(sizeof(EvalCtx) == 448);
static_assert(offsetof(EvalCtx, hashValue) == 0 && offsetof(EvalCtx, xformNode) == 8 &&
              offsetof(EvalCtx, evalInput) == 16 && offsetof(EvalCtx, evalOutput) == 24 &&
              offsetof(EvalCtx, userData) == 32 && offsetof(EvalCtx, cam) == 40 &&
              offsetof(EvalCtx, env) == 48 && offsetof(EvalCtx, hit) == 56);
static_assert(offsetof(EvalCtx, xformMatrix) == 64 && offsetof(EvalCtx, flags) == 192 &&
              offsetof(EvalCtx, tangent) == 196 && offsetof(EvalCtx, box) == 232 &&
              offsetof(EvalCtx, localPos) == 256 && offsetof(EvalCtx, secondPoint) == 268 &&
              offsetof(EvalCtx, furtherState) == 280 && offsetof(EvalCtx, uvCount) == 303 &&
              offsetof(EvalCtx, uvSets) == 304 && offsetof(EvalCtx, uvStash) == 312 &&
              offsetof(EvalCtx, scratch) == 320);
static_assert(sizeof(EvalCtx::DataScope) == 16 && sizeof(EvalCtx::EvalScope) == 16);

}  // namespace zr::kesto_sdk
