#include "kesto_sdk/utils/Polynomial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zr::kesto_sdk::impl {
namespace {

/// The polynomial with exactly these roots (each once), leading coefficient `scale`.
Polynomial withRoots(const std::vector<double>& roots, double scale = 1.0) {
    Polynomial p{scale};
    for (double r : roots) p = p * Polynomial{-r, 1.0};
    return p;
}

TEST(Polynomial, Arithmetic) {
    const Polynomial p{1.0, 2.0}, q{-1.0, 0.0, 3.0};  // 1 + 2x, -1 + 3x^2
    const Polynomial product = p * q, sum = p + q, difference = p - q;
    for (double x : {-2.0, -0.5, 0.0, 0.75, 3.0}) {
        EXPECT_DOUBLE_EQ(product(x), (1 + 2 * x) * (-1 + 3 * x * x));
        EXPECT_DOUBLE_EQ(sum(x), (1 + 2 * x) + (-1 + 3 * x * x));
        EXPECT_DOUBLE_EQ(difference(x), (1 + 2 * x) - (-1 + 3 * x * x));
        EXPECT_DOUBLE_EQ(q.derivative()(x), 6 * x);
        EXPECT_DOUBLE_EQ((2.5 * q)(x), 2.5 * (-1 + 3 * x * x));
    }
}

TEST(Polynomial, RootsInAnInterval) {
    struct Case {
        const char* what;
        Polynomial p;
        double lo, hi;
        std::vector<double> roots;
        double tolerance = 1e-11;
    };
    const std::vector<Case> cases = {
        {"constant", Polynomial{3.0}, -1, 1, {}},
        {"zero polynomial", Polynomial{0.0, 0.0}, -1, 1, {}},
        {"linear", Polynomial{-0.5, 2.0}, -1, 1, {0.25}},
        {"linear, root outside", Polynomial{-5.0, 2.0}, -1, 1, {}},
        {"no real roots", Polynomial{1.0, 0.0, 1.0}, -10, 10, {}},
        {"three of five inside", withRoots({-3, -0.9, 0.1, 0.95, 4}), -1, 1, {-0.9, 0.1, 0.95}},
        // Near-double roots are as well conditioned as rounding over the slope between them allows.
        {"roots 1e-6 apart", withRoots({0.3, 0.3 + 1e-6}), 0, 1, {0.3, 0.3 + 1e-6}, 1e-9},
        {"roots on the ends", withRoots({-1, 0, 1}), -1, 1, {-1, 0, 1}},
        {"degree 15, all inside", withRoots({-0.95, -0.8, -0.66, -0.5, -0.41, -0.3, -0.17, -0.02, 0.1, 0.22,
                                             0.37, 0.5, 0.61, 0.79, 0.9}, 1e3),
         -1, 1, {-0.95, -0.8, -0.66, -0.5, -0.41, -0.3, -0.17, -0.02, 0.1, 0.22, 0.37, 0.5, 0.61, 0.79, 0.9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<double> found = c.p.rootsIn(c.lo, c.hi);
        ASSERT_EQ(found.size(), c.roots.size());
        for (size_t i = 0; i < found.size(); ++i) EXPECT_NEAR(found[i], c.roots[i], c.tolerance);
    }
}

TEST(Polynomial, MultipleRootIsFoundWithinRounding) {
    // Rounding turns a triple root into a stretch about cbrt(1e-16) wide where the sign flickers:
    // what is found lies in it, and something is found.
    const std::vector<double> found = withRoots({0.2, 0.2, 0.2}).rootsIn(-1, 1);
    ASSERT_FALSE(found.empty());
    for (double x : found) EXPECT_NEAR(x, 0.2, 1e-5);
}

}  // namespace
}  // namespace zr::kesto_sdk::impl
