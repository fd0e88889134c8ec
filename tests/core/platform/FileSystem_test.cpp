/*
 * Exercises the fs:: wrappers on a real scratch directory: kind tests, mkDir, rmDir, rmFile,
 * sorted listings, the F* stdio wrappers, copyFile, moveFile and resolvePath. Every test gets a
 * fresh ScratchDir and a ProcessLogCapture, so each checks the disk result together with the exact
 * log lines and the os error record the call leaves. Paths are often respelled with backslashes,
 * "//", "." and "..", and the expected messages show them normalised to '/'. Symlinks, hard links,
 * a file-size rlimit, /proc/self/mem and a second device are used to reach the failure and
 * aliasing cases.
 */
#include "core/platform/FileSystem.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "ScratchDir.h"
#include "core/platform/OsError.h"
#include "core/platform/Path.h"
#include "TestText.h"

namespace zr {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using test::present;
using test::readFile;

using test::bytesOf;
// Turns a std::string path into the String the fs API takes.
String z(const std::string& t) { return String(t.c_str()); }

// Converts results to std::string so the gmock matchers compare bytes and print readable values.
std::vector<std::string> strings(const StringVector& v) {
    std::vector<std::string> out;
    for (const String& e : v) out.push_back(bytesOf(e));
    return out;
}

StringVector list(std::initializer_list<const char*> items) {
    StringVector out;
    for (const char* item : items) out.push_back(item);
    return out;
}

// Both members are built before each test and destroyed after it, so every test starts with an
// empty directory and an empty log.
class FileSystemTest : public ::testing::Test {
protected:
    test::ScratchDir dir;
    test::ProcessLogCapture log;
};

// ---- Tests of existence ----

TEST_F(FileSystemTest, EmptyPathIsNothing) {
    // An empty path names nothing: the kind tests and mkDir/rmDir answer false. rmFile answers
    // true because there is nothing to remove, and none of these calls logs.
    EXPECT_FALSE(fs::isDir(""));
    EXPECT_FALSE(fs::isFile(""));
    EXPECT_FALSE(fs::exists(""));
    EXPECT_FALSE(fs::mkDir(""));
    EXPECT_FALSE(fs::rmDir(""));
    EXPECT_TRUE(fs::rmFile(""));
    EXPECT_THAT(log.messages(), IsEmpty());
}

TEST_F(FileSystemTest, KindTestsLeaveTheErrorRecordAlone) {
    std::string file = dir.write("a.txt");
    // Seeds the record with code 7 and caller "mine". The kind queries must leave it unchanged,
    // including the backslash spelling that exists() accepts.
    os::setCurrentError(7, "mine", "kept");
    EXPECT_TRUE(fs::isFile(z(file)));
    EXPECT_FALSE(fs::isDir(z(file)));
    EXPECT_TRUE(fs::isDir(z(dir.path())));
    EXPECT_TRUE(fs::exists(z(dir.path() + "\\a.txt")));
    EXPECT_FALSE(fs::exists(z(dir / "missing")));
    EXPECT_EQ(os::currentErrorCode(), 7);
    EXPECT_EQ(bytesOf(os::currentErrorCaller()), "mine");
}

// ---- Directories ----

TEST_F(FileSystemTest, MkDirCreatesEveryMissingLevelAndAcceptsAnExistingDirectory) {
    // Every missing parent is created, and a second call on an existing directory still succeeds.
    // In "one\\two\\..\\four/" the backslashes act as separators, ".." climbs out of two and the
    // trailing slash is ignored, which yields one/four.
    std::string deep = dir / "one/two/three";
    EXPECT_TRUE(fs::mkDir(z(deep)));
    EXPECT_TRUE(fs::isDir(z(deep)));
    EXPECT_TRUE(fs::mkDir(z(deep)));
    EXPECT_TRUE(fs::mkDir(z(dir / "one\\two\\..\\four/")));
    EXPECT_TRUE(fs::isDir(z(dir / "one/four")));
    EXPECT_THAT(log.messages(), IsEmpty());
}

// A file already standing at the path fails without a log line, unlike the case below where a
// parent is a file.
TEST_F(FileSystemTest, MkDirWhereAFileIsFailsQuietly) {
    std::string file = dir.write("f");
    EXPECT_FALSE(fs::mkDir(z(file)));
    EXPECT_THAT(log.messages(), IsEmpty());
}

// A file used as a parent component gives ENOTDIR, caller "mkDir" and one error line with
// strerror's text. The blocking file keeps its content "x".
TEST_F(FileSystemTest, MkDirBelowAFileFailsWithItsMessageAndTheRecord) {
    std::string file = dir.write("f");
    std::string below = file + "/sub/deeper";
    EXPECT_FALSE(fs::mkDir(z(below)));
    EXPECT_EQ(bytesOf(os::currentErrorCaller()), "mkDir");
    EXPECT_EQ(os::currentErrorCode(), ENOTDIR);
    std::string expected = "Failed to create dir: " + below + " [err: " + std::strerror(ENOTDIR) + "].";
    EXPECT_THAT(log.messages(), ElementsAre(Pair(LogType::Error, expected)));
    EXPECT_EQ(readFile(file), "x");
}

// "Q:" is not created as a relative folder, and the logged path shows the backslashes turned into
// '/'.
TEST_F(FileSystemTest, MkDirOfAWindowsPathFailsRatherThanCreatingARelativeTree) {
    EXPECT_FALSE(fs::mkDir("Q:\\kesto\\output"));
    EXPECT_FALSE(present("Q:"));
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0].second.rfind("Failed to create dir: Q:/kesto/output [err: ", 0), 0u);
}

