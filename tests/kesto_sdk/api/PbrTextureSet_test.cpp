/*
 * Tests of the PbrTextureSet handle. A null handle must ignore its setters and answer neutral
 * values, including the text and has-check of every channel listed by ZR_PBR_CHANNELS. Each
 * channel's has-check must agree with whether its text is non-empty. Material nodes must reach
 * resolve and applyTo as their raw INode pointers without keeping a reference.
 */
#include "kesto_sdk/api/PbrTextureSet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>

#include "kesto_sdk/api/Node.h"
#include "tests/kesto_sdk/api/Fakes.h"

namespace zr::kesto_sdk {
namespace {

// ao is given a fixed non-empty text, so AO reads as present while Color, left to the stub, is
// expected to be absent.
class FakeTextureSet : public fakes::StubPbrTextureSet {
public:
    MOCK_METHOD(uint64_t, resolve, (String path, interfaces::INode* material), (override));
    MOCK_METHOD(bool, applyTo, (interfaces::INode * material, bool setPath), (const, override));
    String ao() const override { return String("rock_ao.png"); }
};

using TextureSetHandle = fakes::LeakCheckedTest;

TEST_F(TextureSetHandle, NullHandleAnswersNeutralValues) {
    const PbrTextureSet null(nullptr);
    PbrTextureSet mutableNull(nullptr);
    // The setters run on the null handle before the rows are evaluated, so they must do nothing
    // and must not fail.
    mutableNull.addMatch(String("color"), String("albedo"));
    mutableNull.setMatches(String("color"), StringVector());
    const std::pair<const char*, bool> rows[] = {
        {"resolve", mutableNull.resolve(String("textures"), Node()) == 0},
        {"summary", null.summary().isEmpty()},
        {"getMatches", null.getMatches(String("color")).empty()},
        {"inputPath", null.inputPath().isEmpty()},
        {"resolvedPaths", null.resolvedPaths().empty()},
        {"numResolvedPaths", null.numResolvedPaths() == 0},
        {"applyTo", null.applyTo(Node(), true) == false},
#define ZR_PBR_NULL_ROW(name, Name) {#name, null.name().isEmpty()}, {"has" #Name, null.has##Name() == false},
        ZR_PBR_CHANNELS(ZR_PBR_NULL_ROW)
#undef ZR_PBR_NULL_ROW
    };
    for (const auto& [method, neutral] : rows) EXPECT_TRUE(neutral) << method;
}

TEST_F(TextureSetHandle, ChannelTestsFollowTheirTexts) {
    auto [set, handle] = fakes::held<FakeTextureSet, PbrTextureSet>();
    EXPECT_TRUE(handle.hasAO());
    EXPECT_FALSE(handle.hasColor());
// Each channel's has-check is compared with its own text, so the test keeps up with the channel
// list.
#define ZR_PBR_CHANNEL_ROW(name, Name) EXPECT_EQ(handle.has##Name(), !handle.name().isEmpty()) << #name;
    ZR_PBR_CHANNELS(ZR_PBR_CHANNEL_ROW)
#undef ZR_PBR_CHANNEL_ROW
}

TEST_F(TextureSetHandle, MaterialsPassAsTheirInterface) {
    auto [material, node] = fakes::held<fakes::StubNode, Node>();
    auto [set, handle] = fakes::held<FakeTextureSet, PbrTextureSet>();
    EXPECT_CALL(*set, resolve(String("textures/rock"), material)).WillOnce(testing::Return(5));
    EXPECT_EQ(handle.resolve(String("textures/rock"), node), 5u);
    EXPECT_CALL(*set, applyTo(material, false)).WillOnce(testing::Return(true));
    // The one-argument applyTo is expected to reach the interface with setPath false.
    EXPECT_TRUE(handle.applyTo(node));
    // Handing the material through both calls left no lasting reference.
    EXPECT_EQ(material->refs(), 1);
}

}  // namespace
}  // namespace zr::kesto_sdk
