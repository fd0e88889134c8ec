/*
 * Checks the SVG icons from zr::icons::svgIcon and svgIconNames against a fixed table of names,
 * canvas sizes and colours. The document returned for an unknown name serves as the fallback.
 * Every listed name must return a document different from it, and near-miss names must return
 * exactly it. expectShape checks the fixed prologue, the root attributes, the canvas attributes
 * built from the size, and a ban list of text, script, style and external references. The
 * well-formedness test balances tags by hand and then, only when xmllint is installed, writes each
 * document to a scratch directory and validates it offline.
 */
#include "core/platform/CoreIcons.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using zr::String;

// One row per icon. Width and height are compared as text, so "255.999" must appear literally, and
// each listed colour only has to occur somewhere in the document.
struct Expected {
    const char* name;
    const char* width;
    const char* height;
    std::vector<const char*> colours;
};

// The order here must match svgIconNames, because NamesAreSorted compares index by index. There
// are 18 rows, and two pairs share one drawing, which leaves 16 distinct documents.
const Expected kIcons[] = {
    {"clone-all", "288", "288", {"#888888", "#B4B4B4"}},
    {"clone-one", "288", "288", {"#888888", "#B4B4B4"}},
    {"close", "224", "224", {"#A10000"}},
    {"copy", "288", "288", {"#888888", "#B4B4B4"}},
    {"export", "288", "288", {"#888888", "#B4B4B4"}},
    {"help", "288", "288", {"#A0A0A0"}},
    {"hidden", "256", "255.999", {"#4D4D4D"}},
    {"import", "288", "288", {"#888888", "#B4B4B4"}},
    {"info", "288", "288", {"#A0A0A0"}},
    {"inherit", "256", "255.999", {"#007ED8"}},
    {"kesto", "33.7539", "49.7734", {"#007ED8"}},
    {"kesto-b", "288", "288", {"#007ED8"}},
    {"misc", "288", "288", {"#B4B4B4"}},
    {"node-help", "288", "288", {"#A0A0A0"}},
    {"output-link", "224", "224", {"#666666"}},
    {"remove", "224", "224", {"#D50000"}},
    {"visible", "256", "255.999", {"#F7DA6D"}},
    {"x", "224", "224", {"#A10000"}},
};

// Declared so posix_spawn hands the child this test's own environment.
extern "C" char** environ;

