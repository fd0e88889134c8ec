#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kesto_sdk/nodes/Path.h"
#include "kesto_sdk/nodes/PathIterator.h"
#include "tests/kesto_sdk/nodes/SceneTree.h"

namespace zr::kesto_sdk::test {

/// A test whose fakes, paths and path iterators are all gone at its end.
class PathTest : public fakes::LeakCheckedTest {
protected:
    void SetUp() override {
        m_paths = impl::Path::liveCount();
        m_iterators = impl::PathIterator::liveCount();
    }
    void TearDown() override {
        LeakCheckedTest::TearDown();
        EXPECT_EQ(impl::Path::liveCount(), m_paths);
        EXPECT_EQ(impl::PathIterator::liveCount(), m_iterators);
    }

private:
    int64_t m_paths = 0;
    int64_t m_iterators = 0;
};

/// The texts of an iterator's paths, in order.
inline std::vector<std::string> pathTexts(interfaces::IPathIterator* it) {
    std::vector<std::string> texts;
    for (interfaces::IPath* p = it->first(); p; p = it->next()) texts.push_back(p->path().buf());
    return texts;
}

}  // namespace zr::kesto_sdk::test
