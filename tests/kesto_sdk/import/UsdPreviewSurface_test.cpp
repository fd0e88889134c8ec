// Preview surfaces as material nodes: one small material per translation rule (defaults, thin
// glass, sheets, thresholds, opacity, glass by name, clear coat, quick, emitter, PBR, spectrum
// tables), then the rules that wire texture channels (r/g/b and their inverses, specular
// workflow, clear coat, normal and bump maps), checked node by node.

#include "tests/kesto_sdk/import/UsdMaterialTestSupport.h"

namespace zr::kesto_sdk::test {
namespace {

using UsdPreviewSurfaces = UsdMaterialTest;

// Each test writes several Material prims through `materialPrim`, imports them in one pass, and
// reads the node made for each surface at "<material>/S", along with helper nodes found by suffix
// such as "_sop" and "_spd". `real`, `text` and `at` read a node's values, and `feed` gives the
// "node.output" connected to an input, an empty string where nothing is. Fractions authored in 0
// to 1 are expected back as percentages, so a roughness of 0.25 reads 25. The texture tests skip
// when texture shaders make no nodes, since all their checks follow those connections.
TEST_F(UsdPreviewSurfaces, UberRulesOnePerMaterial) {
    importBody(materialPrim("Plain", "") +
               materialPrim("ThinGlass", R"(
        float inputs:opacity = 0.05
        color3f inputs:diffuseColor = (0, 0, 0)
        float inputs:metallic = 0
        float inputs:ior = 1.5
        float inputs:roughness = 0.05)") +
               materialPrim("NotThin", R"(
        float inputs:opacity = 0.05
        color3f inputs:diffuseColor = (0, 0, 0)
        float inputs:roughness = 0.2)") +
               materialPrim("Sheet", R"(
        custom token kesto:type = "Sheet "
        float inputs:opacity = 0.3
        float inputs:roughness = 0.7)") +
               materialPrim("Threshold", R"(
        float inputs:opacity = 0.8
        float inputs:opacityThreshold = 0.5)") +
               materialPrim("Opacity", "        float inputs:opacity = 0.4") +
               materialPrim("OwnOpacity", R"(
        float inputs:kesto:opacity = 0.25
        float inputs:opacity = 0.9)") +
               materialPrim("Values", R"(
        color3f inputs:diffuseColor = (0.5, 0.25, 1)
        float inputs:metallic = 0.7
        float inputs:roughness = 0.25
        float inputs:ior = 1.33
        float inputs:displacement = 0.5
        custom int kesto:dispersion = 1
        float inputs:kesto:abbe = 40)") +
               materialPrim("Coat", R"(
        float inputs:clearcoat = 0.6
        float inputs:clearcoatRoughness = 0.2)") +
               materialPrim("WindowGLASSpane", "        float inputs:roughness = 0.4") +
               materialPrim("SheetGlass", "        custom token kesto:type = \"sheet\""));

    // Plain authors no inputs, so these are the values the rules write on their own: a 0.18 base
    // colour, 50 for each roughness, full opacity, a specular weight of 1 and both subsurface
    // values at 3.
    const Node plain = nodeOf("/Plain/S");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain.type(), "uber");
    EXPECT_EQ(plain.displayName(), "Plain");
    EXPECT_EQ(at(plain, "base.color").asRgba(false).r, double(0.18f));
    EXPECT_EQ(real(plain, "base.metallicRoughness"), 50.0);
    EXPECT_EQ(real(plain, "specular.roughness"), 50.0);
    EXPECT_EQ(real(plain, "transmission.roughness"), 50.0);
    EXPECT_EQ(real(plain, "opacity"), 100.0);
    EXPECT_EQ(real(plain, "specular.weight"), 1.0);
    EXPECT_EQ(real(plain, "subsurface.scale"), 3.0);
    EXPECT_EQ(real(plain, "subsurface.anisotropy"), 3.0);
    EXPECT_EQ(text(plain, "thinMedium.substrate"), "enabled");
    EXPECT_EQ(text(plain, "thinFilm.applyTo"), "both");
    EXPECT_EQ(real(plain, "transmission.weight"), 0.0);
    EXPECT_EQ(feed(plain, "base.color"), "");
    EXPECT_EQ(feed(plain, "opacity"), "");

