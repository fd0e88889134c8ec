#include "kesto_sdk/defs/BuiltInKnd.h"

#include "core/platform/Log.h"
#include "core/platform/internal/EmbeddedFile.h"

// Written at build time from kesto_sdk/defs/kesto_nodes.knd by tools/embed/embed_zlib.
namespace zr::kesto_sdk::impl::embedded {
extern const zr::impl::EmbeddedFile builtInKnd;
}  // namespace zr::kesto_sdk::impl::embedded

namespace zr::kesto_sdk::impl {

namespace {

String inflateBuiltInKnd() {
    ds::Vector<unsigned char> bytes;
    if (!zr::impl::inflateEmbedded(embedded::builtInKnd, bytes) || bytes.size == 0) {
        logError("The built-in node definitions could not be inflated (%llu of %llu bytes).",
                 (unsigned long long)bytes.size, (unsigned long long)embedded::builtInKnd.rawSize);
        return String();
    }
    // The text ends at its first zero byte, as any definition text does.
    return String(reinterpret_cast<const char*>(bytes.data), bytes.size);
}

}  // namespace

String builtInKndText() {
    // A function-local static is initialised exactly once, even when threads race for it.
    static const String text = inflateBuiltInKnd();
    return text;
}

}  // namespace zr::kesto_sdk::impl
