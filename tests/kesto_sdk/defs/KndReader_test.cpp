// Definition documents read into a scene: the types they declare, their bases, what they inherit
// from bases of the same and of earlier documents, the library stamp, and the refusals.

#include "tests/kesto_sdk/defs/KndScene.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kesto_sdk/defs/BuiltInKnd.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Layout.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Output.h"

namespace zr::kesto_sdk::test {
namespace {

// The attribute's description as an impl::AttrInfo, or null if it is of another class.
impl::AttrInfo* infoOf(interfaces::IAttr* attr) { return dynamic_cast<impl::AttrInfo*>(attr->attrInfo()); }

using Reader = KndSceneTest;

// ---- Refusals: each ends the document with one message and leaves no type of it behind ----

struct Refusal {
    // Used as the suffix of the parameterised test's name.
    const char* name;
    const char* text;
    // Text that must appear in the log for the case to pass.
    const char* error;
};

class Refusals : public KndSceneTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Refusals, EndTheDocumentWithItsMessageAndDefineNothing) {
    // The root type is read first, so the count before includes it and the "node" base exists.
    ASSERT_TRUE(read(kRootType));
    const uint64_t before = scene()->defCount();
    EXPECT_FALSE(read(GetParam().text));
    EXPECT_TRUE(logged(GetParam().error)) << joined();
    // An unchanged count proves that every type of the failed document was removed, including ones
    // already defined.
    EXPECT_EQ(scene()->defCount(), before) << "a type of the failed document stayed";
    EXPECT_EQ(def("a"), nullptr);
}

// The name lambda gives each case its Refusal name as the test name.
INSTANTIATE_TEST_SUITE_P(
    Documents, Refusals,
    ::testing::Values(
        Refusal{"TopLevelArray", R"([{"a": {}}])", "input invalid (not a JSON object)"},
        Refusal{"MemberNotAnObjectIsNoType", R"({"x": 5, "a": {"bases": ["x"]}})", "unknown base node type 'x'"},
        Refusal{"BasesAString", R"({"a": {"bases": "node"}})", "expected array for bases element, found string"},
        Refusal{"BaseNotAString", R"({"a": {"bases": [1]}})", "expected string for bases child-element, found number"},
        Refusal{"ItselfAsBase", R"({"a": {"bases": ["a"]}})", "type 'a' cannot have itself as a base"},
        Refusal{"BaseTwice", R"({"a": {"bases": ["node", "", "node"]}})", "node base 'node' specified more than once"},
        Refusal{"Cycle", R"({"a": {"bases": ["b"]}, "b": {"bases": ["a"]}})", "dependency cycle detected"},
        Refusal{"Duplicate", R"({"a": {}, "node": {}})", "duplicate definition of type 'node' in , already defined in "},
        Refusal{"IconNotAString", R"({"a": {"svgIcon": 5}})", "'svgIcon' must be a string, not number"},
        Refusal{"InputsNotAnObject", R"({"a": {"inputs": []}})", "'inputs' must be an obejct, not array"},
        Refusal{"OutputsNotAnObject", R"({"a": {"outputs": 1}})", "'outputs' must be an obejct, not number"},
        Refusal{"LabelNotAMap", R"({"a": {"label": "x"}})", "failed to parse ''label' for node type 'a'"},
        Refusal{"BadName", R"({"a-b": {}, "a": {"bases": ["a-b"]}})", "'a-b' is not a valid node type name"},
        // Found after the types are defined and filled: they are taken back all the same.
        Refusal{"LayoutFails", R"({"a": {"inputs": {"x": {"type": "real"}}}, "b": {"bases": ["a"], "layout": ["y"]}})",
                "failed to parse 'layout' for node type 'b'"},
        Refusal{"AbstractNotABoolean", R"({"a": {"abstract": 1}})",
                "[json.exception.type_error.302] type must be boolean, but is number"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Reader, SyntaxErrorsAreReportedInTheJsonLibrarysWords) {
    // An unclosed object produces exactly one error, worded by the JSON library.
    EXPECT_FALSE(read("{\"a\": {}"));
    ASSERT_EQ(errors().size(), 1u) << joined();
    EXPECT_EQ(errors()[0].rfind("[json.exception.parse_error.101]", 0), 0u) << errors()[0];
    // A null scene is refused before the text is looked at.
    EXPECT_FALSE(impl::readKnd(nullptr, String("{}"), nullptr));
    EXPECT_TRUE(logged("input scene is null"));
}

TEST_F(Reader, AFailedDocumentLeavesEarlierTypesAsTheyWere) {
    // readWithRoot reads the root type and then this document.
    readWithRoot(R"({"a": {"inputs": {"x": {"type": "real", "value": 2}}}})");
    // Only "c" has a bad type word, yet "b", which read fine, is taken back with it.
    EXPECT_FALSE(read(R"({"b": {"bases": ["a"]}, "c": {"bases": ["b"], "inputs": {"y": {"type": "nope"}}}})"));
    EXPECT_EQ(def("b"), nullptr);
    EXPECT_EQ(def("c"), nullptr);
    ASSERT_NE(def("a"), nullptr);
    // "a" keeps its inputs in their order, with the root's "name" first and the stamp inputs last.
    EXPECT_EQ(inputNames(def("a")), "name x _libID _libPrefix");
    // The names are free again for a document that reads.
    EXPECT_TRUE(read(R"({"b": {"bases": ["a"]}})")) << joined();
}

// ---- Types, bases and what they inherit ----

TEST_F(Reader, BasesListTheAncestorsAfterNode) {
    readWithRoot(R"({
        "a": {}, "b": {},
        "both": {"bases": ["a", "b"]},
        "chain": {"bases": ["both"]},
        "b2": {"bases": ["a"]}, "c2": {"bases": ["b2"]},
        "bare": {"bases": []}})");
    EXPECT_EQ(bases(def("node")), "node");
    EXPECT_EQ(bases(def("a")), "node");
    // For "both" with bases [a, b], the list reads "node b a". "chain" lists its direct base
    // "both" after that base's own ancestors, and an empty bases list still yields "node".
    EXPECT_EQ(bases(def("both")), "node b a");
    EXPECT_EQ(bases(def("chain")), "node b a both");
    EXPECT_EQ(bases(def("c2")), "node a b2");
    EXPECT_EQ(bases(def("bare")), "node");
}

// A chain of 100 types, each based on the one before, checks ordering and inheritance over long
// distances.
TEST_F(Reader, LongChainsOfBasesAreOrderedAndTheirCyclesFound) {
    const int n = 100;
    std::string text = R"({"t0": {"inputs": {"x0": {"type": "int", "value": 7}}})";
    for (int i = 1; i < n; ++i)
        text += ", \"t" + std::to_string(i) + "\": {\"bases\": [\"t" + std::to_string(i - 1) + "\"]}";
    readWithRoot((text + "}").c_str());
    std::string expected = "node";
    for (int i = 0; i < n - 1; ++i) expected += " t" + std::to_string(i);
    // t99 lists node and then t0 to t98, and inherits x0 with its value 7 from t0, 99 steps up.
    EXPECT_EQ(bases(def("t99")), expected);
    EXPECT_EQ(Node(def("t99")).input("x0").desc(), "7");

    // u0 based on u99 closes the chain into a cycle of 100 types, which the whole document is
    // refused for.
    std::string cycle = R"({"u0": {"bases": ["u99"]})";
    for (int i = 1; i < n; ++i)
        cycle += ", \"u" + std::to_string(i) + "\": {\"bases\": [\"u" + std::to_string(i - 1) + "\"]}";
    EXPECT_FALSE(read((cycle + "}").c_str()));
    EXPECT_TRUE(logged("dependency cycle detected"));
    EXPECT_EQ(def("u0"), nullptr);
}

TEST_F(Reader, SectionsOfBasesComeFirstAndTheTypesOwnLast) {
    readWithRoot(R"({
        "parent": {"label": {"en": "Dad", "de": "Vater"}, "help": {"en": "Parent help"}, "abstract": true,
                   "svgIcon": "  <svg/>  ",
                   "inputs": {"gain": {"type": "real", "value": 1}, "mode": {"type": "int", "value": 2}},
                   "outputs": {"out": {"type": "real"}}},
        "kid": {"bases": ["parent"], "inputs": {"gain": {"type": "real", "value": 3}}}})");
    Node kid(def("kid"));
    // The English label is made from the type's own name, so "Kid" wins over the parent's "Dad".
    // The German label and the help are inherited.
    EXPECT_EQ(kid.label("en"), "Kid");
    EXPECT_EQ(kid.label("de"), "Vater");
    EXPECT_EQ(kid.help("en"), "Parent help");
    EXPECT_FALSE(kid.isAbstract()) << "flags are not inherited";
    EXPECT_TRUE(Node(def("parent")).isAbstract());
    // The icon text is trimmed of its surrounding spaces.
    EXPECT_EQ(def("kid")->icon(), "<svg/>");
    // The root type was read earlier: its inputs are copied after the document's sections.
    EXPECT_EQ(inputNames(def("kid")), "name gain mode _libID _libPrefix");
    // The kid's own value 3 overrides the parent's 1 for gain, while mode keeps the inherited 2.
    EXPECT_EQ(kid.input("gain").desc(), "3");
    EXPECT_EQ(kid.input("mode").desc(), "2");
    EXPECT_TRUE(kid.hasOutput("out"));
}

TEST_F(Reader, WithoutALibraryNothingIsStamped) {
    // Without a root type to inherit them from, the stamp inputs are there, empty and untyped.
    ASSERT_TRUE(read(R"({"lone": {"bases": []}})")) << joined();
    ASSERT_NE(def("lone"), nullptr);
    EXPECT_EQ(inputNames(def("lone")), "name _libID _libPrefix");
    // The stamp inputs exist but carry no type without a root to take one from.
    EXPECT_EQ(def("lone")->findInputNamed(String("_libPrefix"))->type(), AttrType::Null);

    // A "libInfo" member given as a plain string is skipped without error when the document has no
    // library.
    readWithRoot(R"({"libInfo": "dropped unread", "a": {}})");
    EXPECT_EQ(Node(def("a")).input("_libID").desc(), "");
    // With the root type read, the stamp input is a String but stays empty, since no library read
    // this type.
    EXPECT_EQ(Node(def("a")).input("_libID").type(), AttrType::String);
}

// ---- Two libraries ----

class Libraries : public KndSceneTest {
protected:
    void SetUp() override {
        // The directory name holds the process id so that concurrent runs do not share files.
        m_dir = std::filesystem::temp_directory_path() / ("knd_reader_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override {
        // Each library made by library() is released here, before its files are removed.
        for (impl::LibInfo* lib : m_libs) lib->decRef();
        std::filesystem::remove_all(m_dir);
        KndSceneTest::TearDown();
    }
    // A library loaded from a file `file` holding `text`; its load may fail.
    impl::LibInfo* library(const char* file, const std::string& text) {
        const std::filesystem::path path = m_dir / file;
        std::ofstream(path) << text;
        auto* lib = new impl::LibInfo();
        lib->load(String(path.c_str()));
        m_libs.push_back(lib);
        return lib;
    }
    // Wraps the types in a document whose libInfo carries the prefix, version and sdkVersion.
    static std::string doc(const char* prefix, const std::string& types) {
        return std::string(R"({"libInfo": {"prefix": ")") + prefix +
               R"(", "version": "1.0", "sdkVersion": "1.0"}, )" + types + "}";
    }
    // Binds the types read from `lib` to it, as the scene's loader does.
    void bind(impl::LibInfo* lib, const char* type) {
        // Once bound, a later duplicate can name this library's path as the one that already
        // defines the type.
        def(type)->setLibInfo(LibInfo(static_cast<interfaces::ILibInfo*>(lib)));
    }

    std::filesystem::path m_dir;
    std::vector<impl::LibInfo*> m_libs;
};

