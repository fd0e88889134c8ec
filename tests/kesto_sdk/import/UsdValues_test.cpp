// The USD importer's value access, naming helpers, snippet texts, texture paths, the filing of
// snippet nodes and the render settings reader, on stages read in memory.

#include <cmath>

#include "kesto_sdk/import/UsdNaming.h"
#include "kesto_sdk/import/UsdSnippets.h"
#include "kesto_sdk/import/UsdValues.h"
#include "tests/kesto_sdk/import/UsdTestSupport.h"
#include "usd/schema/Primvars.h"
#include "usd/schema/SchemaRegistry.h"

namespace zr::kesto_sdk::test {
namespace {

using impl::ShaderInputLink;

// Fixture over UsdImportTest, whose scene, result, log and helpers (stageOf, primOf, create,
// member, write, logged, texts) the tests use; it adds only a way to hand an importer a stage that
// was built in memory.
class UsdValues : public UsdImportTest {
protected:
    // A reader over `stage` (never read from a file) for the operations that need one.
    std::unique_ptr<impl::UsdImporter> readerOver(std::shared_ptr<usd::Stage> stage) {
        // The file name only labels the importer: the stage is assigned directly on the next line,
        // so no file is opened to get it.
        auto reader = std::make_unique<impl::UsdImporter>(String("mem.usda"), scene, result, nullptr, false);
        // Because the stage is set after construction, a test can pass a stage from stageOf, or
        // nullptr where only the path helpers are exercised, as PackageMembersMapToFiles does.
        reader->stage = std::move(stage);
        return reader;
    }
};

// colorAttrOr reads a color4f whole and a color3f with alpha 1. Any other type, or a missing
// attribute, yields the whole fallback, never a mix of read and fallback components.
TEST_F(UsdValues, ColoursReadAsFourOrThreeComponents) {
    const auto stage = stageOf(R"(def Xform "P" {
    color4f four = (1, 0.5, 0, 0.25)
    color3f three = (1, 0.5, 0)
    float notColour = 2
})");
    const usd::Prim p = primOf(stage, "/P");
    const math::Rgba fallback{0.1, 0.2, 0.3, 0.4};
    // Each row names an attribute of /P and the colour expected from it; SCOPED_TRACE tags
    // failures with that name.
    const struct {
        const char* name;
        math::Rgba want;
    } rows[] = {{"four", {1, 0.5, 0, 0.25}}, {"three", {1, 0.5, 0, 1}}, {"notColour", fallback}, {"missing", fallback}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const math::Rgba got = impl::colorAttrOr(p.attr(row.name), usd::Time::earliest(), fallback);
        EXPECT_EQ(got.r, row.want.r);
        EXPECT_EQ(got.g, row.want.g);
        EXPECT_EQ(got.b, row.want.b);
        EXPECT_EQ(got.a, row.want.a);
    }
    // Typed reads are strict: an int is no float.
    EXPECT_EQ(impl::attrValueOr(p.attr("notColour"), usd::Time::earliest(), 7), 7);
    EXPECT_EQ(impl::attrValueOr(p.attr("notColour"), usd::Time::earliest(), 7.0f), 2.0f);
    int untouched = 3;
    // On a type mismatch attrValue returns false and leaves its output as it was: untouched stays
    // 3.
    EXPECT_FALSE(impl::attrValue(p.attr("notColour"), untouched, usd::Time::earliest()));
    EXPECT_EQ(untouched, 3);
    // The form without a fallback returns a value whose resolved text is empty when the attribute
    // does not exist.
    EXPECT_TRUE(impl::attrValueOr(p.attr("missing"), usd::Time::earliest()).resolved.isEmpty());
}

// A material with an interface input (tint) and a preview surface whose inputs cover four cases: a
// plain value, a link to a texture output, a link to the material's own input, and an input left
// unauthored. The NodeGraph nests a second preview surface for the depth-first collection test.
const char* const kMaterial = R"(def Material "Mat" {
    float inputs:tint = 0.75
    def Shader "Surface" {
        uniform token info:id = "UsdPreviewSurface"
        float inputs:roughness = 0.3
        float inputs:metallic.connect = </Mat/Tex.outputs:r>
        float inputs:clearcoat.connect = </Mat.inputs:tint>
        color3f inputs:diffuseColor = (0.2, 0.4, 0.6)
    }
    def Shader "Tex" {
        uniform token info:id = "UsdUVTexture"
        float outputs:r
    }
    def NodeGraph "Graph" {
        def Shader "Inner" {
            uniform token info:id = "UsdPreviewSurface"
        }
    }
})";

