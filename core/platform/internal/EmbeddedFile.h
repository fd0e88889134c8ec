#pragma once

#include <cstdint>

#include "core/values/Vector.h"

// Files compressed into the library at build time: tools/embed/embed_zlib writes each one as a
// zlib stream and one of these records, which its reader declares and inflates on first use.

namespace zr::impl {

/// One file compressed into the library: its name (the file name without folder and
/// extension), its zlib stream and the number of bytes it inflates to.
struct EmbeddedFile {
    const char* name;
    const unsigned char* zlib;
    uint64_t zlibSize;
    uint64_t rawSize;
};

/// Inflates `file` into `bytes`; false when its stream does not give exactly its raw size, and
/// `bytes` then holds what it gave (for the reader's message).
bool inflateEmbedded(const EmbeddedFile& file, ds::Vector<unsigned char>& bytes);

}  // namespace zr::impl
