// Scene texts read into a scene of the built-in node types. Contracts: no exception leaves the
// reader; the text allocates no more than it can justify (array elements within the bound of
// one lookup per index, buffer bytes within what their literals can fill); a text the reader
// takes is written back into a text that reads without error into a scene of the same content,
// and that one writes the same text again; every scene, node and input goes with its scene.

#include <algorithm>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "core/values/StringIO.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/internal/ValueKinds.h"
#include "kesto_sdk/formats/BufferText.h"
#include "kesto_sdk/formats/KsaReader.h"
#include "kesto_sdk/formats/KsaWriter.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/scene/Scene.h"

namespace {

using zr::String;
using namespace zr::kesto_sdk;
namespace impl = zr::kesto_sdk::impl;

impl::Scene* implOf(const Scene& scene) { return static_cast<impl::Scene*>(scene.impl()); }

/// A scene of the built-in types; loading them once per process keeps the target fast.
Scene freshScene() {
    static Scene prototype = [] {
        Scene s;
        s.loadDefs("load-core-nodes-only");
        return s;
    }();
    return prototype.clone();
}

bool read(const Scene& scene, const std::string& text) {
    try {
        return impl::parseKsa(implOf(scene), String(text.data(), text.size()));
    } catch (...) {
        KESTO_FUZZ_CHECK(!"an exception left the reader");
    }
    return false;
}

std::string write(const Scene& scene) {
    zr::StringIO io;
    impl::serializeKsa(implOf(scene), io, false);
    std::string text(io.buf(), io.len());
    // The time line tells when the text was written, not what it holds.
    const size_t at = text.find("# time: ");
    if (at != std::string::npos) text.erase(at, text.find('\n', at) - at + 1);
    return text;
}

uint64_t contentHash(const Scene& scene) {
    uint64_t h = scene.hash();
    for (const Node& node : scene.nodes(String(), false))
        h = impl::combineHashes(impl::combineHashes(h, node.name().hash()),
                                impl::combineHashes(node.type().hash(), node.hash()));
    return h;
}

// What the scene's inputs hold: elements and members, and buffer bytes.
void measure(impl::Input* input, uint64_t& inputs, uint64_t& bytes) {
    ++inputs;
    bytes += input->valueRef().buffer().bytes;
    for (uint64_t i = 0; i < input->inputCount(); ++i)
        if (impl::Input* child = input->child(i)) measure(child, inputs, bytes);
}

void checkSizes(const Scene& scene, const std::string& text) {
    uint64_t inputs = 0, bytes = 0;
    for (const Node& node : scene.nodes(String(), false)) {
        const impl::Node* own = impl::Node::fromInterface(node.impl());
        for (uint64_t i = 0; own && i < own->inputCount(); ++i) measure(own->inputAt(i), inputs, bytes);
    }
    const uint64_t indices = uint64_t(std::count(text.begin(), text.end(), '['));
    const uint64_t lists = uint64_t(std::count(text.begin(), text.end(), '{'));
    // Every node of the built-in types starts with a few dozen inputs.
    KESTO_FUZZ_CHECK(inputs <= (indices + 1) * (impl::Node::kMaxAppendPerLookup + 1) + 256 * (text.size() + 1));
    KESTO_FUZZ_CHECK(bytes <= lists * impl::kMaxBufferZeroFill + text.size() * 1100 + 4096);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zr::fuzz::begin();
    freshScene();  // the process's prototype scene lives on: made before the counts
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int64_t scenes = impl::Scene::liveCount();
    const int64_t nodes = impl::Node::liveCount();
    const int64_t inputs = impl::Input::liveCount();
    {
        Scene scene = freshScene();
        const bool ok = read(scene, text);
        checkSizes(scene, text);
        if (ok) {
            const std::string first = write(scene);
            Scene again = freshScene();
            KESTO_FUZZ_CHECK(read(again, first));
            KESTO_FUZZ_CHECK(contentHash(again) == contentHash(scene));
            KESTO_FUZZ_CHECK(write(again) == first);
        }
    }
    KESTO_FUZZ_CHECK(impl::Scene::liveCount() == scenes);
    KESTO_FUZZ_CHECK(impl::Node::liveCount() == nodes);
    KESTO_FUZZ_CHECK(impl::Input::liveCount() == inputs);
    return 0;
}
