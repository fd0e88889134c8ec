/*
 * Checks how the reader turns KND input definitions into model inputs and their descriptions. It
 * covers the default, hard and soft bounds, step, precision, labels and help; plain, comment and
 * unknown keys; ordering and merging by name; arrays, object arrays, objects and buffers; the
 * helpers for values, range keys, automatic steps and neutral defaults; and the exact log lines of
 * every failure. Most tests read JSON through impl::parseInputs into a fresh model::Held node and
 * inspect the result through infoOf. Failures switches are set beforehand to make creation,
 * appending, typed writes or description reads fail.
 */
#include "kesto_sdk/defs/KndInputs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kesto_sdk/defs/KndMessages.h"
#include "tests/kesto_sdk/defs/KndTestSupport.h"

namespace zr::kesto_sdk::test {
namespace {

using impl::AttrInfo;
using impl::AttrValue;

// Short builders for table rows; None() is an empty value, expected for bounds that stay unset.
AttrValue I(int64_t v) { return AttrValue(v); }
AttrValue U(uint64_t v) { return AttrValue(v); }
AttrValue R(double v) { return AttrValue(v); }
AttrValue None() { return AttrValue(); }

class KndInputs : public KndTest {};

// ---- One input definition, its whole description ----

struct InputCase {
    const char* definition;  // the definition object of input "a"
    AttrType type;
    AttrValue def, min, max, smin, smax;
    // The expected step and number of decimals of the description.
    double step;
    uint64_t prec;
};

TEST_F(KndInputs, DefinitionsGiveExactDescriptions) {
    // The smallest positive double: an exclusive minimum of 0 on a real moves up to it.
    const double tiny = std::numeric_limits<double>::denorm_min();
    // The factor a whole colour is multiplied by when one of its components is above 1, here and
    // in JsonValuesOfEveryKind.
    const double third = 0.00392156862745098;
    // A real bound of 1e30 saturates to this value for an Int, and the automatic step is then 1%
    // of it.
    const int64_t int64Max = std::numeric_limits<int64_t>::max();
    // Without bounds an integer range is [0, 1], then widened to hold the default: "minex": 0
    // first makes the minimum 1, and the default 0 pulls it back to 0. Fractional bounds round
    // outward, -2.5 and 2.5 to -3 and 3. An integer step is never below 1, so the automatic 0.01
    // for a [0, 1] span becomes 1, but a huge span keeps its fractional 1% step: 4294967295 gives
    // 42949672.95.
    const std::vector<InputCase> cases = {
        // Integers: the range holds the default, the step is at least 1, no decimals.
        {R"({"type": "int", "value": 5})", AttrType::Int, I(5), I(0), I(5), I(0), I(5), 1.0, 0},
        {R"({"type": "int", "value": 5, "prec": 7})", AttrType::Int, I(5), I(0), I(5), I(0), I(5), 1.0, 0},
        {R"({"type": "int", "value": 3, "minex": 0})", AttrType::Int, I(3), I(1), I(3), I(1), I(3), 1.0, 0},
        {R"({"type": "int", "minex": 0})", AttrType::Int, I(0), I(0), I(1), I(0), I(1), 1.0, 0},
        {R"({"type": "int", "maxex": 10})", AttrType::Int, I(0), I(0), I(9), I(0), I(9), 1.0, 0},
        {R"({"type": "int", "min": -2.5, "max": 2.5})", AttrType::Int, I(0), I(-3), I(3), I(-3), I(3), 1.0, 0},
        {R"({"type": "int", "smin": 2, "smax": 500, "max": 1000, "step": 5})", AttrType::Int, I(0), I(0), I(1000),
         I(2), I(500), 5.0, 0},
        {R"({"type": "int", "step": 0.5})", AttrType::Int, I(0), I(0), I(1), I(0), I(1), 1.0, 0},
        // Wide integers keep their value; a real past the range saturates.
        {R"({"type": "int", "max": 4294967295})", AttrType::Int, I(0), I(0), I(4294967295), I(0), I(4294967295),
         4294967295.0 * 0.01, 0},
        {R"({"type": "int", "max": 1e30})", AttrType::Int, I(0), I(0), I(int64Max), I(0), I(int64Max),
         double(int64Max) * 0.01, 0},
        // Unsigned integers: a negative bound counts as 0.
        {R"({"type": "uint", "min": -5})", AttrType::UInt, U(0), U(0), U(1), U(0), U(1), 1.0, 0},
        {R"({"type": "uint", "value": 7, "minex": 3, "maxex": 10})", AttrType::UInt, U(7), U(4), U(9), U(4), U(9), 1.0,
         0},
        {R"({"type": "uint", "max": 4294967295})", AttrType::UInt, U(0), U(0), U(4294967295), U(0), U(4294967295),
         42949672.95, 0},
        {R"({"type": "uint", "maxex": 0})", AttrType::UInt, U(0), U(0), U(0), U(0), U(0), 1.0, 0},
        // Reals: [0, 1] unless given, widened to the default; the automatic step; precision kept.
        {R"({"type": "real", "value": 0.5})", AttrType::Real, R(0.5), R(0), R(1), R(0), R(1), 0.01, 3},
        {R"({"type": "real", "value": 3})", AttrType::Real, R(3), R(0), R(3), R(0), R(3), 0.1, 3},
        {R"({"type": "real", "value": 50, "smin": 0, "smax": 100, "step": 0.001})", AttrType::Real, R(50), R(0),
         R(50), R(0), R(50), 0.001, 3},
        {R"({"type": "real", "value": 0.5, "minex": 0})", AttrType::Real, R(0.5), R(tiny), R(1), R(tiny), R(1), 0.01, 3},
        {R"({"type": "real", "maxex": 1})", AttrType::Real, R(0), R(0), R(std::nextafter(1.0, 0.0)), R(0),
         R(std::nextafter(1.0, 0.0)), 0.01, 3},
        {R"({"type": "real", "smin": 5, "smax": 2})", AttrType::Real, R(0), R(0), R(1), R(5), R(1), 0.1, 3},
        {R"({"type": "real", "min": -1000, "max": 1000, "prec": 1.9, "step": -0.5})", AttrType::Real, R(0),
         R(-1000), R(1000), R(-1000), R(1000), -0.5, 1},
        {R"({"type": "real", "min": 10, "max": 20})", AttrType::Real, R(0), R(0), R(20), R(0), R(20), 0.1, 3},
        // Vectors, colours and matrices: Real bounds for every component, around the default's.
        {R"({"type": "vec3", "value": 0.5})", AttrType::Vec3, AttrValue(math::Vec3{0.5, 0.5, 0.5}), R(0), R(1), R(0),
         R(1), 0.01, 3},
        {R"({"type": "vec3", "value": {"x": 1}, "min": -2})", AttrType::Vec3, AttrValue(math::Vec3{1, 0, 0}), R(-2),
         R(1), R(-2), R(1), 0.1, 3},
        {R"({"type": "pos2", "value": {"x": -3, "y": 40}, "smax": 10})", AttrType::Pos2,
         AttrValue(math::Pos2{-3, 40}), R(-3), R(40), R(-3), R(10), 0.1, 3},
        {R"({"type": "quat"})", AttrType::Quat, AttrValue(math::Quat{0, 0, 0, 1}), R(0), R(1), R(0), R(1), 0.01, 3},
        {R"({"type": "quat", "value": {"x": 0.5}})", AttrType::Quat, AttrValue(math::Quat{0.5, 0, 0, 0}), R(0), R(1),
         R(0), R(1), 0.01, 3},
        {R"({"type": "rgba", "value": {"r": 0.5, "g": 0.5, "b": 0.5}})", AttrType::Rgba,
         AttrValue(math::Rgba{0.5, 0.5, 0.5, 1}), R(0), R(1), R(0), R(1), 0.01, 3},
        {R"({"type": "rgba", "value": {"r": 255, "g": 0, "b": 0}})", AttrType::Rgba,
         AttrValue(math::Rgba{255 * third, 0, 0, third}), R(0), R(1), R(0), R(1), 0.01, 3},
        {R"({"type": "rgba", "value": 0.25})", AttrType::Rgba, AttrValue(math::Rgba{0.25, 0.25, 0.25, 0.25}), R(0),
         R(1), R(0), R(1), 0.01, 3},
        {R"({"type": "mat4", "value": 3})", AttrType::Mat4, AttrValue(math::Mat4::identity()), R(0), R(1), R(0), R(1),
         0.01, 3},
        {R"({"type": "mat3", "min": -1})", AttrType::Mat3, AttrValue(math::Mat3::identity()), R(-1), R(1), R(-1), R(1),
         0.1, 3},
        // Types without a range keep their bounds unset.
        {R"({"type": "bool", "value": true})", AttrType::Bool, AttrValue(true), None(), None(), None(), None(), 0.0, 3},
        {R"({"type": "string", "value": "hi"})", AttrType::String, AttrValue(String("hi")), None(), None(), None(),
         None(), 0.0, 3},
        {R"({"type": "node", "step": 2})", AttrType::Node, AttrValue(AttrType::Node), None(), None(), None(), None(),
         2.0, 3},
    };
    // The step follows the soft span when soft bounds are given. For pos2 the soft bounds -3 and
    // 10 span 13, which gives 0.1, where the hard span of 43 would give 1. For "smin": 5 over a
    // real's [0, 1], the soft span is 4, which also gives 0.1.
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.definition);
        ProcessLogCapture log;
        // A fresh node per case, so no earlier definition can merge into this one.
        model::Held node;
        // Stored under "level", so every case expects the English label "Level", the name
        // capitalised.
        const Json inputs = {{"level", json(c.definition)}};
        // If the read fails, the captured log is printed with the assertion.
        ASSERT_TRUE(impl::parseInputs(node.get(), inputs, nullptr)) << ::testing::PrintToString(lines(log));
        ASSERT_EQ(node->inputCount(), 1u);
        model::Input* input = node->modelInput(0);
        AttrInfo* info = infoOf(input);
        ASSERT_NE(info, nullptr);
        // Both the input and its description must carry the type read from the text.
        EXPECT_EQ(input->type(), c.type);
        EXPECT_EQ(info->type(), c.type);
        // Objects fill missing components with 0, except a colour's alpha, which becomes 1. A
        // scalar fills every component, alpha included. A colour with a component above 1 is
        // multiplied whole by `third`, including a filled-in alpha.
        EXPECT_EQ(literal(info->defaultValue()), literal(c.def));
        EXPECT_EQ(literal(info->minValue()), literal(c.min));
        // For vectors, colours and matrices the bounds are single reals taken around the default's
        // components: pos2 (-3, 40) gives [-3, 40].
        EXPECT_EQ(literal(info->maxValue()), literal(c.max));
        EXPECT_EQ(literal(info->softMinValue()), literal(c.smin));
        EXPECT_EQ(literal(info->softMaxValue()), literal(c.smax));
        // Reals keep a given step even when it is negative, and "prec": 1.9 is cut to 1; integers
        // report 0 decimals, even with "prec": 7.
        EXPECT_DOUBLE_EQ(info->step(), c.step);
        EXPECT_EQ(info->precision(), c.prec);
        // The value is the default, for every type that has one.
        if (c.type != AttrType::Node) {
            EXPECT_EQ(literal(input->value()), literal(c.def));
        }
        EXPECT_EQ(textOf(info->labelMap(), "en"), "Level");
    }
}