// readShaderInput writes an authored value into its out-parameter and returns a link. sourceType
// tells the cases apart: 0 for a plain value, 2 for a shader output, 1 for a material input.
TEST_F(UsdValues, ShaderInputsReadTheirValueAndConnection) {
    const auto stage = stageOf(kMaterial);
    auto reader = readerOver(stage);
    const usd::Prim material = primOf(stage, "/Mat");
    const usd::Prim surface = primOf(stage, "/Mat/Surface");

    float roughness = 0.9f;
    ShaderInputLink link = impl::readShaderInput(*reader, material, usd::Prim(), surface, "roughness", roughness);
    EXPECT_FLOAT_EQ(roughness, 0.3f);
    EXPECT_TRUE(link.authored);
    EXPECT_EQ(link.sourceType, 0);

    // Connected to a texture's "r" output: the texture's node, the source named; the value
    // stays the default.
    float metallic = 0.1f;
    link = impl::readShaderInput(*reader, material, usd::Prim(), surface, "metallic", metallic);
    EXPECT_EQ(link.sourceName, "r");
    EXPECT_EQ(link.sourceType, 2);
    // The link carries a node made for the UsdUVTexture shader; that node is of type fileTexture.
    ASSERT_TRUE(link.node);
    EXPECT_EQ(link.node.type(), "fileTexture");
    EXPECT_FLOAT_EQ(metallic, 0.1f);

    // Connected to the interface input of its own material: the input's value. The material's
    // shaders are not searched for a node (the texture beside the surface feeds nothing here).
    float clearcoat = 0.0f;
    link = impl::readShaderInput(*reader, material, usd::Prim(), surface, "clearcoat", clearcoat);
    EXPECT_EQ(link.sourceName, "tint");
    EXPECT_FALSE(link.node);
    EXPECT_EQ(link.sourceType, 1);
    EXPECT_FLOAT_EQ(clearcoat, 0.75f);

    // Not authored: the caller's default, not authored.
    float opacity = 0.5f;
    link = impl::readShaderInput(*reader, material, usd::Prim(), surface, "opacity", opacity);
    EXPECT_FALSE(link.authored);
    EXPECT_FLOAT_EQ(opacity, 0.5f);

    // A colour keeps three components and alpha 1; the wrong type keeps the default.
    math::Rgba colour{9, 9, 9, 0.5};
    // diffuseColor is a color3f, so g takes 0.4 and alpha is set to 1, replacing the 0.5 that was
    // in the default.
    impl::readShaderInput(*reader, material, usd::Prim(), surface, "diffuseColor", colour);
    EXPECT_FLOAT_EQ(float(colour.g), 0.4f);
    EXPECT_EQ(colour.a, 1.0);
    int asInt = 4;
    // An int out-parameter does not accept the float roughness, so the value 4 survives.
    impl::readShaderInput(*reader, material, usd::Prim(), surface, "roughness", asInt);
    EXPECT_EQ(asInt, 4);

    // pickAuthoredLink returns the first link only when it is authored; otherwise it returns the
    // second, even when that one is not authored either.
    ShaderInputLink authored, second;
    authored.authored = true;
    authored.sourceName = "first";
    second.sourceName = "second";
    EXPECT_EQ(impl::pickAuthoredLink(authored, second).sourceName, "first");
    EXPECT_EQ(impl::pickAuthoredLink(second, second).sourceName, "second");
    authored.authored = false;
    EXPECT_EQ(impl::pickAuthoredLink(authored, second).sourceName, "second");
}

// Collection walks the material depth first. It finds the surface before the shader nested inside
// the NodeGraph, and skips the texture because its id is UsdUVTexture.
TEST_F(UsdValues, PreviewSurfacesAreCollectedDepthFirst) {
    const auto stage = stageOf(kMaterial);
    const std::vector<usd::Prim> found = impl::collectPreviewSurfaces(primOf(stage, "/Mat"), usd::Time::earliest());
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].path().text(), "/Mat/Surface");
    EXPECT_EQ(found[1].path().text(), "/Mat/Graph/Inner");
    // isPreviewSurface gives an invalid result for a shader whose info:id is not
    // UsdPreviewSurface.
    EXPECT_FALSE(impl::isPreviewSurface(primOf(stage, "/Mat/Tex"), usd::Time::earliest()).valid());
}

// The second candidate is authored and the first is not, so opacity takes its 0.9. The member
// holds a percentage, so 0.9 reads back as 90.
TEST_F(UsdValues, OpacityTakesTheAuthoredCandidate) {
    Node material = create("uber");
    ShaderInputLink unauthored, authored;
    authored.authored = true;
    impl::wireOpacity(material, 0.4f, 0.9f, unauthored, authored);
    EXPECT_NEAR(member(material, "opacity").asReal(false), 90.0, 1e-5);
    EXPECT_FALSE(member(material, "opacity").connected());
    // A link with a node connects its alpha (or its named channel).
    Node texture = create("fileTexture");
    ShaderInputLink linked;
    linked.authored = true;
    linked.node = texture;
    impl::wireOpacity(material, 0.5f, 0.0f, linked, unauthored);
    EXPECT_NEAR(member(material, "opacity").asReal(false), 50.0, 1e-5);
    EXPECT_TRUE(member(material, "opacity").connected());
}

