#pragma once

// What the definition reader's tests share: JSON from text, the log lines a step leaves, and a
// fixture that checks every description, enumeration item, value and model object made by a
// test is gone at its end.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "core/platform/LogCapture.h"
#include "kesto_sdk/attrs/AttrInfo.h"
#include "kesto_sdk/attrs/AttrValue.h"
#include "kesto_sdk/attrs/EnumItem.h"
#include "tests/kesto_sdk/defs/DefModel.h"

namespace zr::kesto_sdk::test {

using Json = nlohmann::json;
using zr::test::ProcessLogCapture;

/// The JSON value of `text`.
inline Json json(const char* text) { return Json::parse(text); }

/// A log line as the tests write it: "E: text" for an Error, "W: text" for a Warning, "I: text"
/// for anything else.
inline std::vector<std::string> lines(const zr::test::LogCapture& log) {
    std::vector<std::string> out;
    for (const auto& [type, text] : log.messages())
        out.push_back(std::string(type == LogType::Error ? "E: " : type == LogType::Warning ? "W: " : "I: ") + text);
    return out;
}

/// The description of an input or output; null when it has none.
inline impl::AttrInfo* infoOf(const interfaces::IAttr* attr) {
    return attr ? dynamic_cast<impl::AttrInfo*>(attr->attrInfo()) : nullptr;
}

/// The scene text of a value, for comparing values of any type; "" for a Null value.
inline std::string literal(const impl::AttrValue& v) {
    return v.type() == AttrType::Null ? std::string() : std::string(v.toLiteral().buf());
}

/// The text under `language` in a label or help map, exactly as stored; "<none>" without one.
inline std::string textOf(ds::HashMap<String, String>& map, const char* language) {
    const auto* entry = map.findEntry(String(language));
    return entry ? std::string(entry->value.buf()) : std::string("<none>");
}

/// Every description, enumeration item, value and model object made by the test is gone at its end.
class KndTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_infos = impl::AttrInfo::liveCount();
        m_items = impl::EnumItem::liveCount();
        m_values = impl::AttrValue::liveCount();
        m_models = model::alive();
    }
    void TearDown() override {
        EXPECT_EQ(impl::AttrInfo::liveCount(), m_infos) << "descriptions left alive";
        EXPECT_EQ(impl::EnumItem::liveCount(), m_items) << "enumeration items left alive";
        EXPECT_EQ(impl::AttrValue::liveCount(), m_values) << "values left alive";
        EXPECT_EQ(model::alive(), m_models) << "model objects left alive";
    }

private:
    int64_t m_infos = 0;
    int64_t m_items = 0;
    int64_t m_values = 0;
    int m_models = 0;
};

}  // namespace zr::kesto_sdk::test