// ---- Plain keys ----

TEST_F(KndInputs, FlagsUnitsAndTextsAreStoredAsWritten) {
    model::Held node;
    const Json inputs = json(R"({"maxSamples": {"type": "int", "rt": false, "units": "px",
        "label": {"de": "Proben", "auto": "Samples"}, "help": {"en": "How many.", "es": "Cuantos."}},
        "gain": {"type": "real", "label": {"en": "Level"}}})");
    ASSERT_TRUE(impl::parseInputs(node.get(), inputs, nullptr));
    AttrInfo* gain = infoOf(node->input(String("gain")));
    AttrInfo* samples = infoOf(node->input(String("maxSamples")));
    // gain has no "rt" key and is realtime, so only maxSamples's "rt": false turns it off.
    EXPECT_FALSE(samples->realtime());
    EXPECT_TRUE(gain->realtime());
    EXPECT_EQ(samples->units(), String("px"));
    // Language keys stay as written; without "en" the label is the name in title case.
    EXPECT_EQ(textOf(samples->labelMap(), "de"), "Proben");
    EXPECT_EQ(textOf(samples->labelMap(), "auto"), "Samples");
    // maxSamples is split before its capital into two title-cased words.
    EXPECT_EQ(textOf(samples->labelMap(), "en"), "Max Samples");
    EXPECT_EQ(textOf(samples->helpMap(), "en"), "How many.");
    EXPECT_EQ(textOf(samples->helpMap(), "es"), "Cuantos.");
    EXPECT_EQ(textOf(gain->labelMap(), "en"), "Level");
    // An input with no help key has no English help text.
    EXPECT_EQ(textOf(gain->helpMap(), "en"), "<none>");
}

