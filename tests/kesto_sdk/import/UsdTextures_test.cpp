// Texture and 2D transform shaders: the texture node type by the input it feeds, its path,
// label, colour space and border, the wrap texform, and UV transforms reached through "st".

#include <memory>

#include "kesto_sdk/import/UsdNaming.h"
#include "tests/kesto_sdk/import/UsdTestSupport.h"

namespace zr::kesto_sdk::test {
namespace {

// Tests how UsdImporter turns UsdUVTexture and UsdTransform2d shaders into texture and texform
// nodes. The fixture writes a stage into the scratch folder with placeholder texture files beside
// it, opens it into reader->stage with quiet diagnostics, and then calls readUvTexture,
// readTransform2d or translateShaderNetwork directly on prims instead of running a whole import.
// The resulting nodes are looked up in scene either by the name passed in or by the CID of the
// prim's path key. TearDown resets the reader before the base class tears down the scene and the
// folder.
class UsdTextures : public UsdImportTest {
protected:
    void TearDown() override {
        reader.reset();
        UsdImportTest::TearDown();
    }

    /// Opens the stage of `body` written as "s.usda" in the scratch folder, with an empty file
    /// for each of `textures` beside it.
    void open(const std::string& body, std::initializer_list<const char*> textures = {}) {
        // Files must exist before the stage is opened: a missing file leaves the texture with an
        // empty path, as the empty-file test shows.
        for (const char* texture : textures) write(texture, "x");
        const std::string path = stage("s.usda", body);
        usd::Diagnostics quiet;
        quiet.setQuiet(true);
        // The importer is only constructed here; the stage is assigned by hand on the next line,
        // so each test can drive one reader method at a time.
        reader = std::make_unique<impl::UsdImporter>(String(path.c_str()), scene, result, nullptr, false);
        reader->stage = usd::Stage::open(String(path.c_str()), quiet);
        ASSERT_TRUE(reader->stage);
    }
    usd::Prim prim(const std::string& path) const {
        return reader->stage->primAt(usd::Path::parse(String(path.c_str())));
    }
    /// The node the texture shader at `path` becomes for a consumer's input `inputName`, named
    /// `nodeName`, in the material "/Mat".
    Node texture(const std::string& path, const char* inputName, const char* nodeName = "tex") {
        // An empty usd::Prim fills the second prim argument in every call here, and "Mat" is the
        // label that shows up in display names such as "Mat (wood.png)".
        return reader->readUvTexture(prim("/Mat"), usd::Prim(), prim(path), String(inputName), String(nodeName),
                                     String("Mat"));
    }
    /// The name the network translation gives the nodes of the shader at `path`.
    String shaderNodeName(const std::string& path) const {
        // This is the same key, the root name plus the prim path turned into a CID, that
        // translateShaderNetwork names its nodes by, as the dispatch test checks.
        return impl::primPathKey(reader->rootName, prim(path)).toSimpleCID("unnamed");
    }
    /// The path the library gives a texture file `name` beside the stage.
    std::string besideStage(const std::string& name) const { return lexicalPath(dir() + "/" + name); }

