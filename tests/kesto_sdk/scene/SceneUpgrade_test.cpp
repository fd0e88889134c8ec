// The upgrade of scenes read from older files: which steps run for which version, what each
// step rewrites, the nodes a merging read found left alone, and the transform conversions.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/scene/EulerRotation.h"
#include "kesto_sdk/scene/SceneUpgrade.h"
#include "tests/kesto_sdk/BuiltInScene.h"

namespace {

namespace ks = zr::kesto_sdk;
namespace math = zr::math;
namespace up = ks::impl::upgrade;
using ks::AttrType;
using ks::impl::NodeSet;
using zr::BufRef;
using zr::DataType;
using zr::String;

// Radians in one degree, pi/180, so that angles below can be written in degrees.
constexpr double kDegree = 0.017453292519943295;

// Compares every element of two 3x3 matrices within 1e-9 and reports the failing row and column,
// so rounding in the upgrade's trigonometry does not fail an exact test.
void expectNear(const math::Mat3& a, const math::Mat3& b) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(a[i][j], b[i][j], 1e-9) << i << "," << j;
}

// The 4x4 form of the same element-wise comparison, with the same tolerance and row,column report.
void expectNear(const math::Mat4& a, const math::Mat4& b) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(a[i][j], b[i][j], 1e-9) << i << "," << j;
}

// Copies an input's buffer out as floats: count elements times typeSize()/4 floats, read from ptr
// plus offset. A Vec2f buffer of 3 elements gives 3 * (8 / 4) = 6 floats. It assumes tightly
// packed 4-byte components.
std::vector<float> floats(const ks::Input& input) {
    const BufRef view = input.asBuffer();
    std::vector<float> out(view.count * (view.typeSize() / 4));
    // An empty buffer yields an empty vector without reading ptr.
    if (!out.empty()) std::memcpy(out.data(), static_cast<char*>(view.ptr) + view.offset, out.size() * 4);
    return out;
}

// Gives each test the BuiltInScene's scene and its create helper, plus a short way to run the
// legacy upgrade on that scene.
class SceneUpgradeTest : public ks::test::BuiltInScene {
protected:
    // Runs the upgrade steps the given file version calls for. Nodes in preexisting are those a
    // merging read found already in the scene: the strength step leaves them untouched, while the
    // dome projection step does not, as a test below shows.
    void upgradeFrom(uint64_t version, const NodeSet& preexisting = {}) {
        ks::impl::upgradeLegacyScene(scene, version, preexisting);
    }
};

// Each row builds its own scene with one marker node per step and checks which markers changed.
// The rows bracket the steps: 20181004 runs all three, 20191122 is past the layers step, 20241014
// is the last version still given the dome step, and 20241015 gets none of them.
TEST_F(SceneUpgradeTest, TheFileVersionChoosesTheSteps) {
    // One marker per end of the range: step 1 (layers), step 5 (bump strength), step 16 (dome
    // projection); then what each version leaves.
    const struct {
        // The file version handed to the upgrade.
        uint64_t version;
        // Whether the layers, bump strength and dome projection steps are expected to have run for
        // that version.
        bool step1, step5, step16;
    } rows[] = {
        {20181004, true, true, true},
        {20191122, false, true, true},
        {20241014, false, false, true},
        {20241015, false, false, false},
        {20260424, false, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.version);
        // A fresh scene per row, so that a value one row rewrote is not read again by the next.
        ks::Scene fresh;
        ASSERT_TRUE(fresh.loadDefs("load-core-nodes-only"));
        ks::Node material = fresh.createNode("principled", "", "");
        material.createArray("layers", AttrType::Node);
        ks::Node bump = fresh.createNode("bumpMap", "", "");
        ASSERT_TRUE(bump["strength"].setReal(40.0));
        ks::Node dome = fresh.createNode("imageDome", "", "");
        ASSERT_TRUE(dome["projection"].setString("cameraFit"));
        ks::impl::upgradeLegacyScene(fresh, row.version, {});
        // The layers step deletes the old array, so its absence marks that step as run.
        EXPECT_EQ(!material.hasInput("layers"), row.step1);
        // The strength step turns 40 into 0.4. A result within 1e-12 counts as run; an untouched
        // 40 does not.
        EXPECT_EQ(std::fabs(bump["strength"].asReal() - 0.4) < 1e-12, row.step5);
        // The dome step renames "cameraFit" to "screenFit".
        EXPECT_EQ(dome["projection"].asString() == "screenFit", row.step16);
        // Whatever steps ran, the scene reports the current version afterwards.
        EXPECT_EQ(fresh.fileVersion(), 20260424u);
    }
}