// The tolerances are bracketed by the values checked. isSameVec2 accepts a difference of 1e-13 but
// rejects 1e-11, and isNearZero accepts -9e-6 but rejects 1e-5.
TEST_F(UsdValues, ValueTests) {
    EXPECT_TRUE(impl::isSameVec2({1, 1}, {1, 1 + 1e-13}));
    EXPECT_FALSE(impl::isSameVec2({1, 1}, {1, 1 + 1e-11}));
    EXPECT_FALSE(impl::isNearZero(1e-5f));
    EXPECT_TRUE(impl::isNearZero(-9e-6f));
    // A default-constructed Input yields the fallback text.
    EXPECT_EQ(impl::inputDefaultString(Input(), "fallback"), "fallback");
    StringIO io;
    // appendLine returns the stream it was given, so calls chain, and each call ends its text with
    // a newline.
    impl::appendLine(impl::appendLine(io, "a"), "b");
    EXPECT_EQ(std::string(io.str().buf()), "a\nb\n");
}

// ---- Spectral samples ----

usd::Array<float> floats(std::initializer_list<float> values) { return usd::Array<float>(std::vector<float>(values)); }

// The range arrives in metres, but the samples hold nanometres. With 5 values over 380 to 780 the
// step is (780 - 380) / (5 - 1) = 100; with 6 values it is 80, putting the second sample at 460.
TEST_F(UsdValues, SpectralValuesSpreadOverTheRange) {
    impl::SpectralSamples list;
    ASSERT_TRUE(impl::readSpectralValues(380e-9f, 780e-9f, floats({1, 2, 3, 4, 5}), list));
    const double want5[] = {380, 480, 580, 680, 780};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(list[i].first, want5[i], 1e-3);
    ASSERT_TRUE(impl::readSpectralValues(380e-9f, 780e-9f, floats({1, 2, 3, 4, 5, 6}), list));
    EXPECT_NEAR(list[1].first, 460, 1e-3);
    // With fewer than five values the read fails, leaves the list empty and logs an error.
    EXPECT_FALSE(impl::readSpectralValues(380e-9f, 780e-9f, floats({1, 2, 3, 4}), list));
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(logged(log, LogType::Error, "USD: us spectral values array must have at least 5 elements."));
}

// An empty N array gives every sample the constant 1.5. The six K values over 400 to 700 land at
// steps of (700 - 400) / 6 = 50, from 400 to 650, so the end of the range is not sampled.
TEST_F(UsdValues, SpectralNkScalesByWavelength) {
    impl::SpectralSamples n, k;
    ASSERT_TRUE(impl::readSpectralNk(400e-9f, 700e-9f, 1.5f, usd::Array<float>(), floats({1, 1, 1, 1, 1, 1}), n, k));
    ASSERT_EQ(n.size(), 6u);
    const double want[] = {400, 450, 500, 550, 600, 650};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(n[i].first, want[i], 1e-3);
        EXPECT_EQ(n[i].second, 1.5);
        // Each k is its sample value times the wavelength in metres, divided by 4π. With every
        // value 1, that reduces to the wavelength alone.
        EXPECT_NEAR(k[i].second, k[i].first * 1e-9 / (4 * M_PI), 1e-12);
    }
    // When the K array is too short, both lists come back empty and the error names K. The next
    // call has a two-value N array, and that error names N.
    EXPECT_FALSE(impl::readSpectralNk(400e-9f, 700e-9f, 1.5f, usd::Array<float>(), floats({1, 1, 1, 1}), n, k));
    EXPECT_TRUE(n.empty() && k.empty());
    EXPECT_TRUE(logged(log, LogType::Error, "USD: acs (K) spectral values array must have at least 5 elements."));
    EXPECT_FALSE(impl::readSpectralNk(400e-9f, 700e-9f, 1.5f, floats({1, 2}), floats({1, 1, 1, 1, 1}), n, k));
    EXPECT_TRUE(logged(log, LogType::Error, "USD: rcs (N) spectral values array must have at least 5 elements."));
}