    // Owned here and reset in TearDown, so the importer is gone before the base class tears down
    // the scene it was built with.
    std::unique_ptr<impl::UsdImporter> reader;
};

// `inputs` must carry its own indentation and trailing newline, since it is pasted between the id
// line and the output line unchanged.
std::string textureShader(const std::string& name, const std::string& inputs) {
    return "    def Shader \"" + name + "\" {\n        uniform token info:id = \"UsdUVTexture\"\n" + inputs +
           "        float3 outputs:rgb\n    }\n";
}

// A texform is made only when neither axis repeats: repeat or useMetadata on either axis, or no
// wrap authored at all, leaves uvCoord unconnected. Clamp and black both turn wrapping off, and
// mirror also sets the mirror flag of its axis.
TEST_F(UsdTextures, WrapModesThatTheTextureCannotRepeatGetATexform) {
    const struct {
        const char* shader;
        const char* wrapS;  // null: not authored
        const char* wrapT;
        bool texform;
        bool mirrorU, mirrorV;
    } rows[] = {
        {"ClampClamp", "clamp", "clamp", true, false, false},
        {"BlackClamp", "black", "clamp", true, false, false},
        {"MirrorClamp", "mirror", "clamp", true, true, false},
        {"MirrorMirror", "mirror", "mirror", true, true, true},
        {"RepeatClamp", "repeat", "clamp", false, false, false},
        {"ClampRepeat", "clamp", "repeat", false, false, false},
        {"MetadataClamp", "useMetadata", "clamp", false, false, false},
        {"Unauthored", nullptr, nullptr, false, false, false},
    };
    // All rows share one material so a single stage serves every case; shader names double as node
    // names, so each texform is found as the name plus _xf.
    std::string body = "def Material \"Mat\" {\n";
    for (const auto& row : rows) {
        std::string inputs = "        asset inputs:file = @tex/wood.png@\n";
        if (row.wrapS) inputs += std::string("        token inputs:wrapS = \"") + row.wrapS + "\"\n";
        if (row.wrapT) inputs += std::string("        token inputs:wrapT = \"") + row.wrapT + "\"\n";
        body += textureShader(row.shader, inputs);
    }
    open(body + "}\n", {"tex/wood.png"});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shader);
        const Node tex = texture(std::string("/Mat/") + row.shader, "diffuseColor", row.shader);
        ASSERT_TRUE(tex);
        const Node xf = scene.findNode(String(row.shader) + "_xf");
        EXPECT_EQ(bool(xf), row.texform);
        if (!row.texform) {
            EXPECT_FALSE(member(tex, "uvCoord").connected());
            continue;
        }
        ASSERT_TRUE(xf);
        EXPECT_EQ(xf.type(), "texform");
        EXPECT_EQ(xf.displayName(), "Mat (texform)");
        // wrapU and wrapV stay off on every texform made here, because each such row clamps,
        // blacks or mirrors both axes.
        EXPECT_FALSE(member(xf, "wrapU").asBool());
        EXPECT_FALSE(member(xf, "wrapV").asBool());
        EXPECT_EQ(member(xf, "mirrorU").asBool(), row.mirrorU);
        EXPECT_EQ(member(xf, "mirrorV").asBool(), row.mirrorV);
        // The texform only works when the texture reads its coordinates.
        EXPECT_EQ(feederOf(tex, "uvCoord").impl(), xf.impl());
        // The texture reads its coordinates from the texform's outUV output, not from any other
        // output it may have.
        EXPECT_EQ(feederOutputOf(tex, "uvCoord"), "outUV");
    }
}

