#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "core/Api.h"
#include "core/values/BufRef.h"
#include "core/values/String.h"
#include "core/values/Vector.h"

namespace zr {

/// Mutable text buffer with its own storage: texts below 32 bytes live inside the object,
/// longer ones in a heap array that grows geometrically. Nothing is shared between buffers.
/// Texts taken from outside end at their first NUL; only write() copies all len() bytes of
/// another buffer.
class ZR_API StringIO {
public:
    /// Texts shorter than this many bytes are stored inside the object, with no allocation.
    static constexpr uint64_t kLocalSize = 32;

    /// The empty text.
    StringIO();
    /// The other buffer's text up to its first NUL.
    StringIO(const StringIO& other);
    /// Takes over the other buffer's text; `other` is left empty.
    StringIO(StringIO&& other) noexcept;
    /// The text up to its first NUL, at most `n` bytes when `n` is not 0; empty for null.
    StringIO(const char* text, uint64_t n = 0);
    /// The text up to its first NUL.
    StringIO(const String& text);
    /// The one byte `c`; empty for NUL.
    StringIO(char c);
    /// `n` copies of `c`.
    StringIO(char c, uint64_t n);
    ///@{
    /// Decimal text of the value.
    StringIO(unsigned char value);
    StringIO(short value);
    StringIO(unsigned short value);
    StringIO(int value);
    StringIO(unsigned int value);
    StringIO(int64_t value);
    StringIO(uint64_t value);
    ///@}
    ///@{
    /// The number text of String::format(value).
    StringIO(float value);
    StringIO(double value);
    ///@}
    /// "true" or "false".
    StringIO(bool value);
    /// The text of a buffer view: a compressed text block of its bytes when `compress` and the
    /// components are single bytes, else every component's number text separated by single
    /// spaces; empty for an invalid view.
    StringIO(BufRef view, bool compress);
    ~StringIO() = default;

    ///@{
    /// Assigning a buffer to itself changes nothing.
    StringIO& operator=(const StringIO& other);
    /// Takes over the other buffer's text; `other` is left empty.
    StringIO& operator=(StringIO&& other) noexcept;
    /// The text up to its first NUL; empty for null.
    StringIO& operator=(const char* text);
    /// The text up to its first NUL.
    StringIO& operator=(const String& text);
    /// The one byte `c`; empty for NUL.
    StringIO& operator=(char c);
    ///@}

    // ---- Appending; each returns this buffer. ----

