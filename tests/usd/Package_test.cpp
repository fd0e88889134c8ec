// usdz packages and asset paths: the root layer rule, stored members read in place (nothing is
// extracted), nested packages, refusals with a diagnostic, and the resolver's answers.

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "UsdTestSupport.h"
#include "core/platform/ScratchDir.h"
#include "usd/package/AssetResolver.h"
#include "usd/package/Package.h"

namespace zr::usd::test {
namespace {

struct Member {
    std::string name;
    std::string content;
    bool stored = true;
};

// Writes a zip archive at `path` with `members` in order.
void writeZip(const std::string& path, const std::vector<Member>& members) {
    if (members.empty()) {
        // libzip writes no file for an archive without entries: the end record alone.
        std::ofstream(path, std::ios::binary) << std::string("PK\x05\x06", 4) << std::string(18, '\0');
        return;
    }
    if (members.size() == 1 && members[0].name.empty()) {
        std::ofstream(path, std::ios::binary) << "not a zip archive at all";
        return;
    }
    int error = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(za, nullptr);
    for (const Member& m : members) {
        void* copy = std::malloc(m.content.size() + 1);
        std::memcpy(copy, m.content.data(), m.content.size());
        zip_source_t* src = zip_source_buffer(za, copy, m.content.size(), 1);
        zip_int64_t index = zip_file_add(za, m.name.c_str(), src, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0);
        zip_set_file_compression(za, zip_uint64_t(index), m.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
    }
    ASSERT_EQ(zip_close(za), 0);
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const char* kRootLayer =
    "#usda 1.0\n(\n  defaultPrim = \"Box\"\n)\ndef Mesh \"Box\" {\n  asset tex = @textures/wood.png@\n}\n";

TEST(UsdPackage, RootLayerIsTheFirstMember) {
    zr::test::ScratchDir dir;
    std::string pkg = dir / "box.usdz";
    writeZip(pkg, {{"box.usda", kRootLayer}, {"textures/wood.png", std::string(100, 'w')}, {"other.usda", "#usda 1.0\n"}});
    QuietDiagnostics quiet;
    auto layer = Layer::open(String(pkg.c_str()), quiet.diagnostics);
    ASSERT_NE(layer, nullptr) << (quiet.sink.errors.empty() ? "" : quiet.sink.errors[0]);
    EXPECT_EQ(str(layer->identifier()), pkg + "[box.usda]");
    EXPECT_EQ(str(layer->defaultPrim()), "Box");
    // A member named in the package form opens on its own.
    auto other = Layer::open(String((pkg + "[other.usda]").c_str()), quiet.diagnostics);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(quiet.sink.errors.empty());
    // Nothing was extracted beside the package.
    std::vector<std::string> left;
    for (const char* name : {"box.usda", "textures", "other.usda"})
        if (::access((dir / name).c_str(), F_OK) == 0) left.push_back(name);
    EXPECT_TRUE(left.empty());
}

TEST(UsdPackage, Refusals) {
    zr::test::ScratchDir dir;
    struct Row {
        const char* name;
        std::vector<Member> members;
        const char* open;  // member to open in package form; root layer when null
        const char* message;
    };
    const std::vector<Row> rows = {
        {"compressed root layer", {{"a.usda", std::string(kRootLayer) + std::string(500, ' '), false}}, nullptr,
         "is compressed"},
        {"first member not a layer", {{"a.png", "png"}, {"a.usda", kRootLayer}}, nullptr, "is not a layer"},
        {"empty package", {}, nullptr, "is not a layer"},
        {"not an archive", {{"", ""}}, nullptr, "not a readable usdz package"},
        {"missing member", {{"a.usda", kRootLayer}}, "b.usda", "holds no member 'b.usda'"},
        {"bad crate", {{"a.usdc", "PXR-USDC" + std::string(80, '\0')}}, nullptr, "table of contents"},
        {"unknown format member", {{"a.usda", kRootLayer}, {"m.mtlx", "<x/>"}}, "m.mtlx", "Unsupported file format"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string pkg = dir / (std::string(row.name).replace(std::string(row.name).find(' '), 1, "_") + ".usdz");
        writeZip(pkg, row.members);
        QuietDiagnostics quiet;
        std::string path = row.open ? pkg + "[" + row.open + "]" : pkg;
        EXPECT_EQ(Layer::open(String(path.c_str()), quiet.diagnostics), nullptr);
        ASSERT_EQ(quiet.sink.errors.size(), 1u);
        EXPECT_NE(quiet.sink.errors[0].find(row.message), std::string::npos) << quiet.sink.errors[0];
    }
    QuietDiagnostics quiet;
    EXPECT_EQ(Layer::open(String((dir / "absent.usdz").c_str()), quiet.diagnostics), nullptr);
    EXPECT_EQ(Layer::open(String((dir / "scene.abc").c_str()), quiet.diagnostics), nullptr);
    ASSERT_EQ(quiet.sink.errors.size(), 2u);
    EXPECT_NE(quiet.sink.errors[1].find("Unsupported file format"), std::string::npos);
}

TEST(UsdPackage, NestedPackagesReadInPlace) {
    zr::test::ScratchDir dir;
    std::string inner = dir / "inner.usdz";
    writeZip(inner, {{"in.usda", "#usda 1.0\ndef \"Inner\" {}\n"}, {"tex/a.png", "png"}});
    std::string outer = dir / "outer.usdz";
    writeZip(outer, {{"root.usda", kRootLayer}, {"inner.usdz", readAll(inner)}});
    QuietDiagnostics quiet;
    auto layer = Layer::open(String((outer + "[inner.usdz[in.usda]]").c_str()), quiet.diagnostics);
    ASSERT_NE(layer, nullptr) << (quiet.sink.errors.empty() ? "" : quiet.sink.errors[0]);
    EXPECT_NE(prim(*layer, "/Inner"), nullptr);
    EXPECT_EQ(str(layer->identifier()), outer + "[inner.usdz[in.usda]]");

    PackagePath parts;
    ASSERT_TRUE(PackagePath::split("/a/p.usdz[b.usdz[c/d.png]]", parts));
    EXPECT_EQ(str(parts.outer), "/a/p.usdz");
    ASSERT_EQ(parts.members.size(), 2u);
    EXPECT_EQ(str(parts.members[1]), "c/d.png");
    EXPECT_EQ(str(parts.text()), "/a/p.usdz[b.usdz[c/d.png]]");
    for (const char* bad : {"/a/p.usdz", "/a/p.usdz[]", "/a/p.usdz[b]]", "/a/p.usdz[b[c]", "[x]"})
        EXPECT_FALSE(PackagePath::split(bad, parts)) << bad;
}

TEST(UsdAssetResolver, AnchoredSearchedAndPackaged) {
    zr::test::ScratchDir dir;
    dir.write("scene/layer.usda", "#usda 1.0\n");
    dir.write("scene/tex/a.png");
    dir.write("scene/b.png");
    dir.write("shared/c.png");
    std::string pkg = dir / "scene/pkg.usdz";
    writeZip(pkg, {{"root.usda", kRootLayer}, {"textures/wood.png", "w"}, {"sub/layer.usda", "#usda 1.0\n"}});
    AssetResolver resolver;
    String anchor((dir / "scene/layer.usda").c_str());
    auto resolve = [&](const char* asset, const String& from) { return str(resolver.resolve(String(asset), from)); };
    EXPECT_EQ(resolve("./tex/a.png", anchor), dir / "scene/tex/a.png");
    EXPECT_EQ(resolve("tex/a.png", anchor), dir / "scene/tex/a.png");
    EXPECT_EQ(resolve("../shared/c.png", anchor), dir / "shared/c.png");
    EXPECT_EQ(resolve("./missing.png", anchor), "");
    EXPECT_EQ(resolve("c.png", anchor), "");  // bare: anchored, then search paths (none yet)
    resolver.setSearchPaths({String((dir / "shared").c_str())});
    EXPECT_EQ(resolve("c.png", anchor), dir / "shared/c.png");
    EXPECT_EQ(resolve("./c.png", anchor), "");  // anchored paths are never searched
    EXPECT_EQ(resolve((dir / "scene/b.png").c_str(), anchor), dir / "scene/b.png");
    EXPECT_EQ(resolve("", anchor), "");

    // Inside a package: relative paths stay in it and resolve to the package form.
    String inPackage((pkg + "[root.usda]").c_str());
    EXPECT_EQ(resolve("textures/wood.png", inPackage), pkg + "[textures/wood.png]");
    EXPECT_EQ(resolve("./textures/wood.png", inPackage), pkg + "[textures/wood.png]");
    EXPECT_EQ(resolve("../textures/wood.png", String((pkg + "[sub/layer.usda]").c_str())), pkg + "[textures/wood.png]");
    EXPECT_EQ(resolve("../../escape.png", inPackage), "");  // never above the package's root
    EXPECT_EQ(resolve("textures/none.png", inPackage), "");
    // A package member named from outside.
    EXPECT_EQ(resolve("./pkg.usdz[textures/wood.png]", anchor), pkg + "[textures/wood.png]");
    EXPECT_EQ(resolve("./pkg.usdz[nothing.png]", anchor), "");

    std::string joined;
    EXPECT_TRUE(AssetResolver::joinInside("a/b", "../c/./d.png", joined));
    EXPECT_EQ(joined, "a/c/d.png");
    EXPECT_FALSE(AssetResolver::joinInside("", "../x", joined));
    EXPECT_FALSE(AssetResolver::joinInside("a", "/abs", joined));
}

TEST(UsdPackage, RealPackagesHoldCrateLayers) {
    USD_REQUIRE_FIXTURES();
    // Every usdz of the folder reads as a package whose root layer is a binary crate file: the
    // open fails with the crate diagnostic (the crate reader comes later), and the texture of
    // InterpolationTest resolves in the package form.
    const char* packages[] = {
        "usd-wg-assets/test_assets/USDZ/AnimatedTriangle/AnimatedTriangle.usdz",
        "usd-wg-assets/test_assets/USDZ/InterpolationTest/InterpolationTest.usdz",
        "usd-wg-assets/test_assets/USDZ/BoxAnimated/BoxAnimated.usdz",
        "openusd/pxr/usd/usd/testenv/testUsdUsdzFileFormat/single_usdc.usdz",
    };
    for (const char* file : packages) {
        SCOPED_TRACE(file);
        std::string path = fixturesDir() + "/" + file;
        QuietDiagnostics quiet;
        auto package = Package::open(String(path.c_str()), quiet.diagnostics);
        ASSERT_NE(package, nullptr);
        String root = package->rootLayer();
        EXPECT_NE(str(root).find(".usdc"), std::string::npos);
        std::string_view bytes;
        ASSERT_TRUE(package->member(view(root), bytes, quiet.diagnostics));
        EXPECT_EQ(bytes.substr(0, 8), "PXR-USDC");
        EXPECT_NE(Layer::open(String(path.c_str()), quiet.diagnostics), nullptr);
        EXPECT_TRUE(quiet.sink.errors.empty());
    }
    std::string interpolation = fixturesDir() + "/" + packages[1];
    QuietDiagnostics quiet;
    auto package = Package::open(String(interpolation.c_str()), quiet.diagnostics);
    ASSERT_NE(package, nullptr);
    ASSERT_EQ(package->members().size(), 2u);
    EXPECT_EQ(package->members()[0].dataOffset % 64, 0u);  // real packages align their members
    String anchor((interpolation + "[" + str(package->rootLayer()) + "]").c_str());
    AssetResolver resolver;
    EXPECT_EQ(str(resolver.resolve(String("0/l.jpg"), anchor)), interpolation + "[0/l.jpg]");
}

TEST(UsdPackage, HostileArchivesAreRefused) {
    // Bytes that only look like an archive: truncated, overlapping members, a directory that
    // points past the end. The view refuses each without reading outside the bytes.
    zr::test::ScratchDir dir;
    std::string pkg = dir / "ok.usdz";
    writeZip(pkg, {{"a.usda", kRootLayer}, {"b.png", "b"}});
    std::string bytes = readAll(pkg);
    fs::ZipView view;
    ASSERT_TRUE(view.open(bytes.data(), bytes.size()));
    for (size_t cut : {size_t(0), size_t(10), bytes.size() / 2, bytes.size() - 1}) {
        std::string part = bytes.substr(0, cut);
        EXPECT_FALSE(view.open(part.data(), part.size())) << cut;
    }
    // The second member's local header offset pointed at the first member's header: overlap.
    std::string overlapping = bytes;
    size_t central = overlapping.find("PK\x01\x02");
    size_t second = overlapping.find("PK\x01\x02", central + 4);
    ASSERT_NE(second, std::string::npos);
    std::memset(&overlapping[second + 42], 0, 4);
    EXPECT_FALSE(view.open(overlapping.data(), overlapping.size()));
    // A member whose stored size runs past the end of the archive.
    std::string huge = bytes;
    std::memset(&huge[central + 20], 0x7f, 4);
    EXPECT_FALSE(view.open(huge.data(), huge.size()));
}

}  // namespace
}  // namespace zr::usd::test
