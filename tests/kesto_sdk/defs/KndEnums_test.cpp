/*
 * Checks how enumerations and accepted node types in an input definition are read into its
 * description, with the model node standing in for a real one. Each test gets a fresh held node
 * from the fixture. define() reads an input "a" through parseInputs and keeps its description in
 * `info`, and items() turns that description's items into rows that expectItems compares field by
 * field. Values come from literal lists or from list functions looked up in a loaded module or in
 * the test program itself. Every warning and error is compared as whole log lines through
 * ProcessLogCapture.
 */
#include "kesto_sdk/defs/KndEnums.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/platform/DynamicLibrary.h"
#include "kesto_sdk/defs/KndInputs.h"
#include "tests/kesto_sdk/defs/KndTestSupport.h"

// The test program stands for a host that links the core node implementations, and exports a
// list function of its own, found through the library's own module.
extern "C" __attribute__((visibility("default"))) void kestoCoreNodesLinked() {}
// Its name ends in "_enumValues", so the reader treats it as a list function;
// ValuesFromAFunctionOfTheLibrarysOwnModule finds it in the program's own module and expects
// exactly these two values, in this order.
extern "C" __attribute__((visibility("default"))) void host_enumValues(zr::StringVector& values) {
    values.push_back(zr::String("first"));
    values.push_back(zr::String("second"));
}

namespace zr::kesto_sdk::test {
namespace {

using impl::AttrInfo;
using impl::EnumItem;

/// One item as the tests compare it: values, English label, and a label and help of another
/// language.
struct Item {
    int64_t intValue;
    double realValue;
    std::string strValue;
    std::string en;
    std::string otherLabel = "<none>";
    std::string help = "<none>";
};

class KndEnums : public KndTest {
protected:
    void SetUp() override {
        KndTest::SetUp();
        held = std::make_unique<model::Held>();
        node = held->get();
    }
    // The held node is released before the base tear-down runs, the reverse of SetUp, so `node`,
    // `input` and `info` must not be used after this.
    void TearDown() override {
        held.reset();
        KndTest::TearDown();
    }

    /// The node gets the input "a" of `type`, ready for keys.
    void define(const char* type = "int") {
        // The node has "a" after this read, so node->input finds it by name instead of making a
        // Null-typed input, which the model does for names it lacks.
        ASSERT_TRUE(impl::parseInputs(node, Json{{"a", Json{{"type", type}}}}, nullptr));
        input = node->input(String("a"));
        info = infoOf(input);
    }

    /// The items of "a": label and help of `language` beside the English label.
    std::vector<Item> items(const char* language = "es", const char* helpLanguage = "en") const {
        std::vector<Item> out;
        // Items come through the description interface and are cast to EnumItem for their values
        // and text maps; each must report its own position as its index.
        for (uint64_t i = 0; i < info->enumItemCount(); ++i) {
            auto* item = static_cast<EnumItem*>(info->enumItem(i));
            EXPECT_EQ(item->index(), int64_t(i));
            out.push_back({item->intValue(), item->realValue(), item->strValue().buf(), textOf(item->labelMap(), "en"),
                           textOf(item->labelMap(), language), textOf(item->helpMap(), helpLanguage)});
        }
        return out;
    }

    std::unique_ptr<model::Held> held;
    model::Node* node = nullptr;
    interfaces::IInput* input = nullptr;
    AttrInfo* info = nullptr;
};

void expectItems(const std::vector<Item>& got, const std::vector<Item>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].intValue, expected[i].intValue);
        EXPECT_EQ(got[i].realValue, expected[i].realValue);
        EXPECT_EQ(got[i].strValue, expected[i].strValue);
        EXPECT_EQ(got[i].en, expected[i].en);
        EXPECT_EQ(got[i].otherLabel, expected[i].otherLabel);
        EXPECT_EQ(got[i].help, expected[i].help);
    }
}

// ---- Values and labels from the text ----

