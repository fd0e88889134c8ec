#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kesto_sdk/defs/BuiltInKnd.h"
#include "kesto_sdk/defs/KndInputs.h"
#include "kesto_sdk/defs/KndOutputs.h"
#include "tests/kesto_sdk/defs/KndTestSupport.h"

namespace zr::kesto_sdk::test {
namespace {

class KndBuiltInSections : public KndTest {};

// Every type's own inputs and outputs of the built-in text read without a message, apart from
// the enumerations whose lists come from functions that only the core node implementations
// export.
TEST_F(KndBuiltInSections, EveryTypeReadsWithoutAMessage) {
    const String text = impl::builtInKndText().stripComments();
    const Json document = Json::parse(text.buf(), text.buf() + text.len());
    ProcessLogCapture log;
    int inputs = 0, outputs = 0;
    for (auto type = document.begin(); type != document.end(); ++type) {
        if (type.key() == "libInfo") continue;
        SCOPED_TRACE(type.key());
        model::Held node(String(type.key().c_str()));
        const auto in = type.value().find("inputs");
        if (in != type.value().end()) {
            EXPECT_TRUE(impl::parseInputs(node.get(), *in, nullptr));
            inputs += int(node->inputCount());
        }
        const auto out = type.value().find("outputs");
        if (out != type.value().end()) {
            EXPECT_TRUE(impl::parseOutputs(node.get(), *out));
            outputs += int(node->outputCount());
        }
    }
    EXPECT_GT(inputs, 100);
    EXPECT_GT(outputs, 10);
    for (const std::string& line : lines(log)) {
        EXPECT_EQ(line.rfind("W: no nodelib module found, cannot use '", 0), 0u) << line;
        EXPECT_NE(line.find("_enumValues' to define "), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace zr::kesto_sdk::test
