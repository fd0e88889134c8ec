// Any ".ksx" file read into a scene. Contracts: no crash and no exception; lengths and counts
// from the file allocate nothing beyond what the file can hold (libFuzzer's malloc limit
// reports any larger allocation); a file that reads is written again whole (writeDefaults) and
// that file reads into a fresh scene with the same nodes, node hashes and scene hash, and is
// written again to the same bytes; every node and input is released with the scenes.

#include <string>

#include "FuzzSupport.h"
#include "KsxScenes.h"
#include "core/platform/File.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/formats/KsxFormat.h"
#include "kesto_sdk/formats/KsxReader.h"
#include "kesto_sdk/formats/KsxWriter.h"
#include "kesto_sdk/scene/Scene.h"

namespace {

using zr::File;
using zr::String;
using namespace zr::kesto_sdk;

Scene newScene() {
    Scene scene;
    KESTO_FUZZ_CHECK(scene.parseDefs(String(zr::fuzz::kKsxFuzzDefs)));
    return scene;
}

impl::Scene* implOf(const Scene& scene) { return static_cast<impl::Scene*>(scene.impl()); }

bool read(const Scene& scene, const std::string& path) {
    File file;
    if (!file.open(String(path.c_str()), File::Read, File::Binary) || !impl::readKsxMagic(file)) return false;
    implOf(scene)->loading = true;  // as the scene's read
    bool ok = false;
    try {
        ok = impl::readKsx(implOf(scene), file, nullptr);
    } catch (...) {
        KESTO_FUZZ_CHECK(!"an exception left the reader");
    }
    implOf(scene)->loading = false;
    return ok;
}

bool write(const Scene& scene, const std::string& path) {
    File file;
    return file.open(String(path.c_str()), File::Write, File::Binary) && impl::writeKsx(implOf(scene), file, true, nullptr);
}

/// Every node's name, type and hash, then the scene's hash.
std::string summary(const Scene& scene) {
    std::string out;
    for (const Node& node : scene.nodes(String(), false))
        out += std::string(node.name().buf()) + " " + node.type().buf() + " " + std::to_string(node.hash()) + "\n";
    return out + std::to_string(scene.hash());
}

/// The bytes after the header's time text, which says when a file was written.
std::string withoutTime(const std::string& bytes) {
    if (bytes.size() < 19) return bytes;
    uint64_t n = 0;
    for (int i = 7; i >= 0; --i) n = n << 8 | static_cast<unsigned char>(bytes[11 + i]);
    return bytes.substr(0, 19) + (19 + n <= bytes.size() ? bytes.substr(19 + n) : std::string());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zr::fuzz::begin();
    static const std::string input = zr::fuzz::scratchDir() + "/in.ksx";
    static const std::string first = zr::fuzz::scratchDir() + "/first.ksx";
    static const std::string second = zr::fuzz::scratchDir() + "/second.ksx";
    KESTO_FUZZ_CHECK(zr::fuzz::writeFile(input, std::string(reinterpret_cast<const char*>(data), size)));

    const int64_t nodes = impl_nodeInstanceCount();
    const int64_t inputs = impl_inputInstanceCount();
    {
        Scene scene = newScene();
        if (read(scene, input)) {
            KESTO_FUZZ_CHECK(write(scene, first));
            Scene copy = newScene();
            KESTO_FUZZ_CHECK(read(copy, first));
            KESTO_FUZZ_CHECK(summary(copy) == summary(scene));
            KESTO_FUZZ_CHECK(write(copy, second));
            KESTO_FUZZ_CHECK(withoutTime(zr::fuzz::readFile(first)) == withoutTime(zr::fuzz::readFile(second)));
        }
    }
    KESTO_FUZZ_CHECK(impl_nodeInstanceCount() == nodes);
    KESTO_FUZZ_CHECK(impl_inputInstanceCount() == inputs);
    return 0;
}
