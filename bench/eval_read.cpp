// Evaluating reads: a Real input read through a chain of 1 and 10 connected nodes whose Eval
// callbacks do nothing but read their own input (the first answers a constant), with and
// without a caller context, beside a plain read of a stored value. Time per item is ns per read.

#include <benchmark/benchmark.h>

#include <vector>

#include "core/values/String.h"
#include "kesto_sdk/api/EvalCtx.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/Output.h"
#include "kesto_sdk/nodes/Node.h"

namespace {

using zr::String;
using zr::kesto_sdk::AttrType;
using zr::kesto_sdk::EvalCtx;
using zr::kesto_sdk::impl::Input;
using zr::kesto_sdk::impl::Node;
using zr::kesto_sdk::impl::NodeProcs;
using zr::kesto_sdk::impl::Output;

// A node's user data is the input it reads; the first node of the chain has none.
bool chainEval(EvalCtx* ctx, void* out) {
    const auto* input = static_cast<const Input*>(ctx->data());
    if (!input) {
        *static_cast<double*>(out) = 1.0;
        return true;
    }
    return input->asReal(*static_cast<double*>(out), true, ctx);
}

// `length` nodes, each output feeding the next node's input; the reader is a last node's input.
class Chain {
public:
    explicit Chain(int length) {
        NodeProcs procs;
        procs.eval = &chainEval;
        Output* previous = nullptr;
        for (int i = 0; i <= length; ++i) {
            Node* node = new Node(nullptr, String("link"), String("link") + String::format(i));
            node->setProcs(procs);
            auto* input = static_cast<Input*>(node->createInput(String("in"), AttrType::Real));
            if (previous) {
                input->connect(previous);
                *node->userDataSlot() = input;
            }
            previous = static_cast<Output*>(node->createOutput(String("out"), AttrType::Real));
            m_nodes.push_back(node);
            reader = input;
        }
    }
    ~Chain() {
        for (Node* node : m_nodes) {
            *node->userDataSlot() = nullptr;
            node->decRef();
        }
    }
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;

    Input* reader = nullptr;

private:
    std::vector<Node*> m_nodes;
};

void BM_EvaluatingRead(benchmark::State& state) {
    Chain chain(static_cast<int>(state.range(0)));
    const bool withContext = state.range(1) != 0;
    EvalCtx ctx;
    EvalCtx* context = withContext ? &ctx : nullptr;
    for (auto _ : state) {
        double value = 0;
        benchmark::DoNotOptimize(chain.reader->asReal(value, true, context));
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvaluatingRead)->ArgNames({"chain", "context"})->Args({1, 0})->Args({1, 1})->Args({10, 0})->Args({10, 1});

void BM_StoredRead(benchmark::State& state) {
    Chain chain(0);  // one node, its input unconnected
    for (auto _ : state) {
        double value = 0;
        benchmark::DoNotOptimize(chain.reader->asReal(value, false, nullptr));
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoredRead);

}  // namespace