TEST_F(KndEnums, ItemsFromTextValues) {
    // Real values are expected at float precision: 0.1 becomes double(0.1f), and -2.7 gives the
    // integer -2 by truncation toward zero, with its text formatted from the float-rounded value.
    const double tenth = double(0.1f);
    struct Row {
        const char* json;
        std::vector<Item> expected;
    };
    // In a mixed list a string takes its position as its integer value, so "high" at position 2
    // gets 2 while 7 keeps 7; without a "labels" key a string's English label gets a capital first
    // letter, and a number's text is its own label.
    const std::vector<Row> rows = {
        {R"({"values": ["add", "subtract"]})", {{0, 0, "add", "Add"}, {1, 1, "subtract", "Subtract"}}},
        {R"({"values": [1024, 2048]})", {{1024, 1024, "1024", "1024"}, {2048, 2048, "2048", "2048"}}},
        {R"({"values": [0.1, -2.7]})",
         {{0, tenth, String(tenth).buf(), String(tenth).buf()},
          {-2, double(-2.7f), String(double(-2.7f)).buf(), String(double(-2.7f)).buf()}}},
        {R"({"values": ["low", 7, "high"]})", {{0, 0, "low", "Low"}, {7, 7, "7", "7"}, {2, 2, "high", "High"}}},
        // Wide integers stay exact; a real past the float range is kept as it is.
        {R"({"values": [4294967296, 1e300]})",
         {{4294967296, 4294967296.0, "4294967296", "4294967296"},
          {std::numeric_limits<int64_t>::max(), 1e300, String(1e300).buf(), String(1e300).buf()}}},
        {R"({"values": [], "$comment": "none"})", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.json);
        model::Held fresh;
        ASSERT_TRUE(impl::parseInputs(fresh.get(), Json{{"a", Json{{"type", "int"}, {"enum", Json::parse(r.json)}}}},
                                      nullptr));
        info = infoOf(fresh->input(String("a")));
        expectItems(items(), r.expected);
    }
    // The node of the last row is gone once the loop ends, so the fixture pointer is cleared
    // instead of pointing at a freed description.
    info = nullptr;
}

TEST_F(KndEnums, LabelsAndHelpByLanguage) {
    define();
    // Help given as an object is taken in the byte order of its keys, so "a" goes to January and
    // "b" to February; the English help list is shorter than the values, which leaves February
    // without English help.
    ASSERT_TRUE(impl::parseEnum(input, json(R"({"values": ["january", "february"],
        "labels": {"es": ["enero", "febrero"]}, "help": {"en": ["First month."], "es": {"b": "Segundo.", "a": "Primero."}}})"),
                                nullptr));
    // Without "en" in the labels the items keep their values as English labels.
    expectItems(items("es"), {{0, 0, "january", "january", "enero", "First month."},
                              {1, 1, "february", "february", "febrero", "<none>"}});
    expectItems(items("es", "es"), {{0, 0, "january", "january", "enero", "Primero."},
                                    {1, 1, "february", "february", "febrero", "Segundo."}});
    // The display label is sentence-cased from the stored one.
    EXPECT_EQ(info->enumItem(0)->label(String("en")), String("January"));

    // A language given a single string instead of a list labels only the first item; when a
    // "labels" key is present, an item with no English entry keeps its value as stored, "b" and
    // not "B".
    ASSERT_TRUE(impl::parseEnum(input, json(R"({"values": ["a", "b"], "labels": {"en": ["A"], "de": "Erstes"}})"),
                                nullptr));
    expectItems(items("de"), {{0, 0, "a", "A", "Erstes"}, {1, 1, "b", "b"}});

    // Null for a language or for "help" counts as absent, so the single item keeps only its value
    // as its English label.
    ASSERT_TRUE(impl::parseEnum(input, json(R"({"values": ["a"], "labels": {"en": null}, "help": null})"), nullptr));
    expectItems(items(), {{0, 0, "a", "a"}});
}

TEST_F(KndEnums, ASecondEnumerationReplacesTheFirst) {
    ASSERT_TRUE(impl::parseInputs(node, json(R"({"mode": {"type": "int", "enum": {"values": ["a", "b", "c"]}}})"),
                                  nullptr));
    // Reading the same input again drops the three earlier items; they are not kept alongside the
    // new one.
    ASSERT_TRUE(impl::parseInputs(node, json(R"({"mode": {"type": "int", "enum": {"values": ["x"]}}})"), nullptr));
    info = infoOf(node->input(String("mode")));
    expectItems(items(), {{0, 0, "x", "x"}});  // one letter stays as it is
}

// ---- Values from a library function ----

