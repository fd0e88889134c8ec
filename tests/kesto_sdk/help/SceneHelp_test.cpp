// The scene's whole help page: its structure over the built-in types, its links, its
// well-formedness as a parser sees it, and writing and showing it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "TestText.h"
#include "kesto_sdk/help/HtmlPieces.h"
#include "tests/core/platform/ScratchDir.h"
#include "tests/kesto_sdk/help/HelpPageChecks.h"
#include "tests/kesto_sdk/help/HelpTestScene.h"

namespace zr::kesto_sdk {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using zr::test::bytesOf;

// Fixture over the shared help test scene. It adds the list of sections a correct page must have
// and a scanner for the section ids the page actually carries.
class HelpPage : public test::HelpTestScene {
protected:
    /// The types the page should show, category by category: every definition that is neither
    /// abstract nor internal, in the order the scene lists them.
    std::vector<std::string> expectedSections() {
        std::vector<std::string> types;
        const StringVector categories = scene.defCategories();
        // The outer loop keeps the scene's category order and the inner loop keeps the order
        // inside each category, so the result can be compared item by item with the header ids in
        // the page.
        for (uint64_t c = 0; c < categories.size(); ++c)
            for (const Node& def : scene.defs(categories[c]))
                if (!def.isAbstract() && !def.isInternal()) types.push_back(bytesOf(def.type()));
        return types;
    }
    static std::vector<std::string> sectionIds(const std::string& page) {
        // The capture takes everything after "id=" up to the next '>', so ids are read unquoted:
        // "<div class=kesto-node-header id=camera>" gives "camera". Matches come back in page
        // order.
        static const std::regex header("<div class=kesto-node-header id=([^>]+)>");
        std::vector<std::string> ids;
        for (std::sregex_iterator it(page.begin(), page.end(), header), end; it != end; ++it)
            ids.push_back((*it)[1].str());
        return ids;
    }
};

TEST_F(HelpPage, ShowsEveryListedBuiltInTypeOnceInCategoryOrder) {
    const std::string page = bytesOf(scene.htmlHelp("auto"));
    const std::vector<std::string> expected = expectedSections();
    // Requiring more than 50 stops an empty or nearly empty scene from passing the equality below.
    ASSERT_GT(expected.size(), 50u);
    // Comparing whole vectors checks count, order and uniqueness at once, so a missing, repeated
    // or reordered section fails.
    EXPECT_EQ(sectionIds(page), expected);

    // The page must begin with exactly these pieces in this order: the style inside head, the
    // shared header, then the opening of the jump-to side bar.
    const std::string start = "<html><head>\n" + bytesOf(impl::htmlStyle()) + "</head><body>\n" +
                              bytesOf(impl::htmlHeader()) + "<div id=jump-to>\n";
    EXPECT_EQ(page.substr(0, start.size()), start);
    // The side bar list closes before the help pane opens, and the first thing in the pane is a
    // section header.
    EXPECT_THAT(page, HasSubstr("</ul>\n</div>\n<div id=help-pane>\n<div class=kesto-node-header id="));
    EXPECT_THAT(page, testing::EndsWith("</table></div>\n" + bytesOf(impl::htmlFooter()) + "</body></html>\n"));
    // Abstract and internal types are left out of the side bar and the pane alike.
    for (const char* hidden : {"node", "global", "state"}) {
        EXPECT_THAT(page, Not(HasSubstr(std::string("id=") + hidden + ">"))) << hidden;
        EXPECT_THAT(page, Not(HasSubstr(std::string("href=#") + hidden + ">"))) << hidden;
    }
}

TEST_F(HelpPage, EveryInPageLinkResolvesToOneElement) {
    const std::string page = bytesOf(scene.htmlHelp("auto"));
    // Each element id maps to how often it occurs. Any count other than 1 is reported by name.
    const std::map<std::string, int> ids = test::elementIds(page);
    for (const auto& [id, count] : ids) EXPECT_EQ(count, 1) << "id " << id << " is not unique";
    const std::set<std::string> refs = test::inPageReferences(page);
    // There must be more distinct link targets than sections, so links exist beyond one per listed
    // type.
    EXPECT_GT(refs.size(), expectedSections().size());
    for (const std::string& ref : refs) EXPECT_EQ(ids.count(ref), 1u) << "#" << ref << " leads nowhere";
    // refs is a set, so its count is 0 or 1. This checks that each listed type is linked at least
    // once, not how often.
    for (const std::string& type : expectedSections()) EXPECT_EQ(refs.count(type), 1u) << type;
}

TEST_F(HelpPage, ParsesWithoutErrorsAsHtml) {
    const std::string xmllint = test::findOnPath("xmllint");
    if (xmllint.empty()) GTEST_SKIP() << "xmllint is not installed (Debian package libxml2-utils)";
    zr::test::ScratchDir dir;
    const std::string html = dir.write("page.html", bytesOf(scene.htmlHelp("auto")));
    // The exit code is checked first. Parser messages go to err.txt and are filtered below,
    // because SVG tags alone still produce messages.
    const int code = test::runProgram({xmllint, "--html", "--noout", html}, dir / "out.txt", dir / "err.txt");
    EXPECT_EQ(code, 0);
    // The parser knows HTML 4 elements only: the inline SVG elements are the one thing it names.
    static const std::regex svgTag(
        "Tag (svg|symbol|use|path|g|circle|ellipse|rect|polygon|defs|stop|linearGradient|radialGradient) invalid",
        std::regex::icase);
    std::ifstream errors(dir / "err.txt");
    std::vector<std::string> unexpected;
    for (std::string line; std::getline(errors, line);) {
        // Context and caret lines carry no marker and are skipped. The 15 is the length of "parser
        // error : ", so the message starts right after it.
        const size_t at = line.find("parser error : ");
        if (at == std::string::npos) continue;
        const std::string message = line.substr(at + 15);
        // regex_match must cover the whole message. Any other parser error, including one that
        // only mentions an SVG tag, is collected and fails the test.
        if (!std::regex_match(message, svgTag)) unexpected.push_back(message);
    }
    EXPECT_THAT(unexpected, testing::IsEmpty());
}

TEST_F(HelpPage, InjectedDefinitionTextsStayText) {
    readDefs(R"knd({"sneaky": {"bases": ["material"], "label": {"en": "<script>alert(1)</script>"},
        "help": {"en": "</p><script>alert(2)</script>"},
        "inputs": {"x": {"type": "string", "value": "\u0022 autofocus onfocus=\u0022alert(3)",
                         "enum": {"values": ["a"], "labels": {"en": ["</td><script>alert(4)</script>"]},
                                  "help": {"en": ["<img src=x onerror=alert(5)>"]}}}}}})knd");
    const std::string page = bytesOf(scene.htmlHelp("auto"));
    ASSERT_THAT(page, HasSubstr("id=sneaky>"));
    EXPECT_THAT(page, Not(HasSubstr("<script")));
    EXPECT_THAT(page, Not(HasSubstr("<img src=x")));
    EXPECT_THAT(page, Not(HasSubstr("\" autofocus")));
    // The label still appears as the side bar link text, with its markup turned into entities.
    EXPECT_THAT(page, HasSubstr("<li><a href=#sneaky>&lt;script&gt;alert(1)&lt;/script&gt;</a></li>"));
}

