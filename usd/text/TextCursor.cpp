/*
 * Implements the byte-level scanners of a TextCursor over one string_view. Each reader starts at
 * pos_ as it stands, so callers skip blanks first. It then consumes its token and answers either a
 * view into the text (names, numbers, plain strings, path text) or a decoded std::string (strings,
 * asset paths). Lookahead goes through peek/peekAt, which answer NUL past the end, so most checks
 * need no separate bounds test. Every error throws through fail() with a byte offset, which
 * lineAndColumn turns into a line and a column.
 */
#include "usd/text/TextCursor.h"

#include <cstring>

#include "usd/Text.h"

namespace zr::usd::text {

// Errors throw instead of returning, so every reader can assume success on the next line and the
// first error unwinds the whole read.
void TextCursor::fail(size_t pos, std::string message) const { throw TextFailure{pos, std::move(message)}; }

// A line comment stops before its '\n' and leaves the break for the caller, so it never sets
// brokeLine. A block comment sets brokeLine only when its body contains a line break.
bool TextCursor::skipComment(bool& brokeLine) {
    const size_t n = text_.size();
    char c = peek();
    if (c == '#' || (c == '/' && peekAt(1) == '/')) {
        while (pos_ < n && text_[pos_] != '\n') ++pos_;
        return true;
    }
    if (c == '/' && peekAt(1) == '*') {
        size_t end = text_.find("*/", pos_ + 2);
        if (end == std::string_view::npos) fail("Unterminated comment");
        brokeLine = brokeLine || text_.substr(pos_, end - pos_).find('\n') != std::string_view::npos;
        pos_ = end + 2;
        return true;
    }
    return false;
}

// This is the slow path of skipSpace(): it alternates between runs of blanks and comments until
// neither starts at the cursor.
void TextCursor::skipSpaceFrom() {
    bool brokeLine = false;
    const char* text = text_.data();
    const size_t n = text_.size();
    constexpr uint64_t kEightSpaces = 0x2020202020202020ull;
    for (;;) {
        for (;;) {
            // Indentation comes in long runs of spaces: eight at a time.
            uint64_t word = 0;
            // The eight-byte compare runs only while eight bytes remain. Near the end, word stays
            // zero and the byte-at-a-time branch finishes the run.
            if (pos_ + 8 <= n) std::memcpy(&word, text + pos_, 8);
            if (word == kEightSpaces) pos_ += 8;
            else if (pos_ < n && (text[pos_] == ' ' || text[pos_] == '\n' || text[pos_] == '\t' || text[pos_] == '\r')) ++pos_;
            else break;
        }
        // The loop stops at the end, at a byte that cannot open a comment, or at a '/' not
        // followed by '/' or '*' (as in "/x"), which is left for the token reader.
        if (pos_ >= n || (text[pos_] != '#' && text[pos_] != '/') || !skipComment(brokeLine)) return;
    }
}

// A line comment returns control with the cursor on '\n'; the next round sees that byte and
// answers true. A block comment that spans lines answers true at once. The break is never
// consumed, because consuming it would hide it from the caller.
bool TextCursor::skipSpaceOnLine() {
    bool brokeLine = false;
    for (;;) {
        char c = peek();
        if (c == ' ' || c == '\t' || c == '\r')
            ++pos_;
        else if (!skipComment(brokeLine))
            return brokeLine || atEnd() || c == '\n' || c == ';';
        else if (brokeLine)
            return true;
    }
}

void TextCursor::failExpected(const char* what) const { fail(std::string("Expected ") + what); }

// The position is saved and restored, so a caller can choose a statement by its keyword before the
// chosen reader consumes it.
std::string_view TextCursor::peekIdentifier() {
    size_t save = pos_;
    std::string_view id = identifier();
    pos_ = save;
    return id;
}

// Nothing is consumed when no identifier starts here; otherwise the longest run of identifier
// bytes is taken.
std::string_view TextCursor::identifier() {
    size_t start = pos_;
    if (!isIdentStart(peek())) return {};
    ++pos_;
    while (pos_ < text_.size() && isIdentChar(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
}

// A ':' joins only when an identifier start follows it. "a:b:c" is read whole in three rounds,
// while "a:" stops before the ':' and leaves it to the caller.
std::string_view TextCursor::namespacedName() {
    size_t start = pos_;
    for (;;) {
        if (identifier().empty()) {
            if (pos_ != start) fail("Expected a name after ':'");
            return {};
        }
        if (peek() == ':' && isIdentStart(peekAt(1))) {
            ++pos_;
            continue;
        }
        return text_.substr(start, pos_ - start);
    }
}

// This uses the same joining rule with '.', so "a.b" is one name and "a." stops before the dot.
std::string_view TextCursor::dottedName() {
    size_t start = pos_;
    for (;;) {
        if (identifier().empty()) return pos_ == start ? std::string_view() : text_.substr(start, pos_ - start);
        if (peek() == '.' && isIdentStart(peekAt(1))) {
            ++pos_;
            continue;
        }
        return text_.substr(start, pos_ - start);
    }
}

// This is lookahead only. It accepts an optional sign followed by a digit, by a '.' and a digit
// (".5" but not ".x"), or by inf/nan not continued by an identifier byte ("inf" is accepted,
// "info" is not).
bool TextCursor::atNumber() const {
    size_t at = pos_;
    char c = at < text_.size() ? text_[at] : '\0';
    if (c == '-' || c == '+') c = ++at < text_.size() ? text_[at] : '\0';
    if (c >= '0' && c <= '9') return true;
    if (c == '.') return at + 1 < text_.size() && text_[at + 1] >= '0' && text_[at + 1] <= '9';
    std::string_view rest = text_.substr(at);
    return (rest.substr(0, 3) == "inf" || rest.substr(0, 3) == "nan") &&
           (rest.size() == 3 || !isIdentChar(rest[3]));
}

// The scan reads a sign, integer digits, an optional fraction and an optional exponent. integer
// stays true only when neither a '.' nor an exponent is read: "12" is an integer, while "12." and
// "1e3" are not. The text is answered as written and converting it is left to the caller.
NumberText TextCursor::number() {
    if (!atNumber()) fail("Expected a number");
    // Scanned with a local position over the bytes (NUL past the end, as peek() reads), stored
    // once: numbers make up most of a large layer's text.
    const char* const text = text_.data();
    const size_t n = text_.size();
    auto at = [&](size_t i) { return i < n ? text[i] : '\0'; };
    auto digits = [&](size_t& i) {
        const size_t from = i;
        while (i < n && text[i] >= '0' && text[i] <= '9') ++i;
        return i - from;
    };
    NumberText out;
    out.pos = pos_;
    const size_t start = pos_;
    size_t i = pos_;
    if (at(i) == '-' || at(i) == '+') ++i;
    // atNumber has already checked that "inf" or "nan" follows, so three bytes are taken; "-inf"
    // answers the text "-inf".
    if (at(i) == 'i' || at(i) == 'n') {
        pos_ = i + 3;
        out.text = text_.substr(start, pos_ - start);
        return out;
    }
    bool integer = true;
    // Leading digits may be absent, as in ".5", and fraction digits may be absent too, as in "3.".
    digits(i);
    if (at(i) == '.') {
        integer = false;
        ++i;
        digits(i);
    }
    if (at(i) == 'e' || at(i) == 'E') {
        size_t exponent = i + 1;
        if (at(exponent) == '-' || at(exponent) == '+') ++exponent;
        // "1e" is the number 1 followed by an identifier: the caller decides.
        if (digits(exponent) != 0) {
            // The exponent counts only when it has digits; "2.5e-3" ends after the 3.
            i = exponent;
            integer = false;
        }
    }
    pos_ = i;
    // A number run into letters, as in "12abc", fails at the first letter, and the cursor is
    // already moved there.
    if (isIdentStart(at(i))) fail(i, "Unexpected character after a number");
    out.text = std::string_view(text + start, i - start);
    out.integer = integer;
    return out;
}

namespace {

// Answers the value of one hexadecimal digit in either case, or -1 for any other byte, which ends
// a \x escape.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// This fast path answers a view with no copy. It answers false and leaves pos_ unchanged for an
// empty or triple-quoted literal, and on a backslash, a line break or a missing closing quote. The
// caller then falls back to string().
bool TextCursor::plainString(std::string_view& out) {
    const char quote = peek();
    if ((quote != '"' && quote != '\'') || peekAt(1) == quote) return false;  // not one, empty, or triple
    for (size_t at = pos_ + 1; at < text_.size(); ++at) {
        const char c = text_[at];
        if (c == quote) {
            out = text_.substr(pos_ + 1, at - pos_ - 1);
            pos_ = at + 1;
            return true;
        }
        if (c == '\\' || c == '\n') return false;
    }
    return false;
}

// Single-quoted forms end at the next matching quote and fail at a line break. Triple forms may
// span lines and end only at three quotes, so one or two quotes inside are kept as text. Every
// error points at the opening quote.
std::string TextCursor::string() {
    char quote = peek();
    if (quote != '"' && quote != '\'') fail("Expected a string");
    size_t start = pos_;
    bool triple = peekAt(1) == quote && peekAt(2) == quote;
    pos_ += triple ? 3 : 1;
    std::string out;
    for (;;) {
        if (pos_ >= text_.size()) fail(start, "Unterminated string");
        char c = text_[pos_];
        if (c == quote) {
            if (!triple) {
                ++pos_;
                return out;
            }
            if (peekAt(1) == quote && peekAt(2) == quote) {
                pos_ += 3;
                return out;
            }
        }
        if (c == '\n' && !triple) fail(start, "Unterminated string");
        if (c != '\\') {
            out += c;
            ++pos_;
            continue;
        }
        // Escapes: the C set, \xHH and octal \ooo; any other escaped byte stands for itself.
        if (pos_ + 1 >= text_.size()) fail(start, "Unterminated string");
        char e = text_[pos_ + 1];
        pos_ += 2;
        switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'a': out += '\a'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'v': out += '\v'; break;
            case 'x': {
                int value = 0, count = 0;
                // At most two hex digits are read: "\x4g" yields the byte 4 followed by 'g'.
                while (count < 2 && hexDigit(peek()) >= 0) {
                    value = value * 16 + hexDigit(peek());
                    ++pos_;
                    ++count;
                }
                // The error points back at the backslash, because pos_ has already moved two bytes
                // past it.
                if (!count) fail(pos_ - 2, "Invalid escape in string");
                out += char(value);
                break;
            }
            default:
                // Up to three octal digits are read, the first included. The mask keeps the result
                // in one byte, so "\777" (511) becomes 255.
                if (e >= '0' && e <= '7') {
                    int value = e - '0', count = 1;
                    while (count < 3 && peek() >= '0' && peek() <= '7') {
                        value = value * 8 + (peek() - '0');
                        ++pos_;
                        ++count;
                    }
                    out += char(value & 0xff);
                } else {
                    // Any other escaped byte stands for itself, so "\q" gives 'q', and an escaped
                    // quote or backslash gives that character.
                    out += e;
                }
        }
    }
}

// Neither form may cross a line break, and both report errors at the first '@'. Only the triple
// form decodes anything, namely its "\@@@" escape.
std::string TextCursor::asset() {
    if (peek() != '@') fail("Expected an asset path");
    size_t start = pos_;
    if (text_.substr(pos_, 3) == "@@@") {
        // Triple-delimited: "\@@@" stands for "@@@" inside.
        pos_ += 3;
        std::string out;
        for (;;) {
            if (pos_ >= text_.size()) fail(start, "Unterminated asset path");
            // The escape is tested before the closing run, so "\@@@" never ends the path.
            if (text_.substr(pos_, 4) == "\\@@@") {
                out += "@@@";
                pos_ += 4;
                continue;
            }
            if (text_.substr(pos_, 3) == "@@@") {
                pos_ += 3;
                // A closing run longer than three belongs to the path ("@@@a@@@@" is "a@").
                while (peek() == '@') {
                    out += '@';
                    ++pos_;
                }
                return out;
            }
            if (text_[pos_] == '\n') fail(start, "Unterminated asset path");
            out += text_[pos_++];
        }
    }
    // The single form runs to the next '@', so its path cannot contain one, and "@@" gives an
    // empty path.
    ++pos_;
    size_t end = pos_;
    while (end < text_.size() && text_[end] != '@' && text_[end] != '\n') ++end;
    if (end >= text_.size() || text_[end] != '@') fail(start, "Unterminated asset path");
    std::string out(text_.substr(pos_, end - pos_));
    pos_ = end + 1;
    return out;
}

// Answers the raw text between '<' and '>' without checking it; "<>" gives an empty view. A line
// break before '>' fails at the '<'.
std::string_view TextCursor::pathText() {
    if (peek() != '<') fail("Expected a path");
    size_t start = pos_;
    size_t end = text_.find_first_of(">\n", pos_ + 1);
    if (end == std::string_view::npos || text_[end] != '>') fail(start, "Unterminated path");
    pos_ = end + 1;
    return text_.substr(start + 1, end - start - 1);
}

void TextCursor::lineAndColumn(std::string_view text, size_t pos, int& line, int& column) {
    if (pos > text.size()) pos = text.size();
    line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < pos; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    column = int(pos - lineStart) + 1;
}

}  // namespace zr::usd::text
