/*
 * Checks how LogChannel prints log lines and how the console colour calls behave, both on a pipe
 * and on a pseudo-terminal. writtenToPipe captures standard output through GoogleTest, where
 * output is not a terminal and comes out as plain text. writtenOnTerminal points standard output
 * at a fresh pseudo-terminal so that colour sequences appear. Each case builds its own LogChannel,
 * so no state passes between cases.
 */
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/platform/Log.h"
#include "core/platform/internal/LogChannel.h"

namespace zr {
namespace {

// Runs `fn` with standard output on a fresh pseudo-terminal and returns what it wrote, line
// breaks as "\n". Sets `ok` to false when no terminal can be made.
template <class Fn>
std::string writtenOnTerminal(Fn&& fn, bool& ok) {
    ok = false;
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return "";
    int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0) return "";
    // Anything already buffered is flushed first, so it goes to the old output rather than the
    // terminal.
    std::fflush(stdout);
    // Keeps the original descriptor so it can be restored after fn runs.
    int saved = ::dup(STDOUT_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    fn();
    // Flushed before restoring, so fn's buffered output reaches the terminal.
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(slave);

    std::string out;
    pollfd p{master, POLLIN, 0};
    char buffer[512];
    // Reads until nothing arrives for 100 ms. The slave is already closed, so an end or read error
    // also stops the loop.
    while (::poll(&p, 1, 100) > 0 && (p.revents & POLLIN)) {
        ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, size_t(n));
    }
    ::close(master);
    std::string text;
    // The terminal turns each line break into "\r\n", so the carriage returns are dropped.
    for (char c : out)
        if (c != '\r') text += c;
    ok = true;
    return text;
}

template <class Fn>
std::string writtenToPipe(Fn&& fn) {
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
}

struct ConsoleCase {
    LogType type;
    const char* text;
    const char* printed;
};

TEST(Console, LinesOfEachTypeAsPlainTextWhenNotATerminal) {
    // Known tags get exactly one space after them, so "[INFO]tight" gains one and "[WARN] more
    // words" ends up with two. Unknown or lowercase tags are left alone, and Progress or unknown
    // types print nothing.
    const ConsoleCase cases[] = {
        {LogType::Info, "ready", "[INFO] ready\n"},
        {LogType::Warning, "careful", "[WARN] careful\n"},
        {LogType::Error, "broken", "[ERROR] broken\n"},
        {LogType::Custom, "free text", "free text\n"},
        {LogType::Custom, "[WARN] more words", "[WARN]  more words\n"},
        {LogType::Custom, "[INFO]tight", "[INFO] tight\n"},
        {LogType::Custom, "[ERROR]", "[ERROR] \n"},
        {LogType::Custom, "[NOTE] other head", "[NOTE] other head\n"},
        {LogType::Custom, "a]b", "a]b\n"},
        {LogType::Custom, "[info] case matters", "[info] case matters\n"},
        {LogType::Progress, "0|Loading", ""},
        {static_cast<LogType>(9), "unknown type", ""},
    };
    for (const ConsoleCase& c : cases) {
        impl::LogChannel channel;  // before its flush every message is printed
        std::string printed = writtenToPipe([&] { channel.log(c.type, c.text); });
        EXPECT_EQ(printed, c.printed) << "text: " << c.text;
    }
}

TEST(Console, TagsAreColouredOnATerminal) {
    bool ok = false;
    std::string written = writtenOnTerminal(
        [] {
            impl::LogChannel channel;
            channel.log(LogType::Info, "a");
            channel.log(LogType::Warning, "b");
            channel.log(LogType::Error, "c");
            channel.log(LogType::Custom, "[WARN] d");
            channel.log(LogType::Custom, "e");
        },
        ok);
    if (!ok) GTEST_SKIP() << "no pseudo-terminal available";
    // Each known tag is wrapped in its colour sequence and a reset, even inside Custom text, while
    // untagged Custom text stays uncoloured.
    EXPECT_EQ(written,
              "\033[96m[INFO]\033[0m a\n"
              "\033[93m[WARN]\033[0m b\n"
              "\033[91m[ERROR]\033[0m c\n"
              "\033[93m[WARN]\033[0m  d\n"
              "e\n");
}

TEST(Console, ColourChangesOnlyReachATerminal) {
    bool ok = false;
    std::string written = writtenOnTerminal(
        [] {
            setConsoleColor(ConsoleColor::Red);
            setConsoleColor(ConsoleColor::Yellow);
            setConsoleColor(ConsoleColor::Cyan);
            setConsoleColor(ConsoleColor::Default);
            setConsoleColor(static_cast<ConsoleColor>(7));
            resetConsoleColor();
        },
        ok);
    if (!ok) GTEST_SKIP() << "no pseudo-terminal available";
    // Default and the unknown value 7 both give the reset sequence, and Info's tag uses the same
    // sequence as Cyan.
    EXPECT_EQ(written, "\033[91m\033[93m\033[96m\033[0m\033[0m");

    // On a pipe the same colour calls print nothing.
    EXPECT_EQ(writtenToPipe([] {
                  setConsoleColor(ConsoleColor::Red);
                  resetConsoleColor();
              }),
              "");
}

}  // namespace
}  // namespace zr
