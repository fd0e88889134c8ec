#pragma once

#include <unordered_map>
#include <vector>

#include "core/values/MathMat.h"
#include "usd/stage/Stage.h"

// Transforms of xformable prims from their xformOp stacks: `xformOpOrder` names the ops
// (translate, scale, rotateX/Y/Z, rotateXYZ ... rotateZYX, orient, transform, each with an
// optional suffix as in "xformOp:translate:pivot", "!invert!" inverting one,
// "!resetXformStack!" dropping the parent's transform). Matrices take row vectors, with the
// translation in row 3, as the scene's do; the first op of the order is the outermost.

namespace zr::usd {

using Mat4 = math::Mat4;

/// The local transform of `prim` at `time`: the product of its ops (the identity when it is
/// not xformable or authors none). `resets`, when given, is set when the stack resets the
/// parent's transform. An op that cannot be read is left out, with a diagnostic.
Mat4 localTransformation(const Prim& prim, Time time, bool* resets = nullptr);

/// Local and world transforms of the prims of one stage at one time, world transforms kept
/// once computed.
class XformCache {
public:
    explicit XformCache(Time time = Time::earliest()) : time_(time) {}

    Time time() const { return time_; }
    /// Reads at `time` from now on (forgets what was kept).
    void setTime(Time time);
    /// Forgets every transform kept.
    void clear() { world_.clear(); }

    /// The prim's own transform (see localTransformation).
    Mat4 local(const Prim& prim, bool* resets = nullptr) const;
    /// The product of the local transforms of the prim's ancestors up to the root or the
    /// nearest one that resets the stack; the identity for the pseudo-root and its children.
    Mat4 parentToWorld(const Prim& prim);
    /// local(prim) followed by parentToWorld(prim), or local(prim) alone when it resets.
    Mat4 localToWorld(const Prim& prim);

private:
    // World transforms by prim number, per stage: flat arrays, no allocation per prim.
    struct Kept {
        std::vector<Mat4> world;
        std::vector<uint8_t> known;
    };
    const Mat4* kept(const Prim& prim) const;
    void keep(const Prim& prim, const Mat4& world);

    Time time_;
    std::unordered_map<const Stage*, Kept> world_;
};

}  // namespace zr::usd
