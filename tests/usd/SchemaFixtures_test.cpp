// The schema services on the real USD files beside the source tree: what a reader of each
// file works out by hand (types, values and fallbacks, transforms, bindings, subsets,
// instance transforms, lights, cameras, render settings). None of these checks depends on
// composition: the arcs some files carry (a reference to an axis asset, a MaterialX
// reference, prototype references) touch other prims than the ones checked here.

#include "SchemaTestSupport.h"

namespace zr::usd::test {
namespace {

using P3 = std::array<double, 3>;

// Collects diagnostics in a local sink that goes out of scope on return. On failure it records a
// test failure but still returns the null pointer, so each caller follows with its own ASSERT_NE.
std::shared_ptr<Stage> openFixture(const char* relative) {
    QuietDiagnostics quiet;
    auto stage = Stage::open(String((fixturesDir() + "/" + relative).c_str()), quiet.diagnostics);
    EXPECT_NE(stage, nullptr) << relative;
    return stage;
}

// The tolerance applies to each component separately. Callers loosen it where values pass through
// half-precision data.
void expectPoint(P3 got, P3 want, const std::string& what, double tolerance = 1e-6) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << " component " << i;
}

// out is value-initialised, so a failed get still returns zero, false or an empty value. The
// failure message names the prim path and the attribute.
template <class T>
T read(const Prim& prim, const char* name, Time time = Time::earliest()) {
    T out{};
    EXPECT_TRUE(prim.attr(name).get(out, time)) << str(prim.path().text()) << "." << name;
    return out;
}

std::string tokenOf(const Prim& prim, const char* name) { return str(read<Token>(prim, name).text); }

TEST(UsdSchemaFixtures, Primitives) {
    USD_REQUIRE_FIXTURES();
    auto stage = openFixture("usd-wg-assets/test_assets/schemaTests/usdGeom/primitives/all_primitives.usda");
    ASSERT_NE(stage, nullptr);
    struct Row {
        const char* path;
        SchemaType type;
        double x;  // the translation along x
    } rows[] = {{"/World/Capsule", SchemaType::Capsule, 0}, {"/World/Cone", SchemaType::Cone, 2},
                {"/World/Cube", SchemaType::Cube, 4},       {"/World/Cylinder", SchemaType::Cylinder, 6},
                {"/World/Sphere", SchemaType::Sphere, 8}};
    // One cache serves every row. Each prim's world transform is computed through its ancestors,
    // which the cache can share.
    XformCache cache;
    for (const Row& row : rows) {
        Prim prim = primOf(stage, row.path);
        EXPECT_TRUE(prim.isA(row.type)) << row.path;
        EXPECT_TRUE(prim.isA(SchemaType::Gprim)) << row.path;
        EXPECT_FALSE(prim.isA(SchemaType::Mesh)) << row.path;
        // The origin maps to the translation part of the matrix, so this checks the x offset each
        // primitive is placed at under /World.
        expectPoint(pointThrough(cache.localToWorld(prim), {0, 0, 0}), {row.x, 0, 0}, row.path);
        // Unauthored in the file: the schema's fallbacks.
        EXPECT_EQ(tokenOf(prim, "orientation"), "rightHanded");
        EXPECT_FALSE(read<bool>(prim, "doubleSided"));
    }
    // A Scope carries no transform ops, so it is not Xformable even though the primitives beneath
    // it are.
    EXPECT_FALSE(primOf(stage, "/World").isA(SchemaType::Xformable));  // a Scope
    EXPECT_EQ(read<double>(primOf(stage, "/World/Capsule"), "height"), 1.0);
    EXPECT_EQ(read<double>(primOf(stage, "/World/Capsule"), "radius"), 0.5);
    EXPECT_EQ(read<double>(primOf(stage, "/World/Cube"), "size"), 2.0);
    EXPECT_EQ(read<double>(primOf(stage, "/World/Cylinder"), "height"), 2.0);
    EXPECT_EQ(read<double>(primOf(stage, "/World/Sphere"), "radius"), 1.0);
}

TEST(UsdSchemaFixtures, ComplexTransformStack) {
    USD_REQUIRE_FIXTURES();
    auto stage = openFixture("usd-wg-assets/test_assets/schemaTests/usdGeom/transforms/complex_transform.usda");
    ASSERT_NE(stage, nullptr);
    // Twelve ops: translate, two pivots with their inverses, offsets, rotateXYZ twice, a shear
    // matrix and two scales. The rows below were multiplied out by hand (last op first).
    const double expected[4][4] = {{-0.0458600590395, 0.154272722968, -0.765896064706, 0},
                                   {-0.798960246618, 1.32202189043, -0.417037942587, 0},
                                   {2.28582430156, 1.4290596741, 0.150982483281, 0},
                                   {2.59432440002, -1.24233759711, 24.4311535427, 1}};
    // Initialised to true so that the EXPECT_FALSE below proves localTransformation wrote the flag
    // and did not leave it untouched.
    bool resets = true;
    // Translation sits in the last row (the expected row 3 ends in 1), so points multiply the
    // matrix as row vectors.
    Mat4 m = localTransformation(primOf(stage, "/World/mesh"), Time::earliest(), &resets);
    EXPECT_FALSE(resets);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(m[r][c], expected[r][c], 1e-6) << r << "," << c;
    Array<int32_t> indices, counts;
    Array<Float3> points;
    Prim mesh = primOf(stage, "/World/mesh");
    ASSERT_TRUE(mesh.attr("faceVertexIndices").get(indices) && mesh.attr("faceVertexCounts").get(counts) &&
                mesh.attr("points").get(points));
    // validateTopology is given the point count, not the points, so it can check that every index
    // is below that count.
    EXPECT_TRUE(validateTopology(indices, counts, points.size()));
}

TEST(UsdSchemaFixtures, MeshesTopologyNormalsAndSubdivision) {
    USD_REQUIRE_FIXTURES();
    for (const char* file : {"usd-wg-assets/test_assets/schemaTests/usdGeom/meshes/5_face/5_face.usda",
                             "usd-wg-assets/test_assets/schemaTests/usdGeom/meshes/mixed_faceVertexCounts/mixed.usda"}) {
        auto stage = openFixture(file);
        ASSERT_NE(stage, nullptr);
        int meshes = 0;
        // The stack gives a depth-first walk from the pseudo-root. Children are pushed before the
        // type test, so meshes under non-mesh prims are still reached.
        std::vector<Prim> pending{stage->pseudoRoot()};
        while (!pending.empty()) {
            Prim prim = pending.back();
            pending.pop_back();
            for (const Prim& child : prim.children()) pending.push_back(child);
            if (!prim.isA(SchemaType::Mesh)) continue;
            ++meshes;
            Array<int32_t> indices, counts;
            Array<Float3> points;
            prim.attr("faceVertexIndices").get(indices);
            prim.attr("faceVertexCounts").get(counts);
            prim.attr("points").get(points);
            String reason;
            // On failure, the reason filled in by validateTopology is printed next to the file
            // name.
            EXPECT_TRUE(validateTopology(indices, counts, points.size(), &reason)) << file << ": " << str(reason);
            EXPECT_EQ(tokenOf(prim, "subdivisionScheme"), "catmullClark") << file;  // fallback
        }
        // Guards against a walk that finds no mesh and so passes without checking anything.
        EXPECT_GT(meshes, 0) << file;
    }
    auto loop = openFixture("usd-wg-assets/test_assets/schemaTests/usdGeom/meshes/subdiv_loop_triangles/"
                            "subdiv_loop_triangles.usda");
    ASSERT_NE(loop, nullptr);
    Prim mesh = primOf(loop, "/mesh");
    // Unlike the fallback catmullClark expected in the files above, these four tokens are read
    // from this mesh.
    EXPECT_EQ(tokenOf(mesh, "subdivisionScheme"), "loop");
    EXPECT_EQ(tokenOf(mesh, "interpolateBoundary"), "edgeAndCorner");
    EXPECT_EQ(tokenOf(mesh, "triangleSubdivisionRule"), "catmullClark");
    EXPECT_EQ(tokenOf(mesh, "faceVaryingLinearInterpolation"), "cornersPlus1");

    auto normals = openFixture("usd-wg-assets/test_assets/schemaTests/usdGeom/meshes/normals_types/normalsTypes.usda");
    ASSERT_NE(normals, nullptr);
    // float3Array says whether a strict Array<Float3> read of normals succeeds. point, color,
    // normal and plain float3 arrays all pass. The rows show that double3 and normal3d arrays, an
    // int array, a scalar point3f and the empty one are refused.
    struct Row {
        const char* mesh;
        bool float3Array;  // a strict float3[] read works (any role)
        const char* interpolation;
    } rows[] = {{"point3fArray", true, "faceVarying"}, {"float3Array", true, "faceVarying"},
                {"color3fArray", true, "faceVarying"}, {"normal3fArray", true, "faceVarying"},
                {"empty", false, "vertex"},             {"point3f", false, "vertex"},
                {"intArray", false, "vertex"},          {"double3Array", false, "faceVarying"},
                {"normal3dArray", false, "faceVarying"}};
    for (const Row& row : rows) {
        Prim prim = primOf(normals, (std::string("/World/") + row.mesh).c_str());
        ASSERT_TRUE(prim.valid()) << row.mesh;
        Attr attr = prim.attr("normals");
        Array<Float3> values;
        EXPECT_EQ(attr.get(values), row.float3Array) << row.mesh;
        if (row.float3Array) {
            // Each mesh that reads as float3 carries 24 normals, matching its faceVarying
            // interpolation.
            EXPECT_EQ(values.size(), 24u) << row.mesh;
        }
        // Interpolation is read independently of the value type: double3Array and normal3dArray
        // still report faceVarying although their float3 read fails.
        EXPECT_EQ(str(attr.interpolation()), row.interpolation) << row.mesh;
    }
    // The only primvar with a value on "empty" is its display colour.
    std::vector<Primvar> primvars = primvarsWithValues(primOf(normals, "/World/empty"));
    // The "empty" mesh has no valued primvar other than displayColor, which reads as constant.
    ASSERT_EQ(primvars.size(), 1u);
    EXPECT_EQ(str(primvars[0].baseName()), "displayColor");
    EXPECT_EQ(str(primvars[0].interpolation), "constant");
}

TEST(UsdSchemaFixtures, MaterialBindSubsets) {
    USD_REQUIRE_FIXTURES();
    // This fixture's path is long enough that the call wraps onto two lines.
    auto stage =
        openFixture("openusd/pxr/usd/usdShade/testenv/testUsdShadeMaterialBindFaceSubset/baseline/SphereWithMaterialBind.usda");
    ASSERT_NE(stage, nullptr);
    Prim mesh = primOf(stage, "/Sphere/Mesh");
    // A partition family means each face belongs to exactly one subset; the face counts 4, 8 and 4
    // below add up to 16 faces.
    EXPECT_EQ(str(subsetFamilyType(mesh, "materialBind")), "partition");
    std::vector<Prim> subsets = materialBindSubsets(mesh);
    // The subsets come back in the order the three materials and sizes below are listed, and are
    // compared by index.
    ASSERT_EQ(subsets.size(), 3u);
    const char* materials[] = {"/Sphere/Materials/initialShadingGroup", "/Sphere/Materials/lambert2SG",
                               "/Sphere/Materials/lambert3SG"};
    const size_t sizes[] = {4, 8, 4};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(tokenOf(subsets[i], "elementType"), "face");
        EXPECT_EQ(read<Array<int32_t>>(subsets[i], "indices").size(), sizes[i]);
        // The resolved binding for the "full" purpose and the raw material:binding targets must
        // both name the same material.
        EXPECT_EQ(str(boundMaterial(subsets[i], String("full")).path().text()), materials[i]);
        std::vector<Path> targets;
        EXPECT_TRUE(subsets[i].rel("material:binding").targets(targets));
        ASSERT_EQ(targets.size(), 1u);
        EXPECT_EQ(str(targets[0].text()), materials[i]);
    }
    // The mesh has no binding of its own; its materials reach it only through the subsets.
    EXPECT_FALSE(boundMaterial(mesh, String("full")).valid());
    // The Pxr shader's diffuse colour comes from the material's interface input.
    ShadeSource source = connectedSource(
        shadeInput(primOf(stage, "/Sphere/Materials/initialShadingGroup/initialShadingGroup_lambert"), "diffuseColor"));
    // The source is an input on the material prim itself, and kind is 1. The sources below that
    // are shader outputs (resultRGB, rgb) report kind 2.
    EXPECT_EQ(str(source.prim.path().text()), "/Sphere/Materials/initialShadingGroup");
    EXPECT_EQ(str(source.name), "displayColor");
    EXPECT_EQ(source.kind, 1);
    std::vector<Primvar> primvars = primvarsWithValues(mesh);
    ASSERT_FALSE(primvars.empty());
    std::vector<Float2> st;
    EXPECT_TRUE(primvar(mesh, "st").flattened(st));
    EXPECT_EQ(str(primvar(mesh, "st").interpolation), "faceVarying");
    Array<int32_t> indices;
    mesh.attr("faceVertexIndices").get(indices);
    // A faceVarying primvar holds one value per face-vertex, so the flattened count equals the
    // faceVertexIndices count.
    EXPECT_EQ(st.size(), indices.size());
}

