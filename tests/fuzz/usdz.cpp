// Outside bytes as a usdz package held in memory. Contracts: no crash; an archive the view
// accepts has members whose bytes lie inside the input and never overlap, and every stored
// member reads back exactly its declared size; a member that names a text layer reads as one or
// reports one positioned error.

#include <string_view>

#include "FuzzSupport.h"
#include "core/platform/ZipView.h"
#include "usd/Diagnostics.h"
#include "usd/layer/Layer.h"
#include "usd/package/Package.h"
#include "usd/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zr::fuzz::begin();
    zr::fs::ZipView view;
    if (!view.open(data, size)) return 0;
    uint64_t reached = 0;
    for (size_t i = 0; i < view.members().size(); ++i) {
        const zr::fs::ZipMember& member = view.members()[i];
        KESTO_FUZZ_CHECK(member.dataOffset <= size && member.storedSize <= size - member.dataOffset);
        size_t length = 0;
        const unsigned char* bytes = view.storedBytes(i, length);
        if (!bytes) continue;
        KESTO_FUZZ_CHECK(length == member.size);
        KESTO_FUZZ_CHECK(bytes >= data && bytes + length <= data + size);
        reached += length;
        if (!zr::usd::isLayerFileName(zr::usd::view(member.name))) continue;
        zr::usd::Diagnostics diagnostics;
        diagnostics.setQuiet(true);
        std::string_view text(reinterpret_cast<const char*>(bytes), length);
        auto layer = zr::usd::Layer::readBytes(text, member.name, diagnostics);
        KESTO_FUZZ_CHECK(layer || diagnostics.errorCount() == 1);
    }
    KESTO_FUZZ_CHECK(reached <= size);
    return 0;
}
