// Implicit shapes: sizes from authored values and schema fallbacks, the plane's axis turn and
// the nodes the walk links below the prims' xforms.

#include "tests/kesto_sdk/import/UsdPrimTestSupport.h"

namespace zr::kesto_sdk::test {
namespace {

using UsdShapes = UsdPrimTest;

// Tests that implicit USD shape prims become box, cylinder, sphere and plane nodes hung below
// their prims' xforms. Each test writes a Z-up, metre stage through importBody, then looks nodes
// up by prim path with nodeOf and xformOf and checks their type, size inputs and place in the
// children inputs. The rows tables pair a prim with one input and its expected value, so one loop
// checks authored values and schema fallbacks alike. The last test reads a real primitives stage
// when the fixtures folder exists and is skipped otherwise.
TEST_F(UsdShapes, SizesComeFromTheAttributesOrTheSchemaFallbacks) {
    importBody(R"(
def Xform "W" {
    def Cube "Cube" { double size = 2.5 }
    def Cube "CubeDefault" { }
    def Capsule "Capsule" { double radius = 0.5
                            double height = 1 }
    def Capsule "CapsuleDefault" { }
    def Cylinder "Cylinder" { double radius = 3
                              double height = 4
                              uniform token axis = "X" }
    def Cylinder "CylinderDefault" { }
    def Sphere "Sphere" { double radius = 7 }
    def Sphere "SphereDefault" { }
    def Sphere "SphereWrongType" { float radius = 7 }
    def Plane "Plane" { double width = 3
                        double length = 5 }
    def Plane "PlaneDefault" { }
}
)");
    // Each row checks one input of one prim, so a prim with several sizes takes several rows.
    // Capsules become cylinder nodes, and a plane's length lands in sizeX and its width in sizeY:
    // width 3 and length 5 give sizeX 5 and sizeY 3.
    const struct {
        const char* prim;
        const char* type;
        const char* input;
        double value;
    } rows[] = {
        {"/W/Cube", "box", "sizeX", 2.5},           {"/W/Cube", "box", "sizeY", 2.5},
        {"/W/Cube", "box", "sizeZ", 2.5},           {"/W/CubeDefault", "box", "sizeZ", 2.0},
        {"/W/Capsule", "cylinder", "radius", 0.5},  {"/W/Capsule", "cylinder", "height", 1.0},
        {"/W/CapsuleDefault", "cylinder", "radius", 0.5}, {"/W/CapsuleDefault", "cylinder", "height", 1.0},
        {"/W/Cylinder", "cylinder", "radius", 3.0}, {"/W/Cylinder", "cylinder", "height", 4.0},
        {"/W/CylinderDefault", "cylinder", "radius", 1.0}, {"/W/CylinderDefault", "cylinder", "height", 2.0},
        {"/W/Sphere", "sphere", "radius", 7.0},     {"/W/SphereDefault", "sphere", "radius", 1.0},
        // A value of another type than the schema's is the reader's own fallback.
        {"/W/SphereWrongType", "sphere", "radius", 1e-05},
        {"/W/Plane", "plane", "sizeX", 5.0},        {"/W/Plane", "plane", "sizeY", 3.0},
        {"/W/PlaneDefault", "plane", "sizeX", 2.0}, {"/W/PlaneDefault", "plane", "sizeY", 2.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.prim) + " " + row.input);
        // With no suffix, nodeOf finds the shape node itself rather than its _xf xform.
        const Node node = nodeOf(row.prim);
        ASSERT_TRUE(node);
        EXPECT_EQ(node.type(), row.type);
        // The comparison is exact, so fallbacks such as 2.0 for a default cube or 1e-05 for a
        // float radius must come through unchanged.
        EXPECT_EQ(member(node, row.input).asReal(false), row.value);
    }
}

// Cone prims make no node, so the box and sphere counts stay at one each although the stage holds
// three shapes.
TEST_F(UsdShapes, ShapesHangBelowTheirPrimsXform) {
    importBody(R"(
def Xform "W" {
    def Cube "Box" { }
    def Sphere "Ball" { }
    def Cone "Cone" { }
}
)");
    const Node box = nodeOf("/W/Box");
    ASSERT_TRUE(box);
    EXPECT_EQ(box.displayName(), "Box");
    // isDirectChild reads only the xform's own children input, so a shape linked one level deeper
    // would fail here.
    EXPECT_TRUE(isDirectChild(xformOf("/W/Box"), box));
    EXPECT_TRUE(isDirectChild(xformOf("/W/Ball"), nodeOf("/W/Ball")));
    EXPECT_FALSE(nodeOf("/W/Cone"));
    EXPECT_EQ(count("box"), 1u);
    EXPECT_EQ(count("sphere"), 1u);
}

// The axis token is read without regard to case or surrounding spaces, so "  y " turns like Y; an
// axis authored as a string is not read and falls back to the identity, as Z does.
TEST_F(UsdShapes, PlaneStandsOnItsAxisThroughAProperRotation) {
    importBody(R"(
def Xform "W" {
    def Plane "X" { uniform token axis = "X" }
    def Plane "Y" { uniform token axis = "  y " }
    def Plane "Z" { uniform token axis = "Z" }
    def Plane "Unreadable" { uniform string axis = "X" }
}
)");
    // Both turns are quarter turns with determinant +1: for toX, expanding along the first row
    // gives -1 times (0*0 - 1*1) = 1.
    const math::Mat4 toX = mat4({{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}});
    const math::Mat4 toY = mat4({{1, 0, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}});
    const struct {
        const char* prim;
        math::Mat4 turn;
    } rows[] = {{"/W/X", toX}, {"/W/Y", toY}, {"/W/Z", math::Mat4::identity()},
                {"/W/Unreadable", math::Mat4::identity()}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.prim);
        const Node plane = nodeOf(row.prim);
        // The _axis node is the extra xform that carries the turn between the prim's xform and the
        // plane.
        const Node axis = nodeOf(row.prim, "_axis");
        ASSERT_TRUE(plane);
        ASSERT_TRUE(axis);
        EXPECT_EQ(axis.type(), "xform");
        expectMat4(step(axis, "xform").asMat4(false), row.turn);
        // The plane normal (z) lands on the axis: the turn keeps lengths and handedness.
        EXPECT_TRUE(isDirectChild(axis, plane));
        EXPECT_TRUE(isDirectChild(xformOf(row.prim), axis));
        // The plane hangs only below the turn node, so the turn applies to it on every path from
        // the prim's xform.
        EXPECT_FALSE(isDirectChild(xformOf(row.prim), plane));
    }
}

