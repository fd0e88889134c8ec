// Layouts of node types read from definition documents: items, headers by language, object
// groups, references into a base's layout, sharing with derived types, and the refusals.

#include "tests/kesto_sdk/defs/KndScene.h"

#include <nlohmann/json.hpp>

#include <string>

#include "kesto_sdk/api/Layout.h"
#include "kesto_sdk/defs/KndLayout.h"

namespace zr::kesto_sdk::test {
namespace {

using Layouts = KndSceneTest;

// A document whose type "t" has the inputs a, b, c and the object input "obj" (members m, n),
// and whose type "base" lays out a header with a nested header and an object group; `t` is
// appended as the type's other keys (bases, layout).
std::string document(const std::string& t) {
    // The base lays out the object group first and the header second, so under the leading name
    // item, index 1 is "obj" and index 2 is "Outer". The nested header has only a German title.
    return R"({
      "base": {"inputs": {"a": {"type": "real"}, "b": {"type": "int"},
                          "obj": {"type": "object", "inputs": {"m": {"type": "real"}, "n": {"type": "int"}}}},
               "layout": [{"object": "obj", "expand": false, "layout": ["n", "m"]},
                          {"header": {"en": "Outer", "fr": "Dehors"}, "expand": false,
                           "layout": ["a", {"header": {"de": "Innen"}, "layout": ["b"]}]}]},
      "t": {"inputs": {"c": {"type": "string"}}, )" +
           t + "}}";
}

// Every expected tree starts with an item "name" that the document never lists, so the document's
// entries begin at index 1.
TEST_F(Layouts, ItemsFollowTheArrayAfterTheNameItem) {
    // Both "-" and "-x" are expected to come out as separators (S) rather than as lookups of
    // inputs named by the string.
    readWithRoot(R"({"t": {"inputs": {"a": {"type": "real"}, "b": {"type": "real"}}, "layout": ["a", "-", "b", "-x"]}})");
    EXPECT_EQ(tree(def("t")->layout()), "L:layout[I:name I:a S I:b S]");
}

TEST_F(Layouts, HeadersAreNamedByTheirEnglishTitleOrTheirFirst) {
    readWithRoot(document(R"("bases": ["base"], "layout": ["c"])").c_str());
    interfaces::ILayout* root = def("base")->layout();
    // "Outer" is named by its "en" title, while the nested header, with only "de", is named
    // "Innen".
    EXPECT_EQ(tree(root), "L:layout[I:name O:obj[I:n I:m] H:Outer[I:a H:Innen[I:b]]]");
    // Index 1 is the group "obj", whose document sets expand to false.
    EXPECT_FALSE(root->layout(1)->expand());
    EXPECT_EQ(root->layout(2)->label(String("fr")), "Dehors");
    // The nested header has no "en" title, yet asking for "en" gives its German one, the
    // first-title fallback checked at the end of the file.
    EXPECT_EQ(root->layout(2)->layout(1)->label(String("en")), "Innen");
    // A group member's path joins the type name, the object input and the member: base, obj, n.
    EXPECT_EQ(root->layout(1)->layout(0)->path(), "base.obj.n");
}

// Type "t" names the base's nested header and its object group instead of laying them out again,
// and appends its own input "c" after them.
TEST_F(Layouts, ReferencesReuseABasesHeadersAndGroups) {
    readWithRoot(document(R"("bases": ["base"], "layout": [
        {"header": "Innen", "base": "base", "expand": true},
        {"object": "obj", "base": "base"}, "c"])")
                     .c_str());
    interfaces::ILayout* root = def("t")->layout();
    // The nested header is found by searching into the base's headers; the expand flag is the
    // last one met during the search.
    EXPECT_EQ(tree(root), "L:layout[I:name H:Innen[I:b] O:obj[I:n I:m] I:c]");
    EXPECT_FALSE(root->layout(1)->expand());
    // The referenced header keeps the German title it has in the base.
    EXPECT_EQ(root->layout(1)->label(String("de")), "Innen");
}

// Both types declare the same three inputs in the same order, and only "t" has a layout, so any
// difference in order comes from the layout.
TEST_F(Layouts, InputsAreListedByNameIgnoringCaseOnceLaidOut) {
    readWithRoot(R"({"t": {"inputs": {"Gamma": {"type": "real"}, "beta": {"type": "real"}, "Alpha": {"type": "real"}},
                           "layout": ["beta"]},
                     "u": {"inputs": {"Gamma": {"type": "real"}, "beta": {"type": "real"}, "Alpha": {"type": "real"}}}})");
    // With a layout, the names sort case-insensitively: "_libID" and "_libPrefix" come before
    // "Alpha", and "name" falls after "Gamma".
    EXPECT_EQ(inputNames(def("t")), "_libID _libPrefix Alpha beta Gamma name");
    // Without a layout the order is left unsorted: "name" comes first, the declared inputs run in
    // byte order with capitals before "beta", and the "_lib" inputs come last.
    EXPECT_EQ(inputNames(def("u")), "name Alpha Gamma beta _libID _libPrefix");
}

