#pragma once

// Real polynomials of low degree in one variable, with the arithmetic the box fitting builds
// its volume functions from and a root finder that misses no root of an interval.

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "core/Api.h"

namespace zr::kesto_sdk::impl {

/// Coefficients in ascending powers: c[0] + c[1] x + c[2] x^2 + ...
class ZR_API Polynomial {
public:
    Polynomial() = default;
    Polynomial(std::initializer_list<double> coefficients) : m_c(coefficients) {}

    size_t size() const { return m_c.size(); }
    double operator[](size_t i) const { return i < m_c.size() ? m_c[i] : 0.0; }

    double operator()(double x) const;
    Polynomial derivative() const;

    friend ZR_API Polynomial operator+(const Polynomial& p, const Polynomial& q);
    friend ZR_API Polynomial operator-(const Polynomial& p, const Polynomial& q);
    friend ZR_API Polynomial operator*(const Polynomial& p, const Polynomial& q);
    friend ZR_API Polynomial operator*(double s, const Polynomial& p);

    /// The roots in [lo, hi] where the sign changes, ascending, each bisected to adjacent
    /// doubles. Between two consecutive such roots of the derivative the polynomial is monotone,
    /// so each stretch holds at most one root: none is missed, however close two simple roots
    /// lie. A root of even multiplicity is found only where the sign flickers around it in
    /// rounding; a multiple root may come back as a few roots within rounding of each other.
    std::vector<double> rootsIn(double lo, double hi) const;

private:
    std::vector<double> m_c;
};

}  // namespace zr::kesto_sdk::impl
