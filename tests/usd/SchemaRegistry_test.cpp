// The schema registry: base chains for isA, built-in and applied API schemas for hasApi, and
// every fallback answered by a read of an attribute the snippet leaves unauthored.

#include <set>

#include "SchemaTestSupport.h"

namespace zr::usd::test {
namespace {

// Each row asks isA about one type on the prim's base chain. A Mesh answers for PointBased, Gprim,
// Boundable, Xformable and Imageable but not for sibling types such as Xform or Sphere. A prim
// with no type name and a prim whose type name the registry does not know both answer false, even
// for Typed.
TEST(UsdSchemaRegistry, IsAFollowsBaseChains) {
    auto stage = snippetStage(
        "def Mesh \"M\" {}\ndef Xform \"X\" {}\ndef Scope \"S\" {}\ndef Material \"Mat\" {}\n"
        "def DistantLight \"L\" {}\ndef \"Untyped\" {}\ndef Unknown \"U\" {}\ndef RenderSettings \"R\" {}\n");
    // One case: the prim's path in the snippet, the schema type asked about, and the answer isA
    // must give.
    struct Row {
        const char* path;
        SchemaType type;
        bool expected;
    } rows[] = {
        {"/M", SchemaType::Mesh, true},          {"/M", SchemaType::PointBased, true},
        {"/M", SchemaType::Gprim, true},         {"/M", SchemaType::Boundable, true},
        {"/M", SchemaType::Xformable, true},     {"/M", SchemaType::Imageable, true},
        {"/M", SchemaType::Xform, false},        {"/M", SchemaType::Sphere, false},
        {"/X", SchemaType::Xformable, true},     {"/X", SchemaType::Xform, true},
        {"/X", SchemaType::Boundable, false},    {"/S", SchemaType::Xformable, false},
        {"/S", SchemaType::Imageable, true},     {"/Mat", SchemaType::NodeGraph, true},
        {"/Mat", SchemaType::Material, true},    {"/Mat", SchemaType::Shader, false},
        {"/L", SchemaType::DistantLight, true},  {"/L", SchemaType::NonboundableLightBase, true},
        {"/L", SchemaType::Xformable, true},     {"/L", SchemaType::Boundable, false},
        {"/Untyped", SchemaType::Typed, false},  {"/U", SchemaType::Typed, false},
        {"/R", SchemaType::RenderSettingsBase, true}, {"/R", SchemaType::Xformable, false},
    };
    // The streamed path and schema type name identify the failing row, since every row runs in the
    // same loop.
    for (const Row& row : rows)
        EXPECT_EQ(primOf(stage, row.path).isA(row.type), row.expected) << row.path << " " << schemaTypeName(row.type);
    // A default-constructed Prim that belongs to no stage answers false rather than failing.
    EXPECT_FALSE(Prim().isA(SchemaType::Typed));
}

// hasApi counts schemas a type carries built in as well as those listed in apiSchemas metadata,
// whether the list is prepended or set outright. In this table SphereLight, DomeLight and
// RectLight all answer true for LightAPI without listing it.
TEST(UsdSchemaRegistry, HasApiBuiltInAndApplied) {
    auto stage = snippetStage(
        "def SphereLight \"S\" {}\ndef DomeLight \"D\" {}\n"
        "def RectLight \"R\" ( prepend apiSchemas = [\"ShapingAPI\", \"ShadowAPI\"] ) {}\n"
        "def Xform \"X\" ( apiSchemas = [\"MaterialBindingAPI\", \"CollectionAPI:plants\"] ) {}\n"
        "def Xform \"Y\" ( apiSchemas = [\"CollectionAPIx\", \"LightAPI\"] ) {}\n");
    // One case: the prim's path, the API schema asked about, and the answer hasApi must give.
    struct Row {
        const char* path;
        ApiSchema api;
        bool expected;
    } rows[] = {
        {"/S", ApiSchema::LightAPI, true},           {"/S", ApiSchema::ShapingAPI, false},
        {"/D", ApiSchema::LightAPI, true},           {"/R", ApiSchema::LightAPI, true},
        {"/R", ApiSchema::ShapingAPI, true},         {"/R", ApiSchema::ShadowAPI, true},
        {"/X", ApiSchema::MaterialBindingAPI, true}, {"/X", ApiSchema::CollectionAPI, true},
        {"/X", ApiSchema::LightAPI, false},          {"/Y", ApiSchema::CollectionAPI, false},
        {"/Y", ApiSchema::LightAPI, true},
    };
    // "CollectionAPI:plants" matches CollectionAPI through its instance suffix, while
    // "CollectionAPIx" does not, so a listed name must be the schema name exactly or be followed
    // by a colon. LightAPI listed on the Xform /Y applies even though Xform is not a light.
    for (const Row& row : rows)
        EXPECT_EQ(primOf(stage, row.path).hasApi(row.api), row.expected) << row.path << " " << apiSchemaName(row.api);
}

// Every fallback of the registry, each read on a prim that leaves it unauthored, against the
// value of the published schema definition.
struct FallbackRow {
    // Type name written after def in the snippet, such as "Mesh".
    const char* type;
    const char* apiSchemas;  // the prim's apiSchemas list, "" for none
    // Attribute read back, with its namespaces, such as "inputs:shaping:focus" or
    // "collection:plants:expansionRule".
    const char* name;
    // Value the read must equal. Its type name is compared as well, so a double fallback is
    // written as 1.0 and a float one as 1.0f.
    Value expected;
};

// Wraps a list of points as a Value holding an Array<Float3>, used for extent fallbacks given as a
// minimum corner followed by a maximum corner.
Value f3array(std::initializer_list<Float3> items) { return Value(Array<Float3>(std::vector<Float3>(items))); }

// Lists one row per registry fallback. Rows with an apiSchemas entry read attributes that exist
// only once that API is applied. The completeness check below reports any registry attribute with
// a non-empty fallback that no row here reaches.
std::vector<FallbackRow> fallbackRows() {
    // Array-valued fallbacks such as holeIndices or cornerSharpnesses must equal an empty array of
    // the matching element type, not an empty Value, so typed empties are shared across rows.
    const Value emptyInts(Array<int32_t>(std::vector<int32_t>{}));
    const Value emptyFloats(Array<float>(std::vector<float>{}));
    // Box from (-1,-1,-1) to (1,1,1), shared by the Cone, Cube, Cylinder and Sphere rows.
    const Value unitBox = f3array({{-1, -1, -1}, {1, 1, 1}});
    // Token fallbacks are built with tok, while RenderVar sourceName holds a plain String. Because
    // the test compares type names, the two are not interchangeable. Color inputs carry
    // Role::Color.
    return {
        {"Xform", "", "visibility", tok("inherited")},
        {"Xform", "", "purpose", tok("default")},
        {"Mesh", "", "doubleSided", Value(false)},
        {"Mesh", "", "orientation", tok("rightHanded")},
        {"Mesh", "", "subdivisionScheme", tok("catmullClark")},
        {"Mesh", "", "interpolateBoundary", tok("edgeAndCorner")},
        {"Mesh", "", "faceVaryingLinearInterpolation", tok("cornersPlus1")},
        {"Mesh", "", "triangleSubdivisionRule", tok("catmullClark")},
        {"Mesh", "", "holeIndices", emptyInts},
        {"Mesh", "", "cornerIndices", emptyInts},
        {"Mesh", "", "cornerSharpnesses", emptyFloats},
        {"Mesh", "", "creaseIndices", emptyInts},
        {"Mesh", "", "creaseLengths", emptyInts},
        {"Mesh", "", "creaseSharpnesses", emptyFloats},
        {"BasisCurves", "", "type", tok("cubic")},
        {"BasisCurves", "", "basis", tok("bezier")},
        {"BasisCurves", "", "wrap", tok("nonperiodic")},
        {"NurbsCurves", "", "order", emptyInts},
        {"Capsule", "", "height", Value(1.0)},
        {"Capsule", "", "radius", Value(0.5)},
        {"Capsule", "", "axis", tok("Z")},
        {"Capsule", "", "extent", f3array({{-0.5f, -0.5f, -1}, {0.5f, 0.5f, 1}})},
        {"Cone", "", "height", Value(2.0)},
        {"Cone", "", "radius", Value(1.0)},
        {"Cone", "", "axis", tok("Z")},
        {"Cone", "", "extent", unitBox},
        {"Cube", "", "size", Value(2.0)},
        {"Cube", "", "extent", unitBox},
        {"Cylinder", "", "height", Value(2.0)},
        {"Cylinder", "", "radius", Value(1.0)},
        {"Cylinder", "", "axis", tok("Z")},
        {"Cylinder", "", "extent", unitBox},
        {"Sphere", "", "radius", Value(1.0)},
        {"Sphere", "", "extent", unitBox},
        {"Plane", "", "width", Value(2.0)},
        {"Plane", "", "length", Value(2.0)},
        {"Plane", "", "axis", tok("Z")},
        {"Plane", "", "extent", f3array({{-1, -1, 0}, {1, 1, 0}})},
        {"Camera", "", "projection", tok("perspective")},
        {"Camera", "", "horizontalAperture", Value(20.955f)},
        {"Camera", "", "verticalAperture", Value(15.2908f)},
        {"Camera", "", "horizontalApertureOffset", Value(0.0f)},
        {"Camera", "", "verticalApertureOffset", Value(0.0f)},
        {"Camera", "", "focalLength", Value(50.0f)},
        {"Camera", "", "clippingRange", Value(Float2{1.0f, 1000000.0f})},
        {"Camera", "", "clippingPlanes", Value(Array<Float4>(std::vector<Float4>{}))},
        {"Camera", "", "fStop", Value(0.0f)},
        {"Camera", "", "focusDistance", Value(0.0f)},
        {"Camera", "", "stereoRole", tok("mono")},
        {"Camera", "", "shutter:open", Value(0.0)},
        {"Camera", "", "shutter:close", Value(0.0)},
        {"Camera", "", "exposure", Value(0.0f)},
        {"PointInstancer", "", "invisibleIds", Value(Array<int64_t>(std::vector<int64_t>{}))},
        {"GeomSubset", "", "elementType", tok("face")},
        {"GeomSubset", "", "indices", emptyInts},
        {"GeomSubset", "", "familyName", tok("")},
        {"Shader", "", "info:implementationSource", tok("id")},
        {"SphereLight", "", "inputs:intensity", Value(1.0f)},
        {"SphereLight", "", "inputs:exposure", Value(0.0f)},
        {"SphereLight", "", "inputs:diffuse", Value(1.0f)},
        {"SphereLight", "", "inputs:specular", Value(1.0f)},
        {"SphereLight", "", "inputs:normalize", Value(false)},
        {"SphereLight", "", "inputs:color", Value(Float3{1, 1, 1}, Role::Color)},
        {"SphereLight", "", "inputs:enableColorTemperature", Value(false)},
        {"SphereLight", "", "inputs:colorTemperature", Value(6500.0f)},
        {"SphereLight", "", "light:shaderId", tok("")},
        {"SphereLight", "", "inputs:radius", Value(0.5f)},
        {"SphereLight", "", "treatAsPoint", Value(false)},
        {"SphereLight", "ShapingAPI", "inputs:shaping:focus", Value(0.0f)},
        {"SphereLight", "ShapingAPI", "inputs:shaping:focusTint", Value(Float3{0, 0, 0}, Role::Color)},
        {"SphereLight", "ShapingAPI", "inputs:shaping:cone:angle", Value(90.0f)},
        {"SphereLight", "ShapingAPI", "inputs:shaping:cone:softness", Value(0.0f)},
        {"SphereLight", "ShapingAPI", "inputs:shaping:ies:angleScale", Value(0.0f)},
        {"SphereLight", "ShapingAPI", "inputs:shaping:ies:normalize", Value(false)},
        {"DiskLight", "ShadowAPI", "inputs:shadow:enable", Value(true)},
        {"DiskLight", "ShadowAPI", "inputs:shadow:color", Value(Float3{0, 0, 0}, Role::Color)},
        {"DiskLight", "ShadowAPI", "inputs:shadow:distance", Value(-1.0f)},
        {"DiskLight", "ShadowAPI", "inputs:shadow:falloff", Value(-1.0f)},
        {"DiskLight", "ShadowAPI", "inputs:shadow:falloffGamma", Value(1.0f)},
        {"DiskLight", "", "inputs:radius", Value(0.5f)},
        {"Xform", "CollectionAPI:plants", "collection:plants:expansionRule", tok("expandPrims")},
        {"DomeLight", "", "inputs:texture:format", tok("automatic")},
        {"DomeLight", "", "guideRadius", Value(100000.0f)},
        {"DomeLight", "", "inputs:intensity", Value(1.0f)},
        {"CylinderLight", "", "inputs:length", Value(1.0f)},
        {"CylinderLight", "", "inputs:radius", Value(0.5f)},
        {"CylinderLight", "", "treatAsLine", Value(false)},
        {"RectLight", "", "inputs:width", Value(1.0f)},
        {"RectLight", "", "inputs:height", Value(1.0f)},
        {"DistantLight", "", "inputs:angle", Value(0.53f)},
        {"DistantLight", "", "inputs:intensity", Value(50000.0f)},
        {"RenderSettings", "", "resolution", Value(Int2{2048, 1080})},
        {"RenderSettings", "", "pixelAspectRatio", Value(1.0f)},
        {"RenderSettings", "", "aspectRatioConformPolicy", tok("expandAperture")},
        {"RenderSettings", "", "dataWindowNDC", Value(Float4{0, 0, 1, 1})},
        {"RenderSettings", "", "instantaneousShutter", Value(false)},
        {"RenderSettings", "", "disableMotionBlur", Value(false)},
        {"RenderSettings", "", "disableDepthOfField", Value(false)},
        {"RenderSettings", "", "includedPurposes",
         Value(Array<Token>(std::vector<Token>{Token{String("default")}, Token{String("render")}}))},
        {"RenderSettings", "", "materialBindingPurposes",
         Value(Array<Token>(std::vector<Token>{Token{String("full")}, Token{String()}}))},
        {"RenderProduct", "", "productType", tok("raster")},
        {"RenderProduct", "", "productName", tok("")},
        {"RenderVar", "", "dataType", tok("color3f")},
        {"RenderVar", "", "sourceName", Value(String())},
        {"RenderVar", "", "sourceType", tok("raw")},
    };
}

// Each row builds a fresh one-prim stage with only its type and API schemas, so no other opinion
// can supply the value. The read must find a valid, unauthored attribute whose value equals the
// row's value, both at default time and at time 7. The registry entry behind each read is
// recorded, so the second half can find fallbacks that no row covers.
TEST(UsdSchemaRegistry, EveryFallbackAnswersAnUnauthoredRead) {
    // Registry entries are collected by pointer identity.
    std::set<const SchemaAttribute*> checked;
    for (const FallbackRow& row : fallbackRows()) {
        // An empty apiSchemas string, whose first character is zero, adds no metadata. For
        // "ShapingAPI" the header becomes def SphereLight "P" ( apiSchemas = ["ShapingAPI"] ).
        std::string meta = *row.apiSchemas ? std::string(" ( apiSchemas = [\"") + row.apiSchemas + "\"] )" : "";
        // The attribute is left unauthored; a neighbour is authored so the prim is not empty.
        auto stage = snippetStage(std::string("def ") + row.type + " \"P\"" + meta + " {\n  custom int other = 3\n}\n");
        Attr attr = primOf(stage, "/P").attr(row.name);
        SCOPED_TRACE(std::string(row.type) + "." + row.name);
        // ASSERT_TRUE returns from the whole test, so an attribute the registry lacks ends the
        // loop and also skips the completeness check.
        ASSERT_TRUE(attr.valid());
        EXPECT_FALSE(attr.authored());
        EXPECT_TRUE(attr.hasValue());
        // Streaming both type names makes a type mismatch, such as a double against a float,
        // readable in the failure message.
        EXPECT_EQ(attr.value(), row.expected) << str(attr.value().typeName()) << " vs " << str(row.expected.typeName());
        EXPECT_EQ(attr.value(Time::at(7)), row.expected);  // a fallback holds at every time
        // The attribute's declared type must equal the type of the fallback value itself.
        EXPECT_EQ(str(attr.typeName()), str(row.expected.typeName()));
        // Recorded only after all reads, so a row that fails still counts as checked and is
        // reported once.
        checked.insert(attr.schemaAttribute());
    }
    // No fallback of the registry goes unchecked.
    std::vector<std::string> schemas;
// SchemaTypes.def expands USD_SCHEMA_TYPE for each schema type, so this collects the name of every
// registered type.
#define USD_SCHEMA_TYPE(id, name) schemas.push_back(name);
#include "usd/schema/SchemaTypes.def"
#undef USD_SCHEMA_TYPE
    // The applied API schemas the rows exercise, each passed as a one-element list. The
    // multiple-apply CollectionAPI needs its instance name "plants" for its attribute names to
    // match the collection:plants: rows.
    std::vector<std::vector<String>> applied = {
        {String("LightAPI")}, {String("ShapingAPI")}, {String("ShadowAPI")}, {String("CollectionAPI:plants")}};
    std::vector<std::string> missing;
    // Attributes with an empty fallback have nothing to read back and are skipped. A non-empty one
    // absent from checked is reported as schema.name, such as "Camera.exposure".
    auto require = [&](const SchemaAttribute* attr, const std::string& where) {
        if (!attr->fallback.isEmpty() && !checked.count(attr)) missing.push_back(where + "." + str(attr->name));
    };
    // Each type is queried with no applied APIs, then each API is queried alone with an empty type
    // name.
    for (const std::string& schema : schemas)
        for (const SchemaAttribute* attr : schemaAttributes(schema, {})) require(attr, schema);
    for (const auto& api : applied)
        for (const SchemaAttribute* attr : schemaAttributes("", api)) require(attr, str(api[0]));
    // PrintToString lists every missing name in one message.
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

// Authored opinions take precedence over fallbacks, and a Sphere also lists the attributes it
// inherits from its base schemas. A block counts as authored and hides the fallback.
TEST(UsdSchemaRegistry, AuthoredValuesWinAndBuiltinsJoinTheAttributes) {
    auto stage = snippetStage(
        "def Sphere \"S\" {\n  double radius = 3\n  custom float kesto_ksa = 1\n}\n"
        "def Mesh \"M\" {\n  normal3f[] normals = [(0, 0, 1)]\n}\n"
        "def Mesh \"N\" {\n  normal3f[] normals = [(0, 0, 1)] ( interpolation = \"faceVarying\" )\n}\n"
        "def Sphere \"B\" {\n  double radius = None\n}\n");
    Prim sphere = primOf(stage, "/S");
    double radius = 0;
    // get fills radius with the authored 3 and returns true.
    EXPECT_TRUE(sphere.attr("radius").get(radius));
    EXPECT_EQ(radius, 3.0);
    EXPECT_TRUE(sphere.attr("radius").authored());
    // Authoring does not change the registry entry, whose fallback stays 1.0.
    EXPECT_EQ(sphere.attr("radius").schemaAttribute()->fallback, Value(1.0));
    // A name that is neither authored nor declared by the schema yields an invalid Attr.
    EXPECT_FALSE(sphere.attr("nothing").valid());
    // A built-in attribute without a fallback is valid but has no value.
    EXPECT_TRUE(sphere.attr("xformOpOrder").valid());
    EXPECT_FALSE(sphere.attr("xformOpOrder").hasValue());
    // Dictionary order over authored and built-in names.
    std::vector<std::string> names;
    // attributes() merges authored names (radius, kesto_ksa) with the Sphere's built-ins and sorts
    // them, so the custom attribute lands between extent and orientation.
    for (const Attr& a : sphere.attributes()) names.push_back(str(a.name()));
    std::vector<std::string> expected = {"doubleSided", "extent",     "kesto_ksa", "orientation",
                                         "primvars:displayColor", "primvars:displayOpacity", "purpose",
                                         "radius",      "visibility", "xformOpOrder"};
    EXPECT_EQ(names, expected);
    // The interpolation metadata of normals falls back to "vertex".
    EXPECT_EQ(str(primOf(stage, "/M").attr("normals").interpolation()), "vertex");
    EXPECT_EQ(str(primOf(stage, "/N").attr("normals").interpolation()), "faceVarying");
    // A block hides the fallback as well.
    EXPECT_FALSE(primOf(stage, "/B").attr("radius").get(radius));
    EXPECT_TRUE(primOf(stage, "/B").attr("radius").authored());
}

// Each row's filter must return the unfiltered list with non-matching names removed, in the same
// order and with the same spec and registry entry at each position. Filtering therefore never
// reorders or re-resolves an attribute. /Base is untyped, /P references it, and /R reorders its
// properties.
TEST(UsdSchemaRegistry, FilteredAttributesKeepTheFullOrder) {
    // A relationship hides a weaker opinion's attribute of its name, an authored attribute its
    // schema's, and `reorder properties` moves names among all the others.
    auto stage = snippetStage(
        "def \"Base\" {\n  float shadow = 1\n  float primvars:st = 2\n  float radius = 4\n}\n"
        "def Sphere \"P\" ( prepend references = </Base> ) {\n  rel shadow\n  double radius = 3\n"
        "  float primvars:a10 = 1\n  float primvars:a2 = 1\n  custom string my:kesto_ksa = \"x\"\n}\n"
        "def Sphere \"R\" {\n  reorder properties = [\"radius\", \"primvars:b\", \"extent\"]\n"
        "  float primvars:b = 1\n  double radius = 2\n  float a = 1\n}\n");
    // Reduces attributes to their names so that lists can be compared and printed.
    auto namesOf = [](const std::vector<Attr>& attrs) {
        std::vector<std::string> out;
        for (const Attr& a : attrs) out.push_back(str(a.name()));
        return out;
    };
    struct Row {
        const char* what;
        // Predicate on the attribute name that attributes() takes.
        Prim::NameFilter wanted;
    } rows[] = {
        {"every name", [](std::string_view) { return true; }},
        {"no name", [](std::string_view) { return false; }},
        {"primvars", [](std::string_view n) { return n.starts_with("primvars:"); }},
        {"radius", [](std::string_view n) { return n == "radius"; }},
        {"shadow", [](std::string_view n) { return n == "shadow"; }},
        {"ends with t", [](std::string_view n) { return n.ends_with("t"); }},
        {"holds a", [](std::string_view n) { return n.find('a') != std::string_view::npos; }},
    };
    for (const char* path : {"/Base", "/P", "/R"}) {
        const Prim prim = primOf(stage, path);
        // Reference list that each filtered result must match after removal.
        const std::vector<Attr> all = prim.attributes();
        for (const Row& row : rows) {
            std::vector<Attr> expected = all;
            // Builds the expected result by removing unwanted names from the full list, keeping
            // its order.
            std::erase_if(expected, [&](const Attr& a) { return !row.wanted(view(a.name())); });
            const std::vector<Attr> filtered = prim.attributes(row.wanted);
            EXPECT_EQ(namesOf(filtered), namesOf(expected)) << path << ": " << row.what;
            // Bounded by both sizes, since a length mismatch has already been reported by the name
            // comparison above.
            for (size_t i = 0; i < filtered.size() && i < expected.size(); ++i) {
                EXPECT_EQ(filtered[i].spec(), expected[i].spec()) << path << ": " << row.what << " " << i;
                EXPECT_EQ(filtered[i].schemaAttribute(), expected[i].schemaAttribute()) << path << ": " << row.what;
            }
        }
    }
    // What the rows compare against.
    const Prim p = primOf(stage, "/P");
    // On /P, shadow is a relationship, so no attribute of that name remains, although /Base
    // authors a float shadow through the reference.
    EXPECT_TRUE(p.attributes([](std::string_view n) { return n == "shadow"; }).empty());
    // primvars:a2 sorts before primvars:a10, so digit runs compare by value. primvars:st comes
    // from /Base through the reference, and the display primvars come from the schema.
    EXPECT_EQ(namesOf(p.attributes([](std::string_view n) { return n.starts_with("primvars:"); })),
              (std::vector<std::string>{"primvars:a2", "primvars:a10", "primvars:displayColor",
                                        "primvars:displayOpacity", "primvars:st"}));
    double radius = 0;
    // Only one radius survives: the double 3 authored on /P wins over the float 4 on /Base and
    // stays tied to the Sphere's registry entry.
    const std::vector<Attr> radii = p.attributes([](std::string_view n) { return n == "radius"; });
    ASSERT_EQ(radii.size(), 1u);
    EXPECT_TRUE(radii[0].get(radius));
    EXPECT_EQ(radius, 3.0);
    EXPECT_NE(radii[0].schemaAttribute(), nullptr);
    // The reorder statement does not move its listed names to the front: with "a" filtered out,
    // the first name is still doubleSided.
    EXPECT_EQ(namesOf(primOf(stage, "/R").attributes([](std::string_view n) { return n != "a"; }))[0], "doubleSided");
    // Among themselves, the three listed names follow the reorder statement (radius, primvars:b,
    // extent) rather than dictionary order.
    EXPECT_EQ(namesOf(primOf(stage, "/R").attributes(
                  [](std::string_view n) { return n == "radius" || n == "extent" || n == "primvars:b"; })),
              (std::vector<std::string>{"radius", "primvars:b", "extent"}));
    // A default Prim yields an empty list for any filter.
    EXPECT_TRUE(Prim().attributes([](std::string_view) { return true; }).empty());
}

}  // namespace
}  // namespace zr::usd::test