    // ThinGlass authors opacity 0.05, a black diffuse, metallic 0, ior 1.5 and roughness 0.05;
    // with these the substrate is disabled and both roughnesses are zeroed.
    const Node thin = nodeOf("/ThinGlass/S");
    ASSERT_TRUE(thin);
    EXPECT_EQ(text(thin, "thinMedium.substrate"), "disabled");
    EXPECT_EQ(real(thin, "base.metallicRoughness"), 0.0);
    EXPECT_EQ(real(thin, "specular.roughness"), 0.0);
    EXPECT_EQ(real(thin, "opacity"), 100.0) << "thin glass leaves opacity alone";

    // Too rough for thin glass: the ordinary opacity rule applies.
    const Node notThin = nodeOf("/NotThin/S");
    EXPECT_EQ(text(notThin, "thinMedium.substrate"), "enabled");
    // Opacity 0.05 reads as 5 percent, and roughness 0.2 as 20.
    EXPECT_NEAR(real(notThin, "opacity"), 5.0, 1e-5);
    EXPECT_NEAR(real(notThin, "base.metallicRoughness"), 20.0, 1e-5);

    // A kesto:type of "Sheet " matches sheet despite its capital and trailing space, and the sheet
    // keeps full opacity although 0.3 is authored.
    const Node sheet = nodeOf("/Sheet/S");
    EXPECT_EQ(text(sheet, "thinMedium.substrate"), "disabled");
    EXPECT_EQ(real(sheet, "specular.roughness"), 0.0);
    EXPECT_EQ(real(sheet, "opacity"), 100.0);

    const Node threshold = nodeOf("/Threshold/S");
    // The threshold becomes its own scalarOp node, with the suffix "_sop" and the material's
    // label, comparing the opacity 0.8 (valueA) against 0.5 (valueB).
    const Node op = nodeOf("/Threshold/S", "_sop");
    ASSERT_TRUE(op);
    EXPECT_EQ(op.type(), "scalarOp");
    EXPECT_EQ(op.displayName(), "Threshold");
    EXPECT_EQ(text(op, "operation"), "thresholdValue");
    EXPECT_EQ(real(op, "valueB"), 0.5);
    EXPECT_NEAR(real(op, "valueA"), 0.8, 1e-6);
    EXPECT_NEAR(real(threshold, "opacity"), 80.0, 1e-5);
    // The surface keeps 80 as its own value but is fed by the op's output.
    EXPECT_EQ(feed(threshold, "opacity"), op.name().buf() + std::string(".outValue"));

    EXPECT_NEAR(real(nodeOf("/Opacity/S"), "opacity"), 40.0, 1e-5);
    // The kesto opacity of 0.25 is used in place of the standard opacity of 0.9.
    EXPECT_EQ(real(nodeOf("/OwnOpacity/S"), "opacity"), 25.0);

    // The one diffuse colour (0.5, 0.25, 1) goes to the base, transmission, subsurface and
    // thin-medium colours, and the ior 1.33 goes to both specular and transmission.
    const Node values = nodeOf("/Values/S");
    const math::Rgba color = at(values, "base.color").asRgba(false);
    EXPECT_EQ(color.g, 0.25);
    EXPECT_EQ(color.a, 1.0);
    EXPECT_EQ(at(values, "transmission.color").asRgba(false).b, 1.0);
    EXPECT_EQ(at(values, "subsurface.radius").asRgba(false).r, 0.5);
    EXPECT_EQ(at(values, "thinMedium.scattering").asRgba(false).g, 0.25);
    EXPECT_NEAR(real(values, "base.metallic"), 0.7, 1e-6);
    EXPECT_EQ(real(values, "base.metallicRoughness"), 25.0);
    EXPECT_NEAR(real(values, "specular.ior"), 1.33, 1e-6);
    EXPECT_NEAR(real(values, "transmission.ior"), 1.33, 1e-6);
    EXPECT_TRUE(at(values, "transmission.dispersion").asBool(false));
    EXPECT_EQ(real(values, "transmission.abbe"), 40.0);
    EXPECT_EQ(real(values, "specular.weight"), 1.0);

    const Node coat = nodeOf("/Coat/S");
    // Clear coat 0.6 becomes the specular weight and its roughness 0.2 the specular roughness of
    // 20, while the base roughness keeps its default of 50.
    EXPECT_NEAR(real(coat, "specular.weight"), 0.6, 1e-6);
    EXPECT_NEAR(real(coat, "specular.roughness"), 20.0, 1e-5);
    EXPECT_EQ(real(coat, "base.metallicRoughness"), 50.0);

