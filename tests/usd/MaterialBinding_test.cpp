// Bound materials: purposes (a purpose binding anywhere up the chain before the all-purpose
// one), nearest ancestor, bindingStrength, collection bindings with includes, excludes and
// expansion rules, legacy bindings without MaterialBindingAPI.

#include "SchemaTestSupport.h"

namespace zr::usd::test {
namespace {

// Each binding case has its own prim. World binds Red for all purposes and Blue for preview. A
// binds Green through a relative target. A2 targets a Shader, and A3 binds only for purpose full.
// S binds Blue stronger than its descendants, over S1's own Red. L binds without
// MaterialBindingAPI. C owns two collections, each bound to a material. "set" names no
// expansionRule, so its includes reach their descendants. "exp" is explicitOnly. Root's "all"
// collection sets includeRoot and excludes No.
const char* kScene =
    "def Xform \"World\" ( apiSchemas = [\"MaterialBindingAPI\"] ) {\n"
    "  rel material:binding = </World/Looks/Red>\n"
    "  rel material:binding:preview = </World/Looks/Blue>\n"
    "  def Scope \"Looks\" {\n"
    "    def Material \"Red\" {}\n    def Material \"Blue\" {}\n    def Material \"Green\" {}\n"
    "    def Shader \"NotMat\" {}\n  }\n"
    "  def Xform \"A\" ( apiSchemas = [\"MaterialBindingAPI\"] ) {\n"
    "    rel material:binding = <../Looks/Green>\n"
    "    def Mesh \"A1\" {}\n"
    "    def Mesh \"A2\" ( apiSchemas = [\"MaterialBindingAPI\"] ) {\n"
    "      rel material:binding = </World/Looks/NotMat>\n    }\n"
    "    def Mesh \"A3\" ( apiSchemas = [\"MaterialBindingAPI\"] ) {\n"
    "      rel material:binding:full = </World/Looks/Red>\n    }\n"
    "  }\n"
    "  def Xform \"S\" ( apiSchemas = [\"MaterialBindingAPI\"] ) {\n"
    "    rel material:binding = </World/Looks/Blue> ( bindingStrength = \"strongerThanDescendants\" )\n"
    "    def Mesh \"S1\" ( apiSchemas = [\"MaterialBindingAPI\"] ) {\n"
    "      rel material:binding = </World/Looks/Red>\n    }\n"
    "  }\n"
    "  def Xform \"L\" {\n"
    "    rel material:binding = </World/Looks/Blue>\n"
    "    def Mesh \"L1\" {}\n  }\n"
    "  def Xform \"C\" ( apiSchemas = [\"MaterialBindingAPI\", \"CollectionAPI:set\", \"CollectionAPI:exp\"] ) {\n"
    "    rel collection:set:includes = [</World/C/In>, </World/C/Other/Kid>]\n"
    "    rel collection:set:excludes = </World/C/In/Out>\n"
    "    uniform token collection:exp:expansionRule = \"explicitOnly\"\n"
    "    rel collection:exp:includes = </World/C/Other>\n"
    "    rel material:binding:collection:set = [</World/C.collection:set>, </World/Looks/Green>]\n"
    "    rel material:binding:collection:preview:exp = [</World/C.collection:exp>, </World/Looks/Red>]\n"
    "    rel material:binding = </World/Looks/Blue>\n"
    "    def Mesh \"In\" {\n      def Mesh \"Deep\" {}\n      def Mesh \"Out\" {}\n    }\n"
    "    def Mesh \"Other\" {\n      def Mesh \"Kid\" {}\n      def Mesh \"Kid2\" {}\n    }\n"
    "  }\n"
    "}\n"
    "def Xform \"Root\" ( apiSchemas = [\"CollectionAPI:all\"] ) {\n"
    "  uniform bool collection:all:includeRoot = 1\n"
    "  rel collection:all:excludes = </Root/No>\n"
    "  def Xform \"Yes\" {}\n  def Xform \"No\" {}\n"
    "}\n";

// Each row resolves one prim's material for one purpose and compares the path text of what comes
// back, so an unbound result must print an empty path.
TEST(UsdMaterialBinding, ResolutionAcrossPurposesAncestorsStrengthAndCollections) {
    auto stage = snippetStage(kScene);
    // It is declared before any resolution so it gathers the warnings raised in the loop; they are
    // checked after it.
    GlobalDiagnostics diagnostics;  // legacy bindings warn
    // An empty purpose asks for the all-purpose binding. legacy decides whether a binding on a
    // prim without MaterialBindingAPI counts. For example, /World/L/L1 with legacy false skips L's
    // Blue and falls back to World's Red.
    struct Row {
        const char* prim;
        const char* purpose;
        bool legacy;
        const char* expected;  // "" for none
    } rows[] = {
        {"/World", "", true, "/World/Looks/Red"},
        {"/World", "full", true, "/World/Looks/Red"},        // no full binding: the all-purpose one
        {"/World", "preview", true, "/World/Looks/Blue"},
        {"/World/A/A1", "", true, "/World/Looks/Green"},     // nearest ancestor, relative target
        {"/World/A/A1", "full", true, "/World/Looks/Green"},
        {"/World/A/A1", "preview", true, "/World/Looks/Blue"},  // a purpose binding up the chain wins
        {"/World/A/A2", "", true, "/World/Looks/Green"},     // a target that is not a Material counts for nothing
        {"/World/A/A3", "full", true, "/World/Looks/Red"},
        {"/World/A/A3", "", true, "/World/Looks/Green"},
        {"/World/S/S1", "", true, "/World/Looks/Blue"},      // stronger than descendants
        {"/World/L/L1", "", true, "/World/Looks/Blue"},      // legacy binding honoured
        {"/World/L/L1", "", false, "/World/Looks/Red"},      // ... or skipped
        {"/World/C", "", true, "/World/Looks/Blue"},         // the collection does not hold its owner
        {"/World/C/In", "", true, "/World/Looks/Green"},     // collection beats the direct binding
        {"/World/C/In/Deep", "", true, "/World/Looks/Green"},  // expandPrims
        {"/World/C/In/Out", "", true, "/World/Looks/Blue"},  // excluded
        {"/World/C/Other", "", true, "/World/Looks/Blue"},   // not in "set"
        {"/World/C/Other/Kid", "", true, "/World/Looks/Green"},
        {"/World/C/Other", "preview", true, "/World/Looks/Red"},   // explicitOnly holds Other ...
        {"/World/C/Other/Kid2", "preview", true, "/World/Looks/Blue"},  // ... not its children
        {"/Root/Yes", "", true, ""},
        {"/World/Looks", "", true, "/World/Looks/Red"},
    };
    for (const Row& row : rows) {
        // The purpose is passed as a String even when empty; the two-argument calls below leave
        // legacy at its default.
        Prim bound = boundMaterial(primOf(stage, row.prim), String(row.purpose), row.legacy);
        EXPECT_EQ(str(bound.path().text()), row.expected) << row.prim << " purpose '" << row.purpose << "'";
    }
    // Both an invalid prim and the pseudo-root resolve to no material at all.
    EXPECT_FALSE(boundMaterial(Prim(), String()).valid());
    EXPECT_FALSE(boundMaterial(stage->pseudoRoot(), String()).valid());
    // ASSERT stops here when nothing was warned, so the first warning is never read from an empty
    // list. That warning must name the prim that holds the legacy binding.
    ASSERT_FALSE(diagnostics.sink.warnings.empty());
    EXPECT_NE(diagnostics.sink.warnings[0].find("(/World/L) but MaterialBindingAPI is not applied"), std::string::npos)
        << diagnostics.sink.warnings[0];
    // The optional fourth argument reports the relationship that decided. For In under purpose
    // full there is no full binding, so the all-purpose binding through collection "set" decides,
    // ahead of C's direct one.
    Rel rel;
    boundMaterial(primOf(stage, "/World/C/In"), String("full"), true, &rel);
    EXPECT_EQ(str(rel.name()), "material:binding:collection:set");
}

// Membership is asked of each collection directly, with no binding involved.
TEST(UsdMaterialBinding, CollectionMembership) {
    auto stage = snippetStage(kScene);
    Prim root = primOf(stage, "/Root");
    Prim c = primOf(stage, "/World/C");
    // Owners are pointers to the two prims fetched above, so every row of an owner reads the same
    // prim.
    struct Row {
        const Prim* owner;
        const char* name;
        const char* prim;
        bool expected;
    } rows[] = {
        {&root, "all", "/Root", true},  // includeRoot takes in everything
        {&root, "all", "/World/C", true},
        {&root, "all", "/Root/No", false},
        {&c, "set", "/World/C/In/Deep", true},
        {&c, "set", "/World/C/In/Out", false},
        {&c, "exp", "/World/C/Other", true},
        {&c, "exp", "/World/C/Other/Kid", false},
        {&c, "none", "/World/C/Other", false},
    };
    // "none" is not applied on C, so asking it about any prim must give false.
    for (const Row& row : rows)
        EXPECT_EQ(collectionIncludes(*row.owner, row.name, primOf(stage, row.prim)), row.expected)
            << row.name << " " << row.prim;
}

}  // namespace
}  // namespace zr::usd::test
