#pragma once

// What the USD import tests share: stages written as text into the scratch folder, packages
// written with libzip, stages read in memory for the value tests, and the real USD files
// beside the source tree.

#include <sys/stat.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kesto_sdk/import/UsdImporter.h"
#include "tests/kesto_sdk/import/ImportTestSupport.h"
#include "usd/Diagnostics.h"
#include "usd/layer/Layer.h"
#include "usd/stage/Stage.h"

namespace zr::kesto_sdk::test {

/// One member of a package written by writePackage.
struct PackageMember {
    std::string name;
    std::string content;
    bool stored = true;
};

/// Writes the zip archive `path` with `members` in order; false when libzip failed.
inline bool writePackage(const std::string& path, const std::vector<PackageMember>& members) {
    int error = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za) return false;
    for (const PackageMember& m : members) {
        void* copy = std::malloc(m.content.size() + 1);
        std::memcpy(copy, m.content.data(), m.content.size());
        zip_source_t* src = zip_source_buffer(za, copy, m.content.size(), 1);
        const zip_int64_t index = zip_file_add(za, m.name.c_str(), src, ZIP_FL_ENC_UTF_8);
        if (index < 0) return zip_discard(za), false;
        zip_set_file_compression(za, zip_uint64_t(index), m.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
    }
    return zip_close(za) == 0;
}

/// A stage read from USDA `body` ("#usda 1.0" prepended) in memory; null when it does not read.
inline std::shared_ptr<usd::Stage> stageOf(const std::string& body) {
    usd::Diagnostics quiet;
    quiet.setQuiet(true);
    const std::string text = "#usda 1.0\n" + body;
    std::shared_ptr<usd::Layer> layer = usd::Layer::readText(text, String("mem.usda"), quiet);
    return layer ? usd::Stage::fromLayer(layer) : nullptr;
}

inline usd::Prim primOf(const std::shared_ptr<usd::Stage>& stage, const char* path) {
    return stage ? stage->primAt(usd::Path::parse(String(path))) : usd::Prim();
}

/// The folder of the real USD files beside the source tree; empty when absent.
inline std::string usdFixturesDir() {
    for (const char* candidate : {KESTO_USD_FIXTURES, KESTO_USD_FIXTURES_WORKTREE}) {
        struct stat st;
        if (::stat(candidate, &st) == 0 && S_ISDIR(st.st_mode)) return candidate;
    }
    return std::string();
}

#define USD_IMPORT_REQUIRE_FIXTURES()                                                                  \
    do {                                                                                                \
        if (usdFixturesDir().empty())                                                                   \
            GTEST_SKIP() << "The real USD files are not beside the source tree (" KESTO_USD_FIXTURES   \
                            "); clone the shared fixtures next to the repository to run this test";    \
    } while (0)

/// An import test whose temporary folder (TMP) is its scratch folder, so that unpacked
/// packages stay inside it.
class UsdImportTest : public ImportTest {
protected:
    void SetUp() override {
        ImportTest::SetUp();
        if (const char* old = std::getenv("TMP")) m_oldTmp = old, m_hadTmp = true;
        ::setenv("TMP", dir().c_str(), 1);
    }
    void TearDown() override {
        if (m_hadTmp)
            ::setenv("TMP", m_oldTmp.c_str(), 1);
        else
            ::unsetenv("TMP");
        ImportTest::TearDown();
    }

    /// Writes a stage `name` of USDA `body` ("#usda 1.0" prepended); its path.
    std::string stage(const std::string& name, const std::string& body) { return write(name, "#usda 1.0\n" + body); }

    /// The xform node the walk makes for the prim at `primPath` below the root `result`.
    Node xformOf(const std::string& primPath) {
        const String key = result.name() + String(primPath.c_str());
        return scene.findNode(key.toSimpleCID("unnamed") + String("_xf"));
    }

    /// True when `child` is in the "children" array of `parent`.
    static bool isChild(const Node& parent, const Node& child) {
        for (const Node& node : parent.children(1))
            if (node.impl() == child.impl()) return true;
        return false;
    }

private:
    std::string m_oldTmp;
    bool m_hadTmp = false;
};

/// The node whose output feeds the input `name` of `node`; null when it is not connected.
inline Node feederOf(const Node& node, const char* name) {
    const Input input = impl::inputNamed(node, name);
    return input.connected() ? input.output().node() : Node();
}

/// The name of the output that feeds the input `name` of `node`; empty when not connected.
inline std::string feederOutputOf(const Node& node, const char* name) {
    const Input input = impl::inputNamed(node, name);
    return input.connected() ? std::string(input.output().name().buf()) : std::string();
}

}  // namespace zr::kesto_sdk::test
