// Extraction of any archive into an output directory. Afterwards the archive is unchanged,
// every file written lies below the output directory (which sits a few folders deep, so that
// climbing out of it would show), no link or special file was made, the files listed are the
// files written, and their bytes stay within what deflate reaches from the archive's size.

#include <set>
#include <string>

#include "FuzzSupport.h"
#include "core/platform/Zip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zr::fuzz;
    begin();
    static const std::string root = scratchDir() + "/zip";
    static const std::string deep = root + "/a/b/c";
    const std::string archive = deep + "/in/archive.zip";
    const std::string out = deep + "/out";
    removeTree(root);
    makeDirs(deep + "/in");
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    KESTO_FUZZ_CHECK(writeFile(archive, bytes));

    zr::StringVector written = zr::fs::readZip(archive.c_str(), out.c_str(), {});

    KESTO_FUZZ_CHECK(readFile(archive) == bytes);
    std::set<std::string> listed;
    for (const zr::String& path : written) {
        std::string text = path.buf();
        KESTO_FUZZ_CHECK(text.compare(0, out.size() + 1, out + "/") == 0);
        listed.insert(text.substr(root.size() + 1));
    }
    uint64_t total = 0;
    for (const TreeEntry& e : listTree(root)) {
        if (e.path == "a" || e.path == "a/b" || e.path == "a/b/c" || e.path == "a/b/c/in" ||
            e.path == "a/b/c/in/archive.zip" || e.path == "a/b/c/out")
            continue;
        KESTO_FUZZ_CHECK(e.path.compare(0, 10, "a/b/c/out/") == 0);
        KESTO_FUZZ_CHECK(e.isDir || e.isFile);
        // A file below the output that is not listed would have been left by a failed entry.
        if (e.isFile) KESTO_FUZZ_CHECK(listed.count(e.path) == 1);
        total += e.size;
    }
    KESTO_FUZZ_CHECK(total <= 1032 * uint64_t(size));
    return 0;
}
