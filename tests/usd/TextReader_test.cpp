// The USDA grammar, one snippet per row: what each form authors, and where each error is found.

#include <cmath>
#include <functional>

#include "UsdTestSupport.h"

namespace zr::usd::test {
namespace {

// One row of the grammar table: a name used in the failure trace, the snippet to read, and a check
// run on the layer that was read.
struct GrammarCase {
    const char* name;
    std::string body;  // "#usda 1.0\n" is prepended
    std::function<void(const Layer&)> check;
};

// Returns T{} when the spec is missing or holds another type. The failure is recorded, so a row
// keeps checking its other values instead of dereferencing null.
template <class T>
T valueOf(const PropertySpec* spec) {
    EXPECT_NE(spec, nullptr);
    if (!spec) return T{};
    const T* held = spec->defaultValue.get<T>();
    // On a type mismatch, the message names the type the value actually holds.
    EXPECT_NE(held, nullptr) << "held type " << str(spec->defaultValue.typeName());
    return held ? *held : T{};
}

std::vector<std::string> names(const std::vector<String>& list) {
    std::vector<std::string> out;
    for (const String& s : list) out.push_back(str(s));
    return out;
}

std::vector<std::string> paths(const std::vector<Path>& list) {
    std::vector<std::string> out;
    for (const Path& p : list) out.push_back(str(p.text()));
    return out;
}

// The table is a function-local static, built on first use and shared by every later call.
const std::vector<GrammarCase>& grammarCases() {
    static const std::vector<GrammarCase> cases = {
        {"empty layer", "", [](const Layer& l) { EXPECT_EQ(l.prims().size(), 1u); }},
        {"layer metadata",
         "(\n  \"A layer doc\"\n  defaultPrim = \"World\"\n  upAxis = \"Z\"\n  metersPerUnit = 0.01\n"
         "  startTimeCode = 1; endTimeCode = 24\n  timeCodesPerSecond = 24\n"
         "  customLayerData = { string renderSettingsPrimPath = \"/Render/S\"\n dictionary inner = { int x = 3 } }\n"
         "  subLayers = [ @a.usda@ (offset = 10; scale = 2), @b.usda@ ]\n  futureField = [1, (2, 3), {a: b}]\n)\n",
         [](const Layer& l) {
             EXPECT_EQ(str(l.defaultPrim()), "World");
             // The bare string at the start of the metadata block is stored under the key "doc".
             EXPECT_EQ(str(l.metadata.find("doc")->get<String>()[0]), "A layer doc");
             EXPECT_EQ(str(l.metadata.find("upAxis")->get<Token>()->text), "Z");
             EXPECT_EQ(*l.metadata.find("metersPerUnit")->get<double>(), 0.01);
             // A semicolon separates two metadata entries on one line, so startTimeCode and
             // endTimeCode are both read.
             EXPECT_EQ(*l.metadata.find("endTimeCode")->get<double>(), 24.0);
             const Dictionary* custom = l.metadata.find("customLayerData")->get<Dictionary>();
             ASSERT_NE(custom, nullptr);
             EXPECT_EQ(str(*custom->find("renderSettingsPrimPath")->get<String>()), "/Render/S");
             EXPECT_EQ(*custom->find("inner")->get<Dictionary>()->find("x")->get<int32_t>(), 3);
             // subLayers goes into the layer's own sublayer list, not into the metadata
             // dictionary.
             ASSERT_EQ(l.subLayers.size(), 2u);
             EXPECT_EQ(str(l.subLayers[0].assetPath), "a.usda");
             // The parenthesized offset and scale after an asset path become that sublayer's layer
             // offset.
             EXPECT_EQ(l.subLayers[0].offset.offset, 10.0);
             EXPECT_EQ(l.subLayers[0].offset.scale, 2.0);
             // A sublayer written without parameters keeps the identity offset.
             EXPECT_TRUE(l.subLayers[1].offset.isIdentity());
             // An unknown key is kept, not rejected: it lands in the unregistered list with its
             // key and raw text.
             ASSERT_EQ(l.unregistered.size(), 1u);
             EXPECT_EQ(str(l.unregistered[0].key), "futureField");
             // The raw text keeps nested tuples and dictionaries exactly as written.
             EXPECT_EQ(str(l.unregistered[0].text), "[1, (2, 3), {a: b}]");
         }},
        {"specifiers, types and nesting",
         "def Xform \"A\" {\n  over \"B\" { class Mesh \"C\" {} }\n}\nclass \"_K\" {}\nover Sdf.Thing \"D\" {}\n",
         [](const Layer& l) {
             ASSERT_NE(prim(l, "/A/B/C"), nullptr);
             EXPECT_EQ(prim(l, "/A")->specifier, Specifier::Def);
             EXPECT_EQ(str(prim(l, "/A")->typeName), "Xform");
             EXPECT_EQ(prim(l, "/A/B")->specifier, Specifier::Over);
             // An over written without a type name gets an empty type name.
             EXPECT_EQ(str(prim(l, "/A/B")->typeName), "");
             EXPECT_EQ(prim(l, "/A/B/C")->specifier, Specifier::Class);
             // A dotted type name is accepted as written.
             EXPECT_EQ(str(prim(l, "/D")->typeName), "Sdf.Thing");
             // Entry 0 of prims() is the pseudo-root. Its three root children are A, _K and D.
             EXPECT_EQ(l.prims()[0].children.size(), 3u);
         }},
        {"prim metadata",
         "def \"A\" (\n  \"prim doc\"\n  kind = \"component\"\n  active = false\n  instanceable = true; hidden = 1\n"
         "  customData = { bool \"Blender:generated\" = true\n dictionary d = { string s = 'x' } }\n"
         "  prepend apiSchemas = [\"MaterialBindingAPI\", \"ShapingAPI\"]\n  permission = private\n"
         "  someNewField = \"kept\"\n) {}\n",
         [](const Layer& l) {
             const PrimSpec* a = prim(l, "/A");
             ASSERT_NE(a, nullptr);
             EXPECT_EQ(str(*a->metadata.find("doc")->get<String>()), "prim doc");
             EXPECT_EQ(str(a->metadata.find("kind")->get<Token>()->text), "component");
             EXPECT_EQ(*a->metadata.find("active")->get<bool>(), false);
             EXPECT_EQ(*a->metadata.find("instanceable")->get<bool>(), true);
             // "hidden = 1" is stored as the bool true.
             EXPECT_EQ(*a->metadata.find("hidden")->get<bool>(), true);
             EXPECT_EQ(*a->metadata.find("customData")->get<Dictionary>()->find("Blender:generated")->get<bool>(), true);
             EXPECT_EQ(names(a->apiSchemas.prepended), (std::vector<std::string>{"MaterialBindingAPI", "ShapingAPI"}));
             // A prepend-only edit leaves the list op non-explicit. The names sit in the prepended
             // list.
             EXPECT_FALSE(a->apiSchemas.isExplicit);
             // The unquoted value "private" is stored as a token.
             EXPECT_EQ(str(a->metadata.find("permission")->get<Token>()->text), "private");
             ASSERT_EQ(a->unregistered.size(), 1u);
             // The unregistered text keeps the quotes, because it is stored as written.
             EXPECT_EQ(str(a->unregistered[0].text), "\"kept\"");
             // Without composition metadata, the prim gets no arcs record at all.
             EXPECT_EQ(a->arcs, nullptr);
         }},
        {"references in every form",
         "def \"A\" ( references = @a.usda@ ) {}\n"
         "def \"B\" ( references = @a.usda@</X> ) {}\n"
         "def \"C\" ( references = </Y> ) {}\n"
         "def \"D\" ( prepend references = [@a.usda@</X> (offset = 10; scale = 2), </Z>,] ) {}\n"
         "def \"E\" ( references = None ) {}\n"
         "def \"F\" ( delete references = @gone.usda@ ) {}\n"
         "def \"G\" ( append payload = @p.usda@</P> (customData = { int n = 1 }) ) {}\n",
         [](const Layer& l) {
             const auto& a = prim(l, "/A")->arcs->references;
             // A single reference written without brackets still becomes an explicit list of one
             // item.
             ASSERT_TRUE(a.isExplicit);
             ASSERT_EQ(a.explicitItems.size(), 1u);
             EXPECT_EQ(str(a.explicitItems[0].assetPath), "a.usda");
             // A reference naming only a layer leaves its prim path empty.
             EXPECT_TRUE(a.explicitItems[0].primPath.empty());
             EXPECT_EQ(str(prim(l, "/B")->arcs->references.explicitItems[0].primPath.text()), "/X");
             const Reference& c = prim(l, "/C")->arcs->references.explicitItems[0];
             // An internal reference (a path only) has an empty asset path.
             EXPECT_TRUE(c.assetPath.isEmpty());
             EXPECT_EQ(str(c.primPath.text()), "/Y");
             const auto& d = prim(l, "/D")->arcs->references;
             EXPECT_FALSE(d.isExplicit);
             // The list accepts a trailing comma. Each item may carry its own offset and scale in
             // parentheses.
             ASSERT_EQ(d.prepended.size(), 2u);
             EXPECT_EQ(d.prepended[0].layerOffset.offset, 10.0);
             EXPECT_EQ(d.prepended[0].layerOffset.scale, 2.0);
             EXPECT_EQ(str(d.prepended[1].primPath.text()), "/Z");
             // "None" gives an explicit, empty list, which is distinct from having no opinion at
             // all.
             const auto& e = prim(l, "/E")->arcs->references;
             EXPECT_TRUE(e.isExplicit);
             EXPECT_TRUE(e.explicitItems.empty());
             EXPECT_EQ(prim(l, "/F")->arcs->references.deleted.size(), 1u);
             // Payloads are kept apart from references. An "append" edit goes to the appended
             // list, and each item keeps its own customData.
             const auto& g = prim(l, "/G")->arcs->payloads;
             ASSERT_EQ(g.appended.size(), 1u);
             EXPECT_EQ(*g.appended[0].customData.find("n")->get<int32_t>(), 1);
         }},
        {"inherits, specializes, variant sets and selections",
         "def \"A\" (\n  inherits = </_K>\n  specializes = [</S1>, </S2>]\n  add inherits = </_L>\n"
         "  variants = { string shape = \"round\" }\n  prepend variantSets = [\"shape\", \"size\"]\n"
         "  relocates = { </A/x>: </A/y>, </A/z>: <> }\n) {}\n",
         [](const Layer& l) {
             const PrimArcs& arcs = *prim(l, "/A")->arcs;
             // A plain inherits statement and an "add inherits" statement on the same prim fill
             // separate lists of one list op.
             EXPECT_EQ(paths(arcs.inherits.explicitItems), (std::vector<std::string>{"/_K"}));
             EXPECT_EQ(paths(arcs.inherits.added), (std::vector<std::string>{"/_L"}));
             EXPECT_EQ(paths(arcs.specializes.explicitItems), (std::vector<std::string>{"/S1", "/S2"}));
             // The variants dictionary becomes (set name, selection) pairs.
             ASSERT_EQ(arcs.variantSelections.size(), 1u);
             EXPECT_EQ(str(arcs.variantSelections[0].first), "shape");
             EXPECT_EQ(str(arcs.variantSelections[0].second), "round");
             EXPECT_EQ(names(arcs.variantSetNames.prepended), (std::vector<std::string>{"shape", "size"}));
             ASSERT_EQ(arcs.relocates.size(), 2u);
             // The relocate target <> is stored as an empty path.
             EXPECT_TRUE(arcs.relocates[1].second.empty());
         }},
        {"scalar value types",
         "def \"A\" {\n  bool b = true\n  bool b0 = 0\n  uchar u8 = 255\n  int i = -5\n  uint u = 4294967295\n"
         "  int64 l = -9223372036854775808\n  uint64 ul = 18446744073709551615\n  half h = 0.5\n"
         "  float f = +3\n  double d = -2.5E-3\n  timecode t = 12.5\n  token k = \"tok\"\n"
         "  pathExpression pe = \"/a/**\"\n}\n",
         [](const Layer& l) {
             EXPECT_EQ(valueOf<bool>(property(l, "/A", "b")), true);
             // "0" for a bool reads as false.
             EXPECT_EQ(valueOf<bool>(property(l, "/A", "b0")), false);
             EXPECT_EQ(valueOf<uint8_t>(property(l, "/A", "u8")), 255);
             EXPECT_EQ(valueOf<int32_t>(property(l, "/A", "i")), -5);
             EXPECT_EQ(valueOf<uint32_t>(property(l, "/A", "u")), 4294967295u);
             // The most negative int64 literal is accepted without overflow.
             EXPECT_EQ(valueOf<int64_t>(property(l, "/A", "l")), INT64_MIN);
             EXPECT_EQ(valueOf<uint64_t>(property(l, "/A", "ul")), UINT64_MAX);
             EXPECT_EQ(valueOf<Half>(property(l, "/A", "h")).toFloat(), 0.5f);
             // A leading '+' is allowed on a number.
             EXPECT_EQ(valueOf<float>(property(l, "/A", "f")), 3.0f);
             EXPECT_EQ(valueOf<double>(property(l, "/A", "d")), -2.5e-3);
             EXPECT_EQ(valueOf<TimeCode>(property(l, "/A", "t")).value, 12.5);
             EXPECT_EQ(str(valueOf<Token>(property(l, "/A", "k")).text), "tok");
             EXPECT_EQ(str(valueOf<PathExpression>(property(l, "/A", "pe")).text), "/a/**");
             // The property's type name keeps the written name "uchar", even though the value is
             // held as uint8_t.
             EXPECT_EQ(str(property(l, "/A", "u8")->typeName), "uchar");
         }},
        {"strings and assets",
         "def \"A\" {\n  string e = \"q\\\"\\n\\t\\x41\\101\\\\\"\n  string s = 'it\\'s'\n"
         "  string t = \"\"\"line 1\n\"line\" 2\"\"\"\n  string t2 = '''x'y'''\n  asset a = @./tex/a.png@\n"
         "  asset b = @@@odd@name@@@\n  asset c = @@@with\\@@@inside@@@\n  string empty = \"\"\n}\n",
         [](const Layer& l) {
             EXPECT_EQ(str(valueOf<String>(property(l, "/A", "e"))), "q\"\n\tAA\\");
             EXPECT_EQ(str(valueOf<String>(property(l, "/A", "s"))), "it's");
             // A triple-quoted string spans the newline and keeps the inner double quotes.
             EXPECT_EQ(str(valueOf<String>(property(l, "/A", "t"))), "line 1\n\"line\" 2");
             EXPECT_EQ(str(valueOf<String>(property(l, "/A", "t2"))), "x'y");
             EXPECT_EQ(str(valueOf<AssetPath>(property(l, "/A", "a")).authored), "./tex/a.png");
             // An asset path delimited by @@@ may contain single @ characters.
             EXPECT_EQ(str(valueOf<AssetPath>(property(l, "/A", "b")).authored), "odd@name");
             // Inside @@@ delimiters, an escaped @@@ gives a literal @@@ in the path.
             EXPECT_EQ(str(valueOf<AssetPath>(property(l, "/A", "c")).authored), "with@@@inside");
             EXPECT_EQ(str(valueOf<String>(property(l, "/A", "empty"))), "");
         }},
        {"tuples, quaternions and matrices",
         "def \"A\" {\n  int2 i2 = (1, -2)\n  half3 h3 = (1, 0.5, -2)\n  float4 f4 = (1, 2, 3, 4)\n"
         "  double2 d2 = (0.25, 1e3)\n  quatf q = (0.9, 0.1, 0.2, 0.3)\n  quath qh = (1, 0, 0, 0)\n"
         "  quatd qd = (0, 1, 0, 0)\n  matrix2d m2 = ((1, 2), (3, 4))\n"
         "  matrix4d m4 = ( (1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (5, 6, 7, 1) )\n"
         "  matrix3d m3 = ((1,0,0),(0,1,0),(0,0,1),)\n}\n",
         [](const Layer& l) {
             EXPECT_EQ(valueOf<Int2>(property(l, "/A", "i2")).y, -2);
             EXPECT_EQ(valueOf<Half3>(property(l, "/A", "h3")).z.toFloat(), -2.0f);
             EXPECT_EQ(valueOf<Float4>(property(l, "/A", "f4")).w, 4.0f);
             EXPECT_EQ(valueOf<Double2>(property(l, "/A", "d2")).y, 1000.0);
             Quatf q = valueOf<Quatf>(property(l, "/A", "q"));  // written real part first
             EXPECT_EQ(q.w, 0.9f);
             EXPECT_EQ(q.x, 0.1f);
             EXPECT_EQ(q.z, 0.3f);
             EXPECT_EQ(valueOf<Quath>(property(l, "/A", "qh")).w.toFloat(), 1.0f);
             EXPECT_EQ(valueOf<Quatd>(property(l, "/A", "qd")).x, 1.0);
             // Matrix rows are stored as written: the second row (3, 4) lands in m[1].
             EXPECT_EQ(valueOf<Matrix2d>(property(l, "/A", "m2")).m[1][0], 3.0);
             Matrix4d m4 = valueOf<Matrix4d>(property(l, "/A", "m4"));
             // The last row of the 4x4 matrix carries the 5, 6, 7 written there.
             EXPECT_EQ(m4.m[3][0], 5.0);
             EXPECT_EQ(m4.m[3][2], 7.0);
             // A trailing comma after the last matrix row is accepted.
             EXPECT_EQ(valueOf<Matrix3d>(property(l, "/A", "m3")).m[2][2], 1.0);
         }},
        {"roles and arrays",
         "def \"A\" {\n  color3f c = (1, 0.5, 0)\n  point3f[] p = [(0, 0, 0), (1, 2, 3),]\n"
         "  normal3f[] n = [\n    (0, 0, 1),  # a comment\n    (0, 1, 0) // another\n  ]\n"
         "  texCoord2f[] st = []\n  frame4d fr = ((1,0,0,0),(0,1,0,0),(0,0,1,0),(0,0,0,1))\n"
         "  color4d c4 = (1, 1, 1, 1)\n  token[] toks = [\"a\", \"b\"]\n  int[] ints = [1, 2, 3]\n}\n",
         [](const Layer& l) {
             const PropertySpec* c = property(l, "/A", "c");
             // The value reports its role name, color3f, while the data is held as a plain Float3.
             EXPECT_EQ(str(c->defaultValue.typeName()), "color3f");
             EXPECT_NE(c->defaultValue.get<Float3>(), nullptr);  // a color is a float3
             Array<Float3> p = valueOf<Array<Float3>>(property(l, "/A", "p"));
             ASSERT_EQ(p.size(), 2u);
             EXPECT_EQ(p[1].z, 3.0f);
             // The point role shows in the property's type name, point3f[], while the value is
             // read as Array<Float3>.
             EXPECT_EQ(str(property(l, "/A", "p")->typeName), "point3f[]");
             // Both comment styles, '#' and '//', may appear inside an array literal, and both
             // elements are kept.
             EXPECT_EQ(valueOf<Array<Float3>>(property(l, "/A", "n")).size(), 2u);
             EXPECT_EQ(valueOf<Array<Float2>>(property(l, "/A", "st")).size(), 0u);
             // An empty array still carries its role type name.
             EXPECT_EQ(str(property(l, "/A", "st")->defaultValue.typeName()), "texCoord2f[]");
             EXPECT_EQ(str(property(l, "/A", "fr")->defaultValue.typeName()), "frame4d");
             EXPECT_EQ(str(property(l, "/A", "c4")->defaultValue.typeName()), "color4d");
             EXPECT_EQ(str(valueOf<Array<Token>>(property(l, "/A", "toks"))[1].text), "b");
             EXPECT_EQ(valueOf<Array<int32_t>>(property(l, "/A", "ints"))[2], 3);
         }},
        {"special numbers",
         "def \"A\" {\n  double[] d = [inf, -inf, nan, 1e999, -1e-999, .5, 5., 1E+2]\n  float f = -inf\n}\n",
         [](const Layer& l) {
             Array<double> d = valueOf<Array<double>>(property(l, "/A", "d"));
             // All eight literals are read, including the out-of-range ones.
             ASSERT_EQ(d.size(), 8u);
             EXPECT_TRUE(std::isinf(d[0]) && d[0] > 0);
             EXPECT_TRUE(std::isinf(d[1]) && d[1] < 0);
             EXPECT_TRUE(std::isnan(d[2]));
             // 1e999 exceeds the double range and becomes infinity rather than an error.
             EXPECT_TRUE(std::isinf(d[3]));
             // -1e-999 underflows and compares equal to zero.
             EXPECT_EQ(d[4], 0.0);
             // The forms ".5", "5." and "1E+2" give 0.5, 5.0 and 100.0.
             EXPECT_EQ(d[5], 0.5);
             EXPECT_EQ(d[6], 5.0);
             EXPECT_EQ(d[7], 100.0);
             EXPECT_TRUE(std::isinf(valueOf<float>(property(l, "/A", "f"))));
         }},
        {"blocks, declarations, flags and metadata",
         "def \"A\" {\n  float declared\n  float blocked = None\n  custom uniform token u = \"x\"\n"
         "  config token info:id = \"S\"\n  varying float v = 1\n"
         "  float3[] normals = [(0,0,1)] (\n    interpolation = \"faceVarying\"\n    elementSize = 1\n"
         "    \"attr doc\"; customData = { int a = 1 }; unknownKey = [1, 2]\n  )\n}\n",
         [](const Layer& l) {
             const PropertySpec* declared = property(l, "/A", "declared");
             ASSERT_NE(declared, nullptr);
             // A declaration without '=' creates the spec but sets no default.
             EXPECT_FALSE(declared->hasDefault);
             // "None" as a value is stored as a block, not as a missing default.
             EXPECT_TRUE(property(l, "/A", "blocked")->defaultValue.isBlock());
             const PropertySpec* u = property(l, "/A", "u");
             EXPECT_TRUE(u->custom);
             EXPECT_EQ(u->variability, Variability::Uniform);
             // The config keyword yields uniform variability, just as uniform does.
             EXPECT_EQ(property(l, "/A", "info:id")->variability, Variability::Uniform);
             EXPECT_EQ(property(l, "/A", "v")->variability, Variability::Varying);
             const PropertySpec* n = property(l, "/A", "normals");
             EXPECT_EQ(str(n->metadata.find("interpolation")->get<Token>()->text), "faceVarying");
             EXPECT_EQ(*n->metadata.find("elementSize")->get<int32_t>(), 1);
             EXPECT_EQ(str(*n->metadata.find("doc")->get<String>()), "attr doc");
             // Only unknownKey is unregistered. interpolation, elementSize, doc and customData are
             // registered fields.
             ASSERT_EQ(n->unregistered.size(), 1u);
             EXPECT_EQ(str(n->unregistered[0].key), "unknownKey");
         }},
        {"time samples",
         "def \"A\" {\n  double3 xformOp:translate = (0, 0, 0)\n"
         "  double3 xformOp:translate.timeSamples = {\n    100: (100, 0, 0),\n    0: (0, 0, 0),\n"
         "    50: None,\n    100: (1, 2, 3),\n  }\n  float r.timeSamples = {}\n}\n",
         [](const Layer& l) {
             const PropertySpec* t = property(l, "/A", "xformOp:translate");
             ASSERT_NE(t, nullptr);
             // The default line and the timeSamples line for the same name merge into one spec
             // that has both.
             EXPECT_TRUE(t->hasDefault);
             ASSERT_TRUE(t->hasTimeSamples);
             ASSERT_EQ(t->timeSamples.size(), 3u);  // sorted, the repeated time keeps its last value
             EXPECT_EQ(t->timeSamples[0].time, 0.0);
             // A None sample is kept as a block at time 50.
             EXPECT_TRUE(t->timeSamples[1].value.isBlock());
             // Of the two samples at time 100, the later one, (1, 2, 3), wins.
             EXPECT_EQ(t->timeSamples[2].value.get<Double3>()->y, 2.0);
             // The prim holds only two specs: the merged translate and r.
             EXPECT_EQ(l.primAt(Path::parse(String("/A")))->properties.size(), 2u);
             // An empty timeSamples dictionary still marks the property as having time samples.
             EXPECT_TRUE(property(l, "/A", "r")->hasTimeSamples);
         }},
        {"connections and relationships",
         "def \"A\" {\n  color3f inputs:c.connect = </M/T.outputs:rgb>\n"
         "  float inputs:f\n  prepend float inputs:f.connect = [</a.outputs:x>, </b.outputs:y>]\n"
         "  token outputs:o.connect = None\n  rel r0\n  rel r1 = </X>\n  custom rel r2 = [</X>, </Y>,]\n"
         "  rel r3 = None\n  prepend rel r4 = </Z>\n  delete rel r4 = </W>\n  varying rel material:binding = </M> (\n"
         "    bindMaterialAs = \"strongerThanDescendants\"\n  )\n}\n",
         [](const Layer& l) {
             const PropertySpec* c = property(l, "/A", "inputs:c");
             // A connection line alone authors no default value.
             EXPECT_FALSE(c->hasDefault);
             EXPECT_EQ(paths(c->connections.explicitItems), (std::vector<std::string>{"/M/T.outputs:rgb"}));
             // The later prepend connection merges into the earlier declaration of inputs:f.
             EXPECT_EQ(paths(property(l, "/A", "inputs:f")->connections.prepended).size(), 2u);
             // "connect = None" gives an explicit, empty connection list.
             EXPECT_TRUE(property(l, "/A", "outputs:o")->connections.isExplicit);
             const PropertySpec* r0 = property(l, "/A", "r0");
             EXPECT_TRUE(r0->isRelationship);
             // A relationship declared without targets is recorded as having none.
             EXPECT_FALSE(r0->hasTargets);
             EXPECT_EQ(paths(property(l, "/A", "r1")->targets.explicitItems), (std::vector<std::string>{"/X"}));
             EXPECT_TRUE(property(l, "/A", "r2")->custom);
             EXPECT_EQ(property(l, "/A", "r2")->targets.explicitItems.size(), 2u);
             EXPECT_TRUE(property(l, "/A", "r3")->targets.isExplicit);
             EXPECT_TRUE(property(l, "/A", "r3")->targets.explicitItems.empty());
             // The prepend and delete lines for r4 accumulate in one list op.
             EXPECT_EQ(paths(property(l, "/A", "r4")->targets.prepended), (std::vector<std::string>{"/Z"}));
             EXPECT_EQ(paths(property(l, "/A", "r4")->targets.deleted), (std::vector<std::string>{"/W"}));
             // A varying relationship keeps its metadata block.
             EXPECT_EQ(str(property(l, "/A", "material:binding")->metadata.find("bindMaterialAs")->get<Token>()->text),
                       "strongerThanDescendants");
         }},
        {"nested variant sets",
         "def \"A\" (\n  variants = { string size = \"big\" }\n) {\n  double radius = 1\n"
         "  variantSet \"size\" = {\n    \"big\" ( kind = \"x\" ) {\n      double radius = 10\n"
         "      variantSet \"tone\" = { \"dark\" { def \"Lamp\" {} } \"light\" {} }\n    }\n"
         "    \"small\" { double radius = 2 }\n  }\n}\n",
         [](const Layer& l) {
             const PrimArcs& arcs = *prim(l, "/A")->arcs;
             ASSERT_EQ(arcs.variantSets.size(), 1u);
             // Only the outer set is listed on A. The nested "tone" set belongs to the "big"
             // variant's spec.
             EXPECT_EQ(arcs.variantSets[0].variants.size(), 2u);
             // Variant contents live under variant-selection paths such as /A{size=big}, with
             // their own properties and metadata.
             const PrimSpec* big = prim(l, "/A{size=big}");
             ASSERT_NE(big, nullptr);
             EXPECT_EQ(valueOf<double>(big->property("radius")), 10.0);
             EXPECT_EQ(str(big->metadata.find("kind")->get<Token>()->text), "x");
             // A nested variant set adds another {set=variant} element before the prim name.
             ASSERT_NE(prim(l, "/A{size=big}{tone=dark}Lamp"), nullptr);
             EXPECT_EQ(valueOf<double>(prim(l, "/A{size=small}")->property("radius")), 2.0);
             EXPECT_EQ(prim(l, "/A")->children.size(), 0u);  // variant specs are no children
         }},
        {"reorder statements and comments",
         "/* block\n comment */ def \"A\" {\n  reorder nameChildren = [\"c\", \"b\"]\n"
         "  reorder properties = [\"y\", \"x\"]\n  float x = 1; float y = 2\n  def \"b\" {}\n  def \"c\" {}\n}\n"
         "reorder rootPrims = [\"A\"]\n",
         [](const Layer& l) {
             const PrimSpec* a = prim(l, "/A");
             // The block comment before "def" is skipped.
             EXPECT_TRUE(a->hasNameChildrenOrder);
             EXPECT_EQ(names(a->nameChildrenOrder), (std::vector<std::string>{"c", "b"}));
             // "reorder properties" only records the order. Both properties are still present.
             EXPECT_EQ(names(a->propertyOrder), (std::vector<std::string>{"y", "x"}));
             EXPECT_EQ(a->properties.size(), 2u);
             // "reorder rootPrims" sets the child order of the pseudo-root, which is entry 0 of
             // prims().
             EXPECT_TRUE(l.prims()[0].hasNameChildrenOrder);
         }},
        {"dictionary keys and nesting",
         "def \"A\" ( customData = {\n  dictionary a = { dictionary b = { double[] c = [1, 2] } }\n"
         "  string \"odd key\" = \"v\"\n  token t = \"k\"; asset p = @x@\n} ) {}\n",
         [](const Layer& l) {
             const Dictionary* d = prim(l, "/A")->metadata.find("customData")->get<Dictionary>();
             ASSERT_NE(d, nullptr);
             // Dictionaries nest through "dictionary" entries, two levels deep here.
             const Dictionary* b = d->find("a")->get<Dictionary>()->find("b")->get<Dictionary>();
             EXPECT_EQ(b->find("c")->get<Array<double>>()->size(), 2u);
             // A quoted key may contain spaces.
             EXPECT_EQ(str(*d->find("odd key")->get<String>()), "v");
             EXPECT_EQ(d->entries().begin()->first, "a");  // keys in byte order
         }},
    };
    return cases;
}

TEST(UsdTextReader, GrammarTable) {
    for (const GrammarCase& row : grammarCases()) {
        // Each row's failures are labelled with its name.
        SCOPED_TRACE(row.name);
        // Each row gets a fresh sink, so errors from one row cannot count against the next.
        QuietDiagnostics quiet;
        TextError error;
        std::string text = "#usda 1.0\n" + row.body;
        // The layer name passed here is what diagnostics report. On failure, error receives the
        // position and message.
        auto layer = Layer::readText(text, String("test.usda"), quiet.diagnostics, &error);
        ASSERT_NE(layer, nullptr) << "line " << error.line << ", column " << error.column << ": " << str(error.message);
        // A successful read posts no errors. Warnings are not checked.
        EXPECT_TRUE(quiet.sink.errors.empty());
        row.check(*layer);
    }
}

TEST(UsdTextReader, HeaderForms) {
    QuietDiagnostics quiet;
    // Besides "#usda 1.0", this accepts an "#sdf" header with a three-part version, a header with
    // no trailing newline, and CRLF line endings.
    EXPECT_NE(Layer::readText("#sdf 1.4.32\ndef \"A\" {}\n", String("a"), quiet.diagnostics), nullptr);
    EXPECT_NE(Layer::readText("#usda 1.0", String("a"), quiet.diagnostics), nullptr);
    EXPECT_NE(Layer::readText("#usda 1.0\r\ndef \"A\" {\r\n}\r\n", String("a"), quiet.diagnostics), nullptr);
}

struct ErrorCase {
    const char* name;
    std::string text;  // the whole text, header included
    // Line and column are 1-based, as the "no header" case at 1, 1 shows.
    int line;
    int column;
    const char* message;  // a part of the message
};

std::string deepPrims(int depth) {
    std::string text = "#usda 1.0\n";
    for (int i = 0; i < depth; ++i) text += "def \"P\" {\n";
    for (int i = 0; i < depth; ++i) text += "}\n";
    return text;
}

std::string deepDictionary(int depth) {
    std::string text = "#usda 1.0\ndef \"A\" ( customData = ";
    for (int i = 0; i < depth; ++i) text += "{ dictionary d = ";
    text += "{}";
    for (int i = 0; i < depth; ++i) text += " }";
    return text + " ) {}\n";
}

TEST(UsdTextReader, ErrorTable) {
    const std::vector<ErrorCase> cases = {
        {"no header", "def \"A\" {}\n", 1, 1, "must begin with '#usda 1.0'"},
        {"bad version", "#usda one\n", 1, 1, "must begin with"},
        {"empty text", "", 1, 1, "must begin with"},
        {"unclosed prim", "#usda 1.0\ndef \"A\" {\n  float a = 1\n", 4, 1, "Expected '}'"},
        {"invalid prim name", "#usda 1.0\ndef Xform \"1bad\" {}\n", 2, 11, "Invalid prim name '1bad'"},
        {"duplicate prim", "#usda 1.0\ndef \"A\" {}\nover \"A\" {}\n", 3, 6, "Duplicate prim 'A'"},
        {"statement at the root", "#usda 1.0\nfloat a = 1\n", 2, 1, "Expected a prim statement"},
        {"string for a float", "#usda 1.0\ndef \"A\" {\n  float a = \"x\"\n}\n", 3, 13, "Expected a number"},
        {"real for an int", "#usda 1.0\ndef \"A\" {\n  int a = 1.5\n}\n", 3, 11, "Expected an integer"},
        {"uchar out of range", "#usda 1.0\ndef \"A\" {\n  uchar a = 256\n}\n", 3, 13, "out of range"},
        {"int out of range", "#usda 1.0\ndef \"A\" {\n  int a = 99999999999\n}\n", 3, 11, "out of range"},
        {"negative uint", "#usda 1.0\ndef \"A\" {\n  uint a = -1\n}\n", 3, 12, "out of range"},
        {"unknown type", "#usda 1.0\ndef \"A\" {\n  floatt a = 1\n}\n", 3, 3, "Unknown value type 'floatt'"},
        {"dictionary attribute", "#usda 1.0\ndef \"A\" {\n  dictionary a\n}\n", 3, 3, "Unknown value type"},
        {"short tuple", "#usda 1.0\ndef \"A\" {\n  float3 a = (1, 2)\n}\n", 3, 19, "Expected ','"},
        {"long tuple", "#usda 1.0\ndef \"A\" {\n  float2 a = (1, 2, 3)\n}\n", 3, 21, "Expected ')'"},
        {"spline", "#usda 1.0\ndef \"A\" {\n  double a.spline = {}\n}\n", 3, 11, "splines are not supported"},
        {"unknown field", "#usda 1.0\ndef \"A\" {\n  double a.foo = 1\n}\n", 3, 11, "Unknown attribute field '.foo'"},
        {"unterminated string", "#usda 1.0\ndef \"A\" {\n  string s = \"abc\n}\n", 3, 14, "Unterminated string"},
        {"unterminated triple string", "#usda 1.0\ndef \"A\" {\n  string s = '''abc\n}\n", 3, 14,
         "Unterminated string"},
        {"unterminated asset", "#usda 1.0\ndef \"A\" {\n  asset a = @abc\n}\n", 3, 13, "Unterminated asset path"},
        {"unterminated path", "#usda 1.0\ndef \"A\" {\n  rel r = </abc\n}\n", 3, 11, "Unterminated path"},
        {"invalid path", "#usda 1.0\ndef \"A\" {\n  rel r = </a b>\n}\n", 3, 11, "Invalid path </a b>"},
        {"list edit of a value", "#usda 1.0\ndef \"A\" {\n  prepend float a = 1\n}\n", 3, 3,
         "List edits apply only to connections and relationships"},
        {"time sample without colon", "#usda 1.0\ndef \"A\" {\n  float a.timeSamples = { 1: 2, 3 }\n}\n", 3, 35,
         "Expected ':'"},
        {"type changed", "#usda 1.0\ndef \"A\" {\n  float a = 1\n  double a.timeSamples = {}\n}\n", 4, 10,
         "declared again with another type"},
        {"list edit in layer metadata", "#usda 1.0\n(\n  prepend subLayers = []\n)\n", 3, 3,
         "List edits are not allowed in layer metadata"},
        {"number for a token", "#usda 1.0\ndef \"A\" ( kind = 5 ) {}\n", 2, 18, "Expected a string"},
        {"list edit of kind", "#usda 1.0\ndef \"A\" ( prepend kind = \"x\" ) {}\n", 2, 19, "cannot be edited as a list"},
        {"reorder without list", "#usda 1.0\ndef \"A\" {\n  reorder nameChildren = \"a\"\n}\n", 3, 26, "Expected '['"},
        {"unterminated comment", "#usda 1.0\n/* open\n", 2, 1, "Unterminated comment"},
        {"bad variant body", "#usda 1.0\ndef \"A\" {\n  variantSet \"v\" = { \"x\" { float a = } }\n}\n", 3, 38,
         "Expected a number"},
        {"variant selection not a string", "#usda 1.0\ndef \"A\" ( variants = { int v = 1 } ) {}\n", 2, 22,
         "Variant selections must be strings"},
        {"relative reference path", "#usda 1.0\ndef \"A\" ( references = @a.usda@<B> ) {}\n", 2, 32,
         "must be absolute"},
        {"empty asset reference", "#usda 1.0\ndef \"A\" ( references = @@ ) {}\n", 2, 26, "Empty asset path"},
        {"junk after number", "#usda 1.0\ndef \"A\" {\n  float a = 12abc\n}\n", 3, 15,
         "Unexpected character after a number"},
        {"deep prims", deepPrims(200), 130, 1, "Nesting deeper than 128 levels"},
        {"deep dictionaries", deepDictionary(200), 2, 24 + 17 * 127, "Nesting deeper than 128 levels"},
    };
    for (const ErrorCase& row : cases) {
        SCOPED_TRACE(row.name);
        QuietDiagnostics quiet;
        TextError error;
        // The layer name "bad.usda" must appear at the start of the posted error message.
        auto layer = Layer::readText(row.text, String("bad.usda"), quiet.diagnostics, &error);
        // Every failing read returns null rather than a partial layer.
        EXPECT_EQ(layer, nullptr);
        EXPECT_EQ(error.line, row.line);
        EXPECT_EQ(error.column, row.column);
        // Only a part of the message is matched, so the rest of the wording may vary.
        EXPECT_NE(str(error.message).find(row.message), std::string::npos) << str(error.message);
        // One positioned error, naming the layer.
        ASSERT_EQ(quiet.sink.errors.size(), 1u);
        // find() returning 0 means the message begins with "bad.usda, line L, column C: ".
        EXPECT_EQ(quiet.sink.errors[0].find("bad.usda, line " + std::to_string(row.line) + ", column " +
                                            std::to_string(row.column) + ": "),
                  0u)
            << quiet.sink.errors[0];
    }
}

TEST(UsdTextReader, ArraysHoldWhatTheTextHolds) {
    // A long array literal is read element by element: its memory follows its length.
    std::string body = "def \"A\" {\n  int[] big = [";
    // Each element is followed by a comma, so the literal ends with a trailing comma before ']'.
    for (int i = 0; i < 100000; ++i) body += std::to_string(i) + ",";
    body += "]\n}\n";
    auto layer = readLayer(body);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(valueOf<Array<int32_t>>(property(*layer, "/A", "big")).size(), 100000u);
}

TEST(UsdTextReader, ManyNamesEachKeptAsWritten) {
    // Far more distinct names than the reader shares at once, with type names, property names
    // and tokens recurring among them: every prim keeps exactly what its text says.
    std::string body;
    // The prims alternate between two type names, use 7 property names, and draw token values from
    // 5000 strings, so names recur among 20000 unique prim names.
    const int kPrims = 20000;
    for (int i = 0; i < kPrims; ++i) {
        body += "def " + std::string(i % 2 ? "Xform" : "Scope") + " \"p" + std::to_string(i) + "\" {\n";
        body += "  token t" + std::to_string(i % 7) + " = \"v" + std::to_string(i % 5000) + "\"\n}\n";
    }
    auto layer = readLayer(body);
    ASSERT_NE(layer, nullptr);
    // prims() also counts the pseudo-root, hence the +1.
    ASSERT_EQ(layer->prims().size(), size_t(kPrims + 1));
    for (int i = 0; i < kPrims; ++i) {
        const std::string path = "/p" + std::to_string(i);
        const PrimSpec* prim = layer->primAt(Path::parse(String(path.c_str())));
        ASSERT_NE(prim, nullptr) << path;
        EXPECT_EQ(str(prim->name), "p" + std::to_string(i));
        EXPECT_EQ(str(prim->typeName), i % 2 ? "Xform" : "Scope");
        const std::string attr = "t" + std::to_string(i % 7);
        // Each prim's token must be exactly its own "v" + (i % 5000) value.
        EXPECT_EQ(str(valueOf<Token>(property(*layer, path.c_str(), attr.c_str())).text), "v" + std::to_string(i % 5000));
    }
}

TEST(UsdTextReader, ChildNamesRecurringAmongManyUniqueNames) {
    // Unique parent names outnumber the names the reader shares at once, and every parent holds
    // a child of one recurring name with an attribute and a relationship: each spec keeps its
    // name, type name and properties, whichever names were shared.
    std::string body;
    const int kParents = 12000;
    for (int i = 0; i < kParents; ++i) {
        body += "def Xform \"u" + std::to_string(i) + "\" {\n  def Mesh \"cube\" {\n";
        body += "    point3f[] points = [(" + std::to_string(i) + ", 0, 0)] (interpolation = \"vertex\")\n";
        body += "    rel material:binding = </M" + std::to_string(i % 3) + ">\n  }\n}\n";
    }
    auto layer = readLayer(body);
    ASSERT_NE(layer, nullptr);
    // Each parent and its cube are separate specs, plus the pseudo-root: 2 * 12000 + 1.
    ASSERT_EQ(layer->prims().size(), size_t(2 * kParents + 1));
    for (int i = 0; i < kParents; ++i) {
        const std::string path = "/u" + std::to_string(i) + "/cube";
        const PrimSpec* cube = layer->primAt(Path::parse(String(path.c_str())));
        ASSERT_NE(cube, nullptr) << path;
        EXPECT_EQ(str(cube->name), "cube");
        EXPECT_EQ(str(cube->typeName), "Mesh");
        // parent is an index into prims(), which here points back to the uN prim that encloses the
        // cube.
        EXPECT_EQ(str(layer->prims()[cube->parent].name), "u" + std::to_string(i));
        // Properties stay in written order: points first, then the relationship.
        ASSERT_EQ(cube->properties.size(), 2u) << path;
        const PropertySpec& points = cube->properties[0];
        EXPECT_EQ(str(points.name), "points");
        EXPECT_EQ(str(points.typeName), "point3f[]");
        EXPECT_EQ(str(points.metadata.find("interpolation")->get<Token>()->text), "vertex");
        const Array<Float3>* values = points.defaultValue.get<Array<Float3>>();
        ASSERT_TRUE(values && values->size() == 1u) << path;
        // The first component of the single point equals the parent's number i.
        EXPECT_EQ((*values)[0][0], float(i));
        const PropertySpec& binding = cube->properties[1];
        EXPECT_EQ(str(binding.name), "material:binding");
        EXPECT_TRUE(binding.isRelationship);
        // A relationship carries no value type name.
        EXPECT_TRUE(binding.typeName.isEmpty());
        EXPECT_EQ(paths(binding.targets.explicitItems), (std::vector<std::string>{"/M" + std::to_string(i % 3)}));
    }
}

}  // namespace
}  // namespace zr::usd::test