// A non-empty directory is refused with ENOTEMPTY and its file survives. An empty directory is
// removed, and a second rmDir on the vanished path still returns true.
TEST_F(FileSystemTest, RmDirRemovesOnlyEmptyDirectories) {
    std::string full = dir.write("full/keep.txt");
    std::string fullDir = dir / "full";
    EXPECT_FALSE(fs::rmDir(z(fullDir)));
    EXPECT_EQ(readFile(full), "x");
    std::string expected = "Failed to remove dir: " + fullDir + " [err: " + std::strerror(ENOTEMPTY) + "].";
    EXPECT_THAT(log.messages(), ElementsAre(Pair(LogType::Error, expected)));
    EXPECT_EQ(bytesOf(os::currentErrorCaller()), "rmDir");

    std::string empty = dir.mkdir("empty");
    EXPECT_TRUE(fs::rmDir(z(empty)));
    EXPECT_FALSE(present(empty));
    EXPECT_TRUE(fs::rmDir(z(empty)));  // nothing there any more
}

TEST_F(FileSystemTest, RmDirOfAFileLogsAndKeepsIt) {
    std::string file = dir.write("f.txt");
    // The doubled slash is collapsed in the message, which names the file's plain path.
    EXPECT_FALSE(fs::rmDir(z(dir.path() + "//f.txt")));
    EXPECT_TRUE(present(file));
    EXPECT_THAT(log.messages(), ElementsAre(Pair(LogType::Error, "rmDir called for file: " + file + ".")));
}

// rmFile on a directory returns true yet leaves it, and removing an already removed file also
// returns true. Fremove on the directory reports false and records "Fremove" as caller.
TEST_F(FileSystemTest, RmFileRemovesFilesOnly) {
    std::string file = dir.write("f.txt");
    std::string sub = dir.mkdir("sub");
    EXPECT_TRUE(fs::rmFile(z(sub)));
    EXPECT_TRUE(present(sub));
    EXPECT_TRUE(fs::rmFile(z(file)));
    EXPECT_FALSE(present(file));
    EXPECT_TRUE(fs::rmFile(z(file)));
    EXPECT_FALSE(fs::Fremove(z(sub)));
    EXPECT_TRUE(present(sub));
    EXPECT_EQ(bytesOf(os::currentErrorCaller()), "Fremove");
}

// The link itself is unlinked and not followed, so the target stays.
TEST_F(FileSystemTest, RmFileOfALinkRemovesTheLinkNotItsTarget) {
    std::string target = dir.write("target.txt");
    std::string link = dir / "link.txt";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_TRUE(fs::rmFile(z(link)));
    EXPECT_FALSE(present(link));
    EXPECT_TRUE(present(target));
}

// ---- Listings ----

