#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <memory>
#include <utility>
#include <vector>

// The byte-level pieces of crate files: a bounded little-endian cursor, LZ4 buffers and the
// delta-coded integer lists of the structural sections and of large integer arrays. Every
// count, size and offset comes from the file and is checked before anything is read or
// allocated; a check that fails throws a CrateFailure, which the reader turns into one
// diagnostic.

namespace zr::usd::crate {

/// Why a crate file was refused.
struct CrateFailure {
    std::string message;
};

[[noreturn]] void fail(std::string message);

/// A cursor over the bytes [start, end) of a file: every read stays inside that window.
class ByteCursor {
public:
    ByteCursor(std::string_view file, uint64_t start, uint64_t end, const char* what);

    uint64_t pos() const { return pos_; }
    uint64_t end() const { return end_; }
    uint64_t left() const { return end_ - pos_; }
    /// Moves to `pos`, which must lie inside the window (its end included).
    void seek(uint64_t pos);
    void skip(uint64_t count);

    /// The next `count` bytes.
    std::string_view bytes(uint64_t count);

    template <class T>
    T read() {
        static_assert(std::is_trivially_copyable_v<T>);
        std::string_view raw = bytes(sizeof(T));
        T out;
        std::memcpy(&out, raw.data(), sizeof(T));
        return out;
    }

    /// Fails unless `count` elements of `size` bytes each fit in what is left.
    void require(uint64_t count, uint64_t size) const;

    const char* what() const { return what_; }
    std::string_view file() const { return file_; }

private:
    std::string_view file_;
    uint64_t start_, end_, pos_;
    const char* what_;
};

/// The bytes a compressed buffer (a chunk count, then LZ4 blocks) of `compressed` decodes to.
/// `expected` bounds the output; with `exact` the output must be exactly that long.
std::string decompress(std::string_view compressed, uint64_t expected, bool exact, const char* what);

/// The largest encoded size of `count` integers of `width` bytes.
uint64_t maxEncodedIntsSize(uint64_t count, int width);

/// Decodes `count` integers of `width` bytes (4 or 8) from their encoded form (the most common
/// delta, 2-bit codes, then the other deltas) into `out`, as unsigned integers of that width.
template <class T>
void decodeInts(std::string_view encoded, uint64_t count, T* out, const char* what);

/// Makes elements without zeroing them: for lists that are decoded into as soon as they are made.
template <class T>
struct UnzeroedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnzeroedAllocator<U>;
    };
    UnzeroedAllocator() = default;
    template <class U>
    UnzeroedAllocator(const UnzeroedAllocator<U>&) {}
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        if constexpr (sizeof...(Args) == 0) ::new (static_cast<void*>(p)) U;
        else ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

/// A list of integers read from a file.
template <class T>
using IntList = std::vector<T, UnzeroedAllocator<T>>;

/// A compressed integer list at the cursor: its compressed size, then the buffer. `count`
/// integers of type T (int32_t, uint32_t, int64_t or uint64_t).
template <class T>
IntList<T> readIntList(ByteCursor& cursor, uint64_t count);

/// The same as a std::vector.
template <class T>
std::vector<T> readCompressedInts(ByteCursor& cursor, uint64_t count);

/// Decodes into `out` (`count` elements) the same form; used by arrays.
template <class T>
void readCompressedInts(ByteCursor& cursor, uint64_t count, T* out);

}  // namespace zr::usd::crate
