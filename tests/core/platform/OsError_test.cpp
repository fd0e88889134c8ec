/*
 * Checks the current-error record kept by the os wrappers: each wrapper call, failing or not,
 * stores its code, its own name as caller and the system text for the code. Errors can also be
 * captured from errno or set directly, and clearing resets errno as well. currentError hands back
 * a copy that later calls leave unchanged.
 */
#include "core/platform/OsError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/platform/Environment.h"

namespace zr::os {
namespace {

// Gives a std::string so EXPECT_EQ can compare String contents with string literals and strerror
// results.
std::string text(const String& s) { return s.buf(); }

TEST(OsError, AFailingCallNamesItsWrapperAndTheSystemText) {
    EXPECT_EQ(setEnv("KESTO=BAD", "x", true), -1);  // '=' is not allowed in a name
    ErrorInfo error = currentError();
    EXPECT_EQ(error.code, EINVAL);
    EXPECT_EQ(text(error.caller), "setEnv");
    EXPECT_EQ(text(error.message), std::strerror(EINVAL));
    EXPECT_EQ(currentErrorCode(), EINVAL);
    EXPECT_EQ(text(currentErrorCaller()), "setEnv");
    EXPECT_EQ(text(currentErrorMessage()), std::strerror(EINVAL));
}

TEST(OsError, ASuccessfulCallIsRecordedTooWithTheTextForNoError) {
    setEnv("KESTO=BAD", "x", true);
    // The successful getEnv replaces the failure recorded by setEnv: code 0 and the system text
    // for code 0.
    getEnv("HOME");
    ErrorInfo error = currentError();
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(text(error.caller), "getEnv");
    EXPECT_EQ(text(error.message), std::strerror(0));
}

TEST(OsError, CaptureTakesErrnoAndTrimsTheText) {
    errno = ENOENT;
    captureCurrentError("openFile");
    EXPECT_EQ(currentErrorCode(), ENOENT);
    EXPECT_EQ(text(currentErrorCaller()), "openFile");
    EXPECT_EQ(text(currentErrorMessage()), std::strerror(ENOENT));

    // Leading blanks and the trailing carriage return and line feed are cut from a given text.
    setCurrentError(-5, "custom", "  a system text\r\n");
    ErrorInfo error = currentError();
    EXPECT_EQ(error.code, -5);
    EXPECT_EQ(text(error.caller), "custom");
    EXPECT_EQ(text(error.message), "a system text");
}

TEST(OsError, ClearEmptiesTheRecordAndErrno) {
    setCurrentError(12, "x", "y");
    errno = EBADF;
    clearCurrentError();
    EXPECT_EQ(errno, 0);
    ErrorInfo error = currentError();
    EXPECT_EQ(error.code, 0);
    EXPECT_TRUE(error.caller.isEmpty());
    EXPECT_TRUE(error.message.isEmpty());
}

TEST(OsError, ACopyOfTheRecordDoesNotFollowLaterCalls) {
    setCurrentError(1, "first", "one");
    ErrorInfo copy = currentError();
    setCurrentError(2, "second", "two");
    EXPECT_EQ(copy.code, 1);
    EXPECT_EQ(text(copy.caller), "first");
}

}  // namespace
}  // namespace zr::os
