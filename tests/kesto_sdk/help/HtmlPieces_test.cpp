// The shared pieces of the help pages: escaping, template filling, the symbols, header, side bar
// and footer, as exact texts.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "TestText.h"
#include "core/values/Time.h"
#include "kesto_sdk/help/HtmlPieces.h"
#include "tests/kesto_sdk/help/HelpTestScene.h"

namespace zr::kesto_sdk {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using zr::test::bytesOf;

// Each row pairs an input with its exact escaped output. The characters <, > and & and the double
// quote become entities, and a tab becomes a non-breaking space. An apostrophe and a newline pass
// through unchanged. An entity already in the text is escaped again, so "&amp;" comes out as
// "&amp;amp;".
TEST(HtmlPieces, EscapeMakesEveryMarkupCharacterAnEntity) {
    struct Row {
        const char* text;
        const char* escaped;
    };
    const Row rows[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"a < b", "a &lt; b"},
        {"a > b && c", "a &gt; b &amp;&amp; c"},
        {"say \"hi\"", "say &quot;hi&quot;"},
        {"it's", "it's"},
        {"one\ttab", "one&nbsp;tab"},
        {"two\nlines", "two\nlines"},
        {"&amp; stays escaped once", "&amp;amp; stays escaped once"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"\" onmouseover=\"x", "&quot; onmouseover=&quot;x"},
    };
    for (const Row& row : rows) EXPECT_EQ(bytesOf(impl::htmlEscape(row.text)), row.escaped) << "input: " << row.text;
}

// The LABEL value "[DEF]" stays literal in the result. This shows each placeholder is filled in
// one pass over the pattern, so a value is never scanned again for placeholders. An unknown name
// such as "[UNKNOWN]" and a lone trailing "[" are kept as they are.
TEST(HtmlPieces, TemplatesAreFilledInOnePassAndEveryOccurrenceIsReplaced) {
    const String pattern("<td title=\"[DEF]\">[DEF]</td><td>[LABEL]</td>[UNKNOWN][");
    EXPECT_EQ(bytesOf(impl::fillHtmlTemplate(pattern, {{"LABEL", String("[DEF]")}, {"DEF", String("1.5")}})),
              "<td title=\"1.5\">1.5</td><td>[DEF]</td>[UNKNOWN][");
    // An empty value removes every occurrence of its placeholder, so "[A][A]" with A empty gives
    // an empty text.
    EXPECT_EQ(bytesOf(impl::fillHtmlTemplate(String("[A][A]"), {{"A", String()}})), "");
}

// Every block must open a hidden svg holding one symbol with the given id and viewBox, and must
// close both at its end. The ids are what the header's use elements point at.
TEST(HtmlPieces, SymbolBlocksAreHiddenSvgsWithTheirIdsAndViewBoxes) {
    struct Row {
        String block;
        const char* id;
        const char* viewBox;
    };
    const Row rows[] = {
        {impl::htmlLogoSymbol(), "kesto-logo-svg", "0 0 171.20 64.00"},
        {impl::htmlMissingMaterialSymbol(), "kesto-missing-mat-svg", "0 0 288.00 288.00"},
        {impl::htmlUpArrowSymbol(), "kesto-up-arrow-svg", "0 0 160.00 128.00"},
    };
    // StartsWith and EndsWith pin the exact wrapper, including the newline before the svg and the
    // newline after the symbol tag.
    for (const Row& row : rows) {
        const std::string text = bytesOf(row.block);
        EXPECT_THAT(text, StartsWith(std::string("\n<svg style=\"display:none\">\n<symbol id=\"") + row.id +
                                     "\" viewBox=\"" + row.viewBox + "\">\n"));
        EXPECT_THAT(text, testing::EndsWith("</symbol>\n</svg>"));
    }
    EXPECT_THAT(bytesOf(impl::htmlMissingMaterialSymbol()), HasSubstr("#B6B6B6"));
    EXPECT_THAT(bytesOf(impl::htmlUpArrowSymbol()), HasSubstr("fill=\"#AAAAAA\" points=\"80,0 0,128 160,128\""));
}

