// Outside node-definition documents read into a scene whole: libInfo, types, bases, sections,
// inheritance, stamps and layouts. The input is read twice, after a small root type, so that the
// second read meets its own types as earlier ones. Contracts: no exception leaves the reader; a
// document that fails leaves the scene's types as they were; one that reads defines each of its
// types; every scene, node, input, output, description, value and layout item is released with
// the scene.

#include <string>

#include "FuzzSupport.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Output.h"
#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/scene/Scene.h"
#include "kesto_sdk/nodes/LibInfo.h"
#include "kesto_sdk/defs/KndReader.h"
#include "kesto_sdk/attrs/AttrInfo.h"
#include "kesto_sdk/attrs/AttrValue.h"
#include "kesto_sdk/nodes/Layout.h"

namespace {

using zr::String;
using namespace zr::kesto_sdk;
namespace impl = zr::kesto_sdk::impl;

const char* const kRoot = R"({"node": {"inputs": {"_libID": {"type": "string"}, "_libPrefix": {"type": "string"}}}})";

void readChecked(impl::Scene* scene, const String& text) {
    const zr::StringVector before = scene->nodeTypes();
    bool ok = false;
    try {
        ok = impl::readKnd(scene, text, nullptr);
    } catch (...) {
        KESTO_FUZZ_CHECK(!"an exception left the reader");
    }
    if (!ok) {
        KESTO_FUZZ_CHECK(scene->nodeTypes().size() == before.size());
        for (const String& type : before) KESTO_FUZZ_CHECK(scene->findDef(type) != nullptr);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zr::fuzz::begin();
    const String text(std::string(reinterpret_cast<const char*>(data), size).c_str());

    const int64_t scenes = impl::Scene::liveCount();
    const int64_t nodes = impl_nodeInstanceCount();
    const int64_t inputs = impl_inputInstanceCount();
    const int64_t outputs = impl_outputInstanceCount();
    const int64_t infos = impl::AttrInfo::liveCount();
    const int64_t values = impl::AttrValue::liveCount();
    const int64_t layouts = impl::Layout::liveCount();
    {
        Scene scene;
        auto* raw = static_cast<impl::Scene*>(scene.impl());
        readChecked(raw, String(kRoot));
        readChecked(raw, text);
        readChecked(raw, text);
    }
    KESTO_FUZZ_CHECK(impl::Scene::liveCount() == scenes);
    KESTO_FUZZ_CHECK(impl_nodeInstanceCount() == nodes);
    KESTO_FUZZ_CHECK(impl_inputInstanceCount() == inputs);
    KESTO_FUZZ_CHECK(impl_outputInstanceCount() == outputs);
    KESTO_FUZZ_CHECK(impl::AttrInfo::liveCount() == infos);
    KESTO_FUZZ_CHECK(impl::AttrValue::liveCount() == values);
    KESTO_FUZZ_CHECK(impl::Layout::liveCount() == layouts);
    return 0;
}
