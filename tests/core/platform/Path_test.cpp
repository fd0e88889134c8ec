/*
 * Exercises Path in three ways. Parsing text alone (second constructor argument false) makes no
 * query, so exists, statOK and the member canonical stay empty. The static text helpers covered
 * are normalize, join, changeExt, hasExt, the root tests and quote/unquote. Queried Paths are
 * built on real entries made in a ScratchDir, and their type, size, times and recorded os error
 * come from the file system. Tests that change the current directory build the Path under test and
 * restore the directory before any expectation, so a failing check never leaves later tests
 * running from a scratch or removed directory.
 */
#include "core/platform/Path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/platform/OsError.h"
#include "ScratchDir.h"
#include "TestText.h"

namespace zr {
namespace {

using test::bytesOf;

// Returns the current directory, or an empty string when getcwd fails, as it does once that
// directory has been removed; callers that need a real value assert it is non-empty.
std::string cwd() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// ---- Parsing without the file system ----

struct ParseRow {
    const char* text;
    const char* dir;  // dir(), UNC server and share included
    const char* name;
    const char* ext;
    // By text alone, isFile holds only when a non-empty extension follows a dot, so "wood",
    // ".profile" and "b." are not files.
    bool isFile;
    // By text alone, isDir holds only for a drive designator such as "E:" or "E:\\"; a trailing
    // separator by itself does not make a directory.
    bool isDir;
};

// Each row is parsed with querying off, so the last component is split into name and extension at
// its final dot: "E:\\a\\b.tar.gz" gives dir "E:/a", name "b.tar" and ext "gz". A trailing
// separator is dropped before splitting, so "E:\\a\\" names "a" inside "E:".
TEST(PathParse, PartsOfPathsTakenFromTextAlone) {
    const ParseRow rows[] = {
        {"", "", "", "", false, false},
        {"   ", "", "", "", false, false},
        {"E:\\a\\b.tar.gz", "E:/a", "b.tar", "gz", true, false},
        {"E:", "E:", "", "", false, true},
        {"E:\\", "E:", "", "", false, true},
        {"E:\\a\\", "E:", "a", "", false, false},
        {"\\a\\b.txt", "/a", "b", "txt", true, false},
        {"/a/b.txt", "/a", "b", "txt", true, false},
        {"\\b.txt", "/", "b", "txt", true, false},
        {"\\\\srv\\sh", "//srv/sh", "", "", false, false},
        {"\\\\srv\\sh\\d\\f.txt", "//srv/sh/d", "f", "txt", true, false},
        {"//srv/sh/f.txt", "//srv/sh/", "f", "txt", true, false},
        {"E:\\a\\.profile", "E:/a", ".profile", "", false, false},
        {"E:\\a\\b.", "E:/a", "b", "", false, false},
        {"/home/u/scene.v2.ksx", "/home/u", "scene.v2", "ksx", true, false},
        {"tex\\wood.png", "tex", "wood", "png", true, false},
        {"wood", "", "wood", "", false, false},
        // ':' is an ordinary character of file names here; only a lone drive letter is a drive.
        {"a:b.txt", "", "a:b", "txt", true, false},
        {"notes/C:", "notes", "C:", "", false, false},
        {"/", "", "", "", false, false},
        {" /a/b c.txt ", "/a", "b c", "txt", true, false},
    };
    for (const ParseRow& row : rows) {
        // Brackets make leading and trailing blanks visible in a failure message.
        SCOPED_TRACE(std::string("text: [") + row.text + "]");
        Path p(row.text, false);
        EXPECT_EQ(bytesOf(p.dir()), row.dir);
        EXPECT_EQ(bytesOf(p.file(false)), row.name);
        EXPECT_EQ(bytesOf(p.ext(false)), row.ext);
        EXPECT_EQ(p.isFile(), row.isFile);
        EXPECT_EQ(p.isDir(), row.isDir);
        // Nothing is queried, so existence and stat stay false and canonical() stays empty even
        // for absolute text; only a queried Path fills it.
        EXPECT_FALSE(p.exists());
        EXPECT_FALSE(p.statOK());
        EXPECT_TRUE(bytesOf(p.canonical()).empty());
    }
}

// Empty text counts as absolute, not relative, and has type None. Text of blanks is not empty as
// input, but it normalizes to nothing and has no components, while input() keeps it unchanged.
TEST(PathParse, EmptyAndBlankTexts) {
    Path empty("", false);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(empty.isAbs());
    EXPECT_EQ(empty.type(), PathType::None);
    EXPECT_FALSE(empty.exists());

    Path blanks("   ", false);
    EXPECT_FALSE(blanks.isEmpty());
    EXPECT_EQ(bytesOf(blanks.normalized()), "");
    EXPECT_TRUE(blanks.components().empty());
    EXPECT_EQ(bytesOf(blanks.input()), "   ");

    // A default-constructed Path behaves as one built from empty text.
    Path byDefault;
    EXPECT_TRUE(byDefault.isEmpty());
    EXPECT_EQ(byDefault.type(), PathType::None);
    EXPECT_FALSE(byDefault.statOK());
}

// With true, file() keeps the extension and ext() keeps its dot. The root of a drive path gains a
// slash ("E:/"), and toWin32 turns every slash back into a backslash. A leading dot alone, as in
// ".profile", starts no extension.
TEST(PathParse, FileExtensionAndRootOfAWindowsPath) {
    Path p("E:\\a\\b.tar.gz", false);
    EXPECT_EQ(bytesOf(p.file(true)), "b.tar.gz");
    EXPECT_EQ(bytesOf(p.ext(true)), ".gz");
    EXPECT_EQ(bytesOf(p.root()), "E:/");
    EXPECT_TRUE(p.hasRoot());
    EXPECT_FALSE(p.isRoot());
    EXPECT_FALSE(p.isUnc());
    EXPECT_EQ(bytesOf(p.normalized()), "E:/a/b.tar.gz");
    EXPECT_EQ(bytesOf(p.toPosix()), "E:/a/b.tar.gz");
    EXPECT_EQ(bytesOf(p.toWin32()), "E:\\a\\b.tar.gz");
    EXPECT_EQ(bytesOf(p.stripExt()), "E:/a/b.tar");
    EXPECT_EQ(bytesOf(Path("E:\\a\\.profile", false).ext(true)), "");
}

TEST(PathParse, DriveDesignatorIsADirectoryByText) {
    EXPECT_EQ(Path("E:", false).type(), PathType::Dir);
    EXPECT_EQ(Path("E:\\", false).type(), PathType::Dir);
    EXPECT_EQ(Path("E:\\a\\", false).type(), PathType::None);
}

// For UNC text the server and share are the first two components, and the root is "//srv/sh" with
// no trailing slash. A path of server and share alone is a root.
TEST(PathParse, UncServerShareAndComponents) {
    Path p("\\\\srv\\sh\\d\\f.txt", false);
    EXPECT_TRUE(p.isUnc());
    EXPECT_EQ(bytesOf(p.server()), "srv");
    EXPECT_EQ(bytesOf(p.share()), "sh");
    EXPECT_EQ(bytesOf(p.normalized()), "//srv/sh/d/f.txt");
    EXPECT_EQ(bytesOf(p.root()), "//srv/sh");
    StringVector parts = p.components();
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(bytesOf(parts[0]), "srv");
    EXPECT_EQ(bytesOf(parts[1]), "sh");
    EXPECT_EQ(bytesOf(parts[2]), "d");
    EXPECT_EQ(bytesOf(parts[3]), "f.txt");

    Path share("\\\\srv\\sh", false);
    EXPECT_EQ(bytesOf(share.server()), "srv");
    EXPECT_EQ(bytesOf(share.share()), "sh");
    EXPECT_TRUE(share.isRoot());
    EXPECT_FALSE(Path("\\a\\b.txt", false).isUnc());
}

// Copy construction and assignment share one body: impl() yields the same pointer for all three,
// and reading through the copy still gives the parsed parts.
TEST(PathParse, CopiesShareOneBody) {
    Path a("/a/b.txt", false);
    Path b = a;
    Path c;
    c = a;
    EXPECT_EQ(a.impl(), b.impl());
    EXPECT_EQ(a.impl(), c.impl());
    EXPECT_EQ(bytesOf(c.file(true)), "b.txt");
}

// ---- Text functions ----

TEST(PathText, Normalize) {
    // Normalizing replaces every run of slashes or backslashes with one slash and trims
    // surrounding whitespace, including tab, CR and LF. It keeps a leading pair for UNC and keeps
    // a trailing slash; four leading backslashes still give exactly "//". Dots are not resolved
    // and letter case is kept.
    const std::pair<const char*, const char*> rows[] = {
        {"  a//b\\\\\\c/ ", "a/b/c/"},
        {"//srv/share", "//srv/share"},
        {"\\\\\\\\srv", "//srv"},
        {"E:\\a\\..\\.\\b\\", "E:/a/.././b/"},
        {"/home//u///kesto", "/home/u/kesto"},
        {"\\\\?\\E:\\x", "//?/E:/x"},
        {"\t\r\n", ""},
        {"Mixed\\Case/Stays", "Mixed/Case/Stays"},
    };
    for (const auto& [in, out] : rows) {
        SCOPED_TRACE(std::string("text: [") + in + "]");
        EXPECT_EQ(bytesOf(Path::normalize(in)), out);
    }
}

// Joining trims each part, skips empty or blank ones and puts one slash between the rest. A later
// absolute part is appended rather than replacing the earlier ones, so "E:\\a" and "F:\\b" give
// "E:/a/F:/b". Dots stay, and a trailing slash on the last part is kept.
TEST(PathText, Join) {
    struct Row {
        std::vector<const char*> parts;
        const char* joined;
    };
    const Row rows[] = {
        {{"E:\\", "", " dir ", "file.txt"}, "E:/dir/file.txt"},
        {{"/", "", " dir ", "file.txt"}, "/dir/file.txt"},
        {{"\\\\", "srv"}, "//srv"},
        {{"\\\\?\\", "E:\\x"}, "//?/E:/x"},
        {{}, ""},
        {{"", "   ", ""}, ""},
        {{"/a/", "/b"}, "/a/b"},
        {{"E:\\a", "F:\\b"}, "E:/a/F:/b"},
        {{"a/..", "./b"}, "a/.././b"},
        {{"rel", "x\\y.png"}, "rel/x/y.png"},
        {{"/a", "b", "c/"}, "/a/b/c/"},
    };
    for (const Row& row : rows) {
        std::string trace;
        StringVector parts;
        for (const char* part : row.parts) {
            parts.push_back(part);
            trace += std::string("[") + part + "]";
        }
        SCOPED_TRACE("parts: " + trace);
        EXPECT_EQ(bytesOf(Path::join(parts)), row.joined);
    }
    // The two-argument forms accept a String or plain text as the second part, and they add no
    // second slash after "/a/".
    EXPECT_EQ(bytesOf(Path::join(String("/a"), String("b.txt"))), "/a/b.txt");
    EXPECT_EQ(bytesOf(Path::join(String("/a/"), "b.txt")), "/a/b.txt");
}

// The new extension may come with or without its dot, and it replaces only the last one
// ("b.tar.gz" becomes "b.tar.bak"). An empty one leaves a bare dot, text without an extension
// gains one, and the result is normalized.
TEST(PathText, ChangeExtension) {
    const std::tuple<const char*, const char*, const char*> rows[] = {
        {"E:\\a\\b.txt", "png", "E:/a/b.png"},
        {"E:\\a\\b.txt", ".png", "E:/a/b.png"},
        {"", "png", ".png"},
        {"E:\\a\\b.txt", "", "E:/a/b."},
        {"/a/b.tar.gz", "bak", "/a/b.tar.bak"},
        {"noext", "knd", "noext.knd"},
        {"\\\\srv\\sh\\d\\f.txt", "png", "//srv/sh/d/f.png"},
    };
    for (const auto& [path, e, out] : rows) {
        SCOPED_TRACE(std::string("path: [") + path + "] ext: [" + e + "]");
        EXPECT_EQ(bytesOf(Path::changeExt(path, e)), out);
    }
}

// Matching ignores case, surrounding blanks and one leading dot. An empty or lone-dot argument
// does not match "txt", and a partial "tx" fails. A path with no extension matches the empty
// string.
TEST(PathText, HasExtension) {
    Path p("E:\\a\\b.txt", false);
    for (const char* e : {"txt", ".TXT", " .txt ", "TxT"}) EXPECT_TRUE(p.hasExt(e)) << e;
    for (const char* e : {"png", "", ".", "tx"}) EXPECT_FALSE(p.hasExt(e)) << e;
    EXPECT_TRUE(Path("/a/b", false).hasExt(""));
}

// In every row isAbs is exactly the negation of isRel, and hasRoot holds just when root() is
// non-empty. Empty text and the drive-relative forms "E:" and "E:a" are neither relative nor
// rooted, while "1:a" is relative because a digit is no drive letter. A UNC server alone, or with
// its share, is a root; further components make it rooted but not a root.
TEST(PathText, RelativeAbsoluteAndRoots) {
    struct Row {
        const char* text;
        bool rel;
        bool isRoot;
        const char* root;
    };
    const Row rows[] = {
        {"", false, false, ""},
        {"a/b", true, false, ""},
        {"./a", true, false, ""},
        {"/a", false, false, "/"},
        {"\\a", false, false, "/"},
        {"/", false, true, "/"},
        {"E:\\a", false, false, "E:/"},
        {"E:/", false, true, "E:/"},
        {"E:", false, false, ""},
        {"E:a", false, false, ""},
        {"1:a", true, false, ""},
        {"\\\\srv\\sh", false, true, "//srv/sh"},
        {"//srv/sh/", false, false, "//srv/sh"},
        {"//srv/sh/d/f", false, false, "//srv/sh"},
        {"//srv", false, true, "//srv"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("text: [") + row.text + "]");
        EXPECT_EQ(Path::isRel(row.text), row.rel);
        EXPECT_EQ(Path::isAbs(row.text), !row.rel);
        EXPECT_EQ(Path::isRoot(row.text), row.isRoot);
        EXPECT_EQ(bytesOf(Path::root(row.text)), row.root);
        EXPECT_EQ(Path::hasRoot(row.text), *row.root != '\0');
    }
}

// Quote adds a double quote at whichever end lacks one and leaves complete quoting as it is.
// Unquote strips matching outer pairs layer by layer, double or single, but keeps quotes inside:
// the single-quoted text wrapped in double quotes loses both outer pairs and keeps the inner "q".
TEST(PathText, QuoteAndUnquote) {
    EXPECT_EQ(bytesOf(Path::quote("\"a b", false)), "\"a b\"");
    EXPECT_EQ(bytesOf(Path::quote("a b\"", true)), "\"a b\"");
    EXPECT_EQ(bytesOf(Path::quote("a b", false)), "\"a b\"");
    EXPECT_EQ(bytesOf(Path::quote("\"a b\"", false)), "\"a b\"");
    EXPECT_EQ(bytesOf(Path::quote("", false)), "\"\"");
    EXPECT_EQ(bytesOf(Path::unquote("\"a b\"")), "a b");
    EXPECT_EQ(bytesOf(Path::unquote("'a b'")), "a b");
    EXPECT_EQ(bytesOf(Path::unquote("\"'a \"q\" b'\"")), "a \"q\" b");
    EXPECT_EQ(bytesOf(Path::unquote("plain")), "plain");
}

// The static forms take text and the same flags as the members and give the same answers.
TEST(PathText, StaticFormsAnswerAsTheMembers) {
    EXPECT_EQ(bytesOf(Path::dir("/a/b/c.txt", false)), "/a/b");
    EXPECT_EQ(bytesOf(Path::file("/a/b/c.txt", false, true)), "c.txt");
    EXPECT_EQ(bytesOf(Path::file("/a/b/c.txt", false, false)), "c");
    EXPECT_EQ(bytesOf(Path::ext("/a/b/c.txt", true)), ".txt");
    EXPECT_EQ(bytesOf(Path::ext("/a/b/c.txt", false)), "txt");
    EXPECT_EQ(bytesOf(Path::stripExt("/a/b/c.txt")), "/a/b/c");
    EXPECT_TRUE(Path::isFile("x.txt", false));
    EXPECT_TRUE(Path::isDir("E:", false));
}

// ---- Canonical form ----

TEST(PathCanonical, ResolvesDotsAsTextForPathsThatNeedNotExist) {
    // canonical() resolves "." and ".." purely as text, so paths need not exist. Relative text is
    // placed under the current directory, and ".." above a root stops at it. The long-path
    // prefixes "\\?\" and "\\?\UNC\" are removed, and a bare drive gains its slash. A UNC share
    // acts as the root, so "//srv/sh/../x" stays under "//srv/sh". A trailing slash survives, and
    // blank text gives empty.
    const std::string here = cwd();
    ASSERT_FALSE(here.empty());
    const std::pair<std::string, std::string> rows[] = {
        {"/a/b/../c/./d", "/a/c/d"},
        {"/a/../../..", "/"},
        {"/a//b///", "/a/b/"},
        {"/no/such/dir/../file.txt", "/no/such/file.txt"},
        {"\\no\\such\\file.txt", "/no/such/file.txt"},
        {"x/y/../z", here + "/x/z"},
        {".", here},
        {"./", here + "/"},
        {"new/", here + "/new/"},
        {"E:\\a\\..\\..\\b", "E:/b"},
        {"E:", "E:/"},
        {"\\\\?\\E:\\a\\..\\b", "E:/b"},
        {"\\\\?\\UNC\\srv\\sh\\x", "//srv/sh/x"},
        {"//srv/sh/../x", "//srv/sh/x"},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& [in, out] : rows) {
        SCOPED_TRACE("text: [" + in + "]");
        String c = Path::canonical(String(in.c_str()));
        EXPECT_EQ(bytesOf(c), out);
        // No result may begin with the long-path prefix in its slash form.
        EXPECT_NE(bytesOf(c).rfind("//?/", 0), 0u) << "long-path prefix handed back";
    }
}

// On success canonical() overwrites the recorded current error with its own name and code 0,
// replacing the earlier code 5.
TEST(PathCanonical, RecordsItsOutcomeUnderItsName) {
    os::setCurrentError(5, "other", "other");
    Path::canonical("relative/path");
    EXPECT_EQ(bytesOf(os::currentErrorCaller()), "canonical");
    EXPECT_EQ(os::currentErrorCode(), 0);
}

// Once the current directory is removed getcwd fails, so canonical() of relative text returns
// empty and records ENOENT. The error is read and the directory restored before any expectation.
TEST(PathCanonical, FailsWhenTheCurrentDirectoryIsGone) {
    test::ScratchDir scratch;
    std::string before = cwd();
    std::string gone = scratch.mkdir("gone");
    ASSERT_EQ(chdir(gone.c_str()), 0);
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    String c = Path::canonical("x");
    os::ErrorInfo info = os::currentError();
    ASSERT_EQ(chdir(before.c_str()), 0);
    EXPECT_EQ(bytesOf(c), "");
    EXPECT_EQ(bytesOf(info.caller), "canonical");
    EXPECT_EQ(info.code, ENOENT);
    // Absolute texts need no current directory.
    EXPECT_EQ(bytesOf(Path::canonical("/a/./b")), "/a/b");
}

// ---- Queries ----

TEST(PathQuery, DirectoryWithAndWithoutTheQuery) {
    // A queried directory reports its whole path as dir() and an empty file name, with size 0.
    // Read as text only, the same string treats "photos" as the file name inside "data".
    test::ScratchDir scratch;
    std::string photos = scratch.mkdir("data/photos");
    Path queried(photos.c_str(), true);
    EXPECT_EQ(queried.type(), PathType::Dir);
    EXPECT_TRUE(queried.isDir());
    EXPECT_TRUE(queried.exists());
    EXPECT_EQ(bytesOf(queried.dir()), photos);
    EXPECT_EQ(bytesOf(queried.file(true)), "");
    EXPECT_EQ(queried.size(), 0u);
    EXPECT_TRUE(queried.isAbs());

    Path text(photos.c_str(), false);
    EXPECT_EQ(bytesOf(text.file(true)), "photos");
    EXPECT_EQ(bytesOf(text.dir()), scratch / "data");
}

// A 4 GiB size checks that size() carries values beyond 32 bits: 4 << 30 is 4294967296. A
// successful query records caller "Path" with code 0.
TEST(PathQuery, FileSizeAndTimes) {
    test::ScratchDir scratch;
    std::string big = scratch / "big.bin";
    int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t(4) << 30), 0);  // sparse: takes no disk space
    close(fd);
    // utimensat takes access time first and modification time second, so atime is 20 and mtime is
    // 10.
    const struct timespec times[2] = {{20, 0}, {10, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, big.c_str(), times, 0), 0);

