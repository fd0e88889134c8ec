// The scene's side of colour management: applying the configuration its settings name and
// refreshing the colour-space choices of its node types. It lives with the colour tests because
// this program exports the list functions, as a host that links the core node implementations.

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/nodes/Node.h"
#include "tests/core/platform/LogCapture.h"
#include "tests/kesto_sdk/utils/ColorTestSupport.h"

namespace {
// What the list functions below give; "renderPass_colorSpace_enumValues" gives nothing and
// "ocioDisplay_colorSpace_enumValues" is not exported at all.
std::vector<std::string> g_settingsSpaces = {"linear", "sRGB"};
std::vector<std::string> g_textureSpaces = {"auto", "linear", "sRGB", "wide_lin"};

void append(zr::StringVector& out, const std::vector<std::string>& names) {
    for (const std::string& name : names) out.push_back(zr::String(name.c_str()));
}
}  // namespace

extern "C" __attribute__((visibility("default"))) void settings_colorSpace_enumValues(zr::StringVector& values) {
    append(values, g_settingsSpaces);
}
extern "C" __attribute__((visibility("default"))) void fileTexture_colorSpace_enumValues(zr::StringVector& values) {
    append(values, g_textureSpaces);
}
extern "C" __attribute__((visibility("default"))) void renderPass_colorSpace_enumValues(zr::StringVector&) {}

namespace zr::kesto_sdk::test {
namespace {

using zr::test::ProcessLogCapture;

// The text values of the enumeration of `type`'s "colorSpace" input.
std::vector<std::string> choices(const Scene& scene, const char* type) {
    std::vector<std::string> out;
    const EnumItemVector items = scene.findDef(type).input("colorSpace").enumItems();
    for (uint64_t i = 0; i < items.size(); ++i) out.emplace_back(items[i].strValue().buf());
    return out;
}

// A type of no colour-managed family with a "colorSpace" input of its own.
const char* kDisplayKnd = R"({
  "libInfo": { "prefix": "tst", "version": "1.0.0.0", "sdkVersion": "26.4.0.0" },
  "tstDisplayLook": {
    "bases": ["texture"],
    "help": { "en": "A test texture that picks a display colour space." },
    "inputs": {
      "colorSpace": { "type": "string", "value": "kept", "enum": { "values": ["kept", "also kept"] } }
    }
  }
})";

class SceneColorManagement : public ColorTest {
protected:
    void SetUp() override {
        ColorTest::SetUp();
        ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
        ASSERT_TRUE(scene.loadDefs(userDir.write("display.knd", kDisplayKnd).c_str()));
    }
    void TearDown() override {
        scene = Scene(nullptr);
        EXPECT_EQ(impl::Node::liveCount(), m_nodes);
        EXPECT_EQ(impl::Input::liveCount(), m_inputs);
        ColorTest::TearDown();
    }
    Scene scene;

private:
    const int64_t m_nodes = impl::Node::liveCount();
    const int64_t m_inputs = impl::Input::liveCount();
};

TEST_F(SceneColorManagement, WithoutSettingsTheOcioVariableNamesTheConfiguration) {
    env.set("OCIO", matrixConfig());
    EXPECT_EQ(std::string(scene.applyOcioConfig().buf()),
              "Using " + lexicalPath(matrixConfig()) + " according to the 'OCIO' env var.");
    EXPECT_EQ(names(ColorConfig::colorSpaces()).size(), 6u);
}

TEST_F(SceneColorManagement, TheSettingsConfigurationIsAppliedAndTheChoicesRefreshed) {
    Node settings = scene.settings(true);
    settings.input("ocioConfig").set(matrixConfig().c_str());
    ProcessLogCapture log;
    EXPECT_EQ(std::string(scene.applyOcioConfig().buf()), "Using specified OCIO config: " + lexicalPath(matrixConfig()));
    EXPECT_EQ(choices(scene, "settings"), g_settingsSpaces);
    EXPECT_EQ(choices(scene, "fileTexture"), g_textureSpaces);
    EXPECT_EQ(choices(scene, "normalMap"), g_textureSpaces);  // derives from fileTexture
    EXPECT_TRUE(choices(scene, "beautyPass").empty());        // a list function that gives nothing
    // No "ocioDisplay" list function: the type's own items stay, and the input is named once.
    EXPECT_EQ(choices(scene, "tstDisplayLook"), (std::vector<std::string>{"kept", "also kept"}));
    EXPECT_EQ(log.texts(LogType::Warning),
              std::vector<std::string>{"Failed to find color space enum values function for " +
                                       std::string(scene.findDef("tstDisplayLook").input("colorSpace").path().buf()) +
                                       "."});

    // Items carry their position as integer and real value, and reach existing nodes at once.
    const EnumItemVector items = settings.input("colorSpace").enumItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].intValue(), 1);
    EXPECT_EQ(items[1].realValue(), 1.0);
    EXPECT_EQ(std::string(items[1].strValue().buf()), "sRGB");
    EXPECT_EQ(std::string(items[1].label().buf()), "sRGB");  // no label: the value stands for it

    // Applying again with other lists rebuilds them; a failed configuration is reported in the
    // returned status and changes nothing else.
    g_settingsSpaces = {"scene_lin"};
    settings.input("ocioConfig").set("ocio://no-such-config");
    const std::string status = scene.applyOcioConfig().buf();
    g_settingsSpaces = {"linear", "sRGB"};
    EXPECT_EQ(status.rfind("Error: failed to load the OCIO config ocio://no-such-config: ", 0), 0u) << status;
    EXPECT_EQ(choices(scene, "settings"), std::vector<std::string>{"scene_lin"});
    EXPECT_EQ(names(ColorConfig::colorSpaces()).size(), 6u);
}

TEST_F(SceneColorManagement, ConcurrentCallsOnOneSceneRunOneAfterTheOther) {
    Node settings = scene.settings(true);
    settings.input("ocioConfig").set(matrixConfig().c_str());
    std::vector<std::thread> threads;
    std::vector<std::string> statuses(4);
    for (size_t t = 0; t < statuses.size(); ++t)
        threads.emplace_back([&, t] { statuses[t] = scene.applyOcioConfig().buf(); });
    for (std::thread& thread : threads) thread.join();
    for (const std::string& status : statuses)
        EXPECT_EQ(status, "Using specified OCIO config: " + lexicalPath(matrixConfig()));
    EXPECT_EQ(choices(scene, "fileTexture"), g_textureSpaces);
}

}  // namespace
}  // namespace zr::kesto_sdk::test
