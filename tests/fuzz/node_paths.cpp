// Input paths as scene files and hosts hand them to a node: the text lookup (findInput) and the
// lookup by the elements the scene's path parser makes, which may append array elements. A found input belongs to the node
// and its path matches the text; one lookup never appends more than the bound.

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/values/String.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/nodes/InputPath.h"
#include "kesto_sdk/nodes/Node.h"

namespace {

using zr::String;
using zr::kesto_sdk::AttrType;
using zr::kesto_sdk::impl::Input;
using zr::kesto_sdk::impl::Node;

Node* prototype() {
    static Node* mat = [] {
        auto* node = new Node(nullptr, String("mat"), String("mat"));
        node->createInput(String("x"), AttrType::Real);
        node->createInput(String("ref"), AttrType::Node);
        auto* coat = static_cast<Input*>(node->createInput(String("coat"), AttrType::Object));
        coat->createInput(String("weight"), AttrType::Real);
        coat->createInput(String("[7]"), AttrType::Int);
        auto* layers = static_cast<Input*>(node->createArray(String("layers"), AttrType::Object));
        layers->appendElement()->createInput(String("weight"), AttrType::Real);
        layers->appendElement();
        node->createArray(String("reals"), AttrType::Real);
        node->createArray(String("nested"), AttrType::Array);
        return node;
    }();
    return mat;
}

// Array elements below `input`, at any depth.
uint64_t elementCount(const Input* input) {
    uint64_t n = input->isArray(AttrType::Null) ? input->inputCount() : 0;
    for (uint64_t i = 0; i < input->inputCount(); ++i) n += elementCount(input->child(i));
    return n;
}

uint64_t elementCount(const Node* node) {
    uint64_t n = 0;
    for (uint64_t i = 0; i < node->inputCount(); ++i) n += elementCount(node->inputAt(i));
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zr::fuzz::begin();
    std::vector<std::string> lines = zr::fuzz::split(std::string(reinterpret_cast<const char*>(data), size), '\n', 2);
    Node* node = prototype()->create(nullptr, String("mat"));

    const String text(lines[0].c_str());
    if (auto* found = static_cast<Input*>(node->findInput(text))) {
        KESTO_FUZZ_CHECK(found->nodeImpl() == node);
        const String full = text.startsWith(String("mat."), true) ? text : String("mat.") + text;
        KESTO_FUZZ_CHECK(found->path().compareNoCase(full) == 0);
    }

    if (lines.size() > 1) {
        const uint64_t before = elementCount(node);
        Input* found = node->findInputByPath(zr::kesto_sdk::impl::splitInputPath(String(lines[1].c_str())));
        const uint64_t after = elementCount(node);
        KESTO_FUZZ_CHECK(after >= before && after - before <= Node::kMaxAppendPerLookup);
        if (found) {
            KESTO_FUZZ_CHECK(found->nodeImpl() == node);
            KESTO_FUZZ_CHECK(node->findInput(found->path()) == found);
        }
    }
    node->decRef();
    return 0;
}
