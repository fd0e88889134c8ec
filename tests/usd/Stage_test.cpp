// The stage over its root layer alone: prims and their predicates, children and property
// order, typed reads at a time with resolved asset paths, relationships, stage metadata with
// their fallbacks.

#include "UsdTestSupport.h"
#include "core/platform/ScratchDir.h"
#include "usd/stage/DictionaryOrder.h"
#include "usd/stage/Stage.h"

namespace zr::usd::test {
namespace {

// Reads the snippet through readLayer and wraps it in a stage. A failed read is recorded by
// EXPECT_NE but does not stop the test, so callers still check the returned stage before using it.
std::shared_ptr<Stage> stageOf(const std::string& body) {
    auto layer = readLayer(body);
    EXPECT_NE(layer, nullptr);
    return Stage::fromLayer(layer);
}

// Keeps the prims' order, so comparing against a literal vector checks both which children come
// back and their sequence.
std::vector<std::string> names(const std::vector<Prim>& prims) {
    std::vector<std::string> out;
    for (const Prim& p : prims) out.push_back(str(p.name()));
    return out;
}

TEST(UsdDictionaryOrder, Names) {
    const std::vector<std::string> sorted = {"a", "A1", "a2", "a10", "ab", "a_b", "file01", "file001", "file2",
                                             "file10", "inputs:b", "inputs:B2", "kesto_ksa", "Z"};
    // Every ordered pair is compared, including each name with itself. This checks that the order
    // is strict (a name is never less than itself) and asymmetric, and that it matches the list's
    // position order. For example, "file01" < "file001" < "file2" < "file10".
    for (size_t i = 0; i < sorted.size(); ++i)
        for (size_t j = 0; j < sorted.size(); ++j)
            EXPECT_EQ(dictionaryLess(sorted[i], sorted[j]), i < j) << sorted[i] << " vs " << sorted[j];
    EXPECT_TRUE(dictionaryLess("AB", "ab"));  // equal ignoring case: upper case first
    EXPECT_FALSE(dictionaryLess("ab", "AB"));
}

TEST(UsdStage, PrimsAndPredicates) {
    auto stage = stageOf(
        "(\n  defaultPrim = \"World\"\n)\ndef Xform \"World\" {\n  reorder nameChildren = [\"c\", \"a\"]\n"
        "  def \"a\" {}\n  def \"b\" ( active = false ) {}\n  over \"o\" {}\n  class \"k\" {}\n  def Mesh \"c\" {}\n}\n");
    ASSERT_NE(stage, nullptr);
    Prim root = stage->pseudoRoot();
    EXPECT_TRUE(root.isPseudoRoot());
    EXPECT_TRUE(root.defined());
    Prim world = stage->defaultPrim();
    ASSERT_TRUE(world.valid());
    EXPECT_EQ(str(world.typeName()), "Xform");
    EXPECT_EQ(world.parent(), root);
    // The reorder statement puts "c" and "a" first. The names it leaves out ("b", "o", "k") follow
    // in the order they were written.
    EXPECT_EQ(names(world.allChildren()), (std::vector<std::string>{"c", "a", "b", "o", "k"}));
    // children() drops "b" (inactive), "o" (an over, not defined) and "k" (a class, abstract),
    // while allChildren() above keeps them. The reorder still applies to the two that remain.
    EXPECT_EQ(names(world.children()), (std::vector<std::string>{"c", "a"}));
    Prim k = stage->primAt(Path::parse(String("/World/k")));
    EXPECT_TRUE(k.abstract());
    EXPECT_TRUE(k.defined());
    EXPECT_FALSE(stage->primAt(Path::parse(String("/World/o"))).defined());
    EXPECT_FALSE(stage->primAt(Path::parse(String("/World/b"))).active());
    EXPECT_FALSE(stage->primAt(Path::parse(String("/World/none"))).valid());
    // A property path names no prim, so the lookup yields an invalid handle rather than the prim
    // "/World".
    EXPECT_FALSE(stage->primAt(Path::parse(String("/World.attr"))).valid());
    EXPECT_EQ(str(stage->upAxis()), "Y");  // fallbacks
    // Neither upAxis nor metersPerUnit is authored in this snippet, so both reads give the stage's
    // fallback values.
    EXPECT_EQ(stage->metersPerUnit(), 0.01);
    // After unloading, the default prim reports unloaded and lists no children. The pseudo-root
    // stays loaded.
    stage->unloadAll();
    EXPECT_FALSE(world.loaded());
    EXPECT_TRUE(root.loaded());
    EXPECT_TRUE(world.children().empty());
    // Invalid handles answer neutral values.
    Prim none;
    EXPECT_FALSE(none.attr("x").valid());
    EXPECT_TRUE(none.children().empty());
    Attr noAttr;
    // The value is preset to 7 so the test can show that a failed get leaves the output untouched.
    float f = 7;
    EXPECT_FALSE(noAttr.get(f));
    EXPECT_EQ(f, 7);
}

TEST(UsdStage, AttributesInDictionaryOrderAndTypedReads) {
    auto stage = stageOf(
        "def \"A\" ( customData = { bool \"Blender:generated\" = true\n dictionary d = { int x = 2 } } ) {\n"
        "  float file10 = 1\n  float file2 = 2\n  float file001 = 3\n  float file01 = 4\n  rel r = </A.file2>\n"
        "  double radius = 10\n  double radius.timeSamples = { 1: 0.5, 11: 1.5 }\n"
        "  float3[] normals = [(0,0,1)] ( interpolation = \"vertex\" )\n  float declared\n"
        "  int i = 3\n}\n");
    Prim a = stage->primAt(Path::parse(String("/A")));
    std::vector<std::string> order;
    for (const Attr& attr : a.attributes()) order.push_back(str(attr.name()));
    // The relationship "r" is absent from attributes(), and names come back in dictionary order,
    // not in the order they were written. That is why "declared" leads and "file01" precedes
    // "file001".
    EXPECT_EQ(order, (std::vector<std::string>{"declared", "file01", "file001", "file2", "file10", "i", "normals",
                                               "radius"}));
    double radius = 0;
    EXPECT_TRUE(a.attr("radius").get(radius));  // the earliest time: the first sample
    EXPECT_EQ(radius, 0.5);
    // Time 6 lies between the samples at 1 (0.5) and 11 (1.5). Linear interpolation gives 0.5 +
    // (6-1)/(11-1) * 1.0 = 1.0.
    EXPECT_TRUE(a.attr("radius").get(radius, Time::at(6)));
    EXPECT_EQ(radius, 1.0);
    // The default time ignores the time samples and reads the authored default, 10.
    EXPECT_TRUE(a.attr("radius").get(radius, Time::defaultTime()));
    EXPECT_EQ(radius, 10.0);
    float f = 0;
    EXPECT_FALSE(a.attr("i").get(f));  // strict types
    // A declared attribute with no value yields false, just as a type mismatch does.
    EXPECT_FALSE(a.attr("declared").get(f));
    EXPECT_FALSE(a.attr("declared").authored());
    EXPECT_FALSE(a.attr("declared").hasValue());
    EXPECT_TRUE(a.attr("i").authored());
    EXPECT_EQ(str(a.attr("normals").interpolation()), "vertex");
    EXPECT_EQ(str(a.attr("normals").typeName()), "float3[]");
    // "r" is a relationship, so the attribute lookup is invalid while the relationship lookup
    // below is valid.
    EXPECT_FALSE(a.attr("r").valid());
    EXPECT_TRUE(a.rel("r").valid());
    EXPECT_EQ(*a.customData("Blender:generated").get<bool>(), true);
    // A key containing ':' walks into nested dictionaries: "d:x" reads entry x of dictionary d. A
    // missing leaf such as "d:y" gives an empty value.
    EXPECT_EQ(*a.customData("d:x").get<int32_t>(), 2);
    EXPECT_TRUE(a.customData("d:y").isEmpty());
}

TEST(UsdStage, RelationshipsForwardOnceEach) {
    auto stage = stageOf(
        "def \"A\" {\n  rel direct = [</X>, </B.fwd>, </Y>]\n  rel loop = </A.loop>\n}\n"
        "def \"B\" {\n  rel fwd = [</Z>, </A.loop>]\n}\n");
    Prim a = stage->primAt(Path::parse(String("/A")));
    std::vector<Path> targets;
    ASSERT_TRUE(a.rel("direct").targets(targets));
    // targets() reports the three authored paths unchanged, including the relationship path
    // </B.fwd>.
    EXPECT_EQ(targets.size(), 3u);
    // </B.fwd> names a relationship, so it is replaced in place by its own targets: /Z, then
    // </A.loop>. </A.loop> targets only itself and contributes nothing, which leaves /X, /Z, /Y.
    ASSERT_TRUE(a.rel("direct").forwardedTargets(targets));
    std::vector<std::string> texts;
    for (const Path& p : targets) texts.push_back(str(p.text()));
    EXPECT_EQ(texts, (std::vector<std::string>{"/X", "/Z", "/Y"}));
    // A relationship that targets only itself forwards to nothing, yet the call still succeeds
    // with an empty list.
    EXPECT_TRUE(a.rel("loop").forwardedTargets(targets));
    EXPECT_TRUE(targets.empty());
    // A default-constructed relationship reports failure.
    EXPECT_FALSE(Rel().targets(targets));
}

TEST(UsdStage, AssetPathsComeResolved) {
    zr::test::ScratchDir dir;
    // Only wood.png is created, so "found" can resolve while "missing" and "none.png" cannot.
    dir.write("tex/wood.png");
    std::string file = dir.write("scene.usda",
                                 "#usda 1.0\n(\n  upAxis = \"Z\"\n  metersPerUnit = 1\n)\ndef \"A\" {\n"
                                 "  asset found = @./tex/wood.png@\n  asset missing = @./tex/none.png@\n"
                                 "  asset[] both = [@tex/wood.png@, @none.png@]\n}\n");
    QuietDiagnostics quiet;
    // The stage is opened from a file on disk so that its asset paths are resolved relative to
    // that file's directory.
    auto stage = Stage::open(String(file.c_str()), quiet.diagnostics);
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(str(stage->upAxis()), "Z");
    EXPECT_EQ(stage->metersPerUnit(), 1.0);
    Prim a = stage->primAt(Path::parse(String("/A")));
    AssetPath asset;
    ASSERT_TRUE(a.attr("found").get(asset));
    EXPECT_EQ(str(asset.resolved), dir / "tex/wood.png");
    // resolvedAssetPath on the attribute's raw value gives the same resolved path as the typed
    // read.
    EXPECT_EQ(str(resolvedAssetPath(a.attr("found").value())), dir / "tex/wood.png");
    ASSERT_TRUE(a.attr("missing").get(asset));
    EXPECT_EQ(str(asset.authored), "./tex/none.png");
    // An asset that cannot be found keeps its authored text but resolves to an empty string.
    EXPECT_EQ(str(asset.resolved), "");
    Array<AssetPath> both;
    ASSERT_TRUE(a.attr("both").get(both));
    // "tex/wood.png", written without a leading "./", resolves against the layer's directory just
    // like the "./" form.
    EXPECT_EQ(str(both[0].resolved), dir / "tex/wood.png");
    EXPECT_EQ(str(both[1].resolved), "");
}

TEST(UsdStage, RealFileEarliestTimeAndFallbacks) {
    USD_REQUIRE_FIXTURES();
    QuietDiagnostics quiet;
    std::string file = fixturesDir() + "/openusd/pxr/usdImaging/usdImagingGL/testenv/testUsdImagingGLSphere/sphere.usda";
    auto stage = Stage::open(String(file.c_str()), quiet.diagnostics);
    ASSERT_NE(stage, nullptr);
    double radius = 0;
    ASSERT_TRUE(stage->primAt(Path::parse(String("/Sphere"))).attr("radius").get(radius));
    EXPECT_EQ(radius, 0.5);  // the first sample wins over the default at the earliest time
    EXPECT_EQ(str(stage->upAxis()), "Y");
    // The pseudo-root's children come back in this order from the fixture file.
    EXPECT_EQ(names(stage->pseudoRoot().children()), (std::vector<std::string>{"Sphere", "main_cam"}));
}

}  // namespace
}  // namespace zr::usd::test
