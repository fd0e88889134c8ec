// The help section of a node type as exact texts: the rows of inputs, members, enumeration items
// and outputs, the header with icon, marks and bases, layout-driven tables, and the escaping of
// every text a definition brings.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestText.h"
#include "core/values/StringIO.h"
#include "kesto_sdk/help/HtmlPieces.h"
#include "kesto_sdk/help/NodeHtmlHelp.h"
#include "tests/core/platform/ScratchDir.h"
#include "tests/kesto_sdk/help/HelpTestScene.h"

namespace zr::kesto_sdk {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using zr::test::bytesOf;

// A type of every input kind the rows tell apart.
const char* const kProbe = R"({
  "probe": {
    "help": {"en": "Probe <help>\nsecond line"},
    "inputs": {
      "size":    {"type": "real", "value": 1.5, "label": {"en": "Size"}, "help": {"en": "a < b"}},
      "mode":    {"type": "string", "value": "fast", "help": {"en": "How it runs."},
                  "enum": {"values": ["fast", "slow"], "labels": {"en": ["Fast", "Slow"]},
                           "help": {"en": ["Goes a < b"]}}},
      "bare":    {"type": "int", "value": 3},
      "later":   {"type": "bool", "value": true, "help": {"en": "ToDo"}},
      "_hidden": {"type": "string", "value": "x", "help": {"en": "Never listed."}},
      "group":   {"type": "object", "help": {"en": "A group."},
                  "inputs": {"a": {"type": "real", "value": 2, "help": {"en": "Member a."}},
                             "_b": {"type": "int", "value": 0, "help": {"en": "Member b."}}}},
      "steps":   {"type": "object[]", "help": {"en": "The steps."},
                  "inputs": {"t": {"type": "real", "value": 0, "help": {"en": "Step time."}}}}
    },
    "outputs": {"out": {"type": "real", "help": {"en": "The result."}}}
  }
})";

// Builds the exact expected row of one input. indent is the left padding in em, written with six
// decimals. The label stands above the name in parentheses, followed by the help, the type, and
// the default, which is given both as the title attribute and as the cell text.
std::string inputRow(const std::string& indent, const std::string& label, const std::string& name,
                     const std::string& help, const std::string& type, const std::string& def) {
    return "<tr><td class=kesto-td-name><div style='padding-left:" + indent + "em'>" + label + "<br /><span>(" + name +
           ")</span></div></td><td class=kesto-td-info>" + help + "</td><td class=kesto-td-type>" + type +
           "</td><td class=kesto-td-def title=\"" + def + "\">" + def + "</td></tr>";
}

// Builds the expected row of one enumeration item. It holds the indented label and the item's
// help, then the value shown as value = &quot;...&quot;, with the bare value as the title.
std::string enumRow(const std::string& indent, const std::string& label, const std::string& help,
                    const std::string& value) {
    return "<tr class=kesto-tr-enum-row><td class=kesto-td-enum-name><div style='padding-left:" + indent + "em'>" +
           label + "</div></td><td class=kesto-td-enum-info>" + help + "</td><td class=kesto-td-enum-value title=\"" +
           value + "\">value = &quot;" + value + "&quot;</td></tr>";
}

// The text a row shows in the help cell when an input has no help at all.
const std::string kTodo = "<span class=kesto-todo>TODO</span>";

class NodeSections : public test::HelpTestScene {};

