// Outside definition text through a node library's header reader, twice: handed over under the
// built-in library's name (no prefix needed) and read from a ".knd" file. Contracts: nothing
// escapes the loader; a library is loaded exactly when its status is empty, and then holds a
// version, an SDK version no newer than the library's own and, for a file, a valid prefix; every
// header text is trimmed; the summary reports the status; every library object is released.

#include <string>

#include "FuzzSupport.h"
#include "core/values/String.h"
#include "core/values/Version.h"
#include "kesto_sdk/nodes/LibInfo.h"

namespace {

using zr::String;
using zr::kesto_sdk::impl::LibInfo;

bool trimmed(const String& text) { return text == text.trim(); }

void check(LibInfo* lib, bool file) {
    KESTO_FUZZ_CHECK(lib->ok() == lib->status().isEmpty());
    for (const String& text : {lib->name(), lib->author(), lib->description(), lib->url(), lib->prefix(),
                               lib->version(), lib->sdkVersion(), lib->svgIcon()})
        KESTO_FUZZ_CHECK(trimmed(text));
    const String status = lib->status().isEmpty() ? String("OK") : lib->status();
    KESTO_FUZZ_CHECK(lib->summary(nullptr).contains(String("   Status:        ") + status + "\n"));
    if (!lib->ok()) return;
    KESTO_FUZZ_CHECK(!lib->version().isEmpty() && !lib->sdkVersion().isEmpty());
    KESTO_FUZZ_CHECK(zr::Version(lib->sdkVersion()) <= zr::zrCoreVersion());
    if (file) KESTO_FUZZ_CHECK(lib->prefix().isSimpleCID());
}

void load(const std::string& text, bool file) {
    auto* lib = new LibInfo;
    try {
        if (file) {
            const std::string path = zr::fuzz::scratchDir() + "/lib-1.knd";
            KESTO_FUZZ_CHECK(zr::fuzz::writeFile(path, text));
            lib->load(String(path.c_str()));
        } else {
            lib->loadInternal(String("kesto_nodes.knd"), String(text.c_str()));
        }
    } catch (...) {
        zr::fuzz::fail(__FILE__, __LINE__, "an exception left the loader");
    }
    check(lib, file);
    lib->decRef();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zr::fuzz::begin();
    const int64_t live = LibInfo::liveCount();
    const std::string text(reinterpret_cast<const char*>(data), size);
    load(text, false);
    load(text, true);
    KESTO_FUZZ_CHECK(LibInfo::liveCount() == live);
    return 0;
}
