#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "core/values/MathMat.h"

namespace zr::test {

/// Every element of `a` within `eps` of the same element of `b`; a failure names the first
/// element that is not.
inline ::testing::AssertionResult nearMatrix(const math::Mat4& a, const math::Mat4& b, double eps = 1e-9) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!(std::fabs(a[i][j] - b[i][j]) <= eps))
                return ::testing::AssertionFailure()
                       << "element (" << i << ", " << j << "): " << a[i][j] << " vs " << b[i][j];
    return ::testing::AssertionSuccess();
}

}  // namespace zr::test
