/*
 * Tests the dialog kit that shows boxes through the zenity program, and the default kit that
 * setDialogKit(nullptr) restores. FakeZenity writes a shell script named zenity into a fresh
 * scratch directory. Each run dumps its arguments to an args file, then prints the answer file and
 * exits with the code in the exit file. A test therefore sets answer(), calls a dialog and reads
 * args() back. Tests either call the kit object directly, or install it with setDialogKit and go
 * through the zr::os and zr::fs wrappers, then reset it to nullptr so later tests get the default
 * kit.
 */
#include "core/platform/DialogKit.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/platform/Dialogs.h"
#include "core/platform/FileDialogs.h"
#include "core/platform/LogCapture.h"
#include "core/platform/ScopedEnv.h"

namespace {

using zr::String;
using zr::StringVector;

// Makes a fresh directory under the variable's root or /tmp. If mkdtemp fails it returns the root
// itself, so two fakes would then share their files.
std::string scratchDir() {
    const char* base = std::getenv("KESTO_TEST_TMP");
    std::string root = base && *base ? base : "/tmp";
    ::mkdir(root.c_str(), 0755);
    std::string pattern = root + "/dialogkit-XXXXXX";
    // mkdtemp rewrites the trailing X's in place, which is why it gets the string's writable
    // buffer.
    char* made = ::mkdtemp(pattern.data());
    return made ? made : root;
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// A stand-in for the zenity program: it records its arguments (NUL-separated, as they may hold
// line feeds) and prints and exits as the test scripted.
class FakeZenity {
public:
    // dir is declared before program, so it is built first and program can be derived from it.
    FakeZenity() : dir(scratchDir()), program(dir + "/zenity") {
        // The script finds its data files through the directory of $0, so fakes in different
        // directories do not clash. printf '%s\0' ends each argument with a NUL byte.
        writeFile(program,
                  "#!/bin/sh\n"
                  "here=$(dirname \"$0\")\n"
                  "printf '%s\\0' \"$@\" > \"$here/args\"\n"
                  "cat \"$here/answer\"\n"
                  "exit \"$(cat \"$here/exit\")\"\n");
        ::chmod(program.c_str(), 0755);
        // Seeds empty output and exit code 0, so a run before any answer() call still finds both
        // files.
        answer("", 0);
    }
    // Every run reads both files anew, so an answer holds for all later runs until it is changed.
    void answer(const std::string& out, int exitCode) {
        writeFile(dir + "/answer", out);
        writeFile(dir + "/exit", std::to_string(exitCode));
    }
    // Splits the last run's argument dump on NUL bytes. If nothing has run yet the file is missing
    // and the list is empty.
    std::vector<std::string> args() const {
        std::ifstream in(dir + "/args", std::ios::binary);
        std::vector<std::string> out;
        std::string arg;
        while (std::getline(in, arg, '\0')) out.push_back(arg);
        return out;
    }
    // Tests membership only, whatever the position.
    bool passed(const std::string& arg) const {
        std::vector<std::string> a = args();
        return std::find(a.begin(), a.end(), arg) != a.end();
    }

    std::string dir;
    std::string program;
};

class DefaultKit : public testing::Test {
protected:
    // nullptr restores the default kit, so each test decides between zenity and headless answers
    // from its own environment.
    void SetUp() override { zr::os::setDialogKit(nullptr); }
};

TEST_F(DefaultKit, AnswersAtOnceWithoutADisplay) {
    zr::test::ScopedEnv env;
    // With neither display variable set, no box can be shown.
    env.unset("DISPLAY").unset("WAYLAND_DISPLAY");
    zr::test::ProcessLogCapture log;

    auto start = std::chrono::steady_clock::now();
    zr::os::errorBox("Load", "The scene could not be read.");
    // Headless boxes return their default button. With a false default, yesNoCancelBox also
    // reports cancelled.
    EXPECT_TRUE(zr::os::okCancelBox("T", "M", true));
    EXPECT_FALSE(zr::os::okCancelBox("T", "M", false));
    EXPECT_TRUE(zr::os::yesNoBox("T", "M", true));
    EXPECT_FALSE(zr::os::yesNoBox("T", "M", false));
    bool cancelled = false;
    EXPECT_TRUE(zr::os::yesNoCancelBox("T", "M", true, &cancelled));
    EXPECT_FALSE(cancelled);
    EXPECT_FALSE(zr::os::yesNoCancelBox("T", "M", false, &cancelled));
    EXPECT_TRUE(cancelled);
    // Headless input gives an empty string rather than the proposed text, and the colour chooser
    // returns the initial colour unchanged.
    EXPECT_STREQ(zr::os::inputBox("T", "M", "proposed").buf(), "");
    zr::math::RgbT<double> c = zr::os::chooseColor("T", {0.1, 0.2, 0.3});
    EXPECT_EQ(c.r, 0.1);
    EXPECT_EQ(c.b, 0.3);
    EXPECT_TRUE(zr::fs::browseFiles("T", "/", "Images", {"png"}).empty());
    EXPECT_STREQ(zr::fs::browseFile("T", "/", "Images", {"png"}).buf(), "");
    EXPECT_STREQ(zr::fs::saveFile("T", "/", "Images", {"png"}).buf(), "");
    EXPECT_STREQ(zr::fs::browseDir("T", "/").buf(), "");
    // Generous: only a dialog waiting for a user would take this long.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    // Nobody sees the box, so its text goes to the log.
    ASSERT_FALSE(log.messages().empty());
    // The error box text is logged as "title: message".
    EXPECT_EQ(log.messages()[0].first, zr::LogType::Error);
    EXPECT_EQ(log.messages()[0].second, "Load: The scene could not be read.");
}

TEST_F(DefaultKit, UsesZenityOnlyWithADisplayAndTheProgram) {
    FakeZenity fake;
    fake.answer("typed\n", 0);
    zr::test::ScopedEnv env;
    // The fake directory comes first on PATH, so the lookup finds the script.
    env.unset("WAYLAND_DISPLAY").set("PATH", fake.dir + ":/usr/bin:/bin");

    env.unset("DISPLAY");
    // With no display the result is empty, even though zenity is on PATH.
    EXPECT_STREQ(zr::os::inputBox("T", "M", "x").buf(), "");
    env.set("DISPLAY", ":99");
    // Either DISPLAY or WAYLAND_DISPLAY is enough. The program's trailing line feed is stripped
    // from the answer.
    EXPECT_STREQ(zr::os::inputBox("T", "M", "x").buf(), "typed");
    env.unset("DISPLAY").set("WAYLAND_DISPLAY", "wayland-0");
    EXPECT_STREQ(zr::os::inputBox("T", "M", "x").buf(), "typed");
    // A relative PATH entry is never searched.
    env.set("PATH", "relative:/nonexistent");
    EXPECT_STREQ(zr::os::inputBox("T", "M", "x").buf(), "");
}

TEST(ZenityKit, MessageBoxArgumentsAndAnswers) {
    FakeZenity fake;
    // The kit runs this exact path, with no PATH search.
    auto kit = zr::os::zenityDialogKit(fake.program.c_str());
    // expected is the kit's return value. An empty args list skips the argument check for that
    // row.
    struct Row {
        const char* type;
        const char* icon;
        int defaultButton;
        const char* out;
        int exitCode;
        int expected;
        std::vector<std::string> args;
    } table[] = {
        {"ok", "error", 1, "", 0, 1,
         {"--error", "--title=T", "--text=<b>M</b> & -x", "--no-markup", "--icon-name=dialog-error"}},
        {"ok", "warning", 1, "", 1, 1,
         {"--warning", "--title=T", "--text=<b>M</b> & -x", "--no-markup", "--icon-name=dialog-warning"}},
        {"okcancel", "question", 1, "", 0, 1,
         {"--question", "--title=T", "--text=<b>M</b> & -x", "--no-markup", "--icon-name=dialog-question",
          "--ok-label=OK", "--cancel-label=Cancel"}},
        {"okcancel", "question", 0, "", 1, 0,
         {"--question", "--title=T", "--text=<b>M</b> & -x", "--no-markup", "--icon-name=dialog-question",
          "--ok-label=OK", "--cancel-label=Cancel", "--default-cancel"}},
        {"yesno", "question", 1, "", 1, 0,
         {"--question", "--title=T", "--text=<b>M</b> & -x", "--no-markup", "--icon-name=dialog-question",
          "--ok-label=Yes", "--cancel-label=No"}},
        {"yesnocancel", "question", 1, "", 0, 1,
         {"--question", "--title=T", "--text=<b>M</b> & -x", "--no-markup", "--icon-name=dialog-question",
          "--ok-label=Yes", "--cancel-label=No", "--extra-button=Cancel"}},
        {"yesnocancel", "question", 1, "", 1, 2, {}},
        {"yesnocancel", "question", 1, "Cancel\n", 1, 0, {}},
        {"yesnocancel", "question", 1, "", 5, 0, {}},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(testing::Message() << row.type << " exit " << row.exitCode << " out " << row.out);
        fake.answer(row.out, row.exitCode);
        // The text goes in as --text= with --no-markup, so tags, '&' and a leading dash arrive as
        // written. An ok box answers 1 even on exit 1. In a yesnocancel box, exit 0 is Yes and
        // gives 1. Exit 1 with no output is No and gives 2. Exit 1 that prints the extra button's
        // label "Cancel" gives 0, and any other exit code, such as 5, also gives 0.
        EXPECT_EQ(kit->messageBox("T", "<b>M</b> & -x", row.type, row.icon, row.defaultButton), row.expected);
        if (!row.args.empty()) {
            EXPECT_EQ(fake.args(), row.args);
        }
    }
}

TEST(ZenityKit, InputAndColour) {
    FakeZenity fake;
    zr::os::setDialogKit(zr::os::zenityDialogKit(fake.program.c_str()));

    fake.answer("a b c\n", 0);
    // Inner spaces survive and only the line feed is trimmed. The proposed text travels inside
    // --entry-text=, so its leading dash is not read as an option.
    EXPECT_STREQ(zr::os::inputBox("T", "Name?", "-proposed").buf(), "a b c");
    EXPECT_EQ(fake.args(), (std::vector<std::string>{"--entry", "--title=T", "--text=Name?",
                                                     "--entry-text=-proposed"}));
    fake.answer("", 1);
    // Exit 1 counts as cancel and gives the empty string.
    EXPECT_STREQ(zr::os::inputBox("T", "Name?", "x").buf(), "");

    struct Row {
        const char* out;
        int exitCode;
        double r, g, b;
    } table[] = {
        {"rgb(255,128,0)\n", 0, 1.0, 128 / 255.0, 0.0},
        {"rgba(1,2,3,0.5)\n", 0, 1 / 255.0, 2 / 255.0, 3 / 255.0},
        {"#FF0080\n", 0, 1.0, 0.0, 128 / 255.0},
        {"rgb(300,0,0)\n", 0, 0.25, 0.5, 0.75},  // not a colour: as cancelled
        {"garbage\n", 0, 0.25, 0.5, 0.75},
        {"", 1, 0.25, 0.5, 0.75},
    };
    // rgb(), rgba() with its alpha ignored, and #RRGGBB are all parsed, and each byte is divided
    // by 255. A component above 255, unreadable text or exit 1 returns the initial colour.
    for (const Row& row : table) {
        fake.answer(row.out, row.exitCode);
        zr::math::RgbT<double> c = zr::os::chooseColor("Pick", {0.25, 0.5, 0.75});
        EXPECT_DOUBLE_EQ(c.r, row.r) << row.out;
        EXPECT_DOUBLE_EQ(c.g, row.g) << row.out;
        EXPECT_DOUBLE_EQ(c.b, row.b) << row.out;
        // The initial colour goes out as rounded bytes: 0.25*255=63.75 becomes 64, 127.5 becomes
        // 128, and 191.25 becomes 191.
        EXPECT_TRUE(fake.passed("--color=rgb(64,128,191)")) << row.out;
    }
    zr::os::setDialogKit(nullptr);
}

TEST(ZenityKit, FileDialogs) {
    FakeZenity fake;
    zr::os::setDialogKit(zr::os::zenityDialogKit(fake.program.c_str()));

    // One path per line: a '|' inside a name survives.
    fake.answer("/a/x.png\n/b/y|z.png\n", 0);
    // The fake answers the same way on both calls, so the second call can index the list.
    EXPECT_EQ(zr::fs::browseFiles("Open", fake.dir.c_str(), "Images", {"png", ".jpg"}).size(), 2u);
    EXPECT_EQ(zr::fs::browseFiles("Open", fake.dir.c_str(), "Images", {"png", ".jpg"})[1], String("/b/y|z.png"));
    // The start directory gets a trailing slash and the separator is a line feed. The label
    // repeats the patterns as given, while the filter turns each into *.ext with any leading dot
    // dropped.
    EXPECT_EQ(fake.args(), (std::vector<std::string>{"--file-selection", "--title=Open",
                                                     "--filename=" + fake.dir + "/", "--separator=\n",
                                                     "--file-filter=Images (png, .jpg) | *.png *.jpg",
                                                     "--multiple"}));

    fake.answer("/a/x.png\n", 0);
    EXPECT_STREQ(zr::fs::browseFile("Open", "", "Images", {}).buf(), "/a/x.png");
    // An empty start and an empty pattern list add neither --filename nor --file-filter.
    EXPECT_EQ(fake.args(), (std::vector<std::string>{"--file-selection", "--title=Open", "--separator=\n"}));

    fake.answer("/a/new.png\n", 0);
    // A start that names a file is passed unchanged as --filename.
    EXPECT_STREQ(zr::fs::saveFile("Save", "/nonexistent/new.png", "", {"png"}).buf(), "/a/new.png");
    EXPECT_TRUE(fake.passed("--save"));
    EXPECT_TRUE(fake.passed("--filename=/nonexistent/new.png"));
    // An empty description leaves a leading space before the parenthesised patterns.
    EXPECT_TRUE(fake.passed("--file-filter= (png) | *.png"));

    fake.answer("/a\n", 0);
    EXPECT_STREQ(zr::fs::browseDir("Folder", "/").buf(), "/a");
    EXPECT_TRUE(fake.passed("--directory"));

    // Exit 1 cancels every kind of file dialog.
    fake.answer("", 1);
    EXPECT_TRUE(zr::fs::browseFiles("Open", "/", "Images", {"png"}).empty());
    EXPECT_STREQ(zr::fs::browseDir("Folder", "/").buf(), "");
    zr::os::setDialogKit(nullptr);
}

TEST(ZenityKit, NoExitStatusIsNoAnswer) {
    // With SIGCHLD ignored the child is reaped unseen: that must not read as "Yes".
    FakeZenity fake;
    fake.answer("", 0);
    auto kit = zr::os::zenityDialogKit(fake.program.c_str());
    // Zero-initialised so that only the handler field is set.
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGCHLD, &ignore, &old);
    // With SIGCHLD ignored, the child's exit code 0 is never seen, and the answer must come out as
    // 0.
    int answer = kit->messageBox("T", "M", "yesno", "question", 1);
    ::sigaction(SIGCHLD, &old, nullptr);
    EXPECT_EQ(answer, 0);
}

TEST(ZenityKit, AProgramThatCannotStartAnswersAsHeadless) {
    // Once the program fails to start, message boxes fall back to their default button, input
    // fails and file dialogs return nothing.
    auto kit = zr::os::zenityDialogKit("/nonexistent/zenity");
    EXPECT_EQ(kit->messageBox("T", "M", "yesno", "question", 1), 1);
    EXPECT_EQ(kit->messageBox("T", "M", "yesno", "question", 0), 0);
    String answer("kept");
    EXPECT_FALSE(kit->inputBox("T", "M", "d", answer));
    EXPECT_TRUE(kit->openFile("T", "/", {}, "", true).empty());
}

}  // namespace
