/*
 * Tests the KND message helpers and the word lookups that type parsing relies on. kndError logs an
 * error with a "KND: " prefix and a closing stop, then returns false, while kndWarning logs its
 * text unchanged. Each word predicate and type lookup consults its own map, and typeWordOf sorts a
 * type word into plain, array, buffer or invalid. The lookup tests run from tables, checking every
 * lookup against each row.
 */
#include "kesto_sdk/defs/KndMessages.h"

#include <gtest/gtest.h>

#include "core/platform/LogCapture.h"

namespace zr::kesto_sdk::impl {
namespace {

TEST(KndMessages, AnErrorIsPrefixedEndsWithAStopAndAnswersFalse) {
    test::ProcessLogCapture log;
    // kndError always answers false, so a parser can end with `return kndError(...)` and report
    // the failure in the same step.
    EXPECT_FALSE(kndError(String("input scene is null")));
    // The text holds printf-like markers on purpose: the expected line shows it is logged as
    // given, with no prefix, no stop and no formatting applied.
    kndWarning(String("100% done, %s kept"));
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].first, LogType::Error);
    EXPECT_EQ(messages[0].second, "KND: input scene is null.");
    EXPECT_EQ(messages[1].first, LogType::Warning);
    EXPECT_EQ(messages[1].second, "100% done, %s kept");
}

TEST(KndMessages, WordsAreLookedUpInTheirOwnMaps) {
    // One word and what each lookup should answer for it: attr, element and data are the expected
    // results of the three predicates.
    struct Row {
        const char* word;
        bool attr, element, data;
        AttrType attrType;
        DataType dataType;
    };
    // The rows show that the maps are case-sensitive ("Real" and "Vec3f" are unknown), and that
    // "vec3f" and "rgba8" are buffer-element and data words but not attribute words. They also
    // show that "float" is a data word yet no buffer element, and that the empty word is in no
    // map.
    const Row rows[] = {
        {"string", true, false, false, AttrType::String, DataType::Null},
        {"node", true, false, false, AttrType::Node, DataType::Null},
        {"vec3", true, false, false, AttrType::Vec3, DataType::Null},
        {"object", true, false, false, AttrType::Object, DataType::Null},
        {"vec3f", false, true, true, AttrType::Null, DataType::Vec3f},
        {"rgba8", false, true, true, AttrType::Null, DataType::Rgba8},
        {"float", false, false, true, AttrType::Null, DataType::Float},
        {"uint32", false, false, true, AttrType::Null, DataType::UInt32},
        {"Real", false, false, false, AttrType::Null, DataType::Null},
        {"Vec3f", false, false, false, AttrType::Null, DataType::Null},
        {"xformf", false, false, false, AttrType::Null, DataType::Null},
        {"", false, false, false, AttrType::Null, DataType::Null},
    };
    // Captured so the last check can prove that looking up unknown words logs nothing.
    test::ProcessLogCapture log;
    for (const Row& r : rows) {
        const String word(r.word);
        EXPECT_EQ(isAttrTypeWord(word), r.attr) << r.word;
        EXPECT_EQ(isBufferElementWord(word), r.element) << r.word;
        EXPECT_EQ(isDataTypeWord(word), r.data) << r.word;
        EXPECT_EQ(attrTypeOf(word), r.attrType) << r.word;
        EXPECT_EQ(dataTypeOf(word), r.dataType) << r.word;
    }
    EXPECT_TRUE(log.messages().empty());
}

TEST(KndMessages, TypeWordsNamePlainTypesArraysAndBuffers) {
    struct Row {
        const char* word;
        TypeWord::Kind kind;
        AttrType type;
        DataType element;
    };
    // A trailing "[]" on an attribute word gives an Array of that type, and on a data word it
    // gives a Buffer whose element is that data type. A bare "float" is Invalid because a plain
    // word must be an attribute word. Doubled, bare or unclosed brackets, capitals and unknown
    // words are Invalid, with Null type and element.
    const Row rows[] = {
        {"real", TypeWord::Plain, AttrType::Real, DataType::Null},
        {"object", TypeWord::Plain, AttrType::Object, DataType::Null},
        {"real[]", TypeWord::Array, AttrType::Real, DataType::Null},
        {"node[]", TypeWord::Array, AttrType::Node, DataType::Null},
        {"object[]", TypeWord::Array, AttrType::Object, DataType::Null},
        {"float[]", TypeWord::Buffer, AttrType::Buffer, DataType::Float},
        {"uint32[]", TypeWord::Buffer, AttrType::Buffer, DataType::UInt32},
        {"vec2d[]", TypeWord::Buffer, AttrType::Buffer, DataType::Vec2d},
        {"float", TypeWord::Invalid, AttrType::Null, DataType::Null},
        {"real[][]", TypeWord::Invalid, AttrType::Null, DataType::Null},
        {"[]", TypeWord::Invalid, AttrType::Null, DataType::Null},
        {"real[", TypeWord::Invalid, AttrType::Null, DataType::Null},
        {"Real[]", TypeWord::Invalid, AttrType::Null, DataType::Null},
        {"xformf[]", TypeWord::Invalid, AttrType::Null, DataType::Null},
    };
    for (const Row& r : rows) {
        const TypeWord w = typeWordOf(String(r.word));
        EXPECT_EQ(w.kind, r.kind) << r.word;
        EXPECT_EQ(w.type, r.type) << r.word;
        EXPECT_EQ(w.element, r.element) << r.word;
    }
}

}  // namespace
}  // namespace zr::kesto_sdk::impl
