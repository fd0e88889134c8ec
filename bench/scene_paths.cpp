// Scene paths: enumerating every path of a 10k-leaf hierarchy, and composing one path's
// transform. The nodes are the test fakes (tests/kesto_sdk/nodes/SceneTree.h), whose input
// lookups are cheap, so the figures are the walk's and the transform's own work.
//   Flat:   root -> 100 xforms -> 100 leaves each (10,000 leaf paths, 10,100 in all).
//   Shared: root -> 100 xforms, each holding the same group xform of 100 leaves: two levels
//           of instancing, 10,000 leaf paths through one shared subtree.
//   Deep:   root -> 10 -> 10 -> 100 leaves (10,000 leaf paths, depth 4).
// Transform: a path of 4 xforms with 2 motion steps each, at a time between the steps, with and
// without an instance. StepKey: what hashing one step's inputs (a Real and a Mat4, as input
// hashes do) costs beside copying the same values: the price a steps cache keyed on input
// hashes would pay on every transform call.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "kesto_sdk/attrs/AttrValue.h"
#include "kesto_sdk/nodes/Path.h"
#include "kesto_sdk/nodes/PathIterator.h"
#include "tests/kesto_sdk/nodes/SceneTree.h"

namespace {

using namespace zr::kesto_sdk;
using test::SceneTree;
using test::TreeNode;
using zr::StringVector;

enum Shape { kFlat, kShared, kDeep };

std::string named(const char* base, int i) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%d", base, i);
    return text;
}

TreeNode* build(SceneTree& tree, Shape shape) {
    TreeNode* root = tree.xform("root");
    auto leaves = [&](TreeNode* parent, int n) {
        for (int i = 0; i < n; ++i) tree.parent(parent, {tree.leaf(named("mesh", i).c_str())});
    };
    switch (shape) {
        case kFlat:
            for (int i = 0; i < 100; ++i) {
                TreeNode* x = tree.xform(named("x", i).c_str());
                tree.parent(root, {x});
                leaves(x, 100);
            }
            break;
        case kShared: {
            TreeNode* group = tree.xform("group");
            leaves(group, 100);
            for (int i = 0; i < 100; ++i) {
                TreeNode* x = tree.xform(named("x", i).c_str());
                tree.parent(root, {x});
                tree.parent(x, {group});
            }
            break;
        }
        case kDeep:
            for (int i = 0; i < 10; ++i) {
                TreeNode* a = tree.xform(named("a", i).c_str());
                tree.parent(root, {a});
                for (int j = 0; j < 10; ++j) {
                    TreeNode* b = tree.xform(named("b", j).c_str());
                    tree.parent(a, {b});
                    leaves(b, 100);
                }
            }
            break;
    }
    return root;
}

// Every path below the root, as a node's paths() asks for them (no type, no visibility test).
void BM_Paths(benchmark::State& state) {
    SceneTree tree;
    TreeNode* root = build(tree, Shape(state.range(0)));
    const bool meshesOnly = state.range(1) != 0;
    const StringVector types = meshesOnly ? StringVector({"geometry"}) : StringVector();
    uint64_t paths = 0;
    for (auto _ : state) {
        auto* it = new impl::PathIterator(root, types, false, false);
        paths = it->count();
        it->decRef();
    }
    state.counters["paths"] = double(paths);
    state.counters["per_path"] = benchmark::Counter(
        double(paths), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Paths)
    ->ArgNames({"shape", "meshes"})
    ->Args({kFlat, 0})
    ->Args({kFlat, 1})
    ->Args({kShared, 0})
    ->Args({kDeep, 0})
    ->Unit(benchmark::kMillisecond);

// The same walk with the visibility of every path decided on the way.
void BM_VisiblePaths(benchmark::State& state) {
    SceneTree tree;
    TreeNode* root = build(tree, kFlat);
    for (auto _ : state) {
        auto* it = new impl::PathIterator(root, StringVector(), true, false);
        benchmark::DoNotOptimize(it->count());
        it->decRef();
    }
}
BENCHMARK(BM_VisiblePaths)->Unit(benchmark::kMillisecond);

zr::math::Mat4 moved(double x) {
    zr::math::Mat4 m = zr::math::Mat4::identity();
    m[3][0] = x;
    return m;
}

void BM_Transform(benchmark::State& state) {
    const bool withInstance = state.range(0) != 0;
    std::vector<zr::math::Mat4f> instances(1000, zr::math::Mat4f::identity());
    SceneTree tree;
    std::vector<interfaces::INode*> nodes;
    for (int i = 0; i < 4; ++i) {
        TreeNode* x = i == 3 ? tree.instancer("inst") : tree.xform("x");
        zr::BufRef buffer{instances.data(), zr::DataType::Mat4f, instances.size()};
        tree.instanceStep(x, 0.0, moved(i), buffer);
        tree.instanceStep(x, 1.0, zr::math::toMatrix(zr::math::Xform{{1, 2, 3}, {0, 0, 0.6, 0.8}, {2, 2, 2}}),
                          buffer);
        nodes.push_back(x);
    }
    nodes.push_back(tree.leaf("mesh"));
    auto* path = new impl::Path(nodes);
    uint64_t instance = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(path->transform(0.25, withInstance ? instance++ % 1000 : impl::kNoInstance));
    }
    path->decRef();
}
BENCHMARK(BM_Transform)->ArgName("instance")->Arg(0)->Arg(1);

void BM_Interpolate(benchmark::State& state) {
    const zr::math::Mat4 a = moved(1);
    const zr::math::Mat4 b = zr::math::toMatrix(zr::math::Xform{{1, 2, 3}, {0, 0, 0.6, 0.8}, {2, 2, 2}});
    double t = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zr::math::interpolate(a, b, t));
        t = t < 1.0 ? t + 0.001 : 0.0;
    }
}
BENCHMARK(BM_Interpolate);

void BM_StepKey(benchmark::State& state) {
    const bool hash = state.range(0) != 0;
    const impl::AttrValue time(0.25);
    const impl::AttrValue matrix(zr::math::toMatrix(zr::math::Xform{{1, 2, 3}, {0, 0, 0.6, 0.8}, {2, 2, 2}}));
    const StringVector skip;
    for (auto _ : state) {
        if (hash) {
            benchmark::DoNotOptimize(time.hash(skip) ^ matrix.hash(skip));
        } else {
            double t = time.realValue();
            zr::math::Mat4 m;
            std::copy(matrix.doubles(), matrix.doubles() + 16, &m.m[0][0]);
            benchmark::DoNotOptimize(t);
            benchmark::DoNotOptimize(m);
        }
    }
}
BENCHMARK(BM_StepKey)->ArgName("hash")->Arg(0)->Arg(1);

}  // namespace
