/*
 * Converts text to and from a quoted form in which every byte survives. escapeBytes puts a
 * backslash before quotes and backslashes and writes each byte the code-point walk rejects as
 * \xHH. appendEscapedBytes skips that work for texts with nothing to escape. unescapeBytes turns
 * the pairs and the \xHH of high bytes back into bytes.
 */
#include "core/values/ByteEscapes.h"

#include <string>

#include "core/values/internal/CodePointWalk.h"
#include "core/values/internal/TextBuild.h"

namespace zr {

namespace {

constexpr char kHexUpper[] = "0123456789ABCDEF";

}  // namespace

String escapeBytes(const String& text) {
    std::string out;
    out.reserve(text.len() * 2);
    const char* bytes = text.buf();
    impl::CodePointWalk walk(text);
    // The offset at follows the walk through the raw bytes: one byte per invalid step and utf8Len
    // bytes per valid step. Example: the bytes a, ", 0xFF become a\"\xFF.
    for (uint64_t at = 0; walk.next();) {
        if (walk.wasInvalid()) {
            const auto b = static_cast<unsigned char>(bytes[at++]);
            out += "\\x";
            out += kHexUpper[b >> 4];
            out += kHexUpper[b & 15];
            continue;
        }
        for (int k = 0; k < walk.utf8Len(); ++k, ++at) {
            if (bytes[at] == '"' || bytes[at] == '\\') out += '\\';
            out += bytes[at];
        }
    }
    return impl::textOf(out);
}

void appendEscapedBytes(StringIO& out, const char* text) {
    uint64_t n = 0;
    for (; text[n]; ++n) {
        const char c = text[n];
        // Bytes from 0x80 up may be invalid UTF-8: the walk of escapeBytes decides.
        if (c == '"' || c == '\\' || static_cast<unsigned char>(c) >= 0x80) {
            // The whole text is escaped from its start, since nothing of the prefix scanned so far
            // has been written yet.
            out << escapeBytes(String(text));
            return;
        }
    }
    out.append(text, n);
}

// Only bytes from 0x80 up are ever escaped: the "\x41" of a hand-written text stays as written.
String unescapeBytes(const String& text) {
    std::string out;
    out.reserve(text.len());
    const uint64_t n = text.len();
    const char* s = text.buf();
    for (uint64_t i = 0; i < n; ++i) {
        const char next = i + 1 < n ? s[i + 1] : '\0';
        // Pairs are matched before \x, so the input \\x80 yields one backslash followed by the
        // literal x80.
        if (s[i] == '\\' && (next == '\\' || next == '"')) {
            out += next;
            ++i;
        } else if (s[i] == '\\' && next == 'x' && i + 3 < n && String::isHexDigit(s[i + 2]) &&
                   String::isHexDigit(s[i + 3]) && String::toHexDigit(s[i + 2]) >= 8) {
            out += static_cast<char>(String::toHexDigit(s[i + 2]) * 16 + String::toHexDigit(s[i + 3]));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return impl::textOf(out);
}

}  // namespace zr
