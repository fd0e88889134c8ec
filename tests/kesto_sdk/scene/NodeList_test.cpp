/*
 * Checks that NodeList::handOut builds a list from node pointers, dropping null entries and taking
 * a reference on each node it keeps. It also checks that first() and next() walk that list, and
 * that decRef on the last reference frees the list and releases those nodes.
 */
#include "kesto_sdk/scene/NodeList.h"

#include <gtest/gtest.h>

#include "kesto_sdk/scene/FakeNode.h"

namespace {

using zr::kesto_sdk::fakes::fake;
using zr::kesto_sdk::fakes::FakeNode;
using zr::kesto_sdk::impl::NodeList;
using zr::kesto_sdk::interfaces::INode;

TEST(NodeList, WalksItsNodesAndHoldsThem) {
    const int64_t lists = NodeList::instanceCount();
    zr::RefersTo<INode> a(new FakeNode(nullptr, "t", "a"));
    zr::RefersTo<INode> b(new FakeNode(nullptr, "t", "b"));
    // Three entries go in, but the null is dropped, so count() is 2.
    NodeList* list = NodeList::handOut({a.impl(), nullptr, b.impl()});
    EXPECT_EQ(NodeList::instanceCount(), lists + 1);
    // Two references: the test's RefersTo and the list's hold.
    EXPECT_EQ(fake(a.impl())->refs(), 2);
    EXPECT_EQ(list->count(), 2u);
    EXPECT_TRUE(list->contains(b.impl()));
    EXPECT_FALSE(list->contains(nullptr));
    EXPECT_EQ(list->first(), a.impl());
    EXPECT_EQ(list->next(), b.impl());
    // Past the end, next() keeps answering null rather than wrapping around.
    EXPECT_EQ(list->next(), nullptr);
    EXPECT_EQ(list->next(), nullptr);
    EXPECT_EQ(list->first(), a.impl());  // first() starts over
    // This is the only reference, so the list is freed here and its holds on a and b are released.
    list->decRef();
    EXPECT_EQ(fake(a.impl())->refs(), 1);
    EXPECT_EQ(NodeList::instanceCount(), lists);
}

TEST(NodeList, EmptyList) {
    NodeList* list = NodeList::handOut({});
    EXPECT_EQ(list->count(), 0u);
    EXPECT_EQ(list->first(), nullptr);
    EXPECT_EQ(list->next(), nullptr);
    list->decRef();
}

}  // namespace
