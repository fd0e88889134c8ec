#pragma once

// The character sources of the text scene reader and the lexer that turns their characters
// into tokens. Lines count from 1 and change on LF only; columns count from 1; `line` and
// `column` are always those of `cur`, the character consumed last.

#include <cstdint>
#include <utility>

#include "core/Api.h"
#include "core/platform/File.h"
#include "core/values/String.h"
#include "core/values/Vector.h"
#include "kesto_sdk/formats/KsaToken.h"

namespace zr::kesto_sdk::impl {

/// A character source with its position, and the tokenizer over it. The byte 255 is the end
/// of input: `peek` holds it once the source is exhausted, and a 0xFF byte in the source ends
/// the input there.
class ZR_API Lexer {
public:
    static constexpr uint8_t kEnd = 255;

    virtual ~Lexer() = default;
    /// How far the source has been read, for progress; 0 when unknown.
    virtual uint64_t pos() const { return 0; }
    /// The total size of the source, for progress; 0 when unknown.
    virtual uint64_t size() const { return 0; }
    /// Consumes `peek` and returns it (the new `cur`).
    uint8_t next() {
        advancePosition();
        peek = cur == kEnd ? kEnd : fetch();
        return cur;
    }

    /// The next token; problems become tokens of kind End or Error whose text is the message.
    KsaToken nextToken();

    uint8_t cur = 0;
    uint8_t peek = kEnd;
    /// Characters consumed (64 bits: a file may pass 2 GiB).
    int64_t count = 0;
    int32_t line = 1;
    int32_t column = 0;

protected:
    /// Hands the lexer the next bytes of the source: sets [m_at, m_end) to them; false at the
    /// end of the source or when it cannot be read.
    virtual bool refill() = 0;
    /// The next byte of the source; kEnd at its end.
    uint8_t fetch() {
        if (m_at == m_end && !refill()) return kEnd;
        return *m_at++;
    }

    // The bytes of the source at hand, not yet fetched.
    const uint8_t* m_at = nullptr;
    const uint8_t* m_end = nullptr;

private:
    void advancePosition() {
        // Saturating, so that a file of billions of lines stays defined behaviour.
        if (cur == '\n') {
            if (line < INT32_MAX) ++line;
            column = 1;
        } else if (column < INT32_MAX) {
            ++column;
        }
        ++count;
        cur = peek;
    }

private:
    KsaToken make(KsaTokenKind kind, String text) const {
        return KsaToken{kind, std::move(text), line, column, emptyTokenText()};
    }
    KsaToken endInside(const char* what) const;
    KsaToken listError(const char* list) const;
    KsaToken readList(char open, char close, const char* listName, const char* endName);
    KsaToken readBrackets();
    KsaToken readString();
    KsaToken readNumber();
    KsaToken readIdentifier();
    KsaToken readComment();
    /// Consumes characters while `accept(peek)` holds, appending them to the token text; `accept`
    /// never holds for a line break or the end byte. The bytes at hand are taken in one step.
    template <class Accept>
    void takeRun(Accept accept);

    // The text of the token being read; reused between tokens.
    ds::Vector<char> m_text;
};

/// Reads an open file one byte at a time (in blocks underneath), whatever its format.
class ZR_API FileLexer final : public Lexer {
public:
    explicit FileLexer(File file);
    uint64_t pos() const override;
    uint64_t size() const override { return m_size; }

private:
    bool refill() override;

    File m_file;
    uint64_t m_size = 0;
    uint64_t m_start = 0;
    ds::Vector<unsigned char> m_block;
};

/// Reads a String; `count` is also the index of `peek` in the text.
class ZR_API StringLexer final : public Lexer {
public:
    explicit StringLexer(String text);

private:
    bool refill() override;

    String m_text;
    bool m_handed = false;
};

}  // namespace zr::kesto_sdk::impl