TEST_F(KndEnums, ValuesFromAFunctionOfTheNodeLibrary) {
    define();
    HINSTANCE__* module = os::dlOpen(String(KESTO_ENUM_FIXTURE), StringVector());
    ASSERT_NE(module, nullptr);
    ProcessLogCapture log;
    // Labels of a function's list are not read: the values are their own labels.
    ASSERT_TRUE(impl::parseEnum(input, json(R"({"values": "city_enumValues", "labels": {"en": [1]}})"), module));
    // A label list holding a number is an error for literal values, so this call passing shows the
    // labels were skipped; the items keep the order the function gave.
    expectItems(items(), {{0, 0, "oslo", "oslo"}, {1, 1, "lima", "lima"}, {2, 2, "new york", "new york"}});

    // A function that throws ends the enumeration with an error.
    EXPECT_FALSE(impl::parseEnum(input, json(R"({"values": "failing_enumValues"})"), module));
    EXPECT_EQ(info->enumItemCount(), 0u);

    // Only names of list functions are looked up: "poison" would end the process.
    ASSERT_TRUE(impl::parseEnum(input, json(R"({"values": "poison"})"), module));
    // A name without the "_enumValues" ending is never looked up: it becomes the one literal
    // value, title-cased as its English label, and the call succeeds with only a warning.
    expectItems(items(), {{0, 0, "poison", "Poison"}});
    const auto got = lines(log);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], "E: KND: enumeration function 'failing_enumValues' failed for def.a.enum.values.");
    EXPECT_EQ(got[1],
              "W: no 'poison' function found in the nodelib, cannot define def.a.enum.values [err: an enumeration "
              "function name ends with '_enumValues']");
    EXPECT_TRUE(os::dlClose(module));
}

TEST_F(KndEnums, ValuesFromAFunctionOfTheLibrarysOwnModule) {
    define();
    // An empty name opens the test program's own module, where host_enumValues is exported.
    HINSTANCE__* own = os::dlOpen(String(), StringVector());
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(impl::parseEnum(input, json(R"({"values": "host_enumValues"})"), own));
    expectItems(items(), {{0, 0, "first", "first"}, {1, 1, "second", "second"}});
}

TEST_F(KndEnums, AMissingFunctionLeavesItsNameAsTheOneValue) {
    define();
    HINSTANCE__* module = os::dlOpen(String(KESTO_ENUM_FIXTURE), StringVector());
    ASSERT_NE(module, nullptr);
    {
        ProcessLogCapture log;
        // A function name the module lacks becomes the single value, and unlike a function's list
        // its labels are still read, which gives the Spanish label "Nada".
        ASSERT_TRUE(impl::parseEnum(input, json(R"({"values": "nothing_enumValues", "labels": {"es": ["Nada"]}})"),
                                    module));
        expectItems(items(), {{0, 0, "nothing_enumValues", "nothing_enumValues", "Nada"}});
        const auto got = lines(log);
        ASSERT_EQ(got.size(), 1u);
        // Only the fixed head is compared, because the bracketed reason comes from the dynamic
        // loader; the test asks only that the reason is not empty and that the bracket closes.
        const std::string head =
            "W: no 'nothing_enumValues' function found in the nodelib, cannot define def.a.enum.values [err: ";
        EXPECT_EQ(got[0].substr(0, head.size()), head);
        EXPECT_GT(got[0].size(), head.size() + 1) << "the loader's reason is quoted";
        EXPECT_EQ(got[0].back(), ']');
    }
    {
        ProcessLogCapture log;
        // With no module, no lookup is tried. The name is kept as the value, and its English label
        // is split before the capital V and title-cased, with the underscore kept.
        ASSERT_TRUE(impl::parseEnum(input, json(R"({"values": "city_enumValues"})"), nullptr));
        expectItems(items(), {{0, 0, "city_enumValues", "City_enum Values"}});
        EXPECT_EQ(lines(log), (std::vector<std::string>{"W: no nodelib module found, cannot use 'city_enumValues' to "
                                                        "define def.a.enum.values"}));
    }
    EXPECT_TRUE(os::dlClose(module));
}

// ---- Accepted node types ----

TEST_F(KndEnums, AcceptedTypesAreReplacedByTheList) {
    define("node");
    ASSERT_TRUE(impl::parseAccepts(input, json(R"(["material", "texture"])")));
    EXPECT_EQ(info->accepted().join(String(",")), String("material,texture"));
    EXPECT_FALSE(info->accepts(String("camera")));
    // An empty list clears the names, and with none stored every type is accepted.
    ASSERT_TRUE(impl::parseAccepts(input, json("[]")));
    EXPECT_TRUE(info->accepted().empty());
    EXPECT_TRUE(info->accepts(String("camera")));

    // Names are stored as written, on any type of input.
    model::Held other;
    ASSERT_TRUE(impl::parseInputs(other.get(), json(R"({"r": {"type": "real", "accepts": ["Nonexistent"]}})"), nullptr));
    EXPECT_EQ(infoOf(other->input(String("r")))->accepted().join(String(",")), String("Nonexistent"));
}

