/*
 * Compares machineName with gethostname and checks that the call leaves itself as the current
 * error with code 0; also toggles the high-priority preference and calls the no-op functions.
 */
#include "core/platform/Machine.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include "core/platform/OsError.h"

namespace {

TEST(Machine, NameIsTheHostName) {
    char name[HOST_NAME_MAX + 1] = {};
    // Passing one byte less than the zeroed array keeps a closing zero even if the name is cut.
    ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
    // An empty host name is expected to come back as "unknown".
    EXPECT_STREQ(zr::os::machineName().buf(), name[0] ? name : "unknown");
    EXPECT_STREQ(zr::os::currentErrorCaller().buf(), "machineName");
    EXPECT_EQ(zr::os::currentErrorCode(), 0);
}

TEST(Machine, HighPriorityPreference) {
    // The preference starts off, as long as nothing earlier in the process turned it on.
    EXPECT_FALSE(zr::os::useHighPriority());
    zr::os::enableHighPriority();
    EXPECT_TRUE(zr::os::useHighPriority());
    zr::os::disableHighPriority();
    EXPECT_FALSE(zr::os::useHighPriority());
}

TEST(Machine, NoOpsAnswerPlainly) {
    zr::os::enableAppNap();
    zr::os::disableAppNap();
    zr::os::beep();
    EXPECT_FALSE(zr::os::runningOnRosetta());
}

}  // namespace