// readSpectralTable spreads the rows over the range: with 2 rows of 3 columns, row 0 sits at 400
// and row 1 at 700. The values keep their order, so sample 4 holds 5.
TEST_F(UsdValues, SpectralTablesNeedMatchingSizesAndTwoRows) {
    impl::SpectralSamples list;
    ASSERT_TRUE(impl::readSpectralTable(2, 3, 400e-9f, 700e-9f, floats({1, 2, 3, 4, 5, 6}), list));
    ASSERT_EQ(list.size(), 6u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(list[i].first, 400, 1e-3);
    for (int i = 3; i < 6; ++i) EXPECT_NEAR(list[i].first, 700, 1e-3);
    EXPECT_EQ(list[4].second, 5.0);
    // rows × cols must equal the number of values. 2 × 3 does not match 7, so the read fails and
    // the log names all three numbers.
    EXPECT_FALSE(impl::readSpectralTable(2, 3, 400e-9f, 700e-9f, floats({1, 2, 3, 4, 5, 6, 7}), list));
    EXPECT_TRUE(logged(log, LogType::Error, "USD: erc/irc/tc row/col/spectral values mismatch (2/3/7)."));
    // One row would divide by zero: refused, never not-a-number wavelengths.
    EXPECT_FALSE(impl::readSpectralTable(1, 5, 400e-9f, 700e-9f, floats({1, 2, 3, 4, 5}), list));
    EXPECT_TRUE(list.empty());
    // Sizes whose product overflows do not match.
    EXPECT_FALSE(impl::readSpectralTable(uint64_t(1) << 33, uint64_t(1) << 31, 400e-9f, 700e-9f,
                                         floats({1, 2, 3, 4, 5, 6}), list));
    // An empty sample list gives a null view with count 0.
    const BufRef empty = impl::spectralBuffer(impl::SpectralSamples());
    EXPECT_EQ(empty.ptr, nullptr);
    EXPECT_EQ(empty.count, 0u);
    impl::readSpectralValues(380e-9f, 780e-9f, floats({1, 2, 3, 4, 5}), list);
    // The view covers the list as Vec2d pairs: one 16-byte stride of two doubles per sample,
    // without taking ownership of the samples.
    const BufRef view = impl::spectralBuffer(list);
    EXPECT_EQ(view.type, DataType::Vec2d);
    EXPECT_EQ(view.count, 5u);
    EXPECT_EQ(view.stride, 16u);
    EXPECT_FALSE(view.takeOwnership);
}

// ---- Naming ----

TEST_F(UsdValues, NamesOfPrims) {
    // The nested name is 40 characters long so that primDisplayName shortens it.
    const auto stage = stageOf(R"(def Xform "World" {
    def Xform "ThisIsAVeryLongPrimNameOfFortyCharacters" { }
    def Mesh "Mesh" {
        float Inputs:Roughness = 1
        float other = 2
    }
})");
    const usd::Prim world = primOf(stage, "/World");
    const usd::Prim longName = primOf(stage, "/World/ThisIsAVeryLongPrimNameOfFortyCharacters");
    // Here the 40-character name keeps its first and last 15 characters around "...".
    EXPECT_EQ(impl::primDisplayName(longName), "ThisIsAVeryLong...FortyCharacters");
    EXPECT_EQ(impl::primNodeName(world), "World");
    EXPECT_EQ(impl::primTypeIdentifier(world), "Xform");
    // primPathKey puts the prefix before the prim path. An empty prefix gives the bare path, an
    // empty path gives an empty key, and a property path is keyed by its prim.
    EXPECT_EQ(impl::primPathKey("root", world), "root/World");
    EXPECT_EQ(impl::primPathKey("", world), "/World");
    EXPECT_EQ(impl::primPathKey("root", usd::Path()), "");
    EXPECT_EQ(impl::primPathKey("root", usd::Path::parse("/World/Mesh.points")), "root/World/Mesh");
    // Simple names keep the text; any other path element is replaced by its hash.
    const String variant = String("_") + String::format(String("World{look=red}Ball").hash(), String::Dec);
    const struct {
        const char* path;
        String key;
    } keys[] = {
        {"/World/xf_12/cube3", "root/World/xf_12/cube3"},
        {"/_a/B", "root/_a/B"},
        {"World/xf", "root/World/xf"},
        {"/World{look=red}Ball", String("root/") + variant},
        {"/World{look=red}Ball/cube", String("root/") + variant + "/cube"},
    };
    for (const auto& row : keys) {
        const usd::Path path = usd::Path::parse(row.path);
        ASSERT_FALSE(path.empty()) << row.path;
        EXPECT_EQ(impl::primPathKey("root", path), row.key) << row.path;
    }
    EXPECT_EQ(impl::primDisplayName(usd::Prim()), "");
    EXPECT_EQ(impl::primNodeName(usd::Prim()), "");
    // Matching names behind any namespace, ignoring case.
    EXPECT_TRUE(impl::attributeNameMatches("inputs:roughness", "ROUGHNESS"));
    EXPECT_FALSE(impl::attributeNameMatches("inputs:roughnessX", "roughness"));
    // The search is case-insensitive and returns the attribute's name as authored, namespace and
    // capitals included.
    EXPECT_EQ(impl::findAttributeByName(primOf(stage, "/World/Mesh"), "roughness").name(), "Inputs:Roughness");
    EXPECT_FALSE(impl::findAttributeByName(primOf(stage, "/World/Mesh"), "missing").valid());
}

