// The minimum-volume oriented box of a point set.
//
// O'Rourke (1985) showed that a box of least volume around a convex polyhedron has at least two
// adjacent faces that each contain an edge of the polyhedron. A face of the box with outward
// normal n contains the hull edge e exactly when n is perpendicular to e and lies on the arc
// between the outward normals of the two hull facets that meet at e. So the search runs over
// pairs of hull edges (ei, ej): n1 sweeps the arc of ei, n2 = ej x n1 must lie on the arc of ej
// (or its opposite), n3 = n1 x n2; for each pair the angles of n1 where that holds form a few
// intervals found in closed form, and the volume along each interval is minimised by sampling
// and golden-section refinement. The hull comes from qhull.

#include <libqhull_r/qhull_ra.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <limits>
#include <numbers>
#include <thread>
#include <utility>
#include <vector>

#include "kesto_sdk/utils/OrientedBox.h"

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

    /// The six vertices that last bounded the box: where the next, nearby orientation's search
    /// starts.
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

    void minimise(Vec3 a, Vec3 b, Vec3 d, double lo, double hi, Candidate& best) const {
        // Samples about every 0.02 radians; each sampled valley that comes within 5% of the best
        // box so far is then narrowed to its bottom by golden-section search. The margin is a
        // judgement: a valley sampled that finely is taken not to hide a 5% deeper bottom.
        constexpr int kMaxSamples = 160;  // the arc is below pi
        const int samples = std::clamp(int(std::ceil((hi - lo) / 0.02)), 2, kMaxSamples - 1);
        const double step = (hi - lo) / samples;
        double values[kMaxSamples];
        Supports at = {0, 0, 0, 0, 0, 0};
        Vec3 n1, n2;
        for (int k = 0; k <= samples; ++k) {
            values[k] = volumeAt(a, b, d, lo + k * step, at, n1, n2);
            keep(values[k], n1, n2, best);
        }
        for (int k = 0; k <= samples; ++k) {
            const bool valley = values[k] <= std::min(best.volume, m_bound) * 1.05 &&
                                (k == 0 || values[k] <= values[k - 1]) && (k == samples || values[k] <= values[k + 1]);
            if (valley)
                refine(a, b, d, lo + std::max(0, k - 1) * step, lo + std::min(samples, k + 1) * step, at, best);
        }
    }

    void refine(Vec3 a, Vec3 b, Vec3 d, double x0, double x3, Supports& at, Candidate& best) const {
        constexpr double kGolden = 0.6180339887498949;
        Vec3 n1, n2;
        double x1 = x3 - kGolden * (x3 - x0), x2 = x0 + kGolden * (x3 - x0);
        double v1 = volumeAt(a, b, d, x1, at, n1, n2), v2 = volumeAt(a, b, d, x2, at, n1, n2);
        for (int iteration = 0; iteration < 60 && x3 - x0 > 1e-10; ++iteration) {
            if (v1 < v2) {
                x3 = x2, x2 = x1, v2 = v1;
                x1 = x3 - kGolden * (x3 - x0);
                v1 = volumeAt(a, b, d, x1, at, n1, n2);
                keep(v1, n1, n2, best);
            } else {
                x0 = x1, x1 = x2, v1 = v2;
                x2 = x0 + kGolden * (x3 - x0);
                v2 = volumeAt(a, b, d, x2, at, n1, n2);
                keep(v2, n1, n2, best);
            }
        }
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
