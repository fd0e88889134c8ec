#include "kesto_sdk/api/EvalCtx.h"

#include <algorithm>
#include <functional>
#include <iterator>

#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Output.h"
#include "kesto_sdk/api/internal/HandleForwarding.h"

namespace zr::kesto_sdk {
namespace {

// Present from the moment the library is loaded; read-only.
constinit const EnvCtx g_defaultEnvCtx{};
constinit const HitCtx g_defaultHitCtx{};

// The output an input is connected to, null when it has none; an exception counts as none.
const interfaces::IOutput* connectedOutput(const interfaces::IInput* input) {
    try {
        return input->output();
    } catch (...) {
        detail::logCaught("setInput");
        return nullptr;
    }
}

// The user data of a node. Reached only where the node interface declares it.
template <class N>
const void* nodeData(const N* node) {
    if constexpr (requires { node->data(); })
        return node->data();
    else
        return nullptr;
}

// The user data of an output's node; null without an output or a node, or on an exception.
const void* nodeDataOf(const interfaces::IOutput* output) {
    if (!output) return nullptr;
    try {
        const interfaces::INode* node = output->node();
        return node ? nodeData(node) : nullptr;
    } catch (...) {
        detail::logCaught("setOutput");
        return nullptr;
    }
}

// Each component converted to the target's component type (floats narrowed to the nearest).
template <class To, class From>
To convertComponents(const From& from) {
    static_assert(To::kComponents == From::kComponents);
    To to;
    const auto* in = math::components(from);
    auto* out = math::components(to);
    for (int i = 0; i < From::kComponents; ++i) out[i] = static_cast<typename To::Component>(in[i]);
    return to;
}

// `p` re-pointed at the same slot of `own` when it points into `from`'s scratch array.
const math::Vec2f* repointIntoScratch(const math::Vec2f* p, const math::Vec2f* from, const math::Vec2f* own) {
    const std::less<const math::Vec2f*> before;
    if (!p || before(p, from) || !before(p, from + EvalCtx::kScratchUVs)) return p;
    return own + (p - from);
}

}  // namespace

bool CamCtx::getScreenUV(math::Pos3 point, math::Vec2* uv) const {
    if (!screenUV || !screenUVData) return false;
    return screenUV(screenUVData, &point, uv);
}

EvalCtx& EvalCtx::operator=(const EvalCtx& other) {
    hashValue = other.hashValue;
    xformNode = other.xformNode;
    evalInput = other.evalInput;
    evalOutput = other.evalOutput;
    userData = other.userData;
    cam = other.cam;
    env = other.env;
    hit = other.hit;
    xformMatrix = other.xformMatrix;
    flags = other.flags;
    tangent = other.tangent;
    box = other.box;
    localPos = other.localPos;
    secondPoint = other.secondPoint;
    std::copy(std::begin(other.furtherState), std::end(other.furtherState), furtherState);
    uvCount = other.uvCount;
    std::copy(std::begin(other.scratch), std::end(other.scratch), scratch);
    // A pointer into the source's scratch array would dangle once the source is gone.
    uvSets = repointIntoScratch(other.uvSets, other.scratch, scratch);
    uvStash = repointIntoScratch(other.uvStash, other.scratch, scratch);
    return *this;
}

EvalCtx EvalCtx::make(const interfaces::IInput* input) {
    EvalCtx ctx;
    ctx.setInput(input);
    return ctx;
}

EvalCtx EvalCtx::make(const interfaces::IOutput* output) {
    EvalCtx ctx;
    ctx.setOutput(output);
    return ctx;
}

void EvalCtx::setInput(const interfaces::IInput* input) {
    evalInput = input;
    setOutput(input ? connectedOutput(input) : nullptr);
}

void EvalCtx::setOutput(const interfaces::IOutput* output) {
    evalOutput = output;
    userData = nodeDataOf(output);
}

const CamCtx* EvalCtx::camCtx() const {
    if (cam) return cam;
    static const CamCtx defaultCamCtx;  // built once, on the first call that needs it
    return &defaultCamCtx;
}

const EnvCtx* EvalCtx::envCtx() const { return env ? env : &g_defaultEnvCtx; }
const HitCtx* EvalCtx::hitCtx() const { return hit ? hit : &g_defaultHitCtx; }

math::Mat3 EvalCtx::tangentFrame() const { return convertComponents<math::Mat3>(tangent); }
void EvalCtx::setTangentFrame(math::Mat3 frame) { tangent = convertComponents<math::Mat3f>(frame); }
math::Aabb EvalCtx::bbox() const { return convertComponents<math::Aabb>(box); }
void EvalCtx::setBbox(math::Aabb b) { box = convertComponents<math::Aabbf>(b); }
math::Pos3 EvalCtx::localPosition() const { return convertComponents<math::Pos3>(localPos); }
void EvalCtx::setLocalPosition(math::Pos3 p) { localPos = convertComponents<math::Pos3f>(p); }

EvalCtx::DataScope::DataScope(EvalCtx* c, const void* data) : ctx(c), saved(c ? c->userData : nullptr) {
    if (ctx) ctx->userData = data;
}

EvalCtx::DataScope::~DataScope() {
    if (ctx) ctx->userData = saved;
}

EvalCtx::EvalScope::EvalScope(EvalCtx* c, const interfaces::IOutput* output)
    : ctx(c), saved(c ? c->evalOutput : nullptr) {
    if (ctx) ctx->setOutput(output);
}

// The user data is derived again from the restored output, not restored itself.
EvalCtx::EvalScope::~EvalScope() {
    if (ctx) ctx->setOutput(saved);
}

}  // namespace zr::kesto_sdk