TEST_F(UsdValues, AttributesFoundByNameAreTheFirstMatchInTheStageOrder) {
    // /M holds several names that end in roughness, plus a relationship named c:roughness. /R uses
    // a reorder statement so that z:level precedes a:level.
    const auto stage = stageOf(R"(def Mesh "M" {
    float xroughness = 1
    float b:ROUGHNESS = 2
    float a:roughness = 3
    float roughnessX = 4
    rel c:roughness
}
def Mesh "R" {
    reorder properties = ["z:level", "a:level"]
    float a:level = 1
    float z:level = 2
}
)");
    // The prim's property order decides: a:roughness comes before b:ROUGHNESS, and on /R the
    // reorder puts z:level first. Schema attributes such as orientation and points are found even
    // though nothing authors them. "oughness" matches nothing because only a namespace may be
    // skipped, and the relationship is never returned.
    const struct {
        const char* prim;
        const char* wanted;
        const char* found;  // "" when none matches
    } rows[] = {
        {"/M", "roughness", "a:roughness"},     {"/M", "ROUGHNESS", "a:roughness"},
        {"/M", "xroughness", "xroughness"},     {"/M", "roughnessx", "roughnessX"},
        {"/M", "orientation", "orientation"},   {"/M", "Points", "points"},
        {"/M", "oughness", ""},                 {"/M", "c:roughness", ""},
        {"/R", "level", "z:level"},             {"/R", "A:LEVEL", "a:level"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(impl::findAttributeByName(primOf(stage, row.prim), row.wanted).name(), row.found)
            << row.prim << " " << row.wanted;
    // An invalid prim gives an invalid attribute.
    EXPECT_FALSE(impl::findAttributeByName(usd::Prim(), "points").valid());

    // standsAtNoCase reports whether the needle starts at the given index, ignoring letter case.
    // An empty needle matches at the end of the text (index 3 of "abc") but not past it. '[' and
    // '{' differ only in the bit that separates upper from lower case letters, so the row with
    // them checks that only letters fold.
    const struct {
        const char* text;
        size_t at;
        const char* needle;
        bool want;
    } stands[] = {
        {"my:Kesto_KSA", 3, "kesto_ksa", true}, {"my:kesto_ksa", 2, "kesto_ksa", false},
        {"kesto_ks", 0, "kesto_ksa", false},    {"abc", 3, "", true},
        {"abc", 4, "", false},                  {"ab[", 2, "{", false},
    };
    for (const auto& row : stands)
        EXPECT_EQ(impl::standsAtNoCase(row.text, row.at, row.needle), row.want) << row.text << " @" << row.at;

    // containsNoCase finds the needle anywhere in the text. The empty needle is found even in
    // empty text, and a needle longer than the text is never found.
    const struct {
        const char* text;
        const char* needle;
        bool want;
    } contains[] = {
        {"my:Kesto_KSA", "kesto_ksa", true}, {"kesto_ks", "kesto_ksa", false}, {"kkesto_ksa_x", "KESTO_KSA", true},
        {"", "", true},                      {"", "a", false},                {"a:_b", "_B", true},
        {"a:[b", "{b", false},               {"x", "xx", false},
    };
    for (const auto& row : contains)
        EXPECT_EQ(impl::containsNoCase(row.text, row.needle), row.want) << row.text << " / " << row.needle;
}

// Each pair of prim and name must get the same answer from the custom search and from the full
// search. /Missing is not defined, so both searches get an invalid prim and must agree on it as
// well.
TEST_F(UsdValues, CustomAttributesFoundByNameAreWhatTheFullSearchFinds) {
    // Names that no schema defines: the search may end at the authored names, and answers as
    // the search over every attribute does, relationships and namespaces included.
    const auto stage = stageOf(R"(def Mesh "Bare" {
}
def Mesh "Levels" {
    int a:subdivisionLevel = 2
    int SUBDIVISIONIPRLEVEL  = 1
    rel b:level
}
def Mesh "Namespaced" {
    int kesto:subdivisionLevel = 3
}
def Xform "Plain" {
    float xsubdivisionLevel = 4
}
)");
    const char* const names[] = {"subdivisionLevel", "subdivisionIprLevel", "level", "kesto_ksa", "roughness"};
    ASSERT_TRUE(stage);
    for (const char* prim : {"/Bare", "/Levels", "/Namespaced", "/Plain", "/Missing"}) {
        for (const char* name : names) {
            const usd::Prim p = stage->primAt(usd::Path::parse(prim));
            EXPECT_EQ(impl::findCustomAttributeByName(p, name).name(), impl::findAttributeByName(p, name).name())
                << prim << " " << name;
        }
    }
    // The custom search also returns the namespaced name and the all-capitals name as authored.
    EXPECT_EQ(impl::findCustomAttributeByName(primOf(stage, "/Namespaced"), "subdivisionLevel").name(), "kesto:subdivisionLevel");
    EXPECT_EQ(impl::findCustomAttributeByName(primOf(stage, "/Levels"), "subdivisionIprLevel").name(), "SUBDIVISIONIPRLEVEL");
}

