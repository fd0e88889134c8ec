/*
 * Implements StringIO, a text buffer that keeps texts shorter than kLocalSize bytes in m_local and
 * longer ones in m_heap, with m_len alone choosing which of the two buf() and storage() read.
 * Every construction and assignment goes through assign(), which builds the new storage before
 * dropping the old. Every append goes through appendBytes(), which grows the heap array, moves a
 * short text over when it crosses the limit and puts a NUL after the last byte. Number texts are
 * made in stack buffers by std::to_chars and impl::fixedText, and printf-style text by
 * impl::formatWith. The in-place cuts seek() and unescape() move a text back into m_local through
 * moveToLocal().
 */
#include "core/values/StringIO.h"

#include <charconv>
#include <cstring>
#include <memory>

#include "core/values/internal/NumberText.h"
#include "core/values/internal/TextBuild.h"

namespace zr {

namespace {

// Measures the text up to its first NUL. With n 0 the whole C string is measured; otherwise n is a
// cap on the search. Null gives 0. Example: "ab\0c" with n 4 gives 2, and with n 1 gives 1.
uint64_t textLength(const char* text, uint64_t n) {
    if (!text) return 0;
    if (n == 0) return std::strlen(text);
    const void* nul = std::memchr(text, '\0', n);
    return nul ? static_cast<uint64_t>(static_cast<const char*>(nul) - text) : n;
}

// std::to_chars writes no NUL, so the length is taken from the end pointer it returns.
template <class Int>
StringIO decimal(Int value) {
    char text[impl::kIntegerTextMax];
    auto result = std::to_chars(text, text + sizeof text, value);
    return StringIO(text, static_cast<uint64_t>(result.ptr - text));
}

// The value impl::fixedText returns is used as the count of bytes it wrote.
StringIO real(double value, int precision) {
    char text[impl::kFixedTextMax];
    return StringIO(text, impl::fixedText(value, precision, text));
}

}  // namespace

// ---- Construction and assignment ----

StringIO::StringIO() = default;
// The limit m_len + 1 lets the search reach the terminating NUL, so a text with no inner NUL is
// copied whole, while one with an inner NUL is cut there.
StringIO::StringIO(const StringIO& other) { assign(other.buf(), textLength(other.buf(), other.m_len + 1)); }
// Starts from the default members and hands the work to move assignment.
StringIO::StringIO(StringIO&& other) noexcept { *this = std::move(other); }
StringIO::StringIO(const char* text, uint64_t n) { assign(text, textLength(text, n)); }
StringIO::StringIO(const String& text) { assign(text.buf(), text.len()); }
// A NUL byte passes length 0 and so gives the empty text.
StringIO::StringIO(char c) { assign(&c, c ? 1 : 0); }
// A short count fills m_local, whose bytes past n are still zero from the member initializer, so
// the text stays terminated. A longer count gets a heap array of 2n + 1 bytes, for example 81 for
// n 40.
StringIO::StringIO(char c, uint64_t n) {
    if (n < kLocalSize) {
        std::memset(m_local, c, n);
    } else {
        m_heap.resize(2 * n + 1, true, '\0');
        std::memset(m_heap.data, c, n);
    }
    m_len = n;
}
StringIO::StringIO(unsigned char value) : StringIO(decimal(unsigned(value))) {}
StringIO::StringIO(short value) : StringIO(decimal(value)) {}
StringIO::StringIO(unsigned short value) : StringIO(decimal(value)) {}
StringIO::StringIO(int value) : StringIO(decimal(value)) {}
StringIO::StringIO(unsigned int value) : StringIO(decimal(value)) {}
StringIO::StringIO(int64_t value) : StringIO(decimal(value)) {}
StringIO::StringIO(uint64_t value) : StringIO(decimal(value)) {}
// A float gets 6 digits of precision and a double 12, the same as the << operators.
StringIO::StringIO(float value) : StringIO(real(double(value), 6)) {}
StringIO::StringIO(double value) : StringIO(real(value, 12)) {}
StringIO::StringIO(bool value) : StringIO(value ? "true" : "false") {}

StringIO& StringIO::operator=(const StringIO& other) {
    if (this != &other) assign(other.buf(), textLength(other.buf(), other.m_len + 1));
    return *this;
}

// Copies m_len and all of m_local and takes the heap array. It then zeroes the source's length and
// m_local, so the source reads as the empty text.
StringIO& StringIO::operator=(StringIO&& other) noexcept {
    if (this == &other) return *this;
    m_len = other.m_len;
    std::memcpy(m_local, other.m_local, kLocalSize);
    m_heap = std::move(other.m_heap);
    other.m_len = 0;
    std::memset(other.m_local, 0, kLocalSize);
    return *this;
}

StringIO& StringIO::operator=(const char* text) {
    assign(text, textLength(text, 0));
    return *this;
}

StringIO& StringIO::operator=(const String& text) {
    assign(text.buf(), text.len());
    return *this;
}

StringIO& StringIO::operator=(char c) {
    assign(&c, c ? 1 : 0);
    return *this;
}

// The new storage is filled before the old one is released, so `text` may point into it.
void StringIO::assign(const char* text, uint64_t n) {
    // A short text is copied into a zeroed temporary first, so every byte past n is NUL and `text`
    // may overlap m_local. The heap array is then cleared. Example: for n 5, m_local[5] through
    // m_local[31] end up zero.
    if (n < kLocalSize) {
        char local[kLocalSize] = {};
        if (n) std::memcpy(local, text, n);
        m_heap.clear();
        std::memcpy(m_local, local, kLocalSize);
    } else {
        // A long text gets a fresh array of 2n + 1 bytes, which replaces the old one only after
        // the copy, and m_local is zeroed.
        ds::Vector<char> heap(2 * n + 1, true, '\0');
        std::memcpy(heap.data, text, n);
        m_heap = std::move(heap);
        std::memset(m_local, 0, kLocalSize);
    }
    m_len = n;
}

// ---- Appending ----

void StringIO::appendBytes(const char* bytes, uint64_t n, bool newline) {
    // a is the new length. The NUL goes at text[a], so the storage needs a + 1 bytes.
    uint64_t a = m_len + n + (newline ? 1 : 0);
    // `bytes` may lie in this buffer's own storage, which growth may move: keep its offset.
    const char* own = buf();
    // The live storage is chosen by the current m_len, as buf() does.
    uint64_t ownSize = m_len < kLocalSize ? kLocalSize : m_heap.size;
    bool inside = reinterpret_cast<uintptr_t>(bytes) >= reinterpret_cast<uintptr_t>(own) &&
                  reinterpret_cast<uintptr_t>(bytes) < reinterpret_cast<uintptr_t>(own) + ownSize;
    uint64_t offset = inside ? static_cast<uint64_t>(bytes - own) : 0;
    // When the heap array is too small, it becomes a + 1 bytes if it had no storage, else 2a + 1.
    // Example: a short text growing to 40 bytes gets 41, and a later growth to 50 gets 101.
    if (a >= kLocalSize) {
        if (m_heap.size < a + 1) {
            uint64_t size = m_heap.size ? 2 * a + 1 : a + 1;
            m_heap.resize(size, true, '\0');
        }
        // When a short text crosses the limit, it is copied to the heap after the resize and
        // m_local is zeroed. A `bytes` pointer that was inside m_local is then redirected to the
        // same offset in the heap.
        if (m_len < kLocalSize) {
            std::memcpy(m_heap.data, m_local, m_len);
            std::memset(m_local, 0, kLocalSize);
        }
    }
    char* text = a < kLocalSize ? m_local : m_heap.data;
    if (inside) bytes = text + offset;
    // memmove, because the source may lie in the same storage as the destination.
    if (n) std::memmove(text + m_len, bytes, n);
    if (newline) text[a - 1] = '\n';
    text[a] = '\0';
    m_len = a;
}

// Passes other.m_len, so bytes after an inner NUL are kept, unlike the const char* and String
// forms.
StringIO& StringIO::write(const StringIO& other, bool newline) {
    appendBytes(other.buf(), other.m_len, newline);
    return *this;
}

StringIO& StringIO::write(const String& text, bool newline) {
    appendBytes(text.buf(), text.len(), newline);
    return *this;
}

StringIO& StringIO::write(const char* text, bool newline) {
    // Null is appended as the empty text, so only the line feed is added when `newline` is set.
    appendBytes(text ? text : "", textLength(text, 0), newline);
    return *this;
}

// Null or zero-length input does nothing. The inline append() comes here when the bytes do not fit
// the heap array as it is.
StringIO& StringIO::appendElsewhere(const char* bytes, uint64_t n) {
    if (bytes && n) appendBytes(bytes, n, false);
    return *this;
}

// A NUL byte appends nothing.
StringIO& StringIO::appendChar(char c) {
    appendBytes(&c, c ? 1 : 0, false);
    return *this;
}

namespace {

// Keeps one byte past kIntegerTextMax for the NUL that write(const char*) needs to find the end.
template <class Int>
void appendDecimal(StringIO& io, Int value) {
    char text[impl::kIntegerTextMax + 1];
    auto result = std::to_chars(text, text + impl::kIntegerTextMax, value);
    *result.ptr = '\0';
    io.write(text, false);
}

// As in appendDecimal, the extra byte holds the NUL, placed at the count fixedText returns.
void appendReal(StringIO& io, double value, int precision) {
    char text[impl::kFixedTextMax + 1];
    text[impl::fixedText(value, precision, text)] = '\0';
    io.write(text, false);
}

}  // namespace

// Widened to int so the value prints as a number. Example: -5 appends "-5".
StringIO& StringIO::operator<<(signed char value) { return appendDecimal(*this, int(value)), *this; }
StringIO& StringIO::operator<<(unsigned char value) { return appendDecimal(*this, unsigned(value)), *this; }
StringIO& StringIO::operator<<(short value) { return appendDecimal(*this, value), *this; }
StringIO& StringIO::operator<<(unsigned short value) { return appendDecimal(*this, value), *this; }
StringIO& StringIO::operator<<(int value) { return appendDecimal(*this, value), *this; }
StringIO& StringIO::operator<<(unsigned int value) { return appendDecimal(*this, value), *this; }
StringIO& StringIO::operator<<(int64_t value) { return appendDecimal(*this, value), *this; }
StringIO& StringIO::operator<<(uint64_t value) { return appendDecimal(*this, value), *this; }
StringIO& StringIO::operator<<(float value) { return appendReal(*this, double(value), 6), *this; }
StringIO& StringIO::operator<<(double value) { return appendReal(*this, value, 12), *this; }
StringIO& StringIO::operator<<(bool value) { return write(value ? "true" : "false", false); }

// Formats into a separate buffer first: an argument may be this buffer's own text.
void StringIO::appendFormatted(const char* fmt, va_list args, bool newline) {
    // The bytes handed to the callback are cut at their first NUL by textLength, then appended
    // with the newline flag.
    impl::formatWith(fmt, args, [&](const char* bytes, uint64_t n) { appendBytes(bytes, textLength(bytes, n), newline); });
}

StringIO& StringIO::print(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    appendFormatted(fmt, args, false);
    va_end(args);
    return *this;
}

StringIO& StringIO::printLn(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    appendFormatted(fmt, args, true);
    va_end(args);
    return *this;
}

StringIO StringIO::format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    StringIO text = formatv(fmt, args);
    va_end(args);
    return text;
}

