// The digest of a file's contents: the file side of sha256(String) (core/values/Digest.h),
// whose byte digests need no file.

#include <cstdio>

#include "core/platform/FileSystem.h"
#include "core/platform/Path.h"
#include "core/values/Digest.h"
#include "core/values/internal/Sha256.h"

namespace zr {
namespace {

/// The digest of the file's contents; false when it cannot be opened or a read fails before
/// its end (a partial digest is never handed out).
bool sha256File(const String& path, String& digest) {
    FILE* stream = fs::Fopen(path, "rb");
    if (!stream) return false;
    impl::Sha256 sha;
    // Constant memory whatever the file's size.
    static constexpr uint64_t kChunk = 64 * 1024;
    unsigned char chunk[kChunk];
    bool failed = false;
    for (;;) {
        uint64_t got = fs::Fread(chunk, 1, kChunk, stream);
        sha.feed(chunk, got);
        if (got < kChunk) {
            failed = std::ferror(stream) != 0;
            break;
        }
    }
    fs::Fclose(stream);
    if (failed) return false;
    digest = sha.finish();
    return true;
}

}  // namespace

String sha256(String text) {
    if (text.isEmpty()) return String();
    String digest;
    if (Path::isFile(text, true) && sha256File(text, digest)) return digest;
    return sha256(text.buf(), text.len());
}

}  // namespace zr
