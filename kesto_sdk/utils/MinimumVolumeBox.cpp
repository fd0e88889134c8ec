// The minimum-volume oriented box of a point set.
//
// O'Rourke (1985) showed that a box of least volume around a convex polyhedron has at least two
// adjacent faces that each contain an edge of the polyhedron. A face of the box with outward
// normal n contains the hull edge e exactly when n is perpendicular to e and lies on the arc
// between the outward normals of the two hull facets that meet at e. So the search runs over
// pairs of hull edges (ei, ej): n1 sweeps the arc of ei, n2 = ej x n1 must lie on the arc of ej
// (or its opposite), n3 = n1 x n2; for each pair the angles of n1 where that holds form a few
// intervals found in closed form.
//
// Along an interval the six hull vertices that bound the box change only at angles found in
// closed form too, so the interval falls into pieces with fixed bounding vertices. On such a
// piece the volume is a rational function of tan(angle / 2); its minimum lies at an end of the
// piece or where the derivative's numerator, a polynomial of degree at most 15, vanishes, and
// every real root of that polynomial is found (Polynomial::rootsIn). Pieces whose volume
// provably stays above the best box so far are skipped. The result is the true minimum up to
// floating-point rounding. The hull comes from qhull: this file is the convex hull module
// (HullModule.h), opened by the library on first use.

#include <libqhull_r/qhull_ra.h>

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cmath>
#include <limits>
#include <numbers>
#include <thread>
#include <utility>
#include <vector>

#include "kesto_sdk/modules/HullModule.h"
#include "kesto_sdk/utils/OrientedBox.h"
#include "kesto_sdk/utils/Polynomial.h"

namespace zr::kesto_sdk::impl {

namespace {

using math::Vec3;

struct HullEdge {
    Vec3 direction;  // unit
    Vec3 normal1;    // outward unit normals of the two facets meeting at the edge
    Vec3 normal2;
};

struct Hull {
    std::vector<Vec3> vertices;
    std::vector<std::vector<int>> neighbours;  // per vertex, the vertices it shares an edge with
    std::vector<HullEdge> edges;

    /// The vertex farthest along `direction`, climbing from `start`: on a convex polyhedron a
    /// vertex no neighbour of which lies farther is the farthest of all.
    int farthest(int start, Vec3 direction) const {
        int at = start;
        double reach = math::dot(vertices[at], direction);
        for (bool moved = true; moved;) {
            moved = false;
            for (int next : neighbours[at]) {
                const double r = math::dot(vertices[next], direction);
                if (r > reach) reach = r, at = next, moved = true;
            }
        }
        return at;
    }
};

/// The convex hull's vertices and its edges between facets that are not coplanar; false when
/// qhull finds no solid hull.
bool convexHull(const std::vector<Vec3>& points, Hull& hull) {
    if (points.size() < 4 || points.size() > uint64_t(std::numeric_limits<int>::max() / 3)) return false;
    std::vector<coordT> coords;
    coords.reserve(points.size() * 3);
    for (const Vec3& p : points) coords.insert(coords.end(), {p.x, p.y, p.z});

    // qhull explains a failure at length; the caller falls back quietly, so the text goes to a
    // small memory stream that drops what does not fit.
    char discard[512];
    FILE* messages = fmemopen(discard, sizeof discard, "w");
    if (!messages) return false;
    qhT qhStorage;
    qhT* qh = &qhStorage;
    qh_zero(qh, messages);
    char options[] = "qhull Qt Pp";
    const int failed = qh_new_qhull(qh, 3, int(points.size()), coords.data(), False, options, nullptr, messages);
    if (!failed) {
        facetT* facet;
        vertexT* vertex;
        std::vector<int> indexOf(size_t(qh->vertex_id) + 1, -1);
        FORALLvertices {
            indexOf[vertex->id] = int(hull.vertices.size());
            hull.vertices.push_back({vertex->point[0], vertex->point[1], vertex->point[2]});
        }
        hull.neighbours.resize(hull.vertices.size());
        FORALLfacets {
            facetT* neighbor;
            facetT** neighborp;
            FOREACHneighbor_(facet) {
                if (neighbor->id < facet->id) continue;  // each edge once
                // The two vertices the facets share.
                vertexT* shared[2] = {nullptr, nullptr};
                int found = 0;
                vertexT** vertexp;
                FOREACHvertex_(facet->vertices) {
                    vertexT* other;
                    vertexT** otherp;
                    FOREACHsetelement_(vertexT, neighbor->vertices, other) {
                        if (other == vertex && found < 2) shared[found++] = vertex;
                    }
                }
                if (found != 2) continue;
                const int i0 = indexOf[shared[0]->id], i1 = indexOf[shared[1]->id];
                if (i0 < 0 || i1 < 0) continue;
                hull.neighbours[size_t(i0)].push_back(i1);
                hull.neighbours[size_t(i1)].push_back(i0);
                const Vec3 n1{facet->normal[0], facet->normal[1], facet->normal[2]};
                const Vec3 n2{neighbor->normal[0], neighbor->normal[1], neighbor->normal[2]};
                const Vec3 d = hull.vertices[size_t(i1)] - hull.vertices[size_t(i0)];
                if (math::length(math::cross(n1, n2)) < 1e-12 || math::length(d) == 0.0) continue;  // flat
                hull.edges.push_back({math::normalized(d), n1, n2});
            }
        }
    }
    qh_freeqhull(qh, !qh_ALL);
    int curlong = 0, totlong = 0;
    qh_memfreeshort(qh, &curlong, &totlong);
    fclose(messages);
    return !failed && hull.vertices.size() >= 4 && !hull.edges.empty();
}

struct Candidate {
    double volume = std::numeric_limits<double>::infinity();
    Vec3 n1, n2;
};

/// Searches the orientations flush with edge `i` and every edge; keeps the best in `best`.
class EdgePairSearch {
public:
    /// `bound`: the volume of a box known to fit (the principal-axes box).
    EdgePairSearch(const Hull& hull, double bound) : m_hull(hull), m_bound(bound) {}

