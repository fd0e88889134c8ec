/*
 * Tests how the standard directories are looked up against the environment variables they read.
 * These are the executable, current, home and temporary directories, and the per-user kesto tree
 * with its config, output, preview and nodes subdirectories. The StandardDirsTest fixture saves
 * and clears those variables, points HOME at a fresh scratch directory and captures the process
 * log. Each test can then check both the returned paths and which warnings or errors were written.
 * Cases that need a root without /tmp or a deleted working directory run the code in a forked
 * child under chroot, and skip when chroot is refused.
 */
#include "core/platform/StandardDirs.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "ScratchDir.h"
#include "core/platform/Path.h"
#include "TestText.h"

namespace zr {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using test::present;

using test::bytesOf;

// Reference value for the current directory, taken straight from getcwd. It is an empty string
// when getcwd fails, so a comparison against it then cannot pass by accident.
std::string cwd() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// Sets the variables the standard directories read for one test and restores them after.
class StandardDirsTest : public ::testing::Test {
protected:
    // Every variable the directory lookups consult. Each is saved and unset before a test, so the
    // host environment cannot leak into the results.
    static constexpr const char* kNames[] = {"KESTO_USER_DIR", "KESTO_NODES_DIR", "HOME", "TMP", "TEMP", "TMPDIR"};

