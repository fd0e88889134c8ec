/*
 * Validates mesh topology in two passes. The first pass sums the face-vertex counts and compares
 * the sum with the number of indices. The second pass range-checks each index against the point
 * count. The first failure ends the check, and `fail` writes its text to `reason` when one is
 * given.
 */
#include "usd/schema/Topology.h"

#include <string>

namespace zr::usd {

bool validateTopology(const IntArray& faceVertexIndices, const IntArray& faceVertexCounts, size_t pointCount,
                      String* reason) {
    auto fail = [&](const std::string& text) {
        if (reason) *reason = String(text.c_str());
        return false;
    };
    // The sum is kept in 64 bits so that large counts cannot wrap as an int32 sum would. Counts
    // {3, 4} sum to 7, so seven indices are required.
    uint64_t sum = 0;
    for (size_t i = 0; i < faceVertexCounts.size(); ++i) {
        int32_t count = faceVertexCounts[i];
        if (count < 0)
            return fail("Found negative vertex count " + std::to_string(count) + " at index " + std::to_string(i) + ".");
        sum += uint64_t(count);
    }
    if (sum != faceVertexIndices.size())
        return fail("Sum of faceVertexCounts [" + std::to_string(sum) + "] != size of faceVertexIndices [" +
                    std::to_string(faceVertexIndices.size()) + "].");
    for (size_t i = 0; i < faceVertexIndices.size(); ++i) {
        int32_t index = faceVertexIndices[i];
        // Negative indices are rejected before the cast, which would otherwise turn them into huge
        // values.
        if (index < 0 || uint64_t(index) >= pointCount)
            return fail("Out of range face vertex index " + std::to_string(index) + " at index " + std::to_string(i) +
                        " (number of points " + std::to_string(pointCount) + ").");
    }
    return true;
}

}  // namespace zr::usd