// The header text is built from the three symbol blocks, each followed by a newline, in the order
// logo, missing material, up arrow. The header div comes next. Its logo link draws the logo symbol
// through a use element, and its app-info link ends with the full four-part version.
TEST(HtmlPieces, HeaderCarriesTheSymbolsTheLogoAndTheFullVersion) {
    const std::string header = bytesOf(impl::htmlHeader());
    const std::string symbols = bytesOf(impl::htmlLogoSymbol()) + "\n" + bytesOf(impl::htmlMissingMaterialSymbol()) +
                                "\n" + bytesOf(impl::htmlUpArrowSymbol()) + "\n";
    // The link targets between the quotes are not pinned; only the markup around them is.
    EXPECT_THAT(header, StartsWith(symbols + "<div id=kesto-header>\n<div id=kesto-logo><a href='"));
    EXPECT_THAT(header, HasSubstr("'><svg><use xlink:href=#kesto-logo-svg /></svg></a></div>\n<div id=kesto-app-info><a href='"));
    EXPECT_THAT(header, testing::EndsWith("'>\nKesto 26.4.0.0\n</a></div>\n</div>\n"));
}

// The year is read from the clock when the test runs, so the expected text follows the current
// year.
TEST(HtmlPieces, FooterNamesTheCurrentYear) {
    EXPECT_EQ(bytesOf(impl::htmlFooter()), "<div id=kesto-footer>Copyright &copy; " +
                                                std::to_string(sys::Time::year()) +
                                                " Kesto. All rights reserved.</div>\n");
}

class SideBar : public test::HelpTestScene {};

// Two material types are read. "shade" has a label holding markup. "flat" has no label, so its
// link text comes from the type name, "Flat".
TEST_F(SideBar, ListsCategoriesWithDefinitionsAsLinksToTheirSections) {
    readDefs(R"({"shade": {"bases": ["material"], "label": {"en": "Shade <b>it</b>"}},
                 "flat": {"bases": ["material"]}})");
    impl::HelpNodesByCategory nodes;
    impl::HelpNodeList materials;
    materials.push_back(def("shade"));
    materials.push_back(def("flat"));
    // "material" is given both definitions and "camera" an empty list. "environment" and "misc."
    // are not in the map at all.
    nodes.set(String("material"), materials);
    nodes.set(String("camera"), impl::HelpNodeList());
    StringVector categories;
    for (const char* name : {"environment", "camera", "material", "misc."}) categories.push_back(String(name));

    // Only Material appears in the side bar: a category with an empty list and one missing from
    // the map are both left out. Links keep the order of the list, and the label's markup shows as
    // entities.
    const std::string bar = bytesOf(impl::htmlSideBar(categories, nodes));
    const std::string jump =
        "<div id=jump-to>\n"
        "    <span>Jump to: </span>\n"
        "    <select onchange=\"window.location.href=this.value\">\n";
    // The jump-to select opens the bar, and its "Node Definitions" option is the one marked
    // selected.
    ASSERT_THAT(bar, StartsWith(jump));
    EXPECT_THAT(bar, HasSubstr(" selected=selected>Node Definitions</option>\n    </select>\n</div>\n"));
    EXPECT_THAT(bar, testing::EndsWith(
                         "<div id=side-bar>\n<div id=kesto-toc-header>Node Definitions</div>\n"
                         "<div class=kesto-toc-cat-header>Material</div>\n<ul class=kesto-toc-cat-list>\n"
                         "<li><a href=#shade>Shade &lt;b&gt;it&lt;/b&gt;</a></li>\n"
                         "<li><a href=#flat>Flat</a></li>\n</ul>\n</div>\n"));
}

}  // namespace
}  // namespace zr::kesto_sdk