    // "glass" anywhere in the label, in any case, makes a transmissive material...
    const Node glass = nodeOf("/WindowGLASSpane/S");
    EXPECT_EQ(real(glass, "transmission.weight"), 1.0);
    EXPECT_EQ(real(glass, "transmission.roughness"), 0.0);
    EXPECT_EQ(real(glass, "specular.weight"), 0.0);
    EXPECT_EQ(real(glass, "base.metallic"), 0.0);
    // The authored roughness 0.4 reaches the specular layer only; transmission stays at roughness
    // 0.
    EXPECT_NEAR(real(glass, "specular.roughness"), 40.0, 1e-5);
    // ... unless it is a sheet.
    EXPECT_EQ(real(nodeOf("/SheetGlass/S"), "transmission.weight"), 0.0);
    // All eleven material prims produce uber nodes, including the thin, sheet and glass ones.
    EXPECT_EQ(count("uber"), 11u);
}

TEST_F(UsdPreviewSurfaces, QuickEmitterAndPbrKinds) {
    importBody(materialPrim("Quick", R"(
        custom token kesto:type = " Quick "
        custom token kesto:quick:type = "Metal"
        custom token kesto:quick:gemType = "ruby"
        custom float kesto:quick:specularity = 0.75
        custom float kesto:quick:translucence = 0.5
        custom float kesto:quick:anisotropy = 0.2
        custom float kesto:quick:rotation = 0.25
        custom float kesto:quick:depth = 7
        color3f inputs:diffuseColor = (0.1, 0.2, 0.3)
        color3f inputs:emissiveColor = (1, 1, 0)
        float inputs:roughness = 0.3
        float inputs:ior = 2
        float inputs:opacity = 0.5)") +
               materialPrim("QuickLight", R"(
        custom token inputs:kesto:type = "quick"
        custom token kesto:quick:type = "emitter"
        custom token kesto:quick:emitterUnit = "Watts"
        custom float kesto:quick:emitterEnergy = 60
        custom float2[] kesto:quick:emitterSpd = [(400, 0.5), (500, 1), (600, 0.25)]
        color3f inputs:diffuseColor = (0.1, 0.2, 0.3)
        color3f inputs:emissiveColor = (1, 1, 0))") +
               materialPrim("Glassy", R"(
        custom token kesto:type = "quick"
        custom token kesto:quick:type = "archGlass"
        custom token kesto:quick:gemType = " SAPPHIRE ")") +
               materialPrim("Lamp", R"(
        custom token kesto:type = "emitter"
        color3f inputs:emissiveColor = (1, 0.5, 0.25)
        float inputs:opacity = 0.5)") +
               materialPrim("Scanned", R"(
        custom token kesto:type = "PBR"
        custom token kesto:pbr:path = " /textures/Wood_Set.zip ")"));

    // " Quick ", with spaces and a capital, still selects the quick material, and "Metal" is
    // stored in the enumeration's spelling, "metal".
    const Node quick = nodeOf("/Quick/S");
    ASSERT_TRUE(quick);
    EXPECT_EQ(quick.type(), "quickMaterial");
    EXPECT_EQ(text(quick, "type"), "metal");
    EXPECT_EQ(text(quick, "gemType"), "ruby");
    // Roughness and anisotropy are fractions read as percentages (0.3 reads 30, 0.2 reads 20), and
    // the rotation 0.25 reads 90, a quarter of 360.
    EXPECT_NEAR(real(quick, "roughness"), 30.0, 1e-5);
    EXPECT_EQ(real(quick, "specularity"), 0.75);
    EXPECT_EQ(real(quick, "translucence"), 0.5);
    EXPECT_NEAR(real(quick, "metalAnisotropy"), 20.0, 1e-5);
    EXPECT_EQ(real(quick, "metalRotation"), 90.0);
    // The single ior of 2 fills every ior field of the quick node, and the depth of 7 fills both
    // the glass and the liquid depth.
    for (const char* ior : {"glassIor", "gemIor", "archGlassIor", "liquidIor"}) EXPECT_EQ(real(quick, ior), 2.0) << ior;
    EXPECT_EQ(real(quick, "glassDepth"), 7.0);
    EXPECT_EQ(real(quick, "liquidDepth"), 7.0);
    // No emitter unit or energy is authored for this material, and the node holds lumen and 1000.
    EXPECT_EQ(text(quick, "emitterUnit"), "lumen");
    EXPECT_EQ(real(quick, "emitterEnergy"), 1000.0);
    EXPECT_EQ(real(quick, "opacity"), 50.0);
    // Not an emitter: the diffuse colour, though an emissive one is authored.
    EXPECT_NEAR(at(quick, "color").asRgba(false).b, 0.3, 1e-6);
    // Without the emitter type, no SPD node is made from the emissive colour.
    EXPECT_FALSE(nodeOf("/Quick/S", "_spd"));

    // Words match the enumerations ignoring case and keep the enumerations' own spelling.
    const Node glassy = nodeOf("/Glassy/S");
    ASSERT_TRUE(glassy);
    EXPECT_EQ(text(glassy, "type"), "archGlass");
    EXPECT_EQ(text(glassy, "gemType"), "sapphire");
    EXPECT_FALSE(logged(log, LogType::Warning, "non-existent enum value"));

    // Here the kesto:type is authored under the inputs: namespace, and it still selects the quick
    // material.
    const Node light = nodeOf("/QuickLight/S");
    ASSERT_TRUE(light);
    EXPECT_EQ(light.type(), "quickMaterial");
    EXPECT_EQ(text(light, "emitterUnit"), "watts");
    EXPECT_EQ(real(light, "emitterEnergy"), 60.0);
    EXPECT_EQ(at(light, "color").asRgba(false).g, 1.0);
    // The three (wavelength, value) pairs become a tab-separated data table headed by the unit,
    // and this SPD node feeds the colour.
    const Node spd = nodeOf("/QuickLight/S", "_spd");
    ASSERT_TRUE(spd);
    EXPECT_EQ(spd.type(), "spd");
    EXPECT_EQ(spd.displayName(), "QuickLight SPD");
    EXPECT_EQ(text(spd, "type"), "data");
    EXPECT_EQ(text(spd, "data"), "wl\twatts\n400\t0.5\n500\t1\n600\t0.25");
    EXPECT_EQ(feed(light, "color"), spd.name().buf() + std::string(".outColor"));

    const Node lamp = nodeOf("/Lamp/S");
    ASSERT_TRUE(lamp);
    EXPECT_EQ(lamp.type(), "emitter");
    // The lamp's colour is the emissive one, and its opacity of 0.5 reads 50.
    EXPECT_EQ(at(lamp, "color").asRgba(false).b, 0.25);
    EXPECT_EQ(real(lamp, "opacity"), 50.0);

    const Node scanned = nodeOf("/Scanned/S");
    ASSERT_TRUE(scanned);
    EXPECT_EQ(scanned.type(), "pbr");
    // The path is trimmed; its case is kept for the file system.
    EXPECT_TRUE(scanned.asPath().endsWith(String("Wood_Set.zip"))) << scanned.asPath().buf();
    // None of these five material kinds made an uber node.
    EXPECT_EQ(count("uber"), 0u);
}

TEST_F(UsdPreviewSurfaces, SpectralTypesGoToTheSpectralReader) {
    importBody(materialPrim("Metal", R"(
        custom token sg:type = " CONDUCTOR "
        color3f inputs:diffuseColor = (0.5, 0.25, 0.125)
        float inputs:roughness = 0.2)") +
               materialPrim("Crystal", R"(
        custom token sg:type = "dielectric"
        custom int kesto:dispersion = 1
        custom float kesto:abbe = 30
        float inputs:opacity = 0.05)"));
    // The spectral nodes replace the preview-surface mapping whole.
    EXPECT_EQ(count("uber"), 0u);
    // " CONDUCTOR " is trimmed and matched ignoring case; the diffuse colour becomes the
    // reflectance, and the roughness 0.2 reads 20.
    const Node metal = nodeOf("/Metal/S");
    ASSERT_TRUE(metal);
    EXPECT_EQ(metal.type(), "conductor");
    EXPECT_EQ(metal.displayName(), "Metal");
    EXPECT_EQ(at(metal, "reflectance").asRgba(false).g, 0.25);
    EXPECT_NEAR(real(metal, "roughness"), 20.0, 1e-5);
    const Node crystal = nodeOf("/Crystal/S");
    ASSERT_TRUE(crystal);
    EXPECT_EQ(crystal.type(), "dielectric");
    EXPECT_TRUE(at(crystal, "dispersion").asBool(false));
    // The dielectric takes its dispersion flag and abbe number from the kesto attributes.
    EXPECT_EQ(real(crystal, "abbe"), 30.0);
}

// ---- Texture channels ----

TEST_F(UsdPreviewSurfaces, ChannelsPickTheTexturesOutputs) {
    importBody(materialPrim("Chan", R"(
        color3f inputs:diffuseColor.connect = </Chan/Color.outputs:rgb>
        float inputs:metallic.connect = </Chan/Mask.outputs:b>
        float inputs:roughness.connect = </Chan/Mask.outputs:G>
        float inputs:occlusion.connect = </Chan/Mask.outputs:r>)",
                            textureShader("Color", "color.png") + textureShader("Mask", "mask.png")));
    const Node uber = nodeOf("/Chan/S");
    const Node color = nodeOf("/Chan/Color");
    const Node mask = nodeOf("/Chan/Mask");
    ASSERT_TRUE(uber);
    // Without texture nodes there is nothing to feed, so the rest of the test is skipped rather
    // than failed.
    if (!color) GTEST_SKIP() << "texture shaders make no nodes in this build";
    const std::string c = color.name().buf(), m = mask.name().buf();
    EXPECT_EQ(feed(uber, "base.color"), c + ".outColor");
    EXPECT_EQ(feed(uber, "transmission.color"), c + ".outColor");
    EXPECT_EQ(feed(uber, "subsurface.radius"), c + ".outColor");
    // Nothing feeds opacity, so the colour texture's alpha does.
    EXPECT_EQ(feed(uber, "opacity"), c + ".outAlpha");
    // Metallic from the b channel also drives the specular weight, through the inverted b output.
    EXPECT_EQ(feed(uber, "base.metallic"), m + ".outB");
    EXPECT_EQ(feed(uber, "specular.weight"), m + ".outBInv");
    // Channel names are compared ignoring case.
    EXPECT_EQ(feed(uber, "base.metallicRoughness"), m + ".outG");
    EXPECT_EQ(feed(uber, "specular.roughness"), m + ".outG");
    EXPECT_EQ(feed(uber, "transmission.roughness"), m + ".outG");
    // Occlusion from the r channel goes to the base weight.
    EXPECT_EQ(feed(uber, "base.weight"), m + ".outR");
}

TEST_F(UsdPreviewSurfaces, SpecularWorkflowAndClearCoatRewire) {
    importBody(materialPrim("SpecularFlow", R"(
        int inputs:useSpecularWorkflow = 1
        color3f inputs:specularColor.connect = </SpecularFlow/Tex.outputs:rgb>
        float inputs:metallic.connect = </SpecularFlow/Tex.outputs:r>
        float inputs:roughness.connect = </SpecularFlow/Tex.outputs:g>)",
                            textureShader("Tex", "specular.png")) +
               materialPrim("Coat", R"(
        float inputs:metallic.connect = </Coat/Tex.outputs:r>
        float inputs:roughness.connect = </Coat/Tex.outputs:g>
        float inputs:clearcoat = 0.5)",
                            textureShader("Tex", "coat.png")) +
               materialPrim("CoatMap", R"(
        float inputs:clearcoat.connect = </CoatMap/Tex.outputs:b>
        float inputs:clearcoatRoughness.connect = </CoatMap/Tex.outputs:a>)",
                            textureShader("Tex", "coatmap.png")));
    const Node tex = nodeOf("/SpecularFlow/Tex");
    if (!tex) GTEST_SKIP() << "texture shaders make no nodes in this build";
    const Node surface = nodeOf("/SpecularFlow/S");
    // With the specular workflow on, the metallic and metallic-roughness feeds are dropped; the
    // specular colour feeds the specular weight through its average, and g feeds the specular
    // roughness.
    EXPECT_EQ(feed(surface, "base.metallic"), "");
    EXPECT_EQ(feed(surface, "base.metallicRoughness"), "");
    EXPECT_EQ(feed(surface, "specular.weight"), tex.name().buf() + std::string(".outAverage"));
    EXPECT_EQ(feed(surface, "specular.roughness"), tex.name().buf() + std::string(".outG"));

    // An unconnected clear coat replaces the inverted metallic and the roughness connections.
    const Node coat = nodeOf("/Coat/S");
    const std::string coatTex = nodeOf("/Coat/Tex").name().buf();
    EXPECT_EQ(feed(coat, "base.metallic"), coatTex + ".outR");
    EXPECT_EQ(feed(coat, "specular.weight"), "");
    EXPECT_EQ(real(coat, "specular.weight"), 0.5);
    EXPECT_EQ(feed(coat, "specular.roughness"), "");
    // The clear coat of 0.5 is written as the specular weight. With no coat roughness authored,
    // the roughness reads 1, the preview surface's default of 0.01 as a percentage.
    EXPECT_NEAR(real(coat, "specular.roughness"), 1.0, 1e-5);

    const Node coatMap = nodeOf("/CoatMap/S");
    const std::string mapTex = nodeOf("/CoatMap/Tex").name().buf();
    // The coat weight from b is fed straight in, while the coat roughness connected to alpha is
    // fed from the texture's average output.
    EXPECT_EQ(feed(coatMap, "specular.weight"), mapTex + ".outB");
    EXPECT_EQ(feed(coatMap, "specular.roughness"), mapTex + ".outAverage");
}

