// The binary writer: what it leaves out, what it always writes, its record order, progress and
// failing writes.

#include <algorithm>
#include <cmath>

#include "kesto_sdk/formats/KsxTestSupport.h"

namespace zr::kesto_sdk::ksxtest {
namespace {

class WriterTest : public KsxSceneTest {
protected:
    static std::vector<std::string> written(const Scene& s, bool writeDefaults = false) {
        const std::string path = scratchPath("writer.ksx");
        EXPECT_TRUE(writeScene(s, path, writeDefaults));
        return recordLines(readBytes(path));
    }
};

bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A node that holds its defaults gives its create record and the records of its containers;
// with writeDefaults every input has a record.
TEST_F(WriterTest, DefaultsAreLeftOutUnlessAsked) {
    scene.createNode("ksxAll", "a", "");
    EXPECT_EQ(written(scene), (std::vector<std::string>{"create ksxAll a", "assign 17 a.items", "assign 18 a.items[0]",
                                                        "assign 17 a.names", "assign 18 a.obj", "assign 17 a.reals",
                                                        "assign 17 a.refs"}));
    const std::vector<std::string> all = written(scene, true);
    for (const char* line : {"assign 1 a.b", "assign 2 a.i", "assign 3 a.u", "assign 4 a.r", "assign 5 a.v2",
                             "assign 6 a.v3", "assign 7 a.v4", "assign 8 a.p2", "assign 9 a.p3", "assign 10 a.q",
                             "assign 11 a.c", "assign 12 a.m3", "assign 13 a.m4", "assign 14 a.s", "assign 15 a.n",
                             "assign 16 a.pts", "assign 4 a.obj.w", "assign 2 a.items[0].k"})
        EXPECT_TRUE(has(all, line)) << line;
}

// Any difference of a real is kept; vectors and matrices keep differences of 1e-12 and more, and
// a NaN is never taken for a default.
TEST_F(WriterTest, DefaultComparisons) {
    Node a = scene.createNode("ksxAll", "a", "");
    a["r"] = 0.5 + 1e-13;
    a["v3"] = math::Vec3{1 + 1e-13, 2, 3};
    a["v2"] = math::Vec2{1, 2 + 2e-12};
    a["c"] = math::Rgba{std::nan(""), 0.5, 0.5, 1};
    a["s"] = "abc";
    const std::vector<std::string> lines = written(scene);
    EXPECT_TRUE(has(lines, "assign 4 a.r"));
    EXPECT_FALSE(has(lines, "assign 6 a.v3"));
    EXPECT_TRUE(has(lines, "assign 5 a.v2"));
    EXPECT_TRUE(has(lines, "assign 11 a.c"));
    EXPECT_FALSE(has(lines, "assign 14 a.s"));
}

// Every element of an object array is made to exist before the array's own record (for readers
// that skip array records): its first plain member is written whatever its value.
TEST_F(WriterTest, ObjectArrayElementsComeFirst) {
    Node a = scene.createNode("ksxAll", "a", "");
    a["items"].appendElement();
    a["items"][uint64_t(1)]["label"] = "y";
    const std::vector<std::string> lines = written(scene);
    const std::vector<std::string> expected = {
        "create ksxAll a",      "assign 2 a.items[0].k", "assign 2 a.items[1].k",     "assign 17 a.items",
        "assign 18 a.items[0]", "assign 18 a.items[1]",  "assign 14 a.items[1].label", "assign 17 a.names",
        "assign 18 a.obj",      "assign 17 a.reals",     "assign 17 a.refs"};
    EXPECT_EQ(lines, expected);
}

// Connections are written after the value; a connected input at its default writes only its
// connection; nodes of the skipped types and connections from them are not written.
TEST_F(WriterTest, ConnectionsAndSkippedTypes) {
    Node a = scene.createNode("ksxAll", "a", "");
    Node b = scene.createNode("ksxAll", "b", "");
    Node uv = scene.createNode("defaultUVs", "uv", "");
    a["r"] |= b.output("outReal");
    a["v2"] |= uv.output("outUV");
    const std::vector<std::string> lines = written(scene);
    EXPECT_TRUE(has(lines, "connect a.r b.outReal"));
    EXPECT_FALSE(has(lines, "assign 4 a.r"));
    EXPECT_FALSE(has(lines, "create defaultUVs uv"));
    for (const std::string& line : lines) EXPECT_EQ(line.find("uv"), std::string::npos) << line;
}

// Node-reference elements are written with "[*]", a null one as the empty name, so that the
// array reads back with its nulls in place.
TEST_F(WriterTest, NodeReferenceElementsKeepTheirPlace) {
    Node a = scene.createNode("ksxAll", "a", "");
    Node b = scene.createNode("ksxAll", "b", "");
    a["refs"].appendElement() = b;
    a["refs"].appendElement();
    a["refs"].appendElement() = a;
    const std::vector<std::string> lines = written(scene);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "assign 15 a.refs[*]"), 3);
}

TEST_F(WriterTest, ProgressOfTwentyFiveNodes) {
    struct Progress : SceneProgress {
        std::vector<std::pair<std::string, double>> seen;
        void onProgress(String message, double fraction) override { seen.emplace_back(message.buf(), fraction); }
    } progress;
    for (int k = 0; k < 25; ++k) scene.createNode("ksxAll", ("n" + std::to_string(k)).c_str(), "");
    ASSERT_TRUE(writeScene(scene, scratchPath("progress.ksx"), false, &progress));
    std::vector<std::pair<std::string, double>> expected;
    for (int k = 0; k < 25; k += 2) expected.emplace_back("", k / 25.0);
    expected.emplace_back("", 1.0);
    EXPECT_EQ(progress.seen, expected);
}

// A full device: a value too large for the write buffer fails where it stands; a small file fails
// when it is closed.
TEST_F(WriterTest, FailingWrites) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
    Node a = scene.createNode("ksxAll", "a", "");
    File file;
    ASSERT_TRUE(file.open(String("/dev/full"), File::Write, File::Binary));
    EXPECT_FALSE(impl::writeKsx(implOf(scene), file, false, nullptr));
    EXPECT_TRUE(errors().empty());  // only the close failed

    std::vector<float> big(3 * 200000, 1.f);
    BufRef view;
    view.ptr = big.data();
    view.type = DataType::Vec3f;
    view.count = 200000;
    a["pts"].setBuffer(view);
    File full;
    ASSERT_TRUE(full.open(String("/dev/full"), File::Write, File::Binary));
    EXPECT_FALSE(impl::writeKsx(implOf(scene), full, false, nullptr));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].rfind("Failed to write value for a.pts (offset: ", 0), 0u) << errors()[0];
    full.discard();
}

}  // namespace
}  // namespace zr::kesto_sdk::ksxtest