TEST_F(KndInputs, CommentKeysAreSilentAndUnknownKeysWarn) {
    ProcessLogCapture log;
    model::Held node;
    // Only a leading "$" marks a comment: "$note" is silent, while "note$" warns like "foo". The
    // warnings stop neither the input nor the call from succeeding.
    ASSERT_TRUE(impl::parseInputs(node.get(), json(R"({"a": {"type": "real", "$note": "x", "foo": 1, "note$": 2}})"),
                                  nullptr));
    EXPECT_EQ(lines(log), (std::vector<std::string>{"W: unrecognized element at def.a: foo",
                                                    "W: unrecognized element at def.a: note$"}));
    EXPECT_EQ(node->inputCount(), 1u);
}

// ---- Order, redefinition ----

TEST_F(KndInputs, InputsAreCreatedInByteOrderOfTheirNames) {
    model::Held node;
    // Uppercase sorts before lowercase in byte order, so "C" comes first although it is written
    // last.
    ASSERT_TRUE(impl::parseInputs(
        node.get(), json(R"({"b": {"type": "real"}, "a": {"type": "real"}, "C": {"type": "real"}})"), nullptr));
    ASSERT_EQ(node->inputCount(), 3u);
    EXPECT_EQ(node->input(uint64_t(0))->name(), String("C"));
    EXPECT_EQ(node->input(uint64_t(1))->name(), String("a"));
    EXPECT_EQ(node->input(uint64_t(2))->name(), String("b"));
}

TEST_F(KndInputs, NamesThatDifferInCaseMeetInOneInput) {
    model::Held node;
    // "Gain" is read first in byte order and creates the input. "gain" then finds it ignoring
    // case, so the label of one and the default of the other end up in one description, under the
    // first spelling.
    ASSERT_TRUE(impl::parseInputs(
        node.get(), json(R"({"Gain": {"type": "real", "label": {"en": "G"}}, "gain": {"type": "real", "value": 0.25}})"),
        nullptr));
    ASSERT_EQ(node->inputCount(), 1u);
    AttrInfo* info = infoOf(node->input(uint64_t(0)));
    EXPECT_EQ(node->input(uint64_t(0))->name(), String("Gain"));
    EXPECT_EQ(textOf(info->labelMap(), "en"), "G");
    EXPECT_EQ(info->defaultValue().realValue(), 0.25);

    model::Held other;
    ProcessLogCapture log;
    // A different type under the other spelling counts as a redefinition and is refused; the
    // message uses the stored spelling.
    EXPECT_FALSE(impl::parseInputs(other.get(), json(R"({"Gain": {"type": "real"}, "gain": {"type": "string"}})"),
                                   nullptr));
    EXPECT_EQ(lines(log), (std::vector<std::string>{"E: KND: attempting to redefine Real def.Gain to String."}));
}

TEST_F(KndInputs, ARedefinitionWithTheSameWordAddsToTheDescription) {
    model::Held node;
    ASSERT_TRUE(impl::parseInputs(node.get(), json(R"({"a": {"type": "real", "value": 2, "units": "m"}})"), nullptr));
    interfaces::IInput* first = node->input(uint64_t(0));
    AttrInfo* info = infoOf(first);
    // The keys of the second read are added to the same description: the earlier units and default
    // stay, and the new maximum 10 replaces the 2 that the default had set.
    ASSERT_TRUE(impl::parseInputs(node.get(), json(R"({"a": {"type": "real", "max": 10}})"), nullptr));
    EXPECT_EQ(node->inputCount(), 1u);
    EXPECT_EQ(node->input(uint64_t(0)), first);
    EXPECT_EQ(infoOf(first), info);
    EXPECT_EQ(info->units(), String("m"));
    EXPECT_EQ(info->defaultValue().realValue(), 2.0);
    EXPECT_EQ(info->maxValue().realValue(), 10.0);
}

// ---- Arrays, objects, buffers ----

