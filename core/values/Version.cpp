#include "core/values/Version.h"

#include "KestoBuildInfo.h"

namespace zr {

namespace {

const Version kCoreVersion(KESTO_VERSION_MAJOR, KESTO_VERSION_MINOR, KESTO_VERSION_PATCH, 0);

bool isBlank(char c) { return String::isWhitespace(c); }

}  // namespace

Version::Version(String text) { *this = text; }

Version& Version::operator=(String text) {
    uint64_t* numbers[4] = {&major, &minor, &patch, &build};
    for (uint64_t* n : numbers) *n = 0;
    // Pieces between dots, empty ones skipped, blanks around each dropped.
    const char* p = text.buf();
    const char* end = p + text.len();
    for (int index = 0; p != end && index < 4;) {
        const char* dot = p;
        while (dot != end && *dot != '.') ++dot;
        if (dot != p) {
            const char* first = p;
            const char* last = dot;
            while (first != last && isBlank(*first)) ++first;
            while (last != first && isBlank(last[-1])) --last;
            // A piece that is no number, or does not fit, counts as 0. (A String of length 0
            // would take the text up to its NUL.)
            uint64_t value = 0;
            if (first == last ||
                !String::parse(String(first, static_cast<uint64_t>(last - first)), value, String::Dec))
                value = 0;
            *numbers[index++] = value;
        }
        p = dot == end ? end : dot + 1;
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
