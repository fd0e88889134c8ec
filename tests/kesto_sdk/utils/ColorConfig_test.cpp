#include "kesto_sdk/api/ColorConfig.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/platform/Path.h"
#include "tests/core/platform/LogCapture.h"
#include "tests/kesto_sdk/utils/ColorTestSupport.h"

namespace zr::kesto_sdk::test {
namespace {

using zr::test::ProcessLogCapture;

const std::vector<std::string> kBuiltIns = {"linear", "sRGB", "Rec709"};
// The fixture's spaces as listed: "RGB" is never listed and "srgb" is the built-in "sRGB".
const std::vector<std::string> kWithMatrixConfig = {"linear", "sRGB", "Rec709", "scene_lin", "wide_lin", "raw"};

std::string load(const std::string& config) { return ColorConfig::loadOcioConfig(config.c_str()).buf(); }

class ColorConfigTest : public ColorTest {
protected:
    /// Writes "ocio.txt" in the user directory with `text`; its resolved path.
    std::string writeOcioTxt(const std::string& text) { return lexicalPath(userDir.write("ocio.txt", text)); }
};

// ---- Discovery: every status, with the route that gives it ----

TEST_F(ColorConfigTest, AnExplicitFileIsUsedFirst) {
    writeOcioTxt(brokenConfig());
    env.set("OCIO", brokenConfig());
    EXPECT_EQ(load(matrixConfig()), "Using specified OCIO config: " + lexicalPath(matrixConfig()));
    EXPECT_EQ(names(ColorConfig::colorSpaces()), kWithMatrixConfig);
}

TEST_F(ColorConfigTest, AVariableCanBeNamedBareWithADollarOrBetweenPercentSigns) {
    env.set("KESTO_TEST_OCIO", matrixConfig());
    for (const char* config : {"KESTO_TEST_OCIO", "$KESTO_TEST_OCIO", "%KESTO_TEST_OCIO%", "$$%KESTO_TEST_OCIO%%"}) {
        ASSERT_EQ(load(""), kNoConfig);
        EXPECT_EQ(load(config), "Using " + lexicalPath(matrixConfig()) + " according to the 'KESTO_TEST_OCIO' env var.")
            << config;
        EXPECT_EQ(names(ColorConfig::colorSpaces()), kWithMatrixConfig) << config;
    }
}

TEST_F(ColorConfigTest, ANamedVariableThatLeadsNowhereSaysWhy) {
    const std::string missing = userDir / "missing.ocio";
    env.set("KESTO_TEST_OCIO", missing).unset("KESTO_TEST_UNSET");
    EXPECT_EQ(load("$KESTO_TEST_OCIO"), "Error: no OCIO config found at 'KESTO_TEST_OCIO' env var path: " + missing);
    EXPECT_EQ(load("%KESTO_TEST_UNSET%"), "'KESTO_TEST_UNSET' env var not set, will use built-in color spaces.");
    // A missing file is tried as a variable name too, and that message is the one that stays.
    EXPECT_EQ(load(missing), "'" + missing + "' env var not set, will use built-in color spaces.");
    // Only when nothing is left of the name after trimming does the file message stay.
    EXPECT_EQ(load("$%"), "The specified OCIO config file was not found: " +
                              std::string(zr::Path("$%", false).normalized().buf()));
    EXPECT_EQ(names(ColorConfig::colorSpaces()), kBuiltIns);
}

TEST_F(ColorConfigTest, OcioTxtInTheUserDirectoryComesBeforeTheOcioVariable) {
    env.set("OCIO", brokenConfig());
    const std::string txt = writeOcioTxt("  " + matrixConfig() + "\n");
    EXPECT_EQ(load(""), "Using OCIO config " + lexicalPath(matrixConfig()) + " according to " + txt + ".");
    EXPECT_EQ(names(ColorConfig::colorSpaces()), kWithMatrixConfig);
    // A named file that does not exist falls through to "ocio.txt".
    EXPECT_EQ(load(userDir / "missing.ocio"),
              "Using OCIO config " + lexicalPath(matrixConfig()) + " according to " + txt + ".");
}

TEST_F(ColorConfigTest, OcioTxtThatLeadsNowhereSaysWhy) {
    const std::string missing = userDir / "gone/missing.ocio";
    const std::string txt = writeOcioTxt(missing);
    EXPECT_EQ(load(""), "Error: read " + txt + " but could not find the OCIO config it specifies: " + missing);
    EXPECT_EQ(names(ColorConfig::colorSpaces()), kBuiltIns);

    // An "ocio.txt" that cannot be read. The superuser reads any file its mode forbids, but not a
    // write-only kernel setting.
    ::unlink(txt.c_str());
    if (::geteuid() == 0) {
        if (::access("/proc/sys/vm/drop_caches", F_OK) != 0) GTEST_SKIP() << "no unreadable file for the superuser";
        ASSERT_EQ(::symlink("/proc/sys/vm/drop_caches", txt.c_str()), 0);
        EXPECT_EQ(load(""), "Error: found " + std::string(zr::Path(txt.c_str(), true).canonical().buf()) +
                                " but failed to open it for reading.");
    } else {
        userDir.write("ocio.txt", matrixConfig());
        ASSERT_EQ(::chmod(txt.c_str(), 0), 0);
        EXPECT_EQ(load(""), "Error: found " + txt + " but failed to open it for reading.");
    }
    EXPECT_EQ(names(ColorConfig::colorSpaces()), kBuiltIns);
}

TEST_F(ColorConfigTest, TheOcioVariableComesLast) {
    env.set("OCIO", matrixConfig());
    EXPECT_EQ(load(""), "Using " + lexicalPath(matrixConfig()) + " according to the 'OCIO' env var.");
    EXPECT_EQ(names(ColorConfig::colorSpaces()), kWithMatrixConfig);
    // A variable that names no file is passed over.
    env.set("OCIO", userDir / "missing.ocio");
    EXPECT_EQ(load(""), kNoConfig);
    EXPECT_EQ(names(ColorConfig::colorSpaces()), kBuiltIns);
}

TEST_F(ColorConfigTest, LookingForOcioTxtNeverMakesTheUserDirectory) {
    const zr::test::ScratchDir home;
    env.set("HOME", home.path()).set("KESTO_USER_DIR", home / "not-there");
    ProcessLogCapture log;
    EXPECT_EQ(load(""), kNoConfig);
    EXPECT_FALSE(zr::test::present(home / "kesto"));
    EXPECT_FALSE(zr::test::present(home / "not-there"));
    EXPECT_EQ(log.texts(LogType::Warning), std::vector<std::string>());
}

// A configuration that does not load is reported as a failure, the one in use before stays, and
// what went wrong is logged with the configuration's own error text.
TEST_F(ColorConfigTest, AFailedLoadKeepsTheConfigurationInUse) {
    loadMatrixConfig();
    ProcessLogCapture log;
    struct Row {
        std::string config, named;
    };
    const Row rows[] = {
        {"ocio://studio-config-latest", "ocio://studio-config-latest"},  // no built-in configurations here
        {"OCIO://any-name", "OCIO://any-name"},                          // the prefix in any case
        {brokenConfig(), lexicalPath(brokenConfig())},
    };
    for (const Row& row : rows) {
        log.clear();
        const std::string status = load(row.config);
        EXPECT_EQ(status.rfind("Error: failed to load the OCIO config " + row.named + ": ", 0), 0u) << status;
        EXPECT_GT(status.size(), ("Error: failed to load the OCIO config " + row.named + ": ").size()) << status;
        EXPECT_EQ(names(ColorConfig::colorSpaces()), kWithMatrixConfig) << row.config;
        const auto errors = log.texts(LogType::Error);
        ASSERT_EQ(errors.size(), 1u) << row.config;
        EXPECT_EQ(errors[0].rfind("OIIO failed to reset OCIO: ", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find(row.named), std::string::npos) << errors[0];
    }
    // Falling back to the built-in spaces is asked for, so it happens even without a studio
    // configuration in OpenColorIO.
    EXPECT_EQ(load(""), kNoConfig);
    EXPECT_EQ(names(ColorConfig::colorSpaces()), kBuiltIns);
}

// ---- Names ----

TEST_F(ColorConfigTest, TheListStartsWithTheBuiltInNamesAndHandsOutCopies) {
    EXPECT_EQ(names(ColorConfig::colorSpaces()), kBuiltIns);
    StringVector copy = ColorConfig::colorSpaces();
    copy.push_back("mine");
    EXPECT_EQ(names(ColorConfig::colorSpaces()), kBuiltIns);
    loadMatrixConfig();
    EXPECT_EQ(names(ColorConfig::colorSpaces()), kWithMatrixConfig);
}

TEST_F(ColorConfigTest, FindColorSpaceMatchesIgnoringCaseAndBlanks) {
    loadMatrixConfig();
    const std::pair<const char*, const char*> rows[] = {
        {" LINEAR \t", "linear"}, {"srgb", "sRGB"},  {"\r\nrec709\n", "Rec709"}, {"WIDE_LIN", "wide_lin"},
        {"raw", "raw"},           {"rgb", ""},       {"RGB", ""},                {"default", ""},
        {"nothing", ""},          {"", ""},
    };
    for (const auto& [name, want] : rows) EXPECT_EQ(std::string(ColorConfig::findColorSpace(name).buf()), want) << name;
}

TEST_F(ColorConfigTest, ParseColorSpaceFindsANameInTheTextOrGuessesFromTheExtension) {
    struct Row {
        const char* text;
        bool byExtension;
        const char* builtIns;  // with the built-in colour spaces
        const char* matrix;    // with the matrix fixture loaded
    };
    // A configuration without strict parsing answers its default space for any text; that names
    // nothing, so the extension decides.
    const Row rows[] = {
        {"wood_srgb.png", false, "sRGB", "srgb"},
        {"plate_wide_lin.exr", false, "", "wide_lin"},
        {"plate_wide_lin.exr", true, "linear", "wide_lin"},
        {"photo.JPG", true, "sRGB", "sRGB"},
        {"photo.jpeg", true, "linear", "linear"},
        {"photo.JPG", false, "", ""},
        {"photo.jpeg", false, "", ""},
        {"scan.TGA", true, "sRGB", "sRGB"},
        {"scan.bmp", true, "sRGB", "sRGB"},
        {"height.tif", true, "linear", "linear"},
        {"no_extension", true, "linear", "linear"},
        {"", false, "", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(std::string(ColorConfig::parseColorSpace(row.text, row.byExtension).buf()), row.builtIns)
            << row.text << (row.byExtension ? " by extension" : "");
    loadMatrixConfig();
    for (const Row& row : rows)
        EXPECT_EQ(std::string(ColorConfig::parseColorSpace(row.text, row.byExtension).buf()), row.matrix)
            << row.text << (row.byExtension ? " by extension" : "");
}

}  // namespace
}  // namespace zr::kesto_sdk::test
