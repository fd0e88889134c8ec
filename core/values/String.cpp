/*
 * Builds, shares and compares the bodies behind String. Each body is one allocation with its text
 * stored right behind it, and its hash is computed once, when the body is made. Constructors,
 * concatenation and appending make a new body, or share an existing one when an operand is empty.
 * Equality checks body identity first, then length and stored hash, and only then compares bytes.
 * UTF-16 and UTF-32 output walks the text with CodePointWalk, which decodes through utf8proc.
 * UTF-16 and UTF-32 input is re-encoded to UTF-8 through encodeUtf8.
 */
#include "core/values/String.h"

#include <utf8proc.h>

#include <charconv>
#include <cstring>
#include <new>
#include <string>

#include "core/values/internal/CodePointWalk.h"

namespace zr {

namespace {
// buf() returns this when a body's data is null (len 0), so callers always get a NUL-terminated
// text.
const char kEmptyText[1] = {'\0'};
constexpr uint32_t kReplacement = 0xFFFD;
}  // namespace

// ---- Bodies ----

namespace impl {

// The text is stored right behind the body, so a body costs one allocation.
String* String::allocate(uint64_t len) {
    // An empty body reserves no text, so data stays null and hash stays 0, as the header requires
    // of len 0.
    if (len == 0) return new (::operator new(sizeof(String))) String();
    // Keeps sizeof(String) + len + 1 from wrapping around to a small size.
    if (len > UINT64_MAX - sizeof(String) - 1) throw std::bad_alloc();
    void* memory = ::operator new(sizeof(String) + len + 1);
    auto* body = new (memory) String();
    body->len = len;
    // body + 1 is the first byte after the object, where len text bytes and the terminator were
    // reserved.
    body->data = reinterpret_cast<char*>(body + 1);
    body->data[len] = '\0';
    return body;
}

// Body and text are one block from ::operator new, so one release frees both.
void String::operator delete(void* p) { ::operator delete(p); }

String* String::create(const char* text, uint64_t limit) {
    uint64_t n = 0;
    if (text) {
        // A limit of 0 means no limit. Otherwise memchr reads at most `limit` bytes: "abc" with
        // limit 10 gives n = 3, and "abcdef" with limit 4 gives n = 4.
        if (limit == 0) {
            n = std::strlen(text);
        } else {
            const void* nul = std::memchr(text, '\0', limit);
            n = nul ? static_cast<uint64_t>(static_cast<const char*>(nul) - text) : limit;
        }
    }
    String* body = allocate(n);
    // Only non-empty bodies get a hash; the empty body keeps 0, which String::hash(const char*)
    // also gives for empty text.
    if (n) {
        std::memcpy(body->data, text, n);
        body->hash = zr::hash(body->data, n);
    }
    return body;
}

String* String::concat(const char* a, uint64_t aLen, const char* b, uint64_t bLen) {
    // With each length at most UINT64_MAX / 2, aLen + bLen cannot wrap.
    if (aLen > UINT64_MAX / 2 || bLen > UINT64_MAX / 2) throw std::bad_alloc();
    String* body = allocate(aLen + bLen);
    // For a total of 0, allocate gave a body with null data, so nothing is copied or hashed.
    if (body->len) {
        std::memcpy(body->data, a, aLen);
        std::memcpy(body->data + aLen, b, bLen);
        body->hash = zr::hash(body->data, body->len);
    }
    return body;
}

// Writes 1 to 4 bytes to `out` and returns the count, so `out` needs room for 4. For example, 0xE9
// takes the two-byte branch: 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
int encodeUtf8(uint32_t cp, char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp <= 0xFFFF) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    if (cp <= 0x10FFFF) {
        out[0] = static_cast<char>(0xF0 | (cp >> 18));
        out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[3] = static_cast<char>(0x80 | (cp & 0x3F));
        return 4;
    }
    // Values past U+10FFFF are written as U+FFFD, which takes three bytes.
    return encodeUtf8(kReplacement, out);
}

// Undecodable input consumes exactly one byte and yields U+FFFD, so the walk always advances and
// each bad byte counts as one code point. Each step also fills the NUL-terminated UTF-8 and UTF-16
// forms of the code point.
bool CodePointWalk::next() {
    if (m_pos >= m_len) return false;
    auto* at = reinterpret_cast<const utf8proc_uint8_t*>(m_text.buf()) + m_pos;
    utf8proc_int32_t cp = 0;
    utf8proc_ssize_t used = utf8proc_iterate(at, static_cast<utf8proc_ssize_t>(m_len - m_pos), &cp);
    m_invalid = used <= 0;
    if (m_invalid) {
        m_cp = kReplacement;
        m_pos += 1;
    } else {
        m_cp = static_cast<uint32_t>(cp);
        m_pos += static_cast<uint64_t>(used);
    }
    m_utf8Len = encodeUtf8(m_cp, m_utf8);
    m_utf8[m_utf8Len] = '\0';
    if (m_cp < 0x10000) {
        m_utf16[0] = static_cast<unsigned short>(m_cp);
        m_utf16[1] = 0;
    } else {
        // For example, U+1F600: (0x1F600 - 0x10000) >> 10 = 0x3D gives 0xD83D, and 0x1F600 & 0x3FF
        // = 0x200 gives 0xDE00.
        m_utf16[0] = static_cast<unsigned short>(0xD800 + ((m_cp - 0x10000) >> 10));
        m_utf16[1] = static_cast<unsigned short>(0xDC00 + (m_cp & 0x3FF));
    }
    m_utf16[2] = 0;
    return true;
}

}  // namespace impl