    // Records whether each variable existed, then unsets it. HOME is set last to the scratch
    // directory, so any user tree the code creates lands inside it. The ScratchDir members are
    // constructed before this body runs, so home.path() is already valid here.
    StandardDirsTest() {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            m_saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
            unsetenv(name);
        }
        setenv("HOME", home.path().c_str(), 1);
    }
    // Puts each variable back as recorded. One that was absent before the test is unset rather
    // than set to an empty string, which the lookups treat differently from a missing variable.
    ~StandardDirsTest() override {
        for (const auto& [name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    // The third argument 1 overwrites any value already present.
    static void set(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

    // Directory that HOME names by default; the user tree then defaults to its kesto subdirectory.
    test::ScratchDir home;
    // Second scratch area, for paths that must lie outside home.
    test::ScratchDir other;
    // Collects log output as (level, text) pairs for the life of the test.
    test::ProcessLogCapture log;

private:
    // Maps each variable name to its prior value; nullopt marks a variable that was unset.
    std::map<std::string, std::optional<std::string>> m_saved;
};

// ---- The executable and the current directory ----

TEST_F(StandardDirsTest, ExecutableIsThisTestProgram) {
    String exe = fs::exePath();
    EXPECT_TRUE(Path::isFile(exe, true));
    // The test binary is expected to be named platform_tests. The app and resource directories are
    // expected to equal the executable's directory.
    EXPECT_EQ(bytesOf(Path::file(exe, false, true)), "platform_tests");
    EXPECT_EQ(bytesOf(fs::exeDir()), bytesOf(Path::dir(exe, false)));
    EXPECT_EQ(bytesOf(fs::appDir()), bytesOf(fs::exeDir()));
    EXPECT_EQ(bytesOf(fs::resDir()), bytesOf(fs::exeDir()));
}

TEST_F(StandardDirsTest, CurrentDirectoryIsCanonical) {
    String out;
    EXPECT_TRUE(fs::getCurrentDir(out));
    // getCurrentDir must return exactly what getcwd gives, with no slash added.
    EXPECT_EQ(bytesOf(out), cwd());
    EXPECT_EQ(bytesOf(fs::currentDir()), cwd());
}

// The working directory is deleted from under the process, so getcwd fails. Both forms are then
// expected to report ".".
TEST_F(StandardDirsTest, CurrentDirectoryThatCannotBeQueriedIsDot) {
    std::string before = cwd();
    std::string gone = other.mkdir("gone");
    ASSERT_EQ(chdir(gone.c_str()), 0);
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    String out;
    bool ok = fs::getCurrentDir(out);
    String value = fs::currentDir();
    // Restores the directory before any EXPECT runs, so a failed check cannot leave later tests
    // inside a deleted directory.
    ASSERT_EQ(chdir(before.c_str()), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(bytesOf(out), ".");
    EXPECT_EQ(bytesOf(value), ".");
}

// ---- Home and temporary directories ----

TEST_F(StandardDirsTest, HomeIsTakenAsTheEnvironmentGivesIt) {
    // The trailing slash is kept, because HOME is returned verbatim rather than normalized.
    std::string given = home.path() + "/";
    set("HOME", given);
    String out;
    EXPECT_TRUE(fs::getHomeDir(out));
    EXPECT_EQ(bytesOf(out), given);
    EXPECT_EQ(bytesOf(fs::homeDir()), given);
}

TEST_F(StandardDirsTest, HomeWithoutTheVariableComesFromTheUserDatabase) {
    // With HOME unset the lookup must still succeed from the user database and log nothing.
    unsetenv("HOME");
    String out;
    EXPECT_TRUE(fs::getHomeDir(out));
    EXPECT_FALSE(bytesOf(out).empty());
    EXPECT_THAT(log.messages(), IsEmpty());
}

// The variables are tried as TMP, TEMP, TMPDIR in that order, with /tmp last. A value counts only
// when it names an existing directory.
TEST_F(StandardDirsTest, TempDirIsTheFirstUsableVariable) {
    std::string tmp = home.mkdir("tmp");
    std::string temp = home.mkdir("temp");
    std::string tmpdir = home.mkdir("tmpdir");
    String out;

    set("TMP", " " + tmp + "/ ");
    set("TEMP", temp);
    set("TMPDIR", tmpdir);
    // TMP is " <tmp>/ ". The result is "<tmp>/", so the surrounding spaces are trimmed but the
    // trailing slash is kept.
    EXPECT_TRUE(fs::getTempDir(out));
    EXPECT_EQ(bytesOf(out), tmp + "/");

    set("TMP", home / "missing");
    // TMP now names nothing, so TEMP is taken.
    EXPECT_TRUE(fs::getTempDir(out));
    EXPECT_EQ(bytesOf(out), temp);

    set("TEMP", home.write("a-file"));
    // TEMP now names a regular file, which is skipped as well, so TMPDIR is taken.
    EXPECT_TRUE(fs::getTempDir(out));
    EXPECT_EQ(bytesOf(out), tmpdir);
    EXPECT_EQ(bytesOf(fs::tempDir()), tmpdir);

    set("TMPDIR", "");
    // An empty TMPDIR counts as unset, which leaves the /tmp fallback.
    EXPECT_TRUE(fs::getTempDir(out));
    EXPECT_EQ(bytesOf(out), "/tmp");
    EXPECT_THAT(log.messages(), IsEmpty());
}

// Runs `check` in a child process whose root is `root` and whose current directory is
// `root` + `inside`; the child's exit code is the result. Skips when chroot is not allowed.
int inChangedRoot(const std::string& root, const std::string& inside, bool removeCwd, int (*check)()) {
    // The child changes into root+inside first and only then calls chroot, so the working
    // directory it keeps lies inside the new root. Exit code 77 means chroot or chdir failed; 78
    // means the working directory could not be removed.
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir((root + inside).c_str()) != 0 || chroot(root.c_str()) != 0) _exit(77);
        // After chroot, inside is a path in the new root, e.g. "/work".
        if (removeCwd && rmdir(inside.c_str()) != 0) _exit(78);
        // _exit skips the atexit handlers and the gtest state that belong to the parent process.
        _exit(check());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child that did not exit normally maps to 99, which matches no expected code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

TEST_F(StandardDirsTest, TempDirFallsBackToTheCurrentDirectoryThenFails) {
    // A root without /tmp; no variable names a directory.
    other.mkdir("work");
    // The lambdas capture nothing, so each converts to the plain function pointer that
    // inChangedRoot takes. With no /tmp and no variable set, the temporary directory is expected
    // to be the current one, /work.
    int fallback = inChangedRoot(other.path(), "/work", false, [] {
        String out;
        bool ok = fs::getTempDir(out);
        return ok && bytesOf(out) == "/work" && bytesOf(fs::tempDir()) == "/work" ? 0 : 1;
    });
    if (fallback == 77) GTEST_SKIP() << "chroot is not permitted here";
    EXPECT_EQ(fallback, 0);

    // Same root with /work removed. getTempDir must now fail, and tempDir() falls back to ".".
    int failure = inChangedRoot(other.path(), "/work", true, [] {
        String out;
        bool ok = fs::getTempDir(out);
        return !ok && bytesOf(fs::tempDir()) == "." ? 0 : 1;
    });
    EXPECT_EQ(failure, 0);
}

// ---- The user tree ----

TEST_F(StandardDirsTest, UserDirFromTheVariableIsReturnedExactlyAsSet) {
    std::string user = other.mkdir("user");
    // Three spellings, including a trailing space, must come back byte for byte. Unlike TMP, this
    // variable is not trimmed.
    for (const std::string& value : {user, user + "/", user + " "}) {
        SCOPED_TRACE("KESTO_USER_DIR: [" + value + "]");
        set("KESTO_USER_DIR", value);
        String out;
        EXPECT_TRUE(fs::getKestoUserDir(out, false));
        EXPECT_EQ(bytesOf(out), value);
        EXPECT_EQ(bytesOf(fs::kestoUserDir(true)), value);
    }
    // Asking kestoUserDir to create does not touch home/kesto while the variable names a usable
    // directory.
    EXPECT_FALSE(present(home / "kesto"));
}

TEST_F(StandardDirsTest, UserDirVariableThatIsNotADirectoryIsIgnoredAndNeverCreated) {
    // A regular file and a missing path are both ignored in favour of home/kesto. A create request
    // does not make the missing path either.
    const std::string values[] = {other.write("a-file"), other / "missing/dir"};
    for (const std::string& value : values) {
        SCOPED_TRACE("KESTO_USER_DIR: [" + value + "]");
        set("KESTO_USER_DIR", value);
        String out;
        EXPECT_TRUE(fs::getKestoUserDir(out, true));
        EXPECT_EQ(bytesOf(out), home / "kesto");
    }
    EXPECT_FALSE(present(other / "missing"));
}

// findKestoUserDir only looks. It returns false, with no log line, when neither candidate exists.
// It then finds home/kesto once that is made, and the variable wins once it names a directory.
TEST_F(StandardDirsTest, FindingTheUserDirNeverCreatesItAndStaysQuiet) {
    String out;
    set("KESTO_USER_DIR", other / "missing");
    EXPECT_FALSE(fs::findKestoUserDir(out));
    EXPECT_FALSE(present(home / "kesto"));
    EXPECT_FALSE(present(other / "missing"));
    EXPECT_THAT(log.messages(), IsEmpty());
    const std::string made = home.mkdir("kesto");
    EXPECT_TRUE(fs::findKestoUserDir(out));
    EXPECT_EQ(bytesOf(out), made);
    const std::string user = other.mkdir("user");
    set("KESTO_USER_DIR", user);
    EXPECT_TRUE(fs::findKestoUserDir(out));
    EXPECT_EQ(bytesOf(out), user);
}

TEST_F(StandardDirsTest, ConfigDirOnAFreshProfile) {
    String out;
    // With no user tree, the config dir falls back to the current directory and logs one warning.
    // The check rfind(text, 0) == 0 is a starts-with test on the message, whose prefix ends in the
    // missing path and " (".
    EXPECT_EQ(bytesOf(fs::kestoConfigDir(false)), cwd());
    EXPECT_FALSE(present(home / "kesto"));
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0].first, LogType::Warning);
    EXPECT_EQ(log.messages()[0].second.rfind("Failed to find kesto user dir: " + (home / "kesto") + " (", 0), 0u);

    log.clear();
    // A create request makes kesto/config. A later lookup that does not create then succeeds
    // quietly.
    EXPECT_EQ(bytesOf(fs::kestoConfigDir(true)), home / "kesto/config");
    EXPECT_TRUE(fs::getKestoConfigDir(out, false));
    EXPECT_EQ(bytesOf(out), home / "kesto/config");
    EXPECT_THAT(log.messages(), IsEmpty());
}

TEST_F(StandardDirsTest, SubdirectoriesAreCreatedOnRequest) {
    String out;
    // Each request makes only its own subdirectory, so the listing shows output and preview but no
    // config or nodes.
    EXPECT_TRUE(fs::getKestoOutputDir(out, true));
    EXPECT_EQ(bytesOf(out), home / "kesto/output");
    EXPECT_TRUE(fs::getKestoPreviewDir(out, true));
    EXPECT_EQ(bytesOf(out), home / "kesto/preview");
    EXPECT_EQ(bytesOf(fs::kestoOutputDir(false)), home / "kesto/output");
    EXPECT_EQ(bytesOf(fs::kestoPreviewDir(false)), home / "kesto/preview");
    EXPECT_EQ(test::listing(home / "kesto"), "output preview");
    EXPECT_THAT(log.messages(), IsEmpty());
}

TEST_F(StandardDirsTest, MissingSubdirectoryIsLoggedAtItsLevel) {
    set("KESTO_USER_DIR", home.path());
    String out;
    EXPECT_FALSE(fs::getKestoOutputDir(out, false));
    EXPECT_FALSE(fs::getKestoPreviewDir(out, false));
    EXPECT_FALSE(fs::getKestoConfigDir(out, false));
    auto messages = log.messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].first, LogType::Error);
    // The path is built directly under the variable's directory, e.g. <home>/output, not
    // <home>/kesto/output.
    EXPECT_EQ(messages[0].second.rfind("Failed to find kesto output dir: " + (home / "output") + " (", 0), 0u);
    EXPECT_EQ(messages[1].first, LogType::Error);
    EXPECT_EQ(messages[1].second.rfind("Failed to find kesto preview dir: ", 0), 0u);
    EXPECT_EQ(messages[2].first, LogType::Warning);
    EXPECT_EQ(messages[2].second.rfind("Failed to find kesto config dir: ", 0), 0u);
}

// HOME lies below a regular file, so mkdir fails with ENOTDIR. The out parameter still receives
// the would-be path, while kestoUserDir falls back to the current directory. The first message
// comes from the directory creation and carries its errno; the second is the user-dir warning.
TEST_F(StandardDirsTest, UserTreeThatCannotBeCreatedFailsWithMessages) {
    // A home below a regular file: nothing can be created there, not even as root.
    std::string blocker = other.write("blocker");
    set("HOME", blocker + "/home");
    String out;
    EXPECT_FALSE(fs::getKestoUserDir(out, true));
    EXPECT_EQ(bytesOf(out), blocker + "/home/kesto");
    EXPECT_EQ(bytesOf(fs::kestoUserDir(true)), cwd());
    auto messages = log.messages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[0].first, LogType::Error);
    EXPECT_EQ(messages[0].second.rfind("Failed to create dir: " + blocker + "/home/kesto [err: ", 0), 0u);
    EXPECT_EQ(messages[1].first, LogType::Warning);
    EXPECT_EQ(messages[1].second,
              "Failed to create kesto user dir: " + blocker + "/home/kesto (" + std::strerror(ENOTDIR) + ").");
}