// Every type is given the same applied schemas, including a multiple-apply CollectionAPI instance.
TEST_F(UsdValues, OnlyAuthoredNamesGiveSnippetsLevelsAndPrimvars) {
    // The mesh reader asks the full searches only of prims whose layers author a name that may
    // match: no schema, typed or applied, may answer them for a prim that authors none.
    for (const char* type : {"Mesh", "Points", "BasisCurves", "NurbsCurves", "Cube", "Sphere", "Capsule", "Cone",
                             "Cylinder", "Plane", "Xform", "Scope", "Camera", "PointInstancer", "SphereLight",
                             "DomeLight", "Material", "Shader", "GeomSubset"}) {
        const auto stage = stageOf(std::string("def ") + type + R"( "P" (
    prepend apiSchemas = ["MaterialBindingAPI", "LightAPI", "ShapingAPI", "ShadowAPI", "CollectionAPI:c"]
) {
})");
        const usd::Prim p = primOf(stage, "/P");
        SCOPED_TRACE(type);
        // With nothing authored, none of these prims has a primvar or normals, none has an
        // attribute whose name contains kesto_ksa, and none answers to either subdivision level
        // name.
        EXPECT_TRUE(usd::primvarsWithValues(p).empty());
        EXPECT_FALSE(usd::primvar(p, "normals").valid());
        for (const usd::Attr& attr : p.attributes()) EXPECT_FALSE(attr.name().contains("kesto_ksa", true)) << attr.name().buf();
        for (const char* name : {"subdivisionLevel", "subdivisionIprLevel"})
            EXPECT_FALSE(impl::findAttributeByName(p, name).valid()) << name;
    }
}

// The rows revisit /Plain and /Plain2 after prims that author, block, sample or relate the same
// name, so a fallback the reader keeps from one prim would show up as a wrong answer on a later
// one.
TEST_F(UsdValues, TokenAttributesReadWhatTheirAttributeHolds) {
    // One reader asks prims in turn, as the mesh reader does: what it keeps of a type's fallback
    // must never answer for a prim that authors the attribute, blocks it, or has it only from an
    // applied schema.
    const auto stage = stageOf(R"(def Mesh "Plain" {}
def Mesh "Loop" { uniform token subdivisionScheme = "loop" }
def Mesh "Plain2" {}
def Mesh "Blocked" { uniform token subdivisionScheme = None }
def Mesh "Sampled" { token interpolateBoundary.timeSamples = { 0: "none", 10: "edgeOnly" } }
def Mesh "Left" { uniform token orientation = "leftHanded" }
def Mesh "Lit" ( prepend apiSchemas = ["LightAPI"] ) {}
def Mesh "Related" { rel subdivisionScheme }
def Xform "Xf" {}
def "Typeless" { uniform token orientation = "leftHanded" }
)");
    ASSERT_TRUE(stage);
    const struct {
        const char* path;
        const char* name;
    } rows[] = {
        {"/Plain", "subdivisionScheme"},  {"/Loop", "subdivisionScheme"},    {"/Plain2", "subdivisionScheme"},
        {"/Blocked", "subdivisionScheme"}, {"/Plain", "subdivisionScheme"},  {"/Related", "subdivisionScheme"},
        {"/Sampled", "interpolateBoundary"}, {"/Plain", "interpolateBoundary"}, {"/Plain", "orientation"},
        {"/Left", "orientation"},          {"/Plain2", "orientation"},       {"/Lit", "light:shaderId"},
        {"/Plain", "light:shaderId"},      {"/Xf", "subdivisionScheme"},     {"/Xf", "orientation"},
        {"/Typeless", "orientation"},      {"/Typeless", "subdivisionScheme"}, {"/Missing", "orientation"},
    };
    // One reader serves both passes, so the second pass runs entirely on whatever the first pass
    // kept.
    impl::TokenAttrReader reader;
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.path) + " " + row.name);
            const usd::Prim p = primOf(stage, row.path);
            // Both tokens start as "untouched", so a failed read must also leave its output
            // unwritten for the texts to stay equal.
            usd::Token want{String("untouched")}, got{String("untouched")};
            const bool has = impl::attrValue(p.attr(row.name), want, usd::Time::earliest());
            EXPECT_EQ(reader.read(p, row.name, got, usd::Time::earliest()), has);
            EXPECT_EQ(got.text, want.text);
        }
}

// A prim of each kind the table checks, plus an untyped prim and a second Mesh, so the second Mesh
// is answered after the first has been seen.
TEST_F(UsdValues, PrimSchemaAnswersAreThoseOfThePrim) {
    const auto stage = stageOf(R"(def Xform "X" {
    def Mesh "M" {}
    def Cube "C" {}
    def Cone "K" {}
    def Material "Mat" {
        def Shader "S" {}
    }
    def GeomSubset "G" {}
    def PointInstancer "P" {}
    def CylinderLight "L" {}
    def Scope "Sc" {}
    def "Untyped" {}
    def Mesh "M2" {}
}
)");
    // readerOver gives the importer this stage; primSchemaOf is then asked about every prim in the
    // list below.
    auto reader = readerOver(stage);
    const struct {
        usd::SchemaType type;
        impl::UsdImporter::PrimSchema::Is is;
    } kinds[] = {
        {usd::SchemaType::Material, impl::UsdImporter::PrimSchema::Material},
        {usd::SchemaType::Shader, impl::UsdImporter::PrimSchema::Shader},
        {usd::SchemaType::GeomSubset, impl::UsdImporter::PrimSchema::GeomSubset},
        {usd::SchemaType::Xformable, impl::UsdImporter::PrimSchema::Xformable},
        {usd::SchemaType::PointInstancer, impl::UsdImporter::PrimSchema::PointInstancer},
        {usd::SchemaType::Xform, impl::UsdImporter::PrimSchema::Xform},
        {usd::SchemaType::Cone, impl::UsdImporter::PrimSchema::Cone},
        {usd::SchemaType::CylinderLight, impl::UsdImporter::PrimSchema::CylinderLight},
    };
    // Twice: the second pass answers from what the first kept.
    for (int pass = 0; pass < 2; ++pass) {
        // The pseudo-root "/" is included as well, and primAt finds it like any other path.
        for (const char* path : {"/X", "/X/M", "/X/C", "/X/K", "/X/Mat", "/X/Mat/S", "/X/G", "/X/P", "/X/L", "/X/Sc",
                                 "/X/Untyped", "/X/M2", "/"}) {
            const usd::Prim p = stage->primAt(usd::Path::parse(path));
            ASSERT_TRUE(p.valid()) << path;
            const impl::UsdImporter::PrimSchema schema = reader->primSchemaOf(p);
            // Each answer from primSchemaOf must agree with the prim's own isA for every kind in
            // the table, and its reader must be the one primReaderFor picks.
            for (const auto& kind : kinds) EXPECT_EQ(schema.isA(kind.is), p.isA(kind.type)) << path;
            EXPECT_EQ(schema.reader, impl::UsdImporter::primReaderFor(p)) << path;
        }
    }
}

