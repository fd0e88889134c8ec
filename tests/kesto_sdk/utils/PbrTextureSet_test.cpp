// Texture sets: channel keywords, finding the files of a set in a folder or a ".zip", and
// wiring them into materials.

#include "kesto_sdk/utils/PbrTextureSet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/platform/FileSystem.h"
#include "core/platform/Path.h"
#include "core/platform/Zip.h"
#include "kesto_sdk/api/kesto_sdk.h"
#include "tests/core/platform/LogCapture.h"
#include "tests/core/platform/ScopedEnv.h"
#include "tests/core/platform/ScratchDir.h"
#include "tests/kesto_sdk/BuiltInScene.h"

namespace {

namespace ks = zr::kesto_sdk;
using ks::test::texts;
using zr::String;
using zr::StringVector;
using Files = std::map<std::string, std::string>;  // channel name to file name

// The order must match the paths array in resolvedNames, since index c labels paths[c].
const char* const kChannels[] = {"opacity",  "color",        "roughness", "metallic",   "specular",
                                 "glossiness", "aniso",      "anisoRotation", "bump",   "normal",
                                 "displacement", "emission", "scattering", "ao"};

// The file name of every channel the set resolved.
Files resolvedNames(const ks::PbrTextureSet& set) {
    // Path::file reduces each path to its file name with the extension, which is what the expected
    // tables hold.
    const String paths[] = {set.opacity(), set.color(), set.roughness(), set.metallic(), set.specular(),
                            set.glossiness(), set.aniso(), set.anisoRotation(), set.bump(), set.normal(),
                            set.displacement(), set.emission(), set.scattering(), set.ao()};
    Files out;
    // The bound 14 is the length of both arrays, so adding a channel means extending kChannels,
    // paths and this bound together.
    for (int c = 0; c < 14; ++c)
        if (!paths[c].isEmpty()) out[kChannels[c]] = zr::Path::file(paths[c], false, true).buf();
    return out;
}

// Every test ends with the texture sets it made gone.
class PbrTextureSetTest : public ks::test::BuiltInScene {
protected:
    void TearDown() override {
        BuiltInScene::TearDown();
        // The count is taken after the base teardown, so a texture set still alive at that point
        // fails the test.
        EXPECT_EQ(ks::impl::PbrTextureSet::liveCount(), m_sets);
    }

