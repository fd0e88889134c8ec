// Extraction of any zipped scene beside itself. Afterwards the archive is unchanged and the
// folder holds nothing but the archive, the scene at the archive's name with ".ksx", other
// files of the archive's name at its root, and the resources below "res" (any case); no link
// or special file was made, and nothing appeared above the folder.

#include <string>

#include "FuzzSupport.h"
#include "core/platform/Path.h"
#include "core/platform/Zip.h"
#include "core/platform/internal/PathText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zr::fuzz;
    begin();
    static const std::string root = scratchDir() + "/ksz";
    static const std::string folder = root + "/a/b/scene";
    const std::string archive = folder + "/scene.ksz";
    removeTree(root);
    makeDirs(folder);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    KESTO_FUZZ_CHECK(writeFile(archive, bytes));

    const bool extracted = zr::fs::readKsz(archive.c_str(), {});

    KESTO_FUZZ_CHECK(readFile(archive) == bytes);
    bool any = false;
    for (const TreeEntry& e : listTree(root)) {
        if (e.path == "a" || e.path == "a/b" || e.path == "a/b/scene" || e.path == "a/b/scene/scene.ksz") continue;
        KESTO_FUZZ_CHECK(e.path.compare(0, 10, "a/b/scene/") == 0);
        KESTO_FUZZ_CHECK(e.isDir || e.isFile);
        const std::string inside = e.path.substr(10);
        const size_t slash = inside.find('/');
        const std::string first = inside.substr(0, slash);
        const bool resources = zr::impl::equalsNoCase(first, "res");
        const bool namedLikeScene =
            slash == std::string::npos && zr::Path::file(first.c_str(), false, false).compareNoCase("scene") == 0;
        KESTO_FUZZ_CHECK(resources || namedLikeScene);
        any = any || e.isFile;
    }
    KESTO_FUZZ_CHECK(!extracted || any);
    return 0;
}