// ---- Snippet texts ----

TEST_F(UsdValues, SnippetLineBreaksAreUnescapedOutsideStringLiterals) {
    // Stored texts hold "\n" as two characters. Outside double-quoted literals the pair becomes a
    // line break. Inside a literal, escaped quotes do not end the literal and backslashes stay as
    // written. A quote after '#' does not open a literal, so the break that ends the comment is
    // still unescaped. A trailing backslash is kept.
    const struct {
        const char* stored;
        const char* want;
    } rows[] = {
        {R"(a;\nb;)", "a;\nb;"},
        {R"(t.path = "C:\\new\\normal.png";\nb;)", "t.path = \"C:\\\\new\\\\normal.png\";\nb;"},
        {R"(t.s = "say \"hi\" \n";\nb;)", "t.s = \"say \\\"hi\\\" \\n\";\nb;"},
        {R"(# a comment\nsphere s;)", "# a comment\nsphere s;"},
        {R"(# "quote in comment\nsphere s;)", "# \"quote in comment\nsphere s;"},
        {R"(end\)", "end\\"},
        {"", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        EXPECT_EQ(std::string(impl::unescapeSnippetLineBreaks(row.stored).buf()), row.want);
    }
}

TEST_F(UsdValues, SnippetAttributeIsTheFirstMarkedOne) {
    // The usda text "first\\nline" stores a backslash followed by n, which the reader turns into a
    // line break.
    const auto stage = stageOf(R"(def Xform "A" {
    custom string zz:kesto_ksa = "second"
    custom string a:KESTO_KSA_data = "first\\nline"
}
def Xform "B" {
    custom int kesto_ksa = 3
}
def Xform "C" ( active = false ) {
    custom string kesto_ksa = "inactive"
})");
    // Among the names that contain kesto_ksa in any case, the first in property order is read:
    // a:KESTO_KSA_data sorts before zz:kesto_ksa.
    EXPECT_EQ(std::string(impl::readKsaAttribute(primOf(stage, "/A")).buf()), "first\nline");
    // A marked attribute that is not a string, or one on an inactive prim, gives empty text.
    EXPECT_EQ(impl::readKsaAttribute(primOf(stage, "/B")), "");
    EXPECT_EQ(impl::readKsaAttribute(primOf(stage, "/C")), "");
}

// Every occurrence is replaced, including one that begins the longer word nnworldly.
TEST_F(UsdValues, PlaceholdersAreReplacedByNodeNames) {
    const Node world = scene.world(true);
    String text("nnworld.children[0] = x; nnworldly;");
    EXPECT_TRUE(impl::replaceScenePlaceholders(text, "nnworld", world));
    EXPECT_EQ(text, world.name() + String(".children[0] = x; ") + world.name() + String("ly;"));
    // A null node, or a placeholder that does not occur in the text, makes the call return false.
    EXPECT_FALSE(impl::replaceScenePlaceholders(text, "nnsun", Node(nullptr)));
    EXPECT_FALSE(impl::replaceScenePlaceholders(text, "absent", world));
}

// ---- Texture paths and overrides ----

