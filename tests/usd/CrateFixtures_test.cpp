// The crate files of the real USD fixtures, loose and inside packages: each reads, the one with
// a text twin matches that twin field by field, and the others hold what a reader of their
// text form would see. Older crate versions are refused naming their version.

#include "UsdTestSupport.h"
#include "usd/package/Package.h"

namespace zr::usd::test {
namespace {

// Joins a path relative to the fixtures folder onto fixturesDir() with a slash; it does not check
// that the file exists.
std::string fixture(const char* relative) { return fixturesDir() + "/" + relative; }

// Opens a layer with diagnostics silenced. A caller that passes `errors` gets the posted errors
// and may expect a null layer, so only calls without `errors` fail when the open fails. Such a
// failure is labelled with the path and the first posted error.
std::shared_ptr<Layer> open(const std::string& path, std::vector<std::string>* errors = nullptr) {
    QuietDiagnostics quiet;
    auto layer = Layer::open(String(path.c_str()), quiet.diagnostics);
    // The errors are copied out here, before `quiet` and its sink go out of scope at return.
    if (errors) *errors = quiet.sink.errors;
    EXPECT_TRUE(layer || errors) << path << ": " << (quiet.sink.errors.empty() ? "" : quiet.sink.errors[0]);
    return layer;
}

// Compares every list of two list ops with `==`, so item order within each list counts. `where`
// labels each failure with the prim or property and the arc being compared.
template <class T>
void expectSameListOp(const ListOp<T>& a, const ListOp<T>& b, const std::string& where) {
    EXPECT_EQ(a.isExplicit, b.isExplicit) << where;
    EXPECT_TRUE(a.explicitItems == b.explicitItems) << where;
    EXPECT_TRUE(a.added == b.added) << where;
    EXPECT_TRUE(a.prepended == b.prepended) << where;
    EXPECT_TRUE(a.appended == b.appended) << where;
    EXPECT_TRUE(a.deleted == b.deleted) << where;
    EXPECT_TRUE(a.ordered == b.ordered) << where;
}

// Compares two property specs field by field. The ASSERT on the time sample count returns only
// from this helper, so the caller goes on to the remaining properties.
void expectSameProperty(const PropertySpec& a, const PropertySpec& b, const std::string& where) {
    EXPECT_EQ(a.isRelationship, b.isRelationship) << where;
    EXPECT_EQ(a.custom, b.custom) << where;
    EXPECT_EQ(a.variability, b.variability) << where;
    EXPECT_TRUE(a.type == b.type) << where;
    EXPECT_EQ(str(a.typeName), str(b.typeName)) << where;
    EXPECT_EQ(a.hasDefault, b.hasDefault) << where;
    EXPECT_TRUE(a.defaultValue == b.defaultValue) << where;
    EXPECT_EQ(a.hasTimeSamples, b.hasTimeSamples) << where;
    ASSERT_EQ(a.timeSamples.size(), b.timeSamples.size()) << where;
    // Samples are paired by position, so both sides must keep their samples in the same time
    // order.
    for (size_t i = 0; i < a.timeSamples.size(); ++i) {
        EXPECT_EQ(a.timeSamples[i].time, b.timeSamples[i].time) << where;
        EXPECT_TRUE(a.timeSamples[i].value == b.timeSamples[i].value) << where;
    }
    expectSameListOp(a.connections, b.connections, where + " connections");
    EXPECT_EQ(a.hasTargets, b.hasTargets) << where;
    expectSameListOp(a.targets, b.targets, where + " targets");
    EXPECT_TRUE(a.metadata == b.metadata) << where;
}

// Two layers hold the same specs with the same fields (spec indices may differ).
void expectSameLayer(const Layer& a, const Layer& b) {
    // Only the number of sublayers is compared, not their paths.
    EXPECT_TRUE(a.metadata == b.metadata);
    ASSERT_EQ(a.subLayers.size(), b.subLayers.size());
    // An equal prim count, together with finding every prim of `a` in `b` by path, means `b` holds
    // no extra prims. The caller also runs the check in both directions.
    ASSERT_EQ(a.prims().size(), b.prims().size());
    for (const PrimSpec& pa : a.prims()) {
        std::string where = str(pa.path.text());
        // Prims are matched by path rather than by index, so each layer may store its prims in any
        // order.
        const PrimSpec* pb = b.primAt(pa.path);
        ASSERT_NE(pb, nullptr) << where;
        EXPECT_EQ(pa.specifier, pb->specifier) << where;
        EXPECT_EQ(str(pa.typeName), str(pb->typeName)) << where;
        // Children are indices into each layer's own prims() array, so they are mapped to names
        // before being compared. Comparing the names also compares the child order.
        std::vector<std::string> ca, cb;
        for (uint32_t c : pa.children) ca.push_back(str(a.prims()[c].name));
        for (uint32_t c : pb->children) cb.push_back(str(b.prims()[c].name));
        EXPECT_EQ(ca, cb) << where;
        expectSameListOp(pa.apiSchemas, pb->apiSchemas, where + " apiSchemas");
        EXPECT_TRUE(pa.metadata == pb->metadata) << where;
        // Only the length of nameChildrenOrder is compared, not its entries.
        EXPECT_EQ(pa.nameChildrenOrder.size(), pb->nameChildrenOrder.size()) << where;
        // One side having arcs and the other none fails here; the arc lists are compared only when
        // both have arcs.
        EXPECT_EQ(bool(pa.arcs), bool(pb->arcs)) << where;
        if (pa.arcs && pb->arcs) {
            expectSameListOp(pa.arcs->references, pb->arcs->references, where + " references");
            expectSameListOp(pa.arcs->payloads, pb->arcs->payloads, where + " payloads");
            expectSameListOp(pa.arcs->inherits, pb->arcs->inherits, where + " inherits");
            expectSameListOp(pa.arcs->specializes, pb->arcs->specializes, where + " specializes");
            expectSameListOp(pa.arcs->variantSetNames, pb->arcs->variantSetNames, where + " variantSets");
            EXPECT_TRUE(pa.arcs->variantSelections == pb->arcs->variantSelections) << where;
        }
        // Properties are compared by position, so both layers must list them in the same order.
        ASSERT_EQ(pa.properties.size(), pb->properties.size()) << where;
        for (size_t i = 0; i < pa.properties.size(); ++i) {
            EXPECT_EQ(str(pa.properties[i].name), str(pb->properties[i].name)) << where;
            expectSameProperty(pa.properties[i], pb->properties[i], where + "." + str(pa.properties[i].name));
        }
    }
}

// Splits a property path into its prim path and name, finds the prim, then the property by name.
// It returns null, and records a failure, if either is missing.
const PropertySpec* at(const Layer& layer, const char* propertyPath) {
    Path path = Path::parse(String(propertyPath));
    const PrimSpec* spec = layer.primAt(path.primPath());
    const PropertySpec* out = spec ? spec->property(view(path.name())) : nullptr;
    EXPECT_NE(out, nullptr) << propertyPath;
    return out;
}

// Lists only the explicit items as path text, so a list op with prepended or appended items gives
// an empty result.
std::vector<std::string> names(const ListOp<Path>& op) {
    std::vector<std::string> out;
    for (const Path& p : op.explicitItems) out.push_back(str(p.text()));
    return out;
}

// Gives the names of a prim's children in stored order, or an empty list when there is no prim at
// `path`.
std::vector<std::string> childNames(const Layer& layer, const char* path) {
    std::vector<std::string> out;
    if (const PrimSpec* spec = prim(layer, path))
        for (uint32_t c : spec->children) out.push_back(str(layer.prims()[c].name));
    return out;
}

// The crate and its text twin must agree on every field the comparers cover.
TEST(CrateFixtures, MatchesItsTextTwinFieldByField) {
    USD_REQUIRE_FIXTURES();
    const char* folder = "openusd/pxr/usd/usd/testenv/testUsdCratePayloadConversionFromVersion07.testenv/";
    auto crate = open(fixture(folder) + "crate07SinglePayload.usdc");
    auto text = open(fixture(folder) + "singlePayload.usda");
    ASSERT_TRUE(crate && text);
    // Comparing in both directions makes each layer's prims be looked up in the other.
    expectSameLayer(*crate, *text);
    expectSameLayer(*text, *crate);
    // The root's children must keep this order in the crate, not just be present.
    EXPECT_EQ(childNames(*crate, "/"),
              (std::vector<std::string>{"PayloadRef1", "PayloadRef2", "PayloadRefNone", "PayloadNoOpinion"}));
    // "PayloadRefNone" holds an explicit payload list with no items. This differs from
    // "PayloadNoOpinion", so the reader must keep the explicit flag even when the list is empty.
    const PrimSpec* none = prim(*crate, "/PayloadRefNone");
    ASSERT_TRUE(none && none->arcs);
    EXPECT_TRUE(none->arcs->payloads.isExplicit);
    EXPECT_TRUE(none->arcs->payloads.explicitItems.empty());
}

TEST(CrateFixtures, GeomHoldsItsGprimsBindingsAndCollection) {
    USD_REQUIRE_FIXTURES();
    auto layer = open(fixture("openusd/pxr/usd/bin/usdchecker/testenv/testUsdChecker/clean/geom.usdc"));
    ASSERT_TRUE(layer);
    EXPECT_EQ(childNames(*layer, "/World/geom"),
              (std::vector<std::string>{"mesh", "sphere", "cylinder", "cone", "points", "basisCurves", "capsule",
                                        "cube", "nurbsCurves"}));
    const PrimSpec* world = prim(*layer, "/World");
    ASSERT_NE(world, nullptr);
    // The ancestor is an `over` while /World/geom below it is a `def`, so both specifiers must
    // come through.
    EXPECT_EQ(world->specifier, Specifier::Over);
    EXPECT_EQ(world->apiSchemas.prepended, std::vector<String>{String("MaterialBindingAPI")});
    const PrimSpec* geom = prim(*layer, "/World/geom");
    ASSERT_NE(geom, nullptr);
    EXPECT_EQ(geom->specifier, Specifier::Def);
    EXPECT_EQ(geom->apiSchemas.prepended, std::vector<String>{String("CollectionAPI:subsetColl")});
    EXPECT_EQ(str(prim(*layer, "/World/geom/mesh")->typeName), "Mesh");
    EXPECT_NE(prim(*layer, "/World/geom/mesh/geomSubset"), nullptr);
    const PropertySpec* subsets = at(*layer, "/World.material:binding:collection:preview:subsets");
    ASSERT_NE(subsets, nullptr);
    EXPECT_TRUE(subsets->isRelationship);
    EXPECT_EQ(subsets->variability, Variability::Uniform);
    // Relationship targets read back as path text in stored order, and include a property path.
    EXPECT_EQ(names(subsets->targets),
              (std::vector<std::string>{"/World/geom.collection:subsetColl", "/World/material"}));
    EXPECT_NE(at(*layer, "/World/geom/mesh.material:binding"), nullptr);
    EXPECT_NE(at(*layer, "/World/geom.collection:subsetColl:includes"), nullptr);
    // The spec count is prims plus properties. prims() includes the pseudo-root, so for this
    // fixture the pseudo-root, the prims and their properties come to 16.
    size_t specs = layer->prims().size();
    for (const PrimSpec& p : layer->prims()) specs += p.properties.size();
    EXPECT_EQ(specs, 16u);
}

TEST(CrateFixtures, CleanReferencesItsShading) {
    USD_REQUIRE_FIXTURES();
    auto layer = open(fixture("openusd/pxr/usd/bin/usdchecker/testenv/testUsdChecker/clean/clean.usdc"));
    ASSERT_TRUE(layer);
    // The flags accumulate over all prims, so each only needs to be true for some prim.
    bool referencesShading = false, hasCamera = false, hasScope = false;
    for (const PrimSpec& p : layer->prims()) {
        // A reference may be stored as prepended or as explicit, so both lists are searched for
        // the shading asset path.
        if (p.arcs)
            for (const Reference& r : p.arcs->references.prepended)
                referencesShading |= str(r.assetPath) == "./shading.usda";
        if (p.arcs)
            for (const Reference& r : p.arcs->references.explicitItems)
                referencesShading |= str(r.assetPath) == "./shading.usda";
        hasCamera |= str(p.typeName) == "Camera";
        hasScope |= str(p.typeName) == "Scope";
    }
    EXPECT_TRUE(referencesShading);
    EXPECT_TRUE(hasCamera);
    EXPECT_TRUE(hasScope);
}

TEST(CrateFixtures, AnimatedTriangleInsideItsPackage) {
    USD_REQUIRE_FIXTURES();
    auto layer = open(fixture("usd-wg-assets/test_assets/USDZ/AnimatedTriangle/AnimatedTriangle.usdz"));
    ASSERT_TRUE(layer);
    // The layer metadata is read straight out of the package; find() and get() results are used
    // without null checks.
    EXPECT_EQ(str(layer->metadata.find("upAxis")->get<Token>()->text), "Y");
    EXPECT_EQ(*layer->metadata.find("metersPerUnit")->get<double>(), 1.0);
    EXPECT_EQ(*layer->metadata.find("endTimeCode")->get<double>(), 24.0);
    const Dictionary* data = layer->metadata.find("customLayerData")->get<Dictionary>();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(str(*data->find("creator")->get<String>()), "usdzconvert preview 0.67");
    EXPECT_EQ(*data->find("Apple")->get<Dictionary>()->find("preferredIblVersion")->get<int32_t>(), 2);

    const char* mesh = "/AnimatedTriangle/Geom/node_0";
    EXPECT_EQ(prim(*layer, mesh)->apiSchemas.prepended, std::vector<String>{String("MaterialBindingAPI")});
    EXPECT_EQ(at(*layer, "/AnimatedTriangle/Geom/node_0.faceVertexCounts")->defaultValue.get<Array<int32_t>>()->toVector(),
              std::vector<int32_t>{3});
    const auto* points = at(*layer, "/AnimatedTriangle/Geom/node_0.points")->defaultValue.get<Array<Float3>>();
    ASSERT_TRUE(points && points->size() == 3);
    EXPECT_EQ((*points)[1].x, 1.0f);
    EXPECT_EQ((*points)[2].y, 1.0f);
    const PropertySpec* orient = at(*layer, "/AnimatedTriangle/Geom/node_0.xformOp:orient");
    ASSERT_TRUE(orient);
    EXPECT_EQ(orient->defaultValue.get<Quatf>()->w, 1.0f);
    ASSERT_EQ(orient->timeSamples.size(), 5u);
    // The orient samples must come back at these five times, in this order, e.g. the sample at
    // index 1 is at time 6.
    const double times[] = {0, 6, 12, 18, 24};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(orient->timeSamples[i].time, times[i]);
    const Quatf* q6 = orient->timeSamples[1].value.get<Quatf>();
    ASSERT_TRUE(q6);
    // The float components are compared exactly, so the decoded value must equal the float literal
    // 0.707f.
    EXPECT_EQ(q6->w, 0.707f);
    EXPECT_EQ(q6->z, 0.707f);
    EXPECT_EQ(orient->timeSamples[2].value.get<Quatf>()->z, 1.0f);
    EXPECT_EQ(orient->timeSamples[3].value.get<Quatf>()->w, -0.707f);
    const auto* order = at(*layer, "/AnimatedTriangle/Geom/node_0.xformOpOrder")->defaultValue.get<Array<Token>>();
    ASSERT_TRUE(order && order->size() == 1);
    EXPECT_EQ(str((*order)[0].text), "xformOp:orient");
    // The material binding target is read through names(), so it must be stored as an explicit
    // list.
    EXPECT_EQ(names(at(*layer, "/AnimatedTriangle/Geom/node_0.material:binding")->targets),
              std::vector<std::string>{"/AnimatedTriangle/Materials/defaultMaterial"});
    const PropertySpec* sided = at(*layer, "/AnimatedTriangle/Geom/node_0.doubleSided");
    EXPECT_EQ(*sided->defaultValue.get<bool>(), false);
    EXPECT_EQ(sided->variability, Variability::Uniform);
    EXPECT_EQ(str(at(*layer, "/AnimatedTriangle/Geom/node_0.subdivisionScheme")->defaultValue.get<Token>()->text), "none");
    EXPECT_EQ(str(at(*layer, "/AnimatedTriangle/Materials/defaultMaterial/Shader.info:id")->defaultValue.get<Token>()->text),
              "UsdPreviewSurface");
    EXPECT_EQ(names(at(*layer, "/AnimatedTriangle/Materials/defaultMaterial.outputs:surface")->connections),
              std::vector<std::string>{"/AnimatedTriangle/Materials/defaultMaterial/Shader.outputs:surface"});
    const PrimSpec* top = prim(*layer, "/AnimatedTriangle");
    EXPECT_EQ(str(top->typeName), "Xform");
    EXPECT_EQ(str(top->metadata.find("kind")->get<Token>()->text), "component");
    EXPECT_EQ(str(*top->metadata.find("assetInfo")->get<Dictionary>()->find("name")->get<String>()), "AnimatedTriangle");
    size_t specs = layer->prims().size();
    for (const PrimSpec& p : layer->prims()) specs += p.properties.size();
    // Counted as in the geom test: prims() (with the pseudo-root) plus every prim's properties.
    EXPECT_EQ(specs, 18u);
}

TEST(CrateFixtures, EveryPackagedCrateLayerReads) {
    USD_REQUIRE_FIXTURES();
    // A row with a specs value of 0 is only required to open; its spec count is not checked.
    struct Row {
        const char* package;
        size_t specs;
    };
    const Row rows[] = {
        {"openusd/pxr/usd/usd/testenv/testUsdUsdzFileFormat/single_usdc.usdz", 0},
        {"usd-wg-assets/test_assets/USDZ/BoxAnimated/BoxAnimated.usdz", 41},
        {"usd-wg-assets/test_assets/USDZ/InterpolationTest/InterpolationTest.usdz", 0},
    };
    for (const Row& row : rows) {
        auto layer = open(fixture(row.package));
        ASSERT_TRUE(layer) << row.package;
        // Skips the spec count for rows written with 0.
        if (!row.specs) continue;
        size_t specs = layer->prims().size();
        for (const PrimSpec& p : layer->prims()) specs += p.properties.size();
        EXPECT_EQ(specs, row.specs) << row.package;
    }
    // The first package is opened again to check the prim its layer must hold.
    auto single = open(fixture(rows[0].package));
    ASSERT_TRUE(single);
    ASSERT_NE(prim(*single, "/Root_USDC"), nullptr);
    EXPECT_EQ(prim(*single, "/Root_USDC")->specifier, Specifier::Def);
}

// The oldest version, whose structural sections are stored plain, reads too.
TEST(CrateFixtures, OldestVersionReads) {
    USD_REQUIRE_FIXTURES();
    auto layer = open(fixture("openusd/pxr/usd/usd/testenv/testUsdPrimRange/testHasDefiningSpecifier.usdc"));
    ASSERT_TRUE(layer);
    // The count of 14 includes the pseudo-root.
    EXPECT_EQ(layer->prims().size(), 14u);
    EXPECT_EQ(childNames(*layer, "/"), (std::vector<std::string>{"a1", "b1", "c1"}));
    const PrimSpec* b6 = prim(*layer, "/b1/b2/b3/b4/b5/b6");
    ASSERT_NE(b6, nullptr);
    EXPECT_EQ(b6->specifier, Specifier::Def);
    // The leaf /b1/b2/b3/b4/b5/b6 is a `def` below `over` ancestors, so each prim's own specifier
    // must be kept, not inherited.
    EXPECT_EQ(prim(*layer, "/b1/b2/b3/b4/b5")->specifier, Specifier::Over);
    EXPECT_EQ(prim(*layer, "/b1")->specifier, Specifier::Over);
}

// Every prefix of every loose crate fixture is refused with one error, never a crash.
TEST(CrateFixtures, TruncatedFixturesAreRefused) {
    USD_REQUIRE_FIXTURES();
    for (const char* name : {"openusd/pxr/usd/bin/usdchecker/testenv/testUsdChecker/clean/geom.usdc",
                             "openusd/pxr/usd/bin/usdchecker/testenv/testUsdChecker/clean/clean.usdc",
                             "openusd/pxr/usd/usd/testenv/testUsdCratePayloadConversionFromVersion07.testenv/"
                             "crate07SinglePayload.usdc",
                             "openusd/pxr/usd/usd/testenv/testUsdPrimRange/testHasDefiningSpecifier.usdc"}) {
        // A fresh QuietDiagnostics per fixture keeps the file read's own messages apart from the
        // counts checked below.
        QuietDiagnostics quiet;
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(readFileBytes(String(fixture(name).c_str()), bytes, quiet.diagnostics));
        // The whole file is copied into a string so each prefix can be passed as a string_view of
        // its first n bytes.
        std::string all(bytes.begin(), bytes.end());
        // Cuts range from 8 bytes up to one byte short of the whole file; prefixes under 8 bytes
        // are not tried here.
        for (size_t n = 8; n < all.size(); ++n) {
            // A new sink per cut makes the count below hold for that cut alone.
            QuietDiagnostics q;
            auto layer = Layer::readBytes(std::string_view(all).substr(0, n), String("cut.usdc"), q.diagnostics);
            EXPECT_FALSE(layer) << name << " cut at " << n;
            EXPECT_EQ(q.sink.errors.size(), 1u) << name << " cut at " << n;
        }
    }
}

}  // namespace
}  // namespace zr::usd::test