// dir is declared before user, and members initialise in that order. This lets user be created
// inside the scratch folder.
class HelpFile : public test::HelpTestScene {
protected:
    // Pointing KESTO_USER_DIR at the scratch folder makes the page land in user/nodehelp.html in
    // the tests below.
    void SetUp() override {
        // A scene without definitions: writing the page loads the built-in ones itself.
        env.set("KESTO_USER_DIR", user).set("KESTO_NODES_DIR", "");
    }

    zr::test::ScratchDir dir;
    std::string user = dir.mkdir("user");
    test::EnvScope env;
};

TEST_F(HelpFile, WritingLoadsDefinitionsAndReplacesThePageWhole) {
    ASSERT_EQ(scene.defCount(), 0u);
    // The "untouched" sentinel shows that a successful write leaves the error text alone rather
    // than clearing it.
    String error("untouched");
    const String path = scene.writeHtmlHelp(error);
    EXPECT_EQ(bytesOf(path), user + "/nodehelp.html");
    EXPECT_EQ(bytesOf(error), "untouched");
    EXPECT_GT(scene.defCount(), 0u);
    // The file on disk must match a fresh htmlHelp("auto") byte for byte.
    EXPECT_EQ(zr::test::readFile(user + "/nodehelp.html"), bytesOf(scene.htmlHelp("auto")));
    // Again: the same path, the page replaced, nothing left beside it.
    EXPECT_EQ(scene.writeHtmlHelp(error), path);
    // The listing holds one name only, so no temporary or backup file is left beside the page.
    EXPECT_EQ(zr::test::listing(user), "nodehelp.html");
}