TEST_F(UsdValues, PackageMembersMapToFiles) {
    // A member of a .usdz archive (extension in any case) maps to a path under a directory named
    // after the archive, its extension dropped. Nested archives flatten the same way. A plain
    // path, an unclosed bracket and empty text come back unchanged.
    const struct {
        const char* resolved;
        const char* want;
    } rows[] = {
        {"/x/pkg.USDZ[textures/a.png]", "/x/pkg/textures/a.png"},
        {"/x/pkg.usdz[a.usdz[b.png]]", "/x/pkg/a/b.png"},
        {"/x/plain/a.png", "/x/plain/a.png"},
        {"/x/pkg.usdz[a.png", "/x/pkg.usdz[a.png"},
        {"", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.resolved);
        EXPECT_EQ(std::string(impl::usdzInnerPath(usd::AssetPath{String(), String(row.resolved)}).buf()), row.want);
    }
    // A member of the archive this read unpacked is found where it was unpacked.
    auto reader = readerOver(nullptr);
    // The archive file must exist because std::filesystem::canonical fails on a missing path.
    const std::string archive = write("pkg.usdz", "zip");
    reader->unpackedArchive = String(std::filesystem::canonical(archive).c_str());
    reader->unpackedDir = "/tmp/kesto-usdz-x/pkg.usdz";
    const String inside = reader->unpackedArchive + String("[tex/a.png]");
    EXPECT_EQ(reader->texturePathOf(usd::AssetPath{String(), inside}), "/tmp/kesto-usdz-x/pkg.usdz/tex/a.png");
    // A member that climbs with ".." must not map to the file beside the unpacked directory.
    const String climbing = reader->unpackedArchive + String("[../a.png]");
    EXPECT_NE(reader->texturePathOf(usd::AssetPath{String(), climbing}), "/tmp/kesto-usdz-x/a.png");
}

TEST_F(UsdValues, SnippetNodesAreFiledByType) {
    // The old text is there to show that applyOverrides clears it.
    impl::KsaSnippetResult record;
    record.text = "old";
    const Node first = create("pointLight");
    const Node second = create("pointLight");
    const Node spot = create("spotLight");
    const Node sub = create("subdivision");
    const Node uber = create("uber");
    const Node emitter = create("emitter");
    const Node xform = create("xform");
    // applyOverrides keeps all seven nodes and files them by type. Of the two point lights the
    // later one is filed, materials collects two of the nodes, and a field whose type is absent
    // (areaLight) stays empty.
    record.applyOverrides(NodeVector{first, second, spot, sub, uber, emitter, xform});
    EXPECT_TRUE(record.text.isEmpty());
    EXPECT_EQ(record.nodes.size(), 7u);
    EXPECT_EQ(record.pointLight.impl(), second.impl());
    EXPECT_EQ(record.spotLight.impl(), spot.impl());
    EXPECT_EQ(record.subdivision.impl(), sub.impl());
    EXPECT_EQ(record.materials.size(), 2u);
    EXPECT_EQ(record.emitter.impl(), emitter.impl());
    EXPECT_EQ(record.xform.impl(), xform.impl());
    EXPECT_FALSE(record.areaLight);
    // An empty list resets the filed fields and the node list.
    record.applyOverrides(NodeVector());
    EXPECT_FALSE(record.pointLight);
    EXPECT_TRUE(record.nodes.empty());
}

// ---- Render settings ----

TEST_F(UsdValues, RenderSettingsChooseBindingPurposesAndCamera) {
    // The layer's customLayerData names /Render/S as the render settings prim; rows without this
    // header have no settings.
    const char* const settingsHeader = "(\n    customLayerData = {\n        string renderSettingsPrimPath = \"/Render/S\"\n    }\n)\n";
    // Without settings the purposes are full, preview, then "". With settings but no
    // materialBindingPurposes, they are full, then "". An empty array gives preview, full, "".
    // ["full"] gains a trailing "", while ["preview", ""] stays as written. Only the first
    // product's camera is kept, and a product that does not exist yields no camera.
    const struct {
        std::string body;
        std::vector<std::string> purposes;
        std::vector<std::string> cameras;
    } rows[] = {
        {"", {"full", "preview", ""}, {}},
        {std::string(settingsHeader) + "def Scope \"Render\" { def RenderSettings \"S\" { } }", {"full", ""}, {}},
        {std::string(settingsHeader) +
             "def Scope \"Render\" { def RenderSettings \"S\" { uniform token[] materialBindingPurposes = [] } }",
         {"preview", "full", ""},
         {}},
        {std::string(settingsHeader) +
             "def Scope \"Render\" { def RenderSettings \"S\" { uniform token[] materialBindingPurposes = [\"full\"] } }",
         {"full", ""},
         {}},
        {std::string(settingsHeader) + R"(def Scope "Render" {
    def RenderSettings "S" {
        uniform token[] materialBindingPurposes = ["preview", ""]
        rel products = [</Render/P1>, </Render/P2>]
    }
    def RenderProduct "P1" { rel camera = </Cams/A> }
    def RenderProduct "P2" { rel camera = </Cams/B> }
})",
         {"preview", ""},
         {"/Cams/A"}},
        {std::string(settingsHeader) + R"(def Scope "Render" {
    def RenderSettings "S" { rel products = </Render/Missing> }
})",
         {"full", ""},
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.body);
        // A fresh reader for each row keeps the purposes and cameras of one row from reaching the
        // next.
        auto reader = readerOver(stageOf(row.body));
        reader->readRenderSettings();
        EXPECT_EQ(texts(reader->materialBindingPurposes), row.purposes);
        EXPECT_EQ(texts(reader->renderCameraKeys), row.cameras);
    }
}

}  // namespace
}  // namespace zr::kesto_sdk::test
