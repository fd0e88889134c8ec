// Outside USDA text composed into a stage. The input holds one or more layers separated by
// lines "#--"; layer k answers the asset path "k.usda" and layer 0 is the root. Layers come
// only from memory: composition through this target never opens a file, whatever the text
// names. Contracts: no exception or crash; composition ends (cycles, deep chains and growing
// namespaces are cut with warnings); every prim is found by its path, the children of a prim
// name it as their parent, and every instance has a prototype.

#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "usd/Diagnostics.h"
#include "usd/Text.h"
#include "usd/compose/LayerSource.h"
#include "usd/stage/Stage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zr::fuzz::begin();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    zr::usd::Diagnostics diagnostics;
    diagnostics.setQuiet(true);
    zr::usd::MemoryLayerSource source;
    std::shared_ptr<zr::usd::Layer> root;
    constexpr std::string_view kSeparator = "\n#--\n";
    for (int k = 0; k < 16; ++k) {
        size_t end = input.find(kSeparator);
        std::string_view text = input.substr(0, end);
        std::string name = std::to_string(k) + ".usda";
        auto layer = zr::usd::Layer::readText(text, zr::String(name.c_str()), diagnostics);
        if (k == 0) root = layer;
        source.add(zr::String(name.c_str()), layer);
        if (end == std::string_view::npos) break;
        input.remove_prefix(end + kSeparator.size());
    }
    if (!root) return 0;
    zr::usd::CompositionLimits limits;
    limits.maxPrims = 20000;
    std::shared_ptr<zr::usd::Stage> stage;
    try {
        stage = zr::usd::Stage::compose(root, source, diagnostics, limits);
    } catch (...) {
        KESTO_FUZZ_CHECK(!"an exception left composition");
    }
    KESTO_FUZZ_CHECK(stage != nullptr);
    KESTO_FUZZ_CHECK(stage->primCount() <= limits.maxPrims);
    const zr::usd::Composition& c = stage->composition();
    for (uint32_t i = 0; i < c.prims.size(); ++i) {
        const zr::usd::ComposedPrim& prim = c.prims[i];
        KESTO_FUZZ_CHECK(stage->primAt(prim.path).index() == i);
        for (uint32_t k = 0; k < prim.childCount; ++k) KESTO_FUZZ_CHECK(c.prims[prim.firstChild + k].parent == i);
        if (prim.instance) KESTO_FUZZ_CHECK(prim.prototype != 0 && c.prims[prim.prototype].isPrototype);
        // Reading every property exercises value resolution and target mapping.
        zr::usd::Prim handle = stage->primAt(prim.path);
        for (const zr::usd::Attr& attr : handle.attributes()) {
            (void)attr.value();
            (void)attr.connections();
        }
    }
    return 0;
}