// ---- Construction ----

namespace {

// Integers as decimal text, without allocation beyond the body.
template <class Int>
impl::String* decimalBody(Int value) {
    // to_chars writes no terminator, so the length is passed explicitly. The longest value,
    // "-9223372036854775808", is 20 bytes.
    char text[24];
    auto result = std::to_chars(text, text + sizeof text, value);
    return impl::String::create(text, static_cast<uint64_t>(result.ptr - text));
}

// Appends the UTF-8 form of each code point that `next` yields.
template <class Next>
impl::String* bodyFromCodePoints(Next next) {
    std::string bytes;
    char encoded[4];
    // encodeUtf8 writes at most 4 bytes, the size of `encoded`.
    for (uint32_t cp; next(cp);) bytes.append(encoded, impl::encodeUtf8(cp, encoded));
    return impl::String::create(bytes.data(), bytes.size());
}

bool isHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

impl::String* bodyFromUtf16(const unsigned short* p) {
    if (!p) return impl::String::create(nullptr, 0);
    // The lambda advances `p` past the units it consumes. D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600. A lone high surrogate consumes only itself, so a following 0 still ends the
    // loop on the next call.
    return bodyFromCodePoints([&p](uint32_t& cp) {
        uint32_t u = *p;
        if (u == 0) return false;
        ++p;
        if (isLowSurrogate(u)) {
            cp = kReplacement;
        } else if (isHighSurrogate(u)) {
            if (isLowSurrogate(*p)) {
                cp = 0x10000 + ((u - 0xD800) << 10) + (*p - 0xDC00u);
                ++p;
            } else {
                cp = kReplacement;
            }
        } else {
            cp = u;
        }
        return true;
    });
}

impl::String* bodyFromUtf32(const unsigned int* p) {
    if (!p) return impl::String::create(nullptr, 0);
    return bodyFromCodePoints([&p](uint32_t& cp) {
        if (*p == 0) return false;
        cp = *p++;
        return true;
    });
}

}  // namespace

String::String(impl::String* body) : RefersTo(body) {}

String impl::String::share(impl::String* body) { return zr::String(body); }

