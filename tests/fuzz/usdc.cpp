// Outside bytes as a binary crate layer, or as a usdz package whose crate members are read
// (so that the real packages among the seeds reach the reader too). Contracts: no exception or
// crash leaves the reader; a read either gives a layer and posts nothing, or gives no layer and
// posts exactly one error; a layer's prim specs are all found by their paths, children point
// back at their parents and property names are valid. Memory stays proportional to the input
// (libFuzzer's malloc limit catches an allocation the bytes do not justify).

#include <string_view>

#include "FuzzSupport.h"
#include "core/platform/ZipView.h"
#include "usd/Diagnostics.h"
#include "usd/Text.h"
#include "usd/crate/CrateReader.h"
#include "usd/layer/Layer.h"

namespace {

struct CountingSink : zr::usd::DiagnosticsSink {
    int errors = 0, others = 0;
    void issueError(const zr::String&) override { ++errors; }
    void issueFatalError(const zr::String&) override { ++errors; }
    void issueStatus(const zr::String&) override { ++others; }
    void issueWarning(const zr::String&) override { ++others; }
};

void readCrate(std::string_view bytes) {
    zr::usd::Diagnostics diagnostics;
    diagnostics.setQuiet(true);
    CountingSink sink;
    diagnostics.addSink(&sink);
    std::shared_ptr<zr::usd::Layer> layer;
    try {
        layer = zr::usd::crate::readLayer(bytes, zr::String("fuzz.usdc"), diagnostics);
    } catch (...) {
        KESTO_FUZZ_CHECK(!"an exception left the reader");
    }
    diagnostics.removeSink(&sink);
    KESTO_FUZZ_CHECK(sink.others == 0);
    KESTO_FUZZ_CHECK(sink.errors == (layer ? 0 : 1));
    if (!layer) return;
    for (size_t i = 0; i < layer->prims().size(); ++i) {
        const zr::usd::PrimSpec& spec = layer->prims()[i];
        KESTO_FUZZ_CHECK(layer->find(spec.path) == int64_t(i));
        for (const zr::usd::PropertySpec& property : spec.properties)
            KESTO_FUZZ_CHECK(zr::usd::Path::isValidPropertyName(zr::usd::view(property.name)));
        for (uint32_t child : spec.children) KESTO_FUZZ_CHECK(layer->prims()[child].parent == i);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zr::fuzz::begin();
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    zr::fs::ZipView view;
    if (bytes.substr(0, 2) != "PK" || !view.open(data, size)) {
        readCrate(bytes);
        return 0;
    }
    for (size_t i = 0; i < view.members().size(); ++i) {
        size_t length = 0;
        const unsigned char* member = view.storedBytes(i, length);
        std::string_view memberBytes(reinterpret_cast<const char*>(member), length);
        if (member && zr::usd::crate::isCrate(memberBytes)) readCrate(memberBytes);
    }
    return 0;
}