// A principled node's old layers array is removed whether it is empty or listed, and a listed one
// hands its first element to the single "layer" input. Layer and sheet nodes get their old
// "surface" object flattened: its opacity becomes "surfaceOpacity" on a layer but plain "opacity"
// on a sheet, and its coating becomes "thinFilm".
TEST_F(SceneUpgradeTest, OldLayersMoveIntoTheCurrentInputs) {
    ks::Node empty = create("principled", "empty");
    ks::Node first = create("sheet", "first");
    ks::Node second = create("sheet", "second");
    empty.createArray("layers", AttrType::Node);
    ks::Node listed = create("principled", "listed");
    ks::Input layers = listed.createArray("layers", AttrType::Node);
    ASSERT_TRUE(layers.appendElement().setNode(first));
    ASSERT_TRUE(layers.appendElement().setNode(second));

    ks::Node coating = create("thinFilm", "coating");
    ks::Node layer = create("layer", "layer");
    ks::Node sheet = create("sheet", "sheet");
    for (ks::Node node : {layer, sheet}) {
        // The same legacy surface object goes on both node types, so only the node type can make
        // their results differ.
        ks::Input surface = node.createInput("surface", AttrType::Object);
        surface.createInput("opacity", AttrType::Real).setReal(0.3);
        surface.createInput("coating", AttrType::Node).setNode(coating);
    }
    // 20181004 is early enough for the layers step, as the version table above shows.
    upgradeFrom(20181004);

    EXPECT_FALSE(empty.hasInput("layers"));
    EXPECT_FALSE(listed.hasInput("layers"));
    // Only the first listed element, first, is checked to land in "layer".
    EXPECT_EQ(listed["layer"].asNode(), first);
    EXPECT_EQ(layer["surfaceOpacity"].asReal(), 0.3);
    EXPECT_EQ(layer["thinFilm"].asNode(), coating);
    // On a layer, both the surface object and a bare opacity input are gone afterwards.
    EXPECT_FALSE(layer.hasInput("surface"));
    EXPECT_FALSE(layer.hasInput("opacity"));
    EXPECT_EQ(sheet["opacity"].asReal(), 0.3);  // a sheet keeps its own opacity
}

// The strength step skips nodes found by a merging read, but the dome projection step does not. It
// is the version passed in, not the one the scene reports, that chooses the steps.
TEST_F(SceneUpgradeTest, NodesAMergingReadFoundStayAsTheyWere) {
    ks::Node oldBump = create("bumpMap", "old");
    ks::Node oldDome = create("imageDome", "oldDome");
    ks::Node newBump = create("bumpMap", "new");
    for (ks::Node bump : {oldBump, newBump}) ASSERT_TRUE(bump["strength"].setReal(40.0));
    ASSERT_TRUE(oldDome["projection"].setString("cameraStretch"));
    // Both old nodes are marked as found by the merging read; newBump is not.
    upgradeFrom(20240924, NodeSet{oldBump.impl(), oldDome.impl()});
    EXPECT_EQ(oldBump["strength"].asReal(), 40.0);
    EXPECT_EQ(newBump["strength"].asReal(), 40.0);  // 20240924 is past the strength step
    EXPECT_EQ(oldDome["projection"].asString(), "screen");  // the dome step takes every dome

    // The second pass uses an older version, which still runs the strength step. Only oldBump is
    // shielded, so newBump changes from 40 to 0.4.
    upgradeFrom(20200520, NodeSet{oldBump.impl()});  // the scene reports the current version now,
    EXPECT_EQ(oldBump["strength"].asReal(), 40.0);   // but the version asked for decides
    EXPECT_DOUBLE_EQ(newBump["strength"].asReal(), 0.4);
}

