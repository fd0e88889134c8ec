/*
 * Checks the embedded node-icon set and how it is looked up. It covers the combined name list
 * (embedded names in sorted order, then the core set), the frame every stored SVG text carries,
 * and how findSvg turns a spelling into a registry key and chooses between core and embedded
 * icons. It also covers rendering through Scene and through node definitions. storedText reads raw
 * registry bytes with the byte-order mark included, which is why comparisons with findSvg drop the
 * first three bytes. The fixed counts (152 icons, 137 square) pin the exact set, so adding or
 * removing an icon means updating them.
 */
#include "kesto_sdk/icons/NodeIcons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "core/platform/CoreIcons.h"
#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/icons/Svg.h"
#include "tests/TestText.h"

namespace {

using zr::String;
using zr::StringVector;
using zr::kesto_sdk::Node;
using zr::kesto_sdk::Scene;
using zr::kesto_sdk::Svg;
using zr::test::bytesOf;
namespace impl = zr::kesto_sdk::impl;

// The mark every stored text starts with, and which findSvg strips.
const char kBom[] = "\xEF\xBB\xBF";

// The first nodeIconCount entries of the combined list are the embedded icons; every later entry
// belongs to the core set.
std::vector<std::string> embeddedNames() {
    const StringVector all = impl::svgIconNames();
    std::vector<std::string> names;
    for (uint64_t i = 0; i < impl::nodeIconCount(); ++i) names.emplace_back(all[i].buf());
    return names;
}

// Registry keys are the icon name plus "_svg". An absent key gives an empty string; a found one
// gives the raw bytes with the mark.
std::string storedText(const std::string& name) {
    const zr::ds::Vector<unsigned char>* bytes = impl::nodeIconBytes(String((name + "_svg").c_str()));
    return bytes ? std::string(reinterpret_cast<const char*>(bytes->data), bytes->size) : std::string();
}

TEST(NodeIcons, NamesListTheEmbeddedSetInByteOrderThenTheCoreSet) {
    ASSERT_EQ(impl::nodeIconCount(), 152u);
    const StringVector names = impl::svgIconNames();
    const StringVector core = zr::icons::svgIconNames();
    ASSERT_EQ(names.size(), 152u + core.size());
    const std::vector<std::string> embedded = embeddedNames();
    // Sorted with no equal neighbours means strictly increasing, so every name is unique.
    EXPECT_TRUE(std::is_sorted(embedded.begin(), embedded.end()));
    EXPECT_EQ(std::adjacent_find(embedded.begin(), embedded.end()), embedded.end());
    EXPECT_EQ(embedded.front(), "areaLight");
    EXPECT_EQ(embedded.back(), "yellowDot");
    // Plain byte order puts a prefix before its extensions, so "clone" is directly followed by
    // "cloneAll".
    const auto clone = std::find(embedded.begin(), embedded.end(), "clone");
    ASSERT_NE(clone, embedded.end());
    EXPECT_EQ(*(clone + 1), "cloneAll");
    for (uint64_t i = 0; i < core.size(); ++i) EXPECT_EQ(bytesOf(names[152 + i]), bytesOf(core[i]));
    // The core set starts at index 152, and its first name uses a hyphen: "clone-all".
    EXPECT_EQ(bytesOf(names[152]), "clone-all");

    // The list is the caller's own.
    StringVector mine = impl::svgIconNames();
    // Changing and growing the returned copy must not affect the next call, which still answers
    // the original first name and size.
    mine[0] = String("changed");
    mine.push_back(String("extra"));
    EXPECT_EQ(bytesOf(impl::svgIconNames()[0]), "areaLight");
    EXPECT_EQ(impl::svgIconNames().size(), names.size());
    EXPECT_EQ(Scene::svgIconNames().size(), names.size());
}

// The frame every icon carries: byte-order mark, declarations, root attributes and size.
TEST(NodeIcons, EveryIconHasItsFrame) {
    // Icons whose frame is not the 288 square, each with its width and height. The values are
    // compared as text, so "255.999" must match exactly.
    const std::map<std::string, std::pair<std::string, std::string>> odd = {
        {"kesto", {"33.7539", "49.7734"}},      {"closeDisabled", {"224", "224"}}, {"closeHovered", {"224", "224"}},
        {"closeNormal", {"224", "224"}},        {"closePressed", {"224", "224"}},  {"remove", {"224", "224"}},
        {"hidden", {"256", "255.999"}},         {"inherit", {"256", "255.999"}},   {"visible", {"256", "255.999"}},
        {"layer", {"288", "287.999"}},          {"subdivision", {"288", "287.999"}}, {"thinFilm", {"288", "287.999"}},
        {"quickMaterial", {"288", "288.668"}},  {"sheet", {"244.667", "251.027"}}, {"voronoi", {"287.999", "288.001"}},
    };
    // Captures width, height and viewBox in that order. The [^>]* lets other attributes sit
    // between baseProfile and width.
    const std::regex root(R"re(<svg version="1\.1" baseProfile="full" [^>]*width="([0-9.]+)px" height="([0-9.]+)px" viewBox="([^"]*)")re");
    int square = 0;
    for (const std::string& name : embeddedNames()) {
        SCOPED_TRACE(name);
        const std::string text = storedText(name);
        // rfind with position 0 is a prefix test: mark, XML declaration and newline must open the
        // text.
        ASSERT_EQ(text.rfind(std::string(kBom) + "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n", 0), 0u);
        EXPECT_NE(text.find("<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
                            "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">"),
                  std::string::npos);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(text, m, root));
        const auto found = odd.find(name);
        if (found == odd.end()) {
            ++square;
            EXPECT_EQ(m[1], "288");
            EXPECT_EQ(m[2], "288");
            EXPECT_EQ(m[3], "0 0 288.00 288.00");
        } else {
            EXPECT_EQ(m[1], found->second.first);
            EXPECT_EQ(m[2], found->second.second);
            EXPECT_EQ(m[3], "0 0 " + found->second.first + " " + found->second.second);
        }
        // Self-contained drawings: nothing to fetch, nothing to run, no fonts needed.
        for (const char* word : {"href", "<script", "<style", "<text", "<image", "<!ENTITY"})
            EXPECT_EQ(text.find(word), std::string::npos) << word;
    }
    // 152 icons minus the 15 entries in odd leaves 137. This only holds if every name in odd is an
    // embedded icon.
    EXPECT_EQ(square, 137);
}

TEST(NodeIcons, FindSvgNormalisesNames) {
    const std::string area = storedText("areaLight").substr(3);
    const std::string copyEmbedded = storedText("copy").substr(3);
    const std::string copyCore = bytesOf(zr::icons::svgIcon(String("copy")));
    ASSERT_FALSE(area.empty());
    // The two copy icons must differ, or the rows could not tell which set answered.
    ASSERT_NE(copyEmbedded, copyCore);
    struct Row {
        const char* name;
        std::string expected;
    };
    // An expected empty string means no icon. Per the rows, an exact core spelling wins first;
    // otherwise the name is matched as an embedded key ending in "_svg" or ".svg", ignoring case.
    // So "AREALIGHT" finds areaLight, but "Close" finds nothing.
    const Row rows[] = {
        {"", ""},                        // "unnamed_svg" is no icon
        {"1abc", ""},                    // "_1abc_svg"
        {"areaLight", area},
        {"AREALIGHT", area},
        {"areaLight_svg", area},
        {"areaLight_SVG", area},
        {"areaLight.svg", area},
        {"area light", ""},              // "area_light_svg"
        {"close", bytesOf(zr::icons::svgIcon(String("close")))},
        {"Close", ""},                   // no core name, and "close_svg" is not embedded
        {"closeNormal", storedText("closeNormal").substr(3)},
        {"copy", copyCore},              // the exact core name wins
        {"Copy", copyEmbedded},
        {"copy_svg", copyEmbedded},
        {"x", bytesOf(zr::icons::svgIcon(String("x")))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(bytesOf(impl::findSvg(String(row.name))), row.expected);
        // Scene::findSvg must give the same answer as the implementation function for every row.
        EXPECT_EQ(bytesOf(Scene::findSvg(String(row.name))), row.expected);
    }
    // Each name shared by both sets: the exact name gives the core icon, any other spelling the
    // embedded one.
    for (const char* shared : {"copy", "export", "help", "hidden", "import", "info", "inherit", "kesto", "misc",
                               "remove", "visible"}) {
        SCOPED_TRACE(shared);
        EXPECT_EQ(bytesOf(impl::findSvg(String(shared))), bytesOf(zr::icons::svgIcon(String(shared))));
        // Adding "_svg" skips the exact core match and reaches the embedded text, which is
        // compared without its mark.
        EXPECT_EQ(bytesOf(impl::findSvg(String(shared) + "_svg")), storedText(shared).substr(3));
    }
}

TEST(NodeIcons, TextsComeWithoutByteOrderMarkAndStayTheSame) {
    const String first = impl::findSvg(String("camera"));
    EXPECT_EQ(bytesOf(first).rfind("<?xml", 0), 0u);
    EXPECT_EQ(storedText("camera").rfind(kBom, 0), 0u);
    const String again = impl::findSvg(String("CAMERA.svg"));
    // A second lookup through another spelling returns the same buffer pointer, not a fresh copy.
    EXPECT_EQ(first.buf(), again.buf());  // the cached text, shared
    EXPECT_EQ(impl::nodeIconBytes(String("camera")), nullptr);  // registry keys end in "_svg"
}

TEST(NodeIcons, RenderSvgOfAnUnknownNameIsAnEmptyRaster) {
    // The live raster count taken here must be unchanged after the block, showing the failed
    // raster was released when it left scope.
    const int64_t live = impl::Svg::liveCount();
    {
        Svg svg = Scene::renderSvg(String("no such icon"), 64, 64);
        // An unknown name still yields a raster object; it is just not ok and has no size, status
        // or text.
        ASSERT_FALSE(svg.isNull());
        EXPECT_FALSE(svg.ok());
        EXPECT_EQ(svg.xres(), 0);
        EXPECT_EQ(svg.yres(), 0);
        EXPECT_TRUE(svg.status().isEmpty());
        EXPECT_TRUE(svg.svg().isEmpty());
    }
    EXPECT_EQ(impl::Svg::liveCount(), live);
}

// Golden pixels of one icon: the red dot's fill in the middle, transparent corners.
TEST(NodeIcons, RedDotGoldenPixels) {
    // With the flag set, getPixel returns the channels as drawn. With it cleared, red and blue
    // trade places, so the same dot reads 0x4F in r.
    Svg rgb = Scene::renderSvg(String("redDot"), 64, 64, 0u, true);
    ASSERT_TRUE(rgb.ok());
    const zr::math::Rgba8 mid = rgb.getPixel(32, 32);
    EXPECT_EQ(mid.r, 0xD9);
    EXPECT_EQ(mid.g, 0x53);
    EXPECT_EQ(mid.b, 0x4F);
    EXPECT_EQ(mid.a, 255);
    // The corner lies outside the dot and keeps alpha 0 on the default background.
    EXPECT_EQ(rgb.getPixel(0, 0).a, 0);

    Svg bgr = Scene::renderSvg(String("redDot"), 64, 64, 0u, false);
    ASSERT_TRUE(bgr.ok());
    const zr::math::Rgba8 swapped = bgr.getPixel(32, 32);
    EXPECT_EQ(swapped.r, 0x4F);
    EXPECT_EQ(swapped.g, 0x53);
    EXPECT_EQ(swapped.b, 0xD9);
    EXPECT_EQ(swapped.a, 255);
}

// Pixels are four bytes each and count is in pixels. The byte at offset 3 is alpha, and the scan
// stops at the first pixel that is not fully transparent.
bool hasInk(Svg& svg) {
    const auto* p = static_cast<const unsigned char*>(svg.buf().ptr);
    for (uint64_t i = 0; i < svg.buf().count; ++i)
        if (p[i * 4 + 3] != 0) return true;
    return false;
}

TEST(NodeIcons, EveryIconRendersAtEverySize) {
    for (const std::string& name : embeddedNames())
        for (int size : {16, 64, 288}) {
            SCOPED_TRACE(name + " at " + std::to_string(size));
            // The "_svg" key form reaches the embedded icon even where a core icon shares the
            // name.
            Svg svg = Scene::renderSvg(String((name + "_svg").c_str()), size, size);
            ASSERT_TRUE(svg.ok()) << svg.status().buf();
            EXPECT_EQ(svg.xres(), size);
            EXPECT_TRUE(hasInk(svg));
        }
}

// The built-in definitions take the icon of their type or of a base; every node type, and so
// every node, then has one of its own that renders.
TEST(NodeIcons, EveryBuiltInTypeHasARenderingIcon) {
    Scene scene;
    // Only the built-in definitions are loaded, so every type checked below is a built-in one.
    ASSERT_TRUE(scene.loadDefs(String("load-core-nodes-only")));
    ASSERT_GT(scene.defCount(), 0u);
    for (uint64_t i = 0; i < scene.defCount(); ++i) {
        const Node def = scene.findDef(i);
        SCOPED_TRACE(def.type().buf());
        ASSERT_FALSE(def.svgIcon(true).isEmpty());
        for (int size : {16, 64, 288}) {
            Svg svg = def.renderSvg(size, size, 0u, true);
            ASSERT_TRUE(svg.ok()) << svg.status().buf();
            EXPECT_TRUE(hasInk(svg));
        }
    }
    // A type's own name first, else its last base that has an icon.
    const struct {
        const char* type;
        const char* icon;
    } picks[] = {{"camera", "camera"}, {"sphere", "sphere"}, {"areaLight", "areaLight"}, {"fileTexture", "fileTexture"},
                 {"aces", "tonemapping"}, {"beautyPass", "renderPass"}, {"global", "node"}};
    for (const auto& pick : picks) {
        SCOPED_TRACE(pick.type);
        const Node def = scene.findDef(String(pick.type));
        ASSERT_FALSE(def.isNull());
        EXPECT_EQ(bytesOf(def.svgIcon(true)), bytesOf(impl::findSvg(String(pick.icon))));
    }
}

}  // namespace
