/*
 * Checks splitInputPath against a table of paths. Each row gives a path, the elements it should
 * split into (text, kind, index) and how many index errors it should log. The parameterized test
 * copies the returned InputPathElements into plain Expected values so gtest can compare and print
 * them, and it captures the process log during the split to count error lines. Further tests pin
 * down a default element, how the element vector's capacity grows, and how extract and isLast
 * behave once the head element is removed.
 */
#include "kesto_sdk/nodes/InputPath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform/LogCapture.h"

namespace {

using zr::kesto_sdk::impl::InputPathElement;
using zr::kesto_sdk::impl::InputPathElements;
using zr::kesto_sdk::impl::splitInputPath;
using K = InputPathElement::Kind;

// A plain, comparable copy of one split element. The defaulted == compares text, kind and index
// member by member, so two whole vectors compare in one EXPECT_EQ.
struct Expected {
    std::string text;
    K kind;
    int64_t index;
    bool operator==(const Expected&) const = default;
};

// gtest finds this PrintTo by argument-dependent lookup and uses it in failure messages; the kind
// prints as its integer value because the enum has no printer of its own.
void PrintTo(const Expected& e, std::ostream* os) {
    *os << "(\"" << e.text << "\", " << int(e.kind) << ", " << e.index << ")";
}

// One table entry: the input path, every element expected in order, and the number of error lines
// the split must log.
struct Row {
    std::string path;
    std::vector<Expected> elements;
    int errors;  // "Invalid element index in path" lines; the log folds a line repeated at once
};

// Copies each element's text out through buf() into a std::string, so the result stays usable
// after the returned InputPathElements is gone.
std::vector<Expected> split(const std::string& path) {
    std::vector<Expected> out;
    for (const InputPathElement& e : splitInputPath(path.c_str()))
        out.push_back({e.text.buf(), e.kind, e.index});
    return out;
}

class SplitInputPath : public testing::TestWithParam<Row> {};

TEST_P(SplitInputPath, Elements) {
    const Row& row = GetParam();
    // The capture is created before the split so that every message splitInputPath logs lands in
    // log.messages().
    zr::test::ProcessLogCapture log;
    EXPECT_EQ(split(row.path), row.elements) << "path: " << row.path;
    int errors = 0;
    // Every Error line must quote the whole path; only then is the count compared with the row.
    for (const auto& [type, text] : log.messages()) {
        if (type != zr::LogType::Error) continue;  // a number too large also warns that it narrowed
        EXPECT_EQ(text, "Invalid element index in path: " + row.path);
        ++errors;
    }
    EXPECT_EQ(errors, row.errors) << "path: " << row.path;
}

// In these rows a name element carries index -1, a [*] element -2, and an index that fails to
// parse -3 together with one error line, while a parsed number is kept as written. Kinds follow
// what comes next: node.arr[3].x gives First, BeforeIndex, BeforeMember and Last, and an index
// followed by another index, as in grid[1][2], is Last.
const Row kRows[] = {
    // The documented examples.
    {"node", {{"node", K::Last, -1}}, 0},
    {"node.", {{"node", K::First, -1}}, 0},
    {"node.input", {{"node", K::First, -1}, {"input", K::Last, -1}}, 0},
    {"node.arr[3].x",
     {{"node", K::First, -1}, {"arr", K::BeforeIndex, -1}, {"[3]", K::BeforeMember, 3}, {"x", K::Last, -1}},
     0},
    {"node.arr[*]", {{"node", K::First, -1}, {"arr", K::BeforeIndex, -1}, {"[*]", K::Last, -2}}, 0},
    {"node[2]", {{"node", K::First, -1}, {"[2]", K::Last, 2}}, 0},
    {"node.grid[1][2]",
     {{"node", K::First, -1}, {"grid", K::BeforeIndex, -1}, {"[1]", K::Last, 1}, {"[2]", K::Last, 2}},
     0},
    // Edge cases.
    {"", {}, 0},
    {"a..b", {{"a", K::First, -1}, {".b", K::Last, -1}}, 0},
    {".input", {{".input", K::Last, -1}}, 0},
    {"node.arr[7]junk",
     {{"node", K::First, -1}, {"arr", K::BeforeIndex, -1}, {"[7]", K::Last, 7}, {"junk", K::Last, -1}},
     0},
    {"node.arr[]", {{"node", K::First, -1}, {"arr", K::BeforeIndex, -1}, {"[]", K::Last, -3}}, 1},
    {"node.arr[ 3]", {{"node", K::First, -1}, {"arr", K::BeforeIndex, -1}, {"[ 3]", K::Last, -3}}, 1},
    {"node.arr[abc]", {{"node", K::First, -1}, {"arr", K::BeforeIndex, -1}, {"[abc]", K::Last, -3}}, 1},
    {"node.arr[-5]", {{"node", K::First, -1}, {"arr", K::BeforeIndex, -1}, {"[-5]", K::Last, -5}}, 0},
    // A written -1 must not read as "name": it appends like the other negative indices.
    {"node.arr[-1]", {{"node", K::First, -1}, {"arr", K::BeforeIndex, -1}, {"[-1]", K::Last, -2}}, 0},
    {"node.a[x][y]",
     {{"node", K::First, -1}, {"a", K::BeforeIndex, -1}, {"[x]", K::Last, -3}, {"[y]", K::Last, -3}},
     1},
    {"[3]", {{"", K::Last, -3}}, 1},
    {"[3].x", {{"", K::BeforeMember, -3}, {"x", K::Last, -1}}, 1},
    {"node]", {{"", K::Last, -3}}, 1},
    {"node.arr[2]]", {{"node", K::First, -1}, {"arr", K::BeforeIndex, -1}, {"[2]", K::Last, 2}, {"", K::Last, -3}},
     1},
    {"n.a[99999999999999999999]",
     {{"n", K::First, -1}, {"a", K::BeforeIndex, -1}, {"[99999999999999999999]", K::Last, -3}},
     1},
    {"n.a[0].b.c[4]",
     {{"n", K::First, -1},
      {"a", K::BeforeIndex, -1},
      {"[0]", K::BeforeMember, 0},
      {"b", K::BeforeMember, -1},
      {"c", K::BeforeIndex, -1},
      {"[4]", K::Last, 4}},
     0},
    {"n.é.ü", {{"n", K::First, -1}, {"é", K::BeforeMember, -1}, {"ü", K::Last, -1}}, 0},
};

// Runs the Elements test once per row of kRows.
INSTANTIATE_TEST_SUITE_P(Table, SplitInputPath, testing::ValuesIn(kRows));

// A default element carries the same index, -1, that name elements carry in the table, and isIndex
// agrees that it is not an index.
TEST(InputPathElements, DefaultElementIsAName) {
    InputPathElement e;
    EXPECT_TRUE(e.text.isEmpty());
    EXPECT_EQ(e.kind, K::None);
    EXPECT_EQ(e.index, -1);
    EXPECT_FALSE(e.isIndex());
}

// Capacity after each of five push_backs: 2 on the first, unchanged on the second, doubled to 4 on
// the third, unchanged on the fourth and doubled to 8 on the fifth.
TEST(InputPathElements, GrowByDoublingFromTwo) {
    InputPathElements v;
    std::vector<uint64_t> capacities;
    for (int i = 0; i < 5; ++i) {
        v.push_back(InputPathElement{});
        capacities.push_back(v.capacity);
    }
    EXPECT_EQ(capacities, (std::vector<uint64_t>{2, 2, 4, 4, 8}));
}

// extract(0) removes the node name and shifts the rest down, so arr moves to slot 0. isLast
// follows the new size: slot 2 was last of three, and afterwards slot 1 is last of two.
TEST(InputPathElements, ExtractTakesOffTheNodeNameAndIsLastFollows) {
    InputPathElements v = splitInputPath("node.arr[3]");
    ASSERT_EQ(v.size, 3u);
    EXPECT_TRUE(v.isLast(2));
    EXPECT_FALSE(v.isLast(1));
    InputPathElement head = v.extract(0);
    EXPECT_STREQ(head.text.buf(), "node");
    ASSERT_EQ(v.size, 2u);
    EXPECT_STREQ(v[0].text.buf(), "arr");
    EXPECT_TRUE(v.isLast(1));
}

}  // namespace