// From 20200427, the UV step flips v to 1 - v and narrows double UVs to floats, and the triangle
// step turns a triangle list into four-index polygons.
TEST_F(SceneUpgradeTest, BufferStepsFlipUvsAndTurnTrianglesIntoQuads) {
    ks::Node mesh = create("mesh", "mesh");
    // The UVs live on step 0 of the mesh's "steps" array.
    ks::Input uvs = mesh["steps"][uint64_t(0)].createInput("uvs", AttrType::Buffer);
    float pairs[] = {0.1f, 0.2f, 0.5f, 0.5f, 1.0f, 0.0f};
    // Three (u, v) pairs whose v values, 0.2, 0.5 and 0.0, should come back as 0.8, 0.5 and 1.0.
    ASSERT_TRUE(uvs.setBuffer(BufRef{pairs, DataType::Vec2f, 3, 0, 0, false}));
    ks::Node doubles = create("mesh", "doubles");
    ks::Input wide = doubles["steps"][uint64_t(0)].createInput("uvs", AttrType::Buffer);
    double two[] = {0.0, 0.0, 0.0, 0.0};  // 32 bytes: 4 float pairs
    ASSERT_TRUE(wide.setBuffer(BufRef{two, DataType::Vec2d, 2, 0, 0, false}));
    uint32_t triangles[] = {0, 1, 2, 2, 3, 0};
    ASSERT_TRUE(mesh.createInput("triangles", AttrType::Buffer).setBuffer(BufRef{triangles, DataType::Vec3u, 2, 0, 0, false}));

    upgradeFrom(20200427);
    // Odd indices hold v: 1 - 0.2 = 0.8, 1 - 0.5 = 0.5 and 1 - 0.0 = 1.0.
    const std::vector<float> flipped = floats(uvs);
    ASSERT_EQ(flipped.size(), 6u);
    EXPECT_FLOAT_EQ(flipped[1], 0.8f);
    EXPECT_FLOAT_EQ(flipped[3], 0.5f);
    EXPECT_FLOAT_EQ(flipped[5], 1.0f);
    // The double buffer is taken as floats: its 32 bytes of zeros read as four Vec2f pairs of 0.
    // Flipping then turns each v into 1, giving 0, 1 repeated four times.
    EXPECT_EQ(wide.asBuffer().type, DataType::Vec2f);
    EXPECT_EQ(wide.asBuffer().count, 4u);
    EXPECT_EQ(floats(wide), (std::vector<float>{0, 1, 0, 1, 0, 1, 0, 1}));

    // The triangles input is replaced, not kept beside the polygons.
    EXPECT_FALSE(mesh.hasInput("triangles"));
    const BufRef polygons = mesh["polygons"].asBuffer();
    ASSERT_EQ(polygons.type, DataType::Vec4u);
    ASSERT_EQ(polygons.count, 2u);
    std::vector<uint32_t> quads(8);
    std::memcpy(quads.data(), static_cast<char*>(polygons.ptr) + polygons.offset, 32);
    // Each triangle is padded by repeating its last index: {0,1,2} becomes {0,1,2,2} and {2,3,0}
    // becomes {2,3,0,0}.
    EXPECT_EQ(quads, (std::vector<uint32_t>{0, 1, 2, 2, 2, 3, 0, 0}));
}

