/*
 * Tests how the KSA text reader turns value statements into stored inputs, on a fixture scene
 * holding a holder node a, a number n, a mesh m and an xform x. Each test parses statements
 * through the fixture's parse. It then checks the stored value, its type and the logged errors or
 * warnings, with their (line,column) positions. A scalar is checked by printing its stored value
 * back as a literal, a buffer by searching the serialized scene for its literal. Failing texts
 * come as tables of rows, and the log is cleared before each row so each row's single error is
 * checked alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "kesto_sdk/formats/KsaFixture.h"

namespace zr::kesto_sdk::test {
namespace {

using testing::ElementsAre;

class KsaValues : public KsaTest {
protected:
    // The log is cleared after the nodes are made, so messages from their creation never count
    // against a test that expects no errors.
    void SetUp() override {
        KsaTest::SetUp();
        create("holder", "a");
        create("number", "n");
        create("mesh", "m");
        create("xform", "x");
        log.clear();
    }
    // Resolves a dotted path such as "a.v3" and returns the stored value printed as a literal,
    // such as "vec3(1 2 3)".
    std::string literalOf(const char* path) { return std::string(scene.parseInputPath(path).valueToString().buf()); }
};

// Each literal stores a value of its type; the value's literal shows what was stored.
TEST_F(KsaValues, LiteralsStoreTheirValues) {
    struct Row {
        const char* value;
        const char* type;
        const char* stored;
    };
    // The stored column shows how values are normalised. TRUE becomes true and 1.5 becomes 1.5f.
    // VEC3 with four components keeps three, rgba(1,0,0) gains alpha 1, and nested mat3
    // parentheses flatten.
    const Row rows[] = {
        {"TRUE", "Bool", "true"},
        {"-7", "Int", "-7"},
        {"7u", "UInt", "7u"},
        {"1.5", "Real", "1.5f"},
        {"2.5e-20f", "Real", "2.5e-20f"},
        {"-inf", "Real", "-inf"},
        {"+inf", "Real", "+inf"},
        {"+NaN", "Real", "+nan"},
        {"-nan", "Real", "-nan"},
        {"\"say \\\"hi\\\" \\\\ ok\"", "String", "\"say \\\"hi\\\" \\\\ ok\""},
        {"vec2(1 2)", "Vec2", "vec2(1 2)"},
        {"VEC3(1,2,3,4)", "Vec3", "vec3(1 2 3)"},
        {"vec4(1 2 3 4)", "Vec4", "vec4(1 2 3 4)"},
        {"pos2(0.5 1)", "Pos2", "pos2(0.5 1)"},
        {"pos3(1 2 3)", "Pos3", "pos3(1 2 3)"},
        {"quat(0 0 0 1)", "Quat", "quat(0 0 0 1)"},
        {"rgba(1,0,0)", "Rgba", "rgba(1 0 0 1)"},
        {"mat3((1,0,0),(0,1,0),(0,0,1))", "Mat3", "mat3(1 0 0 0 1 0 0 0 1)"},
        {"mat3(1 0 0 0 1 0 0 0 1)", "Mat3", "mat3(1 0 0 0 1 0 0 0 1)"},
        {"mat4(1 0 0 0 0 1 0 0 0 0 1 0 5 6 7 1)", "Mat4", "mat4(1 0 0 0 0 1 0 0 0 0 1 0 5 6 7 1)"},
        {"vec3(0.1 0.30000000000000004 1e-300)", "Vec3", "vec3(0.1 0.30000000000000004 1e-300)"},
        {"float[3]{1.5, 2, 0.1}", "Buffer", "float[3]{1.5 2 0.1}"},
        {"VEC3F[1]{1 2 3}", "Buffer", "vec3f[1]{1 2 3}"},
    };
    int i = 0;
    for (const Row& row : rows) {
        // Each row gets its own input v0, v1 and so on, so the float[3] row, the 22nd, is v21,
        // which is checked after the loop.
        const std::string name = "v" + std::to_string(i++);
        const std::string statement = "a." + name + " = " + row.value + ";";
        ASSERT_TRUE(parse(statement)) << statement << testing::PrintToString(errors());
        Input input = scene.findNode("a")[name.c_str()];
        EXPECT_STREQ(attrTypeName(input.type()), row.type) << statement;
        // A buffer is found in the serialized scene as " = literal;" rather than printed as one
        // input's literal.
        if (input.type() == AttrType::Buffer) {
            const std::string text = withoutTime(serialize(scene));
            EXPECT_NE(text.find(" = " + std::string(row.stored) + ";"), std::string::npos) << statement << "\n" << text;
        } else {
            EXPECT_EQ(literalOf(("a." + name).c_str()), row.stored) << statement;
        }
    }
    EXPECT_TRUE(errors().empty());
    // The float[3] row stored 0.1 as a float, so its third element equals 0.1f exactly.
    const BufRef floats = scene.findNode("a")["v21"].asBuffer();
    ASSERT_EQ(floats.count, 3u);
    EXPECT_EQ(static_cast<const float*>(floats.ptr)[2], 0.1f);
}

TEST_F(KsaValues, PathsCreateInputsMembersAndElements) {
    // list[2] on a new list makes elements 0 and 1 on the way, and [*] then appends index 3,
    // giving 4 elements. grid[1][0] makes two outer elements.
    EXPECT_TRUE(parse("a.newInput = 1.5f;\na.list[2] = 3;\na.list[*] = 4;\na.o.m = 1;\na.grid[1][0] = 2;\n"));
    Node a = scene.findNode("a");
    EXPECT_EQ(a["newInput"].type(), AttrType::Real);
    Input list = a["list"];
    EXPECT_TRUE(list.isArray(AttrType::Int));
    ASSERT_EQ(list.inputCount(), 4u);
    EXPECT_EQ(list[uint64_t(2)].asInt(), 3);
    EXPECT_EQ(list[uint64_t(3)].asInt(), 4);
    EXPECT_TRUE(a["o"].isObject());
    EXPECT_EQ(a["o"]["m"].asInt(), 1);
    EXPECT_EQ(a["grid"].inputCount(), 2u);
    EXPECT_TRUE(errors().empty());
}

TEST_F(KsaValues, ConversionsAndLoggedTypeErrors) {
    // An Int into a Real input converts with nothing logged.
    EXPECT_TRUE(parse("n.value = 1;\n"));  // Int into Real: converted without a word
    EXPECT_DOUBLE_EQ(scene.findNode("n")["value"].asReal(), 1.0);
    EXPECT_TRUE(log.texts().empty());

    // A type error is logged without ending the read, so parse still returns true and a.v keeps
    // its vec3. x.steps is an Object array and refuses a scalar.
    EXPECT_TRUE(parse("a.v = vec3(1 2 3);\na.v = \"text\";\nx.steps = 3;\n"));
    EXPECT_THAT(errors(), ElementsAre("TYPE ERROR (2,12): expected Vec3 @ a.v but found String.",
                                      "TYPE ERROR (3,11): expected Object[] @ x.steps but found 3."));
    EXPECT_STREQ(literalOf("a.v").c_str(), "vec3(1 2 3)");
}

TEST_F(KsaValues, NarrowingWarning) {
    // 2.75 narrowed to Int is stored as 3, rounded and not truncated.
    EXPECT_TRUE(parse("a.i = 5;\na.i = 2.75f;\n"));
    EXPECT_THAT(warnings(), ElementsAre("TYPE WARNING (2,11): narrowing Real to Int @ a.i."));
    EXPECT_EQ(scene.findNode("a")["i"].asInt(), 3);
}

TEST_F(KsaValues, EnumerationWarning) {
    // Only the final value is checked; the unknown enum value warns without failing the read.
    EXPECT_TRUE(parse("x.visibility = \"bogus\";\nx.visibility = \"hidden\";\n"));
    EXPECT_THAT(warnings(), ElementsAre("ENUM WARNING (1,22): setting non-existent enum value 'bogus' @ x.visibility."));
    EXPECT_STREQ(scene.findNode("x")["visibility"].asString().buf(), "hidden");
}

TEST_F(KsaValues, BufferLiterals) {
    // vec3f[2] needs 6 components. The three given fill element 0 and the other three are zero, so
    // f[2] is 3 and f[5] is 0.
    EXPECT_TRUE(parse("a.b = vec3f[2]{1,2,3};\n"));
    EXPECT_THAT(warnings(), ElementsAre("Too few elements (1) for vec3f[2] buffer, remainder set to zero."));
    const BufRef view = scene.findNode("a")["b"].asBuffer();
    ASSERT_EQ(view.count, 2u);
    const float* f = static_cast<const float*>(view.ptr);
    EXPECT_EQ(f[2], 3.0f);
    EXPECT_EQ(f[5], 0.0f);

    // The compressed form of two rgba8 elements: the writer's own text.
    const unsigned char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // With true, StringIO prints the compressed form, so this reads back the writer's own
    // compressed text of 8 bytes.
    const String packed = StringIO(BufRef{const_cast<unsigned char*>(bytes), DataType::Rgba8, 2}, true).str();
    EXPECT_TRUE(parse(std::string("a.c = rgba8[2]{") + packed.buf() + "};\n"));
    const BufRef rgba = scene.findNode("a")["c"].asBuffer();
    ASSERT_EQ(rgba.count, 2u);
    EXPECT_EQ(static_cast<const unsigned char*>(rgba.ptr)[7], 8);
}

// Elements appended on the way to a stored buffer take its element type, and so do the elements
// that wait for one however many lines later; an element stored without one waits again.
TEST_F(KsaValues, ElementsOfArraysOfBuffersTakeTheStoredElementType) {
    // bufs[2] makes elements 0 and 1 on the way. Each null[0]{} is stored without an element type,
    // so it waits for the next stored buffer to give it one.
    EXPECT_TRUE(parse("a.bufs[2] = float[1]{1};\n"
                      "a.bufs[4] = null[0]{};\n"
                      "a.bufs[5] = int32[1]{7};\n"
                      "a.bufs[7] = null[0]{};\n"
                      "a.bufs[*] = vec3f[1]{1 2 3};\n"));
    const auto elements = [this](const char* path) {
        std::string out;
        const Input array = scene.parseInputPath(path);
        for (uint64_t i = 0; i < array.inputCount(); ++i) {
            const Input element = array[i];
            out += std::string(dataTypeName(element.bufferType())) + "[" + std::to_string(element.asBuffer().count) + "] ";
        }
        return out;
    };
    EXPECT_TRUE(errors().empty());
    // Indices 0-1 take Float from index 2. Indices 3 and 4, the latter a waiting null, take Int32
    // from index 5. Indices 6 and 7 take Vec3f from the element appended at 8.
    EXPECT_EQ(elements("a.bufs"), "Float[0] Float[0] Float[1] Int32[0] Int32[0] Int32[1] Vec3f[0] Vec3f[0] Vec3f[1] ");
}

TEST_F(KsaValues, BufferTypesAgainstTheInput) {
    // pos3f into a Vec3f[] input is logged only as info and stored as the declared Vec3f.
    EXPECT_TRUE(parse("m.steps[0].normals = pos3f[1]{1 2 3};\n"));
    EXPECT_THAT(log.texts(LogType::Info),
                ElementsAre("TYPE INFO (1,36): expected Vec3f[] @ m.steps[0].normals but found Pos3f."));
    EXPECT_EQ(scene.parseInputPath("m.steps[0].normals").asBuffer().type, DataType::Vec3f);
    // Elements of another type are kept with a warning, whatever their size: a host may store
    // them, and its saved scene reads back whole.
    EXPECT_TRUE(parse("m.steps[0].normals = vec3i[1]{1 2 3};\nm.steps[0].normals = vec3d[1]{1 2 3};\n"));
    EXPECT_THAT(warnings(), ElementsAre("TYPE WARNING (1,36): expected Vec3f[] @ m.steps[0].normals but found Vec3i.",
                                        "TYPE WARNING (2,36): expected Vec3f[] @ m.steps[0].normals but found Vec3d."));
    EXPECT_TRUE(errors().empty());
    const BufRef wide = scene.parseInputPath("m.steps[0].normals").asBuffer();
    ASSERT_EQ(wide.type, DataType::Vec3d);
    EXPECT_EQ(static_cast<const double*>(wide.ptr)[2], 3.0);
    // An empty one has no elements to keep: it takes the type the input declares, which every
    // form gives back.
    log.clear();
    // An empty buffer of another type warns, then takes the declared Vec3f.
    EXPECT_TRUE(parse("m.steps[0].normals = uint16[0]{};\n"));
    EXPECT_THAT(warnings(), ElementsAre("TYPE WARNING (1,32): expected Vec3f[] @ m.steps[0].normals but found UInt16."));
    EXPECT_EQ(scene.parseInputPath("m.steps[0].normals").asBuffer().type, DataType::Vec3f);
}

// Errors that end the read, each with the position of the token consumed last.
TEST_F(KsaValues, RaisedErrors) {
    struct Row {
        const char* text;
        const char* error;
    };
    // Each row ends the read with a single error. The position is that of the token consumed last,
    // so a.b = 1e5 fails at the ';' after an incomplete literal.
    const Row rows[] = {
        {"a.l[] = 4;", "PARSE ERROR (1,9): invalid input array index: []."},
        {"a.b = vec3(1,2);", "BAD TOKEN (1,15): expected '(scalar|buffer|reference)', found ';'."},
        {"a.b = 1e5;", "BAD TOKEN (1,9): expected '(scalar|buffer|reference)', found ';'."},
        {"a.b = 12ab;", "BAD TOKEN (1,10): expected '(scalar|buffer|reference)', found ';'."},
        {"a.b = vec3f[1]{1,2,3,4};", "BUFFER ERROR (1,23): Cannot add 4 @ index 3 of vec3f[1].."},
        {"a.b = vec3f[1]{1,x2,3};", "INVALID BRACE LIST TOKEN (1,17): 'x'"},
        {"a.b = float[2]{1 1e}};", "INVALID TOKEN (1,20): '}'"},
        {"a.b = float[2]{1 --};", "PARSE ERROR (1,20): Failed to read 'float' buffer.."},
        {"a.b = rgba8[2]{.1.8.4.abcd};", "PARSE ERROR (1,27): decompressed length mismatch, expected 8, found 0."},
        {"a.b = vec3f[x]{};", "INVALID BRACKET LIST TOKEN (1,12): 'x'"},
        {"a.b = vec3f[ ]{};", "PARSE ERROR (1,16): invalid buffer element count: [ ]."},
        {"a.v3 = vec3(1 2 3);\na.v3.c = 1;", "TYPE ERROR (2,10): cannot assign Object to Vec3 @ a.v3."},
        {"a.l2[0] = 1;\na.l2[0] = 1.5f;", "TYPE ERROR (2,14): cannot assign Real[] to Int[] @ a.l2."},
        {"a.s = \"t\";\na.s[0] = 1;", "TYPE ERROR (2,10): cannot assign Array to String @ a.s."},
    };
    // The scene is shared across rows, so inputs set by earlier rows remain; each row uses its own
    // input names.
    for (const Row& row : rows) {
        log.clear();
        EXPECT_FALSE(parse(row.text)) << row.text;
        EXPECT_THAT(errors(), ElementsAre(row.error)) << row.text;
    }
}

TEST_F(KsaValues, CompressedTextOfTheWrongLength) {
    const unsigned char bytes[4] = {1, 2, 3, 4};
    // One rgba8 element packs to 4 bytes, while the declared [2] needs 8, hence the reported
    // mismatch.
    const String packed = StringIO(BufRef{const_cast<unsigned char*>(bytes), DataType::Rgba8, 1}, true).str();
    EXPECT_FALSE(parse(std::string("a.c = rgba8[2]{") + packed.buf() + "};"));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("decompressed length mismatch, expected 8, found 4"), std::string::npos) << errors()[0];
}

// Sizes from the text are bounded before anything is appended or allocated.
TEST_F(KsaValues, HostileSizesAllocateNothing) {
    // The index is refused before anything is appended, so list stays empty.
    EXPECT_FALSE(parse("a.list[4000000000] = 1;"));
    EXPECT_THAT(errors(), ElementsAre("PARSE ERROR (1,22): invalid input array index: [4000000000]."));
    EXPECT_EQ(scene.findNode("a")["list"].inputCount(), 0u);

    log.clear();
    // An oversized element count is refused before a buffer is allocated.
    EXPECT_FALSE(parse("a.b = vec3f[99999999999]{};"));
    EXPECT_THAT(errors(), ElementsAre("PARSE ERROR (1,26): invalid buffer element count: [99999999999]."));
    log.clear();
    EXPECT_FALSE(parse("a.b = mat4d[999999999999999999]{1};"));
    EXPECT_EQ(errors().size(), 1u);
    log.clear();
    EXPECT_FALSE(parse("a.b = rgba8[4000000000]{.1.8.4.abcd};"));
    EXPECT_EQ(errors().size(), 1u);

    // A far index within the bound of one lookup still appends.
    log.clear();
    // 65535 is within the bound, and storing at it appends all 65536 elements.
    EXPECT_TRUE(parse("a.near[65535] = 1;"));
    EXPECT_EQ(scene.findNode("a")["near"].inputCount(), 65536u);
}

TEST_F(KsaValues, ReferencesAndDisconnections) {
    // Assigning or connecting null logs nothing; only the unknown node nosuch warns.
    EXPECT_TRUE(parse("x.material = n;\nx.subdivision = nosuch;\nn.value |= null;\nx.renderFlags = null;\n"));
    EXPECT_STREQ(scene.findNode("x")["material"].asNode().name().buf(), "n");
    EXPECT_THAT(warnings(), ElementsAre("Cannot assign nonexistent node nosuch to x.subdivision."));
}

}  // namespace
}  // namespace zr::kesto_sdk::test
