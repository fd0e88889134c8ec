#pragma once

// What the colour tests share: a pinned environment (no OCIO variable, a user directory of the
// test's own), the configuration fixtures, and the process-wide configuration put back to the
// built-in colour spaces before and after each test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kesto_sdk/api/ColorConfig.h"
#include "tests/core/platform/LexicalPath.h"
#include "tests/core/platform/ScopedEnv.h"
#include "tests/core/platform/ScratchDir.h"

namespace zr::kesto_sdk::test {

/// The OCIO configuration fixture: spaces "scene_lin", "wide_lin" (one matrix away), "RGB",
/// "srgb" and "raw".
inline std::string matrixConfig() { return std::string(KESTO_TEST_DATA) + "/ocio/matrix.ocio"; }
/// A file that is no OCIO configuration.
inline std::string brokenConfig() { return std::string(KESTO_TEST_DATA) + "/ocio/broken.ocio"; }

using zr::test::lexicalPath;

/// The texts of `list`.
inline std::vector<std::string> names(const StringVector& list) {
    std::vector<std::string> out;
    for (uint64_t i = 0; i < list.size(); ++i) out.emplace_back(list[i].buf());
    return out;
}

/// The status of a load that found nothing: the built-in colour spaces are in use after it.
inline const char* kNoConfig = "No OCIO config found, will use built-in color spaces.";

class ColorTest : public testing::Test {
protected:
    void SetUp() override {
        env.unset("OCIO").set("KESTO_USER_DIR", userDir.path());
        ASSERT_EQ(std::string(ColorConfig::loadOcioConfig("").buf()), kNoConfig);
    }
    void TearDown() override { ColorConfig::loadOcioConfig(""); }

    /// Loads the matrix fixture by its path.
    void loadMatrixConfig() {
        ASSERT_EQ(std::string(ColorConfig::loadOcioConfig(matrixConfig().c_str()).buf()),
                  "Using specified OCIO config: " + lexicalPath(matrixConfig()));
    }

    zr::test::ScopedEnv env;
    zr::test::ScratchDir userDir;
};

}  // namespace zr::kesto_sdk::test
