#pragma once

// The walks of a node's queries over the graph: the nodes an input leads to (its node value,
// its elements and members, the node of its connected output), and an iterative depth-first walk
// over them that long chains cannot overflow. Hashing and dependency listing walk with them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Output.h"
#include "kesto_sdk/attrs/Input.h"

namespace zr::kesto_sdk::impl::walks {

using interfaces::IInput;
using interfaces::INode;
using interfaces::IOutput;

/// The node an input holds, read without evaluation; null when it holds none.
inline INode* storedNode(IInput* input) {
    if (!input || input->type() != AttrType::Node) return nullptr;
    if (const auto* own = dynamic_cast<const Input*>(input)) return own->valueRef().node();
    INode* node = nullptr;
    return input->asNode(node, false, nullptr) ? node : nullptr;
}

/// The node of the output an input is connected to, or null.
inline INode* connectedNode(IInput* input) {
    if (!input->connected()) return nullptr;
    IOutput* output = input->output();
    return output ? output->node() : nullptr;
}

/// The explicit stack of `forEachReference`, kept by a walk between inputs and nodes so that
/// walking a large graph allocates nothing per input.
struct InputFrame {
    IInput* input;
    uint64_t next;
};
using InputStack = std::vector<InputFrame>;

/// Calls `reach(node)` for every node `top` leads to, in the order the node walks meet them:
/// per input its node value (with `nodeValues`), then its elements or members, then the node
/// of its connected output. `keep(input)` decides whether an input and what lies below it
/// count. An explicit stack keeps deep element trees off the call stack.
template <class Keep, class Reach>
void forEachReference(IInput* top, bool nodeValues, Keep&& keep, Reach&& reach, InputStack& stack) {
    stack.clear();
    auto enter = [&](IInput* input) {
        if (!input || !keep(input)) return;
        if (nodeValues)
            if (INode* held = storedNode(input)) reach(held);
        stack.push_back({input, 0});
    };
    enter(top);
    while (!stack.empty()) {
        InputFrame& frame = stack.back();
        const AttrType type = frame.input->type();
        if ((type == AttrType::Array || type == AttrType::Object) && frame.next < frame.input->inputCount()) {
            enter(frame.input->input(frame.next++));
            continue;
        }
        IInput* done = frame.input;
        stack.pop_back();
        if (INode* source = connectedNode(done)) reach(source);
    }
}

/// Appends to `out` the nodes `node` leads to, in walk order (repeats kept): through its
/// inputs, and with `downstream` through the inputs connected to its outputs.
template <class Keep>
void referencesOf(INode* node, bool nodeValues, bool downstream, Keep&& keep, std::vector<INode*>& out,
                  InputStack& stack) {
    auto reach = [&out](INode* n) { out.push_back(n); };
    const uint64_t inputs = node->inputCount();
    for (uint64_t i = 0; i < inputs; ++i) forEachReference(node->input(i), nodeValues, keep, reach, stack);
    if (downstream) {
        const uint64_t outputs = node->outputCount();
        for (uint64_t i = 0; i < outputs; ++i) {
            IOutput* output = node->output(i);
            if (!output) continue;
            for (uint64_t k = 0; k < output->inputCount(); ++k)
                if (IInput* input = output->input(k))
                    if (INode* owner = input->node()) out.push_back(owner);
        }
    }
}

/// A depth-first walk from `root` over the references `refs(node, out)` appends to `out`:
/// `enter(node)` answers whether to go into a node (and is where a pre-order visit happens),
/// `leave(node)` follows once all the nodes below it are done (a post-order visit). Iterative,
/// so long chains are safe; the references of the nodes on the route share one array, so a
/// walk allocates nothing per node. Before each leave, `ahead(node, distance)` is told of the
/// nodes on the route `distance` places below the one leaving, for each distance of `kAhead`:
/// in a long chain those are the next to leave.
inline constexpr size_t kAheadStep = 4;  // route places between two stages of a prefetch
template <class Refs, class Enter, class Leave, class Ahead>
void walkDepthFirst(INode* root, Refs&& refs, Enter&& enter, Leave&& leave, Ahead&& ahead) {
    struct Frame {
        INode* node;
        size_t begin;  // where its references begin in `pending`; they run to the end
        size_t at;     // the next of them to visit
    };
    std::vector<Frame> stack;
    std::vector<INode*> pending;  // the references of the nodes on the route, node by node
    auto push = [&](INode* node) {
        if (!enter(node)) return;
        const size_t begin = pending.size();
        refs(node, pending);
        stack.push_back({node, begin, begin});
    };
    push(root);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.at < pending.size()) {
            push(pending[frame.at++]);  // `frame` may move; it is not used past this point
            continue;
        }
        INode* done = frame.node;
        pending.resize(frame.begin);
        stack.pop_back();
        for (size_t stage = 0; stage < 4; ++stage) {
            const size_t distance = (4 - stage) * kAheadStep;
            if (stack.size() > distance) ahead(stack[stack.size() - 1 - distance].node, int(stage));
        }
        leave(done);
    }
}
template <class Refs, class Enter, class Leave>
void walkDepthFirst(INode* root, Refs&& refs, Enter&& enter, Leave&& leave) {
    walkDepthFirst(root, refs, enter, leave, [](INode*, int) {});
}

}  // namespace zr::kesto_sdk::impl::walks
