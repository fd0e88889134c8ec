#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/platform/internal/Console.h"

namespace zr {

namespace {

// ANSI colour sequences stand in for console text attributes; they are written only when
// standard output is a terminal, so redirected output stays plain text.
constexpr const char* kReset = "\033[0m";

const char* colorCode(ConsoleColor color) {
    switch (color) {
        case ConsoleColor::Default: return kReset;
        case ConsoleColor::Red: return "\033[91m";
        case ConsoleColor::Yellow: return "\033[93m";
        case ConsoleColor::Cyan: return "\033[96m";
    }
    return nullptr;
}

bool stdoutIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

struct Tag {
    const char* text;
    ConsoleColor color;
};

// The tag of a typed line; null text for types that have none.
Tag tagOf(LogType type) {
    switch (type) {
        case LogType::Info: return {"[INFO]", ConsoleColor::Cyan};
        case LogType::Warning: return {"[WARN]", ConsoleColor::Yellow};
        case LogType::Error: return {"[ERROR]", ConsoleColor::Red};
        default: return {nullptr, ConsoleColor::Default};
    }
}

// The whole line goes out in one write, so lines of concurrent threads never mix.
void writeLine(const std::string& line) { std::fwrite(line.data(), 1, line.size(), stdout); }

void writeTagged(LogType type, const char* text, size_t len) {
    Tag tag = tagOf(type);
    std::string line;
    line.reserve(len + 24);
    bool colour = stdoutIsTerminal();
    if (colour) line += colorCode(tag.color);
    line += tag.text;
    if (colour) line += kReset;
    line += ' ';
    line.append(text, len);
    line += '\n';
    writeLine(line);
}

}  // namespace

void impl::writeConsoleLine(LogType type, const zr::String& text) {
    switch (type) {
        case LogType::Info:
        case LogType::Warning:
        case LogType::Error: return writeTagged(type, text.buf(), text.len());
        case LogType::Custom: break;
        default: return;
    }
    // A Custom text that begins with a tag is shown as a line of that type: the rest after
    // the ']' keeps its own leading blank.
    const char* s = text.buf();
    if (const char* close = std::strchr(s, ']')) {
        size_t headLen = size_t(close - s) + 1;
        for (LogType t : {LogType::Info, LogType::Warning, LogType::Error}) {
            const char* tag = tagOf(t).text;
            if (headLen == std::strlen(tag) && std::memcmp(s, tag, headLen) == 0)
                return writeTagged(t, close + 1, text.len() - headLen);
        }
    }
    writeLine(std::string(s, text.len()) + '\n');
}

void setConsoleColor(ConsoleColor color) {
    const char* code = colorCode(color);
    if (code && stdoutIsTerminal()) std::fputs(code, stdout);
}

void resetConsoleColor() {
    if (stdoutIsTerminal()) std::fputs(kReset, stdout);
}

}  // namespace zr