    Path p(big.c_str(), true);
    EXPECT_TRUE(p.statOK());
    EXPECT_EQ(p.type(), PathType::File);
    EXPECT_TRUE(p.isFile());
    EXPECT_EQ(p.size(), 4294967296u);
    EXPECT_EQ(p.mtime(), 10u);
    EXPECT_EQ(p.atime(), 20u);
    EXPECT_GT(p.ctime(), 0u);
    EXPECT_EQ(Path::size(big.c_str()), 4294967296u);
    EXPECT_EQ(Path::mtime(big.c_str()), 10u);
    EXPECT_TRUE(Path::exists(big.c_str()));
    EXPECT_TRUE(p.dirExists());
    os::ErrorInfo info = p.info();
    EXPECT_EQ(bytesOf(info.caller), "Path");
    EXPECT_EQ(info.code, 0);
}

// A failed stat leaves every field at zero and the type None. The ENOENT failure and its message
// are kept in info() and also set as the current error.
TEST(PathQuery, MissingFileLeavesItsFailureInInfo) {
    test::ScratchDir scratch;
    Path p((scratch / "missing.txt").c_str(), true);
    EXPECT_FALSE(p.exists());
    EXPECT_FALSE(p.statOK());
    EXPECT_EQ(p.type(), PathType::None);
    EXPECT_EQ(p.size(), 0u);
    EXPECT_EQ(p.mtime() + p.atime() + p.ctime(), 0u);
    os::ErrorInfo info = p.info();
    EXPECT_EQ(bytesOf(info.caller), "Path");
    EXPECT_EQ(info.code, ENOENT);
    EXPECT_FALSE(bytesOf(info.message).empty());
    EXPECT_EQ(bytesOf(os::currentErrorCaller()), "Path");
}

