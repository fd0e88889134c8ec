/*
 * Runs real programs through os::execV and os::openPath and checks exit codes, argument passing,
 * environment filtering and the error each call records under its own name. childEnvironment
 * captures a child's exact environment by having cp copy its own /proc entry. FakeOpener puts a
 * script named xdg-open on a PATH of its own and restores PATH when it goes, so openPath runs that
 * script.
 */
#include "core/platform/Process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/platform/Environment.h"
#include "core/platform/OsError.h"
#include "core/platform/ScratchDir.h"

namespace zr {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The NUL-separated entries of a file such as /proc/<pid>/environ.
std::vector<std::string> splitNul(const std::string& bytes) {
    // Each entry must end in NUL, and text after the last NUL is dropped: "A=1\0B=2\0" gives "A=1"
    // and "B=2".
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
        out.push_back(bytes.substr(start, end - start));
    return out;
}

// The environment a started program sees, exactly as it was handed over: cp copies its own
// /proc entry, with no shell in between to add or reorder variables.
std::vector<std::string> childEnvironment(const test::ScratchDir& dir, StringVector env) {
    std::string out = dir / "environ";
    // Waiting (true) makes sure cp has finished writing before the file is read.
    EXPECT_EQ(os::execV("/bin/cp", {"/proc/self/environ", out.c_str()}, true, env), 0);
    return splitNul(test::readFile(out));
}

// The call records caller "execV" and code 0 even when the program exits with 3. A program killed
// by signal 9 reports 128 + 9 = 137.
TEST(Process, WaitingGivesTheExitCode) {
    EXPECT_EQ(os::execV("/bin/sh", {"-c", "exit 3"}, true, {}), 3);
    EXPECT_STREQ(os::currentErrorCaller().buf(), "execV");
    EXPECT_EQ(os::currentErrorCode(), 0);
    EXPECT_EQ(os::execV("/bin/sh", {"-c", "exit 0"}, true, {}), 0);
    EXPECT_EQ(os::execV("/bin/sh", {"-c", "kill -9 $$"}, true, {}), 128 + 9);
}

TEST(Process, ArgumentsArriveWholeAndUninterpreted) {
    test::ScratchDir dir;
    std::string out = dir / "args";
    const char* script = "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0\"";

    // With sh -c, the argument after the script becomes $0, used as the output file, and the rest
    // become "$@". Blanks, "$HOME", a semicolon and an empty argument all arrive as written, and
    // no "injected" file appears.
    ASSERT_EQ(os::execV("/bin/sh", {"-c", script, out.c_str(), "a b", "  two  blanks ", "$HOME", "x; touch injected", ""},
                        true, {}),
              0);

    EXPECT_EQ(test::readFile(out), "a b\n  two  blanks \n$HOME\nx; touch injected\n\n");
    EXPECT_FALSE(test::present(dir / "injected"));
}

// Names starting with "QT_" in any letter case are dropped. "QTX" and "XQT_" do not match and
// stay, and the survivors keep their order.
TEST(Process, QtVariablesAreDroppedInAnyCaseAndTheRestKeepTheirOrder) {
    test::ScratchDir dir;
    std::vector<std::string> seen = childEnvironment(
        dir, {"KEEP_A=1", "QT_PLUGIN_PATH=/x", "qt_lower=2", "Qt_Mixed=3", "QTX=4", "KEEP_B=two words", "XQT_=5"});

    EXPECT_THAT(seen, ElementsAre("KEEP_A=1", "QTX=4", "KEEP_B=two words", "XQT_=5"));
}

TEST(Process, AnEmptyListHandsOnTheCallersEnvironmentLessQtVariables) {
    test::ScratchDir dir;
    ASSERT_EQ(os::setEnv("KESTO_EXECV_PROBE", "inherited", true), 0);
    ASSERT_EQ(os::setEnv("QT_KESTO_PROBE", "dropped", true), 0);

    // An empty list passes on the caller's environment, still filtered. The probes are unset
    // before the checks so that a failure leaves no variables behind.
    std::vector<std::string> seen = childEnvironment(dir, {});

    os::unsetEnv("KESTO_EXECV_PROBE");
    os::unsetEnv("QT_KESTO_PROBE");
    EXPECT_THAT(seen, ::testing::Contains("KESTO_EXECV_PROBE=inherited"));
    EXPECT_THAT(seen, Not(::testing::Contains(HasSubstr("QT_KESTO_PROBE"))));
}

// A start failure returns the system's errno and records it. The non-executable case gives EACCES
// even without waiting, so the failure is reported by the call itself.
TEST(Process, AProgramThatCannotStartGivesTheSystemsCode) {
    test::ScratchDir dir;
    dir.write("not-executable", "#!/bin/sh\nexit 0\n");

    EXPECT_EQ(os::execV((dir / "missing").c_str(), {}, true, {}), ENOENT);
    EXPECT_STREQ(os::currentErrorCaller().buf(), "execV");
    EXPECT_EQ(os::currentErrorCode(), ENOENT);
    EXPECT_EQ(os::execV((dir / "not-executable").c_str(), {}, false, {}), EACCES);
    // No lookup on PATH: a bare name is a file of the current directory.
    EXPECT_EQ(os::execV("sh", {"-c", "exit 0"}, true, {}), ENOENT);
}

// Without waiting, the call returns 0 well before the 2-second sleep ends.
TEST(Process, WithoutWaitingARunningProgramGivesZero) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(os::execV("/bin/sleep", {"2"}, false, {}), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_FALSE(os::needsElevation("/bin/sleep"));
}

// A stand-in for xdg-open on a PATH of its own for the duration of a test.
class FakeOpener {
public:
    // The script writes its argument count and first argument into m_out. PATH is saved before
    // being replaced with dir/bin so the destructor can put it back. Copying is deleted so PATH is
    // restored only once.
    explicit FakeOpener(const test::ScratchDir& dir, int exitCode = 0) : m_out(dir / "opened") {
        std::string script = dir.write("bin/xdg-open", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + m_out +
                                                           "'\nexit " + std::to_string(exitCode) + "\n");
        chmod(script.c_str(), 0755);
        m_path = os::getPath();
        os::setPath((dir / "bin").c_str());
    }
    ~FakeOpener() { os::setPath(m_path); }
    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;

