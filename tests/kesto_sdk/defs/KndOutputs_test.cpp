/*
 * Tests parseOutputs, which reads a JSON object of output definitions onto a node. Each member
 * creates an output or updates an existing one, fills its description (default value, units,
 * label, help) and then completes it. The tests use model::Held test nodes, whose failures fields
 * can force creation or description reads to fail. They capture the log and compare every message
 * exactly. parseValue and finishOutputInfo are also called directly on null and bare outputs.
 */
#include "kesto_sdk/defs/KndOutputs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/kesto_sdk/defs/KndTestSupport.h"

namespace zr::kesto_sdk::test {
namespace {

using impl::AttrInfo;
using impl::AttrValue;

// Adds nothing to KndTest; it exists so these tests are grouped under their own name.
class KndOutputs : public KndTest {};

TEST_F(KndOutputs, OutputsAreCreatedInByteOrderWithTheirTypes) {
    model::Held node;
    ProcessLogCapture log;
    ASSERT_TRUE(impl::parseOutputs(node.get(), json(R"({"outValue": {"type": "real"}, "outAlpha": {"type": "real"},
        "points": {"type": "vec2d[]"}, "mask": {"type": "byte[]"}, "text": {"type": "string", "count": 3}})")));
    // Even the "count" key on the string output is taken without a message.
    EXPECT_TRUE(lines(log).empty());
    ASSERT_EQ(node->outputCount(), 5u);
    // Outputs end up in byte order of their names, not in document order: "outAlpha" comes before
    // "outValue" although it was given after it.
    const char* order[] = {"mask", "outAlpha", "outValue", "points", "text"};
    for (uint64_t i = 0; i < 5; ++i) EXPECT_EQ(node->output(i)->name(), String(order[i]));

    interfaces::IOutput* points = node->output(String("points"));
    EXPECT_EQ(points->type(), AttrType::Buffer);
    EXPECT_EQ(points->bufferType(), DataType::Vec2d);
    // The buffer type is set on both the output and its description.
    EXPECT_EQ(infoOf(points)->type(), AttrType::Buffer);
    EXPECT_EQ(infoOf(points)->bufferType(), DataType::Vec2d);
    EXPECT_EQ(node->output(String("mask"))->bufferType(), DataType::Byte);
    AttrInfo* text = infoOf(node->output(String("text")));
    EXPECT_EQ(text->type(), AttrType::String);
    // A string output with no value defaults to the empty string.
    EXPECT_EQ(literal(text->defaultValue()), literal(AttrValue(String())));
}

TEST_F(KndOutputs, DefaultsUnitsLabelsAndHelp) {
    model::Held node;
    ProcessLogCapture log;
    ASSERT_TRUE(impl::parseOutputs(node.get(), json(R"({
        "outColor": {"type": "rgba", "value": {"r": 1, "g": 0, "b": 0}, "label": {"es": "Color"}, "units": "W"},
        "outAlpha": {"type": "real", "value": 0.5, "label": {"en": "Alpha", "de": "Deckkraft"}, "help": {"en": "How opaque."}},
        "outCount": {"type": "uint"},
        "m": {"type": "mat3", "value": 2}})")));
    AttrInfo* color = infoOf(node->output(String("outColor")));
    EXPECT_EQ(literal(color->defaultValue()), literal(AttrValue(math::Rgba{1, 0, 0, 1})));
    // Only a Spanish label was given, yet an English one is still made from the name.
    EXPECT_EQ(textOf(color->labelMap(), "en"), "Out Color");
    EXPECT_EQ(textOf(color->labelMap(), "es"), "Color");
    EXPECT_EQ(color->units(), String("W"));

    AttrInfo* alpha = infoOf(node->output(String("outAlpha")));
    EXPECT_EQ(alpha->defaultValue().realValue(), 0.5);
    EXPECT_EQ(textOf(alpha->labelMap(), "en"), "Alpha");
    EXPECT_EQ(textOf(alpha->labelMap(), "de"), "Deckkraft");
    EXPECT_EQ(textOf(alpha->helpMap(), "en"), "How opaque.");

    // An output's description has no range; its default is zero until a value is given.
    AttrInfo* count = infoOf(node->output(String("outCount")));
    // With no value, the uint output's default is zero of its own type.
    EXPECT_EQ(literal(count->defaultValue()), literal(AttrValue(uint64_t(0))));
    EXPECT_EQ(count->minValue().type(), AttrType::Null);
    EXPECT_EQ(textOf(count->labelMap(), "en"), "Out Count");

    // Matrices have no value form: the default stays the identity.
    EXPECT_EQ(literal(infoOf(node->output(String("m")))->defaultValue()), literal(AttrValue(math::Mat3::identity())));
    // The single warning records that a mat3 value is refused; the parse still succeeds.
    EXPECT_EQ(lines(log), (std::vector<std::string>{"W: 'value' element not supported for 'Mat3' input type [def.m]"}));
}

TEST_F(KndOutputs, KeysEndingInDollarAreComments) {
    model::Held node;
    ProcessLogCapture log;
    // "$note" starts with a dollar sign, so it is warned about like "extra". "note$" ends with one
    // and passes silently. Warnings do not make parseOutputs fail.
    ASSERT_TRUE(impl::parseOutputs(node.get(), json(R"({"out": {"type": "real", "$note": 1, "note$": 2, "extra": 3}})")));
    EXPECT_EQ(lines(log), (std::vector<std::string>{"W: unrecognized element at def.out: $note",
                                                    "W: unrecognized element at def.out: extra"}));
    EXPECT_EQ(node->outputCount(), 1u);
}

TEST_F(KndOutputs, AnExistingOutputKeepsItsType) {
    model::Held node;
    // The first definition creates "out" with units "m"; the later reads only add to it.
    ASSERT_TRUE(impl::parseOutputs(node.get(), json(R"({"out": {"type": "real", "units": "m"}})")));
    interfaces::IOutput* out = node->output(uint64_t(0));
    AttrInfo* info = infoOf(out);
    ProcessLogCapture log;
    // The same word adds its keys silently.
    ASSERT_TRUE(impl::parseOutputs(node.get(), json(R"({"Out": {"type": "real", "value": 2}})")));
    EXPECT_TRUE(lines(log).empty());
    // Another word is accepted too, but the type stays and a warning says so.
    ASSERT_TRUE(impl::parseOutputs(node.get(), json(R"({"out": {"type": "vec3f[]", "label": {"en": "Result"}}})")));
    EXPECT_EQ(lines(log), (std::vector<std::string>{
                              "W: output Real def.out keeps its type; the definition as Vec3f[] is ignored"}));
    EXPECT_EQ(node->outputCount(), 1u);
    // The output and its description are the same objects as before. Units from the first read,
    // the value from the second and the label from the third all stand together.
    EXPECT_EQ(node->output(uint64_t(0)), out);
    EXPECT_EQ(out->type(), AttrType::Real);
    EXPECT_EQ(infoOf(out), info);
    EXPECT_EQ(info->units(), String("m"));
    EXPECT_EQ(info->defaultValue().realValue(), 2.0);
    EXPECT_EQ(textOf(info->labelMap(), "en"), "Result");
}

TEST_F(KndOutputs, EveryFailureHasItsMessage) {
    // Each row has a trace label, the outputs text, the exact lines expected in the log, and an
    // optional setup that prepares the node before parsing.
    struct Row {
        const char* what;
        const char* outputs;
        std::vector<std::string> expected;
        void (*setup)(model::Node*) = nullptr;
    };
    const std::vector<Row> rows = {
        {"not an object", R"("out")", {"E: KND: jsonOutputs must be an object."}},
        {"member not an object", R"({"out": []})", {"E: KND: jsonOutput must be an an object."}},
        // The type is looked at before the name.
        {"no type before a bad name", R"({"9x": {"type": 5}})", {"E: KND: jsonOutput missing 'type' attribute."}},
        {"bad name", R"({"9x": {"type": "real"}})", {"E: KND: string '9x' is not a valid Input name."}},
        {"array word", R"({"out": {"type": "real[]"}})", {"E: KND: invalid type 'real[]' specified for output 'out'."}},
        {"object array word", R"({"out": {"type": "object[]"}})",
         {"E: KND: invalid type 'object[]' specified for output 'out'."}},
        {"unknown word", R"({"out": {"type": "float"}})", {"E: KND: invalid type 'float' specified for output 'out'."}},
        {"type without outputs", R"({"out": {"type": "node"}})",
         {"E: Cannot create output Node 'out' (type not supported for output).",
          "E: KND: failed to create 'Node' output 'out'."}},
        {"buffer not made", R"({"out": {"type": "uint32[]"}})", {"E: KND: failed to create 'UInt32[]' output 'out'."},
         [](model::Node* n) { n->failures.createOutput = true; }},
        {"no description", R"({"out": {"type": "real"}})", {"E: KND: failed to get attr info for 'out'."},
         [](model::Node* n) { n->createOutput(String("out"), AttrType::Real); }},
        {"value", R"({"out": {"type": "real", "value": "1"}})",
         {"E: KND: expected number at def.out, found string.", "E: KND: failed to parse value for 'def.out'.",
          "E: KND: failed to parse 'value' output element."}},
        {"units", R"({"out": {"type": "real", "units": 1}})", {"E: KND: expected string at def.out.units, found number."}},
        {"label", R"({"out": {"type": "real", "label": ["Out"]}})", {"E: KND: failed to parse def.out.label."}},
        {"help", R"({"out": {"type": "real", "help": {"en": null}}})", {"E: KND: failed to parse def.out.help."}},
        {"completion", R"({"out": {"type": "real"}})",
         {"E: KND: outputInfo is null.", "E: KND: Failed to check OutputInfo for 'def.out'."},
         [](model::Node* n) { n->failures.infoReads = 1; }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        model::Held node;
        // A fresh node and log per row keep one case's outputs and messages out of the next.
        if (r.setup) r.setup(node.get());
        ProcessLogCapture log;
        // The log must match exactly, so no extra message may be emitted along the way.
        EXPECT_FALSE(impl::parseOutputs(node.get(), Json::parse(r.outputs)));
        EXPECT_EQ(lines(log), r.expected);
    }

    ProcessLogCapture log;
    model::Held node;
    // Created directly on the node, this output has no description, which both calls below refuse.
    interfaces::IOutput* bare = node->createOutput(String("bare"), AttrType::Real);
    // The cast selects the IOutput overload of parseValue for the null pointer.
    EXPECT_FALSE(impl::parseValue(static_cast<interfaces::IOutput*>(nullptr), json("1")));
    EXPECT_FALSE(impl::parseValue(bare, json("1")));
    EXPECT_FALSE(impl::finishOutputInfo(nullptr));
    EXPECT_FALSE(impl::finishOutputInfo(bare));
    // The messages come in call order; the one for the bare output names its path.
    EXPECT_EQ(lines(log), (std::vector<std::string>{"E: KND: output null at parseValue.",
                                                    "E: KND: outputInfo is null for 'def.bare'.",
                                                    "E: KND: output is null.", "E: KND: outputInfo is null."}));
}

TEST_F(KndOutputs, AFailedDefinitionKeepsTheOutputsBeforeIt) {
    model::Held node;
    ProcessLogCapture log;
    // Members are processed in byte order a, b, c. "b" fails on the array word, so "a" stays and
    // "c" is never reached.
    EXPECT_FALSE(impl::parseOutputs(node.get(), json(R"({"a": {"type": "real"}, "b": {"type": "real[]"}, "c": {"type": "real"}})")));
    ASSERT_EQ(node->outputCount(), 1u);
    EXPECT_EQ(node->output(uint64_t(0))->name(), String("a"));
    // Reading "b" and "c" again with valid words succeeds alongside the kept "a", giving three
    // outputs.
    EXPECT_TRUE(impl::parseOutputs(node.get(), json(R"({"b": {"type": "real"}, "c": {"type": "real"}})")));
    EXPECT_EQ(node->outputCount(), 3u);
}

}  // namespace
}  // namespace zr::kesto_sdk::test
