#include "kesto_sdk/formats/KsaLexer.h"

#include <algorithm>

namespace zr::kesto_sdk::impl {

namespace {

// Only ASCII 0x21-0x7E is visible; everything else (tab, line breaks, bytes from 0x7F up) is a
// blank that separates tokens.
bool isBlank(uint8_t c) { return c == ' ' || c < 0x20 || c > 0x7E; }
bool isLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Signs, fractions, hex digits, "inf", "nan" and the suffix "u" stay inside one number.
bool isNumberChar(uint8_t c) {
    if (isDigit(c) || c == '+' || c == '-' || c == '.') return true;
    if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) return true;
    switch (c) {
        case 'I': case 'N': case 'U': case 'i': case 'n': case 'u': return true;
        default: return false;
    }
}

bool isListPunctuation(uint8_t c) {
    switch (c) {
        case '(': case ')': case ',': case '[': case ']': case '{': case '}': return true;
        default: return false;
    }
}

KsaTokenKind singleCharKind(uint8_t c) {
    switch (c) {
        case '\'': return KsaTokenKind::Quote;
        case '*': return KsaTokenKind::Star;
        case '+': return KsaTokenKind::Plus;
        case ',': return KsaTokenKind::Comma;
        case '.': return KsaTokenKind::Dot;
        case '/': return KsaTokenKind::Slash;
        case ':': return KsaTokenKind::Colon;
        case ';': return KsaTokenKind::Semicolon;
        case '=': return KsaTokenKind::Equals;
        case '\\': return KsaTokenKind::Backslash;
        case '|': return KsaTokenKind::Pipe;
        default: return KsaTokenKind::Error;
    }
}

// The text of a single-character token, made once per character: punctuation is most of the
// tokens of a scene. Never destroyed.
const String& singleCharText(uint8_t c) {
    static const String* const texts = [] {
        auto* made = new String[128];
        for (int i = 1; i < 128; ++i) {
            const char one = char(i);
            if (singleCharKind(uint8_t(i)) != KsaTokenKind::Error) made[i] = String(&one, 1);
        }
        return made;
    }();
    return texts[c & 0x7F];
}

bool equalsNoCase(const ds::Vector<char>& text, const char* word) {
    uint64_t i = 0;
    for (; word[i]; ++i) {
        if (i >= text.size) return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return i == text.size;
}

String textOf(const ds::Vector<char>& text) { return String(text.data, text.size); }

}  // namespace

template <class Accept>
void Lexer::takeRun(Accept accept) {
    while (accept(peek)) {
        // `peek` was fetched from the window (it is the byte before m_at): it and the accepted
        // bytes after it are consumed together. Only the first may follow a line break.
        if (!m_at || m_at[-1] != peek) {
            m_text.push_back(char(next()));
            continue;
        }
        const uint8_t* start = m_at - 1;
        const uint8_t* end = m_at;
        while (end < m_end && accept(*end)) ++end;
        for (const uint8_t* p = start; p != end; ++p) m_text.push_back(char(*p));
        advancePosition();
        const int64_t rest = end - m_at;
        count += rest;
        column = rest > int64_t(INT32_MAX - column) ? INT32_MAX : int32_t(column + rest);
        cur = end[-1];
        m_at = end;
        peek = fetch();
    }
}

KsaToken Lexer::endInside(const char* what) const {
    return make(KsaTokenKind::End, String::format("UNEXPECTED EOF while parsing %s", what));
}

KsaToken Lexer::listError(const char* list) const {
    return make(KsaTokenKind::Error, String::format("INVALID %s LIST TOKEN (%d,%d): '%c'", list, line, column, peek));
}

KsaToken Lexer::nextToken() {
    while (peek != kEnd && isBlank(peek)) next();
    if (peek == kEnd) return make(KsaTokenKind::End, String("EOF"));
    m_text.size = 0;  // keeps the storage for the next token
    const uint8_t c = peek;
    switch (c) {
        case '"': return readString();
        case '#': return readComment();
        case '(': return readList('(', ')', "PAREN", "PARENS");
        case '{': return readList('{', '}', "BRACE", "BRACES");
        case '[': return readBrackets();
        default: break;
    }
    const KsaTokenKind single = singleCharKind(c);
    if (single != KsaTokenKind::Error) {
        // The token keeps the position recorded before its character is consumed.
        KsaToken token{single, singleCharText(c), line, column, emptyTokenText()};
        next();
        return token;
    }
    if (isLetter(c) || c == '_') return readIdentifier();
    if (c == '-' || isDigit(c)) return readNumber();
    return make(KsaTokenKind::Error, String::format("INVALID TOKEN (%d,%d): '%c'", line, column, c));
}

KsaToken Lexer::readComment() {
    while (peek != '\r' && peek != '\n' && peek != kEnd) m_text.push_back(char(next()));
    return make(KsaTokenKind::Comment, textOf(m_text));
}

KsaToken Lexer::readIdentifier() {
    takeRun([](uint8_t c) { return isLetter(c) || isDigit(c) || c == '_'; });
    KsaTokenKind kind = KsaTokenKind::Identifier;
    if (equalsNoCase(m_text, "true")) kind = KsaTokenKind::True;
    if (equalsNoCase(m_text, "false")) kind = KsaTokenKind::False;
    if (equalsNoCase(m_text, "null")) kind = KsaTokenKind::Null;
    if (kind == KsaTokenKind::Identifier) return make(kind, textOf(m_text));
    // A node or input may be named so: the reader takes the word as written where a name stands.
    KsaToken token = make(kind, String(kind == KsaTokenKind::True    ? "true"
                                       : kind == KsaTokenKind::False ? "false"
                                                                     : "null"));
    token.word = textOf(m_text);
    return token;
}

KsaToken Lexer::readNumber() {
    m_text.push_back(char(next()));
    takeRun(isNumberChar);
    bool real = false;
    for (uint64_t i = 1; i < m_text.size; ++i) {
        switch (m_text[i]) {
            case '.': case 'f': case 'F': case 'n': case 'N': case 'a': case 'A': case 'i': case 'I':
                real = true;
                break;
            default: break;
        }
    }
    return make(real ? KsaTokenKind::Real : KsaTokenKind::Integer, textOf(m_text));
}

KsaToken Lexer::readString() {
    m_text.push_back(char(next()));  // the opening quote
    // The closing quote is looked for before each character, so that "" is the empty text.
    while (peek != '"') {
        if (peek == kEnd) return endInside("STRING");
        const char c = char(next());
        m_text.push_back(c);
        if (c == '\\' && (peek == '"' || peek == '\\')) m_text.push_back(char(next()));
    }
    m_text.push_back(char(next()));  // the closing quote
    return make(KsaTokenKind::String, textOf(m_text));
}

// Brace and paren lists: the items separated by single spaces between the outer brackets;
// inner lists lose their brackets.
KsaToken Lexer::readList(char open, char close, const char* listName, const char* endName) {
    int64_t depth = 0;
    do {
        if (peek == kEnd) return endInside(endName);
        const bool separator = isBlank(peek) || isListPunctuation(peek);
        if (!separator && !isNumberChar(peek)) return listError(listName);
        if (!m_text.empty() && peek == uint8_t(open)) {
            next();
            ++depth;
        } else if (depth > 0 && peek == uint8_t(close)) {
            next();
            --depth;
        } else if (peek == uint8_t(open) || peek == uint8_t(close)) {
            m_text.push_back(char(next()));
        } else if (separator) {
            if (isBlank(peek)) {
                while (peek != kEnd && isBlank(peek)) next();
            } else {
                next();
            }
            const char last = m_text.empty() ? '\0' : m_text.back();
            const bool lastBlank = isBlank(uint8_t(last)) || last == open;
            if (!lastBlank && peek != uint8_t(close)) m_text.push_back(' ');
        } else {
            takeRun(isNumberChar);  // a number: no bracket or blank among its characters
        }
    } while (depth > 0 || peek != uint8_t(close));
    m_text.push_back(char(next()));
    return make(open == '{' ? KsaTokenKind::BraceList : KsaTokenKind::ParenList, textOf(m_text));
}

KsaToken Lexer::readBrackets() {
    do {
        if (peek == kEnd) return endInside("BRACKETS");
        if (!isBlank(peek) && peek != '[' && peek != ']' && peek != '*' && !isDigit(peek)) return listError("BRACKET");
        m_text.push_back(char(next()));
    } while (peek != ']');
    m_text.push_back(char(next()));
    return make(KsaTokenKind::BracketList, textOf(m_text));
}

// ---- Sources ----

namespace {
constexpr uint64_t kFileBlock = 64 * 1024;
}

FileLexer::FileLexer(File file) : m_file(std::move(file)) {
    m_size = m_file.len();
    m_start = m_file.pos();
    peek = fetch();
}

bool FileLexer::refill() {
    const uint64_t at = m_file.pos();
    const uint64_t left = m_size > at ? m_size - at : 0;
    if (left == 0) return false;
    m_block.resize(std::min(left, kFileBlock), false, 0);
    if (!m_file.read(m_block, Compression::None)) return false;
    m_at = m_block.data;
    m_end = m_block.data + m_block.size;
    return m_at != m_end;
}

uint64_t FileLexer::pos() const { return m_start + uint64_t(count); }

StringLexer::StringLexer(String text) : m_text(std::move(text)) { peek = fetch(); }

bool StringLexer::refill() {
    if (m_handed) return false;
    m_handed = true;
    // The empty text gives its terminating NUL, which is a blank.
    m_at = reinterpret_cast<const uint8_t*>(m_text.buf());
    m_end = m_at + (m_text.isEmpty() ? 1 : m_text.len());
    return true;
}

}  // namespace zr::kesto_sdk::impl
