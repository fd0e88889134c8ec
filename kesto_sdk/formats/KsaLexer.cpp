#include "kesto_sdk/formats/KsaLexer.h"

#include <algorithm>
#include <cstring>

namespace zr::kesto_sdk::impl {

namespace {

// The classes of a byte, from one table: the lexer asks them of every byte it reads.
enum ByteClass : uint8_t { kBlank = 1, kLetter = 2, kDigit = 4, kNameChar = 8, kNumberChar = 16 };

// What the first byte of a token starts: the lexer branches once on it.
enum class TokenStart : uint8_t { Invalid, Name, Number, Single, String, Comment, Paren, Brace, Bracket };

constexpr uint8_t classOf(unsigned c) {
    uint8_t bits = 0;
    // Only ASCII 0x21-0x7E is visible; everything else (tab, line breaks, bytes from 0x7F up) is
    // a blank that separates tokens. A zero byte is none: no scene text holds one outside a
    // string, so one there is damage (a file cut short and zero-filled), not a blank.
    if (c == ' ' || (c < 0x20 && c != 0) || c > 0x7E) bits |= kBlank;
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    if (letter) bits |= kLetter;
    if (digit) bits |= kDigit;
    if (letter || digit || c == '_') bits |= kNameChar;
    // Signs, fractions, hex digits, "inf", "nan" and the suffix "u" stay inside one number.
    const bool hexLetter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    const bool wordLetter = c == 'I' || c == 'N' || c == 'U' || c == 'i' || c == 'n' || c == 'u';
    if (digit || c == '+' || c == '-' || c == '.' || hexLetter || wordLetter) bits |= kNumberChar;
    return bits;
}

constexpr KsaTokenKind singleCharKind(unsigned c) {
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

constexpr TokenStart startOf(unsigned c) {
    switch (c) {
        case '"': return TokenStart::String;
        case '#': return TokenStart::Comment;
        case '(': return TokenStart::Paren;
        case '{': return TokenStart::Brace;
        case '[': return TokenStart::Bracket;
        default: break;
    }
    if (singleCharKind(c) != KsaTokenKind::Error) return TokenStart::Single;
    if ((classOf(c) & kLetter) || c == '_') return TokenStart::Name;
    if (c == '-' || (classOf(c) & kDigit)) return TokenStart::Number;
    return TokenStart::Invalid;
}

struct ByteClasses {
    uint8_t bits[256];
    TokenStart starts[256];
    KsaTokenKind singles[256];
    constexpr ByteClasses() : bits(), starts(), singles() {
        for (unsigned c = 0; c < 256; ++c) {
            bits[c] = classOf(c);
            starts[c] = startOf(c);
            singles[c] = singleCharKind(c);
        }
    }
};
constexpr ByteClasses kByteClasses;

bool isBlank(uint8_t c) { return kByteClasses.bits[c] & kBlank; }
bool isDigit(uint8_t c) { return kByteClasses.bits[c] & kDigit; }
bool isNameChar(uint8_t c) { return kByteClasses.bits[c] & kNameChar; }
bool isNumberChar(uint8_t c) { return kByteClasses.bits[c] & kNumberChar; }

bool isListPunctuation(uint8_t c) {
    switch (c) {
        case '(': case ')': case ',': case '[': case ']': case '{': case '}': return true;
        default: return false;
    }
}

// The end of a run of bytes that `accept`, from `p`.
template <class Accept>
const uint8_t* runEnd(const uint8_t* p, const uint8_t* end, Accept accept) {
    while (p < end && accept(*p)) ++p;
    return p;
}

// A list already in its normal form ("(1 0 -2.5)": numbers between single spaces, nothing
// nested) is its own text. Answers the byte after its closing bracket, or null when the list
// must be rewritten (or is broken, which the rewriting reports).
const uint8_t* normalListEnd(const uint8_t* open, const uint8_t* end, char close) {
    const uint8_t* p = open + 1;
    if (p < end && *p == ' ') return nullptr;
    for (; p < end; ++p) {
        const uint8_t c = *p;
        if (c == uint8_t(close)) return p + 1;
        if (c == ' ') {
            if (p + 1 >= end || p[1] == ' ' || p[1] == uint8_t(close)) return nullptr;
        } else if (!isNumberChar(c)) {
            return nullptr;
        }
    }
    return nullptr;
}

// A byte as a message shows it: the zero byte, which would end the message, by its escape.
std::string shownByte(uint8_t c) { return c ? std::string(1, char(c)) : std::string("\\0"); }

}  // namespace

void Lexer::setSource(const uint8_t* begin, const uint8_t* end) {
    // The byte 255 ends the input.
    const void* stop = begin == end ? nullptr : std::memchr(begin, 0xFF, size_t(end - begin));
    m_begin = m_at = begin;
    m_end = stop ? static_cast<const uint8_t*>(stop) : end;
    m_linesTo = 0;
    m_lines = 0;
    m_lastBreak = m_previousBreak = -1;
}

void Lexer::noteBreak(int64_t at) {
    ++m_lines;
    m_previousBreak = m_lastBreak;
    m_lastBreak = at;
}

void Lexer::countBreaks(int64_t to) {
    while (m_linesTo < to) {
        const void* found = std::memchr(m_begin + m_linesTo, '\n', size_t(to - m_linesTo));
        if (!found) {
            m_linesTo = to;
            return;
        }
        noteBreak(static_cast<const uint8_t*>(found) - m_begin);
        m_linesTo = m_lastBreak + 1;
    }
}

void Lexer::skipBlanks() {
    // Scene text aligns its values with runs of spaces: those go eight at a time.
    constexpr uint64_t kEightSpaces = 0x2020202020202020ull;
    for (uint64_t word = 0; m_end - m_at >= 8; m_at += 8) {
        std::memcpy(&word, m_at, 8);
        if (word != kEightSpaces) break;
    }
    while (m_at < m_end && isBlank(*m_at)) {
        if (*m_at == '\n') noteBreak(m_at - m_begin);
        ++m_at;
    }
    m_linesTo = std::max<int64_t>(m_linesTo, m_at - m_begin);
}

void Lexer::countBreaksSoFar() { countBreaks(int64_t(m_at - m_begin) - 1); }

// Every token asks for its position: kept inline with the scanning.
[[gnu::always_inline]] inline void Lexer::position(int32_t& line, int32_t& column) {
    // The byte consumed last is at `last`: breaks before it count, itself not.
    const int64_t last = int64_t(m_at - m_begin) - 1;
    // A break at `last` itself was counted when the blanks were skipped.
    const bool onBreak = last >= 0 && m_lastBreak == last;
    // Saturating, so that a file of billions of lines stays defined behaviour.
    line = int32_t(std::min<int64_t>(onBreak ? m_lines : m_lines + 1, INT32_MAX));
    column = int32_t(std::min<int64_t>(last - (onBreak ? m_previousBreak : m_lastBreak), INT32_MAX));
}

[[gnu::always_inline]] inline void Lexer::set(KsaTokenView& out, KsaTokenKind kind, std::string_view text) {
    out.kind = kind;
    out.text = text;
    position(out.line, out.column);
    out.word = std::string_view();
    if (out.storage) out.storage.reset();
}

KsaTokenView Lexer::make(KsaTokenKind kind, std::string_view text) {
    KsaTokenView token;
    set(token, kind, text);
    return token;
}

KsaTokenView Lexer::makeStored(KsaTokenKind kind, std::string text) {
    auto storage = std::make_shared<const std::string>(std::move(text));
    KsaTokenView token = make(kind, *storage);
    token.storage = std::move(storage);
    return token;
}

KsaTokenView Lexer::endInside(const char* what) {
    countBreaksSoFar();
    return makeStored(KsaTokenKind::End, String::format("UNEXPECTED EOF while parsing %s", what).buf());
}

KsaTokenView Lexer::listError(const char* list) {
    countBreaksSoFar();
    int32_t line = 0, column = 0;
    position(line, column);
    const std::string found = shownByte(*m_at);
    return makeStored(KsaTokenKind::Error,
                      String::format("INVALID %s LIST TOKEN (%d,%d): '%s'", list, line, column, found.c_str()).buf());
}

KsaTokenView Lexer::nextView() {
    KsaTokenView token;
    next(token);
    return token;
}

void Lexer::next(KsaTokenView& out) {
    // Most tokens of a path follow the one before without a blank. The bytes since the last
    // counted break then belong to tokens that hold none, so nothing waits to be counted.
    if (m_at == m_end || isBlank(*m_at)) skipBlanks();
    if (m_at == m_end) return set(out, KsaTokenKind::End, "EOF");
    const uint8_t c = *m_at;
    switch (kByteClasses.starts[c]) {
        case TokenStart::Single:
            // The token keeps the position recorded before its character is consumed.
            set(out, kByteClasses.singles[c], std::string_view(reinterpret_cast<const char*>(m_at), 1));
            ++m_at;
            return;
        case TokenStart::Name: return readIdentifier(out);
        case TokenStart::Number: return readNumber(out);
        case TokenStart::String: out = readString(); return;
        case TokenStart::Comment: out = readComment(); return;
        case TokenStart::Paren: out = readList('(', ')', "PAREN", "PARENS"); return;
        case TokenStart::Brace: out = readList('{', '}', "BRACE", "BRACES"); return;
        case TokenStart::Bracket: out = readBrackets(); return;
        case TokenStart::Invalid: break;
    }
    int32_t line = 0, column = 0;
    position(line, column);
    out = makeStored(KsaTokenKind::Error,
                     String::format("INVALID TOKEN (%d,%d): '%s'", line, column, shownByte(c).c_str()).buf());
}

KsaToken Lexer::nextToken() {
    const KsaTokenView token = nextView();
    return KsaToken{token.kind, ::zr::impl::textOf(token.text), token.line, token.column, ::zr::impl::textOf(token.word)};
}

namespace {
std::string_view textBetween(const uint8_t* first, const uint8_t* last) {
    return std::string_view(reinterpret_cast<const char*>(first), size_t(last - first));
}
// The text up to its first NUL, as a String of it would hold.
std::string_view upToNul(std::string_view text) {
    const size_t nul = text.find('\0');
    return nul == std::string_view::npos ? text : text.substr(0, nul);
}
}  // namespace

KsaTokenView Lexer::readComment() {
    const uint8_t* start = m_at;
    // A zero byte ends the comment: the next token reports it.
    while (m_at < m_end && *m_at != '\r' && *m_at != '\n' && *m_at != 0) ++m_at;
    return make(KsaTokenKind::Comment, textBetween(start, m_at));
}

void Lexer::readIdentifier(KsaTokenView& out) {
    const uint8_t* start = m_at;
    m_at = runEnd(m_at, m_end, isNameChar);
    const std::string_view text = textBetween(start, m_at);
    const bool maybeWord = (text.size() == 4 || text.size() == 5) && ((*start | 0x20) == 't' || (*start | 0x20) == 'f' ||
                                                                     (*start | 0x20) == 'n');
    const KsaTokenKind kind = !maybeWord                    ? KsaTokenKind::Identifier
                              : isWordNoCase(text, "true")  ? KsaTokenKind::True
                              : isWordNoCase(text, "false") ? KsaTokenKind::False
                              : isWordNoCase(text, "null")  ? KsaTokenKind::Null
                                                            : KsaTokenKind::Identifier;
    if (kind == KsaTokenKind::Identifier) return set(out, kind, text);
    // A node or input may be named so: the reader takes the word as written where a name stands.
    set(out, kind, kind == KsaTokenKind::True    ? "true"
                   : kind == KsaTokenKind::False ? "false"
                                                 : "null");
    out.word = text;
}

void Lexer::readNumber(KsaTokenView& out) {
    const uint8_t* start = m_at;
    m_at = runEnd(m_at + 1, m_end, isNumberChar);
    bool real = false;
    for (const uint8_t* p = start + 1; p < m_at && !real; ++p) {
        switch (*p) {
            case '.': case 'f': case 'F': case 'n': case 'N': case 'a': case 'A': case 'i': case 'I':
                real = true;
                break;
            default: break;
        }
    }
    set(out, real ? KsaTokenKind::Real : KsaTokenKind::Integer, textBetween(start, m_at));
}

KsaTokenView Lexer::readString() {
    const uint8_t* start = m_at++;  // the opening quote
    // The closing quote is looked for before each character, so that "" is the empty text.
    while (m_at < m_end && *m_at != '"') {
        const uint8_t c = *m_at++;
        if (c == '\\' && m_at < m_end && (*m_at == '"' || *m_at == '\\')) ++m_at;
    }
    if (m_at == m_end) return endInside("STRING");
    ++m_at;  // the closing quote
    countBreaksSoFar();
    return make(KsaTokenKind::String, upToNul(textBetween(start, m_at)));
}

// Brace and paren lists: the items separated by single spaces between the outer brackets;
// inner lists lose their brackets.
KsaTokenView Lexer::readList(char open, char close, const char* listName, const char* endName) {
    const KsaTokenKind kind = open == '{' ? KsaTokenKind::BraceList : KsaTokenKind::ParenList;
    if (const uint8_t* end = normalListEnd(m_at, m_end, close)) {
        const uint8_t* start = m_at;
        m_at = end;
        return make(kind, textBetween(start, end));
    }
    m_text.clear();
    const auto peekIs = [this](char c) { return m_at < m_end && *m_at == uint8_t(c); };
    int64_t depth = 0;
    do {
        if (m_at == m_end) return endInside(endName);
        const uint8_t peek = *m_at;
        const bool separator = isBlank(peek) || isListPunctuation(peek);
        if (!separator && !isNumberChar(peek)) return listError(listName);
        if (!m_text.empty() && peek == uint8_t(open)) {
            ++m_at;
            ++depth;
        } else if (depth > 0 && peek == uint8_t(close)) {
            ++m_at;
            --depth;
        } else if (peek == uint8_t(open) || peek == uint8_t(close)) {
            m_text.push_back(char(*m_at++));
        } else if (separator) {
            if (isBlank(peek)) {
                while (m_at < m_end && isBlank(*m_at)) ++m_at;
            } else {
                ++m_at;
            }
            const char last = m_text.empty() ? '\0' : m_text.back();
            const bool lastBlank = isBlank(uint8_t(last)) || last == open;
            if (!lastBlank && !peekIs(close)) m_text.push_back(' ');
        } else {
            // A number: no bracket or blank among its characters.
            const uint8_t* start = m_at;
            m_at = runEnd(m_at, m_end, isNumberChar);
            m_text.append(reinterpret_cast<const char*>(start), size_t(m_at - start));
        }
    } while (depth > 0 || !peekIs(close));
    m_text.push_back(char(*m_at++));
    countBreaksSoFar();
    return makeStored(kind, std::move(m_text));
}

KsaTokenView Lexer::readBrackets() {
    const uint8_t* start = m_at;
    do {
        if (m_at == m_end) return endInside("BRACKETS");
        const uint8_t peek = *m_at;
        if (!isBlank(peek) && peek != '[' && peek != ']' && peek != '*' && !isDigit(peek)) return listError("BRACKET");
        ++m_at;
    } while (m_at == m_end || *m_at != ']');
    ++m_at;
    countBreaksSoFar();
    return make(KsaTokenKind::BracketList, textBetween(start, m_at));
}

// ---- Sources ----

namespace {
constexpr uint64_t kFileBlock = 64 * 1024;
}

FileLexer::FileLexer(File file) : m_file(std::move(file)) {
    m_size = m_file.len();
    m_start = m_file.pos();
    // Read in blocks: a block that cannot be read ends the source there.
    const uint64_t left = m_size > m_start ? m_size - m_start : 0;
    m_bytes.reserve(left);
    ds::Vector<unsigned char> block;
    while (m_file.pos() < m_size) {
        block.resize(std::min(m_size - m_file.pos(), kFileBlock), false, 0);
        if (!m_file.read(block, Compression::None) || block.size == 0) break;
        m_bytes.insert(m_bytes.end(), block.data, block.data + block.size);
    }
    setSource(m_bytes.data(), m_bytes.data() + m_bytes.size());
}

uint64_t FileLexer::pos() const { return m_start + consumed(); }

StringLexer::StringLexer(String text) : m_text(std::move(text)) {
    static const uint8_t none = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(m_text.buf());
    if (m_text.isEmpty())
        setSource(&none, &none);
    else
        setSource(bytes, bytes + m_text.len());
}

}  // namespace zr::kesto_sdk::impl
