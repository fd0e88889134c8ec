// A node's native callbacks: binding them from a node library, the node operations that call
// them, and the projection that "texture3d" nodes place around their Eval callback.

#include "kesto_sdk/nodes/NodeCallbacks.h"

#include <algorithm>

#include "core/platform/Log.h"
#include "kesto_sdk/api/EvalCtx.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/Output.h"
#include "kesto_sdk/nodes/LibInfo.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/nodes/NodeColdData.h"

namespace zr::kesto_sdk::impl {

// ---- The projection cache ----

void ProjectionRecord::reset() {
    // The name is kept, since nodeInit looks the input up by it right after the reset.
    input = nullptr;
    text = String();
    matrix = math::Mat4{};
    constant = false;
}

ProjectionInputs::ProjectionInputs() {
    projection.name = "projection";
    space.name = "space";
    transform.name = "xform";
}

String ProjectionInputs::value(const ProjectionRecord& record, EvalCtx* context) {
    if (!record.constant && record.input) {
        String text;
        if (record.input->asString(text, true, context)) return text;
    }
    return record.text;
}

// Both texts are read with no evaluation context, so a connected input is read without one.
void ProjectionInputs::updateModes() {
    spaceMode = spaceModeOf(value(space, nullptr));
    projectionMode = projectionModeOf(value(projection, nullptr));
}

// Returns the index plus one, leaving 0 for an unknown text: "Planar" is at index 1 and gives 2.
int32_t projectionModeOf(const String& text) {
    static const char* const kModes[] = {"cubic", "planar", "spherical", "cylindrical", "screen", "screenFit"};
    for (int32_t i = 0; i < 6; ++i)
        if (text.compareNoCase(String(kModes[i])) == 0) return i + 1;
    return 0;
}

// "World" gives 2, and a text such as "camera" gives 1.
int32_t spaceModeOf(const String& text) {
    if (text.compareNoCase(String("object")) == 0) return 0;
    if (text.compareNoCase(String("world")) == 0) return 2;
    return 1;
}

// computeTexformUV() and its override live with the projection itself (utils/TexformUV.cpp).

// ---- Binding ----

bool Node::bindProcs(interfaces::ILibInfo* library) {
    // Only libraries of this implementation can bind; any other library fails with nothing
    // changed.
    auto* lib = dynamic_cast<LibInfo*>(library);
    if (!lib) return false;
    ownTypeData().lib = kesto_sdk::LibInfo(library);

    // The own type first, then the bases from the most derived to the root.
    StringVector candidates = m_typeData->bases.dup();  // a copy would share the type's own list
    // The own type goes last, so the backward loop below visits it first and then the bases from
    // the end of their list.
    candidates.push_back(m_type);
    NodeProcs bound;
    const String libPath = lib->libPath();
    for (uint64_t i = candidates.size(); i-- > 0;) {
        const String& name = candidates[i];
        const NodeProcs found = lib->typeProcs(name).procs;
        // The first candidate with both Init and Free supplies all four of Init, Free, Prep and
        // Eval together, so a later base never mixes its Prep or Eval into a pair found earlier.
        if (!bound.init && !bound.free) {
            // Init and Free come as a pair, and Prep and Eval only with them.
            if (found.init && found.free) {
                bound.init = found.init;
                bound.free = found.free;
                bound.prep = found.prep;
                bound.eval = found.eval;
            } else if (found.init) {
                logWarning("Found %sInit but not %sFree for node type %s (%s).", name.buf(), name.buf(), m_type.buf(),
                           libPath.buf());
            } else if (found.free) {
                logWarning("Found %sFree but not %sInit for node type %s (%s).", name.buf(), name.buf(), m_type.buf(),
                           libPath.buf());
            }
        }
        // Changed and Modify are taken independently, each from the nearest candidate that has
        // one.
        if (!bound.changed) bound.changed = found.changed;
        if (!bound.modify) bound.modify = found.modify;
    }
    ownTypeData().procs = bound;
    // Binding counts as done with an Init/Free pair, a Modify or a Changed callback.
    return (bound.init && bound.free) || bound.modify || bound.changed;
}

// ---- The operations that call the callbacks ----

bool Node::nodeInit() {
    static const String kTexture3d("texture3d");
    m_texture3d = isTypeNamed(kTexture3d);
    if (m_texture3d) {
        // The cache is made once and reused across later Inits; its records are reset and looked
        // up again each time.
        std::unique_ptr<ProjectionInputs>& made = cold().projection;
        if (!made) made = std::make_unique<ProjectionInputs>();
        ProjectionInputs& cache = *made;
        ProjectionRecord* records[] = {&cache.projection, &cache.space, &cache.transform};
        for (ProjectionRecord* record : records) {
            record->reset();
            auto* input = static_cast<Input*>(findInput(record->name));
            const AttrType expected = record == &cache.transform ? AttrType::Mat4 : AttrType::String;
            // A missing or mistyped input leaves its record's input null, which makes complete()
            // false and turns the projection off for this node.
            if (!input)
                logError("Input '%s' not found on node '%s'.", record->name.buf(), m_name.buf());
            else if (input->type() != expected)
                logError("Wrong type for '%s': .", input->path().buf());
            else
                record->input = input;
        }
    }
    // Without an Init callback, Init succeeds.
    return m_typeData->procs.init ? m_typeData->procs.init(this, &m_data) : true;
}

const ProjectionInputs& Node::projection() const {
    // Never freed, so the returned reference stays valid for the process. Nodes without the cache
    // see mode 0 and an incomplete record set.
    static const ProjectionInputs* const kNone = new ProjectionInputs();
    const NodeColdData* c = coldIfMade();
    return c && c->projection ? *c->projection : *kNone;
}

bool Node::nodePrep() {
    const NodeColdData* c = m_texture3d ? coldIfMade() : nullptr;
    ProjectionInputs* cache = c ? c->projection.get() : nullptr;
    const bool projecting = cache && cache->complete();
    // Each record's value and connection state are taken before the Prep callback runs, and the
    // modes are derived from those values.
    if (projecting) {
        for (ProjectionRecord* record : {&cache->projection, &cache->space}) {
            // Only unconnected records are treated as constant; value() reads connected ones live
            // during evaluation.
            record->constant = !record->input->connected();
            record->input->asString(record->text, false, nullptr);
        }
        ProjectionRecord& transform = cache->transform;
        transform.constant = !transform.input->connected();
        transform.input->asMat4(transform.matrix, false, nullptr);
        cache->updateModes();
    }
    // A failing Prep returns before the output resolution and aspect are read.
    if (m_typeData->procs.prep && !m_typeData->procs.prep(this, m_data)) return false;
    if (projecting) {
        if (hasOutput(String("outRes"), AttrType::Vec2)) {
            const Output* res = findOutputNamed(String("outRes"));
            EvalCtx ctx = EvalCtx::make(res);
            // A failed read falls back to (0, 0) here and to an aspect of 1.0 below.
            if (!res->asVec2(cache->outputResolution, &ctx)) cache->outputResolution = {0.0, 0.0};
        }
        if (hasOutput(String("outAspect"), AttrType::Real)) {
            const Output* aspect = findOutputNamed(String("outAspect"));
            EvalCtx ctx = EvalCtx::make(aspect);
            if (!aspect->asReal(cache->outputAspect, &ctx)) cache->outputAspect = 1.0;
        }
    }
    return true;
}

bool Node::nodeEval(EvalCtx* ctx, void* out) {
    if (!m_typeData->procs.eval || !ctx || !out) return false;
    const NodeColdData* c = m_texture3d ? coldIfMade() : nullptr;
    const ProjectionInputs* cache = c ? c->projection.get() : nullptr;
    // The plain Eval callback runs when the node has no cache, the mode is 0, an input is missing,
    // or computeTexformUV() computes nothing.
    if (!cache || cache->projectionMode == 0 || !cache->complete()) return m_typeData->procs.eval(ctx, out);
    math::Vec2 uv;
    if (!computeTexformUV(ctx, *cache, uv)) return m_typeData->procs.eval(ctx, out);

    // The scratch array has 16 pairs whatever count the context stores. What this evaluation
    // changes in the context (scratch pairs, UV pointer and its saved copy) is put back before
    // returning, so a projecting node upstream of another leaves the caller's coordinates intact.
    const int count = std::min<int>(ctx->numUVs(), EvalCtx::kScratchUVs);
    math::Vec2f saved[EvalCtx::kScratchUVs];
    std::copy(ctx->scratch, ctx->scratch + EvalCtx::kScratchUVs, saved);
    const math::Vec2f* savedStash = ctx->uvStash;
    const math::Vec2f projected{static_cast<float>(uv.x), static_cast<float>(uv.y)};
    // Every used UV pair gets the same projected coordinate, so the callback sees it whichever set
    // it reads.
    std::fill(ctx->scratch, ctx->scratch + count, projected);
    ctx->stashUVs();
    // The result is held until the context is restored, then returned as the callback gave it.
    const bool result = m_typeData->procs.eval(ctx, out);
    ctx->unstashUVs();
    ctx->uvStash = savedStash;
    std::copy(saved, saved + EvalCtx::kScratchUVs, ctx->scratch);
    return result;
}

bool Node::nodeModify(interfaces::ModifyFlags* flags, interfaces::INode* other) {
    // With no Modify callback, the result is false.
    return m_typeData->procs.modify && m_typeData->procs.modify(this, flags, other);
}

bool Node::nodeChanged(interfaces::IInput* input) {
    // With no Changed callback or a null input, the result is true.
    if (!m_typeData->procs.changed || !input) return true;
    return m_typeData->procs.changed(input);
}

// With no Free callback, Free succeeds.
bool Node::nodeFree() { return m_typeData->procs.free ? m_typeData->procs.free(this, &m_data) : true; }

}  // namespace zr::kesto_sdk::impl