TEST_F(FileSystemTest, ListFilesFiltersByExtensionIgnoringCaseAndDot) {
    dir.write("a.knd");
    dir.write("b.KNL");
    dir.write("c.txt");
    dir.write(".knd");
    dir.mkdir("d.knd");
    const std::string d = dir.path();
    EXPECT_THAT(strings(fs::listFiles(z(d), list({"KND", ".knl"}))), ElementsAre(d + "/a.knd", d + "/b.KNL"));
    EXPECT_THAT(strings(fs::listFiles(z(d), list({"knd", ".knd"}))), ElementsAre(d + "/a.knd"));
    EXPECT_THAT(strings(fs::listFiles(z(d), StringVector())),
                ElementsAre(d + "/.knd", d + "/a.knd", d + "/b.KNL", d + "/c.txt"));
    EXPECT_THAT(strings(fs::listFiles(z(d), list({"png"}))), IsEmpty());
}

// Sorting is by raw bytes: 'B' (0x42) sorts before 'a' (0x61), and "a10" before "a2" because '1'
// sorts before '2'.
TEST_F(FileSystemTest, ListingsAreSortedByName) {
    for (const char* name : {"z.txt", "b.txt", "B.txt", "a.txt", "a10.txt", "a2.txt"}) dir.write(name);
    for (const char* name : {"zeta", "Alpha", "beta"}) dir.mkdir(name);
    const std::string d = dir.path();
    EXPECT_THAT(strings(fs::listFiles(z(d), StringVector())),
                ElementsAre(d + "/B.txt", d + "/a.txt", d + "/a10.txt", d + "/a2.txt", d + "/b.txt", d + "/z.txt"));
    EXPECT_THAT(strings(fs::listDirs(z(d))), ElementsAre(d + "/Alpha", d + "/beta", d + "/zeta"));
}

// The given path has backslashes and a trailing one, yet results are joined as root/name with '/'.
// A link to a directory is listed with the directories, a link to a file with the files, and the
// dangling link in neither.
TEST_F(FileSystemTest, ListingsJoinEntriesToThePathAsGiven) {
    dir.mkdir("root/sub1");
    dir.mkdir("root/sub2");
    dir.write("root/file.txt");
    std::string target = dir.write("elsewhere/linked.txt");
    ASSERT_EQ(symlink(target.c_str(), (dir / "root/link.txt").c_str()), 0);
    ASSERT_EQ(symlink((dir / "root/sub1").c_str(), (dir / "root/dirlink").c_str()), 0);
    ASSERT_EQ(symlink((dir / "nowhere").c_str(), (dir / "root/dangling").c_str()), 0);
    std::string given = dir.path() + "\\root\\";
    const std::string d = dir / "root";
    EXPECT_THAT(strings(fs::listDirs(z(given))), ElementsAre(d + "/dirlink", d + "/sub1", d + "/sub2"));
    EXPECT_THAT(strings(fs::listFiles(z(given), StringVector())), ElementsAre(d + "/file.txt", d + "/link.txt"));
}

// A file, a missing path and an empty path all list as empty rather than failing.
TEST_F(FileSystemTest, ListingsOfWhatIsNotADirectoryAreEmpty) {
    std::string file = dir.write("f.txt");
    EXPECT_THAT(strings(fs::listFiles(z(file), StringVector())), IsEmpty());
    EXPECT_THAT(strings(fs::listDirs(z(dir / "missing"))), IsEmpty());
    EXPECT_THAT(strings(fs::listDirs("")), IsEmpty());
}

// ---- Streams ----