TEST(UsdSchemaFixtures, PointInstancers) {
    USD_REQUIRE_FIXTURES();
    auto stage = openFixture("openusd/pxr/usdImaging/usdImagingGL/testenv/testUsdImagingGLPointInstancer/pi_pi_which_rot.usda");
    ASSERT_NE(stage, nullptr);
    std::vector<Mat4> out;
    // Three instances placed along y at 0, 2.5 and 5.
    EXPECT_TRUE(instanceTransforms(primOf(stage, "/Cube/Instancer"), Time::earliest(), out));
    ASSERT_EQ(out.size(), 3u);
    for (size_t i = 0; i < 3; ++i) expectPoint(pointThrough(out[i], {0, 0, 0}), {0, 2.5 * double(i), 0}, "Cube");
    // C1: orientationsf (20 degrees about X) wins; C2: an empty orientationsf leaves the
    // orientations (40 degrees) in charge; C3: 60 degrees.
    struct Row {
        // x is the instancer's offset along x; degrees is the rotation about X that the instance
        // should carry.
        const char* path;
        double degrees, x;
    } rows[] = {{"/Foo/X1/C1", 20, 5}, {"/Foo/X2/C2", 40, 10}, {"/Foo/X3/C3", 60, 15}};
    for (const Row& row : rows) {
        EXPECT_TRUE(instanceTransforms(primOf(stage, row.path), Time::earliest(), out)) << row.path;
        ASSERT_EQ(out.size(), 1u);
        // The point (0, 1, 0) turned by r about X becomes (0, cos r, sin r). For C1 at 20 degrees,
        // that is (5, 0.940, 0.342) once the x offset is added.
        double r = row.degrees * 3.14159265358979 / 180;
        // Half-precision quaternions: a few thousandths.
        expectPoint(pointThrough(out[0], {0, 1, 0}), {row.x, std::cos(r), std::sin(r)}, row.path, 2e-3);
    }
    auto sibling = openFixture("openusd/pxr/usdImaging/usdImagingGL/testenv/testUsdImagingGLPointInstancer/pi_sibling_pi.usda");
    ASSERT_NE(sibling, nullptr);
    EXPECT_TRUE(instanceTransforms(primOf(sibling, "/Root/depth2"), Time::earliest(), out));
    ASSERT_EQ(out.size(), 2u);
    // The second of depth2's two instances has its origin at (0, 0, 1).
    expectPoint(pointThrough(out[1], {0, 0, 0}), {0, 0, 1}, "depth2");
    std::vector<Path> targets;
    EXPECT_TRUE(primOf(sibling, "/Root/depth2").rel("prototypes").targets(targets));
    // The first prototype target of depth2 is itself a PointInstancer, so instancers can serve as
    // prototypes here.
    EXPECT_TRUE(sibling->primAt(targets.at(0)).isA(SchemaType::PointInstancer));
}

