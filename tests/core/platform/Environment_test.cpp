/*
 * Checks the zr::os environment wrappers against the real process environment: getEnv, setEnv,
 * unsetEnv, putEnv, env and the PATH helpers. Results are read back through std::getenv or
 * environ, so the wrappers are compared with libc's state rather than with themselves. The fixture
 * unsets one dedicated variable before and after each test. Some tests also check that the shared
 * error record and the process log capture are left untouched.
 */
#include "core/platform/Environment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/platform/LogCapture.h"
#include "core/platform/OsError.h"

namespace zr::os {
namespace {

using test::ProcessLogCapture;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

// Only this variable and PATH are written by the tests, and PATH is set back to its saved value
// before its test ends.
constexpr const char* kVar = "KESTO_ENV_TEST_VARIABLE";

// Copies the text out so EXPECT_EQ compares contents and prints them on failure.
std::string text(const String& s) { return s.buf(); }

// Each test starts and ends with the variable unset.
class Environment : public testing::Test {
protected:
    void SetUp() override { ::unsetenv(kVar); }
    void TearDown() override { ::unsetenv(kVar); }
};

// The record is seeded with code 42 and caller "marker". That proves an empty name is turned away
// before anything could overwrite the record; setEnv with an empty name reports -1.
TEST_F(Environment, AnEmptyNameReadsEmptyWithoutTouchingTheRecord) {
    setCurrentError(42, "marker", "untouched");
    EXPECT_EQ(text(getEnv("")), "");
    EXPECT_EQ(currentErrorCode(), 42);
    EXPECT_EQ(text(currentErrorCaller()), "marker");
    EXPECT_EQ(setEnv("", "value", true), -1);
}

TEST_F(Environment, SetReadAndRemove) {
    EXPECT_EQ(text(getEnv(kVar)), "");
    EXPECT_EQ(setEnv(kVar, "first", true), 0);
    EXPECT_EQ(text(getEnv(kVar)), "first");
    EXPECT_STREQ(std::getenv(kVar), "first") << "the process environment itself changes";
    EXPECT_EQ(unsetEnv(kVar), 0);
    EXPECT_EQ(std::getenv(kVar), nullptr);
    // A value is set first so that the empty set below has something to remove.
    EXPECT_EQ(setEnv(kVar, "again", true), 0);
    EXPECT_EQ(setEnv(kVar, "", true), 0);
    EXPECT_EQ(std::getenv(kVar), nullptr) << "an empty value removes the variable";
}

struct OverwriteCase {
    const char* before;  // null: unset
    const char* value;
    bool overwrite;
    const char* after;
};

// An existing empty value counts as unset, so the third row writes "new" even with overwrite
// false, just as the unset fourth row does.
TEST_F(Environment, OverwriteKeepsOnlyANonEmptyValue) {
    const OverwriteCase cases[] = {
        {"old", "new", false, "old"},
        {"old", "new", true, "new"},
        {"", "new", false, "new"},
        {nullptr, "new", false, "new"},
    };
    for (const OverwriteCase& c : cases) {
        ::unsetenv(kVar);
        // Raw libc calls build the starting state, so it does not depend on the wrapper under
        // test.
        if (c.before) ::setenv(kVar, c.before, 1);
        const char* shown = c.before ? c.before : "(unset)";
        EXPECT_EQ(setEnv(kVar, c.value, c.overwrite), 0) << shown << " " << c.overwrite;
        EXPECT_EQ(text(getEnv(kVar)), c.after) << shown << " " << c.overwrite;
    }
}

TEST_F(Environment, ReadingAnEmptyOrUnsetVariableLogsNothing) {
    ProcessLogCapture capture;
    ::setenv(kVar, "", 1);
    EXPECT_EQ(text(getEnv(kVar)), "");
    ::unsetenv(kVar);
    EXPECT_EQ(text(getEnv(kVar)), "");
    EXPECT_EQ(currentErrorCode(), 0);
    EXPECT_THAT(capture.messages(), IsEmpty());
}

struct PutCase {
    std::string assignment;
    int64_t result;
    const char* after;  // null: unset
    bool logs;
};

// Only the first '=' splits, so "a=b" becomes the value and "name=" removes the variable. An input
// with no name or no '=' returns -1, logs exactly one error and leaves "kept" in place.
TEST_F(Environment, PutSplitsAtTheFirstEquals) {
    const std::string v = kVar;
    const PutCase cases[] = {
        {v + "=a=b", 0, "a=b", false},
        {v + "=plain", 0, "plain", false},
        {v + "=", 0, nullptr, false},
        {"=value", -1, "kept", true},
        {"no equals sign", -1, "kept", true},
        {"", -1, "kept", true},
    };
    for (const PutCase& c : cases) {
        ::setenv(kVar, "kept", 1);
        // A fresh capture per row keeps one row's messages out of the next row's check.
        ProcessLogCapture capture;
        EXPECT_EQ(putEnv(c.assignment.c_str()), c.result) << c.assignment;
        const char* now = std::getenv(kVar);
        if (c.after)
            EXPECT_STREQ(now, c.after) << c.assignment;
        else
            EXPECT_EQ(now, nullptr) << c.assignment;
        if (c.logs)
            EXPECT_THAT(capture.messages(),
                        ElementsAre(Pair(LogType::Error, "Expected 'name=value' input for putEnv, got '" +
                                                             c.assignment + "'.")));
        else
            EXPECT_THAT(capture.messages(), IsEmpty()) << c.assignment;
    }
}

// A value holding '=' shows that entries are joined as name=value without escaping. Exactly one
// match, and a size equal to environ's length, show that nothing is dropped or repeated.
TEST_F(Environment, ListsEveryEntryAsNameEqualsValue) {
    ASSERT_EQ(setEnv(kVar, "listed=yes", true), 0);
    StringVector all = env();
    int found = 0;
    for (const String& entry : all) {
        if (std::string(entry.buf()) == std::string(kVar) + "=listed=yes") ++found;
        EXPECT_TRUE(entry.contains('=')) << entry.buf();
    }
    EXPECT_EQ(found, 1);
    uint64_t count = 0;
    for (char** e = environ; *e; ++e) ++count;
    EXPECT_EQ(all.size(), count);
}

TEST_F(Environment, PathIsTheVariablePath) {
    String saved = getPath();
    EXPECT_EQ(text(saved), std::getenv("PATH") ? std::getenv("PATH") : "");
    EXPECT_EQ(setPath("/kesto/bin:/usr/bin"), 0);
    EXPECT_STREQ(std::getenv("PATH"), "/kesto/bin:/usr/bin");
    EXPECT_EQ(setPath(saved), 0);
    EXPECT_EQ(getPath(), saved);
}

}  // namespace
}  // namespace zr::os