// The consumer's input name picks the node type: normal gives a normalMap with strength 1,
// displacement a bumpMap with strength 0.5, and other inputs a plain fileTexture. The maps use
// bicubic interpolation and the plain textures bilinear.
TEST_F(UsdTextures, TheConsumersInputChoosesTheTextureType) {
    open("def Material \"Mat\" {\n" +
             textureShader("Tex", "        asset inputs:file = @tex/wood.png@\n") + "}\n",
         {"tex/wood.png"});
    const struct {
        const char* input;
        const char* nodeName;
        const char* type;
        double strength;  // 0: the type has none
        const char* interpolation;
    } rows[] = {
        {"diffuseColor", "asColor", "fileTexture", 0.0, "bilinear"},
        {"roughness", "asRoughness", "fileTexture", 0.0, "bilinear"},
        {"normal", "asNormal", "normalMap", 1.0, "bicubic"},
        {"displacement", "asBump", "bumpMap", 0.5, "bicubic"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        const Node tex = texture("/Mat/Tex", row.input, row.nodeName);
        ASSERT_TRUE(tex);
        EXPECT_EQ(tex.type(), row.type);
        EXPECT_EQ(tex.name(), row.nodeName);
        EXPECT_EQ(tex.displayName(), "Mat (wood.png)");
        // The authored @tex/wood.png@ resolves against the stage's folder, and both sides go
        // through lexicalPath so they are compared in the same form.
        EXPECT_EQ(std::string(tex.asPath().buf()), besideStage("tex/wood.png"));
        EXPECT_EQ(member(tex, "interpolation").asString(), row.interpolation);
        if (row.strength != 0.0) {
            EXPECT_EQ(member(tex, "strength").asReal(), row.strength);
        }
    }
    // Reached again, a texture is the same node.
    EXPECT_EQ(texture("/Mat/Tex", "normal", "asNormal").impl(), scene.findNode("asNormal").impl());
    // Only one normalMap exists despite the second request; each of the other rows made its own
    // node of its own type under its own name.
    EXPECT_EQ(count("normalMap"), 1u);
}

// The rule reads the whole path: no test name here may hold "gl" or "dx".
TEST_F(UsdTextures, NormalMapsFlipGreenByTheirFileName) {
    // Green keeps its direction when the name holds "gl" in any case, even beside "DX" as in
    // Bricks_OpenGL_DX; every other name flips it, including bricks_normal with no marker at all.
    const struct {
        const char* file;
        bool flipGreen;
    } rows[] = {
        {"bricks_gl_normal.png", false},
        {"bricks_normalgl.png", false},
        {"Bricks_OpenGL_DX.png", false},
        {"bricks_normal_dx.png", true},
        {"bricks_DirectX.png", true},
        {"bricks_normal.png", true},
    };
    std::string body = "def Material \"Mat\" {\n";
    std::vector<std::string> files;
    // Shaders are named T0, T1 and so on by row index, and the nodes n0, n1 follow the same index,
    // so each node is matched to its file by position.
    for (size_t i = 0; i < std::size(rows); ++i) {
        files.push_back(std::string("maps/") + rows[i].file);
        body += textureShader("T" + std::to_string(i), "        asset inputs:file = @maps/" + std::string(rows[i].file) + "@\n");
    }
    // The files go into the maps subfolder before open, so every authored path resolves.
    for (const std::string& file : files) write(file, "x");
    open(body + "}\n");
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].file);
        const std::string name = "n" + std::to_string(i);
        const Node tex = texture("/Mat/T" + std::to_string(i), "normal", name.c_str());
        ASSERT_TRUE(tex);
        EXPECT_EQ(std::string(tex.asPath().buf()), besideStage(files[i]));
        EXPECT_EQ(member(tex, "flipGreen").asBool(), rows[i].flipGreen);
    }
}

// raw maps to linear, auto and sRGB pass through, and unauthored gives auto. inputs:fallback
// becomes the border colour as a plain value, and kesto:strictAlpha is false only for 0, true for
// 3 and true when unauthored.
TEST_F(UsdTextures, ColourSpaceBorderAndStrictAlpha) {
    const struct {
        const char* shader;
        const char* inputs;
        const char* colorSpace;
        math::Rgba border;
        bool strictAlpha;
    } rows[] = {
        {"Raw", "token inputs:sourceColorSpace = \"raw\"\n", "linear", {0, 0, 0, 0}, true},
        {"Auto", "token inputs:sourceColorSpace = \"auto\"\n", "auto", {0, 0, 0, 0}, true},
        {"Srgb", "token inputs:sourceColorSpace = \"sRGB\"\n", "sRGB", {0, 0, 0, 0}, true},
        {"Unauthored", "", "auto", {0, 0, 0, 0}, true},
        {"Border", "float4 inputs:fallback = (0.5, 0.25, 0.125, 0.75)\n", "auto", {0.5, 0.25, 0.125, 0.75}, true},
        {"Loose", "custom int kesto:strictAlpha = 0\n", "auto", {0, 0, 0, 0}, false},
        {"Strict", "custom int kesto:strictAlpha = 3\n", "auto", {0, 0, 0, 0}, true},
    };
    std::string body = "def Material \"Mat\" {\n";
    for (const auto& row : rows)
        body += textureShader(row.shader, std::string("        asset inputs:file = @tex/wood.png@\n        ") + row.inputs);
    open(body + "}\n", {"tex/wood.png"});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shader);
        const Node tex = texture(std::string("/Mat/") + row.shader, "diffuseColor", row.shader);
        ASSERT_TRUE(tex);
        EXPECT_EQ(member(tex, "colorSpace").asString(), row.colorSpace);
        const math::Rgba border = member(tex, "borderColor").asRgba();
        // Exact comparison holds because 0.5, 0.25, 0.125 and 0.75 are all exact in binary
        // floating point.
        EXPECT_EQ(border.r, row.border.r);
        EXPECT_EQ(border.g, row.border.g);
        EXPECT_EQ(border.b, row.border.b);
        EXPECT_EQ(border.a, row.border.a);
        EXPECT_FALSE(member(tex, "borderColor").connected());
        EXPECT_EQ(member(tex, "strictAlpha").asBool(), row.strictAlpha);
    }
}

