#pragma once

// Moving a camera interactively (orbit, pan, zoom, framing a sphere) and fitting its film to the
// image: what viewports call while the user drags the mouse.

#include "core/Api.h"
#include "core/values/MathMat.h"
#include "core/values/MathRegion.h"
#include "core/values/MathVec.h"
#include "kesto_sdk/api/Path.h"
#include "kesto_sdk/api/Sdk.h"

namespace zr::kesto_sdk {

// Each move reads the camera (the path's leaf) and writes the new local transform into the first
// motion step of its transform node (the leaf's parent), with the "pos", "rot" and "sca" metas.
// A move that cannot be made (no transform node, a transform that cannot be inverted, a result
// that is not finite) leaves the camera as it is, logs a warning and returns the current local
// transform.

/// Turns the camera about the point in focus by `delta` degrees (x about the world's z axis,
/// y about the camera's horizontal axis); the new local transform.
ZR_API math::Mat4 orbitCamera(Path camera, math::Vec2 delta);
/// Slides the camera across its image plane by `delta` in fractions of the image; `full` as for
/// Scene::resolution. The new local transform.
ZR_API math::Mat4 panCamera(Path camera, math::Vec2 delta, bool full);
/// Moves the camera toward the point in focus (positive delta.x + delta.y) or away from it; with
/// `moveFocus` the focus distance follows. The new local transform.
ZR_API math::Mat4 zoomCamera(Path camera, math::Vec2 delta, bool moveFocus);
/// Places the camera, keeping its orientation, so that the sphere (`centre`, `radius`) fills the
/// narrower side of the image, and focuses on the centre; a radius of 1e24 or more keeps the
/// current focus distance. The new local transform.
ZR_API math::Mat4 zoomExtents(Path camera, math::Vec3 centre, double radius);

/// The part of `film` that covers an image of `resolution` pixels of `pixelAspect`, fitted as
/// `fit` says (same units as `film`).
ZR_API math::Vec2 fitFilmToResolution(FilmFit fit, math::Vec2 film, math::Vec2 resolution, double pixelAspect);
/// True when that fit keeps the film's width.
ZR_API bool isFilmFitHorizontal(FilmFit fit, math::Vec2 film, math::Vec2 resolution, double pixelAspect);

/// `resolution` itself when `full` is true or it holds at most 1920 x 1080 pixels; otherwise
/// scaled down, keeping its aspect, to about that many pixels.
ZR_API math::Vec2u renderedResolution(math::Vec2u resolution, bool full);
/// The part of the region (`size` at `offset`) that lies inside an image of `resolution`; an
/// empty region (size 0) keeps its offset clamped into the image.
ZR_API math::RegionT<int> constrainRegion(math::Vec2u size, math::Vec2i offset, math::Vec2u resolution);
/// As above, with every value rounded to the nearest whole pixel first (negative sizes and
/// resolutions count as 0).
ZR_API math::RegionT<int> constrainRegion(math::Vec2 size, math::Vec2 offset, math::Vec2 resolution);

}  // namespace zr::kesto_sdk
