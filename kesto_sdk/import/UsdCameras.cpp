// Camera prims become camera rigs: a "camera" with its "thinLens" and "sensor", held by a local
// xform below an orientation xform that turns the stage camera's looking direction into the
// scene's. Film values are brought into millimetres by a power of ten, gaps get fixed
// defaults, and the stage's render settings fit resolution, film and depth of field.

#include <algorithm>
#include <cmath>

#include "core/platform/Log.h"
#include "kesto_sdk/import/UsdNaming.h"
#include "kesto_sdk/import/UsdImporter.h"
#include "kesto_sdk/import/UsdValues.h"
#include "kesto_sdk/scene/HandleInputs.h"
#include "usd/schema/Camera.h"

namespace zr::kesto_sdk::impl {

namespace {

using math::Mat4;

// The camera's own values and the working values the custom attributes may replace.
struct CameraWork {
    usd::Int2 resolution{800, 600};
    float shutter = 522.45f;
    float iso = 100.0f;
    float ev = 14.0f;
    // Also what an unrecognised exposureMode token falls back to.
    String exposureMode{"both"};
    usd::CameraValues lens;
};

// Walks every attribute of the prim in order, so a later matching attribute overrides an earlier
// one; a value that cannot be read as the expected type is logged and the loop moves on.
void readCustomAttributes(const usd::Prim& prim, usd::Time time, CameraWork& work) {
    for (const usd::Attr& attr : prim.attributes()) {
        if (!attr.valid()) continue;
        const String name = attr.name().trim();
        if (name.isEmpty()) continue;
        if (usd::isUsdDebug()) logCustomTs("found attr %s", name.buf());
        if (attributeNameMatches(name, "resolution")) {
            if (!attr.get(work.resolution, time)) logError("USD: %s", "Failed to get resolution, expected int2.");
        } else if (attributeNameMatches(name, "shutter")) {
            if (!attr.get(work.shutter, time)) logError("USD: %s", "Failed to get shutter, expected float.");
        } else if (attributeNameMatches(name, "iso")) {
            if (!attr.get(work.iso, time)) logError("USD: %s", "Failed to get iso, expected float.");
        } else if (attributeNameMatches(name, "ev")) {
            if (!attr.get(work.ev, time)) logError("USD: %s", "Failed to get ev, expected float.");
        } else if (attributeNameMatches(name, "exposureMode")) {
            usd::Token token;
            if (!attr.get(token, time)) {
                logError("USD: %s", "Failed to get exposureMode, expected token.");
                continue;
            }
            // Trimmed and lowered, so " Aperture " is accepted as "aperture"; the error below logs
            // the raw token text instead.
            const String mode = token.text.trim().toLower(true);
            if (mode == "aperture" || mode == "shutter" || mode == "both" || mode == "manual") {
                work.exposureMode = mode;
            } else {
                logError("USD: Found invalid exposureMode '%s', will use default of 'both'.", token.text.buf());
                work.exposureMode = "both";
            }
        }
    }
}

// `value` unless its magnitude is below 1e-5, then `fallback`.
float guarded(float value, float fallback) { return isNearZero(value) ? fallback : value; }

// The render settings' film fit for an aspect-ratio conform policy.
const char* filmFitOf(const String& policy) {
    // Any other policy, including an empty or unknown one, gives "fill", as
    // "adjustPixelAspectRatio" does.
    if (policy == "cropAperture") return "overscan";
    if (policy == "adjustApertureWidth") return "horizontal";
    if (policy == "adjustApertureHeight") return "vertical";
    return "fill";
}

}  // namespace

// The result is both assigned to `made` and returned, so an invalid prim leaves `made` as a null
// node too.
Node UsdImporter::readCamera(Node& made, bool* existed, Node, Node holder, const usd::Prim& prim, const String& nodeName,
                           const String& displayName, const String& pathKey) {
    if (!prim.valid()) return made = Node(nullptr);
    if (usd::isUsdDebug())
        logCustomTs("read camera %s (name: %s, usdpath: %s)", displayName.buf(), nodeName.buf(), pathKey.buf());

    // When readKsaNode gives a camera, none of the values below are written; only the two rig
    // xforms are made around it.
    Node camera = readKsaNode(prim, "camera");
    if (!camera) {
        camera = findOrCreateNode(existed, "camera", nodeName, displayName);
        // A lens or sensor the found camera already holds is kept; only a missing one is created,
        // named after the camera with a suffix.
        Input lensInput = inputNamed(camera, "lens");
        if (!lensInput.asNode()) lensInput = findOrCreateNode(nullptr, "thinLens", nodeName + "_lens", displayName + " lens");
        Input sensorInput = inputNamed(camera, "sensor");
        if (!sensorInput.asNode())
            sensorInput = findOrCreateNode(nullptr, "sensor", nodeName + "_sensor", displayName + " sensor");
        const Node lens = lensInput.asNode();
        const Node sensor = sensorInput.asNode();

        CameraWork work;
        // Schema values first, then the custom attributes, which only touch resolution, shutter,
        // iso, ev and exposureMode.
        usd::cameraValues(prim, timeCode, work.lens);
        readCustomAttributes(prim, timeCode, work);
        usd::CameraValues& v = work.lens;

        for (int i = 0; i < 2; ++i) work.resolution[i] = std::max(work.resolution[i], 32);
        work.shutter = guarded(work.shutter, 522.45f);
        work.iso = guarded(work.iso, 100.0f);
        work.ev = guarded(work.ev, 14.0f);
        v.focalLength = guarded(v.focalLength, 42.0f);
        v.fStop = guarded(v.fStop, 22.0f);
        // A zero focus distance becomes the camera's distance from the origin: a prim at (3, 4, 0)
        // in world space gives 5. A prim at the origin, or no xformCache, gives 10.
        if (isNearZero(v.focusDistance)) {
            const Mat4 world = xformCache ? xformCache->localToWorld(prim) : Mat4::identity();
            const double x = world[3][0], y = world[3][1], z = world[3][2];
            v.focusDistance = guarded(float(std::sqrt(x * x + y * y + z * z)), 10.0f);
        }
        v.horizontalAperture = guarded(v.horizontalAperture, 36.0f);
        v.verticalAperture = guarded(v.verticalAperture, 36.0f);

        // Film in millimetres by a power of ten, whatever the stage's units. The aperture's
        // magnitude is scaled, so that a negative or infinite one from a file cannot keep
        // the loops going.
        float scale = 1.0f;
        // Trace: a vertical aperture of 0.024 gives w 0.24, 2.4, 24 and scale 1000, so 0.036 x
        // 0.024 becomes 36 x 24; 2400 gives w 240 and scale 0.1.
        float w = std::fabs(isNearZero(v.verticalAperture) ? v.horizontalAperture : v.verticalAperture);
        while (w > 500.0f && std::isfinite(w)) w *= 0.1f, scale *= 0.1f;
        while (w < 5.0f) w *= 10.0f, scale *= 10.0f;

        float width = v.horizontalAperture * scale;
        float height = v.verticalAperture * scale;
        const float offsetX = v.horizontalApertureOffset * scale;
        const float offsetY = v.verticalApertureOffset * scale;
        float focalLength = v.focalLength * scale;
        // Focus distance is converted with metersPerUnit rather than by the film's power of ten.
        float focusDistance = float(double(v.focusDistance) * metersPerUnit);

        const float aspect = width * (1.0f / height);
        // Landscape film stretches the vertical factor and portrait film the horizontal one: 36 x
        // 24 gives aspect 1.5, fx 1 and fy 1.5.
        const float fx = aspect > 1.0f ? 1.0f : 1.0f / aspect;
        const float fy = aspect > 1.0f ? aspect : 1.0f;
        // Offsets become percentages of the film size times the axis factor: an X offset of 3.6 on
        // a 36-wide film gives a shift of 10.
        const math::Vec2 shift{double((offsetX / width) * fx * 100.0f), double((offsetY * (1.0f / height)) * fy * 100.0f)};
        math::Vec2 resolution{work.resolution[0] > 32 ? double(work.resolution[0]) : 800.0 * fx,
                              work.resolution[1] > 32 ? double(work.resolution[1]) : 800.0 * fy};

        bool pinhole = false;
        double pixelAspect = 1.0;
        String filmFit("fill");
        // Depth of field follows disableDepthOfField whenever settings exist, but resolution,
        // pixel aspect and film fit change only when both settings resolution axes are at least 1.
        if (renderSettings.valid()) {
            const usd::Int2 settingsRes = attrValueOr(renderSettings.attr("resolution"), timeCode, usd::Int2{0, 0});
            const String policy =
                attrValueOr(renderSettings.attr("aspectRatioConformPolicy"), timeCode, usd::Token()).text;
            // The schema stores the pixel aspect ratio as a float; a double is taken too.
            double settingsAspect = attrValueOr(renderSettings.attr("pixelAspectRatio"), timeCode, 1.0f);
            attrValue(renderSettings.attr("pixelAspectRatio"), settingsAspect, timeCode);
            pinhole = attrValueOr(renderSettings.attr("disableDepthOfField"), timeCode, false);
            if (settingsRes[0] >= 1 && settingsRes[1] >= 1) {
                resolution = {double(settingsRes[0]), double(settingsRes[1])};
                pixelAspect = settingsAspect;
                filmFit = filmFitOf(policy);
                // Pixel aspect is derived so that the settings frame fits the film: 1920 x 1080 (r
                // about 1.778) on 36 x 24 film gives 1 / (1.778 * 1.5) = 0.375.
                if (policy == "adjustPixelAspectRatio") {
                    const double r = std::max(double(settingsRes[0]) / double(settingsRes[1]), 0.001);
                    if (r != double(aspect)) pixelAspect = 1.0 / (r * double(aspect));
                }
            }
        }

        // Final guards on the values as they will be written; a negative width or height also
        // counts as missing here.
        if (width < 1e-5f) width = 36.0f;
        if (height < 1e-5f) height = 36.0f;
        for (int i = 0; i < 2; ++i) {
            // A zero axis becomes 640; any axis is then raised to at least 32.
            if (std::fabs(resolution[i]) < 1e-12) resolution[i] = 640.0;
            resolution[i] = std::max(resolution[i], 32.0);
        }
        if (work.iso < 1e-5f) work.iso = 100.0f;
        if (pixelAspect < 1e-12) pixelAspect = 1.0;
        if (focalLength < 1e-5f) focalLength = 42.0f;
        if (focusDistance < 1e-5f) focusDistance = 10.0f;
        if (v.fStop < 1e-5f) v.fStop = 22.0f;

        inputNamed(camera, "pinhole") = pinhole;
        inputNamed(camera, "projection") = v.projection == "orthographic" ? "parallel" : "perspective";
        inputNamed(camera, "exposureMode") = work.exposureMode;
        inputNamed(camera, "ev") = double(work.ev);
        inputNamed(camera, "shutter") = double(work.shutter);
        inputNamed(camera, "resolution") = resolution;
        inputNamed(sensor, "size") = math::Vec2{double(width), double(height)};
        inputNamed(sensor, "iso") = double(work.iso);
        inputNamed(sensor, "filmFit") = filmFit;
        inputNamed(sensor, "pixelAspect") = pixelAspect;
        inputNamed(lens, "shift") = shift;
        // The focal length, focus distance and f-stop go to the lens's first motion step, not to
        // the lens node itself.
        firstStepInput(lens, "focalLen") = double(focalLength);
        firstStepInput(lens, "focusDist") = double(focusDistance);
        firstStepInput(lens, "fStop") = double(v.fStop);
    }

    // Rig xforms are reused by name when they exist, so reading the prim again rebuilds no new
    // ones.
    Node local = findOrCreateNode(nullptr, "xform", nodeName + "_local", displayName + "_local");
    Node orient = findOrCreateNode(nullptr, "xform", nodeName + "_orient", displayName + "_orient");
    Mat4 halfTurn = Mat4::identity();
    // Negating Y and Z is a half turn about X, which points the stage camera's viewing direction
    // the scene's way.
    halfTurn[1][1] = halfTurn[2][2] = -1.0;
    firstStepXform(orient) = halfTurn;
    // Chain is orient > local > camera; only orient is returned, so it is the node that gets hung
    // into the hierarchy.
    camera.parentTo(local);
    local.parentTo(orient);

    if (!merge) {
        const String prefix = rootName;
        // When not merging, the camera becomes the active one if pathKey equals a render camera
        // key bare, prefixed by rootName, or prefixed by rootName and a slash.
        for (const String& key : renderCameraKeys) {
            if (key == pathKey || prefix + key == pathKey || prefix + "/" + key == pathKey)
                inputNamed(scene.settings(true), "camera") = camera;
        }
    }
    // Pushed together, so a camera and its holder share an index.
    cameras.push_back(camera);
    cameraHolders.push_back(holder);
    return made = orient;
}

}  // namespace zr::kesto_sdk::impl