TEST_F(Libraries, ADerivedTypeOfAnotherLibraryInheritsAndIsStamped) {
    ASSERT_TRUE(read(kRootType));
    impl::LibInfo* first = library("alpha.knd", doc("ab", R"(
        "abBase": {"inputs": {"gain": {"type": "real", "value": 0.5}, "tint": {"type": "rgba"}},
                   "outputs": {"out": {"type": "real", "value": 2}, "pts": {"type": "vec3f[]"}}})"));
    impl::LibInfo* second = library("beta.knd", doc("cd", R"(
        "cdKid": {"bases": ["abBase"], "inputs": {"Gain": {"type": "string"}, "extra": {"type": "int"}}})"));
    ASSERT_TRUE(first->ok()) << first->status().buf();
    // Empty text with a library makes readKnd read that library's text.
    ASSERT_TRUE(impl::readKnd(scene(), String(), first)) << joined();
    bind(first, "abBase");
    ASSERT_TRUE(impl::readKnd(scene(), String(), second)) << joined();

    Node kid(def("cdKid"));
    EXPECT_EQ(bases(def("cdKid")), "node abBase");
    // Inherited under another type, a name is there twice: the type's own first.
    EXPECT_EQ(inputNames(def("cdKid")), "name Gain extra _libID _libPrefix gain tint");
    // Lookup ignoring case finds the kid's own string "Gain" first.
    EXPECT_EQ(kid.input("gain").type(), AttrType::String);
    // Index 5 is the inherited "gain", still holding 0.5.
    EXPECT_EQ(def("cdKid")->inputAt(5)->desc(), "0.5");
    ASSERT_TRUE(kid.hasOutput("out"));
    EXPECT_EQ(kid.output("out").type(), AttrType::Real);
    EXPECT_TRUE(kid.output("pts").isBuffer());
    impl::AttrInfo* outInfo = infoOf(kid.output("out").impl());
    ASSERT_NE(outInfo, nullptr);
    auto* baseInfo = dynamic_cast<impl::AttrInfo*>(def("abBase")->outputAt(0)->attrInfo());
    ASSERT_NE(baseInfo, nullptr);
    // The inherited output gets its own copy of the description, with the same default value and
    // type.
    EXPECT_NE(outInfo, baseInfo) << "a description of its own";
    EXPECT_EQ(outInfo->defaultValue().toString(), baseInfo->defaultValue().toString());
    EXPECT_EQ(outInfo->defaultValue().type(), AttrType::Real);

    // A derived type is stamped with the library that read it, not its base's library.
    EXPECT_EQ(kid.input("_libID").desc(), second->id());
    EXPECT_EQ(kid.input("_libPrefix").desc(), "cd");
    EXPECT_EQ(Node(def("abBase")).input("_libID").desc(), first->id());
    EXPECT_NE(first->id(), second->id());
}

TEST_F(Libraries, LibraryRulesRefuseWithTheirTexts) {
    ASSERT_TRUE(read(kRootType));
    impl::LibInfo* first = library("alpha.knd", doc("ab", R"("abFoo": {}, "abBar": {})"));
    ASSERT_TRUE(impl::readKnd(scene(), String(), first)) << joined();
    bind(first, "abFoo");

    // The prefix check is case-sensitive: "AbFoo" does not start with "ab".
    impl::LibInfo* prefix = library("gamma.knd", doc("ab", R"("AbFoo": {})"));
    EXPECT_FALSE(impl::readKnd(scene(), String(), prefix));
    EXPECT_TRUE(logged("node type 'AbFoo' must have prefix 'ab' in " + std::string(prefix->libPath().buf())))
        << joined();

    impl::LibInfo* duplicate = library("delta.knd", doc("ab", R"("abFoo": {})"));
    EXPECT_FALSE(impl::readKnd(scene(), String(), duplicate));
    EXPECT_TRUE(logged("duplicate definition of type 'abFoo' in " + std::string(duplicate->libPath().buf()) +
                       ", already defined in " + std::string(first->libPath().buf())))
        << joined();

    // A type may not set _libID to a value other than its library's id; the refused type is not
    // kept.
    impl::LibInfo* stamped =
        library("eps.knd", doc("ef", R"("efX": {"inputs": {"_libID": {"type": "string", "value": "other"}}})"));
    EXPECT_FALSE(impl::readKnd(scene(), String(), stamped));
    EXPECT_TRUE(logged("libID mismatch (lib=" + std::string(stamped->id().buf()) + " node=other) in node type efX."))
        << joined();
    EXPECT_EQ(def("efX"), nullptr);

    // A library whose own load failed still has its text read, and the reader's own rule says why.
    impl::LibInfo* noVersion = library("zeta.knd", R"({"libInfo": {"prefix": "zz", "version": " ", "sdkVersion": "1.0"}})");
    EXPECT_FALSE(noVersion->ok());
    EXPECT_FALSE(impl::readKnd(scene(), String(), noVersion));
    EXPECT_TRUE(logged("libInfo missing required version attr: " + std::string(noVersion->libPath().buf())))
        << joined();
}

TEST_F(Reader, TheBuiltInDefinitionsReadWholeAndUnstamped) {
    auto* builtIn = new impl::LibInfo();
    // loadInternal takes the built-in name and text in place of a file.
    ASSERT_TRUE(builtIn->loadInternal(String(impl::kBuiltInLibName), impl::builtInKndText())) << builtIn->status().buf();
    const bool ok = impl::readKnd(scene(), String(), builtIn);
    builtIn->decRef();
    ASSERT_TRUE(ok) << joined();
    EXPECT_TRUE(errors().empty()) << joined();
    ASSERT_NE(def("global"), nullptr);
    EXPECT_TRUE(def("global")->isInternal());
    // Built-in types are internal and get an empty _libID.
    EXPECT_EQ(Node(def("global")).input("_libID").desc(), "");
    EXPECT_EQ(Node(def("global")).label("en"), "Global");
    // A second read meets its own types as earlier ones.
    EXPECT_FALSE(impl::readKnd(scene(), impl::builtInKndText(), nullptr));
    EXPECT_TRUE(logged("duplicate definition of type 'aces' in , already defined in ")) << joined();
}

// ---- Through the public handles ----

TEST_F(Reader, NodesMadeFromReadTypesCarryTheirDefaultsMetadataAndLayout) {
    readWithRoot(R"({
        // comments and multi-line strings are part of the format
        "lamp": {
          "label": {"en": "Lamp", "fr": "Lampe"},
          "help": {"en": "Gives light."},
          "inputs": {
            "power": {"type": "real", "value": 60, "min": 0, "max": 1000, "label": {"en": "Power"}},
            "color": {"type": "rgba", "value": {"r": 1, "g": 0.5, "b": 0}},
            "on": {"type": "bool", "value": true}
          },
          "outputs": {"lux": {"type": "real"}},
          "layout": ["power", "-", {"header": {"en": "Look", "de": "Aussehen"}, "layout": ["color", "on"]}]
        }})");
    // createNode takes the type and the new node's name, and yields an empty handle on failure.
    Node lamp = handle().createNode("lamp", "desk");
    ASSERT_TRUE(lamp) << joined();
    EXPECT_EQ(lamp.type(), "lamp");
    EXPECT_EQ(lamp.label("fr"), "Lampe");
    EXPECT_EQ(lamp.help("en"), "Gives light.");
    EXPECT_EQ(lamp.input("power").desc(), "60");
    EXPECT_EQ(lamp.input("on").desc(), "true");
    EXPECT_EQ(infoOf(lamp.input("power").impl())->labels().findEntry(String("en"))->value, "Power");
    EXPECT_TRUE(lamp.hasOutput("lux"));
    // Inputs are listed by name once a layout is read.
    EXPECT_EQ(inputNames(lamp.impl()), "_libID _libPrefix color name on power");
    EXPECT_EQ(tree(lamp.layout().impl()), "L:layout[I:name I:power S H:Look[I:color I:on]]");
    // Index 3 is the header group, after name, power and the separator.
    EXPECT_EQ(lamp.layout().layout(3).label("de"), "Aussehen");
    EXPECT_EQ(lamp.layout().impl(), def("lamp")->layout()) << "nodes share their type's layout";
}

}  // namespace
}  // namespace zr::kesto_sdk::test
