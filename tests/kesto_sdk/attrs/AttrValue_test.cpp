/*
 * Tests AttrValue, the typed value behind attribute defaults and ranges. It covers read and store
 * conversions between types, the canConvert table that needs no value, display text against scene
 * literal, hashing, and how a value owns its strings, node references, input lists, buffers and
 * matrix blocks. Read conversions go through readAs, which dispatches to the matching read method;
 * store conversions go through convertTo into a target whose type decides the result. The fixture
 * compares the AttrValue live count at teardown, and the node and input fakes are counted by the
 * LeakCheckedTest base, so each test must drop every reference it takes.
 */
#include "kesto_sdk/attrs/AttrValue.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "TestText.h"
#include "core/platform/Compression.h"
#include "kesto_sdk/attrs/Fakes.h"
#include "kesto_sdk/attrs/ValueChecks.h"

namespace {

using zr::String;
using zr::StringVector;
using zr::kesto_sdk::AttrType;
using zr::kesto_sdk::attrTypeName;
using zr::kesto_sdk::impl::AttrValue;
using zr::test::bytesOf;
using zr::kesto_sdk::fakes::fakesAlive;
using zr::kesto_sdk::fakes::HashedInput;
using zr::kesto_sdk::fakes::NamedNode;
using zr::kesto_sdk::test::describe;
using zr::kesto_sdk::test::sameValue;
namespace math = zr::math;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The bounds that saturating real-to-integer conversions clamp to.
constexpr int64_t kIntMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kIntMin = std::numeric_limits<int64_t>::min();
constexpr uint64_t kUIntMax = std::numeric_limits<uint64_t>::max();
constexpr double kByte = 0.00392156862745098;  // 1/255, the colour scale of 0-255 sources

// Every test ends with as many live values and fakes as it began with.
class AttrValueTest : public zr::kesto_sdk::fakes::LeakCheckedTest {
protected:
    void TearDown() override {
        EXPECT_EQ(AttrValue::liveCount(), m_values);
        LeakCheckedTest::TearDown();
    }

private:
    int64_t m_values = AttrValue::liveCount();
};

// ---- Helpers ----

AttrValue vec2(double x, double y) { return AttrValue(math::Vec2{x, y}); }
AttrValue vec3(double x, double y, double z) { return AttrValue(math::Vec3{x, y, z}); }
AttrValue vec4(double x, double y, double z, double w) { return AttrValue(math::Vec4{x, y, z, w}); }
AttrValue pos2(double x, double y) { return AttrValue(math::Pos2{x, y}); }
AttrValue pos3(double x, double y, double z) { return AttrValue(math::Pos3{x, y, z}); }
AttrValue quat(double x, double y, double z, double w) { return AttrValue(math::Quat{x, y, z, w}); }
AttrValue rgba(double r, double g, double b, double a) { return AttrValue(math::Rgba{r, g, b, a}); }
// Numbers fill the components in the order math::components lays them out, and any that are not
// given stay zero from value-initialisation.
AttrValue mat3(std::initializer_list<double> m) {
    math::Mat3 v{};
    std::copy(m.begin(), m.end(), math::components(v));
    return AttrValue(v);
}
AttrValue mat4(std::initializer_list<double> m) {
    math::Mat4 v{};
    std::copy(m.begin(), m.end(), math::components(v));
    return AttrValue(v);
}
AttrValue real(double x) { return AttrValue(x); }
AttrValue integer(int64_t x) { return AttrValue(x); }
AttrValue uinteger(uint64_t x) { return AttrValue(x); }
AttrValue text(const char* s) { return AttrValue(String(s)); }

// Reads `source` as `target` through the matching read… operation; the result as a value.
bool readAs(const AttrValue& source, AttrType target, AttrValue& result) {
    switch (target) {
// Each case reads into a value-initialised variable and wraps the result whether or not the read
// succeeded, so rows can compare the neutral value a failed read leaves.
#define ZR_READ_AS(Name, Type)              \
    case AttrType::Name: {                  \
        Type out{};                         \
        const bool ok = source.read##Name(out); \
        result = AttrValue(out);            \
        return ok;                          \
    }
        // Targets without a case here, such as Node, Buffer, Array, Object or Null, reach the
        // default branch and fail the test.
        ZR_READ_AS(Bool, bool)
        ZR_READ_AS(Int, int64_t)
        ZR_READ_AS(UInt, uint64_t)
        ZR_READ_AS(Real, double)
        ZR_READ_AS(Vec2, math::Vec2)
        ZR_READ_AS(Vec3, math::Vec3)
        ZR_READ_AS(Vec4, math::Vec4)
        ZR_READ_AS(Pos2, math::Pos2)
        ZR_READ_AS(Pos3, math::Pos3)
        ZR_READ_AS(Quat, math::Quat)
        ZR_READ_AS(Rgba, math::Rgba)
        ZR_READ_AS(Mat3, math::Mat3)
        ZR_READ_AS(Mat4, math::Mat4)
        ZR_READ_AS(String, String)
#undef ZR_READ_AS
        default: ADD_FAILURE() << "no read conversion to " << attrTypeName(target); return false;
    }
}


// ---- Conversions ----

enum class How { Read, Store };

struct ConversionRow {
    // Read uses the read method for the target type; Store uses convertTo into an empty value of
    // the target type.
    How how;
    AttrValue source;
    AttrType target;
    AttrValue expected;  // for a failed read the neutral value; for a failed store the untouched target
    // The success flag the read or convertTo must return.
    bool ok;
    bool narrowing = false;  // stores only
};

// For stores, the target's type decides the result. 0.5 fills all four Rgba channels. A Vec4
// stored into Pos3 drops w without dividing. A Vec3 of 0-255 numbers goes into Rgba unscaled, with
// alpha 0. Real into Int or Bool narrows, while Int into UInt keeps the bits, so -1 becomes the
// maximum and no narrowing is reported. Mat3 into Mat4 appends a last row and column of 0, 0, 0,
// 1.
TEST_F(AttrValueTest, ConversionTable) {
    // A failed matrix read leaves the identity, so rows that expect failure compare against these.
    const math::Mat3 identity3 = math::Mat3::identity();
    const math::Mat4 identity4 = math::Mat4::identity();
    // For reads, -2.5 rounds to -3, away from zero. 2^63 still fits a UInt exactly. A Vec4 read as
    // Pos3 is divided by w: (2,4,6)/2 gives (1,2,3), and w = 0 gives NaN, +inf and -inf for 0, 1
    // and -1. A Pos3 gains w = 1, and a Vec3 or Vec2 gains w = 0. A scalar fills x, y and z. In
    // the colour rows, sources with a component above 1 are scaled by 1/255: vec3(255,128,0)
    // becomes (1, 128/255, 0, 1/255).
    const std::vector<ConversionRow> rows = {
        // Reals into integers: half away from zero; outside the range saturating, NaN 0.
        {How::Read, real(3.7), AttrType::Int, integer(4), true},
        {How::Read, real(-2.5), AttrType::Int, integer(-3), true},
        {How::Read, real(2.5), AttrType::UInt, uinteger(3), true},
        {How::Read, real(9223372036854775808.0), AttrType::UInt, uinteger(9223372036854775808ULL), true},
        {How::Read, real(kNaN), AttrType::Int, integer(0), true},
        {How::Read, real(kNaN), AttrType::UInt, uinteger(0), true},
        {How::Read, real(1e300), AttrType::Int, integer(kIntMax), true},
        {How::Read, real(-1e300), AttrType::Int, integer(kIntMin), true},
        {How::Read, real(1e300), AttrType::UInt, uinteger(kUIntMax), true},
        {How::Read, real(-1e300), AttrType::UInt, uinteger(0), true},
        {How::Read, real(kInf), AttrType::Int, integer(kIntMax), true},
        {How::Read, real(-3.7), AttrType::UInt, uinteger(0), true},
        {How::Read, real(3.7), AttrType::Bool, AttrValue(false), false},
        // Integers and booleans.
        {How::Read, uinteger(kUIntMax), AttrType::Int, integer(-1), true},
        {How::Read, integer(-1), AttrType::UInt, uinteger(kUIntMax), true},
        {How::Read, integer(5), AttrType::Bool, AttrValue(true), true},
        {How::Read, uinteger(0), AttrType::Bool, AttrValue(false), true},
        {How::Read, AttrValue(true), AttrType::Real, real(1.0), true},
        {How::Read, integer(-7), AttrType::Real, real(-7.0), true},
        {How::Read, AttrValue(true), AttrType::Vec3, vec3(0, 0, 0), false},
        // Vectors, points, quaternions.
        {How::Read, vec4(2, 4, 6, 2), AttrType::Pos3, pos3(1, 2, 3), true},
        {How::Read, vec4(2, 4, 6, 2), AttrType::Vec3, vec3(2, 4, 6), true},
        {How::Read, vec4(0, 1, -1, 0), AttrType::Pos3, pos3(kNaN, kInf, -kInf), true},
        {How::Read, pos3(1, 2, 3), AttrType::Quat, quat(1, 2, 3, 1), true},
        {How::Read, pos3(1, 2, 3), AttrType::Vec4, vec4(1, 2, 3, 1), true},
        {How::Read, vec3(1, 2, 3), AttrType::Vec4, vec4(1, 2, 3, 0), true},
        {How::Read, vec2(1, 2), AttrType::Vec3, vec3(1, 2, 0), true},
        {How::Read, vec2(1, 2), AttrType::Quat, quat(1, 2, 0, 1), true},
        {How::Read, pos2(1, 2), AttrType::Vec4, vec4(1, 2, 0, 0), true},
        {How::Read, rgba(0.1, 0.2, 0.3, 0.4), AttrType::Quat, quat(0.1, 0.2, 0.3, 1), true},
        {How::Read, real(0.5), AttrType::Vec2, vec2(0.5, 0.5), true},
        {How::Read, real(0.5), AttrType::Vec4, vec4(0.5, 0.5, 0.5, 0), true},
        {How::Read, real(0.5), AttrType::Quat, quat(0.5, 0.5, 0.5, 1), true},
        {How::Read, mat3({1, 2, 3, 4, 5, 6, 7, 8, 9}), AttrType::Vec3, vec3(0, 0, 0), false},
        {How::Read, vec3(1, 2, 3), AttrType::Real, real(0), false},
        // Colours: sources without their own alpha in 0-255 scale all four results, alpha too.
        {How::Read, vec3(255, 128, 0), AttrType::Rgba, rgba(255 * kByte, 128 * kByte, 0, kByte), true},
        {How::Read, vec3(1, 0.5, 0), AttrType::Rgba, rgba(1, 0.5, 0, 1), true},
        {How::Read, real(2), AttrType::Rgba, rgba(2 * kByte, 2 * kByte, 2 * kByte, kByte), true},
        {How::Read, quat(0, 0, 0, 2), AttrType::Rgba, rgba(0, 0, 0, 2 * kByte), true},
        {How::Read, rgba(2, 0, 0, 1), AttrType::Rgba, rgba(2, 0, 0, 1), true},
        {How::Read, text("x"), AttrType::Rgba, rgba(0, 0, 0, 1), false},
        // Matrices.
        {How::Read, mat4({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}), AttrType::Mat3,
         mat3({1, 2, 3, 5, 6, 7, 9, 10, 11}), true},
        {How::Read, mat3({1, 2, 3, 4, 5, 6, 7, 8, 9}), AttrType::Mat4,
         mat4({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1}), true},
        {How::Read, vec4(1, 2, 3, 4), AttrType::Mat4, AttrValue(identity4), false},
        {How::Read, real(1), AttrType::Mat3, AttrValue(identity3), false},
        // Texts.
        {How::Read, text("abc"), AttrType::String, text("abc"), true},
        {How::Read, real(1), AttrType::String, text(""), false},
        {How::Read, text("1"), AttrType::Real, real(0), false},
        {How::Read, AttrValue(AttrType::Node), AttrType::Bool, AttrValue(false), false},

        // Stores: the target's type decides; components in order, zeros beyond, no w or alpha of 1.
        {How::Store, real(0.5), AttrType::Rgba, rgba(0.5, 0.5, 0.5, 0.5), true},
        {How::Store, real(0.5), AttrType::Vec2, vec2(0.5, 0.5), true},
        {How::Store, AttrValue(true), AttrType::Real, real(1.0), true},
        {How::Store, real(1), AttrType::Bool, AttrValue(false), false},
        {How::Store, vec3(1, 2, 3), AttrType::Rgba, rgba(1, 2, 3, 0), true},
        {How::Store, pos3(1, 2, 3), AttrType::Quat, quat(1, 2, 3, 0), true},
        {How::Store, vec4(2, 4, 6, 2), AttrType::Pos3, pos3(2, 4, 6), true, true},
        {How::Store, vec3(255, 128, 0), AttrType::Rgba, rgba(255, 128, 0, 0), true},
        {How::Store, vec2(1, 2), AttrType::Vec4, vec4(1, 2, 0, 0), true},
        {How::Store, rgba(1, 2, 3, 4), AttrType::Vec2, vec2(1, 2), true, true},
        {How::Store, real(3.7), AttrType::Int, integer(4), true, true},
        {How::Store, real(-2.5), AttrType::Int, integer(-3), true, true},
        {How::Store, real(kNaN), AttrType::UInt, uinteger(0), true, true},
        {How::Store, real(1e300), AttrType::Int, integer(kIntMax), true, true},
        {How::Store, real(-1e300), AttrType::Int, integer(kIntMin), true, true},
        {How::Store, real(-1e300), AttrType::UInt, uinteger(0), true, true},
        {How::Store, integer(-1), AttrType::UInt, uinteger(kUIntMax), true},
        {How::Store, uinteger(kUIntMax), AttrType::Int, integer(-1), true},
        {How::Store, integer(2), AttrType::Bool, AttrValue(true), true, true},
        {How::Store, AttrValue(true), AttrType::UInt, uinteger(1), true},
        {How::Store, mat4({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}), AttrType::Mat3,
         mat3({1, 2, 3, 5, 6, 7, 9, 10, 11}), true, true},
        {How::Store, mat3({1, 2, 3, 4, 5, 6, 7, 8, 9}), AttrType::Mat4,
         mat4({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1}), true},
        {How::Store, text("s"), AttrType::Real, real(0), false},
        {How::Store, vec3(1, 2, 3), AttrType::Mat3, AttrValue(AttrType::Mat3), false},
        {How::Store, real(1), AttrType::String, AttrValue(AttrType::String), false},
        {How::Store, text("copied"), AttrType::String, text("copied"), true},
    };

    for (const ConversionRow& row : rows) {
        SCOPED_TRACE(std::string(row.how == How::Read ? "read " : "store ") + describe(row.source) + " as " +
                     attrTypeName(row.target));
        // The result starts as an empty value of the target type; a failed store must leave
        // exactly this, which is why the expected column for failed stores holds such a value.
        AttrValue result(row.target);
        // The flag starts as the opposite of the expected answer, so the check fails unless
        // convertTo actually writes it.
        bool narrowing = !row.narrowing;
        const bool ok = row.how == How::Read ? readAs(row.source, row.target, result)
                                             : row.source.convertTo(result, &narrowing);
        EXPECT_EQ(ok, row.ok);
        EXPECT_TRUE(sameValue(result, row.expected)) << "got " << describe(result);
        // readAs has no narrowing output, so only store rows check the flag.
        if (row.how == How::Store) {
            EXPECT_EQ(narrowing, row.narrowing);
        }
    }
}

TEST_F(AttrValueTest, CanConvertWithoutAValue) {
    struct Row {
        AttrType from, to;
        bool ok, narrowing;
    };
    // Node to Node and Null to Null are allowed. Int to Bool is allowed but narrowing, while Real
    // to Bool is refused. Vec3 to Pos2 and Quat to Pos3 narrow because components are dropped,
    // while Vec3 to Pos3 does not.
    const Row rows[] = {
        {AttrType::Mat4, AttrType::Mat3, true, true},      {AttrType::Vec2, AttrType::Vec4, true, false},
        {AttrType::String, AttrType::Real, false, false},  {AttrType::Real, AttrType::Bool, false, false},
        {AttrType::Int, AttrType::Bool, true, true},       {AttrType::Bool, AttrType::Int, true, false},
        {AttrType::Real, AttrType::UInt, true, true},      {AttrType::Real, AttrType::Rgba, true, false},
        {AttrType::Vec3, AttrType::Pos2, true, true},      {AttrType::Vec3, AttrType::Pos3, true, false},
        {AttrType::Quat, AttrType::Pos3, true, true},      {AttrType::Rgba, AttrType::Quat, true, false},
        {AttrType::Vec3, AttrType::Real, false, false},    {AttrType::Node, AttrType::Node, true, false},
        {AttrType::Array, AttrType::Object, false, false}, {AttrType::Null, AttrType::Null, true, false},
        {AttrType::Buffer, AttrType::String, false, false}, {AttrType::Mat3, AttrType::Vec3, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(attrTypeName(row.from)) + " to " + attrTypeName(row.to));
        // The flag starts inverted so the check proves canConvert writes it.
        bool narrowing = !row.narrowing;
        EXPECT_EQ(AttrValue::canConvert(row.from, row.to, &narrowing), row.ok);
        EXPECT_EQ(narrowing, row.narrowing);
        // Called again without a flag pointer, canConvert must give the same answer.
        EXPECT_EQ(AttrValue::canConvert(row.from, row.to), row.ok);
    }
}

TEST_F(AttrValueTest, FailedStoreLeavesTheTargetAsItWas) {
    AttrValue target = vec3(7, 8, 9);
    // Text has no conversion to Vec3, so the store fails and (7,8,9) must survive untouched.
    EXPECT_FALSE(text("x").convertTo(target));
    EXPECT_TRUE(sameValue(target, vec3(7, 8, 9)));
    // A successful store replaces every component, zeros beyond the source's own.
    EXPECT_TRUE(vec2(1, 2).convertTo(target));
    EXPECT_TRUE(sameValue(target, vec3(1, 2, 0)));
}

// ---- Texts ----

TEST_F(AttrValueTest, DisplayTextAndLiteral) {
    const unsigned char bytes[] = {1, 2, 3};
    const float floats[] = {1.0f, 2.5f};
    // An Array with an element type but no elements displays its type and count, and its literal
    // is empty.
    AttrValue array(AttrType::Array);
    array.setArrayType(AttrType::Real);

    struct Row {
        AttrValue value;
        const char* display;
        const char* literal;
    };
    // The display rounds to 12 decimals, while the literal keeps the exact value and marks reals
    // with "f" and UInts with "u". The colour display shows only r, g and b on a 0-255 scale. An
    // empty Node value shows "null". A buffer literal gives the element type, the count and the
    // values. An unknown type displays "Unknown attr type" and has an empty literal.
    const std::vector<Row> rows = {
        {AttrValue(), "null", "null"},
        {AttrValue(true), "true", "true"},
        {integer(-42), "-42", "-42"},
        {uinteger(7), "7", "7u"},
        {real(1), "1", "1f"},
        {real(2.5), "2.5", "2.5f"},
        {real(-0.125), "-0.125", "-0.125f"},
        // More than 12 decimals: the display rounds, the literal keeps the exact value.
        {real(1e-20), "0", "1e-20f"},
        {real(0.1 + 0.2), "0.3", "0.30000000000000004f"},
        {real(1.0 / 3.0), "0.333333333333", "0.3333333333333333f"},
        // Non-finite reals carry their sign in scene text: a number there starts with a sign or a digit.
        {real(kInf), "inf", "+inf"},
        {vec2(0.5, 1), "0.5,1", "vec2(0.5 1)"},
        {vec3(1, 2.5, 3), "1,2.5,3", "vec3(1 2.5 3)"},
        // Components, like scalars, keep their exact value in the literal.
        {pos3(-1, 0, 1e-13), "-1,0,0", "pos3(-1 0 1e-13)"},
        {quat(0, 0, 0, 1), "0,0,0,1", "quat(0 0 0 1)"},
        {rgba(1, 0, 0, 1), "255,0,0", "rgba(1 0 0 1)"},
        // 127.5 rounds to 128; 510 and -128 print their low 8 bits.
        {rgba(0.5, 2, -0.5, 0), "128,254,128", "rgba(0.5 2 -0.5 0)"},
        {AttrValue(math::Mat3::identity()), "1,0,0,0,1,0,0,0,1", "mat3(1 0 0 0 1 0 0 0 1)"},
        {text("a\"b\\c"), "a\"b\\c", "\"a\\\"b\\\\c\""},
        // Bytes that are not UTF-8 are escaped; valid UTF-8 stays as it is.
        {text("caf\xc3\xa9 \xff"), "caf\xc3\xa9 \xff", "\"caf\xc3\xa9 \\xFF\""},
        {text(""), "", "\"\""},
        {AttrValue(AttrType::Node), "null", "null"},
        {AttrValue(zr::BufRef{const_cast<float*>(floats), zr::DataType::Float, 2}), "Buffer(type=Float, count=2)",
         "float[2]{1 2.5}"},
        {AttrValue(AttrType::Buffer), "Buffer(type=Null, count=0)", "null[0]{}"},
        {array, "Array(type=Real, count=0)", ""},
        {AttrValue(AttrType::Object), "Object(inputs=0)", ""},
        {AttrValue(AttrType(99)), "Unknown attr type", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.display);
        EXPECT_EQ(bytesOf(row.value.toString()), row.display);
        EXPECT_EQ(bytesOf(row.value.toLiteral()), row.literal);
        // The writer's form: the same literal, after what the text held.
        zr::StringIO appended("x = ");
        // appendLiteral adds the literal after what the StringIO already holds instead of
        // replacing it.
        row.value.appendLiteral(appended);
        EXPECT_EQ(std::string(appended.buf(), appended.len()), std::string("x = ") + row.literal);
    }

    // A byte buffer's literal carries its compressed block, which decodes to the bytes.
    const AttrValue buffer(zr::BufRef{const_cast<unsigned char*>(bytes), zr::DataType::Byte, 3});
    EXPECT_EQ(bytesOf(buffer.toString()), "Buffer(type=Byte, count=3)");
    const std::string literal = bytesOf(buffer.toLiteral());
    // Only the prefix is fixed; after it comes the compressed block.
    ASSERT_EQ(literal.rfind("byte[3]{.1.3.", 0), 0u) << literal;
    ASSERT_EQ(literal.back(), '}');
    String error;
    // substr(8, size - 9) strips the eight characters of "byte[3]{" and the closing brace, which
    // leaves exactly the block for zr::decompress.
    const auto decoded = zr::decompress(String(literal.substr(8, literal.size() - 9).c_str()), error);
    EXPECT_TRUE(error.isEmpty()) << bytesOf(error);
    ASSERT_EQ(decoded.size, 3u);
    EXPECT_EQ(std::memcmp(decoded.data, bytes, 3), 0);
}

TEST_F(AttrValueTest, RealLiteralsReadBackExactly) {
    const double values[] = {1e-20, 0.1 + 0.2, 1.0 / 3.0, -1e-300, 5e-324, DBL_MAX, -DBL_MAX, 1e300,
                             123456.789, 2.0 / 3.0 * 1e7, -0.0, 0.0, 1.0, 3.14159265358979};
    for (double x : values) {
        const String literal = real(x).toLiteral();
        SCOPED_TRACE(bytesOf(literal));
        ASSERT_TRUE(literal.endsWith("f"));
        double back = 1.0;
        // The trailing "f" is stripped and the rest is parsed back into a double, whose start
        // value of 1.0 shows the parse really wrote it.
        ASSERT_TRUE(literal.left(literal.len() - 1).parse(back));
        // The bits are compared rather than the values, so -0.0 must come back as -0.0 and 5e-324
        // must come back unchanged.
        EXPECT_EQ(std::memcmp(&back, &x, sizeof x), 0) << back;
    }
    // Values that 12 decimals hold exactly keep the display form.
    for (double x : {1.0, 0.5, -2.25, 0.001, 123.456, 1e6})
        EXPECT_EQ(real(x).toLiteral(), String::format(x) + "f");
}

TEST_F(AttrValueTest, ComponentTextAndTypeNames) {
    // math::toString separates components with single spaces, matrices in component order, and a
    // null array of zero length gives empty text.
    EXPECT_EQ(bytesOf(math::toString(math::Vec3{1, 2.5, -3})), "1 2.5 -3");
    EXPECT_EQ(bytesOf(math::toString(math::Mat4::identity())), "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1");
    EXPECT_EQ(bytesOf(math::toString(nullptr, 0)), "");
    EXPECT_STREQ(attrTypeName(AttrType::Null), "Null");
    EXPECT_STREQ(attrTypeName(AttrType::UInt), "UInt");
    EXPECT_STREQ(attrTypeName(AttrType::Object), "Object");
    // attrTypeName answers "<unknown>" for a type it does not know, unlike the display text.
    EXPECT_STREQ(attrTypeName(AttrType(19)), "<unknown>");
    EXPECT_EQ(zr::dataTypeSize(zr::DataType::Null), 8u);
    // Vec3f is three 4-byte floats, 12 bytes, and Mat4d is sixteen 8-byte doubles, 128 bytes. An
    // unknown DataType has size 0.
    EXPECT_EQ(zr::dataTypeSize(zr::DataType::Vec3f), 12u);
    EXPECT_EQ(zr::dataTypeSize(zr::DataType::Mat4d), 128u);
    EXPECT_EQ(zr::dataTypeSize(zr::DataType::Xformf), 40u);
    EXPECT_EQ(zr::dataTypeSize(zr::DataType::Obbd), 152u);
    EXPECT_EQ(zr::dataTypeSize(zr::DataType(60)), 0u);
}

// ---- Hash ----

TEST_F(AttrValueTest, EqualValuesHashEqualAndDifferentOnesDiffer) {
    // The values include integer(3) alongside uinteger(3), integer(-50) alongside real(-50.0), and
    // each Vec3 alongside a Pos3 of the same numbers, so the type must be part of every hash.
    std::vector<AttrValue> values;
    for (int64_t i = -200; i < 200; ++i) values.push_back(integer(i));
    for (uint64_t i = 0; i < 200; ++i) values.push_back(uinteger(i * 977 + 3));
    for (int i = 0; i < 400; ++i) values.push_back(real(i * 0.37 - 50));
    for (int i = 0; i < 100; ++i) {
        values.push_back(vec2(i, -i));
        values.push_back(vec3(i, 0.5, i * 2));
        values.push_back(pos3(i, 0.5, i * 2));  // the same numbers as the Vec3, another type
        values.push_back(rgba(i / 100.0, 0, 1, 1));
        values.push_back(text(("name" + std::to_string(i)).c_str()));
        const unsigned char bytes[2] = {static_cast<unsigned char>(i), 7};
        values.push_back(AttrValue(zr::BufRef{const_cast<unsigned char*>(bytes), zr::DataType::Byte, 2}));
    }
    values.push_back(AttrValue(true));
    values.push_back(AttrValue(false));
    values.push_back(AttrValue());
    values.push_back(text(""));
    values.push_back(AttrValue(AttrType::Node));
    values.push_back(AttrValue(math::Mat3::identity()));
    values.push_back(AttrValue(math::Mat4::identity()));

    const StringVector none;
    std::set<uint64_t> seen;
    for (const AttrValue& v : values) {
        const uint64_t h = v.hash(none);
        // A copy hashes the same as the original, so the hash depends only on content, never on
        // the address of the text or buffer.
        EXPECT_EQ(AttrValue(v).hash(none), h) << describe(v);
        // insert returns false for a hash already seen, which marks a collision.
        EXPECT_TRUE(seen.insert(h).second) << "collision at " << describe(v);
    }
}

TEST_F(AttrValueTest, HashSeedsAndBufferLayout) {
    const StringVector none;
    // A value with nothing to add hashes to the seed of its type number alone.
    EXPECT_EQ(AttrValue(AttrType::Node).hash(none), String("15").hash());
    EXPECT_EQ(AttrValue().hash(none), String("0").hash());
    EXPECT_EQ(AttrValue(AttrType(77)).hash(none), String("77").hash());
    // A buffer hashes its layout as well as its bytes: a byte and a char of the same value differ.
    const unsigned char one = 1;
    const AttrValue asByte(zr::BufRef{const_cast<unsigned char*>(&one), zr::DataType::Byte, 1});
    const AttrValue asChar(zr::BufRef{const_cast<unsigned char*>(&one), zr::DataType::Char, 1});
    // The one byte has the same value in both; only the DataType differs.
    EXPECT_NE(asByte.hash(none), asChar.hash(none));
}

TEST_F(AttrValueTest, NodeValuesShowAndHashTheirNode) {
    auto* a = new NamedNode(String("lamp"), 111);
    auto* b = new NamedNode(String("lamp"), 222);  // the same id, another content
    const AttrValue va(static_cast<zr::kesto_sdk::interfaces::INode*>(a));
    const AttrValue vb(static_cast<zr::kesto_sdk::interfaces::INode*>(b));
    // Both the display text and the literal of a node value are the node's name.
    EXPECT_EQ(bytesOf(va.toString()), "lamp");
    EXPECT_EQ(bytesOf(va.toLiteral()), "lamp");

    // Without a skip list a node value hashes the node's id; with one, the node's own hash.
    const StringVector none;
    // a and b share their name but differ in the number they were built with, and without a skip
    // list they hash alike.
    EXPECT_EQ(va.hash(none), vb.hash(none));
    // A value holding a node hashes differently from an empty Node value.
    EXPECT_NE(va.hash(none), AttrValue(AttrType::Node).hash(none));
    const StringVector skip{String("name")};
    // With a skip list the node's own hash is used, which covers the differing content.
    EXPECT_NE(va.hash(skip), vb.hash(skip));
    // lastSkip records the list the node's hash received, which shows it was passed through
    // unchanged.
    ASSERT_EQ(a->lastSkip.size(), 1u);
    EXPECT_EQ(bytesOf(a->lastSkip[0]), "name");
}

// An Array or Object value holding new fake inputs with the given hashes.
AttrValue listOf(AttrType type, std::initializer_list<uint64_t> hashes) {
    using zr::kesto_sdk::interfaces::IInput;
    // The extra byte keeps the allocation size above zero even for an empty list.
    auto** items = static_cast<IInput**>(std::malloc(hashes.size() * sizeof(void*) + 1));
    uint64_t n = 0;
    for (uint64_t h : hashes) {
        // Each input gets one reference here, which adoptList takes over together with the array.
        items[n] = new HashedInput(h);
        items[n++]->incRef();
    }
    AttrValue v(type);
    // Count and capacity are both n; Real is the element type given to adoptList.
    v.adoptList(items, n, n, AttrType::Real);
    return v;
}

TEST_F(AttrValueTest, ListsHashTheirElementsInOrder) {
    const StringVector none;
    const uint64_t empty = listOf(AttrType::Array, {}).hash(none);
    // Inputs that hash to 0 are skipped, so {0, 0} hashes like the empty list and {1, 0, 2} like
    // {1, 2}.
    EXPECT_EQ(listOf(AttrType::Array, {0, 0}).hash(none), empty);  // elements left out of hashing
    EXPECT_NE(listOf(AttrType::Array, {1}).hash(none), empty);
    // Order counts: {1, 2} and {2, 1} hash differently.
    EXPECT_NE(listOf(AttrType::Array, {1, 2}).hash(none), listOf(AttrType::Array, {2, 1}).hash(none));
    EXPECT_EQ(listOf(AttrType::Array, {1, 0, 2}).hash(none), listOf(AttrType::Array, {1, 2}).hash(none));
    // The type seed keeps an Object apart from an Array with the same elements.
    EXPECT_NE(listOf(AttrType::Object, {1, 2}).hash(none), listOf(AttrType::Array, {1, 2}).hash(none));

    // The skip list reaches every element as it was given.
    const AttrValue object = listOf(AttrType::Object, {5, 6});
    const StringVector skip{String("name")};
    // The hash itself is not checked; only that each element received the skip list.
    object.hash(skip);
    for (uint64_t i = 0; i < 2; ++i) {
        const auto* input = static_cast<const HashedInput*>(object.list().items[i]);
        ASSERT_EQ(input->lastSkip.size(), 1u);
        EXPECT_EQ(bytesOf(input->lastSkip[0]), "name");
    }
}

// ---- Ownership ----

TEST_F(AttrValueTest, ClearKeepsTheTypeAndZeroesThePayload) {
    AttrValue v = vec3(1, 2, 3);
    // clear keeps Vec3 as the type and zeroes the three components.
    v.clear();
    EXPECT_TRUE(sameValue(v, vec3(0, 0, 0)));

    AttrValue s = text("abc");
    s.clear();
    EXPECT_EQ(s.type(), AttrType::String);
    // A cleared String reads as empty text, not as a null pointer.
    EXPECT_STREQ(s.text(), "");

    // reset changes the type as well as zeroing, so the former Vec3 reads as an all-zero Quat.
    v.reset(AttrType::Quat);
    EXPECT_TRUE(sameValue(v, quat(0, 0, 0, 0)));
}

TEST_F(AttrValueTest, StringsOwnTheirText) {
    AttrValue s(AttrType::String);
    // Setting empty text still leaves a real "" buffer, which displays as nothing and writes as a
    // pair of quotes.
    EXPECT_TRUE(s.setString(String("")));
    EXPECT_STREQ(s.text(), "");
    EXPECT_EQ(bytesOf(s.toString()), "");
    EXPECT_EQ(bytesOf(s.toLiteral()), "\"\"");

    String source("shared?");
    EXPECT_TRUE(s.setString(source));
    EXPECT_NE(s.text(), source.buf());  // a copy of its own
    AttrValue copy = s;
    // A copy gets its own text buffer, so freeing one leaves the other readable.
    EXPECT_NE(copy.text(), s.text());
    EXPECT_STREQ(copy.text(), "shared?");
    EXPECT_TRUE(s.freeString());
    EXPECT_STREQ(copy.text(), "shared?");

    AttrValue notText = real(1);
    // A non-String value refuses both calls and keeps its 1.0.
    EXPECT_FALSE(notText.setString(String("x")));
    EXPECT_FALSE(notText.freeString());
    EXPECT_TRUE(sameValue(notText, real(1)));
}

TEST_F(AttrValueTest, NodeValuesHoldOneReference) {
    auto* node = new NamedNode(String("n1"));
    node->incRef();  // the test's own reference
    {
        // The value adds one reference on top of the test's own.
        AttrValue v(node);
        EXPECT_EQ(node->refs(), 2);
        AttrValue copy = v;
        EXPECT_EQ(node->refs(), 3);
        AttrValue moved = std::move(copy);
        // A move hands over the reference without adding one, and leaves the source an empty Node
        // value rather than a Null one.
        EXPECT_EQ(node->refs(), 3);
        EXPECT_EQ(copy.node(), nullptr);
        EXPECT_EQ(copy.type(), AttrType::Node);
        v.clear();  // releases exactly one reference
        EXPECT_EQ(node->refs(), 2);
        EXPECT_EQ(v.type(), AttrType::Node);

        // Storing an equal type copies: the target takes its own reference.
        AttrValue target(AttrType::Node);
        EXPECT_TRUE(moved.convertTo(target));
        EXPECT_EQ(node->refs(), 3);

        // Handing a reference over and taking it back.
        node->incRef();
        // adoptNode takes over the reference the caller just added rather than adding another, and
        // v was empty after clear, so nothing was released.
        EXPECT_TRUE(v.adoptNode(node));
        EXPECT_EQ(node->refs(), 4);
        // releaseNode hands the reference back without decrementing; the caller owns it and must
        // decRef it, as the next line does.
        EXPECT_EQ(v.releaseNode(), node);
        EXPECT_EQ(node->refs(), 4);
        node->decRef();
        // A Real value refuses the node and takes no reference.
        EXPECT_FALSE(real(0).setNode(node));
        EXPECT_EQ(node->refs(), 3);
    }
    // At the end of the scope, moved and target each give up their reference, and v and copy hold
    // none, so only the test's own remains: 3 - 2 = 1.
    EXPECT_EQ(node->refs(), 1);
    node->decRef();
}

TEST_F(AttrValueTest, ListValuesHoldOneReferencePerElement) {
    // There is room for four pointers and three are used, so capacity and count can be told apart.
    auto** items = static_cast<zr::kesto_sdk::interfaces::IInput**>(std::malloc(4 * sizeof(void*)));
    HashedInput* inputs[3];
    for (int i = 0; i < 3; ++i) {
        inputs[i] = new HashedInput(uint64_t(i + 1));
        inputs[i]->incRef();  // the list's reference
        items[i] = inputs[i];
    }
    AttrValue array(AttrType::Array);
    EXPECT_TRUE(array.adoptList(items, 3, 4, AttrType::Vec3));
    EXPECT_EQ(array.list().count, 3u);
    // bytes reports the capacity in bytes, four pointers, not the three that are used.
    EXPECT_EQ(array.list().bytes, 4 * sizeof(void*));
    EXPECT_EQ(array.arrayType(), AttrType::Vec3);
    EXPECT_EQ(bytesOf(array.toString()), "Array(type=Vec3, count=3)");
    {
        AttrValue copy = array;
        // A copy builds its own item array and adds one reference per element, taking each from 1
        // to 2 until it goes.
        EXPECT_NE(copy.list().items, array.list().items);
        for (HashedInput* input : inputs) EXPECT_EQ(input->refs(), 2);
    }
    for (HashedInput* input : inputs) EXPECT_EQ(input->refs(), 1);

    // Released: the caller holds the list and its references.
    const AttrValue::List taken = array.releaseList();
    EXPECT_EQ(taken.count, 3u);
    EXPECT_EQ(array.list().count, 0u);
    EXPECT_EQ(array.arrayType(), AttrType::Vec3);
    // Adopting them back puts the references in the value's keeping again, so the clear below
    // drops them.
    EXPECT_TRUE(array.adoptList(taken.items, taken.count, taken.count, AttrType::Vec3));

    AttrValue object(AttrType::Object);
    // Only an Array takes an element type; an Object refuses one.
    EXPECT_FALSE(object.setArrayType(AttrType::Real));
    EXPECT_FALSE(real(0).adoptList(nullptr, 0, 0, AttrType::Null));
    array.clear();  // releases every element: the fakes go
    EXPECT_EQ(array.list().count, 0u);
}

TEST_F(AttrValueTest, AppendingToAListTakesTheReferenceAndGrowsByDoubling) {
    // Capacity after each append, from an empty list: 4 at first, then twice as many.
    const uint64_t capacities[] = {4, 4, 4, 4, 8, 8, 8, 8, 16};
    for (AttrType type : {AttrType::Array, AttrType::Object}) {
        SCOPED_TRACE(attrTypeName(type));
        AttrValue list(type);
        std::vector<HashedInput*> inputs;
        for (uint64_t i = 0; i < std::size(capacities); ++i) {
            auto* input = new HashedInput(i + 1);
            input->incRef();  // handed to the list
            inputs.push_back(input);
            ASSERT_TRUE(list.appendToList(input));
            EXPECT_EQ(list.list().count, i + 1);
            EXPECT_EQ(list.list().bytes, capacities[i] * sizeof(void*));
        }
        for (uint64_t i = 0; i < inputs.size(); ++i) {
            EXPECT_EQ(list.list().items[i], inputs[i]);
            // Each reference was handed over, so the list keeps the count at 1 instead of adding
            // its own.
            EXPECT_EQ(inputs[i]->refs(), 1);
        }
        list.clear();  // releases every element: the fakes go
    }
    auto* stray = new HashedInput(1);
    stray->incRef();
    // A non-list refuses the append and leaves the reference with the caller, who must release it.
    EXPECT_FALSE(real(0).appendToList(stray));  // not a list: the reference stays the caller's
    EXPECT_EQ(stray->refs(), 1);
    stray->decRef();
}

TEST_F(AttrValueTest, BuffersOwnAPackedCopy) {
    // Every other float of a strided view.
    float strided[6] = {1, 0, 2, 0, 3, 0};
    // A stride of two floats picks 1, 2 and 3 out of the six floats; the value packs them into 12
    // contiguous bytes.
    AttrValue buffer(zr::BufRef{strided, zr::DataType::Float, 3, 2 * sizeof(float)});
    const AttrValue::Buffer b = buffer.buffer();
    ASSERT_NE(b.data, nullptr);
    EXPECT_EQ(b.count, 3u);
    EXPECT_EQ(b.bytes, 12u);
    EXPECT_EQ(b.type, zr::DataType::Float);
    EXPECT_EQ(static_cast<float*>(b.data)[2], 3.0f);
    EXPECT_EQ(bytesOf(buffer.toLiteral()), "float[3]{1 2 3}");

    const zr::BufRef view = buffer.bufferView();
    EXPECT_EQ(view.ptr, b.data);
    // The view's stride is 4 because the storage is packed, and it does not take ownership because
    // the value keeps the storage.
    EXPECT_EQ(view.stride, 4u);
    EXPECT_FALSE(view.takeOwnership);

    AttrValue copy = buffer;
    // A copy has its own storage but hashes the same, since the hash reads the bytes and the
    // layout.
    EXPECT_NE(copy.buffer().data, b.data);
    EXPECT_EQ(copy.hash(StringVector()), buffer.hash(StringVector()));

    // Storage handed over and back.
    AttrValue::Buffer taken = buffer.releaseBuffer();
    EXPECT_EQ(taken.data, b.data);
    EXPECT_EQ(buffer.buffer().data, nullptr);
    EXPECT_EQ(buffer.bufferType(), zr::DataType::Float);
    EXPECT_TRUE(buffer.adoptBuffer(taken.data, taken.count, taken.type));
    // After adoption the size is recomputed from count and type: 3 floats of 4 bytes is 12.
    EXPECT_EQ(buffer.buffer().bytes, 12u);

    // An invalid view leaves an empty buffer of its type; other value types refuse.
    EXPECT_TRUE(buffer.setBuffer(zr::BufRef{nullptr, zr::DataType::Vec3f, 5}));
    EXPECT_EQ(buffer.buffer().data, nullptr);
    EXPECT_EQ(buffer.buffer().count, 0u);
    EXPECT_EQ(buffer.bufferType(), zr::DataType::Vec3f);
    EXPECT_FALSE(real(0).setBuffer(view));
    EXPECT_FALSE(real(0).adoptBuffer(nullptr, 0, zr::DataType::Byte));
}

TEST_F(AttrValueTest, AssignmentReplacesAndReleases) {
    const int fakes = fakesAlive();
    auto* node = new NamedNode(String("n"));
    AttrValue a(node);
    EXPECT_EQ(node->refs(), 1);
    AttrValue& alias = a;
    // Assigning a value to itself through an alias must not release the node's only reference.
    a = alias;
    EXPECT_EQ(node->refs(), 1);
    // The Real replaces the node and drops its only reference, so the fake is destroyed and the
    // live count returns to where it began.
    a = real(2);  // the node's only reference goes
    EXPECT_EQ(fakesAlive(), fakes);
    EXPECT_TRUE(sameValue(a, real(2)));
    AttrValue s = text("t");
    a = std::move(s);
    EXPECT_STREQ(a.text(), "t");
    // The moved-from String reads as empty text.
    EXPECT_STREQ(s.text(), "");
}

TEST_F(AttrValueTest, MatricesKeepTheirComponentsInABlockOfTheirOwn) {
    math::Mat4 m = math::Mat4::neutral();
    math::components(m)[3] = 7.0;
    AttrValue a(m);
    const AttrValue zero4(AttrType::Mat4);
    AttrValue copy = a;
    // A copy gets its own block of sixteen components with the same contents.
    EXPECT_NE(copy.components(), a.components());
    EXPECT_TRUE(sameValue(copy, a));
    // The 7 written into component 3 is kept, and the last component still holds the neutral
    // matrix's 1.
    EXPECT_EQ(a.doubles()[3], 7.0);
    EXPECT_EQ(a.doubles()[15], 1.0);

    // A move hands the block over; the source reads as an all-zero matrix of its type.
    const double* block = a.components();
    AttrValue moved = std::move(a);
    EXPECT_EQ(moved.components(), block);
    EXPECT_EQ(a.type(), AttrType::Mat4);
    // The moved-from Mat4 keeps its type but reads as all zeros, not as the identity.
    EXPECT_TRUE(sameValue(a, zero4));
    math::Mat4 back;
    EXPECT_TRUE(a.readMat4(back));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(math::components(back)[i], 0.0) << i;
    // Assignment gives a from-nothing matrix a new block of its own.
    a = copy;  // storage again, a block of its own
    EXPECT_TRUE(sameValue(a, copy));
    EXPECT_NE(a.components(), copy.components());

    // Mat4 into Mat3 and back: the upper-left block, zeros past the ninth component.
    AttrValue m3(AttrType::Mat3);
    // The Mat3 keeps the upper-left 3x3; the 7 sat in component 3, outside that block, so the
    // result is the neutral Mat3.
    EXPECT_TRUE(moved.convertTo(m3));
    const double* c = m3.doubles();
    EXPECT_EQ(c[0], 1.0);
    EXPECT_EQ(c[8], 1.0);
    for (int i = 9; i < 16; ++i) EXPECT_EQ(c[i], 0.0) << i;
    EXPECT_EQ(bytesOf(m3.toString()), bytesOf(AttrValue(math::Mat3::neutral()).toString()));
    AttrValue m4(AttrType::Mat4);
    EXPECT_TRUE(m3.convertTo(m4));
    // Widened again to Mat4 with a last row and column of 0, 0, 0, 1, it equals the neutral Mat4,
    // because the 7 was lost on the way down.
    EXPECT_TRUE(sameValue(m4, AttrValue(math::Mat4::neutral())));

    moved.clear();
    EXPECT_TRUE(sameValue(moved, zero4));
    // reset to Vec3 drops the matrix block, and the value reads as a zero vector.
    moved.reset(AttrType::Vec3);
    EXPECT_TRUE(sameValue(moved, vec3(0, 0, 0)));

    // Other kinds answer their components padded with zeros to sixteen, each call its own copy.
    const AttrValue v = vec3(1, 2, 3);
    // For a non-matrix value, doubles answers a sixteen-number copy padded with zeros.
    const double* first = v.doubles();
    // copy still holds the 7 written into component 3.
    const double* second = copy.doubles();
    EXPECT_EQ(first[2], 3.0);
    for (int i = 3; i < 16; ++i) EXPECT_EQ(first[i], 0.0) << i;
    EXPECT_EQ(second[3], 7.0);
    // components answers the value's own numbers for a Vec3 too.
    EXPECT_EQ(v.components()[1], 2.0);
}

// Numbers written over a value in place read as the value made from them: a matrix gets its block
// when it had none, and zeros stay past a Mat3's ninth component; the other types take nothing.
TEST_F(AttrValueTest, ComponentsOverwriteNumbersInPlace) {
    struct Row {
        AttrType type;
        int components;  // 0: the type takes none
    };
    const Row rows[] = {{AttrType::Real, 1}, {AttrType::Vec2, 2},  {AttrType::Vec3, 3},  {AttrType::Vec4, 4},
                        {AttrType::Pos2, 2}, {AttrType::Pos3, 3},  {AttrType::Quat, 4},  {AttrType::Rgba, 4},
                        {AttrType::Mat3, 9}, {AttrType::Mat4, 16}, {AttrType::Null, 0},  {AttrType::Bool, 0},
                        {AttrType::Int, 0},  {AttrType::UInt, 0},  {AttrType::String, 0}, {AttrType::Node, 0}};
    // The file's numbers at an odd address, as a record holds them.
    unsigned char bytes[1 + 16 * sizeof(double)];
    for (int i = 0; i < 16; ++i) {
        // Every slot holds i + 0.5 except slot 1, which holds -0.0; that slot can only pass the
        // bit comparison if the sign is kept.
        const double d = i == 1 ? -0.0 : 0.5 + i;
        std::memcpy(bytes + 1 + i * sizeof(double), &d, sizeof d);
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(attrTypeName(row.type));
        // Each type is run twice, once from an empty value and once after a first overwrite, so a
        // matrix is tested both with a block and without one.
        for (bool heldBefore : {false, true}) {
            AttrValue value(row.type);
            if (heldBefore && row.components) {
                const double nines[16] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
                // Nines are written first so that the second overwrite must replace every number,
                // not only add to them.
                ASSERT_TRUE(value.overwriteComponents(nines));
            }
            const AttrValue before = value;
            // The source pointer is one byte past the start of the array, so overwriteComponents
            // must read it without assuming alignment. Only the types that take components report
            // success.
            EXPECT_EQ(value.overwriteComponents(bytes + 1), row.components > 0);
            EXPECT_EQ(value.type(), row.type);
            if (!row.components) {
                // Types that take no components stay exactly as they were.
                EXPECT_TRUE(sameValue(value, before));
                continue;
            }
            const double* doubles = value.doubles();
            // To the bit: -0 stays -0.
            EXPECT_EQ(std::memcmp(doubles, bytes + 1, sizeof(double) * size_t(row.components)), 0);
            // Past the type's own count the numbers read as zero, so even after the nines a Mat3
            // holds zeros from its tenth component on.
            for (int i = row.components; i < 16; ++i) EXPECT_EQ(doubles[i], 0.0) << i;
        }
    }
}

}  // namespace