// Both an unauthored file and a file that does not exist still give a fileTexture, with an empty
// path and empty parentheses in the display name.
TEST_F(UsdTextures, AnEmptyFileStillGivesATexture) {
    open("def Material \"Mat\" {\n" + textureShader("Empty", "") +
         textureShader("Missing", "        asset inputs:file = @tex/none.png@\n") + "}\n");
    for (const char* shader : {"/Mat/Empty", "/Mat/Missing"}) {
        SCOPED_TRACE(shader);
        // shader + 5 skips "/Mat/", so the nodes are named Empty and Missing.
        const Node tex = texture(shader, "diffuseColor", shader + 5);
        ASSERT_TRUE(tex);
        EXPECT_EQ(tex.type(), "fileTexture");
        EXPECT_EQ(tex.asPath(), "");
        EXPECT_EQ(tex.displayName(), "Mat ()");
    }
}

// Turn is a real transform; Same differs from the identity only by a tiny rotation and
// translation; Stretch has no input connection and a y scale off by 0.001. The three textures
// reach st through Turn, through Same, and straight from the primvar reader.
constexpr const char* kTransformStage = R"(
def Material "Mat" {
    def Shader "Reader" {
        uniform token info:id = "UsdPrimvarReader_float2"
        string inputs:varname = "st"
        float2 outputs:result
    }
    def Shader "Turn" {
        uniform token info:id = "UsdTransform2d"
        float2 inputs:in.connect = </Mat/Reader.outputs:result>
        float inputs:rotation = 30
        float2 inputs:scale = (2, 3)
        float2 inputs:translation = (0.25, 0.5)
        float2 outputs:result
    }
    def Shader "Same" {
        uniform token info:id = "UsdTransform2d"
        float2 inputs:in.connect = </Mat/Reader.outputs:result>
        float inputs:rotation = 0.000001
        float2 inputs:scale = (1, 1)
        float2 inputs:translation = (0, 0.0000000000001)
        float2 outputs:result
    }
    def Shader "Stretch" {
        uniform token info:id = "UsdTransform2d"
        float2 inputs:scale = (1, 1.001)
        float2 outputs:result
    }
    def Shader "Turned" {
        uniform token info:id = "UsdUVTexture"
        asset inputs:file = @tex/wood.png@
        float2 inputs:st.connect = </Mat/Turn.outputs:result>
        token inputs:wrapS = "repeat"
        token inputs:wrapT = "mirror"
        float3 outputs:rgb
    }
    def Shader "Untransformed" {
        uniform token info:id = "UsdUVTexture"
        asset inputs:file = @tex/wood.png@
        float2 inputs:st.connect = </Mat/Same.outputs:result>
        token inputs:wrapS = "clamp"
        token inputs:wrapT = "clamp"
        float3 outputs:rgb
    }
    def Shader "FromPrimvar" {
        uniform token info:id = "UsdUVTexture"
        asset inputs:file = @tex/wood.png@
        float2 inputs:st.connect = </Mat/Reader.outputs:result>
        float3 outputs:rgb
    }
}
)";

