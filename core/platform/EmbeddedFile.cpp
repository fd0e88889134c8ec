/*
 * Inflates an embedded zlib payload into `bytes` and succeeds only when the result has exactly the
 * recorded raw size.
 */
#include "core/platform/internal/EmbeddedFile.h"

#include "core/platform/Compression.h"

namespace zr::impl {

bool inflateEmbedded(const EmbeddedFile& file, ds::Vector<unsigned char>& bytes) {
    bytes = decompress(file.zlib, file.zlibSize, false, file.rawSize);
    return bytes.size == file.rawSize;
}

}  // namespace zr::impl
