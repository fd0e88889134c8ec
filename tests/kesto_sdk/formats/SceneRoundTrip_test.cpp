// Round trips through the binary form: file -> scene -> file gives the same bytes and the same
// hashes, for every case of the shared table, with and without writeDefaults; and through both
// forms in a chain: text -> binary -> text gives the same text and the same hashes.

#include "fuzz/SceneCompare.h"
#include "kesto_sdk/formats/KsxTestSupport.h"
#include "kesto_sdk/formats/SceneRoundTrip.h"

namespace zr::kesto_sdk::ksxtest {
namespace {

using RoundTripTest = KsxSceneTest;

/// The binary form: the time text stands at byte 19 after its 8-byte length at byte 11.
SceneForm binaryForm() {
    SceneForm form;
    form.name = "ksx";
    form.write = [](const Scene& s, const std::string& path, bool writeDefaults) {
        File file;
        return file.open(String(path.c_str()), File::Write, File::Binary) &&
               impl::writeKsx(static_cast<impl::Scene*>(s.impl()), file, writeDefaults, nullptr);
    };
    form.read = [](const Scene& s, const std::string& path) {
        File file;
        if (!file.open(String(path.c_str()), File::Read, File::Binary) || !impl::readKsxMagic(file)) return false;
        return impl::readKsx(static_cast<impl::Scene*>(s.impl()), file, nullptr);
    };
    form.maskTime = [](Bytes& bytes) {
        if (bytes.size() < 19) return;
        uint64_t n = 0;
        std::memcpy(&n, &bytes[11], 8);
        for (uint64_t k = 19; k < 19 + n && k < bytes.size(); ++k) bytes[k] = '#';
    };
    return form;
}

/// What a scene holds, node by node: name, type, display name and content hash, then the scene
/// hash. Equal summaries mean nothing was lost.
std::vector<std::string> summary(const Scene& s) {
    std::vector<std::string> out;
    for (const Node& node : s.nodes(String(), false))
        out.push_back(std::string(node.name().buf()) + " " + node.type().buf() + " '" + node.displayName().buf() +
                      "' " + std::to_string(node.hash()));
    out.push_back("scene " + std::to_string(s.hash()));
    return out;
}

TEST_F(RoundTripTest, EveryCaseThroughTheBinaryForm) {
    const SceneForm form = binaryForm();
    for (const RoundTripCase& c : roundTripCases()) {
        for (bool writeDefaults : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (writeDefaults ? ", writeDefaults" : ""));
            Scene original = newScene();
            Scene copy = newScene();
            log.clear();
            c.build(original);
            const std::string first = scratchPath("roundtrip1.ksx");
            const std::string second = scratchPath("roundtrip2.ksx");
            ASSERT_TRUE(form.write(original, first, writeDefaults));

            ASSERT_TRUE(form.read(copy, first));
            ASSERT_TRUE(form.write(copy, second, writeDefaults));
            EXPECT_TRUE(errors().empty()) << errors().front();
            EXPECT_TRUE(warnings().empty()) << warnings().front();

            Bytes a = readBytes(first);
            Bytes b = readBytes(second);
            form.maskTime(a);
            form.maskTime(b);
            EXPECT_EQ(firstDifference(a, b), std::string());
            EXPECT_EQ(summary(copy), summary(original));
        }
    }
}

// The text file without its "# time:" line, which says when it was written.
std::string textWithoutTime(const std::string& path) {
    const Bytes bytes = readBytes(path);
    std::string text(bytes.begin(), bytes.end());
    const size_t at = text.find("# time:");
    if (at != std::string::npos) text.erase(at, text.find('\n', at) - at);
    return text;
}

TEST_F(RoundTripTest, EveryCaseFromTextThroughBinaryBackToText) {
    // The scenes are saved with the scene's own write, which records the node libraries of the
    // scene's nodes in its global node first; the chain starts from a text of a scene that has
    // been read once, so that every text of the chain holds the same record.
    for (const RoundTripCase& c : roundTripCases()) {
        SCOPED_TRACE(c.name);
        Scene original = newScene();
        c.build(original);
        const std::string seed = scratchPath("chain0.ksa");
        const std::string text1 = scratchPath("chain1.ksa");
        const std::string binary = scratchPath("chain.ksx");
        const std::string text2 = scratchPath("chain2.ksa");
        ASSERT_TRUE(original.write(String(seed.c_str())));
        Scene fromText = newScene();
        ASSERT_TRUE(fromText.read(String(seed.c_str())));
        ASSERT_TRUE(fromText.write(String(text1.c_str())));
        ASSERT_TRUE(fromText.write(String(binary.c_str())));
        Scene fromBinary = newScene();
        ASSERT_TRUE(fromBinary.read(String(binary.c_str())));
        ASSERT_TRUE(fromBinary.lastReadSucceeded());
        ASSERT_TRUE(fromBinary.write(String(text2.c_str())));
        EXPECT_EQ(textWithoutTime(text2), textWithoutTime(text1));
        EXPECT_EQ(summary(fromBinary), summary(fromText));
    }
}

TEST_F(RoundTripTest, EveryCaseReadsBackValueByValueFromEveryForm) {
    // The scene's own saves and serialize, each read into a new scene: the same nodes, inputs,
    // connections and values, reals to the bit.
    for (const RoundTripCase& c : roundTripCases()) {
        SCOPED_TRACE(c.name);
        Scene original = newScene();
        c.build(original);
        original.world(true);  // a read makes the world node (and those above it) when missing
        for (bool writeDefaults : {false, true}) {
            Scene copy = newScene();
            ASSERT_TRUE(copy.parse(original.serialize(writeDefaults)));
            EXPECT_EQ(zr::fuzz::sceneDifference(original, copy), "") << "serialize(" << writeDefaults << ")";
        }
        for (const char* name : {"values.ksa", "values.ksx"}) {
            const std::string path = scratchPath(name);
            ASSERT_TRUE(original.write(String(path.c_str())));
            Scene copy = newScene();
            ASSERT_TRUE(copy.read(String(path.c_str())));
            ASSERT_TRUE(copy.lastReadSucceeded());
            EXPECT_EQ(zr::fuzz::sceneDifference(original, copy), "") << name;
        }
    }
}

}  // namespace
}  // namespace zr::kesto_sdk::ksxtest