// Here drive and UNC text name nothing. Even with "E:/x.txt" present under the current directory,
// the drive path is not found and fails with ENOENT, though canonical() still gives the cleaned
// text.
TEST(PathQuery, WindowsPathsNameNothingHere) {
    test::ScratchDir scratch;
    std::string before = cwd();
    scratch.mkdir("E:");
    scratch.write("E:/x.txt");
    ASSERT_EQ(chdir(scratch.path().c_str()), 0);
    // Not "./E:/x.txt", which a relative reading of the text would find.
    Path drive("E:\\x.txt", true);
    Path unc("//srv/share/x.txt", true);
    ASSERT_EQ(chdir(before.c_str()), 0);
    EXPECT_FALSE(drive.exists());
    EXPECT_EQ(drive.info().code, ENOENT);
    EXPECT_EQ(bytesOf(drive.canonical()), "E:/x.txt");
    EXPECT_FALSE(unc.exists());
}

// Relative text is queried against the directory current at construction, so the result holds
// after the directory is changed back. canonical() then names the file inside the scratch
// directory, while isRel() still describes the original text.
TEST(PathQuery, RelativePathsAreQueriedFromTheCurrentDirectory) {
    test::ScratchDir scratch;
    std::string before = cwd();
    scratch.write("sub/f.txt");
    ASSERT_EQ(chdir(scratch.path().c_str()), 0);
    Path p("sub\\..\\sub\\f.txt", true);
    ASSERT_EQ(chdir(before.c_str()), 0);
    EXPECT_TRUE(p.isFile());
    EXPECT_EQ(bytesOf(p.canonical()), scratch / "sub/f.txt");
    EXPECT_TRUE(p.isRel());
}

// The query follows the link, so the size is the target's 3 bytes. A FIFO can be stat'ed but is
// neither a file nor a directory, so its type is None and exists() is false: exists means file or
// directory.
TEST(PathQuery, LinksAreFollowedAndSpecialFilesAreNeitherKind) {
    test::ScratchDir scratch;
    std::string target = scratch.write("target.txt", "abc");
    std::string link = scratch / "link.txt";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    Path linked(link.c_str(), true);
    EXPECT_TRUE(linked.isFile());
    EXPECT_EQ(linked.size(), 3u);

    std::string fifo = scratch / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Path pipe(fifo.c_str(), true);
    EXPECT_TRUE(pipe.statOK());
    EXPECT_EQ(pipe.type(), PathType::None);
    EXPECT_FALSE(pipe.exists());
}

}  // namespace
}  // namespace zr
