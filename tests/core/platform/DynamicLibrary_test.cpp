/*
 * Tests os::dlOpen, dlSym and dlClose against the test program itself and a fixture library whose
 * path comes from the KESTO_KNL_FIXTURE build definition. The empty name opens the library's own
 * module and leaves both the current error and PATH untouched. A named load tries each search
 * directory, lists the missing ones in the error message and never changes PATH. After each call
 * the tests read the current error record, either whole through currentError or field by field, to
 * check its caller, code and message.
 */
#include "core/platform/DynamicLibrary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/platform/Environment.h"
#include "core/platform/OsError.h"
#include "core/platform/ScratchDir.h"
#include "core/values/Version.h"

// Found through the global scope: the test program exports its symbols.
extern "C" {
// Exported with default visibility so that a lookup with a null module can find it in the global
// scope.
__attribute__((visibility("default"))) int kestoTestHostMarker = 17;
}

namespace zr {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;

// Split at the last slash into the directory and the bare file name, so the fixture path must
// contain a slash.
const std::string kFixture = KESTO_KNL_FIXTURE;
const std::string kFixtureDir = kFixture.substr(0, kFixture.rfind('/'));
const std::string kFixtureName = kFixture.substr(kFixture.rfind('/') + 1);

TEST(DynamicLibrary, TheEmptyNameIsTheLibrarysOwnModule) {
    String pathBefore = os::getPath();
    // A known error is planted first, so the test can tell whether dlOpen("") overwrites it.
    os::setCurrentError(77, "probe", "left alone");

    // Search directories are ignored for the empty name, so the missing directory is never
    // reported.
    HINSTANCE__* own = os::dlOpen("", {"/no/such/dir"});
    os::ErrorInfo after = os::currentError();

    ASSERT_NE(own, nullptr);
    EXPECT_EQ(after.code, 77);
    EXPECT_STREQ(after.caller.buf(), "probe");
    // Each open of the own module returns the same handle.
    EXPECT_EQ(os::dlOpen("", {}), own);
    EXPECT_EQ(os::getPath(), pathBefore);
    EXPECT_TRUE(os::dlClose(own));
    // Closing nullptr also reports success.
    EXPECT_TRUE(os::dlClose(nullptr));
    // Still usable: closing the own module does nothing.
    EXPECT_NE(os::dlSym("zrCoreBuildDate", own), nullptr);
}

TEST(DynamicLibrary, ANullModuleFindsTheLibrarysMarkersThenGlobalSymbols) {
    auto buildDate = reinterpret_cast<int64_t (*)()>(os::dlSym("zrCoreBuildDate", nullptr));
    ASSERT_NE(buildDate, nullptr);
    // The lookup returns the library's own function, and success still records "dlSym" as caller
    // with code 0.
    EXPECT_EQ(buildDate(), zrCoreBuildDate());
    EXPECT_STREQ(os::currentErrorCaller().buf(), "dlSym");
    EXPECT_EQ(os::currentErrorCode(), 0);

    auto* hostMarker = static_cast<int*>(os::dlSym("kestoTestHostMarker", nullptr));
    ASSERT_NE(hostMarker, nullptr);
    EXPECT_EQ(*hostMarker, 17);

    EXPECT_EQ(os::dlSym("kestoNoSuchSymbol", nullptr), nullptr);
    EXPECT_STREQ(os::currentErrorCaller().buf(), "dlSym");
    // A failed lookup sets a nonzero code and a message that names the symbol.
    EXPECT_NE(os::currentErrorCode(), 0);
    EXPECT_THAT(os::currentErrorMessage().buf(), HasSubstr("kestoNoSuchSymbol"));
}

TEST(DynamicLibrary, ALibraryLoadsThroughItsSearchDirectoryWithoutTouchingPath) {
    test::ScratchDir scratch;
    String pathBefore = os::getPath();

    // The first directory is missing and the second holds the fixture, so the load succeeds yet
    // the message still lists the missing directory, with code 0.
    HINSTANCE__* lib = os::dlOpen(kFixtureName.c_str(), {(scratch / "missing").c_str(), kFixtureDir.c_str()});
    os::ErrorInfo load = os::currentError();

    ASSERT_NE(lib, nullptr) << load.message.buf();
    EXPECT_STREQ(load.caller.buf(), "dlOpen");
    EXPECT_EQ(load.code, 0);
    EXPECT_EQ(load.message.buf(), "dlOpen search dirs not found: " + scratch / "missing");
    EXPECT_EQ(os::getPath(), pathBefore);

    auto kndText = reinterpret_cast<const char* (*)()>(os::dlSym("kndText", lib));
    ASSERT_NE(kndText, nullptr);
    EXPECT_THAT(kndText(), HasSubstr("\"knl_fixture\""));
    auto* marker = static_cast<int*>(os::dlSym("knlFixtureMarker", lib));
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(*marker, 4242);
    EXPECT_EQ(os::dlSym("kestoTestHostMarker", lib), nullptr) << "a loaded module answers for itself only";
    // The module's symbols stay out of the global scope.
    EXPECT_EQ(os::dlSym("knlFixtureMarker", nullptr), nullptr);
    EXPECT_TRUE(os::dlClose(lib));
}

TEST(DynamicLibrary, ASearchEntryNamingAFileStandsForItsDirectory) {
    // The entry names the fixture file itself, and its directory is searched.
    HINSTANCE__* lib = os::dlOpen(kFixtureName.c_str(), {kFixture.c_str()});
    ASSERT_NE(lib, nullptr) << os::currentErrorMessage().buf();
    EXPECT_NE(os::dlSym("kndText", lib), nullptr);
    EXPECT_TRUE(os::dlClose(lib));

    // A path loads as it is, search directories or not.
    lib = os::dlOpen(kFixture.c_str(), {});
    ASSERT_NE(lib, nullptr) << os::currentErrorMessage().buf();
    EXPECT_TRUE(os::dlClose(lib));
}

TEST(DynamicLibrary, AMissingLibraryNamesTheMissingSearchDirectories) {
    String pathBefore = os::getPath();

    // A bare file name is not found by the loader's default search.
    EXPECT_EQ(os::dlOpen(kFixtureName.c_str(), {}), nullptr) << "not on the loader's own path";
    EXPECT_EQ(os::dlOpen("kesto_no_such_lib.knl", {"/no/such/a", kFixtureDir.c_str(), "/no/such/b"}), nullptr);
    os::ErrorInfo load = os::currentError();

    EXPECT_EQ(os::getPath(), pathBefore);
    EXPECT_STREQ(load.caller.buf(), "dlOpen");
    EXPECT_NE(load.code, 0);
    std::string message = load.message.buf();
    EXPECT_THAT(message, HasSubstr("kesto_no_such_lib.knl"));
    // Directories that exist are left out; the missing ones follow the loader's own text, joined
    // by commas in the order given.
    EXPECT_THAT(message, EndsWith(" dlOpen search dirs not found: /no/such/a,/no/such/b"));
}

TEST(DynamicLibrary, AFileThatIsNoLibraryFailsWithTheLoadersReason) {
    test::ScratchDir scratch;
    scratch.write("fake.knl", "not a shared object");

    // The loader's rejection text contains the full path of the file it tried.
    EXPECT_EQ(os::dlOpen("fake.knl", {scratch.path().c_str()}), nullptr);
    EXPECT_STREQ(os::currentErrorCaller().buf(), "dlOpen");
    EXPECT_THAT(os::currentErrorMessage().buf(), HasSubstr(scratch / "fake.knl"));
}

}  // namespace
}  // namespace zr
