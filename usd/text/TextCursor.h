#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The lexical level of USDA text: blanks and comments, identifiers, numbers, strings, asset
// paths and path literals, read from a cursor over the whole text. Every failure throws a
// TextFailure with the byte position where it was found; the reader turns it into one
// positioned error. Nothing here allocates more than the text it reads.

namespace zr::usd::text {

/// The first error of a read: where (a byte offset into the text) and what.
struct TextFailure {
    size_t pos = 0;
    std::string message;
};

/// A number as written: its text and whether it has the form of an integer.
struct NumberText {
    std::string_view text;
    bool integer = false;
    size_t pos = 0;
};

class TextCursor {
public:
    explicit TextCursor(std::string_view text) : text_(text) {}

    std::string_view text() const { return text_; }
    size_t pos() const { return pos_; }
    void setPos(size_t pos) { pos_ = pos; }
    bool atEnd() const { return pos_ >= text_.size(); }
    /// The byte at the cursor; NUL at the end.
    char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
    char peekAt(size_t ahead) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }

    [[noreturn]] void fail(size_t pos, std::string message) const;
    [[noreturn]] void fail(std::string message) const { fail(pos_, std::move(message)); }

    /// Skips blanks, line breaks and comments ("#" and "//" to the end of the line, "/* */").
    void skipSpace() {
        // Most calls stand before a token already: those return here, without a call.
        if (pos_ < text_.size() && !mayStartSpace(text_[pos_])) return;
        skipSpaceFrom();
    }
    /// Skips blanks and comments on the current line only; true when a line break, a ';' or
    /// the end follows (the break itself is not consumed).
    bool skipSpaceOnLine();

    /// After skipSpace(): true, consuming it, when `c` is next.
    bool accept(char c) {
        if (peek() != c) return false;
        ++pos_;
        return true;
    }
    /// After skipSpace(): consumes `c`, or fails with "Expected <what>".
    void expect(char c, const char* what) {
        if (peek() != c) failExpected(what);
        ++pos_;
    }

    /// After skipSpace(): the identifier at the cursor, consumed; empty when none starts here.
    std::string_view identifier();
    /// The identifier at the cursor without consuming it (after skipSpace()).
    std::string_view peekIdentifier();
    /// After skipSpace(): a name of identifiers joined by ':' (property names); empty when none.
    std::string_view namespacedName();
    /// After skipSpace(): a type or schema name: identifiers joined by '.'; empty when none.
    std::string_view dottedName();

    /// After skipSpace(): a number ("1", "-2.5e3", ".5", "inf", "-inf", "nan"), or fails.
    NumberText number();
    /// True when a number starts at the cursor.
    bool atNumber() const;

    /// After skipSpace(): a string literal ('..', "..", '''..''', """.."""), decoded.
    std::string string();
    /// The same for a one-line literal without escapes: true with its text (a view of the
    /// layer's), the cursor after it; false, nothing read, for any other literal.
    bool plainString(std::string_view& out);
    bool atString() const { return peek() == '"' || peek() == '\''; }
    /// After skipSpace(): an asset path (@..@ or @@@..@@@), as written.
    std::string asset();
    /// After skipSpace(): a path literal <...>, its text (may be empty).
    std::string_view pathText();

    /// The 1-based line and byte column of `pos`.
    static void lineAndColumn(std::string_view text, size_t pos, int& line, int& column);

private:
    // True for the bytes that may start blanks or a comment (and for the control bytes).
    static bool mayStartSpace(char c) { return static_cast<unsigned char>(c) <= ' ' || c == '#' || c == '/'; }
    void skipSpaceFrom();
    [[noreturn]] void failExpected(const char* what) const;
    // Skips one comment at the cursor; false when none starts there. Sets `brokeLine` when
    // the comment spans a line break.
    bool skipComment(bool& brokeLine);

    std::string_view text_;
    size_t pos_ = 0;
};

}  // namespace zr::usd::text
