#pragma once

// The tokens of the text scene form (".ksa"): what the lexer hands to the reader.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/values/String.h"
#include "core/values/internal/TextBuild.h"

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

/// Whether `text` and `word` are the same word in any ASCII case.
inline bool isWordNoCase(std::string_view text, const char* word) {
    size_t i = 0;
    for (; word[i]; ++i)
        if (i >= text.size() || ::zr::impl::foldAscii(text[i]) != ::zr::impl::foldAscii(word[i])) return false;
    return i == text.size();
}

/// One token as the reader takes it: its texts point into the source, or into `storage` for a
/// text the lexer rewrote (a normalised list, a message), so reading a token makes no String.
/// The texts stay valid while the lexer's source lives; a copy shares the storage.
struct KsaTokenView {
    KsaTokenKind kind = KsaTokenKind::End;
    /// Never holds a NUL byte: a text runs to its first one, as a String would.
    std::string_view text;
    int32_t line = 0;
    int32_t column = 0;
    /// For true, false and null: the word as written, for where it stands as a name.
    std::string_view word;
    std::shared_ptr<const std::string> storage;
};

/// One token with texts of its own, for holders that outlive the lexer's source.
struct KsaToken {
    KsaTokenKind kind = KsaTokenKind::End;
    String text;
    int32_t line = 0;
    int32_t column = 0;
    /// For true, false and null: the word as written.
    String word;
};

}  // namespace zr::kesto_sdk::impl
