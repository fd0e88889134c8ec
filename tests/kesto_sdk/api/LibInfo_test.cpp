/*
 * Tests the LibInfo handle: a null handle gives an empty, false or null answer for each method,
 * and a handle over a fake library forwards its arguments and leaves reference counts as expected.
 * FakeLibInfo mocks only the two operations whose arguments and ownership are checked and takes
 * every other operation from the stub. Each fake is made with fakes::held, so the returned handle
 * holds its only reference, and the LeakCheckedTest fixture checks that every fake made is gone
 * when the test ends.
 */
#include "kesto_sdk/api/LibInfo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>

#include "kesto_sdk/api/Scene.h"
#include "tests/TestText.h"
#include "tests/kesto_sdk/api/Fakes.h"

namespace zr::kesto_sdk {
namespace {

using fakes::StubLibInfo;
using fakes::StubScene;
using fakes::StubSvg;

// The mocked operations replace the stub's versions, so expectations can be set on the arguments
// they receive.
class FakeLibInfo : public StubLibInfo {
public:
    MOCK_METHOD(String, summary, (interfaces::IScene * scene), (const, override));
    MOCK_METHOD(interfaces::ISvg*, renderSvg, (int width, int height, unsigned int background, bool bgr),
                (const, override));
};

using LibInfoHandle = fakes::LeakCheckedTest;

TEST_F(LibInfoHandle, NullHandleAnswersNeutralValues) {
    const LibInfo null;
    // load is called on a fresh temporary rather than on the const null handle.
    const std::pair<const char*, bool> rows[] = {
        {"load", LibInfo().load(String("lib.knd")) == false},
        {"ok", null.ok() == false},
        {"status", null.status().isEmpty()},
        {"summary", null.summary(Scene(static_cast<interfaces::IScene*>(nullptr))).isEmpty()},
        {"name", null.name().isEmpty()},
        {"author", null.author().isEmpty()},
        {"description", null.description().isEmpty()},
        {"url", null.url().isEmpty()},
        {"prefix", null.prefix().isEmpty()},
        {"version", null.version().isEmpty()},
        {"sdkVersion", null.sdkVersion().isEmpty()},
        {"id", null.id().isEmpty()},
        {"file", null.file().isEmpty()},
        {"libPath", null.libPath().isEmpty()},
        {"libHash", null.libHash().isEmpty()},
        {"kndText", null.kndText().isEmpty()},
        {"svgIcon", null.svgIcon().isEmpty()},
        {"renderSvg", null.renderSvg(64, 64).isNull()},
    };
    // Streaming the method name makes a failing row report which call broke its neutral value.
    for (const auto& [method, neutral] : rows) EXPECT_TRUE(neutral) << method;
}

TEST_F(LibInfoHandle, RenderedIconEndsWithTheHandlesOnlyReference) {
    auto [lib, handle] = fakes::held<FakeLibInfo, LibInfo>();
    // The raster starts at zero references, so the count of 1 checked below is the one the handle
    // itself raised.
    auto* raster = new StubSvg;  // made without a reference, as the library hands it out
    // The exact width, height, background and bgr values must reach the library unchanged for this
    // expectation to match.
    EXPECT_CALL(*lib, renderSvg(32, 16, 0xff00ff00u, true)).WillOnce(testing::Return(raster));
    Svg icon = handle.renderSvg(32, 16, 0xff00ff00u, true);
    EXPECT_EQ(raster->refs(), 1);
}

TEST_F(LibInfoHandle, SummaryIsAskedWithTheScenesInterface) {
    auto [lib, handle] = fakes::held<FakeLibInfo, LibInfo>();
    auto [sceneObject, scene] = fakes::held<StubScene, Scene>();
    // The Scene handle is passed on as its raw interface pointer, which is why the matcher
    // compares against sceneObject.
    EXPECT_CALL(*lib, summary(sceneObject)).WillOnce(testing::Return(String("core nodes")));
    EXPECT_EQ(test::bytesOf(handle.summary(scene)), "core nodes");
    // After the call the scene still has only the reference held by its own handle, so summary
    // kept no lasting reference.
    EXPECT_EQ(sceneObject->refs(), 1);
}

}  // namespace
}  // namespace zr::kesto_sdk