TEST_F(StandardDirsTest, NodesDir) {
    String out;
    // The nodes lookup fails while no user tree exists. Once the tree exists, a lookup without
    // creation fails silently, and a create request makes kesto/nodes.
    EXPECT_FALSE(fs::getKestoNodesDir(out, false));
    EXPECT_TRUE(fs::getKestoUserDir(out, true));
    log.clear();
    EXPECT_FALSE(fs::getKestoNodesDir(out, false));
    EXPECT_THAT(log.messages(), IsEmpty());
    EXPECT_TRUE(fs::getKestoNodesDir(out, true));
    EXPECT_EQ(bytesOf(out), home / "kesto/nodes");
    EXPECT_TRUE(present(home / "kesto/nodes"));
}

TEST_F(StandardDirsTest, NodesDirVariableWinsEvenWithoutAUserDir) {
    // KESTO_NODES_DIR is taken as given, with its trailing slash and a space in the name. This
    // holds even when HOME makes a user tree impossible, and nothing is logged.
    std::string nodes = other.mkdir("my nodes") + "/";
    set("KESTO_NODES_DIR", nodes);
    set("HOME", other.write("blocker") + "/home");
    String out;
    EXPECT_TRUE(fs::getKestoNodesDir(out, true));
    EXPECT_EQ(bytesOf(out), nodes);
    EXPECT_THAT(log.messages(), IsEmpty());
}