TEST(UsdSchemaFixtures, LightsCamerasAndRenderSettings) {
    USD_REQUIRE_FIXTURES();
    auto lux = openFixture("openusd/pxr/usdImaging/usdImagingGL/testenv/testUsdImagingGLUsdLux/usdLux.usda");
    ASSERT_NE(lux, nullptr);
    Prim sphereLight = primOf(lux, "/transform/lights/sphereLight");
    // The light has LightAPI applied and lacks ShapingAPI.
    EXPECT_TRUE(sphereLight.hasApi(ApiSchema::LightAPI));
    EXPECT_FALSE(sphereLight.hasApi(ApiSchema::ShapingAPI));
    EXPECT_EQ(read<float>(sphereLight, "inputs:intensity"), 1.0f);
    EXPECT_EQ(read<float>(sphereLight, "inputs:radius"), 0.5f);
    EXPECT_EQ(read<float>(sphereLight, "inputs:colorTemperature"), 6500.0f);
    EXPECT_FALSE(read<bool>(sphereLight, "inputs:enableColorTemperature"));
    EXPECT_FALSE(read<bool>(sphereLight, "treatAsPoint"));
    Float3 color = read<Float3>(sphereLight, "inputs:color");
    EXPECT_TRUE(color[0] == 1 && color[1] == 1 && color[2] == 1);
    XformCache cache;
    expectPoint(pointThrough(cache.localToWorld(sphereLight), {0, 0, 0}), {5, -2, 0}, "sphereLight");
    // parentToWorld leaves out the light's own ops: its parent frame places the origin at (10, -2,
    // 0), and the light's ops bring it to (5, -2, 0).
    expectPoint(pointThrough(cache.parentToWorld(sphereLight), {0, 0, 0}), {10, -2, 0}, "lights");
    expectPoint(pointThrough(cache.localToWorld(primOf(lux, "/transform/cube")), {1, 1, 1}), {15, 0.5, 15}, "cube");

    auto mx = openFixture("openusd/pxr/usdImaging/usdImagingGL/testenv/testUsdImagingGLMaterialXBasic/mxLights.usda");
    ASSERT_NE(mx, nullptr);
    Prim distant = primOf(mx, "/lights/DistantLight1");
    EXPECT_TRUE(distant.isA(SchemaType::DistantLight));
    EXPECT_TRUE(distant.hasApi(ApiSchema::LightAPI));
    EXPECT_EQ(read<float>(distant, "inputs:angle"), 50.0f);
    EXPECT_EQ(read<float>(primOf(mx, "/lights/DiskLight"), "inputs:radius"), 1.0f);
    // rotateXYZ (0, 90, -45) turns the light's -Z towards (-1, 1, 0) / sqrt 2.
    Mat4 m = cache.localToWorld(distant);
    // With row vectors, the third row is where local +Z lands. Negating it gives the light's -Z,
    // and the translation row is left out because this is a direction.
    P3 dir = {-m[2][0], -m[2][1], -m[2][2]};
    expectPoint(dir, {-std::sqrt(0.5), std::sqrt(0.5), 0}, "DistantLight1 direction");
    EXPECT_EQ(str(boundMaterial(primOf(mx, "/UsdSphere"), String("full")).path().text()), "/Materials/Usd_White");
    expectPoint(pointThrough(cache.localToWorld(primOf(mx, "/UsdSphere")), {0, 0, 0}), {1.5, 0, 0}, "UsdSphere");

    auto edits = openFixture("openusd/pxr/usdImaging/bin/testusdview/testenv/testUsdviewRenderSettingsEdits/test.usda");
    ASSERT_NE(edits, nullptr);
    // /Render/Settings exists and is a RenderSettings prim, but the stage does not name it, so
    // stageRenderSettings finds nothing.
    EXPECT_FALSE(stageRenderSettings(*edits).valid());  // no renderSettingsPrimPath in the file
    Prim settings = primOf(edits, "/Render/Settings");
    EXPECT_TRUE(settings.isA(SchemaType::RenderSettings));
    // The resolution reads as an Int2, and both components must be 512.
    Int2 resolution = read<Int2>(settings, "resolution");
    EXPECT_TRUE(resolution[0] == 512 && resolution[1] == 512);
    EXPECT_EQ(read<float>(settings, "pixelAspectRatio"), 1.0f);
    EXPECT_EQ(tokenOf(settings, "aspectRatioConformPolicy"), "expandAperture");
    EXPECT_FALSE(read<bool>(settings, "disableDepthOfField"));
    EXPECT_EQ(read<Array<Token>>(settings, "materialBindingPurposes").size(), 2u);
    Prim rect = primOf(edits, "/World/Lights/Light");
    EXPECT_EQ(read<float>(rect, "inputs:width"), 9.0f);
    EXPECT_EQ(read<float>(rect, "inputs:exposure"), 3.0f);
    EXPECT_EQ(read<float>(rect, "inputs:diffuse"), 1.0f);
    // One CameraValues is reused across all three camera reads; each read fills the fields
    // compared after it.
    CameraValues camera;
    EXPECT_TRUE(cameraValues(primOf(edits, "/main_cam"), Time::earliest(), camera));
    EXPECT_EQ(camera.focalLength, 25.0f);
    EXPECT_EQ(camera.fStop, 1.5f);
    EXPECT_EQ(camera.focusDistance, 15.0f);
    EXPECT_EQ(camera.horizontalAperture, 20.955f);
    EXPECT_EQ(str(boundMaterial(primOf(edits, "/World/Cube1"), String("full")).path().text()), "/Material/Red");
    ShadeSource source = connectedSource(shadeInput(primOf(edits, "/Material/Grid/Surface"), "diffuseColor"));
    EXPECT_EQ(str(source.prim.path().text()), "/Material/Grid/Texture");
    EXPECT_EQ(str(source.name), "resultRGB");
    // The diffuse colour is fed by a texture shader's resultRGB output, and kind is 2, as for the
    // rgb output in the node-graph test.
    EXPECT_EQ(source.kind, 2);
    EXPECT_EQ(str(shaderId(primOf(edits, "/Material/Grid/Surface"))), "PxrSurface");
    // GroundPlane: scale (5, 0.05, 5) outermost, then rotateY -90: x goes to +z, scaled by 5.
    expectPoint(pointThrough(cache.localToWorld(primOf(edits, "/World/GroundPlane")), {1, 0, 0}), {0, 0, 5},
                "GroundPlane");

    auto sphere = openFixture("openusd/pxr/usdImaging/usdImagingGL/testenv/testUsdImagingGLSphere/sphere.usda");
    ASSERT_NE(sphere, nullptr);
    // The radius is read at the earliest time, so the first sample is returned.
    EXPECT_EQ(read<double>(primOf(sphere, "/Sphere"), "radius"), 0.5);  // the first sample
    EXPECT_TRUE(cameraValues(primOf(sphere, "/main_cam"), Time::earliest(), camera));
    EXPECT_EQ(camera.focalLength, 50.0f);
    EXPECT_EQ(camera.verticalAperture, 15.2908f);
    EXPECT_EQ(str(camera.projection), "perspective");

    auto animated = openFixture("usd-wg-assets/test_assets/_common/animated_cube_translation.usda");
    ASSERT_NE(animated, nullptr);
    Prim cube = primOf(animated, "/World/animatedCube");
    expectPoint(pointThrough(localTransformation(cube, Time::earliest()), {0, 0, 0}), {0, 0, 0}, "cube earliest");
    // The cube's translation at time 25 is 25 along x, from its animated samples.
    expectPoint(pointThrough(localTransformation(cube, Time::at(25)), {0, 0, 0}), {25, 0, 0}, "cube at 25");
    EXPECT_TRUE(cameraValues(primOf(animated, "/World/camera"), Time::earliest(), camera));
    // A tolerance is used because 218.12926 is not exactly representable as a float.
    EXPECT_NEAR(camera.focalLength, 218.12926f, 1e-3);
    EXPECT_EQ(camera.verticalAperture, 20.955f);
    expectPoint(pointThrough(cache.localToWorld(primOf(animated, "/World/camera")), {0, 0, 0}), {50, 0, 1129.0351765518724},
                "camera");
}