TEST_F(Layouts, TypesWithoutALayoutShareTheirLastBasesOne) {
    readWithRoot(R"({
        "a": {"inputs": {"x": {"type": "real"}}, "layout": ["x"]},
        "b": {"inputs": {"y": {"type": "real"}}, "layout": ["y"]},
        "both": {"bases": ["a", "b"]},
        "own": {"bases": ["a"], "layout": []}})");
    // The pointers compare equal, so "both", whose bases are "a" then "b", holds the very layout
    // object of "a" rather than a copy.
    EXPECT_EQ(def("both")->layout(), def("a")->layout());
    // An explicit empty layout is enough to give "own" a layout object of its own.
    EXPECT_NE(def("own")->layout(), def("a")->layout());
    // A later document's type gets it too.
    ASSERT_TRUE(read(R"({"later": {"bases": ["b"]}})"));
    EXPECT_EQ(def("later")->layout(), def("b")->layout());
}

TEST_F(Layouts, LookingUpAMissingGroupAddsNoInput) {
    ASSERT_TRUE(read(kRootType));
    // One unknown object name fails the whole document.
    EXPECT_FALSE(read(R"({"t": {"inputs": {"a": {"type": "real"}}, "layout": [{"object": "ghost", "layout": []}]}})"));
    EXPECT_TRUE(logged("could not find attribute 'ghost' for layout in 't'")) << joined();
    // The failing type is not registered at all.
    EXPECT_EQ(def("t"), nullptr);
}

TEST_F(Layouts, InputPathsOfTheTypeNameMembers) {
    readWithRoot(R"({"t": {"inputs": {"obj": {"type": "object", "inputs": {"m": {"type": "real"}}}},
                           "layout": ["obj.m", "t.obj.m", "node.obj"]}})");
    // A path may be bare, prefixed by the type name "t" or prefixed by "node". The first two reach
    // the member "m", and "node.obj" gives the object group with no children.
    EXPECT_EQ(tree(def("t")->layout()), "L:layout[I:name I:m I:m O:obj]");
}

TEST_F(Layouts, AnObjectArrayIsLaidOutOnItsFirstElement) {
    readWithRoot(R"({"t": {"inputs": {"steps": {"type": "object[]", "inputs": {"xform": {"type": "real"}}}},
                           "layout": [{"object": "steps", "layout": ["xform"]}]}})");
    // Index 1 is the group, since index 0 is the name item.
    interfaces::ILayout* steps = def("t")->layout()->layout(1);
    EXPECT_EQ(tree(def("t")->layout()), "L:layout[I:name A:steps[I:xform]]");
    // Members of an object array get the element marker [*] in their path.
    EXPECT_EQ(steps->layout(0)->path(), "t.steps[*].xform");
}