TEST_F(UsdShapes, RealPrimitivesStage) {
    USD_IMPORT_REQUIRE_FIXTURES();
    const std::string path =
        usdFixturesDir() + "/usd-wg-assets/test_assets/schemaTests/usdGeom/primitives/all_primitives.usda";
    ASSERT_EQ(import(path), impl::kImportOk);
    const struct {
        const char* prim;
        const char* type;
        const char* input;
        double value;
    } rows[] = {
        {"/World/Capsule", "cylinder", "radius", 0.5}, {"/World/Capsule", "cylinder", "height", 1.0},
        {"/World/Cube", "box", "sizeX", 2.0},          {"/World/Cylinder", "cylinder", "radius", 1.0},
        {"/World/Cylinder", "cylinder", "height", 2.0}, {"/World/Sphere", "sphere", "radius", 1.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.prim) + " " + row.input);
        const Node node = nodeOf(row.prim);
        ASSERT_TRUE(node);
        EXPECT_EQ(node.type(), row.type);
        EXPECT_EQ(member(node, row.input).asReal(false), row.value);
    }
    EXPECT_FALSE(nodeOf("/World/Cone"));
    // The unsupported cone is reported as a warning in the import log while the import itself
    // still returns kImportOk.
    EXPECT_TRUE(logged(log, LogType::Warning, "USD: Cone primitive is not currently supported."));
}

}  // namespace
}  // namespace zr::kesto_sdk::test