String::String() : String(impl::String::create(nullptr, 0)) {}
String::String(const char* text, uint64_t n) : String(impl::String::create(text, n)) {}
String::String(char c) : String(&c, 1) {}
// For NUL, the temporary repeat is skipped; create would stop at the first NUL and give empty text
// anyway.
String::String(char c, uint64_t n) : String(c == '\0' ? impl::String::create(nullptr, 0) : [&] {
    std::string repeated(n, c);
    return impl::String::create(repeated.data(), n);
}()) {}
// Promoting to int or unsigned makes to_chars print these as numbers, not characters.
String::String(signed char value) : String(decimalBody(int(value))) {}
String::String(unsigned char value) : String(decimalBody(unsigned(value))) {}
String::String(short value) : String(decimalBody(value)) {}
String::String(unsigned short value) : String(decimalBody(value)) {}
String::String(int value) : String(decimalBody(value)) {}
String::String(unsigned int value) : String(decimalBody(value)) {}
String::String(int64_t value) : String(decimalBody(value)) {}
String::String(uint64_t value) : String(decimalBody(value)) {}
String::String(float value) : String(format(value)) {}
String::String(double value) : String(format(value)) {}
// The literal goes through String(const char*, 0).
String::String(bool value) : String(value ? "true" : "false") {}
String::String(const unsigned short* utf16) : String(bodyFromUtf16(utf16)) {}
String::String(const unsigned int* utf32) : String(bodyFromUtf32(utf32)) {}
// Reads up to the first 0 unit; len() is not consulted.
String::String(Utf16 utf16) : String(utf16.buf()) {}
String::String(Utf32 utf32) : String(utf32.buf()) {}

String& String::operator=(const char* text) {
    *this = String(text);
    return *this;
}

String& String::operator=(char c) {
    *this = String(c);
    return *this;
}

// ---- Concatenation ----

String String::operator+(const String& other) const {
    // An empty operand lets the result share the other body, with no allocation.
    if (other.isEmpty()) return *this;
    if (isEmpty()) return other;
    return String(impl::String::concat(body()->data, len(), other.body()->data, other.len()));
}

String String::operator+(const char* text) const {
    // Joined into one body: a String of `text` made first would cost a body more.
    const uint64_t n = text ? std::strlen(text) : 0;
    if (n == 0) return *this;
    if (isEmpty()) return String(text);
    return String(impl::String::concat(body()->data, len(), text, n));
}
// String('\0') is empty, so adding NUL returns this body unchanged.
String String::operator+(char c) const { return *this + String(c); }
// Rebinds only this handle; other holders keep the old body.
String& String::operator+=(const String& other) { return *this = *this + other; }
String& String::operator+=(const char* text) { return *this = *this + text; }
String& String::operator+=(char c) { return *this = *this + c; }

String& String::operator<<(signed char value) { return *this += String(value); }
String& String::operator<<(unsigned char value) { return *this += String(value); }
String& String::operator<<(short value) { return *this += String(value); }
String& String::operator<<(unsigned short value) { return *this += String(value); }
String& String::operator<<(int value) { return *this += String(value); }
String& String::operator<<(unsigned int value) { return *this += String(value); }
String& String::operator<<(int64_t value) { return *this += String(value); }
String& String::operator<<(uint64_t value) { return *this += String(value); }
String& String::operator<<(float value) { return *this += String(value); }
String& String::operator<<(double value) { return *this += String(value); }
String& String::operator<<(bool value) { return *this += String(value); }

String& String::operator>>(String& out) {
    out = *this;
    return *this;
}

// ---- Equality and queries ----

bool String::operator==(const String& other) const {
    const impl::String* a = body();
    const impl::String* b = other.body();
    // Identical bodies are equal without reading the text.
    if (a == b) return true;
    // Empty bodies may be distinct objects with null data, so they are settled before memcmp.
    if (a->len == 0 && b->len == 0) return true;
    // Equal bytes always give equal stored hashes, so a hash or length mismatch rejects without
    // comparing bytes.
    if (a->hash != b->hash || a->len != b->len) return false;
    return std::memcmp(a->data, b->data, a->len) == 0;
}

bool String::operator==(const char* text) const {
    // The same answer as against String(text), without making that text.
    const size_t n = text ? std::strlen(text) : 0;
    const impl::String* a = body();
    // Checking n == 0 keeps memcmp away from the null data of an empty body.
    return a->len == n && (n == 0 || std::memcmp(a->data, text, n) == 0);
}
bool String::operator==(char c) const { return *this == String(c); }

