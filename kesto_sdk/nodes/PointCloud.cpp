// Points sampled from a mesh node, or from every visible mesh below an xform node, in world
// space. The node keeps the last cloud it made with the hash, density and limit it was made for,
// and answers it again while those stay the same.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/platform/Log.h"
#include "core/platform/LogProgress.h"
#include "core/values/MathMat.h"
#include "core/values/MathVec.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/internal/ValueKinds.h"
#include "kesto_sdk/nodes/MeshBuffers.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/nodes/NodeColdData.h"
#include "kesto_sdk/nodes/NodeHashSession.h"
#include "kesto_sdk/nodes/Path.h"

namespace zr::kesto_sdk::impl {

namespace {

// Densities at or below this make no cloud (and leave the cached one alone).
constexpr double kMinDensity = 0.000001;

/// One mesh to sample: its points as float triples and the path that places it (none: the
/// mesh's own space).
struct Source {
    BufRef points;
    interfaces::IPath* path = nullptr;
};

/// The float-triple view of the points of motion step 0 of `mesh`; empty when it has none.
BufRef firstStepPoints(interfaces::INode* mesh) {
    const Node* node = Node::fromInterface(mesh);
    const Input* steps = node ? node->findInputNamed(String("steps")) : nullptr;
    if (!steps || !steps->isArray(AttrType::Null)) return BufRef{};
    return asFloat3View(stepBuffer(steps->child(0), "points"));
}

/// Frees malloc storage.
struct FreeStorage {
    void operator()(void* p) const { std::free(p); }
};

/// Holds the reference an iterator is handed over with, for the time of its use.
template <class Iterator>
struct Held {
    Iterator* items;
    explicit Held(Iterator* adopted) : items(adopted) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        if (items) items->decRef();
    }
};

/// The path's world transform at time 0, narrowed to float; the identity without a path.
math::Mat4f placement(interfaces::IPath* path) {
    math::Mat4f m = math::Mat4f::identity();
    if (!path) return m;
    const math::Mat4 world = path->transform(0.0, UINT64_MAX);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = static_cast<float>(world[r][c]);
    return m;
}

/// What a cloud is made of: the node's own hash and, below an xform, the paths to its meshes and
/// the hash of every node along them, so that an edit of a mesh or of an xform between makes a
/// new cloud even though the top xform's own hash stays.
uint64_t cloudKey(const Node& node, const std::vector<Source>& sources) {
    // One session: a node reached along several paths, or upstream of several, is hashed once.
    const NodeHashSession session{StringVector()};
    uint64_t key = node.hash(StringVector());
    for (const Source& source : sources) {
        if (!source.path) continue;
        key = combineHashes(key, source.path->hash());
        const Held<interfaces::INodeIterator> nodes{source.path->nodes()};
        for (interfaces::INode* on = nodes.items ? nodes.items->first() : nullptr; on; on = nodes.items->next())
            if (on != &node) key = combineHashes(key, on->hash(StringVector()));
    }
    return key;
}

/// W = count * density + 0.5, truncated; saturated where the product leaves the range.
uint64_t wantedPoints(uint64_t count, double density) {
    const double wanted = static_cast<double>(count) * density + 0.5;
    if (!(wanted < 18446744073709551616.0)) return UINT64_MAX;
    return static_cast<uint64_t>(wanted);
}

/// Appends, from each source in turn, its points 0, stride, 2 stride ... (floored) moved into
/// world space, until `room` points are written; answers how many were written.
uint64_t sample(const std::vector<Source>& sources, double stride, math::Pos3f* out, uint64_t room) {
    uint64_t emitted = 0;
    LogProgress progress("Generate point cloud", sources.size(), 0, true);
    for (const Source& source : sources) {
        progress.step(-1);
        const math::Mat4f m = placement(source.path);
        const auto* data = static_cast<const char*>(source.points.ptr);
        const double count = static_cast<double>(source.points.count);
        for (uint64_t k = 0; emitted < room; ++k) {
            const double s = k == 0 ? 0.0 : static_cast<double>(k) * stride;  // 0 * inf is no number
            if (!(s < count)) break;
            math::Pos3f p;
            std::memcpy(&p, data + static_cast<uint64_t>(s) * kPointUnit.bytes, sizeof p);
            out[emitted++] = math::transformPoint(m, p);
        }
        if (emitted == room) break;
    }
    progress.end();
    return emitted;
}

}  // namespace

uint64_t Node::pointCloudCount() const {
    const NodeColdData* c = coldIfMade();
    return c ? c->cloud.count : 0;
}

BufRef Node::pointCloud(double density, int64_t limit) {
    std::vector<Source> sources;
    const Held<interfaces::IPathIterator> below{isTypeOf(String("xform")) ? paths(String("mesh"), true) : nullptr};
    if (below.items) {
        for (interfaces::IPath* path = below.items->first(); path; path = below.items->next()) {
            interfaces::INode* leaf = path->leaf();
            if (leaf && leaf->isTypeOf(String("mesh"))) sources.push_back(Source{firstStepPoints(leaf), path});
        }
    } else if (isTypeOf(String("mesh"))) {
        sources.push_back(Source{firstStepPoints(this), nullptr});
    }

    const uint64_t key = cloudKey(*this, sources);
    const NodeColdData fresh;  // the key a node without a cache compares against
    const NodeColdData* made = coldIfMade();
    const NodeColdData& cache = made ? *made : fresh;
    if (key == cache.cloudHash && density == cache.cloudDensity && limit == cache.cloudLimit) return cache.cloud;
    if (!(density > kMinDensity)) return BufRef{};

    uint64_t total = 0;
    for (const Source& source : sources)
        total = source.points.count > UINT64_MAX - total ? UINT64_MAX : total + source.points.count;

    const uint64_t cap = limit >= 0 ? static_cast<uint64_t>(limit) : total;
    std::unique_ptr<math::Pos3f, FreeStorage> out;  // the node takes it over once it is filled
    uint64_t emitted = 0;
    if (total != 0 && cap != 0) {
        const uint64_t picked = std::min({wantedPoints(total, density), cap, total});
        const double stride = static_cast<double>(total) / static_cast<double>(picked);  // 0 picked: infinite
        // Each source gives at most ceil(count / stride) points: `picked` plus one per source.
        // Reaching the limit stops the whole sampling.
        const uint64_t room = std::min(cap, picked + sources.size());
        if (room <= (SIZE_MAX - 32) / sizeof(math::Pos3f))
            out.reset(static_cast<math::Pos3f*>(std::malloc(room * sizeof(math::Pos3f) + 32)));
        if (!out) {
            logError("Cannot make a point cloud of %llu points for node '%s'.", static_cast<unsigned long long>(room),
                     m_name.buf());
            return BufRef{};
        }
        emitted = sample(sources, stride, out.get(), room);
    }

    NodeColdData& c = cold();
    std::free(c.cloud.ptr);
    c.cloud = BufRef{nullptr, kPointUnit.type, emitted, kPointUnit.bytes, 0, false};
    c.cloudHash = key;
    c.cloudDensity = density;
    c.cloudLimit = limit;
    if (emitted != 0) {
        void* shrunk = std::realloc(out.get(), emitted * sizeof(math::Pos3f) + 32);
        c.cloud.ptr = shrunk ? shrunk : out.get();
        out.release();
    }
    return c.cloud;
}

}  // namespace zr::kesto_sdk::impl
