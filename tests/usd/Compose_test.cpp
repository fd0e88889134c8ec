// Composition rules, one small stage of our own per rule, each checked by the values it
// composes to: strength order, sublayers and offsets, references and payloads, list-edit
// forms, namespace mapping of targets, variants, classes, ordering, composed metadata.

#include <algorithm>
#include <string>
#include <vector>

#include "ComposeSupport.h"

namespace zr::usd::test {
namespace {

// Prim P gets one arc of each kind, and attribute a to f is authored by exactly the arcs of
// strength rank one to six: local 1, the inherited class C 2, variant x 3, reference R 4, payload
// Q 5, specialized S 6. Each attribute should take the value of the strongest arc that authors it,
// so the value read equals the rank of that arc.
TEST(UsdCompose, StrengthOrderLocalInheritsVariantsReferencesPayloadsSpecializes) {
    MemoryStage s;
    s.add("root.usda",
          "def \"P\" (\n  inherits = </C>\n  specializes = </S>\n  references = @ref.usda@</R>\n"
          "  payload = @pay.usda@</Q>\n  variantSets = \"v\"\n  variants = { string v = \"x\" }\n) {\n"
          "  int a = 1\n  variantSet \"v\" = {\n    \"x\" {\n      int a = 3\n      int b = 3\n      int c = 3\n    }\n  }\n}\n"
          "class \"C\" {\n  int a = 2\n  int b = 2\n}\n"
          "def \"S\" {\n  int a = 6\n  int b = 6\n  int c = 6\n  int d = 6\n  int e = 6\n  int f = 6\n}\n");
    s.add("ref.usda", "def \"R\" {\n  int a = 4\n  int b = 4\n  int c = 4\n  int d = 4\n}\n");
    s.add("pay.usda", "def \"Q\" {\n  int a = 5\n  int b = 5\n  int c = 5\n  int d = 5\n  int e = 5\n}\n");
    auto stage = s.compose("root.usda");
    const char* names[] = {"a", "b", "c", "d", "e", "f"};
    // intOf gives -1 for a missing value, so a dropped arc fails here rather than reading zero.
    // For example c is authored by the variant (3), R (4), Q (5) and S (6); the variant is
    // strongest, so c must read 3.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(intOf(stage, "/P", names[i]), i + 1) << names[i];
    // Every arc here resolves and the selected variant x exists, so any warning means composition
    // went wrong.
    EXPECT_TRUE(s.warnings().empty());
    // The attribute list is the union of every opinion, in dictionary order.
    std::vector<std::string> attrs;
    // Each name appears once even though a is authored in six places, and the order does not
    // follow the arc that first authored it.
    for (const Attr& a : at(stage, "/P").attributes()) attrs.push_back(str(a.name()));
    EXPECT_EQ(attrs, (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
}

// Root lists strong.usda before sub.usda, so strong is stronger; sub.usda carries offset 10 and
// scale 2, and its own sublayer inner.usda adds offset 5, so the offsets compose across two
// levels.
TEST(UsdCompose, SublayersStrongFirstWithOffsetsComposed) {
    MemoryStage s;
    s.add("root.usda",
          "(\n  subLayers = [@strong.usda@, @sub.usda@ (offset = 10; scale = 2)]\n)\n"
          "over \"P\" {\n  int z = 0\n}\n");
    s.add("strong.usda", "over \"P\" {\n  int x = 1\n}\n");
    s.add("sub.usda", "(\n  subLayers = [@inner.usda@ (offset = 5)]\n)\ndef \"P\" {\n  int x = 2\n  int y = 2\n}\n");
    s.add("inner.usda", "def \"P\" {\n  double t.timeSamples = { 0: 0, 10: 10 }\n  int w = 3\n}\n");
    auto stage = s.compose("root.usda");
    // x is authored in strong (1) and sub (2); strong is listed first and wins.
    EXPECT_EQ(intOf(stage, "/P", "x"), 1);
    // y, z and w each have a single opinion (sub, root and inner), so they check that every layer
    // of the stack is read.
    EXPECT_EQ(intOf(stage, "/P", "y"), 2);
    EXPECT_EQ(intOf(stage, "/P", "z"), 0);
    EXPECT_EQ(intOf(stage, "/P", "w"), 3);
    EXPECT_TRUE(at(stage, "/P").defined());  // def in a weaker layer, over above it
    // inner time t maps to (t + 5) * 2 + 10 on the stage.
    Attr t = at(stage, "/P").attr("t");
    // Each row is a stage time and the expected value. Stage 20 gives (t + 5) * 2 + 10 = 20, so t
    // = 0 and the value is 0; stage 30 gives t = 5, halfway between the samples 0 and 10, so 5;
    // stage 40 gives t = 10. Stage 0 maps to t = -10, before the first sample, and reads the first
    // sample's value 0.
    const std::pair<double, double> rows[] = {{20.0, 0.0}, {30.0, 5.0}, {40.0, 10.0}, {0.0, 0.0}};
    for (auto [stageTime, expected] : rows) {
        double value = -1;
        // A failed read would leave value at -1, so the read itself is asserted before its value
        // is compared.
        ASSERT_TRUE(t.get(value, Time::at(stageTime)));
        EXPECT_EQ(value, expected) << stageTime;
    }
}

// An attribute with opinions in many layers, past the few a value read keeps in place: the
// strongest value answers, and the weaker layers are still read in strength order.
TEST(UsdCompose, ManySublayersAnswerTheStrongestOpinion) {
    // Seven layers are more opinions than a read keeps in its small in-place store, so these rows
    // exercise the path that spills past it.
    struct Row {
        std::vector<int> valuedLayers;  // of layers 0 (the root) to 6, the ones that give x a value
        int expected;                   // -1: no value
    };
    // {5, 6} reads 5 because l5 is listed before l6; {0, 6} reads 0 from the root, which also
    // shows a real 0 is kept apart from the -1 of no value; {} leaves x declared in every layer
    // yet never valued.
    const Row rows[] = {{{6}, 6}, {{5, 6}, 5}, {{0, 6}, 0}, {{3}, 3}, {{}, -1}};
    for (const Row& row : rows) {
        MemoryStage s;
        // Builds the text of one layer: layer 6 holds the only def of P, the rest are overs, and x
        // is declared in each layer but given a value only in the layers of the row.
        const auto body = [&](int layer) {
            const bool valued = std::find(row.valuedLayers.begin(), row.valuedLayers.end(), layer) != row.valuedLayers.end();
            // Only the weakest layer says how the attribute is interpolated.
            const std::string meta = layer == 6 ? " (\n    interpolation = \"vertex\"\n  )" : "";
            return std::string(layer == 6 ? "def" : "over") + " \"P\" {\n  int x" +
                   (valued ? " = " + std::to_string(layer) : std::string()) + meta + "\n}\n";
        };
        // The sublayer list sets strength: root, then l1 down to l6, the weakest.
        s.add("root.usda", "(\n  subLayers = [@l1.usda@, @l2.usda@, @l3.usda@, @l4.usda@, @l5.usda@, @l6.usda@]\n)\n" +
                               body(0));
        for (int layer = 1; layer <= 6; ++layer) s.add("l" + std::to_string(layer) + ".usda", body(layer));
        auto stage = s.compose("root.usda");
        const Attr x = at(stage, "/P").attr("x");
        // Every layer declares x, even the ones without a value, so all seven layers are sites of
        // x in every row.
        EXPECT_EQ(x.sites().size(), 7u) << row.expected;
        EXPECT_EQ(intOf(stage, "/P", "x"), row.expected);
        // authored() should follow whether some layer gives a value, not whether x is declared.
        EXPECT_EQ(x.authored(), row.expected >= 0) << row.expected;
        // The interpolation comes from l6 in every row, even when a stronger layer holds the
        // value, so metadata is resolved apart from the value.
        EXPECT_EQ(str(x.interpolation()), "vertex") << row.expected;
    }
}

// Covers reference forms: an explicit prim path, the target layer's defaultPrim, an internal
// reference within the root layer, a reference with a time offset, a payload, and a reference
// authored in a sublayer that carries its own offset.
TEST(UsdCompose, ReferencesExternalInternalDefaultPrimAndOffsets) {
    MemoryStage s;
    s.add("root.usda",
          "(\n  subLayers = [@sub.usda@ (offset = 100)]\n)\n"
          "def \"ByPath\" ( references = @asset.usda@</Other> ) {}\n"
          "def \"ByDefault\" ( references = @asset.usda@ ) {\n  int local = 1\n}\n"
          "def \"Internal\" ( references = </ByDefault> ) {}\n"
          "def \"Shifted\" ( references = @asset.usda@ (offset = 3) ) {}\n"
          "def \"Payloaded\" ( payload = @asset.usda@</Other> ) {}\n");
    s.add("sub.usda", "def \"ThroughSub\" ( references = @asset.usda@ (offset = 3) ) {}\n");
    s.add("asset.usda",
          "(\n  defaultPrim = \"Main\"\n)\ndef Xform \"Main\" {\n  int which = 1\n"
          "  double t.timeSamples = { 0: 0, 10: 10 }\n  def \"Child\" {}\n}\n"
          "def Mesh \"Other\" {\n  int which = 2\n}\n");
    auto stage = s.compose("root.usda");
    // The explicit path picks Other, so both which = 2 and the type Mesh come from Other rather
    // than the default prim.
    EXPECT_EQ(intOf(stage, "/ByPath", "which"), 2);
    EXPECT_EQ(str(at(stage, "/ByPath").typeName()), "Mesh");
    // With no prim path, the defaultPrim "Main" of asset.usda is used, bringing which = 1, type
    // Xform and Main's child.
    EXPECT_EQ(intOf(stage, "/ByDefault", "which"), 1);
    EXPECT_EQ(str(at(stage, "/ByDefault").typeName()), "Xform");
    EXPECT_TRUE(at(stage, "/ByDefault/Child").valid());
    EXPECT_EQ(intOf(stage, "/Internal", "which"), 1);  // through the internal arc and on
    // The internal arc brings ByDefault's own local opinion as well as what ByDefault got from its
    // reference.
    EXPECT_EQ(intOf(stage, "/Internal", "local"), 1);
    EXPECT_TRUE(at(stage, "/Internal/Child").valid());
    EXPECT_EQ(intOf(stage, "/Payloaded", "which"), 2);
    // compose is called with default limits and no load rules, and the payload is expected to be
    // loaded.
    EXPECT_TRUE(at(stage, "/Payloaded").loaded());
    double value = -1;
    // Offset 3 shifts the asset's samples later by 3: stage 8 is asset time 5, halfway between the
    // samples 0 and 10, so the value is 5.
    ASSERT_TRUE(at(stage, "/Shifted").attr("t").get(value, Time::at(8)));
    EXPECT_EQ(value, 5.0);
    // A reference authored in a sublayer with an offset: both offsets apply (103 ↔ 0).
    ASSERT_TRUE(at(stage, "/ThroughSub").attr("t").get(value, Time::at(108)));
    // 108 minus the sublayer's 100 and the reference's 3 leaves asset time 5, so again 5.
    EXPECT_EQ(value, 5.0);
    EXPECT_TRUE(s.warnings().empty());
}

TEST(UsdCompose, ListEditFormsAcrossLayers) {
    // Each referenced layer says who it is: the strongest reference answers `who`, and the
    // children show which references are left.
    MemoryStage s;
    // Layers a to d each define R with who set to the layer's name and one child of the same name,
    // so the composed children tell which references survived.
    for (const char* name : {"a", "b", "c", "d"})
        s.add(std::string(name) + ".usda", std::string("def \"R\" {\n  string who = \"") + name + "\"\n  def \"" + name +
                                               "\" {}\n}\n");
    // Root holds an explicit reference list for Explicit, stronger than the explicit list in
    // weak.usda.
    s.add("root.usda",
          "(\n  subLayers = [@strong.usda@, @weak.usda@]\n)\n"
          "over \"Explicit\" ( references = [@c.usda@</R>] ) {}\n");
    // Strong edits the weak explicit list [a, b]: deleting a leaves [b], prepending c gives [c,
    // b], appending d gives [c, b, d]. The Api and Rels prims apply the same delete, prepend and
    // append edits to schema lists and relationship targets.
    s.add("strong.usda",
          "over \"Edits\" (\n  delete references = @a.usda@</R>\n  prepend references = @c.usda@</R>\n"
          "  append references = @d.usda@</R>\n) {}\n"
          "over \"Api\" (\n  delete apiSchemas = \"A\"\n  append apiSchemas = \"C\"\n) {}\n"
          "over \"Rels\" {\n  delete rel r = </X>\n  prepend rel r = </Z>\n}\n");
    s.add("weak.usda",
          "def \"Edits\" ( references = [@a.usda@</R>, @b.usda@</R>] ) {}\n"
          "def \"Explicit\" ( references = [@a.usda@</R>, @b.usda@</R>] ) {}\n"
          "def \"Api\" ( prepend apiSchemas = [\"A\", \"B\"] ) {}\n"
          "def \"Rels\" {\n  rel r = [</X>, </Y>]\n}\n");
    auto stage = s.compose("root.usda");
    String who;
    ASSERT_TRUE(at(stage, "/Edits").attr("who").get(who));
    EXPECT_EQ(str(who), "c");  // [c, b, d]: prepended first
    // The children come weakest reference first, so [c, b, d] yields d, b, c.
    EXPECT_EQ(namesOf(at(stage, "/Edits").children()), (std::vector<std::string>{"d", "b", "c"}));
    ASSERT_TRUE(at(stage, "/Explicit").attr("who").get(who));
    EXPECT_EQ(str(who), "c");  // the explicit list replaces the weaker one
    // Only c's child is left, so the weaker explicit [a, b] contributes nothing at all.
    EXPECT_EQ(namesOf(at(stage, "/Explicit").children()), (std::vector<std::string>{"c"}));
    std::vector<std::string> api;
    for (const String& name : at(stage, "/Api").apiSchemas()) api.push_back(str(name));
    // Weak prepends [A, B]; strong deletes A and appends C, giving B, C.
    EXPECT_EQ(api, (std::vector<std::string>{"B", "C"}));
    std::vector<Path> targets;
    ASSERT_TRUE(at(stage, "/Rels").rel("r").targets(targets));
    // Weak authors [X, Y] explicitly; strong deletes X and prepends Z, giving Z, Y.
    EXPECT_EQ(textsOf(targets), (std::vector<std::string>{"/Z", "/Y"}));
}

// A referenced prim's namespace /Asset is mapped onto /World/A, and paths authored inside it
// should follow, whether absolute, relative or pointing at a property.
TEST(UsdCompose, TargetsAndConnectionsMapIntoTheReferencingNamespace) {
    MemoryStage s;
    s.add("asset.usda",
          "(\n  defaultPrim = \"Asset\"\n)\ndef \"Asset\" {\n  def \"Geo\" {\n"
          "    rel material:binding = </Asset/Looks/M>\n    rel shared = </Library/Shared>\n"
          "    rel relative = <../Looks/M>\n"
          "    float inputs:x.connect = </Asset/Looks/M/Shader.outputs:out>\n  }\n"
          "  def \"Looks\" {\n    def \"M\" {}\n  }\n}\n");
    s.add("root.usda", "def \"World\" {\n  def \"A\" ( references = @asset.usda@ ) {}\n}\n");
    auto stage = s.compose("root.usda");
    Prim geo = at(stage, "/World/A/Geo");
    std::vector<Path> targets;
    ASSERT_TRUE(geo.rel("material:binding").targets(targets));
    // The absolute target /Asset/Looks/M lies under the referenced prim, so its /Asset prefix is
    // replaced by /World/A.
    EXPECT_EQ(textsOf(targets), (std::vector<std::string>{"/World/A/Looks/M"}));
    ASSERT_TRUE(geo.rel("shared").targets(targets));
    EXPECT_EQ(textsOf(targets), (std::vector<std::string>{"/Library/Shared"}));  // outside: unchanged
    ASSERT_TRUE(geo.rel("relative").targets(targets));
    // ../Looks/M is resolved against /Asset/Geo to /Asset/Looks/M first, then mapped like the
    // absolute target.
    EXPECT_EQ(textsOf(targets), (std::vector<std::string>{"/World/A/Looks/M"}));
    // Connections are mapped the same way, with the property part after the prim path kept.
    EXPECT_EQ(textsOf(geo.attr("inputs:x").connections()),
              (std::vector<std::string>{"/World/A/Looks/M/Shader.outputs:out"}));
}

// The asset has two variant sets on A, and inside variant ball a nested set size with its own
// authored selection big. The referencing prims override, add or omit selections.
TEST(UsdCompose, VariantSelectionsNestedFallbacksAndStrength) {
    MemoryStage s;
    s.add("asset.usda",
          "(\n  defaultPrim = \"A\"\n)\n"
          "def \"A\" (\n  variantSets = [\"shape\", \"look\"]\n  variants = { string look = \"red\" }\n) {\n"
          "  variantSet \"shape\" = {\n"
          "    \"ball\" (\n      variantSets = \"size\"\n      variants = { string size = \"big\" }\n    ) {\n"
          "      int shape = 1\n      variantSet \"size\" = {\n        \"big\" {\n          int size = 10\n"
          "          def \"BigChild\" {}\n        }\n        \"small\" {\n          int size = 1\n        }\n      }\n    }\n"
          "    \"box\" {\n      int shape = 2\n    }\n  }\n"
          "  variantSet \"look\" = {\n    \"red\" {\n      int look = 1\n    }\n    \"blue\" {\n      int look = 2\n    }\n  }\n}\n");
    s.add("root.usda",
          "def \"Ball\" ( references = @asset.usda@\n  variants = { string shape = \"ball\" }\n) {}\n"
          "def \"SmallBall\" ( references = @asset.usda@\n  variants = { string shape = \"ball\"\n string size = \"small\" }\n) {}\n"
          "def \"Box\" ( references = @asset.usda@\n  variants = { string shape = \"box\"\n string look = \"blue\" }\n) {}\n"
          "def \"None\" ( references = @asset.usda@ ) {}\n"
          "def \"Missing\" ( references = @asset.usda@\n  variants = { string shape = \"cone\" }\n) {}\n");
    auto stage = s.compose("root.usda");
    // Expected shape, size and look per prim; -1 means the attribute has no value.
    struct Row {
        const char* prim;
        int shape, size, look;
    } rows[] = {
        {"/Ball", 1, 10, 1},       // nested set: the selection authored inside the variant
        {"/SmallBall", 1, 1, 1},   // a stronger selection of the nested set
        {"/Box", 2, -1, 2},        // the referencing prim's selection wins over the asset's
        {"/None", -1, -1, 1},      // no selection: no variant (no fallbacks are registered)
        {"/Missing", -1, -1, 1},   // a selection of a variant that does not exist
    };
    for (const Row& row : rows) {
        EXPECT_EQ(intOf(stage, row.prim, "shape"), row.shape) << row.prim;
        EXPECT_EQ(intOf(stage, row.prim, "size"), row.size) << row.prim;
        EXPECT_EQ(intOf(stage, row.prim, "look"), row.look) << row.prim;
    }
    // BigChild lives only in variant big of the nested set: Ball keeps the nested default big,
    // while SmallBall selects small and so loses the child.
    EXPECT_TRUE(at(stage, "/Ball/BigChild").valid());
    EXPECT_FALSE(at(stage, "/SmallBall/BigChild").valid());
}

// The asset's Model inherits _class_Model and specializes Base; the shot layer authors a second
// _class_Model, which is stronger than the asset's class because the shot is the root layer.
TEST(UsdCompose, ClassOpinionsLocalAndThroughReferences) {
    MemoryStage s;
    s.add("asset.usda",
          "(\n  defaultPrim = \"Model\"\n)\n"
          "def \"Model\" ( inherits = </_class_Model>\n  specializes = </Base> ) {\n  int x = 1\n}\n"
          "class \"_class_Model\" {\n  int x = 0\n  int y = 2\n  int z = 2\n  def \"FromClass\" {}\n}\n"
          "def \"Base\" {\n  int x = 9\n  int y = 9\n  int z = 9\n  int w = 9\n}\n");
    s.add("shot.usda",
          "def \"Shot\" {\n  def \"M1\" ( references = @asset.usda@ ) {}\n}\n"
          "class \"_class_Model\" {\n  int y = 5\n}\n");
    auto stage = s.compose("shot.usda");
    EXPECT_EQ(intOf(stage, "/Shot/M1", "x"), 1);  // the asset's local opinion
    EXPECT_EQ(intOf(stage, "/Shot/M1", "y"), 5);  // the shot's class overrides the asset's class
    // Only the asset's class authors z, and it is stronger than Base's 9.
    EXPECT_EQ(intOf(stage, "/Shot/M1", "z"), 2);
    EXPECT_EQ(intOf(stage, "/Shot/M1", "w"), 9);  // specializes: weakest of all
    // Namespace children are inherited from the class, not only its attributes.
    EXPECT_TRUE(at(stage, "/Shot/M1/FromClass").valid());
    // Classes are abstract, and so is what lies below them; the default predicate hides them.
    EXPECT_TRUE(at(stage, "/_class_Model").abstract());
    // The shot's class and the asset's own class and Base do not show up: the class is hidden and
    // the rest are not brought in by the reference.
    EXPECT_EQ(namesOf(stage->pseudoRoot().children()), (std::vector<std::string>{"Shot"}));
}

// P is defined in weak and overridden in strong, which also reorders its children and properties.
TEST(UsdCompose, ChildAndPropertyOrder) {
    MemoryStage s;
    s.add("root.usda",
          "(\n  subLayers = [@strong.usda@, @weak.usda@]\n)\n");
    s.add("strong.usda",
          "over \"P\" {\n  reorder nameChildren = [\"c\", \"a\"]\n  reorder properties = [\"z\", \"b\"]\n"
          "  def \"d\" {}\n  def \"a\" {}\n  int b = 1\n}\n");
    s.add("weak.usda", "def \"P\" {\n  def \"a\" {}\n  def \"b\" {}\n  def \"c\" {}\n  int z = 1\n  int a = 1\n}\n");
    auto stage = s.compose("root.usda");
    // Weakest first, new names appended (a b c, then d), then the reorder.
    EXPECT_EQ(namesOf(at(stage, "/P").children()), (std::vector<std::string>{"c", "a", "b", "d"}));
    std::vector<std::string> attrs;
    for (const Attr& a : at(stage, "/P").attributes()) attrs.push_back(str(a.name()));
    // Before the reorder the property names are a, b and z; the reorder only puts z ahead of b,
    // and a, which it does not list, stays first, giving a z b.
    EXPECT_EQ(attrs, (std::vector<std::string>{"a", "z", "b"}));
}

// Metadata of P is split over two layers, and each field composes by its own rule: strongest
// value, typed def over an untyped over, dictionaries merged key by key.
TEST(UsdCompose, ComposedMetadata) {
    MemoryStage s;
    s.add("root.usda",
          "(\n  subLayers = [@strong.usda@, @weak.usda@]\n)\n");
    s.add("strong.usda",
          "over \"P\" (\n  kind = \"assembly\"\n  customData = { int a = 1\n dictionary d = { int x = 1 } }\n"
          "  active = true\n) {}\n"
          "over \"Off\" ( active = false ) {}\n"
          "over Mesh \"Typed\" {}\n");
    s.add("weak.usda",
          "def Xform \"P\" (\n  kind = \"component\"\n  customData = { int a = 2\n int b = 2\n dictionary d = { int y = 2 } }\n"
          "  instanceable = true\n) {}\n"
          "def \"Off\" {\n  def \"Child\" {}\n}\n"
          "def Xform \"Typed\" {}\n"
          "over \"OnlyOver\" {}\n");
    auto stage = s.compose("root.usda");
    Prim p = at(stage, "/P");
    EXPECT_EQ(str(p.kind()), "assembly");
    // The strong over names no type, so the type comes from the weaker def Xform.
    EXPECT_EQ(str(p.typeName()), "Xform");
    // An over above a def keeps the composed specifier def.
    EXPECT_EQ(p.specifier(), Specifier::Def);
    EXPECT_TRUE(p.instanceable());
    EXPECT_FALSE(p.isInstance());  // instanceable without an arc is no instance
    // customData merges per key: a is in both layers and strong's 1 wins, while b exists only in
    // weak.
    EXPECT_EQ(*p.customData("a").get<int32_t>(), 1);
    EXPECT_EQ(*p.customData("b").get<int32_t>(), 2);
    // The nested dictionary d merges too: d:x comes from strong and d:y from weak, both addressed
    // with a colon path.
    EXPECT_EQ(*p.customData("d:x").get<int32_t>(), 1);
    EXPECT_EQ(*p.customData("d:y").get<int32_t>(), 2);
    EXPECT_FALSE(at(stage, "/Off").active());
    EXPECT_FALSE(at(stage, "/Off/Child").valid());  // below an inactive prim nothing composes
    // A type named in a stronger over replaces the weaker def's Xform.
    EXPECT_EQ(str(at(stage, "/Typed").typeName()), "Mesh");
    // OnlyOver has only an over in every layer, so it is never defined.
    EXPECT_FALSE(at(stage, "/OnlyOver").defined());
    // Off is inactive and OnlyOver is not defined, so the default children of the pseudo-root
    // leave both out.
    EXPECT_EQ(namesOf(stage->pseudoRoot().children()), (std::vector<std::string>{"P", "Typed"}));
}

// Instances with the same arcs and variant selections should share one prototype; local opinions
// on an instance do not split them, and an instanceable prim with no arc is not an instance.
TEST(UsdCompose, InstancesShareAPrototypePerArcsAndSelections) {
    MemoryStage s;
    s.add("asset.usda",
          "(\n  defaultPrim = \"Asset\"\n)\n"
          "def \"Asset\" ( variantSets = \"v\" ) {\n  def \"Geo\" {\n    int g = 1\n    rel r = </Asset/Geo>\n  }\n"
          "  variantSet \"v\" = {\n    \"one\" {\n      int v = 1\n    }\n    \"two\" {\n      int v = 2\n    }\n  }\n}\n"
          "def \"Nested\" {\n  def \"Inner\" ( instanceable = true\n    references = </Leaf> ) {}\n}\n"
          "def \"Leaf\" {\n  def \"Tip\" {}\n}\n");
    s.add("root.usda",
          "def \"World\" {\n"
          "  def \"Z\" ( instanceable = true\n    references = @asset.usda@ ) {\n    over \"Geo\" {\n      int g = 7\n    }\n  }\n"
          "  def \"B\" ( instanceable = true\n    references = @asset.usda@ ) {}\n"
          "  def \"C\" ( instanceable = true\n    references = @asset.usda@\n    variants = { string v = \"two\" } ) {}\n"
          "  def \"A\" ( instanceable = true\n    references = @asset.usda@\n    variants = { string v = \"two\" } ) {}\n"
          "  def \"N1\" ( instanceable = true\n    references = @asset.usda@</Nested> ) {}\n"
          "  def \"N2\" ( instanceable = true\n    references = @asset.usda@</Nested> ) {}\n"
          "  def \"Plain\" ( instanceable = true ) {\n    def \"Kid\" {}\n  }\n"
          "}\n");
    auto stage = s.compose("root.usda");
    std::vector<std::string> paths;
    // Collects prototype paths in the stage's order to check their numbering.
    for (const Prim& p : stage->prototypes()) paths.push_back(str(p.path().text()));
    // Numbered in the order of their first instance's path: /World/A (v=two), /World/B (no
    // selection), /World/N1, then the prototype of the instance nested in N1's prototype.
    ASSERT_EQ(paths, (std::vector<std::string>{"/__Prototype_1", "/__Prototype_2", "/__Prototype_3", "/__Prototype_4"}));
    Prim p1 = at(stage, "/__Prototype_1"), p2 = at(stage, "/__Prototype_2"), p3 = at(stage, "/__Prototype_3");
    EXPECT_EQ(at(stage, "/World/A").prototype(), p1);
    EXPECT_EQ(at(stage, "/World/C").prototype(), p1);
    EXPECT_EQ(at(stage, "/World/B").prototype(), p2);
    // Z's local over of Geo (g = 7) does not give it a prototype apart from B's.
    EXPECT_EQ(at(stage, "/World/Z").prototype(), p2);  // local opinions do not make a new prototype
    EXPECT_EQ(at(stage, "/World/N1").prototype(), p3);
    EXPECT_EQ(at(stage, "/World/N2").prototype(), p3);
    EXPECT_FALSE(at(stage, "/World/Plain").isInstance());
    // Plain has no arc, so instanceable is ignored and its own child Kid stays.
    EXPECT_TRUE(at(stage, "/World/Plain/Kid").valid());
    // A prototype is not itself an instance, so it has no prototype.
    EXPECT_FALSE(p1.prototype().valid());
    EXPECT_TRUE(p1.isPrototype());
    // Prototype 1 was built with selection two, so it holds v = 2; prototype 2 had no selection
    // and holds no v.
    EXPECT_EQ(intOf(stage, "/__Prototype_1", "v"), 2);
    EXPECT_EQ(intOf(stage, "/__Prototype_2", "v"), -1);
    // Instances have no children of their own; the prototype holds them, with the instance's
    // own opinions left out and targets mapped into the prototype.
    EXPECT_TRUE(at(stage, "/World/B").children().empty());
    EXPECT_FALSE(at(stage, "/World/Z/Geo").valid());
    EXPECT_EQ(namesOf(p2.children()), (std::vector<std::string>{"Geo"}));
    // g reads 1 from the asset, not Z's 7, because an instance's own opinions stay out of the
    // prototype.
    EXPECT_EQ(intOf(stage, "/__Prototype_2/Geo", "g"), 1);
    std::vector<Path> targets;
    ASSERT_TRUE(at(stage, "/__Prototype_2/Geo").rel("r").targets(targets));
    // The target </Asset/Geo> was authored in the asset and is mapped into the prototype's
    // namespace, not into any one instance.
    EXPECT_EQ(textsOf(targets), (std::vector<std::string>{"/__Prototype_2/Geo"}));
    // Nested: the instance inside prototype 3 has a prototype of its own.
    Prim inner = at(stage, "/__Prototype_3/Inner");
    ASSERT_TRUE(inner.isInstance());
    EXPECT_EQ(inner.prototype(), at(stage, "/__Prototype_4"));
    EXPECT_EQ(namesOf(at(stage, "/__Prototype_4").children()), (std::vector<std::string>{"Tip"}));
    // Prototypes are not children of the pseudo-root.
    EXPECT_EQ(namesOf(stage->pseudoRoot().children()), (std::vector<std::string>{"World"}));
}

// Every problem here should be reported as a warning, not an error, while the rest of the stage
// still composes.
TEST(UsdCompose, ProblemsAreWarningsAndTheRestComposes) {
    MemoryStage s;
    s.add("root.usda",
          "(\n  subLayers = [@missing.usda@, @loop.usda@]\n)\n"
          "def \"NoFile\" ( references = @nowhere.usda@</X> ) {\n  int kept = 1\n}\n"
          "def \"NoPrim\" ( references = @asset.usda@</Absent> ) {\n  int kept = 1\n}\n"
          "def \"NoDefault\" ( references = @nodefault.usda@ ) {}\n"
          "def \"Alembic\" ( references = @cache.abc@</X> ) {}\n"
          "def \"MaterialX\" ( references = @looks.mtlx@</M> ) {}\n"
          "def \"Fine\" ( references = @asset.usda@</Here> ) {}\n");
    // loop.usda and loop2.usda list each other as sublayers.
    s.add("loop.usda", "(\n  subLayers = [@loop2.usda@]\n)\n");
    s.add("loop2.usda", "(\n  subLayers = [@loop.usda@]\n)\ndef \"FromLoop\" {}\n");
    s.add("asset.usda", "def \"Here\" {\n  int ok = 1\n}\n");
    s.add("nodefault.usda", "def \"Here\" {}\n");
    auto stage = s.compose("root.usda");
    ASSERT_NE(stage, nullptr);
    EXPECT_TRUE(s.warned("Could not resolve @missing.usda@"));
    EXPECT_TRUE(s.warned("Sublayer cycle"));
    EXPECT_TRUE(s.warned("Could not resolve @nowhere.usda@"));
    EXPECT_TRUE(s.warned("Unresolved reference prim path </Absent>"));
    EXPECT_TRUE(s.warned("no default prim"));
    EXPECT_TRUE(s.warned("Unsupported file format of @cache.abc@"));
    EXPECT_TRUE(s.warned("Unsupported file format of @looks.mtlx@"));
    // All of these problems are reported as warnings only, none as errors.
    EXPECT_TRUE(s.quiet.sink.errors.empty());
    // A prim whose arc fails keeps its own local opinions.
    EXPECT_EQ(intOf(stage, "/NoFile", "kept"), 1);
    EXPECT_EQ(intOf(stage, "/NoPrim", "kept"), 1);
    EXPECT_EQ(intOf(stage, "/Fine", "ok"), 1);
    // The cycle is reported, yet loop2's prim is still composed.
    EXPECT_TRUE(at(stage, "/FromLoop").valid());
}

// Cycles through references, an ancestral self-reference and mutual inherits must each end with a
// warning, and arbitrarily deep chains must stop at a nesting limit instead of running on.
TEST(UsdCompose, CyclesAndDeepChainsEndWithADiagnostic) {
    MemoryStage s;
    // P in a.usda and b.usda reference each other; Self references its own child; X and Y inherit
    // each other.
    s.add("a.usda", "def \"P\" ( references = @b.usda@</P> ) {\n  int a = 1\n}\n"
                    "def \"Self\" ( references = </Self/Child> ) {\n  def \"Child\" {}\n}\n"
                    "def \"X\" ( inherits = </Y> ) {}\ndef \"Y\" ( inherits = </X> ) {}\n");
    s.add("b.usda", "def \"P\" ( references = @a.usda@</P> ) {\n  int b = 2\n}\n");
    auto stage = s.compose("a.usda");
    EXPECT_TRUE(s.warned("Composition cycle"));
    // Both sides of the reference cycle still contribute: a from a.usda and b from b.usda.
    EXPECT_EQ(intOf(stage, "/P", "a"), 1);
    EXPECT_EQ(intOf(stage, "/P", "b"), 2);
    EXPECT_TRUE(at(stage, "/Self/Child").valid());
    EXPECT_TRUE(at(stage, "/X").valid());

    // A chain of 10,000 layers, each referencing the next.
    MemoryStage deep;
    // 10000 layers, each referencing the next; the last references l10000.usda, which is never
    // added.
    const int kChain = 10000;
    for (int i = 0; i < kChain; ++i)
        deep.add("l" + std::to_string(i) + ".usda",
                 "def \"P\" ( references = @l" + std::to_string(i + 1) + ".usda@</P> ) {\n  int i" +
                     std::to_string(i) + " = " + std::to_string(i) + "\n}\n");
    auto chain = deep.compose("l0.usda");
    ASSERT_NE(chain, nullptr);
    // The nesting limit stops the chain, while i0 and i100 below show that at least the first 101
    // layers compose.
    EXPECT_TRUE(deep.warned("nest deeper than"));
    EXPECT_EQ(intOf(chain, "/P", "i0"), 0);
    EXPECT_EQ(intOf(chain, "/P", "i100"), 100);

    // A sublayer chain as deep.
    MemoryStage subs;
    for (int i = 0; i < kChain; ++i)
        subs.add("s" + std::to_string(i) + ".usda",
                 "(\n  subLayers = [@s" + std::to_string(i + 1) + ".usda@]\n)\ndef \"P\" {\n  int i" + std::to_string(i) +
                     " = 1\n}\n");
    auto stacked = subs.compose("s0.usda");
    ASSERT_NE(stacked, nullptr);
    // The sublayer stack has its own nesting warning, and s5's opinion is still read.
    EXPECT_TRUE(subs.warned("Sublayers nest deeper than"));
    EXPECT_EQ(intOf(stacked, "/P", "i5"), 1);
}

// Forty levels that each reference the next level twice would reach 2^40 prims, so only maxPrims
// keeps composition finite.
TEST(UsdCompose, NamespaceThatGrowsWithoutEndIsBounded) {
    // Each level references the next twice: the namespace doubles at every level.
    MemoryStage s;
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "def \"L" + std::to_string(i) + "\" {\n  def \"a\" ( references = </L" + std::to_string(i + 1) +
                "> ) {}\n  def \"b\" ( references = </L" + std::to_string(i + 1) + "> ) {}\n}\n";
    s.add("root.usda", text);
    CompositionLimits limits;
    limits.maxPrims = 5000;
    auto stage = s.compose("root.usda", limits);
    ASSERT_NE(stage, nullptr);
    // The count stops at the limit and the overflow is reported, not failed.
    EXPECT_LE(stage->primCount(), limits.maxPrims);
    EXPECT_TRUE(s.warned("more than 5000 prims"));

    // Prototypes count too: with no room left, instances stay without a prototype.
    MemoryStage full;
    full.add("root.usda",
             "def \"W\" {\n  def \"I1\" ( instanceable = true\n references = </A> ) {}\n"
             "  def \"I2\" ( instanceable = true\n references = </B> ) {}\n}\n"
             "def \"A\" {\n  def \"Kid\" {}\n}\ndef \"B\" {\n  def \"Kid\" {}\n}\n");
    limits.maxPrims = 8;  // "/", W, A, B, I1, I2, A/Kid, B/Kid: nothing left for prototypes
    auto bounded = full.compose("root.usda", limits);
    // The eight non-prototype prims use the whole budget, so no prototype is made and I1 stays a
    // plain prim.
    EXPECT_EQ(bounded->primCount(), 8u);
    EXPECT_TRUE(bounded->prototypes().empty());
    EXPECT_FALSE(at(bounded, "/W/I1").isInstance());
    EXPECT_FALSE(at(bounded, "/W/I1").prototype().valid());
    EXPECT_TRUE(full.warned("more than 8 prims"));
}

// A real file sits on disk, but the memory source should resolve only layers added to it, by
// absolute path or relative path alike.
TEST(UsdCompose, MemorySourceOpensNoFile) {
    zr::test::ScratchDir dir;
    std::string real = dir.write("real.usda", "#usda 1.0\ndef \"X\" {\n  int found = 1\n}\n");
    MemoryStage s;
    s.add("root.usda", "def \"P\" ( references = @" + real + "@</X> ) {}\n"
                       "def \"Q\" ( references = @./real.usda@</X> ) {}\n");
    auto stage = s.compose("root.usda");
    // Neither reference resolves, so found has no value and -1 comes back.
    EXPECT_EQ(intOf(stage, "/P", "found"), -1);
    EXPECT_EQ(intOf(stage, "/Q", "found"), -1);
    EXPECT_TRUE(s.warned("Could not resolve"));
}

// Opened from disk, each layer anchors its asset paths and references at its own directory.
TEST(UsdCompose, FilesReferenceAnchoredAtTheirLayer) {
    zr::test::ScratchDir dir;
    // An empty file, present only so that the asset path can resolve.
    dir.write("assets/tex.png");
    dir.write("assets/asset.usda",
              "#usda 1.0\n(\n  defaultPrim = \"A\"\n)\ndef \"A\" {\n  asset file = @./tex.png@\n}\n");
    // S references upward into assets/; Cyc references its own layer and prim, which must end in a
    // cycle warning.
    std::string root = dir.write("shots/shot.usda",
                                 "#usda 1.0\ndef \"S\" ( references = @../assets/asset.usda@ ) {}\n"
                                 "def \"Cyc\" ( references = @./shot.usda@</Cyc> ) {}\n");
    QuietDiagnostics quiet;
    // Unlike MemoryStage, Stage::open reads the files from disk through the given path.
    auto stage = Stage::open(String(root.c_str()), quiet.diagnostics);
    ASSERT_NE(stage, nullptr);
    AssetPath asset;
    ASSERT_TRUE(at(stage, "/S").attr("file").get(asset));
    EXPECT_EQ(str(asset.resolved), dir / "assets/tex.png");  // anchored where it was authored
    bool cycle = false;
    // MemoryStage::warned is not available here, so the warnings are scanned directly.
    for (const std::string& w : quiet.sink.warnings) cycle |= w.find("Composition cycle") != std::string::npos;
    EXPECT_TRUE(cycle);
}

}  // namespace
}  // namespace zr::usd::test
