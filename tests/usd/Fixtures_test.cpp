// The real USD files beside the source tree: every text layer reads without a diagnostic, and
// what a reader of each file sees in it (prims, properties, values, time samples) is what the
// layer holds.

#include <ftw.h>

#include <functional>

#include "UsdTestSupport.h"

namespace zr::usd::test {
namespace {

// Holds the walk's results, since nftw passes its callback no user pointer; allTextLayers clears
// it before each walk.
std::vector<std::string> g_found;

// Keeps regular files whose name ends in .usda with at least one character before it; returning 0
// tells nftw to keep walking.
int collectLayer(const char* path, const struct stat*, int type, struct FTW*) {
    std::string p = path;
    if (type == FTW_F && p.size() > 5 && p.substr(p.size() - 5) == ".usda") g_found.push_back(p);
    return 0;
}

// Gives every .usda file below fixturesDir, sorted, as a copy, so a caller's list survives a later
// call that refills g_found.
std::vector<std::string> allTextLayers() {
    g_found.clear();
    // FTW_PHYS keeps the walk from following symbolic links, and 16 caps the directories nftw
    // holds open at once.
    nftw(fixturesDir().c_str(), &collectLayer, 16, FTW_PHYS);
    // Sorting makes the list, and so the test output, independent of the order in which the file
    // system returns entries.
    std::sort(g_found.begin(), g_found.end());
    return g_found;
}

// The property at "/prim/path.name" (null when absent).
const PropertySpec* at(const Layer& layer, const char* propertyPath) {
    // The checks are EXPECTs, so a wrong path records a failure and yields null instead of ending
    // the case. The prim is found through the path's prim part, and the property by its name.
    Path path = Path::parse(String(propertyPath));
    EXPECT_TRUE(path.isPropertyPath()) << propertyPath;
    const PrimSpec* spec = layer.primAt(path.primPath());
    EXPECT_NE(spec, nullptr) << propertyPath;
    const PropertySpec* property = spec ? spec->property(view(path.name())) : nullptr;
    EXPECT_NE(property, nullptr) << propertyPath;
    return property;
}

template <class T>
T def(const Layer& layer, const char* propertyPath) {
    // Gives the property's default as T. When the property is missing or get<T> yields null, it
    // gives a default-constructed T and records a failure, so a type mismatch shows as a failed
    // check, not a crash.
    const PropertySpec* spec = at(layer, propertyPath);
    const T* held = spec ? spec->defaultValue.get<T>() : nullptr;
    EXPECT_NE(held, nullptr) << propertyPath;
    return held ? *held : T{};
}

// Reads a token-valued default as plain text, for comparison with string literals.
std::string token(const Layer& layer, const char* propertyPath) { return str(def<Token>(layer, propertyPath).text); }

// Relationships give their target list and attributes give their connection list. Only the
// explicit items are read, so prepended or appended paths would not show, and a missing property
// gives an empty vector.
std::vector<std::string> targets(const Layer& layer, const char* propertyPath) {
    std::vector<std::string> out;
    if (const PropertySpec* spec = at(layer, propertyPath))
        for (const Path& p : spec->isRelationship ? spec->targets.explicitItems : spec->connections.explicitItems)
            out.push_back(str(p.text()));
    return out;
}

std::vector<std::string> childNames(const Layer& layer, const char* primPath) {
    std::vector<std::string> out;
    if (const PrimSpec* spec = prim(layer, primPath))
        for (uint32_t child : spec->children) out.push_back(str(layer.prims()[child].name));
    return out;
}

std::string metaToken(const Layer& layer, const char* key) {
    const Value* value = layer.metadata.find(key);
    return value && value->get<Token>() ? str(value->get<Token>()->text) : std::string("<none>");
}

double metaReal(const Layer& layer, const char* key) {
    const Value* value = layer.metadata.find(key);
    // Returns -12345.0 when the key is absent or holds no double, a value that none of the checks
    // expect.
    return value && value->get<double>() ? *value->get<double>() : -12345.0;
}

// One table row: a file path relative to fixturesDir, and the checks to run on the layer read from
// that file.
struct FixtureCase {
    const char* file;  // below the fixtures folder
    std::function<void(const Layer&)> check;
};

const std::vector<FixtureCase>& fixtureCases() {
    // A function-local static builds the table once, and both tests share it; the second test
    // requires its size to match the folder's text layers.
    static const std::vector<FixtureCase> cases = {
        {"openusd/pxr/usd/bin/usdchecker/testenv/testUsdChecker/clean/shading.usda",
         [](const Layer& l) {
             // The comparison is of ordered lists, so the layer must keep the children in exactly
             // this sequence.
             EXPECT_EQ(childNames(l, "/World/material"),
                       (std::vector<std::string>{"nodeGraph", "exrTex", "pngTex", "jpgTex", "PrimvarSt",
                                                 "PrimvarOcclusion"}));
             // The nodeGraph input is an attribute, so targets reads its connection list rather
             // than relationship targets.
             EXPECT_EQ(targets(l, "/World/material/nodeGraph.inputs:nodeGraphIn1"),
                       (std::vector<std::string>{"/World/material/pngTex.outputs:rgb"}));
             EXPECT_EQ(targets(l, "/World/material/nodeGraph/PreviewShader.inputs:diffuseColor"),
                       (std::vector<std::string>{"/World/material/nodeGraph.inputs:nodeGraphIn1"}));
             EXPECT_EQ(str(def<AssetPath>(l, "/World/material/exrTex.inputs:file").authored), "mat_exr.exr");
             EXPECT_EQ(token(l, "/World/material/jpgTex.info:id"), "UsdUVTexture");
             // The uniform keyword on info:id is kept as the property's variability.
             EXPECT_EQ(at(l, "/World/material/jpgTex.info:id")->variability, Variability::Uniform);
             // An output declared with no value has hasDefault false, rather than an empty
             // default.
             EXPECT_FALSE(at(l, "/World/material/pngTex.outputs:rgb")->hasDefault);
             EXPECT_EQ(str(prim(l, "/World/material")->typeName), "Material");
         }},
        {"openusd/pxr/usd/usd/testenv/testUsdCratePayloadConversionFromVersion07.testenv/singlePayload.usda",
         [](const Layer& l) {
             // Each payload item splits into the asset path and the target prim path.
             const auto& p1 = prim(l, "/PayloadRef1")->arcs->payloads.explicitItems;
             // ASSERT inside the lambda returns only from that lambda, so a failure skips the rest
             // of this row while the loop goes on to the next row.
             ASSERT_EQ(p1.size(), 1u);
             EXPECT_EQ(str(p1[0].assetPath), "Payload.usda");
             EXPECT_EQ(str(p1[0].primPath.text()), "/Parent");
             EXPECT_EQ(str(prim(l, "/PayloadRef2")->arcs->payloads.explicitItems[0].assetPath), "Payload2.usda");
             // PayloadRefNone has an explicit payload list with no items, while PayloadNoOpinion,
             // which has no payload statement, has no arcs record at all; the checks keep the two
             // cases apart.
             EXPECT_TRUE(prim(l, "/PayloadRefNone")->arcs->payloads.isExplicit);
             EXPECT_TRUE(prim(l, "/PayloadRefNone")->arcs->payloads.explicitItems.empty());
             EXPECT_EQ(prim(l, "/PayloadNoOpinion")->arcs, nullptr);
         }},
        {"openusd/pxr/usd/usd/testenv/testUsdInstancing/nested_2/payload.usda",
         [](const Layer& l) {
             EXPECT_EQ(childNames(l, "/"), (std::vector<std::string>{"InnerRef", "Payload"}));
             // instanceable is read as prim metadata holding a bool.
             EXPECT_EQ(*prim(l, "/Payload/B")->metadata.find("instanceable")->get<bool>(), true);
             EXPECT_EQ(str(prim(l, "/Payload/B")->arcs->references.explicitItems[0].primPath.text()), "/InnerRef");
             // The child nested under /InnerRef must exist as a prim spec of its own.
             ASSERT_NE(prim(l, "/InnerRef/Child"), nullptr);
         }},
        {"openusd/pxr/usd/usd/testenv/testUsdInstancing/nested_2/root.usda",
         [](const Layer& l) {
             EXPECT_EQ(childNames(l, "/"), (std::vector<std::string>{"Asset", "A_1", "A_2", "A_3"}));
             const Reference& payload = prim(l, "/Asset")->arcs->payloads.explicitItems.at(0);
             // The asset path keeps its ./ prefix exactly as written.
             EXPECT_EQ(str(payload.assetPath), "./payload.usda");
             EXPECT_EQ(str(payload.primPath.text()), "/Payload");
             EXPECT_EQ(str(prim(l, "/A_3")->arcs->references.explicitItems.at(0).primPath.text()), "/Asset");
         }},
        {"openusd/pxr/usd/usdShade/testenv/testUsdShadeMaterialBindFaceSubset/baseline/SphereWithMaterialBind.usda",
         [](const Layer& l) {
             EXPECT_EQ(str(l.defaultPrim()), "Sphere");
             // The comparison is exact, since the file's decimal text and the literal round to the
             // same double.
             EXPECT_EQ(metaReal(l, "metersPerUnit"), 0.01);
             EXPECT_EQ(metaReal(l, "endFrame"), 1.0);
             EXPECT_EQ(metaToken(l, "upAxis"), "Y");
             EXPECT_EQ(str(prim(l, "/Sphere")->metadata.find("kind")->get<Token>()->text), "model");
             EXPECT_EQ(def<Array<int32_t>>(l, "/Sphere/Mesh.faceVertexCounts").size(), 16u);
             EXPECT_EQ(def<Array<int32_t>>(l, "/Sphere/Mesh.faceVertexIndices").size(), 56u);
             Array<Float3> points = def<Array<Float3>>(l, "/Sphere/Mesh.points");
             // The size is asserted first, so points[13] is never read past the end.
             ASSERT_EQ(points.size(), 14u);
             // EXPECT_FLOAT_EQ allows a few units in the last place between the parsed float and
             // the literal.
             EXPECT_FLOAT_EQ(points[0].x, 6.59105e-7f);
             EXPECT_FLOAT_EQ(points[13].z, 7.10811f);
             const PropertySpec* st = at(l, "/Sphere/Mesh.primvars:st");
             EXPECT_EQ(str(st->typeName), "float2[]");
             EXPECT_EQ(str(st->metadata.find("interpolation")->get<Token>()->text), "faceVarying");
             EXPECT_EQ(def<Array<Float2>>(l, "/Sphere/Mesh.primvars:st").size(), 56u);
             // Property names may hold several colon-separated parts, and the whole name is looked
             // up as one.
             EXPECT_EQ(token(l, "/Sphere/Mesh.subsetFamily:materialBind:familyType"), "partition");
             EXPECT_EQ(def<Array<int32_t>>(l, "/Sphere/Mesh/subset2.indices").size(), 8u);
             EXPECT_EQ(targets(l, "/Sphere/Mesh/subset1.material:binding"),
                       (std::vector<std::string>{"/Sphere/Materials/initialShadingGroup"}));
             // This prim's apiSchemas statement is explicit, unlike /World/Cube2 in the next row,
             // whose schema sits in the prepended list.
             EXPECT_EQ(str(prim(l, "/Sphere/Mesh/subset3")->apiSchemas.explicitItems.at(0)), "MaterialBindingAPI");
             Float3 color = def<Float3>(l, "/Sphere/Materials/lambert3SG.inputs:displayColor");
             EXPECT_FLOAT_EQ(color.x, 0.835528f);
             EXPECT_FALSE(at(l, "/Sphere/Materials/lambert3SG.inputs:displayOpacity")->hasDefault);
         }},
        {"openusd/pxr/usdImaging/bin/testusdview/testenv/testUsdviewRenderSettingsEdits/test.usda",
         [](const Layer& l) {
             Int2 resolution = def<Int2>(l, "/Render/Settings.resolution");
             EXPECT_EQ(resolution.x, 512);
             EXPECT_EQ(resolution.y, 512);
             EXPECT_EQ(targets(l, "/Render/Settings.camera"), (std::vector<std::string>{"/main_cam"}));
             EXPECT_EQ(targets(l, "/Render/Settings.products"), (std::vector<std::string>{"/Render/Product"}));
             EXPECT_EQ(targets(l, "/Render/Product.orderedVars").size(), 2u);
             EXPECT_EQ(def<float>(l, "/World/Lights/Light.inputs:width"), 9.0f);
             EXPECT_EQ(def<Array<Token>>(l, "/World/Lights/Light.xformOpOrder").size(), 2u);
             EXPECT_EQ(token(l, "/Material/Grid/Surface.info:id"), "PxrSurface");
             EXPECT_EQ(def<double>(l, "/World/Cube1.size"), 1.2);
             EXPECT_EQ(def<Double3>(l, "/main_cam.xformOp:rotateXYZ").y, 45.0);
             EXPECT_EQ(def<float>(l, "/Render/Settings.ri:Ri:PixelVariance"), 0.01f);
             // A string-typed attribute is held as String, not as Token.
             EXPECT_EQ(str(def<String>(l, "/Render/Vars/a.sourceName")), "a");
             EXPECT_EQ(str(prim(l, "/World/Cube2")->apiSchemas.prepended.at(0)), "MaterialBindingAPI");
         }},
        {"openusd/pxr/usdImaging/usdImagingGL/testenv/testUsdImagingGLMaterialXBasic/mxLights.usda",
         [](const Layer& l) {
             // m is indexed by row, then column; in USD's row-vector convention the translation
             // sits in row 3, whose last entry is 1.
             Matrix4d m = def<Matrix4d>(l, "/MaterialXSphere.xformOp:transform");
             EXPECT_EQ(m.m[3][0], -1.5);
             EXPECT_EQ(m.m[3][3], 1.0);
             const Reference& mtlx = prim(l, "/Materials/MaterialX")->arcs->references.explicitItems.at(0);
             EXPECT_EQ(str(mtlx.assetPath), "./mtlxFiles/standard_surface_default.mtlx");
             EXPECT_EQ(str(mtlx.primPath.text()), "/MaterialX");
             EXPECT_EQ(def<float>(l, "/lights/DistantLight1.inputs:intensity"), 5.0f);
             EXPECT_EQ(def<float>(l, "/lights/DistantLight2.inputs:angle"), 50.0f);
             EXPECT_EQ(def<float>(l, "/lights/DiskLight.inputs:radius"), 1.0f);
             EXPECT_EQ(def<Float3>(l, "/lights/DiskLight.xformOp:rotateXYZ").x, -45.0f);
             EXPECT_EQ(token(l, "/lights.purpose"), "render");
         }},
        {"openusd/pxr/usdImaging/usdImagingGL/testenv/testUsdImagingGLPointInstancer/pi_pi_which_rot.usda",
         [](const Layer& l) {
             EXPECT_EQ(metaToken(l, "upAxis"), "Z");
             // toVector gives a std::vector, so gtest can compare and print the whole list.
             EXPECT_EQ(def<Array<int32_t>>(l, "/Cube/Instancer.protoIndices").toVector(), (std::vector<int32_t>{0, 1, 1}));
             EXPECT_EQ(targets(l, "/Cube/Instancer.prototypes").size(), 2u);
             // Quath holds half-precision parts, and toFloat widens each one; 0.5 and -0.5 are
             // exact in half precision, so these comparisons can be exact.
             Array<Quath> h = def<Array<Quath>>(l, "/Foo/X1/C1.orientations");
             ASSERT_EQ(h.size(), 1u);
             EXPECT_EQ(h[0].w.toFloat(), 0.5f);
             EXPECT_EQ(h[0].z.toFloat(), -0.5f);
             // The quatf parts are compared loosely, because their six-digit decimals need not be
             // exact in float.
             Array<Quatf> f = def<Array<Quatf>>(l, "/Foo/X1/C1.orientationsf");
             EXPECT_FLOAT_EQ(f[0].w, 0.984863f);
             EXPECT_FLOAT_EQ(f[0].x, 0.173706f);
             // An empty array value still yields a held array of size 0, since def records a
             // failure when no default is held.
             EXPECT_EQ(def<Array<Quatf>>(l, "/Foo/X2/C2.orientationsf").size(), 0u);
             EXPECT_EQ(targets(l, "/Foo/X3/C3.prototypes"), (std::vector<std::string>{"/Foo/X3/C3/Protos/Cube"}));
             // The custom keyword sets the property's custom flag.
             EXPECT_TRUE(at(l, "/Foo/Bar.xformOp:translate")->custom);
             // /Bar is a separate root prim from /Foo/Bar, and each has its own translate.
             EXPECT_EQ(def<Double3>(l, "/Bar.xformOp:translate").z, -5.0);
             EXPECT_EQ(str(prim(l, "/Bar/X5/C5/Protos/Cube")->arcs->references.explicitItems.at(0).primPath.text()),
                       "/Cube");
         }},
        {"openusd/pxr/usdImaging/usdImagingGL/testenv/testUsdImagingGLPointInstancer/pi_sibling_pi.usda",
         [](const Layer& l) {
             EXPECT_EQ(metaReal(l, "startFrame"), 1.0);
             EXPECT_EQ(metaReal(l, "endFrame"), 10.0);
             EXPECT_EQ(targets(l, "/Root/depth2.prototypes"), (std::vector<std::string>{"/Root/depth1"}));
             EXPECT_EQ(def<Array<Float3>>(l, "/Root/depth1.positions")[1].x, 1.0f);
             EXPECT_EQ(str(at(l, "/Root/prototypes/proto2/sphere.primvars:displayColor")->typeName), "float3[]");
         }},
        {"openusd/pxr/usdImaging/usdImagingGL/testenv/testUsdImagingGLSphere/sphere.usda",
         [](const Layer& l) {
             // startTimeCode and endTimeCode are read as doubles, like startFrame and endFrame in
             // the row above.
             EXPECT_EQ(metaReal(l, "startTimeCode"), 1.0);
             EXPECT_EQ(metaReal(l, "endTimeCode"), 10.0);
             const PropertySpec* radius = at(l, "/Sphere.radius");
             // The default and the time samples are held apart: the default is 10, while the
             // samples hold 0.5 at time 1 and 1.5 at time 11, in that order.
             EXPECT_EQ(*radius->defaultValue.get<double>(), 10.0);
             ASSERT_EQ(radius->timeSamples.size(), 2u);
             EXPECT_EQ(radius->timeSamples[0].time, 1.0);
             EXPECT_EQ(*radius->timeSamples[0].value.get<double>(), 0.5);
             EXPECT_EQ(radius->timeSamples[1].time, 11.0);
             EXPECT_EQ(*radius->timeSamples[1].value.get<double>(), 1.5);
             EXPECT_EQ(def<Double3>(l, "/main_cam.xformOp:translate").z, 10.0);
         }},
        {"openusd/pxr/usdImaging/usdImagingGL/testenv/testUsdImagingGLUsdLux/usdLux.usda",
         [](const Layer& l) {
             EXPECT_EQ(def<Double3>(l, "/transform/lights/sphereLight.xformOp:translate").x, -5.0);
             EXPECT_EQ(def<Float3>(l, "/transform/cube.xformOp:scale").x, 15.0f);
             EXPECT_EQ(str(prim(l, "/transform/lights/sphereLight")->typeName), "SphereLight");
             EXPECT_TRUE(prim(l, "/transform/lights/sphereLight")->properties.size() == 2u);
         }},
        {"usd-wg-assets/docs/CompositionPuzzles/VariantSetAndLocal1/puzzle_1.usda",
         [](const Layer& l) {
             // variantSelections holds pairs of set name and selection; second is the chosen
             // variant name.
             const PrimArcs& arcs = *prim(l, "/World/Sphere")->arcs;
             ASSERT_EQ(arcs.variantSelections.size(), 1u);
             EXPECT_EQ(str(arcs.variantSelections[0].second), "small");
             EXPECT_EQ(str(arcs.variantSetNames.prepended.at(0)), "size");
             EXPECT_EQ(def<double>(l, "/World/Sphere.radius"), 1.0);
             // A {set=variant} part names the prim spec inside that variant, so each variant's
             // radius is read apart from the prim's own 1.0.
             EXPECT_EQ(def<double>(l, "/World/Sphere{size=large}.radius"), 10.0);
             EXPECT_EQ(def<double>(l, "/World/Sphere{size=medium}.radius"), 5.0);
             EXPECT_EQ(def<double>(l, "/World/Sphere{size=small}.radius"), 2.0);
         }},
        {"usd-wg-assets/test_assets/_common/animated_cube_translation.usda",
         [](const Layer& l) {
             // customLayerData is a Dictionary whose entries are looked up by key, like the layer
             // metadata.
             const Dictionary* data = l.metadata.find("customLayerData")->get<Dictionary>();
             EXPECT_EQ(str(*data->find("copyright")->get<String>()), "Copyright 2022 Apple Inc. All rights reserved.");
             const PropertySpec* translate = at(l, "/World/animatedCube.xformOp:translate");
             EXPECT_EQ(translate->defaultValue.get<Double3>()->x, 0.0);
             ASSERT_EQ(translate->timeSamples.size(), 2u);
             EXPECT_EQ(translate->timeSamples[1].time, 100.0);
             EXPECT_EQ(translate->timeSamples[1].value.get<Double3>()->x, 100.0);
             EXPECT_FLOAT_EQ(def<float>(l, "/World/camera.focalLength"), 218.12926f);
             // The long literal lets the parsed double compare exactly.
             EXPECT_EQ(def<Matrix4d>(l, "/World/camera.xformOp:transform").m[3][2], 1129.0351765518724);
             EXPECT_EQ(token(l, "/World/animatedCube.subdivisionScheme"), "none");
         }},
        {"usd-wg-assets/test_assets/_common/axis.usda",
         [](const Layer& l) {
             EXPECT_EQ(childNames(l, "/World"), (std::vector<std::string>{"X", "Y", "Z"}));
             EXPECT_EQ(def<Float3>(l, "/World/X.xformOp:scale").y, 0.1f);
             EXPECT_EQ(def<Array<Float3>>(l, "/World/Z.primvars:displayColor")[0].z, 1.0f);
             EXPECT_EQ(def<Double3>(l, "/World/Y.xformOp:translate").y, 1.1);
         }},
        {"usd-wg-assets/test_assets/foundation/stage_composition/inherit_and_specialize.usda",
         [](const Layer& l) {
             // specializes and inherits hold plain paths, unlike references and payloads, which
             // pair a path with an asset.
             EXPECT_EQ(str(prim(l, "/World/cubeScene/specializes")->arcs->specializes.explicitItems.at(0).text()),
                       "/World/cubeScene/source");
             EXPECT_EQ(str(prim(l, "/World/cubeScene/inherits")->arcs->inherits.explicitItems.at(0).text()),
                       "/World/cubeScene/source");
             EXPECT_EQ(str(prim(l, "/World/cubeSceneReferenced")->arcs->references.explicitItems.at(0).primPath.text()),
                       "/World/cubeScene");
             EXPECT_EQ(def<Array<Float3>>(l, "/World/cubeSceneReferenced/source.primvars:displayColor")[0].y, 0.8f);
             // A prim declared with no type name keeps an empty typeName.
             EXPECT_EQ(str(prim(l, "/World/cubeSceneReferenced/source")->typeName), "");
         }},
        {"usd-wg-assets/test_assets/foundation/stage_composition/payload/payload_same_folder.usda",
         [](const Layer& l) {
             const Reference& payload = prim(l, "/World")->arcs->payloads.explicitItems.at(0);
             EXPECT_EQ(str(payload.assetPath), "_stage.usda");
             // A payload that names only a file has an empty primPath.
             EXPECT_TRUE(payload.primPath.empty());
             EXPECT_EQ(str(l.defaultPrim()), "World");
         }},
        {"usd-wg-assets/test_assets/foundation/stage_composition/references_prim/reference_prim_in_other_file.usda",
         [](const Layer& l) {
             // References to a missing prim or a missing file are kept as written. The first test
             // expects this file to read with no diagnostics, so reading does not follow them.
             EXPECT_EQ(childNames(l, "/World"), (std::vector<std::string>{"Cube_with_reference", "Cube_invalid_reference",
                                                                          "Cube_invalid_file_reference"}));
             EXPECT_EQ(str(prim(l, "/World/Cube_invalid_file_reference")->arcs->references.explicitItems.at(0).assetPath),
                       "file_does_not_exist.usda");
             // The prim with an invalid reference still keeps its local translate opinion.
             EXPECT_EQ(def<Double3>(l, "/World/Cube_invalid_reference.xformOp:translate").x, 3.0);
         }},
        {"usd-wg-assets/test_assets/foundation/stage_configuration/upAxis/upAxis_Y.usda",
         [](const Layer& l) {
             ASSERT_EQ(l.subLayers.size(), 1u);
             // The sublayer path stays relative, as written, with no resolution against this
             // file's folder.
             EXPECT_EQ(str(l.subLayers[0].assetPath), "../../../_common/axis.usda");
             const Dictionary* data = l.metadata.find("customLayerData")->get<Dictionary>();
             EXPECT_EQ(str(*data->find("copyright")->get<String>()), "Copyright 2022 Apple Inc. All rights reserved.");
             // Only one prim entry is expected, so the sublayer's prims are not merged into this
             // layer.
             EXPECT_EQ(l.prims().size(), 1u);
         }},
        {"usd-wg-assets/test_assets/schemaTests/usdGeom/meshes/5_face/5_face.usda",
         [](const Layer& l) {
             // The counts 4, 4, 4, 4, 4 and 5 add up to 25, which matches the index count checked
             // next.
             EXPECT_EQ(def<Array<int32_t>>(l, "/mesh.faceVertexCounts").toVector(), (std::vector<int32_t>{4, 4, 4, 4, 4, 5}));
             EXPECT_EQ(def<Array<int32_t>>(l, "/mesh.faceVertexIndices").size(), 25u);
             EXPECT_EQ(def<Array<Float3>>(l, "/mesh.points")[8].x, 0.7f);
         }},
        {"usd-wg-assets/test_assets/schemaTests/usdGeom/meshes/mixed_faceVertexCounts/mixed.usda",
         [](const Layer& l) {
             EXPECT_EQ(def<Array<int32_t>>(l, "/mesh.faceVertexCounts").size(), 11u);
             EXPECT_EQ(def<Array<int32_t>>(l, "/mesh.faceVertexIndices").size(), 34u);
         }},
        {"usd-wg-assets/test_assets/schemaTests/usdGeom/meshes/normals_types/normalsTypes.usda",
         [](const Layer& l) {
             EXPECT_EQ(childNames(l, "/World").size(), 17u);
             // Here normals is int-typed and read as int32_t; the neighbouring checks read other
             // children's normals as the type each one declares.
             EXPECT_EQ(def<int32_t>(l, "/World/int.normals"), 7);
             EXPECT_EQ(def<Array<double>>(l, "/World/doubleArray.normals").size(), 24u);
             EXPECT_EQ(str(at(l, "/World/point3dArray.normals")->typeName), "point3d[]");
             EXPECT_EQ(def<Array<Double3>>(l, "/World/normal3dArray.normals")[4].y, 1.0);
             EXPECT_EQ(str(at(l, "/World/color3fArray.normals")->metadata.find("interpolation")->get<Token>()->text),
                       "faceVarying");
             EXPECT_EQ(def<Float3>(l, "/World/normal3f.normals").z, 1.0f);
         }},
        {"usd-wg-assets/test_assets/schemaTests/usdGeom/meshes/subdiv_loop_triangles/subdiv_loop_triangles.usda",
         [](const Layer& l) {
             EXPECT_EQ(token(l, "/mesh.subdivisionScheme"), "loop");
             EXPECT_EQ(def<Array<int32_t>>(l, "/mesh.faceVertexCounts").size(), 12u);
         }},
        {"usd-wg-assets/test_assets/schemaTests/usdGeom/primitives/all_primitives.usda",
         [](const Layer& l) {
             EXPECT_EQ(def<double>(l, "/World/Capsule.radius"), 0.5);
             EXPECT_EQ(def<double>(l, "/World/Capsule.height"), 1.0);
             EXPECT_EQ(token(l, "/World/Cylinder.axis"), "Z");
             EXPECT_EQ(def<double>(l, "/World/Cube.size"), 2.0);
             EXPECT_EQ(def<Double3>(l, "/World/Sphere.xformOp:translate").x, 8.0);
             EXPECT_EQ(str(prim(l, "/World/Cone")->typeName), "Cone");
         }},
        {"usd-wg-assets/test_assets/schemaTests/usdGeom/transforms/complex_transform.usda",
         [](const Layer& l) {
             // An over prim keeps Specifier::Over, and its reference's relative asset path is
             // stored unchanged.
             EXPECT_EQ(prim(l, "/World/axis")->specifier, Specifier::Over);
             EXPECT_EQ(str(prim(l, "/World/axis")->arcs->references.explicitItems.at(0).assetPath),
                       "../../../_common/axis.usda");
             Array<Token> order = def<Array<Token>>(l, "/World/mesh.xformOpOrder");
             ASSERT_EQ(order.size(), 12u);
             // The !invert! prefix stays part of the token text; it is not parsed off.
             EXPECT_EQ(str(order[5].text), "!invert!xformOp:translate:rotatePivot");
             // Op names may carry a suffix after the op type, such as :shear or :rotateOffset, and
             // they are looked up in full.
             EXPECT_EQ(def<Matrix4d>(l, "/World/mesh.xformOp:transform:shear").m[0][1], 0.5);
             EXPECT_EQ(def<Float3>(l, "/World/mesh.xformOp:rotateXYZ:rotateOffset").z, 12.0f);
         }},
    };
    return cases;
}

// At least 20 files must be found, so an empty or misplaced fixtures folder fails here instead of
// passing with nothing checked.
TEST(UsdFixtures, EveryTextLayerReadsWithoutDiagnostics) {
    USD_REQUIRE_FIXTURES();
    std::vector<std::string> files = allTextLayers();
    EXPECT_GE(files.size(), 20u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        // Each file gets its own QuietDiagnostics, so the error and warning lists checked below
        // belong to this file alone.
        QuietDiagnostics quiet;
        auto layer = Layer::open(String(file.c_str()), quiet.diagnostics);
        EXPECT_NE(layer, nullptr);
        // The first error text is streamed into the failure message to show what went wrong.
        EXPECT_TRUE(quiet.sink.errors.empty()) << (quiet.sink.errors.empty() ? "" : quiet.sink.errors[0]);
        EXPECT_TRUE(quiet.sink.warnings.empty());
    }
}

TEST(UsdFixtures, TextLayersHoldWhatTheFilesSay) {
    USD_REQUIRE_FIXTURES();
    // Every text layer of the folder has a row here.
    EXPECT_EQ(fixtureCases().size() + 2, allTextLayers().size());  // the two _stage.usda files are read above
    // ASSERT_NE ends the whole test at the first file that fails to open, so no row's check ever
    // runs on a null layer.
    for (const FixtureCase& row : fixtureCases()) {
        SCOPED_TRACE(row.file);
        QuietDiagnostics quiet;
        // Row paths are relative, so each is joined to fixturesDir with a slash.
        std::string path = fixturesDir() + "/" + row.file;
        auto layer = Layer::open(String(path.c_str()), quiet.diagnostics);
        ASSERT_NE(layer, nullptr);
        row.check(*layer);
    }
}

}  // namespace
}  // namespace zr::usd::test