TEST_F(NodeSections, RowsOfEveryInputKindAreExact) {
    readDefs(kProbe);
    // Each input is wrapped from the definition that the scene holds, so the rows are built from
    // the definition itself rather than from a node made from it.
    Input size(def("probe")->findInput(String("size")));
    Input mode(def("probe")->findInput(String("mode")));
    Input group(def("probe")->findInput(String("group")));
    Input steps(def("probe")->findInput(String("steps")));
    // The defaults of size, steps and group are taken from the inputs themselves, so the expected
    // rows follow whatever text those inputs print for their defaults.
    const std::string sizeDef = bytesOf(size.defaultToString());
    const std::string stepsDef = bytesOf(steps.defaultToString());
    const std::string groupDef = bytesOf(group.defaultToString());

    struct Row {
        const char* what;
        std::string got;
        std::string expected;
    };
    // Each entry is written into a page that already holds "<". An entry that writes nothing
    // therefore leaves exactly "<", which is how the hidden input is shown to add nothing.
    auto entry = [](const Input& input, bool withMembers, int depth) {
        StringIO page("<");
        impl::htmlInputEntry(page, input, withMembers, depth);
        return bytesOf(page.str());
    };
    // Indent grows 1.5 em per depth. Depth 0 gives 0.000000 and depth 2 gives 3.000000, and
    // enumeration items and members sit one level below their input. The "Slow" item has no help
    // and gets no row. A real's default prints with an f suffix, so 2 becomes "2f", while an int
    // prints bare as "0".
    const std::vector<Row> rows = {
        {"escaped help, indent 0", entry(size, false, 0),
         "<" + inputRow("0.000000", "Size", "size", "a &lt; b", "real", sizeDef)},
        {"indent of depth 2", entry(size, false, 2),
         "<" + inputRow("3.000000", "Size", "size", "a &lt; b", "real", sizeDef)},
        {"enumeration rows one level in, only items with help", entry(mode, false, 0),
         "<" + inputRow("0.000000", "Mode", "mode", "How it runs.", "string", "&quot;fast&quot;") +
             enumRow("1.500000", "Fast", "Goes a &lt; b", "fast")},
        {"no help and todo help", entry(Input(def("probe")->findInput(String("bare"))), false, 0) +
                                      entry(Input(def("probe")->findInput(String("later"))), false, 0),
         "<" + inputRow("0.000000", "Bare", "bare", kTodo, "int", "3") + "<" +
             inputRow("0.000000", "Later", "later", "<span class=kesto-todo>ToDo</span>", "bool", "true")},
        {"hidden input", entry(Input(def("probe")->findInput(String("_hidden"))), true, 0), "<"},
        {"object members, '_' members included", entry(group, true, 0),
         "<" + inputRow("0.000000", "Group", "group", "A group.", "object", groupDef) +
             inputRow("1.500000", "_b", "_b", "Member b.", "int", "0") +
             inputRow("1.500000", "a", "a", "Member a.", "real", "2f")},
        {"object members left out", entry(group, false, 0),
         "<" + inputRow("0.000000", "Group", "group", "A group.", "object", groupDef)},
        {"object array described by its first element", entry(steps, true, 1),
         "<" + inputRow("1.500000", "Steps", "steps", bytesOf(impl::htmlEscape(steps.input(uint64_t(0)).help("auto"))),
                        "object[]", stepsDef) +
             inputRow("3.000000", "t", "t", "Step time.", "real", "0f")},
        {"member rows", bytesOf(impl::htmlInputRows(group, 1)),
         inputRow("1.500000", "Group", "group", "A group.", "object", groupDef) +
             inputRow("3.000000", "_b", "_b", "Member b.", "int", "0") +
             inputRow("3.000000", "a", "a", "Member a.", "real", "2f")},
        {"output row", bytesOf(impl::htmlOutputRows(Output(def("probe")->findOutput(String("out"))))),
         "<tr><td class=kesto-td-name><div>Out<br /><span>(out)</span></div></td><td class=kesto-td-info>The result."
         "</td><td class=kesto-td-type>real</td><td class=kesto-td-def title=\"<span class=kesto-italic>n/a</span>\">"
         "<span class=kesto-italic>n/a</span></td></tr>"},
    };
    for (const Row& row : rows) EXPECT_EQ(row.got, row.expected) << row.what;
}

