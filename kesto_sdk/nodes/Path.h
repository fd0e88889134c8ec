#pragma once

// A scene path: one chain of nodes down the instancing hierarchy, from a root xform through the
// "children" of each xform to a leaf, and what a renderer asks of that one placement.

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/Api.h"
#include "core/values/MathTransform.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Path.h"
#include "kesto_sdk/api/RefCounted.h"
#include "kesto_sdk/nodes/CursorList.h"

namespace zr::kesto_sdk::impl {

/// The instance index that stands for no instance.
inline constexpr uint64_t kNoInstance = UINT64_MAX;

/// Which motion steps give the transform at one moment: step `lo` alone when lo == hi, else
/// `fraction` of the way from step `lo` to step `hi`.
struct StepPick {
    uint64_t lo = 0;
    uint64_t hi = 0;
    double fraction = 0.0;
};

/// The steps to use at time `x` among `count` steps whose times `timeOf(i)` answers, in stored
/// order: the first pair that encloses x (or the one step whose time is x); before the earliest
/// step that step, after the latest that one (the last of equal times); a NaN x picks step 0.
/// No pick without steps.
template <class TimeOf>
std::optional<StepPick> pickSteps(uint64_t count, double x, TimeOf&& timeOf) {
    if (count == 0) return std::nullopt;
    if (count == 1) return StepPick{};
    int64_t lo = -1, hi = -1;
    double loTime = 0.0, hiTime = 0.0;
    uint64_t earliest = 0, latest = 0;
    double earliestTime = NAN, latestTime = NAN;
    for (uint64_t i = 0; i < count; ++i) {
        const double t = timeOf(i);
        if (x >= t) lo = static_cast<int64_t>(i), loTime = t;
        if (t >= x) hi = static_cast<int64_t>(i), hiTime = t;
        if (lo >= 0 && hi >= 0) {
            if (lo == hi) return StepPick{uint64_t(lo), uint64_t(lo), 0.0};
            const double f = (x - loTime) / (hiTime - loTime);
            return StepPick{uint64_t(lo), uint64_t(hi), std::isfinite(f) ? f : 0.0};
        }
        if (std::isnan(t)) continue;
        if (std::isnan(earliestTime) || t < earliestTime) earliest = i, earliestTime = t;
        if (std::isnan(latestTime) || t >= latestTime) latest = i, latestTime = t;
    }
    // Outside the steps' range: the nearest end holds still rather than dropping the motion.
    if (std::isnan(x)) return StepPick{};
    const uint64_t end = x < earliestTime ? earliest : latest;
    return StepPick{end, end, 0.0};
}

/// True when `node` (not null) is an xform or of a type derived from it.
ZR_API bool isXform(interfaces::INode* node);

/// What an xform says about showing what lies below it.
enum class Visibility { Inherit, Visible, Hidden };

/// The say of `node`'s own "visibility" input, read with evaluation: Hidden for "hidden",
/// Visible for "visible" (any case); Inherit for any other text, a failed read, a node without
/// the input, and a node that is not an xform.
ZR_API Visibility ownVisibility(interfaces::INode* node);

/// The nodes below `xform` in its "children" input (an array of nodes), in element order,
/// borrowed; empty elements are skipped. Empty when there is no such input.
ZR_API std::vector<interfaces::INode*> xformChildren(interfaces::INode* xform);

/// A chain of nodes from a root to a leaf; holds one reference on each node. Built once, then
/// only read: every operation reads the nodes' current inputs, so concurrent reads are safe.
class ZR_API Path final : public Counted<interfaces::IPath> {
public:
    using INode = interfaces::INode;

    /// An empty path holding one reference for its creator.
    Path();
    /// A path through `nodes`, root first, holding one reference for its creator.
    explicit Path(std::span<INode* const> nodes);
    Path(const Path&) = delete;
    Path& operator=(const Path&) = delete;

    /// Appends `node` (not null) and takes a reference on it.
    void append(INode* node);
    /// A new path through the same nodes, holding one reference for the caller.
    Path* clone() const;

    /// The live paths of the process.
    static int64_t liveCount();

#define ZR_OP(Kind, HandleResult, InterfaceResult, name, HandleParams, InterfaceParams, CallArgs, Neutral) \
    InterfaceResult name InterfaceParams override;
#include "kesto_sdk/api/ops/IPath.def"
#undef ZR_OP

private:
    ~Path() override;
    void rebuildText();
    INode* assignment(const char* input) const;

    RefList<INode> m_nodes;
    String m_text;
};

}  // namespace zr::kesto_sdk::impl