TEST_F(KndInputs, ArrayWordsMakeArraysObjectArraysAndBuffers) {
    model::Held node;
    ASSERT_TRUE(impl::parseInputs(node.get(), json(R"({
        "names": {"type": "string[]"},
        "pts": {"type": "vec3f[]"},
        "ids": {"type": "uint32[]"},
        "items": {"type": "object[]", "label": {"en": "Entry"}, "inputs": {"w": {"type": "int", "value": 2}}},
        "obj": {"type": "object", "inputs": {"size": {"type": "real", "value": 1.5}, "sub": {"type": "object"}}}})"),
                                  nullptr));
    interfaces::IInput* names = node->input(String("names"));
    // A plain-type array stays an Array input that holds its element type, and it starts with no
    // elements.
    EXPECT_TRUE(names->isArray(AttrType::String));
    EXPECT_EQ(names->inputCount(), 0u);
    EXPECT_EQ(infoOf(names)->type(), AttrType::Array);
    EXPECT_EQ(infoOf(names)->arrayType(), AttrType::Null);  // the input holds the element type

    interfaces::IInput* pts = node->input(String("pts"));
    // Words with a data element, such as vec3f[] and uint32[], make Buffer inputs instead, with
    // the element type on both the input and its description.
    EXPECT_EQ(pts->type(), AttrType::Buffer);
    EXPECT_EQ(pts->bufferType(), DataType::Vec3f);
    EXPECT_EQ(infoOf(pts)->type(), AttrType::Buffer);
    EXPECT_EQ(infoOf(pts)->bufferType(), DataType::Vec3f);
    EXPECT_EQ(node->input(String("ids"))->bufferType(), DataType::UInt32);

    // An object array: the keys go to its one template element.
    interfaces::IInput* items = node->input(String("items"));
    EXPECT_TRUE(items->isObjectArray());
    EXPECT_EQ(infoOf(items)->type(), AttrType::Array);
    EXPECT_EQ(infoOf(items)->arrayType(), AttrType::Object);
    EXPECT_EQ(textOf(infoOf(items)->labelMap(), "en"), "<none>");
    ASSERT_EQ(items->inputCount(), 1u);
    interfaces::IInput* element = items->input(uint64_t(0));
    EXPECT_EQ(element->type(), AttrType::Object);
    EXPECT_EQ(infoOf(element)->type(), AttrType::Object);
    EXPECT_EQ(textOf(infoOf(element)->labelMap(), "en"), "Entry");
    ASSERT_EQ(element->inputCount(), 1u);
    interfaces::IInput* w = element->input(uint64_t(0));
    // The element's name "[0]" comes from its position when appended, and members join the path
    // with dots.
    EXPECT_EQ(w->path(), String("def.items[0].w"));
    EXPECT_EQ(infoOf(w)->defaultValue().intValue(), 2);

    interfaces::IInput* obj = node->input(String("obj"));
    EXPECT_EQ(infoOf(obj)->type(), AttrType::Object);
    ASSERT_EQ(obj->inputCount(), 2u);
    // Object members are also made in byte order of their names, "size" before "sub".
    EXPECT_EQ(obj->input(uint64_t(0))->name(), String("size"));
    EXPECT_EQ(infoOf(obj->input(String("size")))->defaultValue().realValue(), 1.5);
    EXPECT_EQ(textOf(infoOf(obj->input(String("size")))->labelMap(), "en"), "Size");

    // Defined again with the same words: nothing new is made.
    ASSERT_TRUE(impl::parseInputs(node.get(), json(R"({"items": {"type": "object[]", "inputs": {"v": {"type": "int"}}},
        "pts": {"type": "vec3f[]"}, "names": {"type": "string[]"}})"),
                                  nullptr));
    // The array still has its one element; only the new member "v" is added to it, which now has
    // two.
    EXPECT_EQ(node->inputCount(), 5u);
    EXPECT_EQ(items->inputCount(), 1u);
    EXPECT_EQ(element->inputCount(), 2u);
}

TEST_F(KndInputs, MembersOfAnObjectInputAreReadThroughTheInput) {
    model::Held node;
    ASSERT_TRUE(impl::parseInputs(node.get(), json(R"({"obj": {"type": "object"}})"), nullptr));
    interfaces::IInput* obj = node->input(String("obj"));
    // An object input can stand in for a node here, and its members get paths below it.
    ASSERT_TRUE(impl::parseInputs(obj, json(R"({"k": {"type": "bool", "value": true}})"), nullptr));
    ASSERT_EQ(obj->inputCount(), 1u);
    EXPECT_EQ(obj->input(uint64_t(0))->path(), String("def.obj.k"));
    EXPECT_TRUE(infoOf(obj->input(uint64_t(0)))->defaultValue().boolValue());
}

TEST_F(KndInputs, DeepNestingIsRefused) {
    std::string text = R"({"type": "real"})";
    // Each pass wraps the text in one more object level, 100 in all, well past the limit.
    for (int i = 0; i < 100; ++i) text = R"({"type": "object", "inputs": {"o": )" + text + "}}";
    const Json inputs = {{"o", Json::parse(text)}};
    ProcessLogCapture log;
    model::Held node;
    EXPECT_FALSE(impl::parseInputs(node.get(), inputs, nullptr));
    const auto got = lines(log);
    ASSERT_FALSE(got.empty());
    // The depth error is logged first and the outermost input's failure last.
    EXPECT_EQ(got[0], "E: KND: inputs nested more than 64 levels deep.");
    EXPECT_EQ(got.back(), "E: KND: failed to parse def.o.inputs.");
}

// ---- Values ----