const char* String::buf() const { return body()->data ? body()->data : kEmptyText; }

// Hashes the same bytes with the same function as create(), so the result matches the hash a
// String of `text` stores.
uint64_t String::hash(const char* text) {
    if (isNullOrEmpty(text)) return 0;
    return zr::hash(text, std::strlen(text));
}

// ---- UTF-16 and UTF-32 ----

namespace {

template <class Unit, class Append>
impl::UnitBuffer<Unit>* unitsOf(const String& text, Append append) {
    // The new buffer's count starts at 0; the handle or `keep` that receives it takes the first
    // reference.
    auto* body = new impl::UnitBuffer<Unit>();
    impl::CodePointWalk walk(text);
    while (walk.next()) append(body->units, walk);
    // The trailing 0 lets buf() pass as a terminated string, and len() counts it: "é" gives UTF-16
    // {0xE9, 0} with len 2.
    body->units.push_back(0);
    return body;
}

impl::UnitBuffer<unsigned short>* utf16Of(const String& text) {
    return unitsOf<unsigned short>(text, [](ds::Vector<unsigned short>& units, const impl::CodePointWalk& walk) {
        // utf16Len() is 2 for code points past U+FFFF and 1 otherwise.
        for (int i = 0; i < walk.utf16Len(); ++i) units.push_back(walk.utf16()[i]);
    });
}

impl::UnitBuffer<unsigned int>* utf32Of(const String& text) {
    return unitsOf<unsigned int>(text, [](ds::Vector<unsigned int>& units, const impl::CodePointWalk& walk) {
        units.push_back(walk.codePoint());
    });
}

template <class Unit>
impl::UnitBuffer<Unit>* zeroUnits(uint64_t n) {
    auto* body = new impl::UnitBuffer<Unit>();
    body->units.resize(n, true, Unit(0));
    return body;
}

// Copies the units (terminator included) to `out` when it is not null; returns their count.
template <class Unit>
uint64_t copyUnits(impl::UnitBuffer<Unit>* body, Unit* out) {
    // `keep` takes the only reference (0 to 1); when it goes out of scope, the count returns to 0
    // and the buffer is deleted after the copy.
    RefersTo<IRefCounted> keep(body);  // frees the buffer on return
    if (out && body->units.size) std::memcpy(out, body->units.data, body->units.size * sizeof(Unit));
    return body->units.size;
}

}  // namespace

String::Utf16::Utf16(String text) : RefersTo(utf16Of(text)) {}
String::Utf16::Utf16(uint64_t n) : RefersTo(zeroUnits<unsigned short>(n)) {}
impl::UnitBuffer<unsigned short>* String::Utf16::body() const {
    return static_cast<impl::UnitBuffer<unsigned short>*>(m_ptr);
}
unsigned short* String::Utf16::buf() { return body()->units.data; }
const unsigned short* String::Utf16::buf() const { return body()->units.data; }
uint64_t String::Utf16::len() const { return body()->units.size; }

String::Utf32::Utf32(String text) : RefersTo(utf32Of(text)) {}
String::Utf32::Utf32(uint64_t n) : RefersTo(zeroUnits<unsigned int>(n)) {}
impl::UnitBuffer<unsigned int>* String::Utf32::body() const {
    return static_cast<impl::UnitBuffer<unsigned int>*>(m_ptr);
}
unsigned int* String::Utf32::buf() { return body()->units.data; }
const unsigned int* String::Utf32::buf() const { return body()->units.data; }
uint64_t String::Utf32::len() const { return body()->units.size; }

String::Utf16 String::toUtf16() const { return Utf16(*this); }
String::Utf32 String::toUtf32() const { return Utf32(*this); }
// Each call converts the text afresh, so a size query followed by a fill converts it twice.
uint64_t String::toUtf16(unsigned short* out) const { return copyUnits(utf16Of(*this), out); }
uint64_t String::toUtf32(unsigned int* out) const { return copyUnits(utf32Of(*this), out); }

}  // namespace zr
