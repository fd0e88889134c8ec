#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <string>
#include <vector>

#include "core/platform/File.h"
#include "core/platform/ScratchDir.h"
#include "TestText.h"
#include "kesto_sdk/formats/KsaFixture.h"

namespace zr::kesto_sdk::test {
namespace {

using testing::HasSubstr;
using testing::Not;

class KsaWriter : public KsaTest {};

const char* const kHeader = "# kesto scene\n# version: 20260424\n";

TEST_F(KsaWriter, EmptySceneIsTheHeaderAndOneEmptyLine) {
    const std::string text = serialize(scene);
    EXPECT_EQ(text.rfind(kHeader, 0), 0u) << text;
    EXPECT_EQ(withoutTime(text), std::string(kHeader) + "\n");
    const size_t time = text.find("# time: ");
    ASSERT_NE(time, std::string::npos);
    // "%FT%T%z": 2026-12-14T22:41:38+0000
    EXPECT_EQ(text.find('\n', time) - time, std::string("# time: 2026-12-14T22:41:38+0000").size());
}

TEST_F(KsaWriter, NodeAtItsDefaultsIsOneLine) {
    create("xform", "a");
    create("number", "n");
    EXPECT_EQ(written(), std::string(kHeader) + "\nxform a;\nnumber n;\n");

    const std::string full = written(true);
    EXPECT_THAT(full, HasSubstr("number n:\n"
                                "  .name                    = \"\";\n"
                                "  .name                   |= null;\n"
                                "  .max                     = 100f;\n"
                                "  .max                    |= null;\n"
                                "  .min                     = 0f;\n"
                                "  .min                    |= null;\n"
                                "  .value                   = 1f;\n"
                                "  .value                  |= null;\n"));
    EXPECT_THAT(full, HasSubstr("  .materials[0].indices    = uint32[0]{};\n"));
    EXPECT_EQ(full.substr(full.size() - 2), "\n\n");
}

// A node's inputs are those of its type, but not always at the type's positions: each is still
// compared with the type's input of its own name, so that values at their defaults stay out.
TEST_F(KsaWriter, InputsAtOtherPositionsThanTheirTypesAreStillKnown) {
    Node n = create("number", "n");
    ASSERT_TRUE(n.removeInput("name"));
    n["min"] = 2.0;
    n.createInput("own", AttrType::Int) = int64_t(0);
    EXPECT_EQ(written(), std::string(kHeader) +
                             "\nnumber n:\n"
                             "  .min                     = 2f;\n"
                             "  .own                     = 0;\n\n");
}

TEST_F(KsaWriter, DefaultsAreSkippedExactlyForRealsAndWithinToleranceForVectors) {
    Node n = create("number", "n");
    n["value"] = 1.0 + 1e-13;
    Node c = create("checker", "c");
    c["color1"] = math::Rgba(0.9 + 1e-13, 0.9, 0.9, 1.0);
    const std::string text = written();
    EXPECT_THAT(text, HasSubstr("  .value                   = 1.0000000000001f;\n"));
    EXPECT_THAT(text, HasSubstr("checker c;\n"));
}

// Every kind of value is compared with its described default, stored as the value's own type
// or not (a matrix input described without a value has the identity as its default).
TEST_F(KsaWriter, ValuesEqualToTheirDefaultsStayOutOfEveryKind) {
    ASSERT_TRUE(parse("settings s0;\nsettings s1;\nxform x0;\nxform x1;\nxform x2;\n"
                      "s0.threads = 0;\ns0.iprScale = 100f;\ns0.colorSpace = \"sRGB\";\n"
                      "s1.threads = 3;\ns1.iprScale = 50f;\ns1.colorSpace = \"linear\";\n"
                      "x0.steps[0].xform = mat4(1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1);\nx0.steps[0].time = 0f;\n"
                      "x1.steps[0].xform = mat4(1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1);\nx1.steps[0].time = -0f;\n"
                      "x2.steps[0].xform = mat4(1 0 0 0 0 1 0 0 0 0 1 0 2 0 0 1);\n"));
    const std::string text = written();
    EXPECT_THAT(text, HasSubstr("\nsettings s0;\n"));
    EXPECT_THAT(text, HasSubstr("settings s1:\n"
                                "  .colorSpace              = \"linear\";\n"
                                "  .iprScale                = 50f;\n"
                                "  .threads                 = 3;\n\n"));
    EXPECT_THAT(text, HasSubstr("\nxform x0;\n"));
    EXPECT_THAT(text, HasSubstr("  .steps[0].time           = -0f;\n"));
    EXPECT_THAT(text, HasSubstr("  .steps[0].xform          = mat4(1 0 0 0 0 1 0 0 0 0 1 0 2 0 0 1);\n"));
    // No value equal to its default gets a line.
    EXPECT_THAT(text, Not(HasSubstr(" = 0;")));
    EXPECT_THAT(text, Not(HasSubstr(" = 0f;")));
    EXPECT_THAT(text, Not(HasSubstr("mat4(1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1)")));
}

TEST_F(KsaWriter, ColumnsAndConnections) {
    Node a = create("number", "a");
    create("number", "src");
    ASSERT_TRUE(parse("a.value |= src.outValue;\na.min = 2f;\n"));
    const std::string text = written();
    EXPECT_THAT(text, HasSubstr("number a:\n"
                                "  .min                     = 2f;\n"
                                "  .value                  |= src.outValue;\n\n"));
    // The equals sign stands in column 28 in both forms.
    EXPECT_EQ(text.find("|= src") - text.find("  .value"), 26u);
}

// A reference names its node as a value reads it back: a name that would read as a keyword (in
// any case) goes in quotes, any other identifier as it stands. A connection names the output by
// its node's name and its own, whatever they read as.
TEST_F(KsaWriter, ReferencesQuoteNamesThatReadAsKeywordsAndConnectionsNameTheirOutputs) {
    struct Case {
        const char* name;
        const char* reference;
    };
    const Case cases[] = {{"true", "\"true\""}, {"Null", "\"Null\""}, {"FALSE", "\"FALSE\""},
                          {"falsey", "falsey"}, {"nul", "nul"},         {"_b2", "_b2"}};
    for (const Case& c : cases) {
        Scene fresh = scene.clone();
        ASSERT_TRUE(parse(fresh, std::string("number ") + c.name + ";\nnumber n;\nxform x;\nx.children[*] = " +
                                     c.reference + ";\nn.value |= " + c.name + ".outValue;\n"))
            << c.name;
        const std::string text = withoutTime(serialize(fresh));
        EXPECT_THAT(text, HasSubstr(std::string("  .children[*]             = ") + c.reference + ";\n")) << c.name;
        EXPECT_THAT(text, HasSubstr(std::string("  .value                  |= ") + c.name + ".outValue;\n")) << c.name;
    }
}

// Node arrays are appended element by element on reload, so every element is written, an empty
// one as null: the elements keep their places.
TEST_F(KsaWriter, NodeArraysKeepTheirOrderAndEmptyElements) {
    ASSERT_TRUE(parse("xform a;\nxform b;\nxform c;\na.children[*] = b;\na.children[*] = null;\na.children[*] = c;\n"));
    EXPECT_THAT(written(), HasSubstr("xform a:\n"
                                     "  .children[*]             = b;\n"
                                     "  .children[*]             = null;\n"
                                     "  .children[*]             = c;\n\n"));
}

TEST_F(KsaWriter, ObjectArraysOfSeveralElementsAreWrittenWhole) {
    ASSERT_TRUE(parse("xform a;\na.steps[1].time = 0.5f;\n"));
    const std::string text = written();
    EXPECT_THAT(text, HasSubstr("  .steps[0].time           = 0f;\n"));
    EXPECT_THAT(text, HasSubstr("  .steps[1].time           = 0.5f;\n"));
    EXPECT_THAT(text, Not(HasSubstr("|= null")));
}

TEST_F(KsaWriter, SkippedTypesAndTheirConnections) {
    create("impactInfo", "hit");
    create("defaultUVs", "uv");
    Node t = create("checker", "t");
    ASSERT_TRUE(parse("t.uvCoord |= uv.outUV;\n"));
    ASSERT_TRUE(t["uvCoord"].connected());
    EXPECT_EQ(written(), std::string(kHeader) + "\nchecker t;\n");
    EXPECT_THAT(written(true), HasSubstr("  .uvCoord                |= null;\n"));
    EXPECT_THAT(written(true), Not(HasSubstr("impactInfo")));

    // One node on its own is written whatever its type; its skipped dependencies are not.
    EXPECT_EQ(zr::test::bytesOf(Node(scene.findNode("uv")).serialize(false, false)), "defaultUVs uv;\n");
    EXPECT_EQ(zr::test::bytesOf(t.serialize(true, false)), "checker t;\n");
}

TEST_F(KsaWriter, NodeWithItsDependencies) {
    ASSERT_TRUE(parse("xform a;\nxform b;\nb.visibility = \"hidden\";\na.children[*] = b;\n"));
    const std::string text = zr::test::bytesOf(scene.findNode("a").serialize(true, false));
    EXPECT_EQ(text, "xform a:\n  .children[*]             = b;\n\nxform b:\n  .visibility              = \"hidden\";\n\n");
    StringIO io("left over");
    EXPECT_FALSE(impl::nodeToKsa(nullptr, io, false, false));
    EXPECT_TRUE(io.isEmpty());
}

TEST_F(KsaWriter, Buffers) {
    ASSERT_TRUE(parse("xform a;\na.colors = rgba8[2]{1 2 3 4 5 6 7 8};\na.points = vec3f[1]{1 0.1 3};\n"
                      "a.empty = vec3f[0]{};\na.boxes = aabbf[1]{1 2 3 4 5 6};\n"));
    const std::string text = written();
    EXPECT_THAT(text, HasSubstr("  .colors                  = rgba8[2]{.1.8."));
    EXPECT_THAT(text, HasSubstr("  .points                  = vec3f[1]{1 0.1 3};\n"));
    EXPECT_THAT(text, HasSubstr("  .boxes                   = aabbf[1]{1 2 3 4 5 6};\n"));
    EXPECT_THAT(text, HasSubstr("  .empty                   = vec3f[0]{};\n"));  // an input of its own is kept
    EXPECT_THAT(written(true), HasSubstr("  .empty                   = vec3f[0]{};\n"));
}

// A buffer input that holds no buffer at all is written as such, and reads back so.
TEST_F(KsaWriter, UntypedEmptyBufferIsWrittenAsNoBuffer) {
    Node a = create("xform", "a");
    a.createInput("nb", AttrType::Buffer);
    log.clear();
    EXPECT_THAT(written(false), HasSubstr("  .nb                      = null[0]{};\n"));
    EXPECT_THAT(written(true), HasSubstr("  .nb                      = null[0]{};\n"));
    EXPECT_TRUE(errors().empty());
    Scene copy;
    ASSERT_TRUE(copy.loadDefs("load-core-nodes-only"));
    EXPECT_TRUE(parse(copy, written()));
    EXPECT_EQ(copy.findNode("a")["nb"].type(), AttrType::Buffer);
    EXPECT_EQ(copy.findNode("a")["nb"].bufferType(), DataType::Null);
}

TEST_F(KsaWriter, PointerBuffersAreRefused) {
    Node a = create("xform", "a");
    int* pointers[2] = {nullptr, nullptr};
    a.createInput("p", AttrType::Buffer).setBuffer(BufRef{pointers, DataType::Ptr, 2});
    ASSERT_EQ(a["p"].asBuffer().count, 2u);
    log.clear();
    EXPECT_THAT(written(), Not(HasSubstr(".p ")));
    EXPECT_THAT(errors(), testing::ElementsAre("Cannot write Ptr buffer of a.p: its elements are not file data."));
}

TEST_F(KsaWriter, WritesFilesAndReportsFailure) {
    zr::test::ScratchDir dir;
    const std::string path = dir.write("scene.ksa", "old content");
    ASSERT_TRUE(parse("xform a:\n.visibility = \"hidden\";\n"));
    File file;
    ASSERT_TRUE(file.openReplaceText(String(path.c_str())));
    EXPECT_TRUE(impl::writeKsa(implOf(scene), file, false));
    EXPECT_THAT(zr::test::readFile(path), HasSubstr("xform a:\n  .visibility              = \"hidden\";\n"));

    // A closed file takes nothing.
    File closed;
    EXPECT_FALSE(impl::writeKsa(implOf(scene), closed, false));
    EXPECT_FALSE(impl::writeKsa(nullptr, closed, false));
}

// A save that runs out of room reports failure and leaves the file it was replacing whole.
TEST_F(KsaWriter, FailedSaveKeepsTheOldFile) {
    zr::test::ScratchDir dir;
    const std::string path = dir.write("scene.ksa", "old content");
    Node a = create("xform", "a");
    std::vector<float> values(300000, 0.25f);
    a.createInput("big", AttrType::Buffer).setBuffer(BufRef{values.data(), DataType::Float, values.size()});

    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    small.rlim_cur = 64 * 1024;
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    File file;
    const bool opened = file.openReplaceText(String(path.c_str()));
    const bool written = opened && impl::writeKsa(implOf(scene), file, false);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(written);
    EXPECT_EQ(zr::test::readFile(path), "old content");
}

}  // namespace
}  // namespace zr::kesto_sdk::test