TEST_F(KndInputs, JsonValuesOfEveryKind) {
    struct Row {
        AttrValue target;  // the type to read
        const char* json;
        AttrValue expected;
    };
    // Extreme integers are read exactly. A Vec2 ignores "z", and a scalar fills every component.
    // An object with "r" is read by colour names, so "x" is ignored and the missing fourth
    // component is 1.
    const std::vector<Row> rows = {
        {AttrValue(AttrType::Bool), "true", AttrValue(true)},
        {AttrValue(AttrType::Int), "-7", I(-7)},
        {AttrValue(AttrType::Int), "9223372036854775807", I(std::numeric_limits<int64_t>::max())},
        {AttrValue(AttrType::UInt), "18446744073709551615", U(std::numeric_limits<uint64_t>::max())},
        {AttrValue(AttrType::Real), "3", R(3)},
        {AttrValue(AttrType::Real), "-2.5e3", R(-2500)},
        {AttrValue(AttrType::String), R"("a b")", AttrValue(String("a b"))},
        {AttrValue(AttrType::Vec2), R"({"x": 1, "y": 2, "z": 3})", AttrValue(math::Vec2{1, 2})},
        {AttrValue(AttrType::Pos3), "2", AttrValue(math::Pos3{2, 2, 2})},
        {AttrValue(AttrType::Vec4), R"({"r": 0.1, "x": 5})", AttrValue(math::Vec4{0.1, 0, 0, 1})},
        {AttrValue(AttrType::Rgba), R"({"r": 1, "g": 1, "b": 1, "a": 0})", AttrValue(math::Rgba{1, 1, 1, 0})},
        {AttrValue(AttrType::Rgba), R"({"r": 0, "g": 0, "b": 0, "a": 255})",
         AttrValue(math::Rgba{0, 0, 0, 255 * 0.00392156862745098})},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.json);
        // The target's type decides how the JSON is read, and the result overwrites the value in
        // place.
        AttrValue value = r.target;
        ProcessLogCapture log;
        EXPECT_TRUE(impl::parseJsonValue(value, String("n.v"), Json::parse(r.json)));
        EXPECT_EQ(literal(value), literal(r.expected));
        // A successful read logs nothing.
        EXPECT_TRUE(lines(log).empty());
    }
}

TEST_F(KndInputs, ReadComponentFallsBackWithoutANumber) {
    const Json object = json(R"({"x": 2, "y": "3"})");
    double out = 0;
    // A number is written and true is returned. A non-number, a missing key or a non-object gives
    // false and writes the fallback, so `out` is set either way.
    EXPECT_TRUE(impl::readComponent(object, "x", out, 9.0));
    EXPECT_EQ(out, 2.0);
    EXPECT_FALSE(impl::readComponent(object, "y", out, 9.0));
    EXPECT_EQ(out, 9.0);
    EXPECT_FALSE(impl::readComponent(object, "z", out, 1.0));
    EXPECT_EQ(out, 1.0);
    EXPECT_FALSE(impl::readComponent(json("[1]"), "x", out, 4.0));
    EXPECT_EQ(out, 4.0);
}

TEST_F(KndInputs, TextMapsStopAtTheFirstNonText) {
    ds::HashMap<String, String> map;
    map.set(String("en"), String("old"));
    // Keys already in the map are overwritten.
    EXPECT_TRUE(impl::parseTextMap(map, json(R"({"en": "new", "fr": "neuf"})")));
    EXPECT_EQ(textOf(map, "en"), "new");
    EXPECT_EQ(textOf(map, "fr"), "neuf");
    // The read stops at "b": "a", read before it, stays stored, and "c" is never reached.
    EXPECT_FALSE(impl::parseTextMap(map, json(R"({"a": "kept", "b": 1, "c": "not read"})")));
    EXPECT_EQ(textOf(map, "a"), "kept");
    EXPECT_EQ(textOf(map, "c"), "<none>");
    EXPECT_FALSE(impl::parseTextMap(map, json(R"("Text")")));
}

// ---- Range keys, the step table, defaults ----

TEST_F(KndInputs, RangeKeysTakeTheTypeOfTheirAttribute) {
    struct Row {
        AttrType type;
        AttrType range;  // Null: refused
    };
    const Row rows[] = {
        {AttrType::Int, AttrType::Int},     {AttrType::UInt, AttrType::UInt},   {AttrType::Real, AttrType::Real},
        {AttrType::Vec2, AttrType::Real},   {AttrType::Rgba, AttrType::Real},   {AttrType::Mat4, AttrType::Real},
        {AttrType::Bool, AttrType::Null},   {AttrType::String, AttrType::Null}, {AttrType::Node, AttrType::Null},
        {AttrType::Buffer, AttrType::Null}, {AttrType::Array, AttrType::Null},  {AttrType::Object, AttrType::Null},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(attrTypeName(r.type));
        ProcessLogCapture log;
        AttrValue range;
        // Int and UInt keep their own range type; vectors, colours and matrices take Real bounds;
        // the other types are refused with an error naming the key and the type.
        EXPECT_EQ(impl::setRangeKey(r.type, range, String("smaxex")), r.range != AttrType::Null);
        EXPECT_EQ(range.type(), r.range);
        if (r.range == AttrType::Null) {
            EXPECT_EQ(lines(log), (std::vector<std::string>{std::string("E: KND: Cannot set smaxex on input of type ") +
                                                            attrTypeName(r.type) + "."}));
        }
    }
    AttrValue untouched(AttrType::Bool);
    // "step" is not a range key, so it passes even on a String input and the value keeps its type.
    EXPECT_TRUE(impl::setRangeKey(AttrType::String, untouched, String("step")));
    EXPECT_EQ(untouched.type(), AttrType::Bool);
}

