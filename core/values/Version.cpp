/*
 * Reads, orders and prints four-number versions, and answers the library's own version and build
 * time. Text goes through operator=, which the text constructor reuses; it zeroes all four numbers
 * first, so "3.1" gives 3.1.0.0.
 */
#include "core/values/Version.h"

#include "KestoBuildInfo.h"
#include "core/values/StringVector.h"

namespace zr {

namespace {

// Its build number is always 0, so toString() of it ends in ".0".
const Version kCoreVersion(KESTO_VERSION_MAJOR, KESTO_VERSION_MINOR, KESTO_VERSION_PATCH, 0);

}  // namespace

Version::Version(String text) { *this = text; }

Version& Version::operator=(String text) {
    // Piece i fills numbers[i], so one loop sets the fields in order.
    uint64_t* numbers[4] = {&major, &minor, &patch, &build};
    for (uint64_t* n : numbers) *n = 0;
    StringVector pieces = text.split('.', true, false);
    // Only the first four pieces count: "1.2.3.4.5" gives 1.2.3.4.
    for (uint64_t i = 0; i < pieces.size() && i < 4; ++i) {
        // A piece that is no number, or does not fit 64 bits, counts as 0.
        if (!String::parse(pieces[i].trim(true, true), *numbers[i], String::Dec)) *numbers[i] = 0;
    }
    return *this;
}

bool Version::operator<(Version other) const {
    if (major != other.major) return major < other.major;
    if (minor != other.minor) return minor < other.minor;
    if (patch != other.patch) return patch < other.patch;
    return build < other.build;
}

String Version::toString(bool withBuild) const {
    if (withBuild)
        return String::format("%llu.%llu.%llu.%llu", (unsigned long long)major, (unsigned long long)minor,
                              (unsigned long long)patch, (unsigned long long)build);
    return String::format("%llu.%llu.%llu", (unsigned long long)major, (unsigned long long)minor,
                          (unsigned long long)patch);
}

Version zrCoreVersion() { return kCoreVersion; }

}  // namespace zr

int64_t zrCoreBuildDate() { return KESTO_BUILD_TIME; }