// A pass from 20200520 rewrites values in place. Several pairs of nodes put a value that changes
// next to one that does not.
TEST_F(SceneUpgradeTest, ValuesChangeUnitsAndNames) {
    ks::Node soft = create("bumpMap");
    ks::Node unit = create("normalMap");
    // Only a strength of 40 is scaled; 1.0 on a normal map and -1.0 on a bump map are expected to
    // stay.
    ks::Node negative = create("bumpMap");
    ASSERT_TRUE(soft["strength"].setReal(40.0));
    ASSERT_TRUE(unit["strength"].setReal(1.0));
    ASSERT_TRUE(negative["strength"].setReal(-1.0));
    ks::Node sensor = create("sensor");
    ASSERT_TRUE(sensor["iso"].setReal(100.7));
    ks::Node keeps = create("camera");
    ks::Node changes = create("camera");
    ks::Node otherSensor = create("sensor");
    ASSERT_TRUE(otherSensor["iso"].setReal(200.0));
    // Both cameras start in "both" mode and differ only in their sensor's iso, 100.7 against 200.
    // That difference decides whether the mode becomes "aperture".
    for (ks::Node camera : {keeps, changes}) ASSERT_TRUE(camera["exposureMode"].setString("both"));
    ASSERT_TRUE(keeps["sensor"].setNode(sensor));
    ASSERT_TRUE(changes["sensor"].setNode(otherSensor));
    ks::Node flakes = create("flakes");
    // Without its size input, the flakes node ends with size 0.05 and density 0.2.
    flakes.removeInput("size");
    ks::Node scratches = create("scratches");
    ks::Node checker = create("checker");
    // The upgrade rewrites the alpha of color1 to 0.6, starting from these channels.
    ASSERT_TRUE(checker["color1"].setRgba(math::Rgba{0.3, 0.6, 0.9, 1.0}));
    ks::Node noise = create("noise");
    // An explicit frequency of 2 is folded into scale (0.25) and then removed; a noise without one
    // gets scale 0.5.
    ASSERT_TRUE(noise.createInput("frequency", AttrType::Real).setReal(2.0));
    ks::Node plainNoise = create("noise");
    ks::Node voronoi = create("voronoi");
    // A voronoi scale of 5 is rewritten to 2.
    ASSERT_TRUE(voronoi["scale"].setReal(5.0));
    ks::Node pass = create("beautyPass");
    ASSERT_TRUE(pass["solver"].setString("Apollo"));  // compared exactly: stays
    ks::Node triplanar = create("triplanar");
    ASSERT_TRUE(triplanar["space"].setString("Object"));  // compared ignoring case

    // 20200520 is early enough for the strength step, as the merging test above shows.
    upgradeFrom(20200520);
    EXPECT_DOUBLE_EQ(soft["strength"].asReal(), 0.4);
    EXPECT_EQ(unit["strength"].asReal(), 1.0);
    EXPECT_EQ(negative["strength"].asReal(), -1.0);
    EXPECT_EQ(keeps["exposureMode"].asString(), "both");
    EXPECT_EQ(changes["exposureMode"].asString(), "aperture");
    EXPECT_DOUBLE_EQ(flakes["size"].asReal(), 0.05);
    EXPECT_DOUBLE_EQ(flakes["density"].asReal(), 0.2);
    EXPECT_DOUBLE_EQ(scratches["scale"].asReal(), 10.0);
    EXPECT_DOUBLE_EQ(scratches["width"].asReal(), 25.0);
    EXPECT_EQ(scratches["projection"].asString(), "surface");
    EXPECT_NEAR(checker["color1"].asRgba().a, 0.6, 1e-15);
    EXPECT_DOUBLE_EQ(noise["scale"].asReal(), 0.25);
    EXPECT_FALSE(noise.hasInput("frequency"));
    EXPECT_DOUBLE_EQ(plainNoise["scale"].asReal(), 0.5);
    EXPECT_DOUBLE_EQ(voronoi["scale"].asReal(), 2.0);
    EXPECT_EQ(pass["solver"].asString(), "Apollo");
    EXPECT_EQ(triplanar["space"].asString(), "surface");
}

// On the settings' beauty pass, the old stopAt and targetTime pair decides the time limit: "level"
// keeps 7, while "time" takes targetTime's 15. Both old inputs are removed either way.
TEST_F(SceneUpgradeTest, TheBeautyPassStopsAsItUsedTo) {
    // settings(true) creates the settings node, so the upgrade can reach the pass through it.
    ks::Node settings = scene.settings(true);
    const struct {
        const char* stopAt;
        double timeLimit;  // expected
    } rows[] = {{"level", 7.0}, {"time", 15.0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stopAt);
        ks::Node pass = create("beautyPass");
        ASSERT_TRUE(pass["timeLimit"].setReal(7.0));
        ASSERT_TRUE(pass.createInput("stopAt", AttrType::String).setString(row.stopAt));
        ASSERT_TRUE(pass.createInput("targetTime", AttrType::Real).setReal(15.0));
        // Each row attaches its new pass in place of the previous row's, and the upgrade then runs
        // again over the whole scene.
        ASSERT_TRUE(settings["beautyPass"].setNode(pass));
        upgradeFrom(20210319);
        EXPECT_EQ(pass["timeLimit"].asReal(), row.timeLimit);
        EXPECT_FALSE(pass.hasInput("stopAt"));
        EXPECT_FALSE(pass.hasInput("targetTime"));
    }
}

// ---- Transform conversions ----

