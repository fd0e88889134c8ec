// What a handle costs next to a raw pointer: copying and releasing a Node handle is one atomic
// increment and one atomic decrement on the object's counter, reached through its interface.
// Measured on one thread, then on four threads that copy handles to the same object (the
// counter's cache line moves between cores), each beside a raw pointer copy in the same run.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>

#include "kesto_sdk/api/Node.h"

// The operation lists name the SDK's types unqualified.
namespace zr::kesto_sdk {
namespace {

using interfaces::INode;

template <class T>
T nothing() {
    return T();
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
// A node that answers nothing and counts its references like the library's objects.
class CountedNode final : public INode {
public:
    void incRef() override { m_refs.fetch_add(1); }
    void decRef() override {
        if (m_refs.fetch_sub(1) == 1) delete this;
    }

#define ZR_OP(Kind, HandleResult, InterfaceResult, name, HandleParams, InterfaceParams, CallArgs, Neutral) \
    InterfaceResult name InterfaceParams override {                                                        \
        return nothing<InterfaceResult>();                                                                 \
    }
#include "kesto_sdk/api/ops/IInputContainer.def"
#include "kesto_sdk/api/ops/INode.def"
#undef ZR_OP

private:
    std::atomic<int32_t> m_refs{0};
};
#pragma GCC diagnostic pop

// One object shared by every thread of a run, held for the whole process.
INode* sharedNode() {
    static Node holder(new CountedNode);
    INode* p = holder.impl();
    benchmark::DoNotOptimize(p);
    return p;
}

void NodeHandleCopyRelease(benchmark::State& state) {
    const Node source(sharedNode());
    for (auto _ : state) {
        Node copy(source);
        benchmark::DoNotOptimize(copy);
    }
}

void RawPointerCopy(benchmark::State& state) {
    INode* source = sharedNode();
    for (auto _ : state) {
        INode* copy = source;
        benchmark::DoNotOptimize(copy);
    }
}

BENCHMARK(RawPointerCopy)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(NodeHandleCopyRelease)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace
}  // namespace zr::kesto_sdk
