#include "kesto_sdk/formats/KsxInPlaceRun.h"

#include <cassert>

namespace zr::kesto_sdk::impl {

bool KsxInPlaceRun::growFromFile(uint64_t n, uint64_t& at) {
    assert(m_consumed == 0);
    if (n > File::kInPlaceLimit - m_size) {
        m_short = true;
        return false;
    }
    // A run the File cannot give is read again by the field codec, which fails the same way and
    // leaves its own error text.
    if (n > m_held - m_size) {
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

void KsxInPlaceRun::consumeTo(uint64_t offset) {
    if (offset <= m_consumed) return;
    (void)m_file.readInPlace(offset - m_consumed);  // held by the run: no byte moves
    m_consumed = offset;
}

}  // namespace zr::kesto_sdk::impl