// Builds the text by appending into an empty buffer, so a null or empty format leaves it empty.
StringIO StringIO::formatv(const char* fmt, va_list args) {
    StringIO text;
    text.appendFormatted(fmt, args, false);
    if (text.m_len >= kLocalSize) text.assign(text.buf(), text.m_len);  // sized as any assigned text
    return text;
}

// This side is copied from buf() and so stops at its first NUL, while write(other) appends all of
// other's bytes.
StringIO StringIO::operator+(const StringIO& other) const {
    StringIO sum(buf());
    return std::move(sum.write(other, false));
}

// Goes through +=, so a NUL c leaves the copy unchanged.
StringIO StringIO::operator+(char c) const {
    StringIO sum(buf());
    return std::move(sum += c);
}

StringIO StringIO::operator+(const char* text) const {
    StringIO sum(buf());
    return std::move(sum.write(text, false));
}

StringIO StringIO::operator+(const String& text) const {
    StringIO sum(buf());
    return std::move(sum.write(text, false));
}

// ---- Reading and comparing ----

String StringIO::str() const { return String(buf()); }

int StringIO::compare(const char* a, const char* b, bool ignoreCase) { return String::compare(a, b, ignoreCase); }

int StringIO::compare(const StringIO& other, bool ignoreCase) const {
    return compare(buf(), other.buf(), ignoreCase);
}