TEST_F(KndEnums, HasMemberWantsAMemberThatIsNotNull) {
    // A member counts only if it exists and is not JSON null; false still counts, and an array or
    // a string has no members at all.
    const Json object = json(R"({"a": 1, "b": null, "c": false})");
    EXPECT_TRUE(impl::hasMember(object, "a"));
    EXPECT_FALSE(impl::hasMember(object, "b"));
    EXPECT_TRUE(impl::hasMember(object, "c"));
    EXPECT_FALSE(impl::hasMember(object, "d"));
    EXPECT_FALSE(impl::hasMember(json(R"(["a"])"), "a"));
    EXPECT_FALSE(impl::hasMember(json(R"("a")"), "a"));
}

// ---- Messages ----

TEST_F(KndEnums, EveryFailureHasItsMessage) {
    struct Row {
        const char* json;
        std::vector<std::string> expected;
        // The number of items after the failed call: 0 when an object of values left no items, 2
        // when the two new values were stored before a label failed, and 1 for the other failures.
        uint64_t itemsLeft;
    };
    const std::vector<Row> rows = {
        {"[1]", {"E: KND: expected object at def.a.enum, found array."}, 1},
        {R"({"labels": {}})", {"E: KND: missing expected 'values' array at def.a.enum."}, 1},
        {R"({"values": null})", {"E: KND: missing expected 'values' array at def.a.enum."}, 1},
        {R"({"values": {"a": 1}})", {"E: KND: expected array at def.a.enum.values, found object."}, 0},
        {R"({"values": ["a", true, "c"]})", {"E: KND: expected string or number at def.a.enum.values, found boolean."}, 1},
        {R"({"values": ["a"], "labels": ["A"]})", {"E: KND: expected object at def.a.enum.labels, found array."}, 1},
        {R"({"values": ["a", "b"], "labels": {"en": ["A", 2]}})",
         {"E: KND: expected string at def.a.enum.labels[1], found number."}, 2},
        {R"({"values": ["a"], "labels": {"en": ["A", "B"]}})",
         {"E: KND: too many labels for language 'en' in enum def.a."}, 1},
        {R"({"values": ["a"], "help": "Help"})", {"E: KND: expected object at def.a.enum.help, found string."}, 1},
        {R"({"values": ["a"], "help": {"de": [null]}})",
         {"E: KND: expected string at def.a.enum.help[0], found null."}, 1},
        {R"({"values": ["a"], "help": {"de": {"x": "Eins", "y": "Zwei"}}})",
         {"E: KND: too many help items for language 'de' in enum def.a."}, 1},
    };
    define();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.json);
        // Items of an earlier enumeration are there until a new one starts.
        ASSERT_TRUE(impl::parseEnum(input, json(R"({"values": ["old"]})"), nullptr));
        ProcessLogCapture log;
        EXPECT_FALSE(impl::parseEnum(input, Json::parse(r.json), nullptr));
        EXPECT_EQ(lines(log), r.expected);
        EXPECT_EQ(info->enumItemCount(), r.itemsLeft);
    }

    ProcessLogCapture log;
    EXPECT_FALSE(impl::parseAccepts(input, json(R"("material")")));
    EXPECT_FALSE(impl::parseAccepts(input, json(R"(["material", 5, "texture"])")));
    // The refused string changed nothing, while the refused list kept "material", the element read
    // before the bad one.
    EXPECT_EQ(info->accepted().join(String(",")), String("material"));
    EXPECT_FALSE(impl::parseEnum(nullptr, json("{}"), nullptr));
    EXPECT_FALSE(impl::parseAccepts(nullptr, json("[]")));
    EXPECT_EQ(lines(log), (std::vector<std::string>{"E: KND: expected array at def.a.accepts, found string.",
                                                    "E: KND: expected string at def.a.accepts[1], found number.",
                                                    "E: KND: input null at parseEnum.",
                                                    "E: KND: input null at parseAccepts."}));
}

}  // namespace
}  // namespace zr::kesto_sdk::test