// "name" becomes the suffix of each instantiated test through the lambda below, and "error" is a
// message that must appear in the log.
struct LayoutRefusal {
    const char* name;
    const char* type;  // the keys of type "t" after its inputs
    const char* error;
};

class LayoutRefusals : public KndSceneTest, public ::testing::WithParamInterface<LayoutRefusal> {};

TEST_P(LayoutRefusals, FailTheTypeWithTheirMessage) {
    ASSERT_TRUE(read(kRootType));
    // The case's keys are spliced into "t" by document(), so the type "base" is always read
    // alongside.
    EXPECT_FALSE(read(document(GetParam().type).c_str()));
    EXPECT_TRUE(logged(GetParam().error)) << joined();
    // Besides its own message, every refusal also logs this general failure for "t".
    EXPECT_TRUE(logged("failed to parse 'layout' for node type 't'")) << joined();
}

// In HeaderOfNoBase, "t" lists no bases. In ObjectOfATypeOfAnotherDocument, "node" comes from the
// earlier read of kRootType. In HeaderWithoutLayout, the absent layout is reported as null.
INSTANTIATE_TEST_SUITE_P(
    Documents, LayoutRefusals,
    ::testing::Values(
        LayoutRefusal{"NotAnArray", R"("layout": {})", "expected 'layout' to be array, found object in 't'"},
        LayoutRefusal{"Number", R"("layout": [1])", "expected 'layout' item to be string or object in 't', found number"},
        LayoutRefusal{"Unknown", R"("layout": ["zz"])", "could not find attribute 'zz' for layout in 't'"},
        LayoutRefusal{"NeitherObjectNorHeader", R"("layout": [{"expand": true}])",
                      "missing 'object' or 'header' element in layout for 't'"},
        LayoutRefusal{"EmptyHeader", R"("layout": [{"header": {}, "layout": []}])", "'header' cannot be empty at 't'"},
        LayoutRefusal{"HeaderWithoutLayout", R"("layout": [{"header": {"en": "H"}}])",
                      "expected 'layout' to be array, found null in 't'"},
        LayoutRefusal{"HeaderOfNoBase", R"("layout": [{"header": "Outer", "base": "base"}])",
                      "attempting to reference layout header for 'base' from 't', but that is not a base node"},
        LayoutRefusal{"HeaderNotFound", R"("bases": ["base"], "layout": [{"header": "Nope", "base": "base"}])",
                      "failed to find layout header reference 'Nope' for 'base' in 't'"},
        LayoutRefusal{"ObjectOfATypeOfAnotherDocument",
                      R"("bases": ["base"], "layout": [{"object": "obj", "base": "node"}])",
                      "cannot reference layout object 'obj' for 'node' from 't', as it has no layout"},
        LayoutRefusal{"ObjectNeitherLayoutNorBase", R"("bases": ["base"], "layout": [{"object": "c", "base": 3}])",
                      "expected array 'layout' or string 'base' at 't', found number"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Layouts, AnObjectReferenceLooksOnlyAtTheTopLevel) {
    ASSERT_TRUE(read(kRootType));
    // "base" lays out a header before its object group: an object reference stops at it.
    EXPECT_FALSE(read(R"({
        "base": {"inputs": {"obj": {"type": "object", "inputs": {"m": {"type": "real"}}}},
                 "layout": [{"header": {"en": "H"}, "layout": []}, {"object": "obj", "layout": ["m"]}]},
        "t": {"bases": ["base"], "layout": [{"object": "obj", "base": "base"}]}})"));
    // Walking the base's top-level entries, the object reference treats the header it meets as a
    // failed entry and logs it with the name being sought.
    EXPECT_TRUE(logged("missing 'object' or 'header' element in layout for 'base' header 'obj', referenced from 't'"))
        << joined();
    EXPECT_TRUE(logged("failed to find layout object reference 'obj' for 'base' in 't'")) << joined();
}

TEST_F(Layouts, AHeaderOfAnotherDocumentCannotBeReferenced) {
    readWithRoot(document(R"("layout": ["c"])").c_str());
    // "base" was read by the previous document, and "u" in a later one is told its layout is
    // missing.
    EXPECT_FALSE(read(R"({"u": {"bases": ["base"], "layout": [{"header": "Outer", "base": "base"}]}})"));
    EXPECT_TRUE(logged("cannot reference layout header 'Outer' for 'base' from 'u', as it has no layout")) << joined();
}

TEST_F(Layouts, ExpandTakesBooleansOnly) {
    readWithRoot(R"({"t": {"inputs": {"o": {"type": "object", "inputs": {"m": {"type": "real"}}}},
                           "layout": [{"object": "o", "expand": "no", "layout": []},
                                      {"header": {"en": "H"}, "expand": false, "layout": []}]}})");
    // The string "no" is ignored, and the group's expand stays true.
    EXPECT_TRUE(def("t")->layout()->layout(1)->expand());
    // A real boolean false is honoured.
    EXPECT_FALSE(def("t")->layout()->layout(2)->expand());
}

