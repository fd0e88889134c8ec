// Outside node-definition text through the section readers: the text loses its comments, is
// parsed as JSON, and every member that is an object is read as a node type onto one
// definition node (its "inputs", then its "outputs"), so later types redefine what earlier ones
// made, as derived types do. Contracts: no exception leaves a reader; after a section reads
// without error, each input and output it names has a description with an English label; every
// node, input, output, description, item and value made is released with the node.

#include <nlohmann/json.hpp>

#include <string>

#include "FuzzSupport.h"
#include "core/values/String.h"
#include "kesto_sdk/attrs/AttrInfo.h"
#include "kesto_sdk/attrs/AttrValue.h"
#include "kesto_sdk/attrs/EnumItem.h"
#include "kesto_sdk/defs/KndInputs.h"
#include "kesto_sdk/defs/KndOutputs.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Output.h"
#include "kesto_sdk/nodes/Node.h"

namespace {

using zr::String;
using namespace zr::kesto_sdk;
namespace impl = zr::kesto_sdk::impl;
using Json = nlohmann::json;

bool described(const interfaces::IAttr* attr) {
    auto* info = attr ? dynamic_cast<impl::AttrInfo*>(attr->attrInfo()) : nullptr;
    return info && info->labelMap().contains(String("en"));
}

void checkInputs(impl::Node* node, const Json& inputs) {
    for (auto member = inputs.begin(); member != inputs.end(); ++member) {
        const String name(member.key().c_str(), member.key().size());
        KESTO_FUZZ_CHECK(node->hasInput(name, AttrType::Null));
        interfaces::IInput* input = node->input(name);
        // An object array's keys go to its template element.
        if (input->isObjectArray()) input = input->input(uint64_t(0));
        KESTO_FUZZ_CHECK(described(input));
    }
}

void checkOutputs(impl::Node* node, const Json& outputs) {
    for (auto member = outputs.begin(); member != outputs.end(); ++member) {
        const String name(member.key().c_str(), member.key().size());
        KESTO_FUZZ_CHECK(node->hasOutput(name, AttrType::Null));
        KESTO_FUZZ_CHECK(described(node->output(name)));
    }
}

void readTypes(impl::Node* node, const Json& document) {
    for (auto type = document.begin(); type != document.end(); ++type) {
        const Json& body = type.value();
        if (!body.is_object()) continue;
        const auto inputs = body.find("inputs");
        if (inputs != body.end() && impl::parseInputs(node, *inputs, nullptr)) checkInputs(node, *inputs);
        const auto outputs = body.find("outputs");
        if (outputs != body.end() && impl::parseOutputs(node, *outputs)) checkOutputs(node, *outputs);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zr::fuzz::begin();
    const String text = String(std::string(reinterpret_cast<const char*>(data), size).c_str()).stripComments();
    Json document;
    try {
        document = Json::parse(text.buf(), text.buf() + text.len());
    } catch (const Json::exception&) {
        return 0;
    }
    if (!document.is_object()) return 0;

    const int64_t nodes = impl_nodeInstanceCount();
    const int64_t inputs = impl_inputInstanceCount();
    const int64_t outputs = impl_outputInstanceCount();
    const int64_t infos = impl::AttrInfo::liveCount();
    const int64_t items = impl::EnumItem::liveCount();
    const int64_t values = impl::AttrValue::liveCount();
    auto* node = new impl::Node(nullptr, String("def"), String("def"));
    try {
        readTypes(node, document);
    } catch (...) {
        KESTO_FUZZ_CHECK(!"an exception left a reader");
    }
    node->decRef();
    KESTO_FUZZ_CHECK(impl_nodeInstanceCount() == nodes);
    KESTO_FUZZ_CHECK(impl_inputInstanceCount() == inputs);
    KESTO_FUZZ_CHECK(impl_outputInstanceCount() == outputs);
    KESTO_FUZZ_CHECK(impl::AttrInfo::liveCount() == infos);
    KESTO_FUZZ_CHECK(impl::EnumItem::liveCount() == items);
    KESTO_FUZZ_CHECK(impl::AttrValue::liveCount() == values);
    return 0;
}