TEST_F(UsdPreviewSurfaces, NormalAndBumpMapsFeedTheNormal) {
    importBody(materialPrim("Both", R"(
        normal3f inputs:normal.connect = </Both/Nrm.outputs:rgb>
        float inputs:displacement.connect = </Both/Bump.outputs:r>)",
                            textureShader("Nrm", "n_gl_.png") + textureShader("Bump", "h.png")) +
               materialPrim("BumpOnly", "        float inputs:displacement.connect = </BumpOnly/Bump.outputs:rgb>",
                            textureShader("Bump", "h.png")) +
               materialPrim("Glassy", R"(
        custom token kesto:type = "quick"
        custom token kesto:quick:type = "archGlass"
        custom token kesto:quick:gemType = " SAPPHIRE ")") +
               materialPrim("Lamp", R"(
        custom token kesto:type = "emitter"
        normal3f inputs:normal.connect = </Lamp/Nrm.outputs:rgb>)",
                            textureShader("Nrm", "n.png")));
    const Node normalMap = nodeOf("/Both/Nrm");
    if (!normalMap) GTEST_SKIP() << "texture shaders make no nodes in this build";
    // A texture on the normal input becomes a normalMap node, and one on displacement a bumpMap
    // node, each found under its shader prim's path.
    EXPECT_EQ(normalMap.type(), "normalMap");
    const Node bump = nodeOf("/Both/Bump");
    EXPECT_EQ(bump.type(), "bumpMap");
    const Node both = nodeOf("/Both/S");
    EXPECT_EQ(feed(both, "normal"), normalMap.name().buf() + std::string(".outNormal"));
    // With both present, the bump map feeds the normal map's own normal, and the surface is fed by
    // the normal map.
    EXPECT_EQ(feed(normalMap, "normal"), bump.name().buf() + std::string(".outR"));

    const Node bumpOnly = nodeOf("/BumpOnly/S");
    // On its own, an rgb bump map feeds the surface normal through its average output.
    EXPECT_EQ(feed(bumpOnly, "normal"), nodeOf("/BumpOnly/Bump").name().buf() + std::string(".outAverage"));

    // Emitters take normal maps too.
    EXPECT_EQ(feed(nodeOf("/Lamp/S"), "normal"), nodeOf("/Lamp/Nrm").name().buf() + std::string(".outNormal"));
}

TEST_F(UsdPreviewSurfaces, OpacityFromATextureSkipsThinGlass) {
    importBody(materialPrim("Leaf", R"(
        float inputs:opacity.connect = </Leaf/Tex.outputs:a>
        float inputs:opacityThreshold = 0.5
        color3f inputs:diffuseColor.connect = </Leaf/Tex.outputs:rgb>)",
                            textureShader("Tex", "leaf.png")));
    const Node tex = nodeOf("/Leaf/Tex");
    if (!tex) GTEST_SKIP() << "texture shaders make no nodes in this build";
    // With opacity connected to a texture's alpha and a threshold authored, the "_sop" op is still
    // made, and its valueA is fed by that alpha instead of holding a number.
    const Node op = nodeOf("/Leaf/S", "_sop");
    ASSERT_TRUE(op);
    EXPECT_EQ(feed(op, "valueA"), tex.name().buf() + std::string(".outAlpha"));
    EXPECT_EQ(feed(nodeOf("/Leaf/S"), "opacity"), op.name().buf() + std::string(".outValue"));
}

}  // namespace
}  // namespace zr::kesto_sdk::test