TEST_F(HelpFile, AFolderThatCannotBeWrittenGivesTheOpenErrorAndKeepsTheOldPage) {
    const std::string path = user + "/nodehelp.html";
    if (geteuid() == 0) {
        // Permissions do not stop the superuser: a folder in the file's place does.
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    } else {
        dir.write("user/nodehelp.html", "old page");
        // Removing write permission from the folder stops the page being created or replaced,
        // while the old file stays readable.
        ASSERT_EQ(chmod(user.c_str(), 0555), 0);
    }
    String error;
    // A failed write answers an empty path and fills error.
    EXPECT_TRUE(scene.writeHtmlHelp(error).isEmpty());
    EXPECT_EQ(bytesOf(error), "Failed to open help file [" + path + "] for writing.");
    // Showing a page that could not be written opens nothing.
    String shown;
    EXPECT_FALSE(scene.showHtmlHelp(shown));
    // showHtmlHelp reports the same open error through its own out-parameter.
    EXPECT_EQ(shown, error);
    // Permissions are restored before the listing and before the scratch folder is cleaned up.
    chmod(user.c_str(), 0755);
    EXPECT_EQ(zr::test::listing(user), "nodehelp.html");
    // Only the non-root branch wrote an old page; under root the path is a folder.
    if (geteuid() != 0) {
        EXPECT_EQ(zr::test::readFile(path), "old page");
    }
}

TEST_F(HelpFile, WithoutADisplayShowingAnswersAtOnceAndStartsNothing) {
    // Both variables are emptied so that no display is found.
    env.set("DISPLAY", "").set("WAYLAND_DISPLAY", "");
    const std::string marker = dir / "opened";
    // The fake opener leaves a marker and then sleeps for 30 seconds. Had it been started and
    // waited on, the call would exceed the 20-second limit, and the marker would exist.
    dir.write("bin/xdg-open", "#!/bin/sh\ntouch '" + marker + "'\nsleep 30\n");
    chmod((dir / "bin/xdg-open").c_str(), 0755);
    env.set("PATH", dir / "bin");
    String error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(scene.showHtmlHelp(error));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(bytesOf(error), "Failed to open help file [" + user +
                                  "/nodehelp.html] in default application. [os error: no display to show it on]");
    EXPECT_FALSE(zr::test::present(marker));
    // The page is still written even though it cannot be shown.
    EXPECT_TRUE(zr::test::present(user + "/nodehelp.html"));
}

TEST_F(HelpFile, OnADesktopThePageGoesToTheOpenerAsOneArgument) {
    env.set("DISPLAY", ":0");
    const std::string received = dir / "received";
    // The script records the argument count and the first argument, separated by '|'. It exits
    // with KESTO_FAKE_EXIT, or 0 when that is unset.
    dir.write("bin/xdg-open", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + received + "'\nexit ${KESTO_FAKE_EXIT:-0}\n");
    chmod((dir / "bin/xdg-open").c_str(), 0755);
    env.set("PATH", dir / "bin");
    String error;
    EXPECT_TRUE(scene.showHtmlHelp(error));
    // "1|" proves the path arrived as a single argument, not split into several.
    EXPECT_EQ(zr::test::readFile(received), "1|" + user + "/nodehelp.html");

    // A nonzero exit from the opener turns into a failure whose text carries the exit code.
    env.set("KESTO_FAKE_EXIT", "3");
    EXPECT_FALSE(scene.showHtmlHelp(error));
    EXPECT_THAT(bytesOf(error), testing::StartsWith("Failed to open help file [" + user +
                                                    "/nodehelp.html] in default application. [os error: "));
    EXPECT_THAT(bytesOf(error), HasSubstr("exit code 3"));
}

}  // namespace
}  // namespace zr::kesto_sdk