TEST(UsdSchemaFixtures, ShadingThroughNodeGraphs) {
    USD_REQUIRE_FIXTURES();
    auto stage = openFixture("openusd/pxr/usd/bin/usdchecker/testenv/testUsdChecker/clean/shading.usda");
    ASSERT_NE(stage, nullptr);
    Prim preview = primOf(stage, "/World/material/nodeGraph/PreviewShader");
    EXPECT_TRUE(preview.isA(SchemaType::Shader));
    EXPECT_TRUE(primOf(stage, "/World/material/nodeGraph").isA(SchemaType::NodeGraph));
    // The first hop stops at the node graph's input nodeGraphIn1 with kind 1, not at the texture,
    // so a second connectedSource is needed to reach the texture.
    ShadeSource first = connectedSource(shadeInput(preview, "diffuseColor"));
    EXPECT_EQ(str(first.prim.path().text()), "/World/material/nodeGraph");
    EXPECT_EQ(str(first.name), "nodeGraphIn1");
    EXPECT_EQ(first.kind, 1);
    // Following the node graph's own input leads to the texture's rgb output with kind 2, so the
    // chain takes exactly two hops.
    ShadeSource second = connectedSource(shadeInput(first.prim, str(first.name)));
    EXPECT_EQ(str(second.prim.path().text()), "/World/material/pngTex");
    EXPECT_EQ(str(second.name), "rgb");
    EXPECT_EQ(second.kind, 2);
    EXPECT_EQ(str(shaderId(second.prim)), "UsdUVTexture");
    AssetPath file;
    // authored keeps the path as written in the file, while resolvedAssetPath below must still
    // contain the same file name.
    EXPECT_TRUE(shadeInput(second.prim, "file").get(file));
    EXPECT_EQ(str(file.authored), "mat_png.png");
    EXPECT_NE(str(resolvedAssetPath(shadeInput(second.prim, "file").value())).find("mat_png.png"), std::string::npos);
}

}  // namespace
}  // namespace zr::usd::test
