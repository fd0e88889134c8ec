#include "kesto_sdk/formats/KsxInPlaceRun.h"

#include <cassert>

namespace zr::kesto_sdk::impl {

bool KsxInPlaceRun::grow(uint64_t n, uint64_t& at) {
    assert(m_consumed == 0);
    if (n > File::kInPlaceLimit - m_size) {
        m_short = true;
        return false;
    }
    if (n > m_held - m_size) {
        // A run the File cannot give is read again by the field codec, which fails the same
        // way and leaves its own error text.
        const unsigned char* bytes = m_file.peekInPlace(m_size + n, &m_held);
        if (!bytes) {
            m_short = true;
            return false;
        }
        m_bytes = bytes;
    }
    at = m_size;
    m_size += n;
    return true;
}

bool KsxInPlaceRun::growText(KsxTextSpan& text) {
    uint64_t lengthAt = 0;
    if (!grow(sizeof(uint64_t), lengthAt)) return false;
    const uint64_t length = numberAt<uint64_t>(lengthAt);
    uint64_t at = 0;
    if (!grow(length, at)) {
        m_size = lengthAt;
        return false;
    }
    const void* nul = std::memchr(m_bytes + at, 0, length);
    text.at = at;
    text.length = nul ? static_cast<uint64_t>(static_cast<const unsigned char*>(nul) - (m_bytes + at)) : length;
    return true;
}

void KsxInPlaceRun::consumeTo(uint64_t offset) {
    if (offset <= m_consumed) return;
    (void)m_file.readInPlace(offset - m_consumed);  // held by the run: no byte moves
    m_consumed = offset;
}

}  // namespace zr::kesto_sdk::impl