TEST_F(StandardDirsTest, NodesDirThatCannotBeCreatedIsAnError) {
    std::string user = other.mkdir("user");
    set("KESTO_USER_DIR", user);
    // A regular file at user/nodes blocks creation. The last message is an error naming that path.
    other.write("user/nodes", "a file in the way");
    String out;
    EXPECT_FALSE(fs::getKestoNodesDir(out, true));
    auto messages = log.messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().first, LogType::Error);
    EXPECT_EQ(messages.back().second.rfind("Failed to create kesto nodes dir: " + user + "/nodes (", 0), 0u);
}

TEST_F(StandardDirsTest, NodeHelpPage) {
    std::string user = other.mkdir("user");
    set("KESTO_USER_DIR", user);
    EXPECT_EQ(bytesOf(fs::kestoNodeHelpPath(false)), user + "/nodehelp.html");
    EXPECT_EQ(bytesOf(fs::kestoNodeHelpPath(true)), "file://" + user + "/nodehelp.html");

    // Falling back to home/kesto for the help path creates that directory.
    unsetenv("KESTO_USER_DIR");
    EXPECT_EQ(bytesOf(fs::kestoNodeHelpPath(true)), "file://" + (home / "kesto/nodehelp.html"));
    EXPECT_TRUE(present(home / "kesto"));
}

}  // namespace
}  // namespace zr
