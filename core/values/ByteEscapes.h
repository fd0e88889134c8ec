#pragma once

// Quoted texts that keep every byte: the escapes of scene text strings.

#include "core/values/String.h"
#include "core/values/StringIO.h"

namespace zr {

/// `text` with a backslash before every double quote and backslash, and every byte that is
/// not part of valid UTF-8 as "\xHH" (upper-case digits), so that any bytes survive a text file.
ZR_API String escapeBytes(const String& text);
/// Appends escapeBytes of the NUL-terminated `text` to `out`; a text with nothing to escape
/// (plain ASCII without quotes or backslashes, the usual case) is copied as it stands.
ZR_API void appendEscapedBytes(StringIO& out, const char* text);
/// The inverse of escapeBytes: drops the backslash of every \\ and \" pair and turns every
/// "\xHH" of a byte from 0x80 up into that byte; any other backslash stays as written.
ZR_API String unescapeBytes(const String& text);

}  // namespace zr
