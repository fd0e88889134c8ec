#pragma once

#include <cstdint>

#include "core/Api.h"
#include "core/values/String.h"

namespace zr {

/// A version number: four unsigned numbers, written and read as dotted decimal text and
/// ordered number by number.
class ZR_API Version {
public:
    /// The four numbers in order; Version() is 0.0.0.0.
    Version(uint64_t majorNumber = 0, uint64_t minorNumber = 0, uint64_t patchNumber = 0, uint64_t buildNumber = 0)
        : major(majorNumber), minor(minorNumber), patch(patchNumber), build(buildNumber) {}
    /// The numbers of a dotted text ("26.4" is 26.4.0.0); empty pieces are skipped, pieces
    /// past the fourth ignored, and a piece that is not a number gives 0.
    Version(String text);
    /// Replaces all four numbers by those of `text`, as Version(text).
    Version& operator=(String text);

    /// True when all four numbers are equal.
    bool operator==(Version other) const {
        return major == other.major && minor == other.minor && patch == other.patch && build == other.build;
    }
    /// The negation of ==.
    bool operator!=(Version other) const { return !(*this == other); }
    /// Lexicographic over (major, minor, patch, build).
    bool operator<(Version other) const;
    ///@{
    /// The orders that follow from operator<.
    bool operator>(Version other) const { return other < *this; }
    bool operator<=(Version other) const { return !(other < *this); }
    bool operator>=(Version other) const { return !(*this < other); }
    ///@}

    /// "major.minor.patch.build", or "major.minor.patch" when `withBuild` is false.
    String toString(bool withBuild = true) const;

    /// The first number, compared first.
    uint64_t major = 0;
    /// The second number.
    uint64_t minor = 0;
    /// The third number.
    uint64_t patch = 0;
    /// The fourth number, left out of toString(false).
    uint64_t build = 0;
};

/// The version of this library.
ZR_API Version zrCoreVersion();

}  // namespace zr

/// The time this library was built, in seconds since 1970-01-01 00:00:00 UTC.
extern "C" ZR_API int64_t zrCoreBuildDate();
