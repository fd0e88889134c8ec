/*
 * Reads a Camera prim's lens, aperture, clipping and projection attributes at one time into a
 * CameraValues record, which is reset first so a non-Camera prim leaves only defaults.
 */
#include "usd/schema/Camera.h"

#include "usd/schema/SchemaRegistry.h"

namespace zr::usd {

bool cameraValues(const Prim& camera, Time time, CameraValues& out) {
    out = CameraValues();
    if (!camera.isA(SchemaType::Camera)) return false;
    // Unauthored attributes answer the schema's fallbacks, the record's defaults.
    camera.attr("focalLength").get(out.focalLength, time);
    camera.attr("focusDistance").get(out.focusDistance, time);
    camera.attr("fStop").get(out.fStop, time);
    camera.attr("horizontalAperture").get(out.horizontalAperture, time);
    camera.attr("horizontalApertureOffset").get(out.horizontalApertureOffset, time);
    camera.attr("verticalAperture").get(out.verticalAperture, time);
    camera.attr("verticalApertureOffset").get(out.verticalApertureOffset, time);
    camera.attr("clippingRange").get(out.clippingRange, time);
    Token projection;
    // Projection is read as a token and its text copied only when the read succeeds; otherwise
    // "perspective" stays.
    if (camera.attr("projection").get(projection, time)) out.projection = projection.text;
    return true;
}

}  // namespace zr::usd
