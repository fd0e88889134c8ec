/*
 * Checks the EnumItem handle in two states: a null handle answers a neutral value for each
 * operation, and a handle holding a mocked item passes arguments through and turns an exception
 * thrown by the item into that neutral value. The leak-checked fixture fails the test if the fake
 * outlives it.
 */
#include "kesto_sdk/api/EnumItem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "tests/TestText.h"
#include "tests/kesto_sdk/api/Fakes.h"

namespace zr::kesto_sdk {
namespace {

using fakes::StubEnumItem;

class FakeEnumItem : public StubEnumItem {
public:
    MOCK_METHOD(int64_t, index, (), (const, override));
    MOCK_METHOD(String, label, (String language), (const, override));
};

using EnumItemHandle = fakes::LeakCheckedTest;

TEST_F(EnumItemHandle, NullHandleAnswersNeutralValues) {
    const EnumItem null;
    const std::pair<const char*, bool> rows[] = {
        {"index", null.index() == -1},
        {"isValid", null.isValid() == false},
        {"intValue", null.intValue() == -1},
        {"realValue", null.realValue() == -1.0},
        {"strValue", null.strValue().isEmpty()},
        {"label", null.label().isEmpty()},
        {"help", null.help(String("de")).isEmpty()},
    };
    for (const auto& [method, neutral] : rows) EXPECT_TRUE(neutral) << method;
}

TEST_F(EnumItemHandle, ForwardsArgumentsAndCatchesExceptions) {
    // The handle holds the fake's only reference, so the fake dies with the handle at the end of
    // the test body, before the fixture's TearDown counts the fakes still alive.
    auto [item, handle] = fakes::held<FakeEnumItem, EnumItem>();
    EXPECT_CALL(*item, label(String("de"))).WillOnce(testing::Return(String("Rot")));
    EXPECT_EQ(test::bytesOf(handle.label(String("de"))), "Rot");
    // An operation that throws answers the neutral value: nothing crosses the handle.
    EXPECT_CALL(*item, index()).WillOnce(testing::Throw(std::runtime_error("broken item")));
    EXPECT_EQ(handle.index(), -1);
}

}  // namespace
}  // namespace zr::kesto_sdk