// The exit code of `program` run with `args`; -1 when it cannot run.
int run(std::vector<std::string> args) {
    // The pointers from data() stay valid because args belongs to this call and is never resized
    // after this loop; argv[0] is both the executed path and the child's first argument.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does no PATH search, so the first argument must be an absolute path.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    // A failed wait, or a child ended by a signal, counts as not run and gives -1 rather than an
    // exit status.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The shape every document keeps: declaration, document type, root attributes, canvas, and
// nothing but solid-colour drawing.
void expectShape(const std::string& doc, const char* width, const char* height) {
    // Compared as a prefix, so any byte before the XML declaration, such as a blank line, fails
    // the check.
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
        "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n<svg ";
    EXPECT_EQ(doc.substr(0, head.size()), head);
    for (const std::string attr :
         {"version=\"1.1\"", "baseProfile=\"full\"", "xmlns=\"http://www.w3.org/2000/svg\"",
          "xmlns:xlink=\"http://www.w3.org/1999/xlink\"", "xml:space=\"preserve\""})
        EXPECT_TRUE(contains(doc, attr)) << attr;
    // With width "256" and height "255.999" the checks expect width="256px" height="255.999px",
    // viewBox="0 0 256 255.999" and "new 0 0 256 255.999".
    const std::string w = width, h = height;
    EXPECT_TRUE(contains(doc, "width=\"" + w + "px\" height=\"" + h + "px\""));
    EXPECT_TRUE(contains(doc, "viewBox=\"0 0 " + w + " " + h + "\""));
    EXPECT_TRUE(contains(doc, "enable-background=\"new 0 0 " + w + " " + h + "\""));
    // A plain substring search, so "href" also rejects xlink:href even though the root declares
    // the xlink namespace.
    for (const char* banned : {"<text", "<script", "<style", "style=", "href", "<image", "url("})
        EXPECT_FALSE(contains(doc, banned)) << banned;
    // The document must end with the closing root tag followed by exactly one line feed.
    EXPECT_EQ(doc.substr(doc.size() - 7), "</svg>\n");
    EXPECT_NE(static_cast<unsigned char>(doc[0]), 0xEF);  // no byte-order mark
}

TEST(CoreIcons, EveryIconHasItsDocument) {
    // An unknown name gives the fallback document to compare against.
    const std::string fallback = zr::icons::svgIcon("no such icon").buf();
    for (const Expected& icon : kIcons) {
        SCOPED_TRACE(icon.name);
        const std::string doc = zr::icons::svgIcon(icon.name).buf();
        EXPECT_NE(doc, fallback);
        expectShape(doc, icon.width, icon.height);
        for (const char* colour : icon.colours) EXPECT_TRUE(contains(doc, colour)) << colour;
    }
}

TEST(CoreIcons, PairsShareTheirDrawing) {
    // String equality compares whole documents, so each alias must return the same bytes.
    EXPECT_EQ(zr::icons::svgIcon("help"), zr::icons::svgIcon("node-help"));
    EXPECT_EQ(zr::icons::svgIcon("close"), zr::icons::svgIcon("x"));
    // Every other document is a drawing of its own.
    std::set<std::string> distinct;
    for (const Expected& icon : kIcons) distinct.insert(zr::icons::svgIcon(icon.name).buf());
    // 18 names less the two aliases gives 16; any other accidental duplicate would shrink the set.
    EXPECT_EQ(distinct.size(), 16u);
}

TEST(CoreIcons, OtherNamesGetTheFallback) {
    const String fallback = zr::icons::svgIcon("no such icon");
    // Lookup is exact: a different case, a trailing space, a bare prefix and an underscore in
    // place of the hyphen all miss.
    for (const char* name : {"Close", "", "X", "help ", "kesto-", "node_help"})
        EXPECT_EQ(zr::icons::svgIcon(name), fallback) << "'" << name << "'";
    const std::string doc = fallback.buf();
    expectShape(doc, "288", "288");
    // The fallback has its own colour and a 288 by 288 canvas.
    EXPECT_TRUE(contains(doc, "#B6B6B6"));
}

TEST(CoreIcons, NamesAreSorted) {
    zr::StringVector names = zr::icons::svgIconNames();
    ASSERT_EQ(names.size(), 18u);
    // kIcons doubles as the expected sort order.
    for (size_t i = 0; i < 18; ++i) EXPECT_STREQ(names[i].buf(), kIcons[i].name) << i;
    EXPECT_STREQ(names.back().buf(), "x");
    // A new list every call.
    names[0] = "changed";
    EXPECT_STREQ(zr::icons::svgIconNames()[0].buf(), "clone-all");
}

// Every document is well-formed XML: checked with xmllint when the machine has it (never
// fetching the document type), otherwise by balancing the tags.
TEST(CoreIcons, DocumentsAreWellFormed) {
    std::vector<std::pair<std::string, std::string>> docs;
    for (const Expected& icon : kIcons) docs.emplace_back(icon.name, zr::icons::svgIcon(icon.name).buf());
    // The empty name also yields the fallback and is checked under the label "fallback".
    docs.emplace_back("fallback", zr::icons::svgIcon("").buf());

    for (const auto& [name, doc] : docs) {
        SCOPED_TRACE(name);
        std::vector<std::string> open;
        // The scan starts at the root element, so the declaration and DOCTYPE are never taken as
        // tags.
        size_t pos = doc.find("<svg ");
        ASSERT_NE(pos, std::string::npos);
        while ((pos = doc.find('<', pos)) != std::string::npos) {
            size_t end = doc.find('>', pos);
            ASSERT_NE(end, std::string::npos);
            std::string tag = doc.substr(pos + 1, end - pos - 1);
            // An odd count of quotes means a '>' inside an attribute value cut the tag short.
            EXPECT_EQ(std::count(tag.begin(), tag.end(), '"') % 2, 0) << tag;
            // A closing tag must name the most recently opened element.
            if (tag[0] == '/') {
                ASSERT_FALSE(open.empty()) << tag;
                EXPECT_EQ(open.back(), tag.substr(1));
                open.pop_back();
            } else if (tag.back() != '/') {
                // Only the element name up to the first space or line feed is kept: "path d=..."
                // pushes "path". Tags ending in '/' close themselves and push nothing.
                open.push_back(tag.substr(0, tag.find_first_of(" \n")));
            }
            pos = end + 1;
        }
        EXPECT_TRUE(open.empty());
    }

    // Skipping here rather than failing keeps the hand check above as the only check on machines
    // without xmllint.
    if (::access("/usr/bin/xmllint", X_OK) != 0) GTEST_SKIP() << "xmllint is not installed";
    const char* base = std::getenv("KESTO_TEST_TMP");
    // An unset or empty variable falls back to /tmp. mkdir results are ignored because the
    // directories may already exist.
    std::string dir = std::string(base && *base ? base : "/tmp") + "/icons";
    ::mkdir(base && *base ? base : "/tmp", 0755);
    ::mkdir(dir.c_str(), 0755);
    for (const auto& [name, doc] : docs) {
        std::string path = dir + "/" + name + ".svg";
        std::ofstream(path, std::ios::binary) << doc;
        // --nonet stops xmllint from fetching the DTD named in the DOCTYPE, and exit code 0 means
        // the file parsed.
        EXPECT_EQ(run({"/usr/bin/xmllint", "--noout", "--nonet", path}), 0) << name;
    }
}

}  // namespace