    void searchFrom(size_t i, Candidate& best) const {
        const HullEdge& ei = m_hull.edges[i];
        // n1(t) = cos t a + sin t b, t in [0, arc], sweeps from facet normal 1 to facet normal 2.
        const Vec3 a = ei.normal1;
        const Vec3 b = math::normalized(ei.normal2 - a * math::dot(ei.normal2, a));
        const double arc = std::atan2(math::dot(ei.normal2, b), math::dot(ei.normal2, a));
        if (!(arc > 0.0)) return;
        for (const HullEdge& ej : m_hull.edges) {
            // Orient ej so that its arc runs counter-clockwise from normal1 to normal2.
            Vec3 d = ej.direction;
            if (math::dot(math::cross(ej.normal1, ej.normal2), d) < 0.0) d = -d;
            // m(t) = d x n1(t) = cos t ma + sin t mb; it must lie between the facet normals of ej
            // (or opposite them): c1 = ((f1 x m) . d) and c2 = ((m x f2) . d) share a sign.
            const Vec3 ma = math::cross(d, a), mb = math::cross(d, b);
            const double c1a = math::dot(math::cross(ej.normal1, ma), d);
            const double c1b = math::dot(math::cross(ej.normal1, mb), d);
            const double c2a = math::dot(math::cross(ma, ej.normal2), d);
            const double c2b = math::dot(math::cross(mb, ej.normal2), d);

            double cuts[4] = {0.0, arc};
            int n = 2;
            addRoot(c1a, c1b, arc, cuts, n);
            addRoot(c2a, c2b, arc, cuts, n);
            for (int x = 1; x < n; ++x)  // at most four cuts: insertion sort
                for (int y = x; y > 0 && cuts[y - 1] > cuts[y]; --y) std::swap(cuts[y - 1], cuts[y]);
            for (int k = 0; k + 1 < n; ++k) {
                const double lo = cuts[k], hi = cuts[k + 1];
                if (hi - lo <= 1e-12) continue;
                const double mid = 0.5 * (lo + hi);
                const double s1 = c1a * std::cos(mid) + c1b * std::sin(mid);
                const double s2 = c2a * std::cos(mid) + c2b * std::sin(mid);
                if ((s1 >= 0.0 && s2 >= 0.0) || (s1 <= 0.0 && s2 <= 0.0)) minimise(a, b, d, lo, hi, best);
            }
        }
    }

private:
    /// Adds the root of A cos t + B sin t in (0, arc), if any (arc < pi: at most one).
    static void addRoot(double A, double B, double arc, double* cuts, int& n) {
        if (A == 0.0 && B == 0.0) return;
        double t = std::atan2(-A, B);  // A cos t + B sin t = 0
        if (t < 0.0) t += std::numbers::pi;
        if (t > 0.0 && t < arc) cuts[n++] = t;
    }