    /// Appends all len() bytes of `other` (its text before the call, also when it is this
    /// buffer), then '\n' when `newline`.
    StringIO& write(const StringIO& other, bool newline = false);
    ///@{
    /// Appends the text up to its first NUL, then '\n' when `newline`.
    StringIO& write(const String& text, bool newline = false);
    StringIO& write(const char* text, bool newline = false);
    ///@}
    /// Appends the `n` bytes at `bytes` as they are, as write() appends another buffer (a NUL
    /// among them is kept): a text whose length the caller knows, with no search for its end.
    StringIO& append(const char* bytes, uint64_t n) {
        if (fitsOnHeap(bytes, n)) {
            std::memcpy(m_heap.data + m_len, bytes, n);
            m_len += n;
            m_heap.data[m_len] = '\0';
            return *this;
        }
        return appendElsewhere(bytes, n);
    }
    ///@{
    /// write() followed by a line feed.
    StringIO& writeLn(const StringIO& other) { return write(other, true); }
    StringIO& writeLn(const String& text) { return write(text, true); }
    StringIO& writeLn(const char* text) { return write(text, true); }
    ///@}
    ///@{
    /// Appends without a line break.
    StringIO& operator+=(const StringIO& other) { return write(other, false); }
    StringIO& operator+=(const String& text) { return write(text, false); }
    StringIO& operator+=(const char* text) { return write(text, false); }
    StringIO& operator+=(char c) {
        if (c && fitsOnHeap(&c, 1)) {
            m_heap.data[m_len] = c;
            m_heap.data[++m_len] = '\0';
            return *this;
        }
        return appendChar(c);
    }
    ///@}
    ///@{
    /// Appends the text the constructor from the value would hold; a signed char is a number.
    StringIO& operator<<(const StringIO& other) { return write(other, false); }
    StringIO& operator<<(const String& text) { return write(text, false); }
    StringIO& operator<<(const char* text) { return write(text, false); }
    StringIO& operator<<(char c) { return *this += c; }
    StringIO& operator<<(signed char value);
    StringIO& operator<<(unsigned char value);
    StringIO& operator<<(short value);
    StringIO& operator<<(unsigned short value);
    StringIO& operator<<(int value);
    StringIO& operator<<(unsigned int value);
    StringIO& operator<<(int64_t value);
    StringIO& operator<<(uint64_t value);
    StringIO& operator<<(float value);
    StringIO& operator<<(double value);
    StringIO& operator<<(bool value);
    ///@}
    /// Appends the text of StringIO(view, true).
    StringIO& operator<<(BufRef view);
    /// Appends the printf-style text of the arguments.
    StringIO& print(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    /// Appends the printf-style text of the arguments and '\n'.
    StringIO& printLn(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    ///@{
    /// A new buffer: this text (up to its first NUL) followed by the other text.
    StringIO operator+(const StringIO& other) const;
    StringIO operator+(char c) const;
    StringIO operator+(const char* text) const;
    StringIO operator+(const String& text) const;
    ///@}

    ///@{
    /// A buffer of the printf-style text; empty for a null or empty format or an encoding error.
    static StringIO format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
    static StringIO formatv(const char* fmt, va_list args) __attribute__((format(printf, 1, 0)));
    ///@}

    // ---- Reading and comparing. ----

    /// The NUL-terminated text; never null.
    const char* buf() const { return m_len < kLocalSize ? m_local : m_heap.data; }
    /// The length in bytes, the terminating NUL not counted.
    uint64_t len() const { return m_len; }
    /// The same as len().
    uint64_t pos() const { return m_len; }
    /// True for the empty text.
    bool isEmpty() const { return m_len == 0; }
    /// A String of the text up to its first NUL.
    String str() const;
    /// The byte at `i`; 0 at and past len().
    char operator[](uint64_t i) const { return i < m_len ? buf()[i] : '\0'; }
    /// The size of the heap array in bytes (0 when it has no storage).
    uint64_t heapSize() const { return m_heap.size; }

    ///@{
    /// True when the text is not empty and its first (last) byte is `c`.
    bool startsWith(char c) const { return m_len != 0 && buf()[0] == c; }
    bool endsWith(char c) const { return m_len != 0 && buf()[m_len - 1] == c; }
    ///@}

    ///@{
    /// -1, 0 or 1 by bytes taken as signed values; ignoreCase folds 'A'-'Z' only.
    int compare(const StringIO& other, bool ignoreCase = false) const;
    static int compare(const char* a, const char* b, bool ignoreCase = false);
    ///@}
    ///@{
    /// compare() ignoring ASCII case.
    int compareNoCase(const StringIO& other) const { return compare(other, true); }
    static int compareNoCase(const char* a, const char* b) { return compare(a, b, true); }
    ///@}

    ///@{
    /// True when both texts are empty or compare equal.
    bool operator==(const StringIO& other) const;
    bool operator==(char c) const { return *this == StringIO(c); }
    bool operator==(const char* text) const { return compare(buf(), text ? text : "", false) == 0; }
    ///@}
    ///@{
    /// The negation of ==.
    bool operator!=(const StringIO& other) const { return !(*this == other); }
    bool operator!=(char c) const { return !(*this == c); }
    bool operator!=(const char* text) const { return !(*this == text); }
    ///@}
    ///@{
    /// Byte order with bytes taken as signed values, as compare().
    bool operator<(const StringIO& other) const { return compare(other, false) < 0; }
    bool operator>(const StringIO& other) const { return compare(other, false) > 0; }
    ///@}

    // ---- Changing in place. ----

    /// Empties the text and releases the heap array.
    void clear();
    /// Cuts the text to `n` bytes; returns `n` (nothing changes when `n` is not below len()).
    uint64_t seek(uint64_t n);
    /// Puts a backslash before every '"' and '\\' of the text (up to its first NUL).
    StringIO& escape();
    /// Removes the backslash of every "\\\\" and "\\\"" pair (up to the first NUL).
    StringIO& unescape();

private:
    void writeCompressedHeader(uint64_t rawLength, uint64_t hexLength);
    void assign(const char* text, uint64_t n);
    void appendBytes(const char* bytes, uint64_t n, bool newline);
    // The appends that the inline ones leave to appendBytes.
    StringIO& appendElsewhere(const char* bytes, uint64_t n);
    StringIO& appendChar(char c);
    /// Whether `n` bytes at `bytes` (apart from the text) join a text on the heap without
    /// growing it: the usual append to a long text, made inline.
    bool fitsOnHeap(const char* bytes, uint64_t n) const {
        const uintptr_t at = reinterpret_cast<uintptr_t>(bytes);
        const uintptr_t heap = reinterpret_cast<uintptr_t>(m_heap.data);
        return n > 0 && m_len >= kLocalSize && m_len + n < m_heap.size && (at + n <= heap || at >= heap + m_heap.size);
    }
    void appendFormatted(const char* fmt, va_list args, bool newline);
    char* storage() { return m_len < kLocalSize ? m_local : m_heap.data; }
    void moveToLocal(uint64_t n);

    uint64_t m_len = 0;
    char m_local[kLocalSize] = {};
    ds::Vector<char> m_heap;
};

}  // namespace zr
