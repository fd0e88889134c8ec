#include "kesto_sdk/scene/BuiltInPreview.h"

#include <cstdint>

#include "core/platform/Compression.h"
#include "core/platform/Log.h"

// Written at build time from kesto_sdk/api/preview/ by tools/embed/make_preview.py and
// tools/embed/embed_zlib.
namespace zr::kesto_sdk::impl::embedded {
extern const unsigned char builtInPreviewZlib[];
extern const uint64_t builtInPreviewZlibSize;
extern const uint64_t builtInPreviewRawSize;
}  // namespace zr::kesto_sdk::impl::embedded

namespace zr::kesto_sdk::impl {

namespace {

ds::Vector<unsigned char> inflatePreview() {
    using namespace embedded;
    ds::Vector<unsigned char> bytes =
        decompress(builtInPreviewZlib, builtInPreviewZlibSize, false, builtInPreviewRawSize);
    if (bytes.size != builtInPreviewRawSize) {
        logError("The built-in preview scene could not be inflated (%llu of %llu bytes).",
                 (unsigned long long)bytes.size, (unsigned long long)builtInPreviewRawSize);
        return ds::Vector<unsigned char>();
    }
    return bytes;
}

}  // namespace

const ds::Vector<unsigned char>& builtInPreviewKsz() {
    // A function-local static is initialised exactly once, even when threads race for it.
    static const ds::Vector<unsigned char> bytes = inflatePreview();
    return bytes;
}

}  // namespace zr::kesto_sdk::impl
