// Outside USDA text through the layer's text reader. Contracts: no exception or crash leaves
// the reader; a read either gives a layer and posts nothing, or gives no layer and posts exactly
// one error whose line and column lie inside the text; a layer's prim specs are all found by
// their paths and every property name is a valid one. Memory stays proportional to the text
// (libFuzzer's malloc limit catches an allocation the text does not justify).

#include <string_view>

#include "FuzzSupport.h"
#include "usd/Diagnostics.h"
#include "usd/Text.h"
#include "usd/layer/Layer.h"

namespace {

struct CountingSink : zr::usd::DiagnosticsSink {
    int errors = 0, others = 0;
    void issueError(const zr::String&) override { ++errors; }
    void issueFatalError(const zr::String&) override { ++errors; }
    void issueStatus(const zr::String&) override { ++others; }
    void issueWarning(const zr::String&) override { ++others; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zr::fuzz::begin();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    zr::usd::Diagnostics diagnostics;
    diagnostics.setQuiet(true);
    CountingSink sink;
    diagnostics.addSink(&sink);
    zr::usd::TextError error;
    std::shared_ptr<zr::usd::Layer> layer;
    try {
        layer = zr::usd::Layer::readText(text, zr::String("fuzz.usda"), diagnostics, &error);
    } catch (...) {
        KESTO_FUZZ_CHECK(!"an exception left the reader");
    }
    diagnostics.removeSink(&sink);
    KESTO_FUZZ_CHECK(sink.others == 0);
    if (!layer) {
        KESTO_FUZZ_CHECK(sink.errors == 1);
        KESTO_FUZZ_CHECK(error.line >= 1 && error.column >= 1);
        KESTO_FUZZ_CHECK(size_t(error.line) <= size + 1 && size_t(error.column) <= size + 1);
        KESTO_FUZZ_CHECK(!error.message.isEmpty());
        return 0;
    }
    KESTO_FUZZ_CHECK(sink.errors == 0);
    KESTO_FUZZ_CHECK(error.line == 0);
    KESTO_FUZZ_CHECK(layer->prims().size() <= size + 1);
    for (size_t i = 0; i < layer->prims().size(); ++i) {
        const zr::usd::PrimSpec& spec = layer->prims()[i];
        KESTO_FUZZ_CHECK(layer->find(spec.path) == int64_t(i));
        for (const zr::usd::PropertySpec& property : spec.properties)
            KESTO_FUZZ_CHECK(zr::usd::Path::isValidPropertyName(zr::usd::view(property.name)));
        for (uint32_t child : spec.children) KESTO_FUZZ_CHECK(layer->prims()[child].parent == i);
    }
    return 0;
}