    /// The six vertices that bound the box, farthest along n1, -n1, n2, -n2, n3, -n3; where the
    /// next, nearby orientation's search starts.
    using Supports = int[6];

    /// The volume of the box with n1 = n1(t) and n2 along d x n1; infinity where undefined.
    double volumeAt(Vec3 a, Vec3 b, Vec3 d, double t, Supports& at, Vec3& n1, Vec3& n2) const {
        n1 = a * std::cos(t) + b * std::sin(t);
        const Vec3 m = math::cross(d, n1);
        const double len = math::length(m);
        if (len < 1e-12) return std::numeric_limits<double>::infinity();
        n2 = m / len;
        const Vec3 n3 = math::cross(n1, n2);
        const Vec3 axes[3] = {n1, n2, n3};
        double v = 1.0;
        for (int k = 0; k < 3; ++k) {
            at[2 * k] = m_hull.farthest(at[2 * k], axes[k]);
            at[2 * k + 1] = m_hull.farthest(at[2 * k + 1], -axes[k]);
            v *= math::dot(m_hull.vertices[size_t(at[2 * k])] - m_hull.vertices[size_t(at[2 * k + 1])], axes[k]);
        }
        return v;
    }

    void evaluate(Vec3 a, Vec3 b, Vec3 d, double t, Supports& at, Candidate& best) const {
        Vec3 n1, n2;
        keep(volumeAt(a, b, d, t, at, n1, n2), n1, n2, best);
    }

    /// Walks [lo, hi] piece by piece, each piece with fixed bounding vertices.
    void minimise(Vec3 a, Vec3 b, Vec3 d, double lo, double hi, Candidate& best) const {
        constexpr double kStep = 1e-12;  // radians: past an event, into the next piece
        Supports at = {0, 0, 0, 0, 0, 0};
        evaluate(a, b, d, lo, at, best);
        const size_t maxPieces = 8 * m_hull.vertices.size() + 64;  // events are finite; a guard
        double t = lo;
        for (size_t piece = 0; t < hi && piece < maxPieces; ++piece) {
            Supports inside;
            std::copy(std::begin(at), std::end(at), std::begin(inside));
            Vec3 n1, n2;
            const double probe = std::min(t + kStep, 0.5 * (t + hi));
            if (!std::isfinite(volumeAt(a, b, d, probe, inside, n1, n2))) {
                // n1 along the edge: no box here; step over the point.
                t = std::min(hi, t + 1e-9);
                continue;
            }
            const double end = nextEvent(a, b, d, inside, probe, hi);
            minimisePiece(a, b, d, inside, t, end, best);
            std::copy(std::begin(inside), std::end(inside), std::begin(at));
            evaluate(a, b, d, end, at, best);
            t = end;
        }
    }

