// Any resume-state file header. Contracts: no crash; the compressed preview allocates nothing
// beyond what the file can hold (libFuzzer's malloc limit reports any larger allocation); a
// header that fails leaves a failure text, one that reads leaves none; an accepted header
// written again field by field reads back to the same fields; the resume check answers for a
// beauty pass and for another node without crashing.

#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "core/platform/Compression.h"
#include "core/platform/File.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/formats/KsiHeader.h"

namespace {

using zr::String;
using namespace zr::kesto_sdk;

template <class T>
void put(std::string& out, T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

/// The header's bytes in file order.
std::string encode(const impl::KsiHeader& h) {
    std::string out = "KSI";
    put(out, h.version);
    put(out, h.sceneHash);
    put(out, h.iterations);
    put(out, h.previewXRes);
    put(out, h.previewYRes);
    if (h.previewXRes && h.previewYRes) {
        zr::ds::Vector<unsigned char> packed = zr::compress(h.preview, false, zr::Compression::Zlib);
        out += ".1.";
        put(out, h.preview.size);
        out += '.';
        put(out, packed.size);
        out += '.';
        out.append(reinterpret_cast<const char*>(packed.data), packed.size);
    }
    put(out, h.xRes);
    put(out, h.yRes);
    put(out, h.samplingFactor);
    put(out, h.sharpness);
    put(out, h.flags);
    if (h.version >= 5) put(out, h.numHosts);
    if (h.version >= 6) put(out, h.idSolver);
    return out;
}

bool sameFields(const impl::KsiHeader& a, const impl::KsiHeader& b) {
    return a.version == b.version && a.sceneHash == b.sceneHash && a.iterations == b.iterations &&
           a.previewXRes == b.previewXRes && a.previewYRes == b.previewYRes && a.preview.size == b.preview.size &&
           (a.preview.size == 0 || std::memcmp(a.preview.data, b.preview.data, a.preview.size) == 0) &&
           a.xRes == b.xRes && a.yRes == b.yRes &&
           std::memcmp(&a.samplingFactor, &b.samplingFactor, 4) == 0 &&
           std::memcmp(&a.sharpness, &b.sharpness, 4) == 0 && a.flags == b.flags && a.numHosts == b.numHosts &&
           a.idSolver == b.idSolver;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zr::fuzz::begin();
    static const std::string path = zr::fuzz::scratchDir() + "/in.ksi";
    static const std::string again = zr::fuzz::scratchDir() + "/again.ksi";
    KESTO_FUZZ_CHECK(zr::fuzz::writeFile(path, std::string(reinterpret_cast<const char*>(data), size)));

    impl::KsiHeader header;
    String error;
    const bool ok = impl::readKsiHeader(header, String(path.c_str()), &error);
    KESTO_FUZZ_CHECK(ok == error.isEmpty());
    if (!ok) return 0;

    KESTO_FUZZ_CHECK(zr::fuzz::writeFile(again, encode(header)));
    impl::KsiHeader reread;
    KESTO_FUZZ_CHECK(impl::readKsiHeader(reread, String(again.c_str()), nullptr));
    KESTO_FUZZ_CHECK(sameFields(header, reread));

    // The resume check on nodes of a scene without definitions: no beauty pass, no camera.
    Scene scene;
    Node pass = scene.createNode("beautyPass", "pass", "");
    (void)header.canResume(pass.impl(), header.sceneHash);
    (void)header.canResume(nullptr, 0);
    return 0;
}