// Without a layout, the header holds the missing-material symbol as the icon and "[node]" as the
// bases. It shows the label "Probe", made from the type name, and then the name. The help has its
// "<" escaped and its newline turned into <br />. The inputs follow under an Input heading.
TEST_F(NodeSections, SectionWithoutLayoutListsInputsUnderAnInputHeadingThenOutputs) {
    readDefs(kProbe);
    const std::string text = section("probe");
    EXPECT_THAT(text, testing::StartsWith("<div class=kesto-node-header id=probe>\n"
                                          "<svg><use xlink:href=#kesto-missing-mat-svg /></svg>\n"
                                          "<div class=kesto-node-info>[node]</div>\n"
                                          "<div class='kesto-node-label'>Probe</div><br />\n"
                                          "<div class=kesto-node-name>(probe)</div>\n"
                                          "</div>\n"
                                          "<p class=kesto-node-help>Probe &lt;help&gt;<br />second line</p>\n"
                                          "<table><tr><th class=kesto-th-name>Input</th><th class=kesto-th-info>Info"
                                          "</th><th class=kesto-th-type>Type</th><th class=kesto-th-def>Default</th></tr>"
                                          "<tr><td class=kesto-td-name>"));
    // Neither the built-in "_libID" input nor the definition's "_hidden" input appears anywhere in
    // the section.
    EXPECT_THAT(text, Not(HasSubstr("(_libID)")));
    EXPECT_THAT(text, Not(HasSubstr("(_hidden)")));
    // The outputs get a table of their own with an Outputs heading, opened right after the inputs
    // table closes.
    EXPECT_THAT(text, HasSubstr("</tr></table><table><tr><th class=kesto-layout-header colspan=2>Outputs</th>"
                                "<th class=kesto-layout-header-type>Type</th></tr><tr>"));
    EXPECT_THAT(text, testing::EndsWith("</td></tr>\n</table>"));
}

// An abstract mark and an internal mark each go in brackets before the bases. The bases line lists
// the root "node" as well as the declared bases, in the order shown here. The label "Hidden Kind"
// is made from the camel-case type name.
TEST_F(NodeSections, HeaderShowsMarksBasesTheTodoSentenceAndTheRootsOwnHelp) {
    readDefs(R"({"plainBase": {"abstract": true, "help": {"en": "Base."}},
                 "hiddenKind": {"internal": true, "bases": ["plainBase", "material"]}})");
    const std::string base = section("plainBase");
    EXPECT_THAT(base, HasSubstr("<div class=kesto-node-info>[<span class=kesto-abstract>abstract</span>][node]</div>\n"));
    const std::string kind = section("hiddenKind");
    EXPECT_THAT(kind, HasSubstr("<div class=kesto-node-info>[<span class=kesto-internal>internal</span>]"
                                "[node, material, plainBase]</div>\n<div class='kesto-node-label'>Hidden Kind</div>"));
    // A help taken over from the root type reads "Node is ...": the section says help is missing.
    readDefs(R"({"echo": {"help": {"en": "Node is the root of every node type."}}})");
    EXPECT_THAT(section("echo"), HasSubstr("<p class=kesto-node-help><strong class=kesto-todo>TODO:</strong> there "
                                               "is not yet help for this node.</p>\n"));
    // The root type keeps its own help even though that help starts with "Node is".
    EXPECT_THAT(section("node"), HasSubstr("<p class=kesto-node-help>Node is the root"));
}

// The built-in material icon is written inline as an svg element, without its xml prolog, and its
// internal reference keeps matching its renamed id.
TEST_F(NodeSections, OwnIconsAreInlinedFromTheirRootWithDistinctIdsAndForeignOnesBecomeImages) {
    const std::string material = section("material");
    // The built-in drawing starts at its root element and its ids carry the type's name.
    EXPECT_THAT(material, HasSubstr("<div class=kesto-node-header id=material>\n<svg version=\"1.1\""));
    EXPECT_THAT(material, HasSubstr("id=\"SVGID_materialball\""));
    EXPECT_THAT(material, HasSubstr("url(#SVGID_materialball)"));
    EXPECT_THAT(material, Not(HasSubstr("<?xml")));

    // An icon given in the definition text is not inlined. It becomes a base64 data image, so its
    // script never appears as markup in the page.
    readDefs(R"({"painted": {"svgIcon": "<svg xmlns='http://www.w3.org/2000/svg'><script>alert(1)</script></svg>"}})");
    const std::string painted = section("painted");
    EXPECT_THAT(painted, HasSubstr("<div class=kesto-node-header id=painted>\n"
                                   "<img class=kesto-node-icon alt=\"\" src=\"data:image/svg+xml;base64,"));
    EXPECT_THAT(painted, Not(HasSubstr("<script")));
}