    /// The first angle in (t, hi] at which a neighbour of one of the bounding vertices reaches
    /// as far as it: where the bounding vertices may change; `hi` when there is none.
    double nextEvent(Vec3 a, Vec3 b, Vec3 d, const Supports& at, double t, double hi) const {
        // A lead that is at most 0 at t turns positive before `limit` exactly when it is positive
        // at `limit` for a plain wave (limit - t < pi, shorter than the wave's positive half),
        // and can only where its crest rises above 0 for a double-angle one. Only those few get
        // their crossing solved.
        double limit = hi, cosLimit = std::cos(hi), sinLimit = std::sin(hi);
        const double ad = math::dot(a, d), bd = math::dot(b, d);
        auto consider = [&](const Wave& h) {
            const bool crosses = h.m == 1 ? h.A * cosLimit + h.B * sinLimit > 0.0
                                          : !(h.c <= 0.0 && h.c * h.c >= h.A * h.A + h.B * h.B);
            if (!crosses) return;
            const double root = h.firstRootAfter(t);
            if (root < limit) limit = root, cosLimit = std::cos(root), sinLimit = std::sin(root);
        };
        for (int k = 0; k < 3; ++k)
            for (int side = 0; side < 2; ++side) {
                const int s = at[2 * k + side];
                const Vec3 vs = m_hull.vertices[size_t(s)];
                for (int nb : m_hull.neighbours[size_t(s)]) {
                    Vec3 w = m_hull.vertices[size_t(nb)] - vs;
                    if (side == 1) w = -w;
                    // The neighbour's lead over the bounding vertex along the axis.
                    if (k == 0) {
                        consider({0.0, math::dot(a, w), math::dot(b, w), 1});
                    } else if (k == 1) {
                        const Vec3 wd = math::cross(w, d);
                        consider({0.0, math::dot(a, wd), math::dot(b, wd), 1});
                    } else {
                        // d.w - (n1.d)(n1.w), written with the double angle.
                        const double aw = math::dot(a, w), bw = math::dot(b, w);
                        consider({math::dot(d, w) - 0.5 * (ad * aw + bd * bw), -0.5 * (ad * aw - bd * bw),
                                  -0.5 * (ad * bw + bd * aw), 2});
                    }
                }
            }
        return limit;
    }

    /// c + A cos(m t) + B sin(m t).
    struct Wave {
        double c, A, B;
        int m;

        double firstRootAfter(double t) const {
            const double r = std::sqrt(A * A + B * B);
            if (r == 0.0 || std::fabs(c) > r) return std::numeric_limits<double>::infinity();
            // c + r cos(m t - phi) = 0.
            const double phi = std::atan2(B, A), theta = std::acos(std::clamp(-c / r, -1.0, 1.0));
            const double period = 2.0 * std::numbers::pi / m;
            double first = std::numeric_limits<double>::infinity();
            for (double base : {(phi + theta) / m, (phi - theta) / m}) {
                double root = base + period * std::ceil((t - base) / period);
                if (root <= t) root += period;
                first = std::min(first, root);
            }
            return first;
        }
    };

    /// The least and greatest of A cos t + B sin t over [t0, t1].
    static void waveRange(double A, double B, double t0, double t1, double& lo, double& hi) {
        const double v0 = A * std::cos(t0) + B * std::sin(t0), v1 = A * std::cos(t1) + B * std::sin(t1);
        lo = std::min(v0, v1), hi = std::max(v0, v1);
        const double r = std::sqrt(A * A + B * B), crest = std::atan2(B, A), period = 2.0 * std::numbers::pi;
        auto within = [&](double angle) { return angle + period * std::ceil((t0 - angle) / period) <= t1; };
        if (within(crest)) hi = r;
        if (within(crest + std::numbers::pi)) lo = -r;
    }

