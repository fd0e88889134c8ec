// The written help page as a real browser sees it: headless Chromium loads the file and prints
// the document it built, which must hold the side bar of ten categories listing every type and,
// per type, a section with its icon and its input table.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestText.h"
#include "tests/core/platform/ScratchDir.h"
#include "tests/kesto_sdk/help/HelpPageChecks.h"
#include "tests/kesto_sdk/help/HelpTestScene.h"

namespace zr::kesto_sdk {
namespace {

using zr::test::bytesOf;

class HelpPageInBrowser : public test::HelpTestScene {};

/// The text between `from` and the next `to` after it, or empty.
std::string between(const std::string& text, const std::string& from, const std::string& to) {
    const size_t start = text.find(from);
    if (start == std::string::npos) return std::string();
    const size_t end = text.find(to, start + from.size());
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST_F(HelpPageInBrowser, SideBarListsTenCategoriesAndEverySectionHasItsIconAndInputTable) {
    const std::string chromium = test::findOnPath("chromium");
    if (chromium.empty()) GTEST_SKIP() << "chromium is not installed (Debian package chromium): the page was not rendered";
    const std::string timeout = test::findOnPath("timeout");
    ASSERT_FALSE(timeout.empty());

    zr::test::ScratchDir dir;
    test::EnvScope env;
    env.set("KESTO_USER_DIR", dir.mkdir("user"));
    String error;
    const String path = scene.writeHtmlHelp(error);
    ASSERT_FALSE(path.isEmpty()) << error.buf();

    std::vector<std::string> command = {timeout, "-k", "10", "120", chromium, "--headless", "--disable-gpu",
                                        "--disable-dev-shm-usage", "--no-first-run",
                                        "--user-data-dir=" + dir.mkdir("profile")};
    // The browser's sandbox needs user namespaces that a superuser in a container lacks.
    if (geteuid() == 0) command.push_back("--no-sandbox");
    command.push_back("--dump-dom");
    command.push_back("file://" + bytesOf(path));
    const int code = test::runProgram(command, dir / "dom.html", dir / "chromium.log");
    ASSERT_EQ(code, 0) << zr::test::readFile(dir / "chromium.log");
    const std::string dom = zr::test::readFile(dir / "dom.html");
    ASSERT_FALSE(dom.empty()) << zr::test::readFile(dir / "chromium.log");

    // The side bar: one heading per category, each with the links of its types in order.
    const std::string sideBar = between(dom, "<div id=\"side-bar\">", "<div id=\"help-pane\">");
    const StringVector categories = scene.defCategories();
    ASSERT_EQ(categories.size(), 10u);
    size_t at = 0;
    std::vector<std::string> types;
    for (uint64_t c = 0; c < categories.size(); ++c) {
        const std::string heading =
            "<div class=\"kesto-toc-cat-header\">" + bytesOf(categories[c].titleCased(true)) + "</div>";
        at = sideBar.find(heading, at);
        ASSERT_NE(at, std::string::npos) << "no side-bar heading " << heading;
        for (const Node& def : scene.defs(categories[c])) {
            if (def.isAbstract() || def.isInternal()) continue;
            const std::string type = bytesOf(def.type());
            const std::string link = "<li><a href=\"#" + type + "\">" + bytesOf(def.label("auto")) + "</a></li>";
            at = sideBar.find(link, at);
            ASSERT_NE(at, std::string::npos) << "no side-bar link " << link;
            types.push_back(type);
        }
    }

    // The pane: per type a header with its icon, then the table of its inputs.
    const std::string pane = dom.substr(dom.find("<div id=\"help-pane\">"));
    for (const std::string& type : types) {
        const std::string section = between(pane, "<div class=\"kesto-node-header\" id=\"" + type + "\">",
                                            "<div class=\"kesto-node-header\"");
        ASSERT_FALSE(section.empty()) << "no section of " << type;
        const std::string header = section.substr(0, section.find("<div class=\"kesto-node-info\">"));
        EXPECT_TRUE(header.find("<svg") != std::string::npos || header.find("<img class=\"kesto-node-icon\"") != std::string::npos)
            << "no icon in the section of " << type;
        EXPECT_NE(section.find("<th class=\"kesto-th-name\">Input</th>"), std::string::npos)
            << "no input table in the section of " << type;
        EXPECT_NE(section.find("<span>(name)</span>"), std::string::npos) << type;
    }
}

}  // namespace
}  // namespace zr::kesto_sdk
