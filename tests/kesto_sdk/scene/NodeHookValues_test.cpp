// The node implementation's hooks that read and restore input values for undo answer for this
// library's inputs only: another implementation's input reads as no value and refuses a value.

#include <gtest/gtest.h>

#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/nodes/NodeHooks.h"
#include "kesto_sdk/scene/FakeNode.h"

namespace zr::kesto_sdk::fakes {
namespace {

TEST(NodeHookValues, OnlyThisLibrarysInputsAreReadAndWritten) {
    const impl::NodeHooks* hooks = impl::nodeHooks();
    ASSERT_NE(hooks, nullptr);
    kesto_sdk::Scene scene;
    scene.defineNode("lamp").createInput("power", AttrType::Real);
    kesto_sdk::Input power = scene.createNode("lamp", "key").input("power");
    ASSERT_TRUE(power.set(2.0));
    RefersTo<IInput> foreign(new FakeInput(nullptr, "power", impl::AttrValue(5.0)));

    struct Row {
        const char* name;
        IInput* input;
        bool ours;
    };
    for (const Row& row : {Row{"this library's input", power.impl(), true}, Row{"a foreign input", foreign.impl(), false},
                           Row{"no input", nullptr, false}}) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(impl::Input::fromInterface(row.input) != nullptr, row.ours);
        if (!row.input) continue;
        const impl::AttrValue read = hooks->inputValue(row.input);
        EXPECT_EQ(read.type(), row.ours ? AttrType::Real : AttrType::Null);
        if (row.ours) {
            EXPECT_EQ(read.realValue(), 2.0);
        }
        EXPECT_EQ(hooks->setInputValue(row.input, impl::AttrValue(3.0)), row.ours);
    }
    EXPECT_EQ(power.asReal(), 3.0);
    EXPECT_EQ(static_cast<FakeInput*>(foreign.impl())->m_value.realValue(), 5.0);
}

}  // namespace
}  // namespace zr::kesto_sdk::fakes
