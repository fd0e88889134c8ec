// Typed writes into a Real input, alternating between two values so that the unchanged shortcut
// never hides the cost: (a) a node of a scene with events and undo recording on (each write is
// one undo step: an implicit group, a recorded action, observer dispatch; the undo limit keeps
// the log at 100 steps, so trimming is paid too), (b) the same node with its events off, (c) a
// node outside any scene. Each reports ns per write (the time per iteration) and the heap
// allocations per write, counted by the malloc below.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "bench/BenchCheck.h"
#include "core/values/String.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Observers.h"
#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/nodes/Node.h"

// Every heap allocation of the process goes through malloc (operator new included): counted
// here and passed on to the C library's own allocator.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);
}

namespace {
std::atomic<uint64_t> g_allocations{0};
}

extern "C" {
void* malloc(size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
void free(void* p) { __libc_free(p); }
}

namespace {

using zr::String;
namespace sdk = zr::kesto_sdk;

constexpr int64_t kWrites = 1000000;
const String kType("benchWrite");

// A scene observer that does what a host's does at least: look at the event.
struct Listener : sdk::SceneObserver {
    uint64_t changes = 0;
    void onInputChanged(sdk::Input) override { ++changes; }
};

// Writes kWrites values into `x`, alternating, once per iteration; returns the number of writes.
// Every write must be stored, and each iteration must end on the value it wrote last.
uint64_t writeAll(benchmark::State& state, sdk::Input& x) {
    uint64_t allocations = 0;
    uint64_t refused = 0;
    bool lastKept = true;
    for (auto _ : state) {
        const uint64_t before = g_allocations.load(std::memory_order_relaxed);
        for (int64_t i = 0; i < kWrites; ++i) refused += !x.set(i & 1 ? 1.0 : 2.0);
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        lastKept = lastKept && x.asReal() == 1.0;
    }
    kesto_bench::check(state, refused == 0 && lastKept, "a write was not stored");
    const double writes = double(state.iterations()) * double(kWrites);
    state.counters["ns_per_set"] = benchmark::Counter(writes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_set"] = double(allocations) / writes;
    state.SetItemsProcessed(int64_t(writes));
    return uint64_t(state.iterations()) * uint64_t(kWrites);
}

// A scene with a node of a type that has a Real input "x".
struct SceneWithNode {
    sdk::Scene scene;
    sdk::Node node;
    sdk::Input x;
    SceneWithNode() {
        sdk::Node def = scene.defineNode(kType);
        def.createInput(String("x"), sdk::AttrType::Real);
        node = scene.createNode(kType, String("n"));
        x = node.input(String("x"));
    }
};

void BM_Set_SceneEventsAndUndo(benchmark::State& state) {
    SceneWithNode s;
    Listener listener;
    s.scene.subscribe(&listener);
    s.scene.enableUndo();
    s.scene.setUndoLimit(100);
    const uint64_t writes = writeAll(state, s.x);
    s.scene.unsubscribe(&listener);
    kesto_bench::check(state, listener.changes == writes, "a write did not reach the scene's observer");
    kesto_bench::check(state, s.scene.undoList().size() == 100, "the undo log does not hold its 100 steps");
}

// Events on, undo off: what the scene's notification costs without the undo record.
void BM_Set_SceneEventsNoUndo(benchmark::State& state) {
    SceneWithNode s;
    Listener listener;
    s.scene.subscribe(&listener);
    const uint64_t writes = writeAll(state, s.x);
    s.scene.unsubscribe(&listener);
    kesto_bench::check(state, listener.changes == writes, "a write did not reach the scene's observer");
}

void BM_Set_SceneEventsOff(benchmark::State& state) {
    SceneWithNode s;
    s.scene.enableUndo();
    auto* node = sdk::impl::Node::fromInterface(s.node.impl());
    node->setEventsOff(true);
    writeAll(state, s.x);
    node->setEventsOff(false);
}

void BM_Set_NoScene(benchmark::State& state) {
    auto* node = new sdk::impl::Node(nullptr, kType, String("n"));
    node->createInput(String("x"), sdk::AttrType::Real);
    sdk::Node handle(node);
    node->decRef();  // the handle holds it now
    sdk::Input x = handle.input(String("x"));
    writeAll(state, x);
}

}  // namespace

BENCHMARK(BM_Set_SceneEventsAndUndo)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Set_SceneEventsNoUndo)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Set_SceneEventsOff)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Set_NoScene)->Unit(benchmark::kMillisecond)->MinTime(2.0);