TEST(UpgradeMatrices, InverseAndComposedTransforms) {
    // The determinant is 2 * (0 * 0 - 3 * (-4)) = 24, so an exact inverse exists and m times it
    // must give the identity.
    const math::Mat3 m{{{2, 0, 0}, {0, 0, 3}, {0, -4, 0}}};
    expectNear(m * up::inverseMat3(m), math::Mat3::identity());
    // A singular matrix is inverted with the smallest determinant instead of failing.
    const math::Mat3 zero{};
    // Only finiteness is checked here, not the values produced.
    EXPECT_TRUE(std::isfinite(up::inverseMat3(zero)[0][0]));

    math::Xform t;
    t.translation = {1, 2, 3};
    // A rotation quaternion stores the sine and cosine of half the angle, so 0.25 here gives 0.5
    // rad.
    t.rotation = {0, 0, std::sin(0.25), std::cos(0.25)};  // 0.5 rad about z
    // Doubling gives length 2. Without normalising, the rotation part would come out four times
    // too large.
    t.rotation = {t.rotation.x * 2, t.rotation.y * 2, t.rotation.z * 2, t.rotation.w * 2};  // normalised first
    t.scale = {2, 3, 4};
    // Row i of the result holds rotated axis i times scale i, and row 3 holds the translation. Row
    // 0 is 2 * (cos 0.5, sin 0.5, 0), row 1 begins with -3 * sin 0.5, and row 3 has x = 1, z = 3
    // and a final 1.
    const math::Mat4 composed = up::composeXform(t);
    EXPECT_NEAR(composed[0][0], 2 * std::cos(0.5), 1e-12);
    EXPECT_NEAR(composed[0][1], 2 * std::sin(0.5), 1e-12);
    EXPECT_NEAR(composed[1][0], -3 * std::sin(0.5), 1e-12);
    EXPECT_NEAR(composed[2][2], 4.0, 1e-12);
    EXPECT_EQ(composed[3][0], 1.0);
    EXPECT_EQ(composed[3][2], 3.0);
    EXPECT_EQ(composed[3][3], 1.0);
}