    /// "<argument count>|<first argument>" as the opener received them.
    std::string received() const { return test::readFile(m_out); }

private:
    std::string m_out;
    String m_path;
};

// Web addresses get slashes in place of backslashes, and plain paths are trimmed with doubled
// separators collapsed. Exactly one argument reaches the opener, and the error text is cleared on
// success.
TEST(Process, OpenPathHandsWebAddressesWithSlashesAndPathsNormalised) {
    test::ScratchDir dir;
    FakeOpener opener(dir);
    String error = "stale";

    EXPECT_TRUE(os::openPath("https://example.com\\docs\\page one.html", error));
    EXPECT_EQ(opener.received(), "1|https://example.com/docs/page one.html");
    EXPECT_TRUE(error.isEmpty());
    EXPECT_STREQ(os::currentErrorCaller().buf(), "openPath");

    EXPECT_TRUE(os::openPath("  docs\\\\manual.pdf ", error));
    EXPECT_EQ(opener.received(), "1|docs/manual.pdf");
}

// A non-zero exit gives false, with the exit code in the error text, which matches the recorded
// message. A PATH holding only an empty directory gives "not found" with ENOENT.
TEST(Process, OpenPathReportsAFailingOrMissingOpener) {
    test::ScratchDir dir;
    String error;
    {
        FakeOpener opener(dir, 3);
        EXPECT_FALSE(os::openPath("/tmp/a.txt", error));
        EXPECT_THAT(error.buf(), HasSubstr("exit code 3"));
        EXPECT_STREQ(os::currentErrorCaller().buf(), "openPath");
        EXPECT_STREQ(os::currentErrorMessage().buf(), error.buf());
    }
    String path = os::getPath();
    os::setPath((dir / "empty").c_str());
    EXPECT_FALSE(os::openPath("/tmp/a.txt", error));
    int64_t code = os::currentErrorCode();
    os::setPath(path);
    EXPECT_THAT(error.buf(), HasSubstr("xdg-open was not found"));
    EXPECT_EQ(code, ENOENT);
}

TEST(Process, OpenPathNeverRunsAnOpenerFoundThroughARelativePathEntry) {
    // A relative PATH entry names wherever the host happens to stand: a file planted there
    // must not be started.
    test::ScratchDir dir;
    FakeOpener opener(dir);
    char* cwd = getcwd(nullptr, 0);
    ASSERT_NE(cwd, nullptr);
    // From inside dir the relative entry "bin" would reach the planted script, yet openPath still
    // reports it not found and no "opened" file is written.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    os::setPath("bin");
    String error;
    bool opened = os::openPath("/tmp/a.txt", error);
    EXPECT_EQ(chdir(cwd), 0);
    free(cwd);
    EXPECT_FALSE(opened);
    EXPECT_THAT(error.buf(), HasSubstr("xdg-open was not found"));
    EXPECT_FALSE(test::present(dir / "opened"));
}

}  // namespace
}  // namespace zr
