#pragma once

#include <cstdint>

#include "core/Api.h"
#include "core/values/String.h"
#include "core/values/Vector.h"

// Cryptographic digests of bytes, texts and files. No state is kept between calls; every
// function may run on any number of threads at once.

namespace zr {

/// The SHA-256 of exactly `size` bytes at `data` as 64 upper-case hexadecimal digits.
ZR_API String sha256(const char* data, uint64_t size);

/// The SHA-256 of the file that `text` names when it is a readable regular file, else of the
/// text's own bytes, as 64 upper-case hexadecimal digits; an empty String for an empty `text`.
ZR_API String sha256(String text);

/// The 16 MD5 digest bytes of the text's bytes; an empty vector for an empty `text`.
ZR_API ds::Vector<unsigned char> md5(String text);

/// The MD5 of the text's bytes as 32 lower-case hexadecimal digits; empty for an empty `text`.
ZR_API String md5Hex(String text);

}  // namespace zr