TEST_F(KndInputs, RangeBoundsStepOverTheirLimits) {
    AttrValue range(AttrType::Int);
    // The third argument moves the bound by one unit: +1 up, -1 down, 0 not at all. Moving up from
    // the largest int64 stays there.
    EXPECT_TRUE(impl::parseRangeValue(range, json("9223372036854775807"), +1));
    EXPECT_EQ(range.intValue(), std::numeric_limits<int64_t>::max());
    // Numbers past the target type saturate: the unsigned maximum becomes the largest int64, and
    // -1e300 the smallest.
    EXPECT_TRUE(impl::parseRangeValue(range, json("18446744073709551615"), 0));
    EXPECT_EQ(range.intValue(), std::numeric_limits<int64_t>::max());
    EXPECT_TRUE(impl::parseRangeValue(range, json("-1e300"), 0));
    EXPECT_EQ(range.intValue(), std::numeric_limits<int64_t>::min());
    // A fractional bound moved down ends at -4 from -2.5, and moved up at 4 from 2.5, a whole unit
    // past the rounded value.
    EXPECT_TRUE(impl::parseRangeValue(range, json("-2.5"), -1));
    EXPECT_EQ(range.intValue(), -4);
    // Moving down stops one above the smallest int64: -9223372036854775807 stays as it is, and one
    // above it drops to it.
    EXPECT_TRUE(impl::parseRangeValue(range, json("-9223372036854775807"), -1));
    EXPECT_EQ(range.intValue(), std::numeric_limits<int64_t>::min() + 1);
    EXPECT_TRUE(impl::parseRangeValue(range, json("-9223372036854775806"), -1));
    EXPECT_EQ(range.intValue(), std::numeric_limits<int64_t>::min() + 1);

    AttrValue urange(AttrType::UInt);
    EXPECT_TRUE(impl::parseRangeValue(urange, json("0"), -1));
    EXPECT_EQ(urange.uintValue(), 0u);
    EXPECT_TRUE(impl::parseRangeValue(urange, json("18446744073709551615"), +1));
    EXPECT_EQ(urange.uintValue(), std::numeric_limits<uint64_t>::max());
    EXPECT_TRUE(impl::parseRangeValue(urange, json("2.5"), +1));
    EXPECT_EQ(urange.uintValue(), 4u);

    AttrValue real(AttrType::Real);
    // For reals the move is to the next representable double, here the one just below 1.
    EXPECT_TRUE(impl::parseRangeValue(real, json("1"), -1));
    EXPECT_EQ(real.realValue(), std::nextafter(1.0, 0.0));
    // Text and null are refused, and the earlier value stays.
    EXPECT_FALSE(impl::parseRangeValue(real, json(R"("1")"), 0));
    EXPECT_FALSE(impl::parseRangeValue(real, json("null"), 0));
    EXPECT_EQ(real.realValue(), std::nextafter(1.0, 0.0));
}

TEST_F(KndInputs, TheAutomaticStepFollowsTheSpan) {
    struct Row {
        double span, step;
    };
    // The span is the magnitude of max minus min. Up to 0.01 gives 0.0001, up to 0.1 gives 0.001,
    // up to 1 gives 0.01, up to 25 gives 0.1, up to 250 gives 1, up to 500 gives 5, up to 1000
    // gives 10, up to 10000 gives 100, up to 100000 gives 1000, and 200000 gives 2000.
    const Row rows[] = {{0.0, 0.0001},  {0.01, 0.0001},  {0.02, 0.001},    {0.1, 0.001},      {0.5, 0.01},
                        {1.0, 0.01},    {1.5, 0.1},      {25.0, 0.1},      {26.0, 1.0},       {250.0, 1.0},
                        {251.0, 5.0},   {500.0, 5.0},    {501.0, 10.0},    {1000.0, 10.0},    {1001.0, 100.0},
                        {10000.0, 100.0}, {10001.0, 1000.0}, {100000.0, 1000.0}, {200000.0, 2000.0}};
    for (const Row& r : rows) {
        double step = 0.0;
        impl::autoStep(step, 10.0 + r.span, 10.0);  // the span is the magnitude of the difference
        EXPECT_DOUBLE_EQ(step, r.step) << r.span;
    }
    double given = -0.25;
    // A step that is already set is kept, even when negative.
    impl::autoStep(given, 0, 1000);
    EXPECT_EQ(given, -0.25);
    double tiny = 1e-13;
    // A step as small as 1e-13 is replaced by the automatic one, 0.01 for a span of 1.
    impl::autoStep(tiny, 0, 1);
    EXPECT_EQ(tiny, 0.01);
}

TEST_F(KndInputs, NeutralDefaultsAndVectorTypes) {
    AttrValue v;
    // The neutral defaults are (0, 0, 0, 1) for a quaternion, black with alpha 1 for a colour,
    // identity for matrices and false for a bool; an object default only takes the type.
    impl::initDefaultValue(v, AttrType::Quat);
    EXPECT_EQ(literal(v), literal(AttrValue(math::Quat{0, 0, 0, 1})));
    impl::initDefaultValue(v, AttrType::Rgba);
    EXPECT_EQ(literal(v), literal(AttrValue(math::Rgba{0, 0, 0, 1})));
    impl::initDefaultValue(v, AttrType::Mat3);
    EXPECT_EQ(literal(v), literal(AttrValue(math::Mat3::identity())));
    impl::initDefaultValue(v, AttrType::Bool);
    EXPECT_EQ(literal(v), literal(AttrValue(false)));
    impl::initDefaultValue(v, AttrType::Object);
    EXPECT_EQ(v.type(), AttrType::Object);

    // Every type number from 0 to 18 is checked: only Vec2 through Rgba, in enum order, are vector
    // types.
    for (int t = 0; t <= 18; ++t)
        EXPECT_EQ(impl::isVectorType(AttrType(t)), t >= int(AttrType::Vec2) && t <= int(AttrType::Rgba)) << t;
}

// ---- Messages ----

struct MessageCase {
    const char* what;
    const char* before;  // inputs read first, or null
    const char* inputs;
    std::vector<std::string> expected;
    // Runs on the node before `before` and the checked read, to set a failure switch or make an
    // input in advance.
    void (*setup)(model::Node*) = nullptr;
};

