// Colour-space names and "ocio.txt" as hosts, file names and users hand them over: the first line
// is looked up, parsed and converted from and to; the rest becomes "ocio.txt" in a user directory
// of the fuzzer's own. Names found are listed names, conversions between a space and itself keep
// the colour, and every load answers a status.

#include <cmath>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "kesto_sdk/api/ColorConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using zr::String;
    using zr::kesto_sdk::ColorConfig;
    zr::fuzz::begin();
    static const std::string userDir = [] {
        const std::string dir = zr::fuzz::scratchDir() + "/user";
        zr::fuzz::makeDirs(dir);
        ::setenv("KESTO_USER_DIR", dir.c_str(), 1);
        ::unsetenv("OCIO");
        return dir;
    }();
    const std::vector<std::string> parts = zr::fuzz::split(std::string(reinterpret_cast<const char*>(data), size), '\n', 2);
    const String name(parts[0].c_str());

    const String found = ColorConfig::findColorSpace(name);
    KESTO_FUZZ_CHECK(found.isEmpty() || ColorConfig::colorSpaces().contains(found));
    KESTO_FUZZ_CHECK(!ColorConfig::parseColorSpace(name, true).isEmpty());
    (void)ColorConfig::parseColorSpace(name, false);

    const zr::math::RgbaT<double> color{0.25, 0.5, 0.75, 0.5};
    const auto same = ColorConfig::transform(color, name, name);
    KESTO_FUZZ_CHECK(same.r == color.r && same.g == color.g && same.b == color.b && same.a == color.a);
    const auto there = ColorConfig::transform(color, "linear", name);
    const auto back = ColorConfig::transform(color, name, "linear");
    KESTO_FUZZ_CHECK(there.a == color.a && back.a == color.a);

    if (parts.size() > 1) {
        KESTO_FUZZ_CHECK(zr::fuzz::writeFile(userDir + "/ocio.txt", parts[1]));
        KESTO_FUZZ_CHECK(!ColorConfig::loadOcioConfig("").isEmpty());
        KESTO_FUZZ_CHECK(ColorConfig::colorSpaces().size() >= 3);
    }
    return 0;
}
