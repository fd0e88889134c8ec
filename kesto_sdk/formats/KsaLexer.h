#pragma once

// The character sources of the text scene reader and the lexer that turns their bytes into
// tokens. Lines count from 1 and change on LF only; columns count from 1. A token carries the
// position of the character consumed last when it was made: the character before it for
// one-character tokens, its own last character for the others.

#include <cstdint>
#include <string>
#include <vector>

#include "core/Api.h"
#include "core/platform/File.h"
#include "core/values/String.h"
#include "core/values/Vector.h"
#include "kesto_sdk/formats/KsaToken.h"

namespace zr::kesto_sdk::impl {

/// The tokenizer over a source held whole in memory. A 0xFF byte in the source ends the input
/// there; a zero byte outside a string is an invalid token, the damage of a file cut short.
class ZR_API Lexer {
public:
    Lexer() = default;
    Lexer(const Lexer&) = delete;
    Lexer& operator=(const Lexer&) = delete;
    virtual ~Lexer() = default;
    /// How far the source has been read, for progress; 0 when unknown.
    virtual uint64_t pos() const { return 0; }
    /// The total size of the source, for progress; 0 when unknown.
    virtual uint64_t size() const { return 0; }

    /// The next token, its texts pointing into the source; problems become tokens of kind End
    /// or Error whose text is the message.
    KsaTokenView nextView();
    /// nextView() into `out`, whose storage a plain token reuses: the reader's token ring.
    void next(KsaTokenView& out);
    /// The next token with texts of its own.
    KsaToken nextToken();

protected:
    /// The bytes to read, which the subclass keeps alive; they end at the first 0xFF byte.
    void setSource(const uint8_t* begin, const uint8_t* end);
    /// Bytes consumed.
    uint64_t consumed() const { return uint64_t(m_at - m_begin); }

private:
    KsaTokenView make(KsaTokenKind kind, std::string_view text);
    /// Makes `out` a token of `kind` over `text` in the source, at the byte consumed last.
    void set(KsaTokenView& out, KsaTokenKind kind, std::string_view text);
    /// A token whose text the lexer wrote.
    KsaTokenView makeStored(KsaTokenKind kind, std::string text);
    KsaTokenView endInside(const char* what);
    KsaTokenView listError(const char* list);
    KsaTokenView readList(char open, char close, const char* listName, const char* endName);
    KsaTokenView readBrackets();
    KsaTokenView readString();
    void readNumber(KsaTokenView& out);
    void readIdentifier(KsaTokenView& out);
    KsaTokenView readComment();
    /// The line and column of the byte before `m_at` (the one consumed last). Line breaks are
    /// counted as blanks are skipped; a token that may hold some (a string, a list to rewrite,
    /// an index) counts its own with countBreaksSoFar() first.
    void position(int32_t& line, int32_t& column);
    /// Counts the line break at index `at`.
    void noteBreak(int64_t at);
    /// Counts the line breaks from index m_linesTo to `to`.
    void countBreaks(int64_t to);
    /// Counts the line breaks before the byte consumed last.
    void countBreaksSoFar();
    /// Consumes blanks, counting their line breaks; next() calls it only when one comes.
    void skipBlanks();

    const uint8_t* m_begin = nullptr;
    const uint8_t* m_at = nullptr;  // the next byte to consume
    const uint8_t* m_end = nullptr;
    // Line breaks counted before the byte at index m_linesTo, and the indices of the last two
    // of them (-1: none).
    int64_t m_linesTo = 0;
    int64_t m_lines = 0;
    int64_t m_lastBreak = -1;
    int64_t m_previousBreak = -1;
    // The text of a list being normalised; reused between lists.
    std::string m_text;
};

/// Reads the rest of an open file, whatever its format.
class ZR_API FileLexer final : public Lexer {
public:
    explicit FileLexer(File file);
    uint64_t pos() const override;
    uint64_t size() const override { return m_size; }

private:
    File m_file;
    uint64_t m_size = 0;
    uint64_t m_start = 0;
    std::vector<uint8_t> m_bytes;
};

/// Reads a String.
class ZR_API StringLexer final : public Lexer {
public:
    explicit StringLexer(String text);

private:
    String m_text;
};

}  // namespace zr::kesto_sdk::impl
