// What the readers share to stay lean: the path index behind layers and stages, numbers read
// without a general parser, and equal arrays and names kept once. Sharing never changes a value.

#include <charconv>
#include <cmath>
#include <cstring>

#include "UsdTestSupport.h"
#include "core/values/Hash.h"
#include "usd/PathIndex.h"

namespace zr::usd::test {
namespace {

// Many paths through the index: each is found (by path and by text), the first of a path
// filed twice wins, and paths never filed are not found.
TEST(PathIndex, FindsEveryPathFiledAcrossGrowth) {
    std::vector<Path> paths;
    for (int i = 0; i < 5000; ++i) paths.push_back(Path::parse(String::format("/World/xf%d/cube", i)));
    paths.push_back(paths[7]);  // filed again
    PathIndex index;
    auto pathOf = [&](uint32_t n) -> const Path& { return paths[n]; };
    for (const Path& path : paths) index.add(path, pathOf);
    ASSERT_EQ(index.size(), paths.size());
    for (uint32_t n = 0; n + 1 < paths.size(); ++n) {
        ASSERT_EQ(index.find(paths[n], pathOf), int64_t(n)) << str(paths[n].text());
        const std::string_view text = view(paths[n].text());
        ASSERT_EQ(index.findText(text, zr::hash(text.data(), text.size()), pathOf), int64_t(n));
    }
    EXPECT_EQ(index.find(Path::parse(String("/World/xf5000/cube")), pathOf), -1);
    EXPECT_EQ(index.find(Path::parse(String("/World")), pathOf), -1);
    EXPECT_EQ(PathIndex().find(Path::root(), pathOf), -1);
}

// Each number reads as the general parser reads its text, whether it takes the short way
// (few digits, no exponent) or not.
TEST(TextNumbers, ReadAsTheGeneralParserReadsThem) {
    const char* const texts[] = {"0",    "7",     "-0",     "0.1",   "-2.25",  ".5",       "1.5",
                                 "0.3",  "123456789012345",  "1234567.12345678",  "0.30000000000000004",
                                 "9007199254740993",  "1e3", "2.5E-3", "-0.000001", "3.14159265358979",
                                 "100000000000000000000000"};
    for (const char* text : texts) {
        auto layer = readLayer(std::string("def \"A\" { double d = ") + text + " }\n");
        ASSERT_TRUE(layer) << text;
        const double* read = property(*layer, "/A", "d")->defaultValue.get<double>();
        ASSERT_NE(read, nullptr) << text;
        const char* digits = text[0] == '-' ? text + 1 : text;
        double expected = 0.0;
        std::from_chars(digits, digits + std::strlen(digits), expected);
        if (text[0] == '-') expected = -expected;
        EXPECT_EQ(std::memcmp(read, &expected, sizeof(double)), 0) << text;
    }
}

// Integers of every width up to the limits, and one past them.
TEST(TextNumbers, IntegersKeepTheirRange) {
    struct Row {
        const char* type;
        const char* text;
        bool reads;
        int64_t value;
    };
    const Row rows[] = {{"int", "2147483647", true, 2147483647},
                        {"int", "-2147483648", true, -2147483648LL},
                        {"int", "2147483648", false, 0},
                        {"int", "+12", true, 12},
                        {"int64", "-9223372036854775807", true, -9223372036854775807LL},
                        {"int64", "999999999999999999", true, 999999999999999999LL},
                        {"int64", "9223372036854775808", false, 0}};
    for (const Row& row : rows) {
        auto layer = readLayer(std::string("def \"A\" { ") + row.type + " i = " + row.text + " }\n");
        EXPECT_EQ(bool(layer), row.reads) << row.text;
        if (!layer || !row.reads) continue;
        const Value& v = property(*layer, "/A", "i")->defaultValue;
        const int64_t read = v.get<int32_t>() ? *v.get<int32_t>() : *v.get<int64_t>();
        EXPECT_EQ(read, row.value) << row.text;
    }
}

// Equal arrays of one type share their elements; arrays that differ in a value, a sign of
// zero or their type do not; roles stay each value's own.
TEST(TextArrays, EqualArraysShareTheirElements) {
    auto layer = readLayer(
        "def \"A\" {\n"
        "  point3f[] p = [(0, 1, 2), (3, 4, 5)]\n"
        "  color3f[] c = [(0, 1, 2), (3, 4, 5)]\n"
        "  float3[] q = [(0, 1, 2), (3, 4, -5)]\n"
        "  float[] z = [0]\n  float[] nz = [-0.0]\n  int[] i = [0]\n  int[] e = []\n"
        "  uniform token[] t = [\"xformOp:translate\"]\n"
        "}\n"
        "def \"B\" { point3f[] p = [(0, 1, 2), (3, 4, 5)]\n  int[] i = [0]\n  int[] e = []\n"
        "  uniform token[] t = [\"xformOp:translate\"] }\n");
    ASSERT_TRUE(layer);
    auto array = [&](const char* prim, const char* name) -> const Value& {
        return property(*layer, prim, name)->defaultValue;
    };
    const Array<Float3>* ap = array("/A", "p").get<Array<Float3>>();
    const Array<Float3>* bp = array("/B", "p").get<Array<Float3>>();
    const Array<Float3>* ac = array("/A", "c").get<Array<Float3>>();
    const Array<Float3>* aq = array("/A", "q").get<Array<Float3>>();
    ASSERT_TRUE(ap && bp && ac && aq);
    EXPECT_EQ(ap->data(), bp->data());
    EXPECT_EQ(ap->data(), ac->data());
    EXPECT_NE(ap->data(), aq->data());
    EXPECT_EQ(array("/A", "p").role(), Role::Point);
    EXPECT_EQ(array("/A", "c").role(), Role::Color);
    EXPECT_EQ(str(array("/A", "c").typeName()), "color3f[]");
    EXPECT_EQ(aq->toVector()[1][2], -5.0f);
    EXPECT_NE(array("/A", "z").get<Array<float>>()->data(), array("/A", "nz").get<Array<float>>()->data());
    EXPECT_TRUE(std::signbit((*array("/A", "nz").get<Array<float>>())[0]));
    EXPECT_EQ(array("/A", "i").get<Array<int32_t>>()->data(), array("/B", "i").get<Array<int32_t>>()->data());
    EXPECT_EQ(array("/A", "i") == array("/B", "i"), true);
    EXPECT_TRUE(array("/B", "e").get<Array<int32_t>>()->empty());
    // Tokens and names: one text each.
    const Array<Token>* at = array("/A", "t").get<Array<Token>>();
    const Array<Token>* bt = array("/B", "t").get<Array<Token>>();
    ASSERT_TRUE(at && bt && at->size() == 1 && bt->size() == 1);
    EXPECT_EQ(str((*at)[0].text), "xformOp:translate");
    EXPECT_EQ((*at)[0].text.buf(), (*bt)[0].text.buf());
    EXPECT_EQ(property(*layer, "/A", "p")->name.buf(), property(*layer, "/B", "p")->name.buf());
}

}  // namespace
}  // namespace zr::usd::test