bool StringIO::operator==(const StringIO& other) const {
    // Two empty buffers are equal at once. Otherwise the NUL-terminated texts are compared, so
    // bytes after an inner NUL play no part.
    if (m_len == 0 && other.m_len == 0) return true;
    return compare(other, false) == 0;
}

// ---- Changing in place ----

void StringIO::clear() {
    m_heap.clear();
    std::memset(m_local, 0, kLocalSize);
    m_len = 0;
}

// The heap array keeps its storage when a short text moves back into the object.
void StringIO::moveToLocal(uint64_t n) {
    // Copies the first kLocalSize bytes of the heap array and ends the text at n. Both callers
    // pass an n below kLocalSize while m_len is still long, so m_local[n] is in range and the heap
    // array holds at least kLocalSize bytes.
    std::memcpy(m_local, m_heap.data, kLocalSize);
    m_local[n] = '\0';
}

uint64_t StringIO::seek(uint64_t n) {
    // When n is not below m_len, nothing changes and n comes back as it is, even when it is past
    // the end.
    if (n >= m_len) return n;
    // storage() picks m_local once m_len is n, so a long text cut below kLocalSize is moved there
    // first. Example: a 40-byte text cut to 10 is copied into m_local and ended at byte 10.
    if (m_len >= kLocalSize && n < kLocalSize) moveToLocal(n);
    m_len = n;
    storage()[n] = '\0';
    return n;
}

