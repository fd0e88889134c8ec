// Comparing, searching, cutting, trimming, splitting, replacing and case of String texts.
// Everything works on bytes; only the Unicode case maps decode UTF-8.

#include <utf8proc.h>

#include <climits>
#include <cstring>
#include <string>

#include "core/values/String.h"
#include "core/values/StringVector.h"
#include "core/values/internal/CodePointWalk.h"
#include "core/values/internal/TextBuild.h"

namespace zr {

using impl::compareByte;
using impl::compareBytes;
using impl::foldIf;
using impl::textOf;

namespace {

// Positions are reported as int: bytes past INT_MAX cannot be reported, so no search
// looks at them.
constexpr uint64_t kSearchable = uint64_t(INT_MAX) + 1;

// Caps a length at kSearchable, so no search starts at a position an int cannot hold.
uint64_t searchableLen(uint64_t len) { return len < kSearchable ? len : kSearchable; }

// Compares n bytes, through foldIf on both sides when ignoreCase and through memcmp otherwise. The
// caller keeps n within both texts.
bool matchAt(const char* text, const char* needle, uint64_t n, bool ignoreCase) {
    if (!ignoreCase) return std::memcmp(text, needle, n) == 0;
    for (uint64_t i = 0; i < n; ++i)
        if (foldIf(text[i], true) != foldIf(needle[i], true)) return false;
    return true;
}

// NUL is never in a set, so trimming stops at an inner NUL.
bool inSet(const String& set, char c) { return c != '\0' && std::memchr(set.buf(), c, set.len()) != nullptr; }

// The bytes [from, to) of `s`; `s` itself when that is all of it.
String cut(const String& s, uint64_t from, uint64_t to) {
    // The whole range gives back `s` itself. An empty or reversed range gives the empty text.
    if (from == 0 && to == s.len()) return s;
    return textOf(s.buf() + from, to > from ? to - from : 0);
}

// One replacement pass over `text`: every occurrence, left to right, without overlaps.
String replaceOnce(const String& text, const String& pattern, const String& replacement, bool ignoreCase) {
    // Example: "aaa" with pattern "aa" and replacement "b" matches at 0, continues at 2, finds no
    // room for a second match and keeps the last "a", giving "ba".
    std::string out;
    out.reserve(text.len());
    uint64_t pos = 0;
    for (int at; pos < text.len() && (at = text.find(pattern, ignoreCase, pos)) >= 0;) {
        out.append(text.buf() + pos, uint64_t(at) - pos);
        out.append(replacement.buf(), replacement.len());
        pos = uint64_t(at) + pattern.len();
    }
    out.append(text.buf() + pos, text.len() - pos);
    return textOf(out);
}

template <class Map>
String mapBytes(const String& text, Map map) {
    // Copies all len() bytes, inner NULs included, and maps each byte on its own.
    std::string out(text.buf(), text.len());
    for (char& c : out) c = map(c);
    return textOf(out);
}

}  // namespace

// ---- Comparison ----

int String::compare(const char* a, const char* b, bool ignoreCase) {
    // The same pointer, two nulls included, is equal. Null reads as the empty text. The loop stops
    // at the first NUL of either side, so a prefix orders first: "ab" against "abc" gives -1.
    if (a == b) return 0;
    for (;; ++a, ++b) {
        bool aEnd = a == nullptr || *a == '\0';
        bool bEnd = b == nullptr || *b == '\0';
        if (aEnd) return bEnd ? 0 : -1;
        if (bEnd) return 1;
        if (int order = compareByte(*a, *b, ignoreCase)) return order;
    }
}

int String::compare(char a, char b, bool ignoreCase) { return compareByte(a, b, ignoreCase); }

int String::compare(const String& other, bool ignoreCase) const {
    // The same impl or two empty texts give 0 without reading any bytes.
    if (impl() == other.impl() || (isEmpty() && other.isEmpty())) return 0;
    // Equal hashes almost always mean equal bytes: try the exact match before folding.
    if (ignoreCase && hash() == other.hash() && *this == other) return 0;
    // compareBytes is given both lengths, so inner NULs take part here.
    return compareBytes(buf(), len(), other.buf(), other.len(), ignoreCase);
}

// ---- Search ----

int String::find(char c, bool ignoreCase, uint64_t start) const {
    uint64_t n = searchableLen(len());
    // A NUL is never found, and a start at or past the searchable length gives -1.
    if (c == '\0' || start >= n) return -1;
    if (!ignoreCase) {  // the common search, for a separator: the library's byte search
        const char* text = buf();
        const void* at = std::memchr(text + start, c, n - start);
        return at ? int(static_cast<const char*>(at) - text) : -1;
    }
    char want = foldIf(c, ignoreCase);
    for (uint64_t i = start; i < n; ++i)
        if (foldIf(buf()[i], ignoreCase) == want) return int(i);
    return -1;
}

int String::find(const String& needle, bool ignoreCase, uint64_t start) const {
    uint64_t n = searchableLen(len());
    uint64_t k = needle.len();
    // An empty needle, or one longer than the text, is never found.
    if (k == 0 || start >= n || k > len()) return -1;
    // Candidate starts run from `start` while the needle fits. Example: "abcab" searched for "ab"
    // from 1 tries 1 and 2, then matches at 3.
    for (uint64_t i = start; i < n && i + k <= len(); ++i)
        if (matchAt(buf() + i, needle.buf(), k, ignoreCase)) return int(i);
    return -1;
}

int String::rfind(char c, bool ignoreCase, uint64_t offset) const {
    // `offset` drops that many bytes from the end before the backward scan. Example: "abca" with
    // offset 1 searched for 'a' scans indices 2, 1 and 0 and gives 0.
    if (c == '\0' || offset >= len()) return -1;
    char want = foldIf(c, ignoreCase);
    for (uint64_t i = searchableLen(len() - offset); i-- > 0;)
        if (foldIf(buf()[i], ignoreCase) == want) return int(i);
    return -1;
}

int String::rfind(const String& needle, bool ignoreCase, uint64_t offset) const {
    uint64_t k = needle.len();
    if (k == 0 || k > len() || offset > len() - k) return -1;
    // A match must end at least `offset` bytes before the end. Example: "abab" searched for "ab"
    // gives 2 with offset 0, and with offset 1 tries 1, then matches at 0.
    for (uint64_t i = len() - k - offset + 1; i-- > 0;)
        if (i < kSearchable && matchAt(buf() + i, needle.buf(), k, ignoreCase)) return int(i);
    return -1;
}

bool String::contains(char c, bool ignoreCase) const { return find(c, ignoreCase, 0) >= 0; }
bool String::contains(const String& needle, bool ignoreCase) const { return find(needle, ignoreCase, 0) >= 0; }

// Both answer what a search from the matching end would, without scanning the rest.
bool String::startsWith(const String& prefix, bool ignoreCase) const {
    uint64_t k = prefix.len();
    // An empty prefix or suffix gives false.
    return k != 0 && k <= len() && matchAt(buf(), prefix.buf(), k, ignoreCase);
}

bool String::endsWith(const String& suffix, bool ignoreCase) const {
    uint64_t k = suffix.len();
    return k != 0 && k <= len() && matchAt(buf() + len() - k, suffix.buf(), k, ignoreCase);
}

// ---- Cutting ----

String String::substring(uint64_t start, uint64_t count) const {
    // Both ends are clamped to the text. Example: substring(2, 10) of "hello" gives from 2, rest
    // 3, and so "llo".
    uint64_t from = start < len() ? start : len();
    uint64_t rest = len() - from;
    return cut(*this, from, from + (count < rest ? count : rest));
}

String String::left(uint64_t n) const { return cut(*this, 0, n < len() ? n : len()); }
// An n at or past len() gives the whole text.
String String::right(uint64_t n) const { return cut(*this, n < len() ? len() - n : 0, len()); }

// These four search case-sensitively, and a missing byte gives the empty text. Example: for
// "a=b=c" and '=', fromFirst(false) gives "b=c", fromLast(false) gives "c", and toFirst(true)
// gives "a=".
String String::fromFirst(char c, bool inclusive) const {
    int at = find(c, false, 0);
    return at < 0 ? String() : cut(*this, uint64_t(at) + (inclusive ? 0 : 1), len());
}

String String::fromLast(char c, bool inclusive) const {
    int at = rfind(c, false, 0);
    return at < 0 ? String() : cut(*this, uint64_t(at) + (inclusive ? 0 : 1), len());
}

String String::toFirst(char c, bool inclusive) const {
    int at = find(c, false, 0);
    return at < 0 ? String() : cut(*this, 0, uint64_t(at) + (inclusive ? 1 : 0));
}

String String::toLast(char c, bool inclusive) const {
    int at = rfind(c, false, 0);
    return at < 0 ? String() : cut(*this, 0, uint64_t(at) + (inclusive ? 1 : 0));
}

// ---- Trimming ----

String String::trim(bool start, bool end) const {
    uint64_t from = 0, to = len();
    if (start)
        while (from < to && isWhitespace(buf()[from])) ++from;
    if (end)
        while (to > from && isWhitespace(buf()[to - 1])) --to;
    return cut(*this, from, to);
}

String String::trimChars(const String& startSet, const String& endSet) const {
    // An empty endSet means the end is trimmed with startSet.
    const String& atEnd = endSet.isEmpty() ? startSet : endSet;
    uint64_t from = 0, to = len();
    while (from < to && inSet(startSet, buf()[from])) ++from;
    while (to > from && inSet(atEnd, buf()[to - 1])) --to;
    return cut(*this, from, to);
}

String String::trimCharsStart(const String& set) const {
    uint64_t from = 0;
    while (from < len() && inSet(set, buf()[from])) ++from;
    return cut(*this, from, len());
}

// With an empty start set nothing is trimmed at the start, and `set` is used at the end. An empty
// `set` trims nothing.
String String::trimCharsEnd(const String& set) const { return trimChars(String(), set); }

// ---- Splitting ----

// Empty pieces never become elements; `skipEmpty` only decides what the empty text gives.
StringVector String::split(char separator, bool skipEmpty, bool ignoreCase) const {
    StringVector pieces;
    if (isEmpty()) {
        if (!skipEmpty) pieces.push_back(String());
        return pieces;
    }
    // A NUL separator splits the text into its single bytes.
    if (separator == '\0') {
        for (uint64_t i = 0; i < len(); ++i) pieces.push_back(String(buf()[i]));
        return pieces;
    }
    uint64_t pos = 0;
    // Example: "a,,b" on ',' pushes "a", skips the empty piece between the commas, then pushes the
    // rest "b".
    for (int at; pos < len() && (at = find(separator, ignoreCase, pos)) >= 0; pos = uint64_t(at) + 1)
        if (uint64_t(at) > pos) pieces.push_back(textOf(buf() + pos, uint64_t(at) - pos));
    if (pos < len()) pieces.push_back(textOf(buf() + pos, len() - pos));
    return pieces;
}

// ---- Replacing and removing ----

// With `repeat`, passes go on while the pattern occurs, except that a pass which lengthens the
// text is the last one: a longer replacement can otherwise rebuild the pattern forever
// ("aab", "ab" -> "bbaa") or grow the text exponentially ("ab" -> "bba"). A shorter one ends
// on its own; the pass limit guards the equal-length case.
String String::replace(const String& pattern, const String& replacement, bool repeat, bool ignoreCase) const {
    if (isEmpty()) return String();
    if (pattern.isEmpty() || pattern.len() > len() || pattern == replacement) return *this;
    String text = *this;
    // A replacement that contains the pattern would bring it back on every pass, so only one pass
    // is made.
    bool again = repeat && !replacement.contains(pattern, ignoreCase);
    // Example: "aaab" with pattern "ab", replacement "b" and repeat gives "aab", then "ab", then
    // "b", where the pattern no longer occurs. The pass limit is the original length.
    for (uint64_t passes = 0; text.find(pattern, ignoreCase, 0) >= 0; ++passes) {
        uint64_t before = text.len();
        text = replaceOnce(text, pattern, replacement, ignoreCase);
        if (!again || text.len() > before || passes >= len()) break;
    }
    return text;
}

// One pass leaves no `from` behind, so `repeat` has nothing more to do.
String String::replace(char from, char to, bool /*repeat*/, bool ignoreCase) const {
    // A NUL `from`, or one that does not occur, returns the text unchanged.
    if (from == '\0' || find(from, ignoreCase, 0) < 0) return *this;
    char want = foldIf(from, ignoreCase);
    std::string out;
    out.reserve(len());
    for (uint64_t i = 0; i < len(); ++i) {
        char c = buf()[i];
        // A NUL `to` drops each matching byte, which is how remove(char) works.
        if (foldIf(c, ignoreCase) != want)
            out += c;
        else if (to != '\0')
            out += to;
    }
    return textOf(out);
}

String String::remove(const String& pattern, bool repeat, bool ignoreCase) const {
    return replace(pattern, String(), repeat, ignoreCase);
}

String String::remove(char c, bool ignoreCase) const { return replace(c, '\0', false, ignoreCase); }

// A NUL byte in the text is never removed, since find() rejects NUL. When nothing is removed, the
// text itself is returned.
String String::removeAny(const String& chars, bool ignoreCase) const {
    std::string out;
    out.reserve(len());
    for (uint64_t i = 0; i < len(); ++i)
        if (chars.find(buf()[i], ignoreCase, 0) < 0) out += buf()[i];
    return out.size() == len() ? *this : textOf(out);
}

String String::removeFirst(const String& pattern, bool ignoreCase) const {
    int at = find(pattern, ignoreCase, 0);
    if (at < 0) return *this;
    // Joins the part before the match with the part after it. removeLast does the same for the
    // last match.
    return left(uint64_t(at)) + cut(*this, uint64_t(at) + pattern.len(), len());
}

String String::removeLast(const String& pattern, bool ignoreCase) const {
    int at = rfind(pattern, ignoreCase, 0);
    if (at < 0) return *this;
    return left(uint64_t(at)) + cut(*this, uint64_t(at) + pattern.len(), len());
}

// ---- Case ----

char String::toLower(char c) { return isUpper(c) ? char(c + ('a' - 'A')) : c; }
// Only 'a' to 'z' change; every other byte is returned as it is.
char String::toUpper(char c) { return isLower(c) ? char(c - ('a' - 'A')) : c; }

// Maps a code point through utf8proc's case table.
unsigned int String::toLower(unsigned int codePoint) {
    return static_cast<unsigned int>(utf8proc_tolower(static_cast<utf8proc_int32_t>(codePoint)));
}

unsigned int String::toUpper(unsigned int codePoint) {
    return static_cast<unsigned int>(utf8proc_toupper(static_cast<utf8proc_int32_t>(codePoint)));
}

// asciiOnly maps single bytes. Otherwise the text is decoded as UTF-8 and each code point is
// mapped, and the lambda ignores its second argument.
String String::toLower(bool asciiOnly) const {
    if (asciiOnly) return mapBytes(*this, [](char c) { return toLower(c); });
    return impl::mapCodePoints(*this, [](uint32_t cp, uint64_t) { return toLower(static_cast<unsigned int>(cp)); });
}

String String::toUpper(bool asciiOnly) const {
    if (asciiOnly) return mapBytes(*this, [](char c) { return toUpper(c); });
    return impl::mapCodePoints(*this, [](uint32_t cp, uint64_t) { return toUpper(static_cast<unsigned int>(cp)); });
}

}  // namespace zr
