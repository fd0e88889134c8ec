#pragma once

// The tokens of the text scene form (".ksa"): what the lexer hands to the reader.

#include <cstdint>

#include "core/values/String.h"

namespace zr::kesto_sdk::impl {

/// What a token is. The numbers are fixed; no token has a number that is not listed.
enum class KsaTokenKind : int32_t {
    End = 0,           ///< end of input, or end of input inside a token (text says which)
    Error = 1,         ///< a character that cannot start or continue a token (text is the message)
    Identifier = 2,    ///< a letter or "_", then letters, digits and "_"
    Integer = 3,       ///< a number without a real marker
    Real = 4,          ///< a number with a real marker (. f F n N a A i I)
    Comment = 5,       ///< "#" to the end of the line
    BraceList = 6,     ///< "{" ... "}", normalised
    ParenList = 7,     ///< "(" ... ")", normalised
    BracketList = 8,   ///< "[" ... "]" as written
    String = 9,        ///< '"' ... '"' as written, quotes and backslashes included
    Dot = 15,
    Comma = 16,
    Colon = 17,
    Semicolon = 18,
    Quote = 19,
    Slash = 21,
    Backslash = 22,
    Equals = 29,
    Plus = 30,
    Star = 32,
    Pipe = 33,
    True = 35,   ///< "true" in any case
    False = 36,  ///< "false" in any case
    Null = 37,   ///< "null" in any case
};

/// The empty text that tokens start with, shared: a token costs no allocation for a text it
/// leaves empty (a new String builds a body even for the empty text). Never destroyed.
inline const String& emptyTokenText() {
    static const String* const empty = new String();
    return *empty;
}

/// Whether `text`, the text of an identifier token (which holds no NUL), is `word` in any ASCII
/// case; no String is made for the word.
inline bool isWordNoCase(const String& text, const char* word) { return String::compareNoCase(text.buf(), word) == 0; }

/// One token: its kind, its text, and the line and column of the position recorded for it.
struct KsaToken {
    KsaTokenKind kind = KsaTokenKind::End;
    String text = emptyTokenText();
    int32_t line = 0;
    int32_t column = 0;
    /// For true, false and null: the word as written, for where it stands as a name.
    String word = emptyTokenText();

    /// Becomes `other`, which gets this token's texts: the texts change hands without being
    /// counted (a moved String is a copy).
    void takeFrom(KsaToken& other) {
        kind = other.kind;
        line = other.line;
        column = other.column;
        text.swap(other.text);
        word.swap(other.word);
    }
};

}  // namespace zr::kesto_sdk::impl