StringIO& StringIO::escape() {
    if (m_len == 0) return *this;
    // The output goes to a separate array of 2n + 1 bytes, the worst case of a backslash before
    // every byte, and is then assigned back. Example: a"b (3 bytes) becomes a\"b (4 bytes).
    const char* text = buf();
    uint64_t n = textLength(text, m_len);
    std::unique_ptr<char[]> escaped(new char[2 * n + 1]);
    uint64_t out = 0;
    for (uint64_t i = 0; i < n; ++i) {
        if (text[i] == '"' || text[i] == '\\') escaped[out++] = '\\';
        escaped[out++] = text[i];
    }
    assign(escaped.get(), out);
    return *this;
}

StringIO& StringIO::unescape() {
    if (m_len == 0) return *this;
    // Works in place: the write index never gets ahead of the read index.
    char* text = storage();
    uint64_t n = textLength(text, m_len);
    uint64_t out = 0;
    for (uint64_t i = 0; i < n; ++i) {
        if (text[i] == '\\' && i + 1 < n && (text[i + 1] == '\\' || text[i + 1] == '"')) ++i;
        text[out++] = text[i];
    }
    // As in seek(), the text moves into m_local before m_len drops below kLocalSize.
    if (m_len >= kLocalSize && out < kLocalSize) moveToLocal(out);
    m_len = out;
    storage()[out] = '\0';
    return *this;
}

}  // namespace zr
