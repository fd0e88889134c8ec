// Character classes, escapes, comment stripping, UTF-8 hygiene, word case, natural order,
// sequence numbers, identifiers and plurals of String texts.

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/values/String.h"
#include "core/values/internal/CodePointWalk.h"
#include "core/values/internal/TextBuild.h"

namespace zr {

using impl::compareByte;
using impl::compareBytes;
using impl::foldAscii;
using impl::textOf;

namespace {

const char kHexUpper[] = "0123456789ABCDEF";
const char kHexLower[] = "0123456789abcdef";

bool isIdentifierByte(char c) { return String::isLetter(c) || String::isDigit(c) || c == '_'; }
bool isLineBreak(char c) { return c == '\r' || c == '\n'; }

void appendHexEscape(std::string& out, unsigned char b) {
    out += '\\';
    out += 'x';
    out += kHexUpper[b >> 4];
    out += kHexUpper[b & 15];
}

// The text re-encoded by the code-point walk, the first code point mapped by `first`.
template <class Map>
String recodeWithFirst(const String& text, Map first) {
    return impl::mapCodePoints(text, [&first](uint32_t cp, uint64_t index) { return index ? cp : uint32_t(first(cp)); });
}

// True when casedWords would give `text` back as it is (the rules below, only tested): labels
// are cased at every undo record, and most are already in their case.
bool keepsCase(const String& text, bool raiseWords) {
    const uint64_t len = text.len();
    if (len == 0) return true;
    const char* p = text.buf();  // NUL-terminated: p[len] is readable
    if (String::isLower(p[0]) && String::isLower(p[1])) return false;
    for (uint64_t i = 1; i < len; ++i) {
        const char c = p[i];
        const char prev = p[i - 1];
        if (prev == ' ') {
            if (c == ' ' || (raiseWords && String::isLower(c))) return false;
        } else if (String::isLower(prev) && String::isUpper(c) && String::isLower(p[i + 1])) {
            return false;
        }
    }
    return true;
}

String casedWords(const String& text, bool raiseWords) {
    if (keepsCase(text, raiseWords)) return text;
    std::string out;
    out.reserve(text.len() + text.len() / 4);
    for (uint64_t i = 0; i < text.len(); ++i) {
        char c = text[i];
        char next = text[i + 1];
        if (i == 0) {
            out += String::isLower(c) && String::isLower(next) ? String::toUpper(c) : c;
            continue;
        }
        char prev = text[i - 1];
        if (prev == ' ') {
            if (c == ' ') continue;  // runs of spaces become one
            out += raiseWords && String::isLetter(c) ? String::toUpper(c) : c;
            continue;
        }
        // "fooBar" -> "foo Bar": a word boundary inside camel case.
        if (String::isLower(prev) && String::isUpper(c) && String::isLower(next)) out += ' ';
        out += c;
    }
    // A text already in that case keeps its body: no copy.
    if (out.size() == text.len() && (out.empty() || std::memcmp(out.data(), text.buf(), out.size()) == 0)) return text;
    return textOf(out);
}

// Natural order reads trailing numbers itself: it runs inside sorts, where an over-long digit
// run must simply wrap, not log a warning per comparison.
uint64_t sequenceNumber(const char* digits, uint64_t n) {
    uint64_t value = 0;
    for (uint64_t i = 0; i < n; ++i) value = value * 10 + uint64_t(digits[i] - '0');  // wraps mod 2^64
    return value;
}

// A name seen by natural order: blanks trimmed, split into a base and an optional trailing
// number.
struct NaturalKey {
    const char* text;
    uint64_t len;
    uint64_t baseLen;
    bool hasNumber;
    uint64_t number;

