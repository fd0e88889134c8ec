// The section readers on the library's own nodes, inputs and outputs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/defs/BuiltInKnd.h"
#include "kesto_sdk/defs/KndInputs.h"
#include "kesto_sdk/defs/KndOutputs.h"
#include "kesto_sdk/nodes/Node.h"
#include "tests/kesto_sdk/defs/KndTestSupport.h"

namespace zr::kesto_sdk::test {
namespace {

using impl::AttrInfo;
using impl::AttrValue;

/// A definition node of the library, without a scene.
class KndOnNodes : public KndTest {
protected:
    // The definition node has a null scene and is named and typed "def", so input paths in
    // messages are built from it.
    void SetUp() override {
        KndTest::SetUp();
        node = new impl::Node(nullptr, String("def"), String("def"));
    }
    // decRef gives back the reference taken by `new` in SetUp, before the base fixture tears down.
    void TearDown() override {
        node->decRef();
        KndTest::TearDown();
    }
    /// The value of the node's input `name`.
    const AttrValue& valueOf(const char* name) {
        // Expects the named input to exist and to be an impl::Input, whose stored value is read by
        // reference.
        return dynamic_cast<impl::Input*>(node->input(String(name)))->valueRef();
    }

    impl::Node* node = nullptr;
};

TEST_F(KndOnNodes, InputsTakeTheirDescriptionsAndValues) {
    ProcessLogCapture log;
    // One document covers each input form: plain values, an rgba with no alpha, buffers, arrays,
    // an object array with an element template, a nested object, an enum and a node reference with
    // an accepts list. The third argument is passed as null throughout.
    ASSERT_TRUE(impl::parseInputs(node, json(R"({
        "count": {"type": "int", "value": 5},
        "gain": {"type": "real", "value": 0.5, "label": {"de": "Pegel"}},
        "tint": {"type": "rgba", "value": {"r": 0.5, "g": 0.5, "b": 0.5}},
        "name": {"type": "string", "value": "n"},
        "pts": {"type": "vec3f[]"},
        "names": {"type": "string[]"},
        "items": {"type": "object[]", "inputs": {"w": {"type": "int", "value": 2}}},
        "obj": {"type": "object", "inputs": {"size": {"type": "real", "value": 1.5}}},
        "mode": {"type": "int", "enum": {"values": ["a", "b"]}},
        "ref": {"type": "node", "accepts": ["material"]}})"),
                                  nullptr))
        << ::testing::PrintToString(lines(log));
    EXPECT_TRUE(lines(log).empty()) << ::testing::PrintToString(lines(log));
    // Ten members give ten inputs, so none was dropped or merged.
    ASSERT_EQ(node->inputCount(), 10u);

    AttrInfo* count = infoOf(node->input(String("count")));
    // For an int given only a value, the description's max is that value (5), with step 1 and
    // precision 0.
    EXPECT_EQ(count->maxValue().intValue(), 5);
    EXPECT_EQ(count->step(), 1.0);
    EXPECT_EQ(count->precision(), 0u);
    EXPECT_EQ(valueOf("count").intValue(), 5);
    EXPECT_EQ(valueOf("gain").realValue(), 0.5);
    EXPECT_EQ(textOf(infoOf(node->input(String("gain")))->labelMap(), "de"), "Pegel");
    // No English label was given, so it is made from the name: "gain" becomes "Gain".
    EXPECT_EQ(textOf(infoOf(node->input(String("gain")))->labelMap(), "en"), "Gain");
    // The value has no "a" member, and the alpha comes out as 1.
    EXPECT_EQ(literal(valueOf("tint")), literal(AttrValue(math::Rgba{0.5, 0.5, 0.5, 1})));
    EXPECT_EQ(String(valueOf("name").text()), String("n"));

    interfaces::IInput* pts = node->input(String("pts"));
    EXPECT_TRUE(pts->isBuffer(DataType::Vec3f));
    EXPECT_EQ(pts->typeString(), String("Vec3f[]"));
    EXPECT_TRUE(node->input(String("names"))->isArray(AttrType::String));