// The library "shapes.knd" with the prefix "sh" has an icon file named after a type, in a "shapes"
// folder beside it. The file begins with a byte-order mark and an xml prolog. "shBlobKid" has no
// file of its own and gets the same image as its base "shBlob".
TEST_F(NodeSections, AnIconFileBesideTheLibraryIsFoundByTypeOrBase) {
    zr::test::ScratchDir dir;
    const std::string lib = dir.write("shapes.knd", R"({"libInfo": {"prefix": "sh", "version": "1.0.0.0", "sdkVersion": "26.4.0.0"},
        "shBlob": {}, "shBlobKid": {"bases": ["shBlob"]}})");
    dir.write("shapes/shBlob.svg", "\xEF\xBB\xBF<?xml version=\"1.0\"?><svg id=\"b\"><rect/></svg>");
    ASSERT_TRUE(scene.loadDefs(lib.c_str()));
    for (const char* type : {"shBlob", "shBlobKid"}) {
        const std::string text = section(type);
        // Not the library's own artwork: shown as an image of the file's text.
        EXPECT_THAT(text, HasSubstr("<img class=kesto-node-icon alt=\"\" src=\"data:image/svg+xml;base64,"
                                    "PD94bWwgdmVyc2lvbj0iMS4wIj8+PHN2ZyBpZD0iYiI+PHJlY3QvPjwvc3ZnPg==\">"))
            << type;
    }
}

// The full page is the same section text as the plain one, placed after a head holding the style
// and a body that opens with the three symbols, each followed by a newline.
TEST_F(NodeSections, FullPageWrapsTheSectionWithStyleAndSymbols) {
    readDefs(R"({"tiny": {"help": {"en": "Tiny."}}})");
    const std::string page = section("tiny", true);
    const std::string head = "<html><head>" + bytesOf(impl::htmlStyle()) + "\n</head><body>" +
                             bytesOf(impl::htmlLogoSymbol()) + "\n" + bytesOf(impl::htmlMissingMaterialSymbol()) +
                             "\n" + bytesOf(impl::htmlUpArrowSymbol()) + "\n";
    EXPECT_EQ(page, head + section("tiny") + "</body></html>");
}

class LayoutSections : public test::HelpTestScene {};

// The layout lists the header group first, yet in the table the header rows come last. The order
// is a, then m and k, the members of obj and list, at 1.5 em, then the "More & more" header with &
// escaped, and then b. The table's title row carries the escaped label.
TEST_F(LayoutSections, LayoutDrivesTheInputTableWithHeadersLast) {
    readDefs(R"({"laid": {"label": {"en": "Laid <Out>"},
        "inputs": {"a": {"type": "real", "value": 1, "help": {"en": "A."}},
                   "b": {"type": "int", "value": 2, "help": {"en": "B."}},
                   "obj": {"type": "object", "inputs": {"m": {"type": "real", "value": 0, "help": {"en": "M."}}}},
                   "list": {"type": "object[]", "inputs": {"k": {"type": "int", "value": 0, "help": {"en": "K."}}}}},
        "layout": [{"header": {"en": "More & more"}, "layout": ["b"]}, "a", "-",
                   {"object": "obj", "layout": ["m"]}, {"object": "list", "layout": ["k"]}]}})");
    const std::string text = section("laid");
    const std::string tableStart = "<table><tr><th class=kesto-layout-header colspan=2>Laid &lt;Out&gt;</th>"
                                   "<th class=kesto-layout-header-type>Type</th>"
                                   "<th class=kesto-layout-header-def>Default</th></tr><tr>";
    ASSERT_THAT(text, HasSubstr(tableStart));
    const std::string table = text.substr(text.find(tableStart));
    const size_t a = table.find("<span>(a)</span>");
    const size_t m = table.find("padding-left:1.500000em'>m<br /><span>(m)</span>");
    const size_t k = table.find("padding-left:1.500000em'>k<br /><span>(k)</span>");
    const size_t header = table.find("<tr>\n<th class=kesto-layout-header colspan=4>More &amp; more</th>\n</tr>\n<tr>");
    const size_t b = table.find("<span>(b)</span>");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(m, std::string::npos);
    ASSERT_NE(k, std::string::npos);
    ASSERT_NE(header, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    EXPECT_LT(a, m);
    EXPECT_LT(m, k);
    EXPECT_LT(k, header);
    EXPECT_LT(header, b);
    // The layout never names "name", so no row for it is written.
    EXPECT_THAT(text, Not(HasSubstr("<span>(name)</span>")));
}

