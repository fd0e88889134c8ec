#include "kesto_sdk/api/Layout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "kesto_sdk/api/HandleVectors.h"
#include "tests/kesto_sdk/api/Fakes.h"

namespace zr::kesto_sdk {
namespace {

using fakes::StubLayout;

/// An item with three children that are borrowed from it, as in a layout tree.
class TreeLayout : public StubLayout {
public:
    TreeLayout() {
        for (int i = 0; i < 3; ++i) {
            m_children.push_back(new StubLayout);
            m_children.back()->incRef();
        }
    }
    ~TreeLayout() override {
        for (auto* c : m_children) c->decRef();
    }
    uint64_t layoutCount() const override { return m_children.size(); }
    interfaces::ILayout* layout(uint64_t index) const override {
        return index < m_children.size() ? m_children[index] : nullptr;
    }
    std::vector<StubLayout*> m_children;
};

using LayoutHandle = fakes::LeakCheckedTest;

TEST_F(LayoutHandle, NullHandleAnswersNeutralValues) {
    const Layout null;
    const std::pair<const char*, bool> rows[] = {
        {"type", null.type() == LayoutType::Invalid},
        {"name", null.name().isEmpty()},
        {"path", null.path().isEmpty()},
        {"label", null.label(String("en")).isEmpty()},
        {"expand", null.expand() == true},
        {"attrType", null.attrType() == AttrType::Null},
        {"arrayType", null.arrayType() == AttrType::Null},
        {"layoutCount", null.layoutCount() == 0},
        {"layout", null.layout(0).isNull()},
        {"operator[]", null[0].isNull()},
        {"layouts", null.layouts().empty()},
        {"isInvalid", null.isInvalid() == false},
        {"isLayout", null.isLayout() == false},
        {"isHeader", null.isHeader() == false},
        {"isInput", null.isInput() == false},
        {"isObject", null.isObject() == false},
        {"isObjectArray", null.isObjectArray() == false},
        {"isSeparator", null.isSeparator() == false},
    };
    for (const auto& [method, neutral] : rows) EXPECT_TRUE(neutral) << method;
}

TEST_F(LayoutHandle, ChildrenAreBorrowedAndOutliveTheirTreeInHandles) {
    LayoutVector children;
    {
        auto [root, handle] = fakes::held<TreeLayout, Layout>();
        children = handle.layouts();
        ASSERT_EQ(children.size(), 3u);
        EXPECT_EQ(children[1], handle[1]);
        EXPECT_TRUE(handle.layout(3).isNull());
        // The tree's reference and the vector's: the handle added none of its own.
        EXPECT_EQ(root->m_children[0]->refs(), 2);
    }
    EXPECT_EQ(ownFakesAlive(), 3);  // the root went, its children live on in the vector
}

/// A tree whose count is scripted, to see when the handle asks it.
class ScriptedCount : public TreeLayout {
public:
    MOCK_METHOD(uint64_t, layoutCount, (), (const, override));
};

TEST_F(LayoutHandle, LayoutsAsksTheCountBeforeEveryChild) {
    auto [tree, handle] = fakes::held<ScriptedCount, Layout>();
    // A tree that shrinks while it is read ends the walk at its new end.
    EXPECT_CALL(*tree, layoutCount()).WillOnce(testing::Return(3)).WillOnce(testing::Return(1));
    EXPECT_EQ(handle.layouts().size(), 1u);
}

}  // namespace
}  // namespace zr::kesto_sdk