TEST_F(FileSystemTest, FopenRecordsItsOutcome) {
    // A failed open records caller, ENOENT and a message.
    FILE* missing = fs::Fopen(z(dir / "missing.txt"), "rb");
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(bytesOf(os::currentErrorCaller()), "Fopen");
    EXPECT_EQ(os::currentErrorCode(), ENOENT);
    EXPECT_FALSE(bytesOf(os::currentErrorMessage()).empty());

    // A successful open also writes the record, with code 0, so a stale error is cleared. The
    // descriptor must carry FD_CLOEXEC.
    FILE* f = fs::Fopen(z(dir.path() + "\\new.bin"), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(bytesOf(os::currentErrorCaller()), "Fopen");
    EXPECT_EQ(os::currentErrorCode(), 0);
    EXPECT_TRUE(fcntl(fileno(f), F_GETFD) & FD_CLOEXEC);
    const char data[] = "hello";
    EXPECT_EQ(fs::Fwrite(data, 1, 5, f), 5u);
    // 5 << 30 is 5368709120, beyond 32-bit range, so Fseek and Ftell must carry 64-bit offsets.
    const int64_t far = int64_t(5) << 30;
    EXPECT_EQ(fs::Fseek(f, far, SEEK_SET), 0);
    EXPECT_EQ(fs::Ftell(f), far);
    EXPECT_EQ(fs::Fflush(f), 0);
    EXPECT_EQ(fs::Fclose(f), 0);

    f = fs::Fopen(z(dir / "new.bin"), "rb");
    ASSERT_NE(f, nullptr);
    char back[6] = {};
    EXPECT_EQ(fs::Fread(back, 1, 5, f), 5u);
    EXPECT_STREQ(back, "hello");
    // An empty name with a live stream is expected to reopen that same stream in the new mode.
    FILE* again = fs::Freopen("", "r", f);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(bytesOf(os::currentErrorCaller()), "Freopen");
    EXPECT_EQ(fs::Fclose(again), 0);
}

// Each wrapper turns a null stream into its usual failure value instead of passing it to libc.
TEST_F(FileSystemTest, StreamWrappersRefuseANullStream) {
    char buffer[4];
    EXPECT_EQ(fs::Fclose(nullptr), EOF);
    EXPECT_EQ(fs::Fread(buffer, 1, 4, nullptr), 0u);
    EXPECT_EQ(fs::Fwrite(buffer, 1, 4, nullptr), 0u);
    EXPECT_EQ(fs::Fseek(nullptr, 0, SEEK_SET), -1);
    EXPECT_EQ(fs::Ftell(nullptr), -1);
    EXPECT_EQ(fs::Freopen("x", "r", nullptr), nullptr);
}

// An existing destination gives -1 with EEXIST and both files keep their content; a free name is
// renamed normally.
TEST_F(FileSystemTest, FrenameNeverReplaces) {
    std::string a = dir.write("a.txt", "A");
    std::string b = dir.write("b.txt", "B");
    EXPECT_EQ(fs::Frename(z(a), z(b)), -1);
    EXPECT_EQ(os::currentErrorCode(), EEXIST);
    EXPECT_EQ(bytesOf(os::currentErrorCaller()), "Frename");
    EXPECT_EQ(readFile(a), "A");
    EXPECT_EQ(readFile(b), "B");
    EXPECT_EQ(fs::Frename(z(a), z(dir / "c.txt")), 0);
    EXPECT_FALSE(present(a));
    EXPECT_EQ(readFile(dir / "c.txt"), "A");
}

// ---- Copy ----

TEST_F(FileSystemTest, CopyReplacesTheDestinationAndLeavesNoTemporaryFile) {
    // The source is 3 << 20 bytes plus "end", so the tail checks the whole length arrived. The
    // destination's 0640 mode must survive the replacement, and the listing shows no temporary
    // file left beside it.
    std::string src = dir.write("src.bin", std::string(3 << 20, 'q') + "end");
    std::string dst = dir.write("dst.bin", "old");
    ASSERT_EQ(chmod(dst.c_str(), 0640), 0);
    EXPECT_TRUE(fs::copyFile(z(src), z(dst)));
    EXPECT_EQ(readFile(dst), readFile(src));
    struct stat st;
    ASSERT_EQ(stat(dst.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the destination keeps its permissions";
    EXPECT_EQ(test::listing(dir.path()), "dst.bin src.bin");
    EXPECT_THAT(log.messages(), IsEmpty());

    EXPECT_TRUE(fs::copyFile(z(src), z(dir / "new.bin")));
    EXPECT_EQ(readFile(dir / "new.bin"), readFile(src));
}

TEST_F(FileSystemTest, CopyOntoItselfUnderAnySpellingKeepsTheFile) {
    std::string file = dir.write("data.txt", "precious");
    std::string linkDir = dir / "alias";
    // The alias is a symlink to the scratch directory itself, so alias/data.txt is the same file
    // under another name.
    ASSERT_EQ(symlink(dir.path().c_str(), linkDir.c_str()), 0);
    const std::string spellings[] = {
        file,
        dir.path() + "/./data.txt",
        dir.path() + "\\data.txt",
        dir.path() + "/sub/../data.txt",
        linkDir + "/data.txt",
    };
    // Every spelling resolves to the source, so copyFile returns true, logs one warning and leaves
    // the content intact.
    for (const std::string& other : spellings) {
        SCOPED_TRACE("destination: " + other);
        log.clear();
        logNewLine();  // the channel drops a repeat of the previous message
        EXPECT_TRUE(fs::copyFile(z(file), z(other)));
        EXPECT_EQ(readFile(file), "precious");
        EXPECT_THAT(log.messages(), ElementsAre(Pair(LogType::Warning, "Cannot copy '" + file + "' to itself.")));
    }
    EXPECT_EQ(test::listing(dir.path()), "alias data.txt");
}

// Names that differ only in case are two separate files here, so the copy creates A.txt next to
// a.txt.
TEST_F(FileSystemTest, NamesDifferingInCaseAreTwoFiles) {
    std::string lower = dir.write("a.txt", "lower");
    EXPECT_TRUE(fs::copyFile(z(lower), z(dir / "A.txt")));
    EXPECT_EQ(readFile(dir / "A.txt"), "lower");
    EXPECT_EQ(readFile(lower), "lower");
}

// A missing source and a directory as source both fail before the destination is touched, with no
// log line.
TEST_F(FileSystemTest, CopyOfAMissingSourceFailsQuietly) {
    std::string dst = dir.write("dst.txt", "old");
    EXPECT_FALSE(fs::copyFile(z(dir / "missing"), z(dst)));
    EXPECT_FALSE(fs::copyFile(z(dir.path()), z(dst)));
    EXPECT_EQ(readFile(dst), "old");
    EXPECT_THAT(log.messages(), IsEmpty());
}

// A destination below a regular file fails with ENOTDIR, caller "copyFile" and one error line
// quoting both paths.
TEST_F(FileSystemTest, CopyThatCannotWriteFailsWithMessageAndRecord) {
    std::string src = dir.write("src.txt", "data");
    std::string blocker = dir.write("blocker", "file");
    std::string dst = blocker + "/dst.txt";
    EXPECT_FALSE(fs::copyFile(z(src), z(dst)));
    EXPECT_EQ(bytesOf(os::currentErrorCaller()), "copyFile");
    EXPECT_EQ(os::currentErrorCode(), ENOTDIR);
    std::string expected = "Failed to copy '" + src + "' to '" + dst + "' [err: " + std::strerror(ENOTDIR) + "].";
    EXPECT_THAT(log.messages(), ElementsAre(Pair(LogType::Error, expected)));
}

// A directory as destination cannot be deleted, so the copy stops with that message. The directory
// and its content stay, and no leftover file appears.
TEST_F(FileSystemTest, CopyOverADirectoryFailsAndKeepsIt) {
    std::string src = dir.write("src.txt", "data");
    std::string target = dir.write("target/inside.txt", "kept");
    EXPECT_FALSE(fs::copyFile(z(src), z(dir / "target")));
    EXPECT_EQ(readFile(target), "kept");
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0].second, "File copy failed, could not delete destination file: " + (dir / "target"));
    EXPECT_EQ(test::listing(dir.path()), "src.txt target");
}

TEST_F(FileSystemTest, CopyThatFailsToReadLeavesTheDestinationAsItWas) {
    // Reading this process's memory file from offset 0 fails (address 0 is never mapped).
    std::string dst = dir.write("dst.txt", "old");
    // The failed read must leave the destination and the listing exactly as before.
    EXPECT_FALSE(fs::copyFile("/proc/self/mem", z(dst)));
    EXPECT_EQ(readFile(dst), "old");
    EXPECT_EQ(test::listing(dir.path()), "dst.txt");
    EXPECT_EQ(bytesOf(os::currentErrorCaller()), "copyFile");
    EXPECT_NE(os::currentErrorCode(), 0);
}

TEST_F(FileSystemTest, CopyThatFailsToWriteLeavesTheDestinationAsItWas) {
    // A file-size limit makes the write fail part-way, as a full disk would.
    std::string src = dir.write("src.bin", std::string(256 << 10, 'x'));
    std::string dst = dir.write("dst.bin", "old");
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto previous = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 64 << 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool copied = fs::copyFile(z(src), z(dst));
    // The code is captured before setrlimit and signal restore the process, so only copyFile's
    // record is checked.
    int64_t code = os::currentErrorCode();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    EXPECT_FALSE(copied);
    EXPECT_EQ(code, EFBIG);
    EXPECT_EQ(readFile(dst), "old");
    EXPECT_EQ(test::listing(dir.path()), "dst.bin src.bin");
}

// The copy replaces the file the link names, and the link itself stays a symlink.
TEST_F(FileSystemTest, CopyThroughALinkWritesTheFileItNames) {
    std::string src = dir.write("src.txt", "new");
    std::string target = dir.write("real/target.txt", "old");
    std::string link = dir / "link.txt";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_TRUE(fs::copyFile(z(src), z(link)));
    EXPECT_EQ(readFile(target), "new");
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// ---- Move ----

TEST_F(FileSystemTest, MoveReplacesTheDestinationAndLeavesNoBackup) {
    std::string src = dir.write("src.txt", "new");
    std::string dst = dir.write("dst.txt", "old");
    EXPECT_TRUE(fs::moveFile(z(src), z(dst)));
    EXPECT_FALSE(present(src));
    EXPECT_EQ(readFile(dst), "new");
    EXPECT_EQ(test::listing(dir.path()), "dst.txt");
    EXPECT_EQ(bytesOf(os::currentErrorCaller()), "moveFile");
}

// The first move takes a source named like a backup onto the destination; the second moves onto a
// .bak name. Both must end with exactly the listed files.
TEST_F(FileSystemTest, MoveWithBackupNamesInvolvedLosesNothing) {
    // A destination named *.bak, or a source named as the destination's backup.
    std::string bak = dir.write("scene.bak", "backup");
    std::string scene = dir.write("scene.ksx", "scene");
    EXPECT_TRUE(fs::moveFile(z(bak), z(scene)));
    EXPECT_EQ(readFile(scene), "backup");
    EXPECT_EQ(test::listing(dir.path()), "scene.ksx");

    std::string other = dir.write("other.txt", "other");
    EXPECT_TRUE(fs::moveFile(z(other), z(dir / "target.bak")));
    EXPECT_EQ(readFile(dir / "target.bak"), "other");
    EXPECT_EQ(test::listing(dir.path()), "scene.ksx target.bak");
}

// Each failure, whether the destination is a directory, sits below a file or the source is
// missing, leaves src intact and creates nothing at the destination.
TEST_F(FileSystemTest, FailingMoveLeavesBothFilesAsTheyWere) {
    std::string src = dir.write("src.txt", "data");
    std::string target = dir.write("target/inside.txt", "kept");
    EXPECT_FALSE(fs::moveFile(z(src), z(dir / "target")));
    EXPECT_EQ(readFile(src), "data");
    EXPECT_EQ(readFile(target), "kept");
    EXPECT_EQ(bytesOf(os::currentErrorCaller()), "moveFile");
    EXPECT_NE(os::currentErrorCode(), 0);

    std::string blocker = dir.write("blocker", "file");
    EXPECT_FALSE(fs::moveFile(z(src), z(blocker + "/x.txt")));
    EXPECT_EQ(readFile(src), "data");
    EXPECT_EQ(os::currentErrorCode(), ENOTDIR);

    EXPECT_FALSE(fs::moveFile(z(dir / "missing"), z(dir / "dst")));
    EXPECT_FALSE(present(dir / "dst"));
}

TEST_F(FileSystemTest, MoveOntoItselfKeepsTheFile) {
    std::string file = dir.write("f.txt", "precious");
    std::string hardLink = dir / "g.txt";
    ASSERT_EQ(link(file.c_str(), hardLink.c_str()), 0);
    // The hard link shares the file's inode, so it counts as the same file, as do the "." and ".."
    // spellings. Each move returns true and keeps the content.
    for (const std::string& other : {file, dir.path() + "/./f.txt", dir.path() + "/x/../f.txt", hardLink}) {
        SCOPED_TRACE("destination: " + other);
        EXPECT_TRUE(fs::moveFile(z(file), z(other)));
        EXPECT_EQ(readFile(file), "precious");
    }
}

// Two writable directories on different file systems, when this machine has them.
bool otherDevice(const std::string& here, std::string& there) {
    struct stat a;
    if (stat(here.c_str(), &a) != 0) return false;
    for (const char* candidate : {"/dev/shm", "/tmp", "/run", "/var/tmp"}) {
        struct stat b;
        if (stat(candidate, &b) == 0 && S_ISDIR(b.st_mode) && b.st_dev != a.st_dev && access(candidate, W_OK) == 0) {
            there = candidate;
            return true;
        }
    }
    return false;
}

TEST_F(FileSystemTest, MoveAcrossFileSystemsCopiesThenRemoves) {
    std::string there;
    // The test is skipped on machines without a second writable file system.
    if (!otherDevice(dir.path(), there)) GTEST_SKIP() << "no second file system to move to";
    std::string src = dir.write("src.bin", std::string(100000, 'm'));
    ASSERT_EQ(chmod(src.c_str(), 0604), 0);
    // times[1] is the modification time for utimensat, so the moved file must report mtime 2000.
    const struct timespec times[2] = {{1000, 0}, {2000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, src.c_str(), times, 0), 0);
    std::string dst = there + "/kesto-move-" + std::to_string(getpid()) + ".bin";
    bool moved = fs::moveFile(z(src), z(dst));
    // Content and status are read and the file is unlinked before any check, so the foreign
    // directory is cleaned even when a check fails.
    std::string content = readFile(dst);
    struct stat st {};
    stat(dst.c_str(), &st);
    unlink(dst.c_str());
    EXPECT_TRUE(moved);
    EXPECT_FALSE(present(src));
    EXPECT_EQ(content, std::string(100000, 'm'));
    EXPECT_EQ(st.st_mode & 0777, 0604u);
    EXPECT_EQ(st.st_mtime, 2000);
}

// ---- Resolving resource paths ----

TEST_F(FileSystemTest, ResolveFindsTheFileWhereThePathSays) {
    std::string file = dir.write("tex/wood.png");
    // The ".." spelling is normalised to the file's plain path. An empty path resolves to "" even
    // with search directories and extensions given.
    EXPECT_EQ(bytesOf(fs::resolvePath(z(dir.path() + "/tex/../tex/wood.png"), StringVector(), StringVector())), file);
    EXPECT_EQ(bytesOf(fs::resolvePath("", list({"/"}), list({"png"}))), "");
}

TEST_F(FileSystemTest, ResolveFindsTheNameInASearchDirectory) {
    std::string found = dir.write("new/wood.png");
    StringVector dirs;
    dirs.push_back(z(dir / "new"));
    // Only the last name of the missing path is looked up in the search directory.
    EXPECT_EQ(bytesOf(fs::resolvePath(z(dir / "old/tex/wood.png"), dirs, StringVector())), found);
    // A path written on Windows names nothing here; its name is found all the same.
    EXPECT_EQ(bytesOf(fs::resolvePath("D:\\old\\tex\\wood.png", dirs, StringVector())), found);
}

TEST_F(FileSystemTest, ResolveFindsRelativeFoldersBelowASearchDirectory) {
    std::string found = dir.write("proj/tex/wood.png");
    StringVector dirs;
    dirs.push_back(z(dir / "proj"));
    // The relative folders are tried below the search directory. Once proj/wood.png exists, the
    // bare name directly in the directory wins over proj/tex.
    EXPECT_EQ(bytesOf(fs::resolvePath("tex\\wood.png", dirs, StringVector())), found);
    std::string direct = dir.write("proj/wood.png");
    EXPECT_EQ(bytesOf(fs::resolvePath("tex/wood.png", dirs, StringVector())), direct);
}

TEST_F(FileSystemTest, ResolveWildcardTriesDirectoriesThenExtensionsInOrder) {
    // Candidates in order: a/wood.png, b/wood.png, a/wood.jpg, b/wood.jpg. Each row makes the
    // files from one position of that order on, so the first of them must win.
    const std::vector<std::string> order = {"a/wood.png", "b/wood.png", "a/wood.jpg", "b/wood.jpg"};
    // Each row gets a fresh fixture holding only the files from position first on, so the expected
    // result is exactly order[first]. The own directory a is tried before b, and png before jpg,
    // with ".jpg" taken without its dot.
    for (size_t first = 0; first < order.size(); ++first) {
        test::ScratchDir fixture;
        for (size_t i = first; i < order.size(); ++i) fixture.write(order[i]);
        StringVector dirs;
        dirs.push_back(z(fixture / "b"));
        SCOPED_TRACE("first existing: " + order[first]);
        EXPECT_EQ(bytesOf(fs::resolvePath(z(fixture / "a/wood.*"), dirs, list({"png", ".jpg"}))), fixture / order[first]);
    }
}

TEST_F(FileSystemTest, ResolveKeepsTheOwnExtensionAndTriesCandidatesBehindIt) {
    std::string found = dir.write("b/wood.png.tx");
    StringVector dirs;
    dirs.push_back(z(dir / "b"));
    // wood.png keeps its own extension and "tx" is appended behind it, giving wood.png.tx.
    EXPECT_EQ(bytesOf(fs::resolvePath(z(dir / "a/wood.png"), dirs, list({"tx"}))), found);
}

TEST_F(FileSystemTest, ResolveNeverTriesTheStarExtension) {
    dir.write("a/wood.*");
    StringVector dirs;
    dirs.push_back(z(dir / "a"));
    // "*" is never tried as a literal extension, so the file named wood.* is not returned.
    EXPECT_EQ(bytesOf(fs::resolvePath(z(dir / "a/wood.*"), dirs, list({"*"}))), "");
    EXPECT_EQ(bytesOf(fs::resolvePath(z(dir / "a/wood.png"), dirs, list({"*"}))), "");
}

TEST_F(FileSystemTest, ResolveFindsANameWithoutExtension) {
    std::string found = dir.write("lib/LICENSE");
    StringVector dirs;
    dirs.push_back(z(dir / "lib"));
    EXPECT_EQ(bytesOf(fs::resolvePath("elsewhere/LICENSE", dirs, StringVector())), found);
}

TEST_F(FileSystemTest, ResolveFallsBackToANameDifferingInCase) {
    std::string other = dir.write("lib/Wood.PNG");
    StringVector dirs;
    dirs.push_back(z(dir / "lib"));
    // With no exact match, a name differing only in case is accepted, both from a search directory
    // and at the path's own place.
    EXPECT_EQ(bytesOf(fs::resolvePath("Textures\\wood.png", dirs, StringVector())), other);
    EXPECT_EQ(bytesOf(fs::resolvePath(z(dir / "lib/WOOD.png"), StringVector(), StringVector())), other);
    EXPECT_EQ(bytesOf(fs::resolvePath(z(dir / "lib/wood.*"), dirs, list({"png"}))), other);

    // An exact name wins; among case variants the first in byte order does.
    std::string exact = dir.write("lib/wood.png");
    dir.write("lib/WOOD.PNG");
    EXPECT_EQ(bytesOf(fs::resolvePath("Textures/wood.png", dirs, StringVector())), exact);
    // "WOOD.PNG" sorts before "Wood.PNG" because 'O' (0x4F) is below 'o' (0x6F).
    EXPECT_EQ(bytesOf(fs::resolvePath("Textures/wOOd.png", dirs, StringVector())), dir / "lib/WOOD.PNG");
}

TEST_F(FileSystemTest, ResolveWithoutDirectoriesOrExtensionsTriesNothingMore) {
    dir.write("a/wood.png");
    // With either list empty the star is not expanded, so "" comes back even though a/wood.png
    // exists.
    EXPECT_EQ(bytesOf(fs::resolvePath(z(dir / "a/wood.*"), StringVector(), list({"png"}))), "");
    StringVector dirs;
    dirs.push_back(z(dir / "a"));
    EXPECT_EQ(bytesOf(fs::resolvePath(z(dir / "a/wood.*"), dirs, StringVector())), "");
}

}  // namespace
}  // namespace zr