    // The folder gives each test its own place to write files.
    zr::test::ScratchDir dir;

private:
    // The baseline is taken when the fixture is built, before SetUp runs, and the teardown count
    // must return to it.
    int64_t m_sets = ks::impl::PbrTextureSet::liveCount();
};

// ---- Keywords and names ----------------------------------------------------------------------

TEST_F(PbrTextureSetTest, KeywordListsAreFoundByChannelNameIgnoringCase) {
    ks::PbrTextureSet set;
    // Channel names match ignoring case, so "Normal" finds the ten-keyword normal list, which
    // starts with "normalgl"; "emissive" is not a channel name and gives an empty list.
    StringVector normal = set.getMatches("Normal");
    ASSERT_EQ(normal.size(), 10u);
    EXPECT_EQ(normal[0], "normalgl");
    EXPECT_EQ(set.getMatches("emissive").size(), 0u);

    // The channel name matches ignoring case, and the new keyword goes to the end of the list.
    set.addMatch("ANISOROTATION", "twist");
    EXPECT_EQ(texts(set.getMatches("anisoRotation")).back(), "twist");
    const uint64_t before = set.getMatches("anisoRotation").size();
    // The first argument must be a channel name; a keyword in that place adds nothing to any list.
    set.addMatch("rotation", "spin");  // a keyword, not a channel name
    EXPECT_EQ(set.getMatches("anisoRotation").size(), before);
}

TEST_F(PbrTextureSetTest, SetMatchesSharesTheCallersList) {
    ks::PbrTextureSet set;
    StringVector mine{String("tint")};
    // After setMatches the set and the caller share one list, so the later push_back shows up in
    // getMatches.
    set.setMatches("color", mine);
    mine.push_back(String("paint"));
    EXPECT_EQ(texts(set.getMatches("color")), (std::vector<std::string>{"tint", "paint"}));

    // The new list is what finds the files.
    dir.write("box_tint.png");
    dir.write("box_normal.png");
    EXPECT_EQ(set.resolve(String((dir / "box_normal.png").c_str()), ks::Node()), 2u);
    EXPECT_EQ(resolvedNames(set), (Files{{"color", "box_tint.png"}, {"normal", "box_normal.png"}}));
}

TEST(PbrNormalNames, ConventionWords) {
    struct Row {
        const char* text;
        bool dxName, glName, dx;
    };
    // A name with no convention word still counts as DirectX, and names that carry both kinds of
    // word fix which kind is expected to decide.
    const Row rows[] = {
        {"wood_normal_DX_.png", true, false, true},
        {"wood_nor_gl_.png", false, true, false},
        {"wood_normal.png", false, false, true},
        {"wood_normalDirectX.png", true, false, true},
        {"wood_opengl_dx.png", false, true, false},
        {"wood_opengl_directx.png", false, false, true},
        {"wood_normaldx_gl.png", true, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ks::impl::isDirectXNormalName(String(row.text)), row.dxName);
        EXPECT_EQ(ks::impl::isOpenGLNormalName(String(row.text)), row.glName);
        EXPECT_EQ(ks::impl::isDirectXNormal(String(row.text)), row.dx);
    }
}

TEST(PbrExtensions, ComeFromThePbrNodeTypeWithoutArchivesAndWildcards) {
    // The order of the list is part of what is expected.
    EXPECT_EQ(texts(ks::impl::pbrTextureExtensions()),
              (std::vector<std::string>{".png", ".jpg", ".jpeg", ".bmp", ".tga", ".tif", ".tiff", ".iff", ".dpx",
                                        ".exr", ".hdr"}));
}

// ---- Resolving in a folder -------------------------------------------------------------------

TEST_F(PbrTextureSetTest, FindsTheSetOfAFile) {
    struct Row {
        const char* name;
        std::vector<std::string> files;
        std::string argument;
        Files expected;
    };
    // A lone file and a stem that is itself a keyword resolve nothing. Between 2k and 4k groups
    // the first group wins even when the argument is from the 4k one. Names match ignoring case,
    // and only image extensions count, so the .txt and .doc files are skipped. The reflectance
    // file fills both color and specular. The DirectX normal map is kept unless the OpenGL one is
    // the argument.
    const Row rows[] = {
        {"lone file", {"wood_color.png"}, "wood_color.png", {}},
        {"stem is a keyword", {"color.png", "normal.png"}, "color.png", {}},
        {"first of equal groups", {"wood_color_2k.png", "wood_color_4k.png", "wood_normal_2k.png", "wood_normal_4k.png"},
         "wood_color_4k.png", {{"color", "wood_color_2k.png"}, {"normal", "wood_normal_2k.png"}}},
        {"first listed of one channel", {"wood_colour.png", "wood_color.png", "wood_normal.png"}, "wood_normal.png",
         {{"color", "wood_color.png"}, {"normal", "wood_normal.png"}}},
        {"case and extensions", {"Wood_Color.PNG", "wood_NRM.jpg", "wood_Rough.tif", "wood_notes.txt", "wood_ao.doc"},
         "Wood_Color.PNG", {{"color", "Wood_Color.PNG"}, {"normal", "wood_NRM.jpg"}, {"roughness", "wood_Rough.tif"}}},
        {"one file serves two channels", {"wood_reflectance.png", "wood_normal.png"}, "wood_normal.png",
         {{"color", "wood_reflectance.png"}, {"specular", "wood_reflectance.png"}, {"normal", "wood_normal.png"}}},
        {"DirectX normal map kept", {"wood_color.png", "wood_normal_gl.png", "wood_normal_dx.png"}, "wood_color.png",
         {{"color", "wood_color.png"}, {"normal", "wood_normal_dx.png"}}},
        {"OpenGL normal map kept when asked for", {"wood_color.png", "wood_normal_gl.png", "wood_normal_dx.png"},
         "wood_normal_gl.png", {{"color", "wood_color.png"}, {"normal", "wood_normal_gl.png"}}},
        {"glossiness beside a DirectX normal map", {"wood_gloss.png", "wood_normal_dx.png"}, "wood_normal_dx.png",
         {{"glossiness", "wood_gloss.png"}, {"normal", "wood_normal_dx.png"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own folder so that no row sees another row's files.
        zr::test::ScratchDir folder;
        for (const std::string& f : row.files) folder.write(f);
        ks::PbrTextureSet set;
        const uint64_t count = set.resolve(String((folder / row.argument).c_str()), ks::Node());
        EXPECT_EQ(resolvedNames(set), row.expected);
        // The count is per channel, not per file: the reflectance row counts 3 channels from two
        // files.
        EXPECT_EQ(count, row.expected.size());
        EXPECT_EQ(set.numResolvedPaths(), row.expected.size());
        EXPECT_EQ(set.inputPath(), (folder / row.argument).c_str());
    }
}

TEST_F(PbrTextureSetTest, ResultsSummaryAndAFolderThatIsNoFile) {
    dir.write("wood_color.png");
    dir.write("wood_normal.png");
    ks::PbrTextureSet set;
    ASSERT_EQ(set.resolve(String((dir / "wood_color.png").c_str()), ks::Node()), 2u);
    const std::string color = dir / "wood_color.png", normal = dir / "wood_normal.png";
    // The summary has one line per channel: the channel name, a colon, two tabs and the full path,
    // with lines joined by newlines and no final newline.
    EXPECT_EQ(std::string(set.summary().buf()), "color:\t\t" + color + "\nnormal:\t\t" + normal);
    EXPECT_EQ(texts(set.resolvedPaths()), (std::vector<std::string>{color, normal}));
    EXPECT_TRUE(set.hasColor());
    EXPECT_FALSE(set.hasAO());

    // A new call starts from nothing, even when it finds nothing.
    EXPECT_EQ(set.resolve(String(dir.path().c_str()), ks::Node()), 0u);
    EXPECT_TRUE(set.inputPath().isEmpty());
    EXPECT_TRUE(set.summary().isEmpty());
    EXPECT_EQ(set.resolvedPaths().size(), 0u);
}

TEST_F(PbrTextureSetTest, MaterialOverridesReplaceChannels) {
    dir.write("wood_color.png");
    dir.write("wood_normal.png");
    dir.write("painted.png");
    ks::Node material = create("pbr", "wood");
    // Override values are file names relative to the argument's folder: the color override
    // replaces the found file, and the bump override names a file that does not exist.
    material["overrides"]["color"] = "painted.png";
    material["overrides"]["bump"] = "missing.png";
    ks::PbrTextureSet set;
    // The return value counts only the color and normal channels, while resolvedPaths also holds
    // the missing bump, which makes 3.
    EXPECT_EQ(set.resolve(String((dir / "wood_color.png").c_str()), material), 2u);
    EXPECT_EQ(set.color(), (dir / "painted.png").c_str());
    EXPECT_EQ(set.bump(), (dir / "missing.png").c_str());  // kept, not counted
    EXPECT_EQ(set.resolvedPaths().size(), 3u);
}

// ---- Archives --------------------------------------------------------------------------------

uint32_t crc32(const std::string& data) {
    // The checksum every zip entry record carries, computed one bit at a time: start from all
    // ones, shift right, mix in the constant when the low bit was set, and invert at the end.
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : data) {
        crc ^= byte;
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the constant
        // is xored in only then, with no branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Appends the low `bytes` bytes of value, least significant first as zip fields need; put(out, 20,
// 2) appends 0x14 then 0x00.
void put(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(char((value >> (8 * i)) & 0xFF));
}

// A zip of stored entries with exactly the names given, hostile ones included.
std::string storedZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    // body collects each entry's local record, name and data, and central collects a matching
    // directory record that points back to it by offset.
    std::string body, central;
    for (const auto& [name, data] : entries) {
        // The offset of the local record is taken before anything is written, for the last field
        // of its central record.
        const uint64_t offset = body.size();
        const uint32_t crc = crc32(data);
        put(body, 0x04034b50, 4), put(body, 20, 2), put(body, 0, 2), put(body, 0, 2), put(body, 0, 4);
        put(body, crc, 4), put(body, data.size(), 4), put(body, data.size(), 4), put(body, name.size(), 2);
        put(body, 0, 2);
        // Names go in verbatim, so path-like names reach the extractor unchanged; entries are
        // stored uncompressed, so both size fields are data.size().
        body += name + data;
        put(central, 0x02014b50, 4), put(central, 20, 2), put(central, 20, 2), put(central, 0, 2);
        put(central, 0, 2), put(central, 0, 4), put(central, crc, 4), put(central, data.size(), 4);
        put(central, data.size(), 4), put(central, name.size(), 2), put(central, 0, 2), put(central, 0, 2);
        put(central, 0, 2), put(central, 0, 2), put(central, 0, 4), put(central, offset, 4);
        central += name;
    }
    std::string end;
    // The end record gives the entry count twice, the size of the central directory and its
    // offset, which is body.size() because central directly follows body.
    put(end, 0x06054b50, 4), put(end, 0, 2), put(end, 0, 2), put(end, entries.size(), 2);
    put(end, entries.size(), 2), put(end, central.size(), 4), put(end, body.size(), 4), put(end, 0, 2);
    return body + central + end;
}

TEST_F(PbrTextureSetTest, AZipIsExtractedIntoItsOwnFolderAndResolvedThere) {
    zr::test::ScopedEnv env;
    // Pointing TMP into the scratch folder makes extraction land under dir/tmp, where the test can
    // inspect it.
    env.set("TMP", dir.mkdir("tmp"));
    const std::string color = dir.write("src/wood_color.png", "c"), normal = dir.write("src/wood_normal.png", "n");
    const std::string archive = dir / "wood.zip";
    StringVector inputs{String(color.c_str()), String(normal.c_str())};
    // The two sources are stored in the archive under their file names, which are the names the
    // set is expected to report.
    ASSERT_TRUE(zr::fs::writeZip(String(archive.c_str()), inputs, nullptr));

    ks::PbrTextureSet set;
    ASSERT_EQ(set.resolve(String(archive.c_str()), ks::Node()), 2u);
    EXPECT_EQ(set.inputPath(), archive.c_str());
    EXPECT_EQ(resolvedNames(set), (Files{{"color", "wood_color.png"}, {"normal", "wood_normal.png"}}));
    // Extraction goes into a folder under TMP whose name starts with the archive's stem.
    EXPECT_TRUE(set.color().startsWith(String((dir / "tmp/wood_").c_str())));

    // Again: the same files, in the same place.
    const String first = set.color();
    ASSERT_EQ(set.resolve(String(archive.c_str()), ks::Node()), 2u);
    EXPECT_EQ(set.color(), first);

    // Another archive of the same name elsewhere does not see the first one's files.
    const std::string rough = dir.write("other/src/wood_rough.png", "r");
    const std::string other = dir / "other/wood.zip";
    StringVector otherInputs{String(rough.c_str()), String(color.c_str())};
    ASSERT_TRUE(zr::fs::writeZip(String(other.c_str()), otherInputs, nullptr));
    ASSERT_EQ(set.resolve(String(other.c_str()), ks::Node()), 2u);
    EXPECT_EQ(resolvedNames(set), (Files{{"color", "wood_color.png"}, {"roughness", "wood_rough.png"}}));

    // Nor does a newer archive in the place of the first.
    ASSERT_TRUE(zr::fs::writeZip(String(archive.c_str()), otherInputs, nullptr));
    ASSERT_EQ(set.resolve(String(archive.c_str()), ks::Node()), 2u);
    EXPECT_EQ(resolvedNames(set), (Files{{"color", "wood_color.png"}, {"roughness", "wood_rough.png"}}));
}

TEST_F(PbrTextureSetTest, ArchiveEntriesNeverLandOutsideTheExtractionFolder) {
    zr::test::ScopedEnv env;
    env.set("TMP", dir.mkdir("tmp"));
    const std::string archive = dir.write(
        "in/set.zip", storedZip({{"../set_color_escaped.png", "x"}, {"/abs_color.png", "x"},
                                 {"set_color.png", "c"}, {"set_normal.png", "n"}}));
    zr::test::ProcessLogCapture log;
    ks::PbrTextureSet set;
    EXPECT_EQ(set.resolve(String(archive.c_str()), ks::Node()), 2u);
    EXPECT_EQ(resolvedNames(set), (Files{{"color", "set_color.png"}, {"normal", "set_normal.png"}}));
    // Neither place outside the extraction folder may have received a file.
    EXPECT_FALSE(zr::fs::isFile(String((dir / "tmp/set_color_escaped.png").c_str())));
    EXPECT_FALSE(zr::fs::isFile(String("/abs_color.png")));
    std::vector<std::string> refused;
    for (const std::string& text : log.texts(zr::LogType::Warning))
        if (text.find("Refused archive entry") != std::string::npos) refused.push_back(text);
    EXPECT_EQ(refused.size(), 2u);
}

TEST_F(PbrTextureSetTest, ABrokenArchiveResolvesNothing) {
    zr::test::ScopedEnv env;
    env.set("TMP", dir.mkdir("tmp"));
    // Plain text under a .zip name must resolve nothing and log at least one error.
    const std::string archive = dir.write("in/set.zip", "not a zip");
    zr::test::ProcessLogCapture log;
    ks::PbrTextureSet set;
    EXPECT_EQ(set.resolve(String(archive.c_str()), ks::Node()), 0u);
    EXPECT_FALSE(log.texts(zr::LogType::Error).empty());
}

// ---- Applying to materials -------------------------------------------------------------------

class PbrApplyTest : public PbrTextureSetTest {
protected:
    // A set resolved from `files` (created in the folder; the first is the argument).
    ks::PbrTextureSet resolved(std::vector<std::string> files) {
        // The files are written first, and the first one is the argument to resolve; the set is
        // returned by value.
        for (const std::string& f : files) dir.write(f);
        ks::PbrTextureSet set;
        set.resolve(String((dir / files.front()).c_str()), ks::Node());
        return set;
    }
};

TEST_F(PbrApplyTest, APbrMaterialTakesTheFileNames) {
    ks::Node material = create("pbr", "wood");
    scene.enableUndo();
    // An empty set applied to a pbr material still succeeds: normalFlipGreen comes out on and the
    // color override stays empty.
    ks::PbrTextureSet empty;
    EXPECT_TRUE(empty.applyTo(material));
    EXPECT_TRUE(material["normalFlipGreen"].asBool());
    EXPECT_TRUE(material["overrides"]["color"].asString().isEmpty());

    ks::PbrTextureSet set = resolved({"wood_color.png", "wood_normal_opengl.png"});
    EXPECT_TRUE(set.applyTo(material, true));
    // Overrides hold bare file names, and the material's path becomes the set's input path.
    EXPECT_EQ(material["overrides"]["color"].asString(), "wood_color.png");
    EXPECT_EQ(material["overrides"]["normal"].asString(), "wood_normal_opengl.png");
    // An OpenGL normal map turns normalFlipGreen off, where the empty set had left it on.
    EXPECT_FALSE(material["normalFlipGreen"].asBool());
    EXPECT_EQ(material.asPath(), set.inputPath());
    // Undo was on for both calls, and each applyTo added one entry.
    EXPECT_EQ(texts(scene.undoList()), (std::vector<std::string>(2, "Undo PBR assignment")));
}

TEST_F(PbrApplyTest, AnUberMaterialGetsATextureNetworkInOneUndoStep) {
    ks::Node material = create("uber", "wood");
    scene.enableUndo();
    const uint64_t nodesBefore = scene.nodeCount();
    ks::PbrTextureSet set = resolved({"wood_color.png", "wood_rough.png"});
    ASSERT_TRUE(set.applyTo(material));

    // Nodes are named from the material name: name + "Texform", and name + "_" + channel + "Tex"
    // for each texture.
    ks::Node texform = scene.findNode("woodTexform");
    ks::Node color = scene.findNode("wood_colorTex");
    ks::Node rough = scene.findNode("wood_roughnessTex");
    ASSERT_TRUE(texform && color && rough);
    // Exactly three nodes are added: the texform and one texture for each of the two resolved
    // channels.
    EXPECT_EQ(scene.nodeCount(), nodesBefore + 3);
    EXPECT_EQ(color.asPath(), set.color());
    EXPECT_EQ(color["uvCoord"].output(), texform.output("outUV"));
    // The roughness texture's border colour is set to mid grey.
    EXPECT_EQ(rough["borderColor"].asRgba(), (zr::math::Rgba{0.5, 0.5, 0.5, 1.0}));
    EXPECT_EQ(material["base"]["color"].output(), color.output("outColor"));
    // Color connects through outColor and roughness through the single-value outAverage.
    EXPECT_EQ(material["specular"]["roughness"].output(), rough.output("outAverage"));
    // Inputs with no resolved channel stay unconnected, and the base weight keeps its value of 1.
    EXPECT_FALSE(material["normal"].connected());
    EXPECT_FALSE(material["opacity"].connected());
    EXPECT_FALSE(material["base"]["weight"].connected());
    EXPECT_EQ(material["base"]["weight"].asReal(), 1.0);

    // Applying again reuses the nodes and changes nothing; one undo step takes it all back.
    ASSERT_TRUE(set.applyTo(material));
    EXPECT_EQ(scene.nodeCount(), nodesBefore + 3);
    EXPECT_EQ(texts(scene.undoList()), (std::vector<std::string>{"Undo PBR assignment"}));
    // The handles are dropped before undo, which removes those nodes.
    color = rough = texform = ks::Node();
    ASSERT_TRUE(scene.undo());
    EXPECT_EQ(scene.nodeCount(), nodesBefore);
    EXPECT_FALSE(material["base"]["color"].connected());
}

TEST_F(PbrApplyTest, NormalSourcesAndLayerChoices) {
    ks::Node uber = create("uber", "u");
    // Both bump and height files are present: the bump texture drives the normal through outNormal
    // at strength 0.5, and the height file makes a displacement texture.
    ks::PbrTextureSet bumpy = resolved({"rock_bump.png", "rock_height.png", "rock_metal.png", "rock_spec.png",
                                        "rock_aniso.png"});
    ASSERT_TRUE(bumpy.applyTo(uber));
    ks::Node bump = scene.findNode("u_bumpTex"), displacement = scene.findNode("u_displacementTex");
    ASSERT_TRUE(bump && displacement);
    EXPECT_EQ(uber["normal"].output(), bump.output("outNormal"));
    EXPECT_EQ(bump["strength"].asReal(), 0.5);
    // Specular weight is fed by an inverted metallic texture, and anisotropy by the aniso texture.
    EXPECT_EQ(uber["specular"]["weight"].output(), scene.findNode("u_metallicInvTex").output("outAverage"));
    EXPECT_EQ(uber["base"]["anisotropy"].output(), scene.findNode("u_anisoTex").output("outAverage"));

    ks::Node principled = create("principled", "p");
    // A principled material also gets the aniso texture, but its transmission anisotropy, checked
    // only if that input exists, stays unconnected.
    ASSERT_TRUE(bumpy.applyTo(principled));
    EXPECT_TRUE(scene.findNode("p_anisoTex"));
    EXPECT_FALSE(principled.hasInput("transmission") && principled["transmission"].hasInput("anisotropy") &&
                 principled["transmission"]["anisotropy"].connected());
}

TEST_F(PbrApplyTest, Refusals) {
    zr::test::ProcessLogCapture log;
    ks::PbrTextureSet empty;
    // Three calls are refused, but only these two errors are logged, in this order; the principled
    // material is refused because the set has no paths.
    EXPECT_FALSE(empty.applyTo(ks::Node()));
    EXPECT_FALSE(empty.applyTo(create("texform", "t")));
    EXPECT_FALSE(empty.applyTo(create("principled", "p")));
    EXPECT_EQ(log.texts(zr::LogType::Error),
              (std::vector<std::string>{"Cannot apply PBR texture set to other than PBR, Uber, or Principled materials.",
                                        "Cannot apply PBR texture set with zero resolved paths."}));
}

// ---- Through the scene -----------------------------------------------------------------------

TEST_F(PbrTextureSetTest, ConvertingAPbrMaterialFindsItsTextures) {
    dir.write("wood_color.png");
    dir.write("wood_roughness.png");
    ks::Node pbr = create("pbr", "wood");
    // The pbr node's path names one texture; converting it to principled resolves the set from
    // that path and wires the textures under the new node's name.
    ASSERT_TRUE(pbr.setPath(String((dir / "wood_color.png").c_str())));
    ks::Node principled = scene.convertNode(pbr, "principled");
    ASSERT_TRUE(principled);
    ks::Node color = scene.findNode(principled.name() + "_colorTex");
    ks::Node rough = scene.findNode(principled.name() + "_roughnessTex");
    ASSERT_TRUE(color && rough);
    EXPECT_EQ(color.asPath(), (dir / "wood_color.png").c_str());
    EXPECT_EQ(principled["base"]["color"].output(), color.output("outColor"));
}

}  // namespace