TEST_F(SceneUpgradeTest, DomeAnglesBecomeItsRotation) {
    // world(true) creates the world node, whose axes start as identity.
    scene.world(true);  // identity axes
    ks::Node still = create("imageDome", "still");
    ks::Node turned = create("imageDome", "turned");
    const math::Mat3 original{{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}};
    for (ks::Node dome : {still, turned}) ASSERT_TRUE(dome["xform"].setMat3(original));
    ASSERT_TRUE(still.createInput("heading", AttrType::Real).setReal(0.0));
    // A heading of 90 degrees. The expected xform is the yzx Euler rotation with 270 degrees as
    // its second angle, and original plays no part in it.
    ASSERT_TRUE(turned.createInput("heading", AttrType::Real).setReal(90.0));
    up::upgradeDomeAngles(scene, still);
    up::upgradeDomeAngles(scene, turned);
    EXPECT_FALSE(still.hasInput("heading"));
    // With a heading of 0 the matrix is left exactly as it was, though the heading input is still
    // removed.
    EXPECT_EQ(still["xform"].asMat3(), original);
    expectNear(turned["xform"].asMat3(), ks::impl::eulerRotation(0, 270 * kDegree, 0, "yzx"));

    // Under a world whose axes swap y and z, the scale's height is inverted and the angles go.
    const math::Mat4 swapped{{{1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}};
    // The world's first step now exchanges y and z, and the conversion has to take that into
    // account.
    ASSERT_TRUE(scene.world(false)["steps"][uint64_t(0)]["xform"].setMat4(swapped));
    ks::Node dome = create("imageDome", "dome");
    const math::Mat3 x{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    ASSERT_TRUE(dome["scale"].setVec2(math::Vec2{1, 2}));
    ASSERT_TRUE(dome.createInput("heading", AttrType::Real).setReal(45.0));
    up::upgradeDomeAngles(scene, dome);
    // The scale's second component goes from 2 to -5000.
    EXPECT_EQ(dome["scale"].asVec2(), (math::Vec2{1, -5000}));
    const math::Mat3 domeTo{{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}};
    // The expected rotation is domeTo times the identity x times a fixed axis change; the
    // 45-degree heading appears nowhere in it.
    expectNear(dome["xform"].asMat3(), domeTo * x * math::Mat3{{{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}});
}

TEST_F(SceneUpgradeTest, WorldAxesAndPathFramesTurnOnce) {
    ks::Node world = scene.world(true);
    ks::Node rig = create("xform", "rig");
    ks::Node cameraA = create("camera", "a");
    ks::Node cameraB = create("camera", "b");
    ks::Node shapes = create("xform", "shapes");
    ks::Node sphere = create("sphere", "sphere");
    ks::Node meshes = create("xform", "meshes");
    ks::Node mesh = create("mesh", "mesh");
    ASSERT_TRUE(world["children"].appendElement().setNode(rig));
    ASSERT_TRUE(world["children"].appendElement().setNode(shapes));
    ASSERT_TRUE(world["children"].appendElement().setNode(meshes));
    for (ks::Node camera : {cameraA, cameraB}) ASSERT_TRUE(rig["children"].appendElement().setNode(camera));
    ASSERT_TRUE(shapes["children"].appendElement().setNode(sphere));
    ASSERT_TRUE(meshes["children"].appendElement().setNode(mesh));
    const math::Mat4 start{{{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {10, 11, 12, 1}}};
    // All three children start from the same matrix, so any difference between them comes only
    // from the node types they hold.
    for (ks::Node x : {rig, shapes, meshes}) ASSERT_TRUE(x["steps"][uint64_t(0)]["xform"].setMat4(start));

    // The empty sets mean no node is shielded as found by a merging read.
    up::bakeWorldAxes(scene, {});
    up::turnPathFrames(scene, {});
    // The world's identity axes with y and z exchanged: columns 1 and 2 of each child swap.
    const math::Mat4 baked{{{1, 3, 2, 0}, {4, 6, 5, 0}, {7, 9, 8, 0}, {10, 12, 11, 1}}};
    expectNear(meshes["steps"][uint64_t(0)]["xform"].asMat4(), baked);  // a mesh turns nothing
    // flipY for the cameras' rig (turned once), objectTurn for the sphere's.
    const math::Mat4 flipY{{{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    const math::Mat4 objectTurn{{{0, 0, -1, 0}, {-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}};
    // flipY negates row 1, so the expected rig matrix has {-4,-6,-5,0} as its second row. cameraA
    // and cameraB share the rig, and it turns only once.
    expectNear(rig["steps"][uint64_t(0)]["xform"].asMat4(), flipY * baked);
    // objectTurn rebuilds the rows from baked: row 0 is -(baked row 2) = {-7,-9,-8,0}, row 1 is
    // -(baked row 0) = {-1,-3,-2,0}, row 2 is baked row 1 = {4,6,5,0}, and the translation
    // {10,12,11,1} stays.
    expectNear(shapes["steps"][uint64_t(0)]["xform"].asMat4(), objectTurn * baked);
    // The world's own matrix ends as identity, its axes having moved into the children.
    expectNear(world["steps"][uint64_t(0)]["xform"].asMat4(), math::Mat4::identity());
}

TEST_F(SceneUpgradeTest, DomeRotationAndTextureScaleAreRebuilt) {
    ks::Node dome = create("imageDome");
    // With X[0][2] = 1, the expected angles are atan2(-0.0, 1.0), which is -0, then 0 and pi/2.
    const math::Mat3 pole{{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}};  // X[0][2] = 1
    ASSERT_TRUE(dome["xform"].setMat3(pole));
    up::rebuildDomeRotation(dome);
    expectNear(dome["xform"].asMat3(), ks::impl::eulerRotation(std::atan2(-0.0, 1.0), 0.0, 1.5707963267948966, "yzx"));

    ks::Node noise = create("noise");
    const math::Mat4 scaled{{{4, 0, 0, 0}, {0, 4, 0, 0}, {0, 0, 4, 0}, {1, 2, 3, 1}}};
    ASSERT_TRUE(noise["xform"].setMat4(scaled));
    // Only the 3x3 scale part is inverted, turning 4 into 0.25; the translation row, 1, 2, 3,
    // stays.
    up::invertTextureScale(noise);
    expectNear(noise["xform"].asMat4(), math::Mat4{{{0.25, 0, 0, 0}, {0, 0.25, 0, 0}, {0, 0, 0.25, 0}, {1, 2, 3, 1}}});
}

}  // namespace
