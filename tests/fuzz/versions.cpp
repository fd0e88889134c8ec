// Versions read from text: up to three lines, each one version. Written back to text a
// version reads as itself, and their order is a strict weak order.

#include <string>

#include "FuzzSupport.h"
#include "core/values/Version.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using zr::Version;
    zr::fuzz::begin();
    std::vector<std::string> lines = zr::fuzz::split(std::string(reinterpret_cast<const char*>(data), size), '\n', 3);
    std::vector<Version> v;
    for (const std::string& line : lines) {
        Version read(zr::String(line.c_str()));
        Version assigned(9, 9, 9, 9);
        assigned = zr::String(line.c_str());
        KESTO_FUZZ_CHECK(assigned == read);
        KESTO_FUZZ_CHECK(Version(read.toString()) == read);
        KESTO_FUZZ_CHECK(Version(read.toString(false)) == Version(read.major, read.minor, read.patch, 0));
        v.push_back(read);
    }
    while (v.size() < 3) v.push_back(v.back());
    for (const Version& a : v) {
        KESTO_FUZZ_CHECK(!(a < a));
        for (const Version& b : v) {
            KESTO_FUZZ_CHECK(!(a < b && b < a));
            KESTO_FUZZ_CHECK((a == b) == (!(a < b) && !(b < a)));
            KESTO_FUZZ_CHECK((a <= b) == !(b < a) && (a > b) == (b < a));
            for (const Version& c : v)
                if (a < b && b < c) KESTO_FUZZ_CHECK(a < c);
        }
    }
    return 0;
}
