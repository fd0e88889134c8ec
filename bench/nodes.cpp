// Costs of node structure that must not grow with the size of a scene:
//  - appendElement on one array input, 1k against 100k appends (Real elements, and Object
//    elements with three members), per element;
//  - findInputByPath over parsed paths on nodes of 10, 200 and 10k inputs, one million lookups
//    per run, per lookup; a path into an array element beside a plain input name;
//  - findInput over the text of a path, on the same nodes;
//  - Node::create of a 200-input prototype.
// Freed memory stays in the process and each append run first builds and drops one array of its
// size, so that the figures measure the library rather than the kernel's first touch of new pages
// (which costs more per element the more memory a run needs, on this kind of machine a lot).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <vector>

#include "core/values/String.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/nodes/InputPath.h"
#include "kesto_sdk/nodes/Node.h"

namespace {

using zr::String;
using zr::kesto_sdk::AttrType;
using zr::kesto_sdk::impl::Input;
using zr::kesto_sdk::impl::Node;

// A node with `inputs` Real inputs named "input_<i>" and an Object array "layers" of 1000
// elements.
Node* makeNode(int inputs) {
    auto* node = new Node(nullptr, String("shader"), String("shader"));
    for (int i = 0; i < inputs; ++i) node->createInput(String::format("input_%d", i), AttrType::Real);
    auto* layers = static_cast<Input*>(node->createArray(String("layers"), AttrType::Object));
    layers->appendElement()->createInput(String("weight"), AttrType::Real);
    for (int i = 1; i < 1000; ++i) layers->appendElement();
    return node;
}

const bool kKeepFreedMemory = [] {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    return true;
}();

// A node with one array "items" of Real, or of Object elements with three members.
Input* makeList(Node*& node, bool objects) {
    node = new Node(nullptr, String("list"), String("list"));
    auto* array = static_cast<Input*>(node->createArray(String("items"), objects ? AttrType::Object : AttrType::Real));
    if (objects) {
        auto* first = array->appendElement();
        first->createInput(String("weight"), AttrType::Real);
        first->createInput(String("tint"), AttrType::Rgba);
        first->createInput(String("label"), AttrType::String);
    }
    return array;
}

void BM_AppendElement(benchmark::State& state) {
    const int64_t count = state.range(0);
    const bool objects = state.range(1) != 0;
    Node* node = nullptr;
    Input* array = makeList(node, objects);
    for (int64_t i = int64_t(array->inputCount()); i < count; ++i) array->appendElement();
    node->decRef();
    for (auto _ : state) {
        state.PauseTiming();
        array = makeList(node, objects);
        state.ResumeTiming();
        for (int64_t i = int64_t(array->inputCount()); i < count; ++i) benchmark::DoNotOptimize(array->appendElement());
        state.PauseTiming();
        node->decRef();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AppendElement)->Args({1000, 0})->Args({100000, 0})->Args({1000, 1})->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);


void BM_FindInputByPath(benchmark::State& state) {
    const int inputs = int(state.range(0));
    Node* node = makeNode(inputs);
    // 64 paths spread over the inputs, every eighth into an element member, parsed once.
    std::vector<zr::kesto_sdk::impl::InputPathElements> paths;
    for (int k = 0; k < 64; ++k)
        paths.push_back(zr::kesto_sdk::impl::splitInputPath(
            k % 8 == 7 ? String::format("shader.layers[%d].weight", k * 13)
                       : String::format("shader.input_%d", (k * 7919) % inputs)));
    for (auto _ : state) {
        for (int i = 0; i < 1000000; ++i) benchmark::DoNotOptimize(node->findInputByPath(paths[size_t(i) & 63]));
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
    node->decRef();
}
BENCHMARK(BM_FindInputByPath)->Arg(10)->Arg(200)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_FindInputByText(benchmark::State& state) {
    const int inputs = int(state.range(0));
    Node* node = makeNode(inputs);
    std::vector<String> paths;
    for (int k = 0; k < 64; ++k)
        paths.push_back(k % 8 == 7 ? String::format("layers[%d].weight", k * 13)
                                   : String::format("input_%d", (k * 7919) % inputs));
    for (auto _ : state) {
        for (int i = 0; i < 100000; ++i) benchmark::DoNotOptimize(node->findInput(paths[size_t(i) & 63]));
    }
    state.SetItemsProcessed(state.iterations() * 100000);
    node->decRef();
}
BENCHMARK(BM_FindInputByText)->Arg(10)->Arg(200)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_CreateNode(benchmark::State& state) {
    Node* prototype = new Node(nullptr, String("shader"), String("shader"));
    for (int i = 0; i < 200; ++i)
        prototype->createInput(String::format("input_%d", i), AttrType::Real);
    for (auto _ : state) prototype->create(nullptr, String("copy"))->decRef();
    state.SetItemsProcessed(state.iterations());
    prototype->decRef();
}
BENCHMARK(BM_CreateNode)->Unit(benchmark::kMicrosecond);

}  // namespace
