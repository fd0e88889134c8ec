// Write, read into a new scene, write again: the two texts are the same and so are the scenes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "kesto_sdk/formats/KsaFixture.h"

namespace zr::kesto_sdk::test {
namespace {

// NaN and infinity are among the reals the text form must carry; fill negates both to get -nan and
// -inf as well.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Two elements of `type` whose components are awkward values of their component type.
std::vector<unsigned char> awkwardElements(DataType type) {
    // Components for two elements, each width bytes; for example a three-component type gives 6
    // components and 6*width bytes.
    const uint64_t components = dataTypeElemCount(type) * 2;
    const uint64_t width = dataTypeElemSize(type);
    std::vector<unsigned char> bytes(components * width);
    for (uint64_t i = 0; i < components; ++i) {
        unsigned char* p = bytes.data() + i * width;
        // Cycles on the component index: 0 gives 1/3, 1 gives 0.1+0.2, 2 gives -1e-20, 3 gives
        // infinity, 4 gives 7.0, and 5 starts over. This mixes values with no short exact decimal
        // form, a tiny negative and an infinity.
        const double real = i % 5 == 0 ? 1.0 / 3.0 : i % 5 == 1 ? 0.1 + 0.2 : i % 5 == 2 ? -1e-20 : i % 5 == 3 ? kInf : 7.0;
        switch (dataTypeElemType(type)) {
            case DataType::Float: {
                // Float components take the double narrowed to float, so 1/3 becomes its nearest
                // float and infinity stays infinity.
                const float f = float(real);
                std::memcpy(p, &f, 4);
                break;
            }
            case DataType::Double: std::memcpy(p, &real, 8); break;
            // Bool components alternate 0 and 1 by index and set only the first byte; any further
            // bytes of the slot stay zero from the vector's construction.
            case DataType::Bool: p[0] = i % 2; break;
            default: {
                // Every other component type gets the first width bytes of the constant times i+1,
                // so neighbouring components hold different bit patterns at every width.
                const uint64_t bits = 0x9E3779B97F4A7C15ull * (i + 1);
                std::memcpy(p, &bits, width);
            }
        }
    }
    return bytes;
}

/// A scene that holds every kind of content the text form carries.
void fill(Scene& scene) {
    // The text has forward names: n2 connects to n.outValue, and x.children names later before
    // later is declared. It also has null array elements, and sparse indices such as steps[1] and
    // channels[1] that make the earlier elements on the way. ASSERT_TRUE returns from fill alone;
    // the test then catches the failure through its check that errors() is empty.
    ASSERT_TRUE(impl::parseKsa(implOf(scene), String(
        "number n;\n"
        "number n2;\n"
        "n2.value |= n.outValue;\n"
        "n.value = 2.5f;\n"
        "xform x;\n"
        "xform y;\n"
        "x.children[*] = y;\n"
        "x.children[*] = null;\n"
        "x.children[*] = later;\n"
        "x.steps[1].time = 0.5f;\n"
        "x.steps[1].xform = mat4(1 0 0 0 0 1 0 0 0 0 1 0 0.1 0.2 0.3 1);\n"
        "x.materials[0].indices = uint32[2]{4 9};\n"
        "x.extra = 3;\n"
        "x.visibility = \"hidden\";\n"
        "mesh m;\n"
        "m.steps[0].points = pos3f[2]{0 0 0 1 0.1 1e-20};\n"
        "m.polygons = vec4u[1]{0 1 1 1};\n"
        "m.channels[1] = \"\";\n"
        "holder h;\n"
        "h.other = y;\n"
        "h.plainBytes = rgba8[2]{1 2 3 4 250 251 252 253};\n"
        "h.plainChars = char[3]{-1 0 1};\n"
        "h.o.m = 5;\n"
        "h.o.s = \"x\";\n"
        "h.o.inner.k = 1.5f;\n"
        "h.objs[0].v = 1;\n"
        "h.objs[1].v = 0;\n"
        "h.ints[0] = 1;\n"
        "h.ints[1] = 0;\n"
        "h.nodes[*] = null;\n"
        "h.nodes[*] = n;\n"
        "xform later;\n"
        "later.material = y;\n")));
    // Inputs set through the API after parsing, so the first text holds these values as the writer
    // prints them.
    Node h = scene.findNode("h");
    h.createInput("b", AttrType::Bool) = true;
    h.createInput("i", AttrType::Int) = int64_t(-7);
    h.createInput("zero", AttrType::Int) = int64_t(0);
    // The largest uint64 checks that an unsigned literal is neither cut short nor read back as
    // signed.
    h.createInput("u", AttrType::UInt) = uint64_t(18446744073709551615ull);
    // Stored as r0..r10 by position: r0 is 0.1+0.2, r1 is 1e-20, r3 the smallest subnormal and r4
    // NaN, which the test checks after reading. The list also has -nan, both infinities and
    // negative zero.
    const double reals[] = {0.1 + 0.2, 1e-20, 1.0 / 3.0, 5e-324, kNaN, -kNaN, kInf, -kInf, -0.0, 1e300, 123456.75};
    for (size_t i = 0; i < std::size(reals); ++i)
        h.createInput(String::format("r%zu", i), AttrType::Real) = reals[i];
    h.createInput("v2", AttrType::Vec2) = math::Vec2(1.0 / 3.0, 5e-324);
    h.createInput("v3", AttrType::Vec3) = math::Vec3(0.1 + 0.2, kNaN, -kInf);
    h.createInput("v4", AttrType::Vec4) = math::Vec4(1, 2, 3, 1e-20);
    h.createInput("p2", AttrType::Pos2) = math::Pos2(-0.5, 1.0 / 7.0);
    h.createInput("p3", AttrType::Pos3) = math::Pos3(1, 2, 1.0 / 3.0);
    h.createInput("q", AttrType::Quat) = math::Quat(0, 0, std::sqrt(0.5), std::sqrt(0.5));
    h.createInput("c", AttrType::Rgba) = math::Rgba(0.2, 0.4, 0.6, 1.0 / 3.0);
    math::Mat3 m3;
    // Components 1/3, 1/4, … 1/11, none with a short decimal form.
    for (int i = 0; i < 9; ++i) math::components(m3)[i] = 1.0 / (i + 3);
    h.createInput("m3", AttrType::Mat3) = m3;
    math::Mat4 m4;
    // Components whose index i%3 is zero are negative: component 0 is -1/7, component 1 is 1/8 and
    // component 3 is -1/10.
    for (int i = 0; i < 16; ++i) math::components(m4)[i] = (i % 3 ? 1.0 : -1.0) / (i + 7);
    h.createInput("m4", AttrType::Mat4) = m4;
    // Quote, backslash, newline and tab, each of which the writer has to escape.
    h.createInput("s", AttrType::String) = "quote \" backslash \\ line\nbreak\ttab";
    h.createInput("empty", AttrType::String) = "";
    h.createInput("ref", AttrType::Node) = Node(scene.findNode("x"));
    // Every element type a buffer can hold in a file, plain and, for one-byte components, packed.
    for (uint32_t t = 1; t < kDataTypeCount; ++t) {
        const auto type = static_cast<DataType>(t);
        if (type == DataType::Ptr) continue;
        std::vector<unsigned char> bytes = awkwardElements(type);
        h.createInput(String::format("buf%s", dataTypeName(type)), AttrType::Buffer)
            .setBuffer(BufRef{bytes.data(), type, 2});
    }
    // Metadata of an input.
    Input meta = scene.findNode("n")["value"].meta("pos", AttrType::Vec3);
    meta = math::Vec3(1, 2, 3);
}

// The bool parameter is writeDefaults, so each case is written both with and without default
// values.
class KsaRoundTrip : public KsaTest, public testing::WithParamInterface<bool> {};

TEST_P(KsaRoundTrip, WriteReadWriteGivesTheSameTextAndScene) {
    const bool writeDefaults = GetParam();
    fill(scene);
    ASSERT_TRUE(errors().empty()) << testing::PrintToString(errors());
    const std::string first = serialize(scene, writeDefaults);

    Scene copy;
    ASSERT_TRUE(copy.loadDefs("load-core-nodes-only"));
    log.clear();
    // The log is cleared so that only messages from reading the first text count.
    EXPECT_TRUE(parse(copy, first)) << testing::PrintToString(errors());
    EXPECT_TRUE(errors().empty()) << testing::PrintToString(errors());
    EXPECT_TRUE(warnings().empty()) << testing::PrintToString(warnings());
    const std::string second = serialize(copy, writeDefaults);
    // withoutTime drops the time line, which takes the current time at each write and so differs
    // between the two texts.
    EXPECT_EQ(withoutTime(first), withoutTime(second));
    // The content hashes compare the scenes themselves, beyond their texts.
    EXPECT_EQ(contentHash(scene), contentHash(copy));

    // Spot checks that the values themselves came back.
    Node h = copy.findNode("h");
    // Exact equality: each real has to come back bit for bit.
    EXPECT_EQ(h["r1"].asReal(), 1e-20);
    EXPECT_EQ(h["r0"].asReal(), 0.1 + 0.2);
    EXPECT_EQ(h["r3"].asReal(), 5e-324);
    EXPECT_TRUE(std::isnan(h["r4"].asReal()));
    // An Int holding zero comes back as Int.
    EXPECT_EQ(h["zero"].type(), AttrType::Int);
    EXPECT_EQ(copy.findNode("x")["children"].inputCount(), 3u);
    EXPECT_FALSE(copy.findNode("x")["children"][uint64_t(1)].asNode());
    EXPECT_EQ(h["ints"].inputCount(), 2u);
    EXPECT_EQ(h["bufXformf"].asBuffer().count, 2u);
    EXPECT_TRUE(copy.findNode("n2")["value"].connected());
    // channels[1] made element 0 on the way, so the copy also holds two elements.
    EXPECT_EQ(copy.findNode("m")["channels"].inputCount(), 2u);
}

// The scene refuses a reference that would close a cycle; a text that holds one reads with that
// refusal and everything else, and writes back what the scene kept.
TEST_F(KsaTest, CyclicReferencesInATextAreRefusedByTheScene) {
    // The refused reference is logged as an error, yet parse still returns true and keeps the
    // other statements, such as b.visibility.
    EXPECT_TRUE(parse("xform a;\nxform b;\na.children[*] = b;\nb.children[*] = a;\nb.visibility = \"hidden\";\n"));
    EXPECT_THAT(errors(), testing::ElementsAre("Cannot assign 'a' to 'b.children[0]', as it would create a cycle."));
    // first holds what the scene kept after the refusal, so the copy reads it with no cycle to
    // refuse.
    const std::string first = serialize(scene);
    Scene copy;
    ASSERT_TRUE(copy.loadDefs("load-core-nodes-only"));
    EXPECT_TRUE(parse(copy, first));
    EXPECT_EQ(withoutTime(serialize(copy)), withoutTime(first));
    EXPECT_EQ(contentHash(copy), contentHash(scene));
}

// testing::Bool runs the suite once with false and once with true.
INSTANTIATE_TEST_SUITE_P(WithAndWithoutDefaults, KsaRoundTrip, testing::Bool());

}  // namespace
}  // namespace zr::kesto_sdk::test