TEST_F(KndInputs, EveryFailureHasItsMessage) {
    // An input made directly through createInput has no description, so reading "a" finds none.
    // With "infoReads": 1 the description is handed out once while reading and then withheld, so
    // the final check finds none. A member of a real fails because the model makes members only of
    // objects.
    const std::vector<MessageCase> cases = {
        {"not an object", nullptr, "[1]", {"E: KND: jsonInputs must be an object."}},
        {"member not an object", nullptr, R"({"a": 5})", {"E: KND: jsonInput must be an an object."}},
        {"bad name", nullptr, R"({"9x": {"type": "real"}})", {"E: KND: string '9x' is not a valid Input name."}},
        {"no type", nullptr, R"({"a": {}})", {"E: KND: jsonInput missing 'type' attribute."}},
        {"type not text", nullptr, R"({"a": {"type": 4}})", {"E: KND: jsonInput missing 'type' attribute."}},
        {"bad type", nullptr, R"({"gain": {"type": "float"}})",
         {"E: KND: invalid type 'float' specified for input 'gain'."}},
        {"buffer over plain", R"({"a": {"type": "real"}})", R"({"a": {"type": "float[]"}})",
         {"E: KND: attempting to redefine Real def.a to Float[]."}},
        {"buffer of another element", R"({"a": {"type": "float[]"}})", R"({"a": {"type": "double[]"}})",
         {"E: KND: attempting to redefine Float[] def.a to Double[]."}},
        {"buffer not made", nullptr, R"({"a": {"type": "float[]"}})",
         {"E: KND: failed to create 'Float[]' input 'a'."},
         [](model::Node* n) { n->failures.createInput = true; }},
        {"plain over plain", R"({"a": {"type": "real"}})", R"({"a": {"type": "string"}})",
         {"E: KND: attempting to redefine Real def.a to String."}},
        {"array of another element", R"({"a": {"type": "real[]"}})", R"({"a": {"type": "int[]"}})",
         {"E: KND: attempting to redefine Real[] def.a to Int."}},
        {"object array over array", R"({"a": {"type": "real[]"}})", R"({"a": {"type": "object[]"}})",
         {"E: KND: attempting to redefine Real[] def.a to Object."}},
        {"plain not made", nullptr, R"({"a": {"type": "real"}})", {"E: KND: failed to create 'Real' input 'a'."},
         [](model::Node* n) { n->failures.createInput = true; }},
        {"array not made", nullptr, R"({"a": {"type": "real[]"}})", {"E: KND: failed to create 'Real[]' input 'a'."},
         [](model::Node* n) { n->failures.createInput = true; }},
        {"element not appended", nullptr, R"({"a": {"type": "object[]"}})",
         {"E: KND: failed to append element to 'Object[]' input 'a'."},
         [](model::Node* n) { n->failures.appendElement = true; }},
        {"no description", nullptr, R"({"a": {"type": "real"}})", {"E: KND: failed to get attr info for a."},
         [](model::Node* n) { n->createInput(String("a"), AttrType::Real); }},
        {"accepts", nullptr, R"({"a": {"type": "node", "accepts": "material"}})",
         {"E: KND: expected array at def.a.accepts, found string.", "E: KND: Failed to parse 'accepts' element."}},
        {"value", nullptr, R"({"a": {"type": "uint", "value": -1}})",
         {"E: KND: expected uint at def.a, found number.", "E: KND: failed to parse value for 'def.a'.",
          "E: KND: failed to parse 'value' input element."}},
        {"value not stored", nullptr, R"({"a": {"type": "real", "value": 1}})",
         {"E: KND: failed to set data on 'def.a'.", "E: KND: failed to parse 'value' input element."},
         [](model::Node* n) { n->failures.typedWrites = true; }},
        {"enum", nullptr, R"({"a": {"type": "int", "enum": []}})",
         {"E: KND: expected object at def.a.enum, found array.", "E: KND: Failed to parse 'enum' element."}},
        {"range key on text", nullptr, R"({"a": {"type": "string", "min": 0}})",
         {"E: KND: Cannot set min on input of type String."}},
        {"range not a number", nullptr, R"({"a": {"type": "real", "minex": "0"}})",
         {"E: KND: failed to parse def.a.minex, expected number, found string."}},
        {"prec not a number", nullptr, R"({"a": {"type": "real", "prec": true}})",
         {"E: KND: failed to parse def.a.prec, expected number, found boolean."}},
        {"prec negative", nullptr, R"({"a": {"type": "real", "prec": -1}})",
         {"E: KND: failed to parse def.a.prec, expected number, found number."}},
        {"prec too large", nullptr, R"({"a": {"type": "real", "prec": 1e30}})",
         {"E: KND: failed to parse def.a.prec, expected number, found number."}},
        {"step", nullptr, R"({"a": {"type": "real", "step": [1]}})",
         {"E: KND: failed to parse def.a.step, expected number, found array."}},
        {"rt", nullptr, R"({"a": {"type": "real", "rt": 1}})",
         {"E: KND: failed to parse def.a.rt, expected bool, found number."}},
        {"units", nullptr, R"({"a": {"type": "real", "units": 5}})",
         {"E: KND: expected string at def.a.units, found number."}},
        {"label", nullptr, R"({"a": {"type": "real", "label": "Text"}})", {"E: KND: failed to parse def.a.label."}},
        {"help", nullptr, R"({"a": {"type": "real", "help": {"en": 3}}})", {"E: KND: failed to parse def.a.help."}},
        {"inputs not an object", nullptr, R"({"a": {"type": "object", "inputs": 5}})",
         {"E: KND: failed to parse def.a.inputs."}},
        {"inputs on a real", nullptr, R"({"a": {"type": "real", "inputs": {"b": {"type": "real"}}}})",
         {"E: KND: failed to create 'Real' input 'b'.", "E: KND: failed to parse def.a.inputs."}},
        {"nested error", nullptr, R"({"a": {"type": "object", "inputs": {"b": {"type": "rgba", "value": [1]}}}})",
         {"E: KND: expected vector at def.a.b, found array.", "E: KND: failed to parse value for 'def.a.b'.",
          "E: KND: failed to parse 'value' input element.", "E: KND: failed to parse def.a.inputs."}},
        {"completion", nullptr, R"({"a": {"type": "real"}})",
         {"E: KND: inputInfo is null.", "E: KND: Failed to check InputInfo for 'def.a'."},
         [](model::Node* n) { n->failures.infoReads = 1; }},
        {"value warnings", nullptr,
         R"({"m": {"type": "mat4", "value": 1}, "n": {"type": "node", "value": "x"}, "o": {"type": "buffer", "value": 1}})",
         {"W: 'value' element not supported for 'Mat4' input type [def.m]",
          "W: 'value' element not supported for 'Node' input type [def.n]",
          "W: 'value' element not supported for 'Buffer' input type [def.o]"}},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.what);
        model::Held node;
        if (c.setup) c.setup(node.get());
        if (c.before) {
            ASSERT_TRUE(impl::parseInputs(node.get(), Json::parse(c.before), nullptr));
        }
        ProcessLogCapture log;
        const bool ok = impl::parseInputs(node.get(), Json::parse(c.inputs), nullptr);
        // A case should succeed exactly when its first expected line is a warning; every case
        // lists at least one line.
        EXPECT_EQ(ok, c.expected[0][0] == 'W');
        EXPECT_EQ(lines(log), c.expected);
    }
}

