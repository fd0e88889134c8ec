#include "kesto_sdk/formats/InputPathCache.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "core/platform/LogCapture.h"

namespace {

using zr::String;
using zr::kesto_sdk::impl::InputPathCache;
using zr::kesto_sdk::impl::InputPathElement;
using zr::kesto_sdk::impl::InputPathElements;
using zr::kesto_sdk::impl::splitInputPath;

struct Piece {
    std::string text;
    int kind;
    int64_t index;
    bool operator==(const Piece&) const = default;
};

void PrintTo(const Piece& p, std::ostream* os) { *os << "(\"" << p.text << "\", " << p.kind << ", " << p.index << ")"; }

std::vector<Piece> pieces(const InputPathElements& elements, uint64_t from) {
    std::vector<Piece> out;
    for (uint64_t i = from; i < elements.size; ++i)
        out.push_back({elements[i].text.buf(), int(elements[i].kind), elements[i].index});
    return out;
}

int errorLines(const zr::test::ProcessLogCapture& log) {
    int errors = 0;
    for (const auto& [type, text] : log.messages()) errors += type == zr::LogType::Error;
    return errors;
}

// Whatever the cache kept from earlier paths, each answer is the plain split without its first
// element, and a path with a bad index logs on every call, as the plain split does. (The log
// folds a line repeated at once: no two paths in a row log the same line here.)
TEST(InputPathCache, AnswersThePlainSplitOfEveryPath) {
    const char* const paths[] = {
        "x1.steps[0].xform", "x2.steps[0].xform", "n4.value",        "n6.value",      "x3.children[*]",
        "x5.children[*]",    "a..b",              "c..b",            "n.",            "m.",
        "node",              "node[2]",           "no]de.value",     "[3].x",         ".input",
        "n.arr[abc]",        "m.arr[abc]",        "n.arr[abc]",      "n.a[0].b.c[4]", "m.a[0].b.c[4]",
        "",                  "n.é.ü",             "m.é.ü",           "n.arr[-1]",     "n.grid[1][2]",
    };
    std::vector<InputPathElements> plain;
    for (const char* path : paths) plain.push_back(splitInputPath(String(path)));
    InputPathCache cache;
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < std::size(paths); ++i) {
            const char* path = paths[i];
            bool invalid = false;
            for (const InputPathElement& element : plain[i])
                invalid = invalid || element.index == InputPathElement::kInvalidIndex;
            zr::test::ProcessLogCapture log;
            String name("stale");
            const InputPathElements& cached = cache.split(String(path), name);
            EXPECT_EQ(pieces(cached, 0), pieces(plain[i], 1)) << "path: " << path;
            EXPECT_STREQ(name.buf(), plain[i].size ? plain[i][0].text.buf() : "") << "path: " << path;
            EXPECT_EQ(errorLines(log), invalid ? 1 : 0) << "path: " << path;
        }
    }
}

}  // namespace
