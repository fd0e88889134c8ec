#pragma once

#include <cstdint>

#include "core/values/String.h"
#include "core/values/internal/TextBuild.h"

namespace zr::impl {

/// UTF-8 encoding of one code point into `out` (up to 4 bytes); values above U+10FFFF give
/// U+FFFD. Surrogate values are encoded like any other. Returns the number of bytes.
int encodeUtf8(uint32_t cp, char* out);

/// Walks a String code point by code point with utf8proc's decoder; a byte at which decoding
/// fails yields U+FFFD and the walk moves on by one byte.
class CodePointWalk {
public:
    explicit CodePointWalk(zr::String text) : m_text(text), m_len(text.len()) {}

    /// Decodes the next code point; false at the end of the text.
    bool next();

    uint32_t codePoint() const { return m_cp; }
    /// The code point's UTF-8 bytes (the text's own bytes for valid input), NUL-terminated.
    const char* utf8() const { return m_utf8; }
    int utf8Len() const { return m_utf8Len; }
    /// One or two UTF-16 units.
    const unsigned short* utf16() const { return m_utf16; }
    int utf16Len() const { return m_utf16[1] ? 2 : 1; }
    /// True when the last step replaced an invalid byte.
    bool wasInvalid() const { return m_invalid; }

private:
    zr::String m_text;
    uint64_t m_len;
    uint64_t m_pos = 0;
    uint32_t m_cp = 0;
    char m_utf8[5] = {};
    int m_utf8Len = 0;
    unsigned short m_utf16[3] = {};
    bool m_invalid = false;
};

/// The text re-encoded code point by code point, each one passed through `map(cp, index)`;
/// invalid bytes arrive as U+FFFD.
template <class Map>
zr::String mapCodePoints(const zr::String& text, Map map) {
    std::string out;
    out.reserve(text.len());
    CodePointWalk walk(text);
    char encoded[4];
    for (uint64_t index = 0; walk.next(); ++index)
        out.append(encoded, encodeUtf8(map(walk.codePoint(), index), encoded));
    return textOf(out);
}

}  // namespace zr::impl