TEST_F(KndInputs, ValueMessagesNameTheKindFound) {
    struct Row {
        AttrType type;
        const char* json;
        const char* message;
    };
    // The number must fit the type as written: the unsigned maximum is refused as an Int, and -1
    // and 1.0 as a UInt. An object mixing vector and colour names is refused too.
    const Row rows[] = {
        {AttrType::Bool, "1", "expected boolean at p, found number"},
        {AttrType::Int, "1.5", "expected (u)int at p, found number"},
        {AttrType::Int, "18446744073709551615", "expected (u)int at p, found number"},
        {AttrType::Int, R"("1")", "expected (u)int at p, found string"},
        {AttrType::UInt, "-1", "expected uint at p, found number"},
        {AttrType::UInt, "1.0", "expected uint at p, found number"},
        {AttrType::Real, "null", "expected number at p, found null"},
        {AttrType::String, "{}", "expected string at p, found object"},
        {AttrType::Vec3, "[1, 2, 3]", "expected vector at p, found array"},
        {AttrType::Vec2, R"({"y": 2, "g": 1})", "expected vector at p, found object"},
        {AttrType::Rgba, "true", "expected vector at p, found boolean"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.json);
        AttrValue value(r.type);
        ProcessLogCapture log;
        EXPECT_FALSE(impl::parseJsonValue(value, String("p"), Json::parse(r.json)));
        EXPECT_EQ(lines(log), (std::vector<std::string>{std::string("E: KND: ") + r.message + "."}));
        // A refused read leaves the value as the empty value of its type.
        EXPECT_EQ(literal(value), literal(AttrValue(r.type)));
    }
}

TEST_F(KndInputs, MissingInputsAndDescriptionsAreReported) {
    ProcessLogCapture log;
    // A null input and an input without a description are each reported; for the bare input,
    // parseValue names its path.
    EXPECT_FALSE(impl::parseValue(static_cast<interfaces::IInput*>(nullptr), json("1")));
    EXPECT_FALSE(impl::finishInputInfo(nullptr));
    model::Held node;
    interfaces::IInput* bare = node->createInput(String("bare"), AttrType::Real);
    EXPECT_FALSE(impl::parseValue(bare, json("1")));
    EXPECT_FALSE(impl::finishInputInfo(bare));
    EXPECT_EQ(lines(log), (std::vector<std::string>{"E: KND: input null at parseValue.", "E: KND: input is null.",
                                                    "E: KND: inputInfo is null for 'def.bare'.",
                                                    "E: KND: inputInfo is null."}));
}

TEST_F(KndInputs, AFailedDefinitionKeepsWhatWasMadeAndTheNodeUsable) {
    model::Held node;
    ProcessLogCapture log;
    EXPECT_FALSE(impl::parseInputs(node.get(), json(R"({"a": {"type": "real", "value": 2},
        "b": {"type": "int", "units": "px", "value": "bad", "max": 3}, "c": {"type": "real"}})"),
                                   nullptr));
    // "a" is complete; "b" has the keys before the bad one; "c" was never reached.
    ASSERT_EQ(node->inputCount(), 2u);
    EXPECT_EQ(infoOf(node->input(String("a")))->maxValue().realValue(), 2.0);
    AttrInfo* b = infoOf(node->input(String("b")));
    // b's keys are read in byte order, so "max" and "units" were set before "value" failed,
    // although "max" is written last.
    EXPECT_EQ(b->maxValue().intValue(), 3);
    EXPECT_EQ(b->units(), String("px"));
    EXPECT_FALSE(node->hasInput(String("c"), AttrType::Null));

    // The same node reads a correct definition afterwards.
    EXPECT_TRUE(impl::parseInputs(node.get(), json(R"({"b": {"type": "int", "value": 4}, "c": {"type": "real"}})"),
                                  nullptr));
    EXPECT_EQ(node->inputCount(), 3u);
    // The new default 4 widens b's maximum from 3 to hold it.
    EXPECT_EQ(b->maxValue().intValue(), 4);
}

}  // namespace
}  // namespace zr::kesto_sdk::test