TEST_F(UsdTextures, ATransformFeedingStGetsTheTexturesWrapModes) {
    open(kTransformStage, {"tex/wood.png"});
    const Node tex = texture("/Mat/Turned", "diffuseColor", "turned");
    ASSERT_TRUE(tex);
    const Node xf = scene.findNode(shaderNodeName("/Mat/Turn"));
    ASSERT_TRUE(xf);
    EXPECT_EQ(xf.type(), "texform");
    EXPECT_EQ(xf.displayName(), "Mat (texform)");
    // The mode, and a center of (0, 1) with no center authored, are values the texform gets for
    // every transform read from USD in this test.
    EXPECT_EQ(member(xf, "mode").asString(), "usd");
    EXPECT_EQ(member(xf, "rotate").asReal(), 30.0);
    EXPECT_EQ(member(xf, "repeat").asVec2().x, 2.0);
    EXPECT_EQ(member(xf, "repeat").asVec2().y, 3.0);
    EXPECT_EQ(member(xf, "offset").asVec2().x, 0.25);
    EXPECT_EQ(member(xf, "offset").asVec2().y, 0.5);
    EXPECT_EQ(member(xf, "center").asVec2().x, 0.0);
    EXPECT_EQ(member(xf, "center").asVec2().y, 1.0);
    // The wrap flags come from the texture Turned, not the transform: repeat on S sets wrapU, and
    // mirror on T sets mirrorV while wrapV stays off.
    EXPECT_TRUE(member(xf, "wrapU").asBool());
    EXPECT_FALSE(member(xf, "wrapV").asBool());
    EXPECT_FALSE(member(xf, "mirrorU").asBool());
    EXPECT_TRUE(member(xf, "mirrorV").asBool());
    EXPECT_EQ(feederOf(tex, "uvCoord").impl(), xf.impl());
    EXPECT_EQ(feederOutputOf(tex, "uvCoord"), "outUV");
    // The transform's wrap texform is its own: the texture gets none of its name, and the
    // primvar reader makes no node.
    EXPECT_FALSE(scene.findNode("turned_xf"));
    // The texform's own uvCoord stays unconnected, because its input is the primvar reader, which
    // makes no node.
    EXPECT_FALSE(member(xf, "uvCoord").connected());
    EXPECT_EQ(count("texform"), 1u);
}

TEST_F(UsdTextures, IdentityTransformsAndPrimvarReadersLeaveStUnconnected) {
    open(kTransformStage, {"tex/wood.png"});
    // Same counts as the identity: a rotation of 0.000001 and a translation of 1e-13 both fall
    // within tolerance, so readTransform2d returns a null node.
    EXPECT_FALSE(reader->readTransform2d(prim("/Mat"), usd::Prim(), prim("/Mat/Same"), "same", "Mat"));
    const Node stretch = reader->readTransform2d(prim("/Mat"), usd::Prim(), prim("/Mat/Stretch"), "stretch", "Mat");
    ASSERT_TRUE(stretch);
    // A y scale of 1.001 is past that tolerance; it is read from a float attribute, hence the
    // comparison with double(1.001f) rather than 1.001.
    EXPECT_EQ(member(stretch, "repeat").asVec2().y, double(1.001f));
    EXPECT_EQ(member(stretch, "rotate").asReal(), 0.0);

    // Clamped on both axes, the texture behind an identity transform makes its own texform.
    const Node untransformed = texture("/Mat/Untransformed", "diffuseColor", "untransformed");
    ASSERT_TRUE(untransformed);
    // No node exists under Same's name, so the clamped texture falls back to its own _xf texform.
    EXPECT_FALSE(scene.findNode(shaderNodeName("/Mat/Same")));
    const Node own = scene.findNode("untransformed_xf");
    ASSERT_TRUE(own);
    EXPECT_EQ(feederOf(untransformed, "uvCoord").impl(), own.impl());

    const Node fromPrimvar = texture("/Mat/FromPrimvar", "diffuseColor", "fromPrimvar");
    ASSERT_TRUE(fromPrimvar);
    // A texture reached straight from the primvar reader gets neither a connection nor a texform.
    EXPECT_FALSE(member(fromPrimvar, "uvCoord").connected());
    EXPECT_FALSE(scene.findNode("fromPrimvar_xf"));
    EXPECT_FALSE(scene.findNode(shaderNodeName("/Mat/Reader")));
}

