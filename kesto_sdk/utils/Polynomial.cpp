/*
 * Holds a real polynomial as ascending coefficients and builds new ones by sum, difference,
 * product and scaling. Evaluation and the derivative feed rootsIn, which recurses on the
 * derivative to cut an interval into monotone stretches, then bisects each stretch whose end
 * values differ in sign.
 */
#include "kesto_sdk/utils/Polynomial.h"

#include <algorithm>
#include <cmath>

namespace zr::kesto_sdk::impl {

double Polynomial::operator()(double x) const {
    double v = 0.0;
    // Horner's scheme from the highest coefficient down, so an empty polynomial gives 0, and {1,
    // 2, 3} at x = 2 gives (3·2 + 2)·2 + 1 = 17.
    for (size_t i = m_c.size(); i-- > 0;) v = v * x + m_c[i];
    return v;
}

Polynomial Polynomial::derivative() const {
    Polynomial d;
    // Drops c[0] and scales c[i] by i, so a constant or empty polynomial yields an empty one.
    for (size_t i = 1; i < m_c.size(); ++i) d.m_c.push_back(m_c[i] * double(i));
    return d;
}

Polynomial operator+(const Polynomial& p, const Polynomial& q) {
    Polynomial r;
    r.m_c.resize(std::max(p.size(), q.size()));
    // operator[] reads a missing coefficient as 0, so operands of different length add term by
    // term.
    for (size_t i = 0; i < r.m_c.size(); ++i) r.m_c[i] = p[i] + q[i];
    return r;
}

Polynomial operator-(const Polynomial& p, const Polynomial& q) { return p + (-1.0) * q; }

Polynomial operator*(const Polynomial& p, const Polynomial& q) {
    Polynomial r;
    if (p.size() == 0 || q.size() == 0) return r;
    // Degrees add: 3 and 2 coefficients give 4.
    r.m_c.assign(p.size() + q.size() - 1, 0.0);
    for (size_t i = 0; i < p.size(); ++i)
        for (size_t j = 0; j < q.size(); ++j) r.m_c[i + j] += p.m_c[i] * q.m_c[j];
    return r;
}

Polynomial operator*(double s, const Polynomial& p) {
    Polynomial r = p;
    for (double& c : r.m_c) c *= s;
    return r;
}

namespace {

/// The root of a polynomial monotone on [lo, hi] whose values there have opposite signs.
double bisect(const Polynomial& p, double lo, double hi, double plo) {
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        if (mid <= lo || mid >= hi) break;  // adjacent doubles: as close as it gets
        const double pm = p(mid);
        if (pm == 0.0) return mid;
        if ((pm < 0.0) == (plo < 0.0))
            lo = mid, plo = pm;
        else
            hi = mid;
    }
    return 0.5 * (lo + hi);
}

}  // namespace

std::vector<double> Polynomial::rootsIn(double lo, double hi) const {
    size_t degree = m_c.size();
    while (degree > 0 && m_c[degree - 1] == 0.0) --degree;
    if (degree <= 1 || !(lo <= hi)) return {};  // a constant: no isolated roots
    if (degree == 2) {
        const double x = -m_c[0] / m_c[1];
        if (x >= lo && x <= hi) return {x};
        return {};
    }
    // The derivative's roots cut [lo, hi] into stretches where this polynomial is monotone.
    std::vector<double> cuts = derivative().rootsIn(lo, hi);
    cuts.insert(cuts.begin(), lo);
    cuts.push_back(hi);
    std::vector<double> roots;
    double previous = (*this)(lo);
    if (previous == 0.0) roots.push_back(lo);
    for (size_t i = 1; i < cuts.size(); ++i) {
        const double value = (*this)(cuts[i]);
        if (value == 0.0) {
            // A root at a cut may already have been recorded when it closed the previous stretch,
            // so it is kept only once.
            if (roots.empty() || roots.back() != cuts[i]) roots.push_back(cuts[i]);
        } else if (previous != 0.0 && (value < 0.0) != (previous < 0.0)) {
            roots.push_back(bisect(*this, cuts[i - 1], cuts[i], previous));
        }
        previous = value;
    }
    return roots;
}

}  // namespace zr::kesto_sdk::impl
