#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestText.h"
#include "usd/Diagnostics.h"
#include "usd/Text.h"
#include "usd/layer/Layer.h"

namespace zr::usd::test {

/// A sink that keeps every message, for checks on what the layer reported.
struct RecordingSink : DiagnosticsSink {
    std::vector<std::string> errors, warnings, status;
    void issueError(const String& text) override { errors.push_back(zr::test::bytesOf(text)); }
    void issueFatalError(const String& text) override { errors.push_back(zr::test::bytesOf(text)); }
    void issueStatus(const String& text) override { status.push_back(zr::test::bytesOf(text)); }
    void issueWarning(const String& text) override { warnings.push_back(zr::test::bytesOf(text)); }
};

/// A quiet local manager with a recording sink attached.
struct QuietDiagnostics {
    Diagnostics diagnostics;
    RecordingSink sink;
    QuietDiagnostics() {
        diagnostics.setQuiet(true);
        diagnostics.addSink(&sink);
    }
    ~QuietDiagnostics() { diagnostics.removeSink(&sink); }
};

/// The layer read from `text` with "#usda 1.0" prepended; fails the test on an error.
inline std::shared_ptr<Layer> readLayer(const std::string& body, TextError* error = nullptr) {
    QuietDiagnostics quiet;
    std::string text = "#usda 1.0\n" + body;
    auto layer = Layer::readText(text, String("test.usda"), quiet.diagnostics, error);
    return layer;
}

/// The prim spec at `path` of `layer` (null when absent).
inline const PrimSpec* prim(const Layer& layer, const char* path) {
    return layer.primAt(Path::parse(String(path)));
}

/// The property `name` of the prim at `path` (null when absent).
inline const PropertySpec* property(const Layer& layer, const char* path, const char* name) {
    const PrimSpec* spec = prim(layer, path);
    return spec ? spec->property(name) : nullptr;
}

inline std::string str(const String& s) { return zr::test::bytesOf(s); }

/// The folder of the real USD files beside the source tree; empty when absent.
inline std::string fixturesDir();

}  // namespace zr::usd::test

#include <sys/stat.h>

// <repo>/../shared/fixtures/usd, as in a clone with shared/ beside it; a worktree kept one
// level deeper (<root>/wt/<name>) finds the same folder one level further up.
inline std::string zr::usd::test::fixturesDir() {
    for (const char* candidate : {KESTO_USD_FIXTURES, KESTO_USD_FIXTURES_WORKTREE}) {
        struct stat st;
        if (::stat(candidate, &st) == 0 && S_ISDIR(st.st_mode)) return candidate;
    }
    return std::string();
}

#define USD_REQUIRE_FIXTURES()                                                                       \
    do {                                                                                              \
        if (zr::usd::test::fixturesDir().empty())                                                     \
            GTEST_SKIP() << "The real USD files are not beside the source tree (" KESTO_USD_FIXTURES \
                            "); clone the shared fixtures next to the repository to run this test";  \
    } while (0)
