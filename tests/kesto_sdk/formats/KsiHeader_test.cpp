// The resume-state header: every field's failure text, the optional fields by version, and the
// resume decision for beauty passes and other passes.

#include "core/platform/Compression.h"
#include "kesto_sdk/formats/KsiHeader.h"
#include "kesto_sdk/formats/KsxTestSupport.h"

namespace zr::kesto_sdk::ksxtest {
namespace {

using KsiTest = KsxSceneTest;

/// The fields of a header, written by hand in file order.
struct KsiFields {
    std::string id = "KSI";
    uint64_t version = 7;
    uint64_t sceneHash = 1234;
    uint64_t iterations = 99;
    uint32_t previewX = 0;
    uint32_t previewY = 0;
    uint32_t xRes = 1920;
    uint32_t yRes = 1080;
    float samplingFactor = 1;
    float sharpness = 0.5f;
    uint32_t flags = 3;
    uint32_t numHosts = 2;
    uint64_t idSolver = 0;

    // Writes the fields in file order. The ID goes out as raw bytes with no length. The preview
    // block is only written when both sizes are nonzero; it holds '.', '1', '.', the unpacked
    // size, '.', the packed size, '.', then the zlib data. numHosts is written only from version 5
    // and idSolver only from version 6.
    KsxBytes bytes() const {
        KsxBytes b;
        b.raw(id.data(), id.size()).u64(version).u64(sceneHash).u64(iterations).u32(previewX).u32(previewY);
        if (previewX && previewY) {
            // Each preview pixel takes 4 bytes of 0x80, so a 4 x 2 preview unpacks to 4 * 2 * 4 =
            // 32 bytes, the preview size the reader reports.
            const std::vector<unsigned char> pixels(size_t(previewX) * previewY * 4, 0x80);
            ds::Vector<unsigned char> packed = compress(pixels.data(), pixels.size(), false, Compression::Zlib);
            b.u8('.').u8('1').u8('.').u64(pixels.size()).u8('.').u64(packed.size).u8('.').raw(packed.data, packed.size);
        }
        b.u32(xRes).u32(yRes).f32(samplingFactor).f32(sharpness).u32(flags);
        if (version >= 5) b.u32(numHosts);
        if (version >= 6) b.u64(idSolver);
        return b;
    }
};

// The error text starts as "stale", so an empty result shows that the reader cleared it. The check
// that success matches an empty text holds for every case below.
std::string readError(const KsxBytes& b, impl::KsiHeader& header) {
    const std::string path = scratchPath("resume.ksi");
    writeBytes(path, b.bytes);
    String error("stale");
    const bool ok = impl::readKsiHeader(header, String(path.c_str()), &error);
    EXPECT_EQ(ok, error.isEmpty());
    return error.buf();
}

TEST_F(KsiTest, HeaderFieldsAndTheirFailures) {
    impl::KsiHeader header;
    KsiFields good;
    good.previewX = 4;
    good.previewY = 2;
    good.idSolver = 77;
    EXPECT_EQ(readError(good.bytes(), header), "");
    EXPECT_EQ(header.sceneHash, 1234u);
    EXPECT_EQ(header.iterations, 99u);
    EXPECT_EQ(header.preview.size, 32u);
    EXPECT_EQ(header.xRes, 1920u);
    EXPECT_EQ(header.numHosts, 2u);
    EXPECT_EQ(header.idSolver, 77u);

    KsiFields v5;
    v5.version = 5;
    // A version 5 file carries no idSolver, so the reader leaves 0 in the header even though the
    // same header object held 77 before.
    v5.idSolver = 5;  // not written for version 5
    EXPECT_EQ(readError(v5.bytes(), header), "");
    EXPECT_EQ(header.numHosts, 2u);
    EXPECT_EQ(header.idSolver, 0u);
    KsiFields v4;
    v4.version = 4;
    EXPECT_EQ(readError(v4.bytes(), header), "");
    EXPECT_EQ(header.numHosts, 0u);

    // With previewX at 0 no block is written, though previewY is 480, and the reader takes the
    // next bytes as xRes and yRes.
    KsiFields noPreview;  // 0 x 480: no block, xRes follows directly
    noPreview.previewY = 480;
    EXPECT_EQ(readError(noPreview.bytes(), header), "");
    EXPECT_EQ(header.yRes, 1080u);
    EXPECT_EQ(header.preview.size, 0u);

    for (float factor : {0.f, 1.f, 4.f}) {
        KsiFields f;
        f.samplingFactor = factor;
        EXPECT_EQ(readError(f.bytes(), header), "") << factor;
    }
    // Factors 0, 1 and 4 read back, but 0.5, -1 and NaN are refused with the samplingFactor text.
    for (float factor : {0.5f, -1.f, std::nanf("")}) {
        KsiFields f;
        f.samplingFactor = factor;
        EXPECT_EQ(readError(f.bytes(), header), "failed to read samplingFactor.") << factor;
    }
    KsiFields wrongId;
    wrongId.id = "KSX";
    EXPECT_EQ(readError(wrongId.bytes(), header), "wrong file ID.");
    KsiFields old;
    old.version = 3;
    EXPECT_EQ(readError(old.bytes(), header), "deprecated version invalid.");
    EXPECT_EQ(header.version, 3u);

    // Cut after each field: the text names the field that is missing.
    KsiFields full;
    full.previewX = full.previewY = 2;
    full.idSolver = 1;
    const Bytes all = full.bytes().bytes;
    // The seven fields after the preview take 6 * 4 + 8 = 32 bytes, so this offset is where the
    // preview block ends and xRes begins.
    const size_t preview = all.size() - (4 + 4 + 4 + 4 + 4 + 4 + 8);
    // The ID takes bytes 0 to 2 and version bytes 3 to 10. The hash takes 11 to 18, iterations 19
    // to 26, previewX 27 to 30 and previewY 31 to 34, so the block starts at 35. Each size keeps
    // that many bytes, cutting inside the field named.
    const std::vector<std::pair<size_t, std::string>> cuts = {
        {2, "failed to read file ID."},           {3, "failed to read version."},
        {11, "failed to read scene hash."},       {19, "failed to read number of iterations."},
        {27, "failed to read preview xres."},     {31, "failed to read preview yres."},
        {35, "failed to read preview buffer."},   {preview - 1, "failed to read preview buffer."},
        {preview, "failed to read xRes."},        {preview + 4, "failed to read yRes."},
        {preview + 8, "failed to read samplingFactor."}, {preview + 12, "failed to read sharpness."},
        {preview + 16, "failed to read flags."},  {preview + 20, "failed to read num hosts."},
        {preview + 24, "failed to read idSolver."}};
    for (const auto& [size, text] : cuts) {
        KsxBytes cut;
        cut.bytes.assign(all.begin(), all.begin() + long(size));
        EXPECT_EQ(readError(cut, header), text) << size;
    }
    // A preview block that claims more than the file holds fails before anything is allocated.
    KsxBytes huge;
    // This 1 x 1 preview claims 2^62 unpacked bytes and 2^61 packed bytes, and the file ends right
    // after the last '.'.
    huge.raw("KSI", 3).u64(7).u64(1).u64(1).u32(1).u32(1);
    huge.u8('.').u8('1').u8('.').u64(uint64_t(1) << 62).u8('.').u64(uint64_t(1) << 61).u8('.');
    EXPECT_EQ(readError(huge, header), "failed to read preview buffer.");

    String error;
    EXPECT_FALSE(impl::readKsiHeader(header, String(scratchPath("missing.ksi").c_str()), &error));
    EXPECT_EQ(std::string(error.buf()), "failed to open file.");
    // Failures come back only through the error text; the reader logs nothing.
    EXPECT_TRUE(log.messages().empty());  // nothing is logged
}

class ResumeTest : public KsxSceneTest {
protected:
    // The camera's 1920 x 1080 resolution matches the xRes and yRes defaults of KsiFields. The log
    // is cleared so each check sees only the messages of the resume decision.
    void SetUp() override {
        KsxSceneTest::SetUp();
        pass = scene.createNode("beautyPass", "pass", "");
        camera = scene.createNode("camera", "cam", "");
        scene.settings(true)["camera"] = camera;
        camera["resolution"] = math::Vec2{1920, 1080};
        log.clear();
    }
    void TearDown() override {
        // The node handles are dropped before the base teardown runs.
        pass = Node();
        camera = Node();
        KsxSceneTest::TearDown();
    }
    // The fields are written to one scratch file each time, and the decision is asked for the
    // given node, or the beauty pass when none is given.
    bool resumes(const KsiFields& fields, uint64_t hash, Node which = Node()) {
        const std::string path = scratchPath("pass.ksi");
        writeBytes(path, fields.bytes().bytes);
        return impl::canResumeKsi(String(path.c_str()), (which ? which : pass).impl(), hash);
    }
    Node pass;
    Node camera;
};

TEST_F(ResumeTest, ResumeDecisions) {
    KsiFields fields;
    EXPECT_TRUE(resumes(fields, 1234));
    EXPECT_FALSE(resumes(fields, 4321));  // another scene hash, silently
    KsiFields v6;
    v6.version = 6;
    // Version 6 reads back without error, yet with the hash matching it still does not resume; the
    // default fields are version 7.
    EXPECT_FALSE(resumes(v6, 1234));  // readable, never resumable
    EXPECT_TRUE(log.messages().empty());

    // "BYNAME" resumes despite a hash mismatch, whatever its case, while "Disabled" refuses a
    // matching hash.
    pass["resume"] = "BYNAME";
    EXPECT_TRUE(resumes(fields, 4321));
    pass["resume"] = "Disabled";
    EXPECT_FALSE(resumes(fields, 1234));
    pass["resume"] = "byHash";

    // 1919.5 rounds to 1920 and 1080.4 to 1080, so the file still matches.
    camera["resolution"] = math::Vec2{1919.5, 1080.4};  // rounds to 1920 x 1080
    EXPECT_TRUE(resumes(fields, 1234));
    camera["resolution"] = math::Vec2{1280, 720};
    EXPECT_FALSE(resumes(fields, 1234));
    EXPECT_EQ(warnings(), std::vector<std::string>{
                              "Cannot resume pass due to resolution mismatch (expected 1280 x 720 found 1920 x 1080)."});
    camera["resolution"] = math::Vec2{1920, 1080};

    KsiFields solver;
    // An idSolver equal to the hash of "atlas" resumes. Any other value is refused with an Info
    // message naming both numbers.
    solver.idSolver = String("atlas").hash();
    EXPECT_TRUE(resumes(solver, 1234));
    solver.idSolver = 5;
    log.clear();
    EXPECT_FALSE(resumes(solver, 1234));
    EXPECT_EQ(log.texts(LogType::Info),
              std::vector<std::string>{"Cannot resume pass due to solver mismatch (expected " +
                                       std::to_string(String("atlas").hash()) + " found 5)."});

    // Another kind of pass: no resume mode and no resolution test; the scene hash decides.
    Node other = scene.createNode("albedoPass", "albedo", "");
    // xRes 10 differs from the camera, but this pass kind skips the resolution test.
    KsiFields small;
    small.xRes = 10;
    EXPECT_TRUE(resumes(small, 1234, other));
    EXPECT_FALSE(resumes(small, 1, other));
    // A file that does not exist never resumes.
    EXPECT_FALSE(impl::canResumeKsi(String(scratchPath("nothing.ksi").c_str()), pass.impl(), 1234));
}

}  // namespace
}  // namespace zr::kesto_sdk::ksxtest
