// Path texts, as scene files and hosts hand them over (no file-system query). Normalising is
// idempotent and leaves no '\'; the parsed pieces agree with the normalised text.

#include <string>

#include "FuzzSupport.h"
#include "core/platform/Path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using zr::Path;
    using zr::String;
    zr::fuzz::begin();
    std::vector<std::string> lines = zr::fuzz::split(std::string(reinterpret_cast<const char*>(data), size), '\n', 2);
    const String text(lines[0].c_str());
    const String other(lines.size() > 1 ? lines[1].c_str() : "");

    const String normal = Path::normalize(text);
    KESTO_FUZZ_CHECK(Path::normalize(normal) == normal);
    KESTO_FUZZ_CHECK(normal.find('\\') < 0);
    Path path(text, false);
    KESTO_FUZZ_CHECK(path.normalized() == normal);
    // Without the query nothing is known of the file system (a drive's text still counts as a
    // directory).
    KESTO_FUZZ_CHECK(path.canonical().isEmpty() && !path.exists() && !path.statOK() && path.size() == 0);
    KESTO_FUZZ_CHECK(!path.isAbs() || normal.isEmpty());
    for (const String& part : path.components()) KESTO_FUZZ_CHECK(!part.isEmpty() && part.find('/') < 0);
    KESTO_FUZZ_CHECK(path.root().isEmpty() == !path.hasRoot());

    // Every other text function takes any text without harm.
    (void)Path::join(text, other);
    (void)Path::changeExt(text, other);
    (void)Path::dir(text, false);
    (void)Path::file(text, false, true);
    (void)Path::ext(text, true);
    (void)Path::stripExt(text);
    (void)Path::unquote(Path::quote(text));
    (void)path.hasExt(other);
    (void)path.toWin32();
    (void)Path::isUnc(text);
    (void)Path::isRoot(text);
    return 0;
}
