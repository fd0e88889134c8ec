// Implicit surfaces: capsules, cubes, cylinders, spheres and planes become the procedural shape
// nodes, their sizes set unchanged from the prims' size attributes (schema fallbacks included).

#include "core/platform/Log.h"
#include "kesto_sdk/import/UsdImporter.h"
#include "kesto_sdk/import/UsdValues.h"
#include "kesto_sdk/scene/HandleInputs.h"

namespace zr::kesto_sdk::impl {

namespace {

using math::Mat4;

void debugRead(const char* what, const String& displayName, const String& nodeName, const String& pathKey) {
    if (usd::isUsdDebug())
        logCustomTs("read %s %s (name: %s, usdpath: %s)", what, displayName.buf(), nodeName.buf(), pathKey.buf());
}

double sizeOr(const usd::Prim& prim, const char* name, usd::Time time, double fallback) {
    return attrValueOr(prim.attr(name), time, fallback);
}

/// The turn that stands a plane, lying in its node's XY plane, on the axis `axis`. Proper
/// rotations at unit scale: the plane keeps the size its attributes give.
Mat4 planeAxisTransform(const String& axis) {
    Mat4 m = Mat4::identity();
    if (axis.compareNoCase("X") == 0) {
        // A quarter turn about Y: the normal z goes to x.
        m[0][0] = 0.0, m[0][2] = -1.0;
        m[2][0] = 1.0, m[2][2] = 0.0;
    } else if (axis.compareNoCase("Y") == 0) {
        // A quarter turn about X: the normal z goes to y.
        m[1][1] = 0.0, m[1][2] = -1.0;
        m[2][1] = 1.0, m[2][2] = 0.0;
    }
    return m;
}

}  // namespace

Node UsdImporter::readCapsule(Node& made, bool* existed, Node, Node, const usd::Prim& prim, const String& nodeName,
                            const String& displayName, const String& pathKey) {
    if (!prim.valid()) return made = Node(nullptr);
    debugRead("capsule", displayName, nodeName, pathKey);
    Node node = findOrCreateNode(existed, "cylinder", nodeName, displayName);
    inputNamed(node, "radius") = sizeOr(prim, "radius", timeCode, 1e-05);
    inputNamed(node, "height") = sizeOr(prim, "height", timeCode, 0.0001);
    return made = node;
}

Node UsdImporter::readCube(Node& made, bool* existed, Node, Node, const usd::Prim& prim, const String& nodeName,
                         const String& displayName, const String& pathKey) {
    debugRead("cube", displayName, nodeName, pathKey);
    Node node = findOrCreateNode(existed, "box", nodeName, displayName);
    const double size = sizeOr(prim, "size", timeCode, 1e-05);
    for (const char* input : {"sizeX", "sizeY", "sizeZ"}) inputNamed(node, input) = size;
    return made = node;
}

Node UsdImporter::readCylinder(Node& made, bool* existed, Node, Node, const usd::Prim& prim, const String& nodeName,
                             const String& displayName, const String& pathKey) {
    if (!prim.valid()) return made = Node(nullptr);
    debugRead("cylinder", displayName, nodeName, pathKey);
    Node node = findOrCreateNode(existed, "cylinder", nodeName, displayName);
    inputNamed(node, "radius") = sizeOr(prim, "radius", timeCode, 1e-05);
    inputNamed(node, "height") = sizeOr(prim, "height", timeCode, 1e-05);
    return made = node;
}

Node UsdImporter::readSphere(Node& made, bool* existed, Node, Node, const usd::Prim& prim, const String& nodeName,
                           const String& displayName, const String& pathKey) {
    if (!prim.valid()) return made = Node(nullptr);
    debugRead("sphere", displayName, nodeName, pathKey);
    Node node = findOrCreateNode(existed, "sphere", nodeName, displayName);
    inputNamed(node, "radius") = sizeOr(prim, "radius", timeCode, 1e-05);
    return made = node;
}

Node UsdImporter::readPlane(Node& made, bool* existed, Node, Node, const usd::Prim& prim, const String& nodeName,
                          const String& displayName, const String& pathKey) {
    if (!prim.valid()) return made = Node(nullptr);
    debugRead("plane", displayName, nodeName, pathKey);
    Node plane = findOrCreateNode(existed, "plane", nodeName, displayName);
    inputNamed(plane, "sizeX") = sizeOr(prim, "length", timeCode, 0.0001);
    inputNamed(plane, "sizeY") = sizeOr(prim, "width", timeCode, 0.0001);
    const String axis = attrValueOr(prim.attr("axis"), timeCode, usd::Token{String("Z")}).text.trim();
    Node axisXform = findOrCreateNode(nullptr, "xform", nodeName + "_axis", displayName);
    plane.parentTo(axisXform);
    firstStepXform(axisXform) = planeAxisTransform(axis);
    return made = axisXform;
}

}  // namespace zr::kesto_sdk::impl
