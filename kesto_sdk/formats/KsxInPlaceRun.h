#pragma once

// The fields of a binary scene record read where the File holds them: a run of bytes at the
// File's position grows field by field (fixed fields, length-prefixed texts) and its texts are
// views, so that no text of a record becomes a String unless the reader keeps it. A run that
// the file does not hold whole fails without a message or a consumed byte, so that the reader
// can read the same record field by field and report what the field codec reports.

#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/platform/File.h"

namespace zr::kesto_sdk::impl {

/// Where a text of a run lies: its bytes up to the first NUL, as File::read(String&) gives them.
struct KsxTextSpan {
    uint64_t at = 0;
    uint64_t length = 0;
};

/// A run of record bytes at the File's position. Its bytes and views stay valid until the File
/// reads, peeks or moves past what the run holds; consuming the run's own bytes keeps them.
class KsxInPlaceRun {
public:
    explicit KsxInPlaceRun(File& file) : m_file(file) {}

    /// Starts a new run at the File's position. After a run consumed whole, with the File
    /// still where that run left it, the bytes the File held past it are held still: the next
    /// run asks the File for none of them.
    void restart() {
        const uint64_t at = m_file.pos();
        if (m_bytes && !m_short && m_consumed == m_size && at == m_start + m_consumed) {
            m_bytes += m_consumed;
            m_held -= m_consumed;
        } else {
            m_bytes = nullptr;
            m_held = 0;
        }
        m_short = false;
        m_size = 0;
        m_consumed = 0;
        m_start = at;
    }
    /// The file offset of the run's byte at `offset`.
    uint64_t fileOffset(uint64_t offset) const { return m_start + offset; }
    /// True when the next `n` bytes joined the run, their offset in `at`; false, the run as it
    /// was, when the file does not hold them. Only a run with nothing consumed grows.
    bool grow(uint64_t n, uint64_t& at) {
        // Mostly the bytes are held already: the File is asked only past them.
        if (n > m_held - m_size || n > File::kInPlaceLimit - m_size) return growFromFile(n, at);
        at = m_size;
        m_size += n;
        return true;
    }
    /// The same for a text: its 64-bit length, then its bytes.
    bool growText(KsxTextSpan& text) {
        uint64_t lengthAt = 0;
        if (!grow(sizeof(uint64_t), lengthAt)) return false;
        const uint64_t length = numberAt<uint64_t>(lengthAt);
        uint64_t at = 0;
        if (!grow(length, at)) {
            m_size = lengthAt;
            return false;
        }
        text.at = at;
        text.length = textLength(m_bytes + at, length);
        return true;
    }
    /// Bytes of the run.
    uint64_t size() const { return m_size; }
    /// The bytes at `offset` of the run.
    const unsigned char* bytesAt(uint64_t offset) const { return m_bytes + offset; }
    /// The little-endian number at `offset` of the run (the host is little-endian).
    template <class T>
    T numberAt(uint64_t offset) const {
        T value;
        std::memcpy(&value, m_bytes + offset, sizeof value);
        return value;
    }
    /// The text that `span` of this run names.
    std::string_view text(const KsxTextSpan& span) const {
        return {reinterpret_cast<const char*>(m_bytes) + span.at, span.length};
    }
    /// Consumes the run's bytes up to `offset` (past what was consumed before).
    void consumeTo(uint64_t offset);

private:
    /// grow() for bytes the run does not hold yet.
    bool growFromFile(uint64_t n, uint64_t& at);
    /// The bytes of a text of `length` bytes up to its first NUL.
    static uint64_t textLength(const unsigned char* bytes, uint64_t length) {
        const void* nul = std::memchr(bytes, 0, length);
        return nul ? static_cast<uint64_t>(static_cast<const unsigned char*>(nul) - bytes) : length;
    }

    File& m_file;
    const unsigned char* m_bytes = nullptr;
    // Bytes the File holds in place from the run's start: the run grows within them unasked.
    uint64_t m_held = 0;
    uint64_t m_size = 0;
    uint64_t m_consumed = 0;
    uint64_t m_start = 0;
    // A growth the File could not give: what it holds is asked for again.
    bool m_short = false;
};

}  // namespace zr::kesto_sdk::impl