    interfaces::IInput* items = node->input(String("items"));
    ASSERT_TRUE(items->isObjectArray());
    ASSERT_EQ(items->inputCount(), 1u);
    // Element 0 of the object array carries the template's "w" input, with its default 2.
    interfaces::IInput* w = items->input(uint64_t(0))->input(String("w"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(infoOf(w)->defaultValue().intValue(), 2);

    interfaces::IInput* size = node->input(String("obj"))->input(String("size"));
    EXPECT_EQ(infoOf(size)->defaultValue().realValue(), 1.5);
    EXPECT_EQ(infoOf(node->input(String("mode")))->enumItemCount(), 2u);
    EXPECT_EQ(infoOf(node->input(String("ref")))->accepted().join(String(",")), String("material"));

    // Names meet ignoring case; another type word is refused.
    ASSERT_TRUE(impl::parseInputs(node, json(R"({"Gain": {"type": "real", "max": 4}})"), nullptr));
    // "Gain" matched the existing "gain", so the count stays at 10 and that input's max is changed
    // in place.
    EXPECT_EQ(node->inputCount(), 10u);
    EXPECT_EQ(infoOf(node->input(String("gain")))->maxValue().realValue(), 4.0);
    // The same name with another type word fails, and the message names the input's full path, its
    // current type and the refused one.
    EXPECT_FALSE(impl::parseInputs(node, json(R"({"GAIN": {"type": "int"}})"), nullptr));
    EXPECT_EQ(lines(log).back(), "E: KND: attempting to redefine Real " +
                                     std::string(node->input(String("gain"))->path().buf()) + " to Int.");
}

TEST_F(KndOnNodes, OutputsTakeTheirDescriptions) {
    ProcessLogCapture log;
    // The rgba value gives only "r", so g and b default to 0 and alpha to 1.
    ASSERT_TRUE(impl::parseOutputs(node, json(R"({"outColor": {"type": "rgba", "value": {"r": 1}},
        "points": {"type": "vec2d[]"}})")));
    interfaces::IOutput* color = node->output(String("outColor"));
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(literal(infoOf(color)->defaultValue()), literal(AttrValue(math::Rgba{1, 0, 0, 1})));
    // The English label is made from the camel-case name: "outColor" becomes "Out Color".
    EXPECT_EQ(textOf(infoOf(color)->labelMap(), "en"), "Out Color");
    EXPECT_TRUE(node->output(String("points"))->isBuffer(DataType::Vec2d));

    // The node refuses outputs of the node type, with its own message.
    EXPECT_FALSE(impl::parseOutputs(node, json(R"({"ref": {"type": "node"}})")));
    const auto got = lines(log);
    ASSERT_GE(got.size(), 2u);
    // Two errors are expected: the node's own refusal from output creation comes first, then
    // parseOutputs reports the failure.
    EXPECT_EQ(got[got.size() - 2].rfind("E: Cannot create output", 0), 0u) << got[got.size() - 2];
    EXPECT_EQ(got.back(), "E: KND: failed to create 'Node' output 'ref'.");
}

TEST_F(KndOnNodes, TheBuiltInTypesReadOntoOneNode) {
    // Every type's sections applied in turn to one node, as a derived type takes its bases'.
    const String text = impl::builtInKndText().stripComments();
    const Json document = Json::parse(text.buf(), text.buf() + text.len());
    ProcessLogCapture log;
    for (auto type = document.begin(); type != document.end(); ++type) {
        // The "libInfo" entry is library metadata, not a type, so it gets no node.
        if (type.key() == "libInfo") continue;
        // Each type gets a fresh node named after itself. No bases are applied, so every type's
        // sections must read on their own.
        impl::Node* def = new impl::Node(nullptr, String(type.key().c_str()), String(type.key().c_str()));
        const auto in = type.value().find("inputs");
        if (in != type.value().end()) {
            EXPECT_TRUE(impl::parseInputs(def, *in, nullptr)) << type.key();
        }
        const auto out = type.value().find("outputs");
        if (out != type.value().end()) {
            EXPECT_TRUE(impl::parseOutputs(def, *out)) << type.key();
        }
        def->decRef();
    }
    // Warnings about the missing nodelib module are the only lines allowed; any other logged line
    // fails the test.
    for (const std::string& line : lines(log))
        EXPECT_EQ(line.rfind("W: no nodelib module found, cannot use '", 0), 0u) << line;
}

}  // namespace
}  // namespace zr::kesto_sdk::test