    /// The least volume on [t0, t1], where the bounding vertices are `at`.
    void minimisePiece(Vec3 a, Vec3 b, Vec3 d, const Supports& at, double t0, double t1, Candidate& best) const {
        if (!(t1 > t0)) return;
        const auto& v = m_hull.vertices;
        const Vec3 u1 = v[size_t(at[0])] - v[size_t(at[1])], u2 = v[size_t(at[2])] - v[size_t(at[3])],
                   u3 = v[size_t(at[4])] - v[size_t(at[5])];
        const Vec3 u2d = math::cross(u2, d);

        // A lower bound of the volume (n1.u1)(n1.(u2 x d) / L)((d.u3 - (n1.d)(n1.u3)) / L) with
        // L = |d x n1| = sqrt(1 - (n1.d)^2): skip the piece when even that is no better.
        double lo1, hi1, lo2, hi2, loD, hiD, lo3, hi3;
        waveRange(math::dot(a, u1), math::dot(b, u1), t0, t1, lo1, hi1);
        waveRange(math::dot(a, u2d), math::dot(b, u2d), t0, t1, lo2, hi2);
        waveRange(math::dot(a, d), math::dot(b, d), t0, t1, loD, hiD);
        waveRange(math::dot(a, u3), math::dot(b, u3), t0, t1, lo3, hi3);
        const double reach = std::max({loD * lo3, loD * hi3, hiD * lo3, hiD * hi3});
        const double leastLean = loD > 0.0 ? loD : hiD < 0.0 ? -hiD : 0.0;  // least |n1.d|
        const double L2 = std::max(1.0 - leastLean * leastLean, 1e-300);    // greatest L^2
        const double bound =
            std::max(lo1, 0.0) * std::max(lo2, 0.0) * std::max(math::dot(d, u3) - reach, 0.0) / L2;
        if (bound >= std::min(best.volume, m_bound)) return;

        // In x = tan(s / 2), s the angle from the piece's middle, n1.w = (A (1 - x^2) + 2 B x) / W
        // with W = 1 + x^2, and the volume is N / Dn:
        // N = Q1 Q2 (c3 W^2 - Qd Q3), Dn = W^2 (W^2 - Qd^2).
        const double middle = 0.5 * (t0 + t1);
        const Vec3 am = a * std::cos(middle) + b * std::sin(middle), bm = b * std::cos(middle) - a * std::sin(middle);
        auto quadratic = [&](Vec3 w) {
            const double A = math::dot(am, w), B = math::dot(bm, w);
            return Polynomial{A, 2.0 * B, -A};
        };
        const Polynomial W{1.0, 0.0, 1.0}, W2 = W * W;
        const Polynomial Qd = quadratic(d);
        const Polynomial N = quadratic(u1) * quadratic(u2d) * (math::dot(d, u3) * W2 - Qd * quadratic(u3));
        const Polynomial Dn = W2 * (W2 - Qd * Qd);
        const Polynomial slope = N.derivative() * Dn - N * Dn.derivative();  // sign of dV/dx
        const double half = 0.5 * (t1 - t0);
        Supports from;
        std::copy(std::begin(at), std::end(at), std::begin(from));
        for (double x : slope.rootsIn(-std::tan(0.5 * half), std::tan(0.5 * half)))
            evaluate(a, b, d, middle + 2.0 * std::atan(x), from, best);
    }

    static void keep(double v, Vec3 n1, Vec3 n2, Candidate& best) {
        if (v < best.volume) best = {v, n1, n2};
    }

    const Hull& m_hull;
    double m_bound;
};

}  // namespace

bool minimumVolumeBox(const std::vector<Vec3>& points, BoxFit& out, int threads) {
    BoxFit principal;
    if (!principalAxesBox(points, principal)) return false;
    out = principal;
    // A set without thickness has its least volume, zero, in the principal box already.
    const double thinnest = std::min({principal.extents.x, principal.extents.y, principal.extents.z});
    const double widest = std::max({principal.extents.x, principal.extents.y, principal.extents.z});
    Hull hull;
    if (thinnest <= widest * 1e-9 || !convexHull(points, hull)) return true;

    // Each worker takes every threads-th edge as the first of its pairs.
    const EdgePairSearch search(hull, principal.volume());
    const size_t workers = std::clamp<size_t>(size_t(std::max(threads, 1)), 1, std::max<size_t>(1, hull.edges.size() / 16));
    std::vector<Candidate> found(workers);
    auto work = [&](size_t w) {
        for (size_t i = w; i < hull.edges.size(); i += workers) search.searchFrom(i, found[w]);
    };
    if (workers == 1) {
        work(0);
    } else {
        std::vector<std::thread> pool;
        for (size_t w = 0; w < workers; ++w) pool.emplace_back(work, w);
        for (std::thread& t : pool) t.join();
    }

    Candidate best;
    for (const Candidate& c : found)
        if (c.volume < best.volume) best = c;
    if (!std::isfinite(best.volume)) return true;
    const Vec3 axes[3] = {best.n1, best.n2, math::normalized(math::cross(best.n1, best.n2))};
    const BoxFit fit = boxAlong(hull.vertices, axes);
    if (fit.volume() < principal.volume()) out = fit;
    return true;
}

}  // namespace zr::kesto_sdk::impl

namespace zr::kesto_sdk::impl {
namespace {
const HullModule kHullModuleTable{{kModuleVersion, uint32_t(sizeof(HullModule))}, minimumVolumeBox};
}  // namespace
}  // namespace zr::kesto_sdk::impl

KESTO_MODULE_EXPORT const zr::kesto_sdk::impl::ModuleHeader* kestoHullModule() {
    return &zr::kesto_sdk::impl::kHullModuleTable.header;
}
