/*
 * Supplies the schema definitions as one block of usda layer text, which the schema registry
 * parses once with Layer::readText and turns into its typed and API schemas. The text is a string
 * literal, so the returned view stays valid for the whole run. The registry takes each child of
 * the layer's root as one schema, in text order. It reads the schema's non-relationship properties
 * as attributes, follows `inherits` to its first base and `apiSchemas` to the API schemas it
 * builds in. If the text fails to parse, the registry stays empty, so every schema query answers
 * false or null.
 */
#include "usd/schema/SchemaDefinitions.h"

namespace zr::usd {

// The schemas as layer text: one class per schema, `inherits` naming its base, `apiSchemas`
// the API schemas it builds in; an attribute with a value has that fallback. Names ending in
// "API" are API schemas; "__INSTANCE_NAME__" stands for the instance of a multiple-apply one.
// Values are those of the published schema definitions.
std::string_view schemaDefinitionsText() {
    // Order matters for inheritance: the registry resolves bases in one pass over the classes as
    // written, copying each base's finished attribute table, so a class must come after the class
    // it inherits. API schemas may stand anywhere, since their own attributes are read in an
    // earlier pass. A class's redefinition of an inherited or built-in attribute takes the old
    // one's slot: DistantLight's inputs:intensity = 50000 replaces the LightAPI value 1 it gets
    // through NonboundableLightBase. The registry skips `rel` lines and keeps an `interpolation`
    // metadata token as the attribute's interpolation.
    return R"(#usda 1.0

class "Typed" {}

class "Imageable" (inherits = </Typed>) {
    token visibility = "inherited"
    uniform token purpose = "default"
    rel proxyPrim
}

class "Scope" (inherits = </Imageable>) {}

class "Xformable" (inherits = </Imageable>) {
    uniform token[] xformOpOrder
}

class "Xform" (inherits = </Xformable>) {}

class "Boundable" (inherits = </Xformable>) {
    float3[] extent
}

class "Gprim" (inherits = </Boundable>) {
    color3f[] primvars:displayColor
    float[] primvars:displayOpacity
    uniform bool doubleSided = 0
    uniform token orientation = "rightHanded"
}

class "PointBased" (inherits = </Gprim>) {
    point3f[] points
    vector3f[] velocities
    vector3f[] accelerations
    normal3f[] normals (interpolation = "vertex")
}

class "Mesh" (inherits = </PointBased>) {
    int[] faceVertexIndices
    int[] faceVertexCounts
    uniform token subdivisionScheme = "catmullClark"
    token interpolateBoundary = "edgeAndCorner"
    token faceVaryingLinearInterpolation = "cornersPlus1"
    token triangleSubdivisionRule = "catmullClark"
    int[] holeIndices = []
    int[] cornerIndices = []
    float[] cornerSharpnesses = []
    int[] creaseIndices = []
    int[] creaseLengths = []
    float[] creaseSharpnesses = []
}

class "Points" (inherits = </PointBased>) {
    float[] widths (interpolation = "vertex")
    int64[] ids
}

class "Curves" (inherits = </PointBased>) {
    int[] curveVertexCounts
    float[] widths (interpolation = "vertex")
}

class "BasisCurves" (inherits = </Curves>) {
    uniform token type = "cubic"
    uniform token basis = "bezier"
    uniform token wrap = "nonperiodic"
}

class "NurbsCurves" (inherits = </Curves>) {
    int[] order = []
    double2[] ranges
    double[] knots
    double[] pointWeights
}

class "Capsule" (inherits = </Gprim>) {
    double height = 1
    double radius = 0.5
    uniform token axis = "Z"
    float3[] extent = [(-0.5, -0.5, -1), (0.5, 0.5, 1)]
}

class "Cone" (inherits = </Gprim>) {
    double height = 2
    double radius = 1
    uniform token axis = "Z"
    float3[] extent = [(-1, -1, -1), (1, 1, 1)]
}

class "Cube" (inherits = </Gprim>) {
    double size = 2
    float3[] extent = [(-1, -1, -1), (1, 1, 1)]
}

class "Cylinder" (inherits = </Gprim>) {
    double height = 2
    double radius = 1
    uniform token axis = "Z"
    float3[] extent = [(-1, -1, -1), (1, 1, 1)]
}

class "Sphere" (inherits = </Gprim>) {
    double radius = 1
    float3[] extent = [(-1, -1, -1), (1, 1, 1)]
}

class "Plane" (inherits = </Gprim>) {
    double width = 2
    double length = 2
    uniform token axis = "Z"
    float3[] extent = [(-1, -1, 0), (1, 1, 0)]
}

class "Camera" (inherits = </Xformable>) {
    token projection = "perspective"
    float horizontalAperture = 20.955
    float verticalAperture = 15.2908
    float horizontalApertureOffset = 0
    float verticalApertureOffset = 0
    float focalLength = 50
    float2 clippingRange = (1, 1000000)
    float4[] clippingPlanes = []
    float fStop = 0
    float focusDistance = 0
    uniform token stereoRole = "mono"
    double shutter:open = 0
    double shutter:close = 0
    float exposure = 0
}

class "PointInstancer" (inherits = </Boundable>) {
    int[] protoIndices
    int64[] ids
    point3f[] positions
    quath[] orientations
    quatf[] orientationsf
    float3[] scales
    vector3f[] velocities
    vector3f[] accelerations
    vector3f[] angularVelocities
    int64[] invisibleIds = []
    rel prototypes
}

class "GeomSubset" (inherits = </Typed>) {
    uniform token elementType = "face"
    int[] indices = []
    uniform token familyName = ""
}

class "NodeGraph" (inherits = </Typed>) {}

class "Material" (inherits = </NodeGraph>) {
    token outputs:surface
    token outputs:displacement
    token outputs:volume
}

class "Shader" (inherits = </Typed>) {
    uniform token info:implementationSource = "id"
    uniform token info:id
}

class "LightAPI" {
    float inputs:intensity = 1
    float inputs:exposure = 0
    float inputs:diffuse = 1
    float inputs:specular = 1
    bool inputs:normalize = 0
    color3f inputs:color = (1, 1, 1)
    bool inputs:enableColorTemperature = 0
    float inputs:colorTemperature = 6500
    uniform token light:shaderId = ""
    rel light:filters
}

class "ShapingAPI" {
    float inputs:shaping:focus = 0
    color3f inputs:shaping:focusTint = (0, 0, 0)
    float inputs:shaping:cone:angle = 90
    float inputs:shaping:cone:softness = 0
    asset inputs:shaping:ies:file
    float inputs:shaping:ies:angleScale = 0
    bool inputs:shaping:ies:normalize = 0
}

class "ShadowAPI" {
    bool inputs:shadow:enable = 1
    color3f inputs:shadow:color = (0, 0, 0)
    float inputs:shadow:distance = -1
    float inputs:shadow:falloff = -1
    float inputs:shadow:falloffGamma = 1
}

class "MaterialBindingAPI" {}

class "CollectionAPI" {
    uniform token collection:__INSTANCE_NAME__:expansionRule = "expandPrims"
    uniform bool collection:__INSTANCE_NAME__:includeRoot
    rel collection:__INSTANCE_NAME__:includes
    rel collection:__INSTANCE_NAME__:excludes
}

class "BoundableLightBase" (
    inherits = </Boundable>
    prepend apiSchemas = ["LightAPI"]
) {}

class "NonboundableLightBase" (
    inherits = </Xformable>
    prepend apiSchemas = ["LightAPI"]
) {}

class "DomeLight" (inherits = </NonboundableLightBase>) {
    asset inputs:texture:file
    token inputs:texture:format = "automatic"
    float guideRadius = 100000
    rel portals
}

class "SphereLight" (inherits = </BoundableLightBase>) {
    float inputs:radius = 0.5
    bool treatAsPoint = 0
}

class "CylinderLight" (inherits = </BoundableLightBase>) {
    float inputs:length = 1
    float inputs:radius = 0.5
    bool treatAsLine = 0
}

class "DiskLight" (inherits = </BoundableLightBase>) {
    float inputs:radius = 0.5
}

class "RectLight" (inherits = </BoundableLightBase>) {
    float inputs:width = 1
    float inputs:height = 1
    asset inputs:texture:file
}

class "DistantLight" (inherits = </NonboundableLightBase>) {
    float inputs:angle = 0.53
    float inputs:intensity = 50000
}

class "RenderSettingsBase" (inherits = </Typed>) {
    uniform int2 resolution = (2048, 1080)
    uniform float pixelAspectRatio = 1
    uniform token aspectRatioConformPolicy = "expandAperture"
    uniform float4 dataWindowNDC = (0, 0, 1, 1)
    uniform bool instantaneousShutter = 0
    uniform bool disableMotionBlur = 0
    uniform bool disableDepthOfField = 0
    rel camera
}

class "RenderSettings" (inherits = </RenderSettingsBase>) {
    uniform token[] includedPurposes = ["default", "render"]
    uniform token[] materialBindingPurposes = ["full", ""]
    uniform token renderingColorSpace
    rel products
}

class "RenderProduct" (inherits = </RenderSettingsBase>) {
    uniform token productType = "raster"
    token productName = ""
    rel orderedVars
}

class "RenderVar" (inherits = </Typed>) {
    uniform token dataType = "color3f"
    uniform string sourceName = ""
    uniform token sourceType = "raw"
}
)";
}

}  // namespace zr::usd