TEST_F(Layouts, DeepAndExplodingLayoutsEndWithAMessage) {
    ASSERT_TRUE(read(kRootType));
    std::string deep = "[]";
    // Each pass wraps the array in one more header, which builds one level beyond the limit.
    for (int i = 0; i < impl::kMaxLayoutDepth + 1; ++i) deep = R"([{"header": {"en": "h"}, "layout": )" + deep + "}]";
    EXPECT_FALSE(read((R"({"t": {"layout": )" + deep + "}}").c_str()));
    EXPECT_TRUE(logged("layout nested more than 64 levels deep at 't'")) << joined();

    // References expand their base's groups again: 82 of a 201-item header pass the limit.
    std::string items = "\"x\"";
    // Together with the first one, this loop leaves 200 "x" entries in the header.
    for (int i = 1; i < 200; ++i) items += ", \"x\"";
    std::string refs = R"({"header": "H", "base": "t0"})";
    // These are 82 references. Each copies the header's 200 items again, giving 16400, which is
    // past 16384, where 81 references would give only 16200.
    for (int i = 1; i < 82; ++i) refs += R"(, {"header": "H", "base": "t0"})";
    const std::string text = R"({"t0": {"inputs": {"x": {"type": "real"}}, "layout": [{"header": {"en": "H"}, "layout": [)" +
                             items + R"(]}]}, "t1": {"bases": ["t0"], "layout": [)" + refs + "]}}";
    // This drops the depth failure's messages so the next check sees only the second read.
    clearLog();
    EXPECT_FALSE(read(text.c_str()));
    EXPECT_TRUE(logged("layout of 't1' has more than 16384 items")) << joined();
}

TEST(LayoutHeader, TakesTheFirstTitleAsEnglishWhenThereIsNone) {
    // Captures the process log so the exact text of the failure can be compared.
    zr::test::ProcessLogCapture log;
    impl::LayoutLabels labels;
    // A header with only a German title also gets that title filed under "en".
    ASSERT_TRUE(impl::parseLayoutHeader(nlohmann::json::parse(R"({"de": "Größe"})"), String("t"), labels));
    EXPECT_EQ(labels.findEntry(String("en"))->value, "Größe");
    EXPECT_FALSE(impl::parseLayoutHeader(nlohmann::json::parse(R"({"de": 1})"), String("t"), labels));
    // The logged text carries the "KND: " prefix and a closing period.
    EXPECT_EQ(log.texts().back(), "KND: expected string in header at 't', found number.");
    // Null context names render as "(null)".
    EXPECT_EQ(impl::contextName(nullptr, nullptr), "(null)");
}

}  // namespace
}  // namespace zr::kesto_sdk::test