// translateShaderNetwork picks the reader by the shader's id: a texture is named from its prim
// path key, a transform comes back as the texform that feeds the texture, and an identity
// transform gives a null node.
TEST_F(UsdTextures, TheNetworkTranslationDispatchesTexturesAndTransforms) {
    open(kTransformStage, {"tex/wood.png"});
    const Node tex = reader->translateShaderNetwork(prim("/Mat"), usd::Prim(), prim("/Mat/Turned"), "normal");
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex.type(), "normalMap");
    EXPECT_EQ(tex.name(), shaderNodeName("/Mat/Turned"));
    EXPECT_EQ(tex.displayName(), "Mat (wood.png)");
    const Node xf = reader->translateShaderNetwork(prim("/Mat"), usd::Prim(), prim("/Mat/Turn"), "st");
    ASSERT_TRUE(xf);
    // The later call for Turn returns the same node that Turned's uvCoord was connected to when
    // Turned was translated.
    EXPECT_EQ(feederOf(tex, "uvCoord").impl(), xf.impl());
    EXPECT_FALSE(reader->translateShaderNetwork(prim("/Mat"), usd::Prim(), prim("/Mat/Same"), "st"));
}

// Runs only when the fixtures folder exists, because USD_IMPORT_REQUIRE_FIXTURES skips the test
// otherwise; the shading stage is opened the same way open does.
TEST_F(UsdTextures, RealTexturesKeepTheirFilesBesideTheStage) {
    USD_IMPORT_REQUIRE_FIXTURES();
    const std::string folder = usdFixturesDir() + "/openusd/pxr/usd/bin/usdchecker/testenv/testUsdChecker/clean";
    const std::string path = folder + "/shading.usda";
    usd::Diagnostics quiet;
    quiet.setQuiet(true);
    reader = std::make_unique<impl::UsdImporter>(String(path.c_str()), scene, result, nullptr, false);
    reader->stage = usd::Stage::open(String(path.c_str()), quiet);
    ASSERT_TRUE(reader->stage);
    const usd::Prim material = prim("/World/material");
    const struct {
        const char* shader;
        const char* input;
        const char* type;
        const char* file;
    } rows[] = {
        {"pngTex", "diffuseColor", "fileTexture", "mat_png.png"},
        {"exrTex", "normal", "normalMap", "mat_exr.exr"},
        {"jpgTex", "displacement", "bumpMap", "mat_jpg.jpg"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shader);
        // The consumer input differs in each row, so one material shows all three texture types.
        const Node tex = reader->translateShaderNetwork(material, usd::Prim(),
                                                        prim(std::string("/World/material/") + row.shader), row.input);
        ASSERT_TRUE(tex);
        EXPECT_EQ(tex.type(), row.type);
        EXPECT_EQ(tex.displayName(), String("material (") + row.file + ")");
        // Each file resolves against the real stage's own folder, not the scratch folder, and both
        // sides go through lexicalPath.
        EXPECT_EQ(std::string(tex.asPath().buf()), lexicalPath(folder + "/" + row.file));
        // No wrap modes are authored: the file's own apply, and no texform is made.
        EXPECT_FALSE(member(tex, "uvCoord").connected());
    }
    // No texform exists for any of the three textures, since none of them authors a wrap mode.
    EXPECT_EQ(count("texform"), 0u);
    // Primvar readers make no node.
    EXPECT_FALSE(reader->translateShaderNetwork(material, usd::Prim(), prim("/World/material/PrimvarSt"), "st"));
}

}  // namespace
}  // namespace zr::kesto_sdk::test
