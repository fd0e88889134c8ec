#include "kesto_sdk/defs/BuiltInKnd.h"

#include <cstdint>

#include "core/platform/Compression.h"
#include "core/platform/Log.h"

// Written at build time from kesto_sdk/defs/kesto_nodes.knd by tools/embed/embed_zlib.
namespace zr::kesto_sdk::impl::embedded {
extern const unsigned char builtInKndZlib[];
extern const uint64_t builtInKndZlibSize;
extern const uint64_t builtInKndRawSize;
}  // namespace zr::kesto_sdk::impl::embedded

namespace zr::kesto_sdk::impl {

namespace {

String inflateBuiltInKnd() {
    using namespace embedded;
    ds::Vector<unsigned char> bytes = decompress(builtInKndZlib, builtInKndZlibSize, false, builtInKndRawSize);
    if (bytes.size != builtInKndRawSize || bytes.size == 0) {
        logError("The built-in node definitions could not be inflated (%llu of %llu bytes).",
                 (unsigned long long)bytes.size, (unsigned long long)builtInKndRawSize);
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
