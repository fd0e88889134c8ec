#include "kesto_sdk/scene/BuiltInPreview.h"

#include "core/platform/Log.h"
#include "core/platform/internal/EmbeddedFile.h"

// Written at build time from kesto_sdk/api/preview/ by tools/embed/make_preview.py and
// tools/embed/embed_zlib.
namespace zr::kesto_sdk::impl::embedded {
extern const zr::impl::EmbeddedFile builtInPreview;
}  // namespace zr::kesto_sdk::impl::embedded

namespace zr::kesto_sdk::impl {

namespace {

ds::Vector<unsigned char> inflatePreview() {
    ds::Vector<unsigned char> bytes;
    if (!zr::impl::inflateEmbedded(embedded::builtInPreview, bytes)) {
        logError("The built-in preview scene could not be inflated (%llu of %llu bytes).",
                 (unsigned long long)bytes.size, (unsigned long long)embedded::builtInPreview.rawSize);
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
