#pragma once

// Bringing scenes written by older versions of the library into the current form: inputs that
// were renamed or moved, values whose units or conventions changed, and the transforms of
// scenes written under an older axis convention.

#include <cstdint>
#include <unordered_set>

#include "core/Api.h"
#include "core/values/MathMat.h"
#include "core/values/MathXform.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Scene.h"

namespace zr::kesto_sdk::impl {

/// The nodes a merging read found in the scene before it began: the upgrade leaves them alone.
using NodeSet = std::unordered_set<const interfaces::INode*>;

/// The version (yyyymmdd) that the library writes and that an upgraded scene reports.
inline constexpr uint64_t kCurrentFileVersion = 20260424;

/// Rewrites what a read of a file of version `fileVersion` put in `scene` into the current
/// form, one step per change of the stored form since that version, oldest first, leaving the
/// nodes of `preexisting` alone; then the scene reports kCurrentFileVersion.
ZR_API void upgradeLegacyScene(kesto_sdk::Scene scene, uint64_t fileVersion, const NodeSet& preexisting);

namespace upgrade {

/// The inverse of `m` by cofactors; a determinant below 1e-12 in magnitude counts as 1e-12.
ZR_API math::Mat3 inverseMat3(const math::Mat3& m);
/// The matrix of translation, rotation (normalised first) and scale.
ZR_API math::Mat4 composeXform(const math::Xform& x);

// The transform conversions, each for the files up to one version.
/// Image dome angles in degrees ("heading", "elevation", "bank") become its rotation.
ZR_API void upgradeDomeAngles(kesto_sdk::Scene& scene, const kesto_sdk::Node& dome);
/// The world's axis system is folded into its direct xform children; the world's own
/// transform becomes the identity.
ZR_API void bakeWorldAxes(kesto_sdk::Scene& scene, const NodeSet& preexisting);
/// The transform just above each camera and non-mesh geometry turns into the new convention.
ZR_API void turnPathFrames(kesto_sdk::Scene& scene, const NodeSet& preexisting);
/// The transforms that solar contexts take their direction from turn likewise.
ZR_API void turnSolarFrames(kesto_sdk::Scene& scene, const NodeSet& preexisting);
/// An image dome's rotation is rebuilt from the angles of its old one.
ZR_API void rebuildDomeRotation(const kesto_sdk::Node& dome);
/// A 3-D texture's placement scale, stored inverted before, is inverted.
ZR_API void invertTextureScale(const kesto_sdk::Node& texture);

}  // namespace upgrade

}  // namespace zr::kesto_sdk::impl
