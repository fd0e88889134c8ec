/*
 * Checks where package modules are looked for and how opening one reports failure. Modules are
 * expected in a kesto_sdk_modules folder beside the built library file named by
 * KESTO_LIBRARY_FILE. Opening returns the named factory symbol or null, and on null it fills the
 * reason string with the path and the cause.
 */
#include "core/platform/PackageModule.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <string>

#include "core/platform/Path.h"

namespace zr {
namespace {

using ::testing::HasSubstr;

// The folder the library was built into, as the loader resolves it.
std::string libraryDir() {
    char resolved[PATH_MAX];
    // realpath resolves links, so the folder matches the path the module lookup reports; on
    // failure the empty result makes the test stop.
    if (!realpath(KESTO_LIBRARY_FILE, resolved)) return std::string();
    const std::string path(resolved);
    // Cutting at the last '/' leaves the folder without its file name.
    return path.substr(0, path.rfind('/'));
}

TEST(PackageModule, ModulesLieInTheirFolderBesideTheLibrary) {
    const std::string dir = libraryDir();
    ASSERT_FALSE(dir.empty());
    const String path = os::packageModulePath("kesto_svg.so");
    EXPECT_EQ(std::string(path.buf()), dir + "/kesto_sdk_modules/kesto_svg.so");
    EXPECT_TRUE(Path::isFile(path, true));
}

TEST(PackageModule, OpeningAnswersTheFactoryOrSaysWhyNot) {
    String why;
    // On success the reason string is left empty.
    EXPECT_NE(os::openPackageModule("kesto_svg.so", "kestoSvgModule", why), nullptr);
    EXPECT_TRUE(why.isEmpty());
    EXPECT_EQ(os::openPackageModule("kesto_svg.so", "noSuchFactory", why), nullptr);
    EXPECT_THAT(std::string(why.buf()), HasSubstr("kesto_sdk_modules/kesto_svg.so has no symbol noSuchFactory"));
    // Reset so the check reads only what the next failing call writes.
    why = String();
    EXPECT_EQ(os::openPackageModule("no_such_module.so", "kestoSvgModule", why), nullptr);
    EXPECT_THAT(std::string(why.buf()), HasSubstr("kesto_sdk_modules/no_such_module.so"));
}

}  // namespace
}  // namespace zr