// An empty layout writes an empty table straight after the help paragraph.
TEST_F(LayoutSections, ANameOnlyLayoutGivesAnEmptyTableAndAMissingMemberAnEmptyRow) {
    readDefs(R"({"named": {"inputs": {"a": {"type": "real"}}, "layout": []},
                 "gappy": {"inputs": {"obj": {"type": "object", "inputs": {"m": {"type": "real"}}}},
                           "layout": [{"object": "obj", "layout": ["m"]}]}})");
    EXPECT_THAT(section("named"), HasSubstr("</p>\n<table></table>"));
    // A member the layout names but the object lost is shown as an empty row; nothing is added.
    Input obj(def("gappy")->findInput(String("obj")));
    ASSERT_TRUE(obj.removeInput(String("m")));
    const std::string text = section("gappy");
    EXPECT_THAT(text, HasSubstr("</tr>" + inputRow("1.500000", "", "", kTodo, "", "") + "</table>"));
    EXPECT_FALSE(obj.hasInput(String("m")));
}

// Both an empty Layout and the layout of a type that defines none are rejected. Each logs one
// error and writes nothing to the page.
TEST_F(LayoutSections, InvalidLayoutKindsAreLoggedAndSkipped) {
    readDefs(R"({"tiny": {"inputs": {"a": {"type": "real"}}}})");
    Input a(def("tiny")->findInput(String("a")));
    zr::test::ProcessLogCapture log;
    StringIO page;
    impl::htmlLayoutTable(page, def("tiny"), a, Layout(), 0);
    logNewLine();  // the log folds a message that repeats the one before it
    impl::htmlLayoutTable(page, def("tiny"), a, Layout(def("tiny")->layout()), 0);
    EXPECT_TRUE(page.isEmpty());
    EXPECT_EQ(log.texts(LogType::Error), (std::vector<std::string>{"Invalid layout type.", "Invalid layout type."}));
}

// Every text a definition brings is escaped in the full page: the label and help, the input's
// label, help and default, the enumeration item's value, label and help, and the output's label
// and help. The item's value lands in a title attribute with its quotes as entities, so it cannot
// close that attribute.
TEST_F(NodeSections, DefinitionTextsCannotInjectMarkup) {
    readDefs(R"knd({"evil": {
        "label": {"en": "<img src=x onerror=alert(1)>"},
        "help": {"en": "<script>alert('help')</script>"},
        "inputs": {"q": {"type": "string", "value": "\u0022><script>alert(2)</script>",
                         "label": {"en": "<b onclick=x>"}, "help": {"en": "<script>alert(3)</script>"},
                         "enum": {"values": ["\u0022 onmouseover=\u0022alert(4)"],
                                  "labels": {"en": ["<i>label</i>"]}, "help": {"en": ["<script>alert(5)</script>"]}}}},
        "outputs": {"o": {"type": "real", "label": {"en": "<u>out</u>"}, "help": {"en": "</td><script>x</script>"}}}}})knd");
    const std::string text = section("evil", true);
    EXPECT_THAT(text, Not(HasSubstr("<script")));
    EXPECT_THAT(text, Not(HasSubstr("<img src")));
    EXPECT_THAT(text, Not(HasSubstr("<b ")));
    EXPECT_THAT(text, Not(HasSubstr("<i>")));
    EXPECT_THAT(text, Not(HasSubstr("<u>")));
    EXPECT_THAT(text, Not(HasSubstr("\" onmouseover")));
    EXPECT_THAT(text, HasSubstr("title=\"&quot; onmouseover=&quot;alert(4)\""));
    EXPECT_THAT(text, HasSubstr("&lt;script&gt;alert('help')&lt;/script&gt;"));
}

// A null definition gives an empty text, even when a full page is asked for.
TEST_F(NodeSections, ANullNodeHasNoSection) { EXPECT_TRUE(impl::nodeHtmlHelp(nullptr, true).isEmpty()); }

}  // namespace
}  // namespace zr::kesto_sdk
