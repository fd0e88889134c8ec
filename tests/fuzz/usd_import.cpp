// Outside USDA text through the whole USD import: written to a file, read into a scene, then
// merged into it a second time. Contracts: no exception leaves the import; a text that the
// layer reads imports (code 0) with its root below the world, one that it does not read fails
// (code 1) without a root; the nodes made stay proportional to the text; every node made is
// released with the scene.

#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/import/UsdImporter.h"
#include "usd/Diagnostics.h"
#include "usd/layer/Layer.h"

namespace {

using namespace zr::kesto_sdk;
using zr::String;

// The definitions every input starts from, loaded once.
Scene& definitions() {
    static Scene scene = [] {
        Scene s;
        s.loadDefs("load-core-nodes-only");
        return s;
    }();
    return scene;
}

bool layerReads(std::string_view text) {
    zr::usd::Diagnostics quiet;
    quiet.setQuiet(true);
    return zr::usd::Layer::readText(text, String("fuzz.usda"), quiet) != nullptr;
}

bool isChildOf(const Node& parent, const Node& child) {
    for (const Node& node : parent.children(1))
        if (node.impl() == child.impl()) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zr::fuzz::begin();
    definitions();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string path = zr::fuzz::scratchDir() + "/fuzz.usda";
    KESTO_FUZZ_CHECK(zr::fuzz::writeFile(path, text));
    const bool reads = layerReads(text);
    const int64_t nodesBefore = impl_nodeInstanceCount();
    {
        Scene scene = definitions().clone();
        const uint64_t startCount = scene.nodeCount();
        for (const bool merge : {false, true}) {
            Node root(nullptr);
            int code = -1;
            try {
                code = impl::importUsd(String(path.c_str()), scene, root, nullptr, merge);
            } catch (...) {
                KESTO_FUZZ_CHECK(!"an exception left the import");
            }
            if (!reads) {
                KESTO_FUZZ_CHECK(code == 1);
                KESTO_FUZZ_CHECK(!root);
                break;
            }
            KESTO_FUZZ_CHECK(code == 0);
            KESTO_FUZZ_CHECK(root && root.type() == "xform");
            if (!merge) KESTO_FUZZ_CHECK(isChildOf(scene.world(false), root));
        }
        // Prims and snippet statements each take some bytes of the text.
        KESTO_FUZZ_CHECK(scene.nodeCount() <= startCount + 64 + 4 * uint64_t(size));
    }
    KESTO_FUZZ_CHECK(impl_nodeInstanceCount() == nodesBefore);
    return 0;
}