    NaturalKey(const char* p, uint64_t n) : text(p), len(n) {
        while (len && String::isWhitespace(*text)) ++text, --len;
        while (len && String::isWhitespace(text[len - 1])) --len;
        baseLen = len;
        while (baseLen && String::isDigit(text[baseLen - 1])) --baseLen;
        hasNumber = baseLen < len;
        number = sequenceNumber(text + baseLen, len - baseLen);
    }
};

// The keys are token sequences: the folded bytes of the base, then the trailing number as one
// token that orders by value among numbers and sits between '/' and '0' among bytes (where
// its digits would sort against a non-digit). Comparing such sequences is a total order, so
// natural order stays a strict weak order; ties between different spellings of one key
// ("file02", "FILE2") fall back to the texts ignoring case.
int compareNaturalKeys(const NaturalKey& a, const NaturalKey& b) {
    uint64_t common = a.baseLen < b.baseLen ? a.baseLen : b.baseLen;
    for (uint64_t i = 0; i < common; ++i)
        if (int order = compareByte(a.text[i], b.text[i], true)) return order;
    // At most one side still has base bytes here.
    auto numberAgainstByte = [](char c) { return static_cast<signed char>(c) >= '0' ? -1 : 1; };
    if (a.baseLen > common) return b.hasNumber ? -numberAgainstByte(foldAscii(a.text[common])) : 1;
    if (b.baseLen > common) return a.hasNumber ? numberAgainstByte(foldAscii(b.text[common])) : -1;
    if (a.hasNumber != b.hasNumber) return a.hasNumber ? 1 : -1;  // the bare name first
    if (a.number != b.number) return a.number < b.number ? -1 : 1;
    return 0;
}

int compareNaturalBytes(const char* a, uint64_t aLen, const char* b, uint64_t bLen) {
    NaturalKey x(a, aLen), y(b, bLen);
    if (int order = compareNaturalKeys(x, y)) return order;
    return compareBytes(x.text, x.len, y.text, y.len, true);
}

}  // namespace

// ---- Character classes ----

bool String::isLower(unsigned int codePoint) { return toLower(codePoint) == codePoint; }
bool String::isUpper(unsigned int codePoint) { return toUpper(codePoint) == codePoint; }

unsigned char String::toHexDigit(char c) {
    if (isDigit(c)) return static_cast<unsigned char>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned char>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned char>(c - 'A' + 10);
    return 0;
}

String String::toHex(unsigned char b) {
    const char digits[2] = {kHexLower[b >> 4], kHexLower[b & 15]};
    return String(digits, 2);
}

// ---- Escapes ----

String String::escape() const {
    std::string out;
    out.reserve(len() * 2);
    for (uint64_t i = 0; i < len(); ++i) {
        char c = buf()[i];
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return textOf(out);
}

String String::unescape() const {
    std::string out;
    out.reserve(len());
    for (uint64_t i = 0; i < len(); ++i) {
        char c = buf()[i];
        char next = (*this)[i + 1];
        if (c == '\\' && (next == '\\' || next == '"')) {
            out += next;
            ++i;
        } else {
            out += c;
        }
    }
    return textOf(out);
}

String String::escapeHex(bool nonPrintable, bool /*unused*/) const {
    std::string out;
    out.reserve(len() * 4);
    for (uint64_t i = 0; i < len(); ++i) {
        char c = buf()[i];
        bool special = c == '\n' || c == '\r' || c == '"' || c == '\\';
        if (special || (nonPrintable && !isPrintable(c)))
            appendHexEscape(out, static_cast<unsigned char>(c));
        else
            out += c;
    }
    return textOf(out);
}

String String::unescapeHex() const {
    std::string out;
    out.reserve(len());
    for (uint64_t i = 0; i < len();) {
        char c = buf()[i];
        if (c == '\\' && (*this)[i + 1] == 'x') {
            char hi = (*this)[i + 2], lo = (*this)[i + 3];
            if (isHexDigit(hi) && isHexDigit(lo)) {
                out += static_cast<char>(toHexDigit(hi) * 16 + toHexDigit(lo));
                i += 4;
            } else {
                out += 'X';  // a malformed escape stays visible; the 'x' is copied next
                i += 1;
            }
            continue;
        }
        out += c;
        ++i;
    }
    return textOf(out);  // a decoded 0 ends the text
}

// ---- Comments ----

// JSON with comments. Inside a double-quoted part `\"` and `\\` are escapes, raw line breaks
// become the two characters '\' 'n', other control bytes a space; UTF-8 is copied unchanged.
String String::stripComments() const {
    const char* s = buf();
    const uint64_t n = len();
    std::string out;
    out.reserve(n);
    // Runs of plain bytes are copied whole: only quotes and slashes outside strings, and quotes,
    // backslashes and control bytes inside them, need a look.
    const auto plainOutside = [](char c) { return c != '"' && c != '/'; };
    const auto plainInside = [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return c != '"' && c != '\\' && b >= 0x20 && b != 0x7F;
    };
    const auto copyRun = [&](uint64_t& i, auto plain) {
        const uint64_t start = i;
        while (i < n && plain(s[i])) ++i;
        out.append(s + start, i - start);
    };
    for (uint64_t i = 0; i < n;) {
        copyRun(i, plainOutside);
        if (i == n) break;
        if (s[i] == '"') {
            out += s[i++];
            while (i < n) {
                copyRun(i, plainInside);
                if (i == n) break;
                const char c = s[i];
                if (c == '"') {
                    out += s[i++];
                    break;
                }
                if (isLineBreak(c)) {
                    out += "\\n";
                    i += (c == '\r' && i + 1 < n && s[i + 1] == '\n') ? 2 : 1;
                    continue;
                }
                if (c == '\\' && i + 1 < n && (s[i + 1] == '"' || s[i + 1] == '\\')) {
                    out.append(s + i, 2);
                    i += 2;
                    continue;
                }
                out += c == '\\' ? c : ' ';  // a lone backslash stays; other control bytes become blanks
                ++i;
            }
        } else if (i + 1 < n && s[i + 1] == '/') {
            while (i < n && !isLineBreak(s[i])) ++i;  // the line break stays
        } else if (i + 1 < n && s[i + 1] == '*') {
            // The '*' that opens may also close: "/*/" is a whole comment.
            const char* close = nullptr;
            for (uint64_t k = i + 1; k + 1 < n && !close; ++k)
                if (s[k] == '*' && s[k + 1] == '/') close = s + k;
            i = close ? uint64_t(close - s) + 2 : n;
        } else {
            out += s[i++];  // a slash of the text
        }
    }
    return textOf(out);
}

// ---- UTF-8 ----

String String::reverse(bool asciiOnly) const {
    if (asciiOnly) return textOf(std::string(std::make_reverse_iterator(buf() + len()),
                                             std::make_reverse_iterator(buf())));
    std::string forward;
    std::vector<uint8_t> sizes;
    forward.reserve(len());
    impl::CodePointWalk walk(*this);
    while (walk.next()) {
        forward.append(walk.utf8(), uint64_t(walk.utf8Len()));
        sizes.push_back(uint8_t(walk.utf8Len()));
    }
    std::string out;
    out.reserve(forward.size());
    uint64_t end = forward.size();
    for (auto it = sizes.rbegin(); it != sizes.rend(); ++it) {
        end -= *it;
        out.append(forward, end, *it);
    }
    return textOf(out);
}

bool String::isValidUtf8() const {
    impl::CodePointWalk walk(*this);
    while (walk.next())
        if (walk.wasInvalid()) return false;
    return true;
}

String String::cleanUtf8() const {
    return impl::mapCodePoints(*this, [](uint32_t cp, uint64_t) { return cp; });
}

uint64_t String::ulen() const {
    uint64_t steps = 0;
    impl::CodePointWalk walk(*this);
    while (walk.next()) ++steps;
    return steps;
}

// Only whole EF BB BF marks go: a character whose first byte is EF (U+F000-U+FFFF) stays.
String String::removeUtf8Bom() const {
    uint64_t from = 0;
    while (len() - from >= 3 && std::memcmp(buf() + from, "\xEF\xBB\xBF", 3) == 0) from += 3;
    return from ? textOf(buf() + from, len() - from) : *this;
}

// ---- Word case ----

String String::capitalized(bool asciiOnly) const {
    if (isEmpty()) return String();
    if (asciiOnly) {
        std::string out(buf(), len());
        out[0] = toUpper(out[0]);
        return textOf(out);
    }
    return recodeWithFirst(*this, [](uint32_t cp) { return uint32_t(toUpper(static_cast<unsigned int>(cp))); });
}

String String::uncapitalized(bool asciiOnly) const {
    if (isEmpty()) return String();
    if (asciiOnly) {
        std::string out(buf(), len());
        out[0] = toLower(out[0]);
        return textOf(out);
    }
    return recodeWithFirst(*this, [](uint32_t cp) { return uint32_t(toLower(static_cast<unsigned int>(cp))); });
}

String String::titleCased(bool /*unused*/) const { return casedWords(*this, true); }
String String::sentenceCased(bool /*unused*/) const { return casedWords(*this, false); }

// ---- Natural order and sequence numbers ----

int String::compareNatural(const String& other) const {
    return compareNaturalBytes(buf(), len(), other.buf(), other.len());
}

int String::compareNatural(const char* a, const char* b) {
    return compareNaturalBytes(a ? a : "", a ? std::strlen(a) : 0, b ? b : "", b ? std::strlen(b) : 0);
}

bool String::splitSeq(String& base, uint64_t& value) const {
    uint64_t baseLen = len();
    while (baseLen && isDigit(buf()[baseLen - 1])) --baseLen;
    value = ~uint64_t(0);
    if (baseLen == len()) {
        base = *this;
        return false;
    }
    base = textOf(buf(), baseLen);
    return parse(textOf(buf() + baseLen, len() - baseLen), value, Dec);
}

String String::seqBase() const {
    String base;
    uint64_t value;
    return splitSeq(base, value) ? base : *this;
}

uint64_t String::seqValue() const {
    String base;
    uint64_t value;
    return splitSeq(base, value) ? value : ~uint64_t(0);
}

// ---- Identifiers and plurals ----

bool String::isSimpleCID(const char* text) { return simpleCIDLength(text) != 0; }

bool String::isSimpleCID() const { return isSimpleCID(buf()); }

String String::toSimpleCID(const String& fallback) const {
    if (isEmpty()) return fallback.isEmpty() ? String("unnamed") : fallback.toSimpleCID("unnamed");
    if (isSimpleCID()) return *this;
    // Importers name every node this way: one pass over the bytes, on the stack for most names.
    const char* text = buf();
    const uint64_t n = len();
    const uint64_t lead = isLetter(text[0]) || text[0] == '_' ? 0 : 1;
    char small[128];
    std::string large;
    char* out = small;
    if (n + lead > sizeof small) {
        large.resize(n + lead);
        out = large.data();
    }
    std::memset(out, '_', n + lead);
    for (uint64_t i = 0; i < n; ++i)
        if (isIdentifierByte(text[i])) out[lead + i] = text[i];
    return textOf(out, n + lead);
}

String String::pluralize(const char* word, int64_t count) {
    if (isNullOrEmpty(word)) return String();
    return count == 1 ? String(word) : String(word) + "s";
}

// Only whether the count rounds to 1 matters, so no out-of-range conversion can happen.
String String::pluralize(const char* word, double count) {
    if (isNullOrEmpty(word)) return String();
    return std::round(count) == 1.0 ? String(word) : String(word) + "s";
}

}  // namespace zr
