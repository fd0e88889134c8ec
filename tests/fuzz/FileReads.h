/*
 * FileCase bundles the open File, the exact bytes written to it, its format and the script of
 * operations. Each read helper records the position, performs one kind of read, then checks the
 * outcome against the content at that position, taking sizes and offsets from the script as
 * needed. fuzzFileReads writes the file, reopens the one static File and dispatches script bytes
 * to the helpers, checking the end-of-file rule after each.
 */
#pragma once

// File reads driven by an input: its first byte n (taken modulo 65) and the n bytes after it
// are a script of reads, the rest is the file. Every read is checked against the file's bytes:
// a read that succeeds delivers exactly the bytes at the position and moves past them; a read
// that fails leaves the position, and the value it reads into, as they were.

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "FuzzSupport.h"
#include "core/platform/Compression.h"
#include "core/platform/File.h"

namespace zr::fuzz {

struct FileCase {
    File& f;
    const std::string& content;
    // Binary files read raw bytes; Text files refuse math reads and read text as the whole file.
    File::Format format;
    // The script; the dispatcher and the helpers that need sizes or offsets draw from it in turn.
    Input& ops;

    uint64_t size() const { return content.size(); }
    // The read at `at` of `n` bytes lies within the file.
    bool fits(uint64_t at, uint64_t n) const { return at <= size() && n <= size() - at; }
    const unsigned char* bytesAt(uint64_t at) const {
        return reinterpret_cast<const unsigned char*>(content.data()) + at;
    }
};

template <class T>
bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <class T>
void readScalar(FileCase& c) {
    const uint64_t at = c.f.pos();
    T value;
    // Zeroing gives a value that a failed read can be compared with bit for bit through `before`.
    std::memset(&value, 0, sizeof value);  // a value every type holds, bool included
    const T before = value;
    if (c.f.read(value)) {
        KESTO_FUZZ_CHECK(c.fits(at, sizeof(T)));
        KESTO_FUZZ_CHECK(c.f.pos() == at + sizeof(T));
        if constexpr (std::is_same_v<T, bool>) {
            // A bool comes from one byte; any non-zero byte gives true.
            KESTO_FUZZ_CHECK(value == (*c.bytesAt(at) != 0));
        } else {
            T expected;
            std::memcpy(&expected, c.bytesAt(at), sizeof(T));  // the host is little-endian
            KESTO_FUZZ_CHECK(sameBits(value, expected));
        }
    } else {
        KESTO_FUZZ_CHECK(!c.fits(at, sizeof(T)));
        KESTO_FUZZ_CHECK(c.f.pos() == at && !c.f.ok());
        KESTO_FUZZ_CHECK(sameBits(value, before));
    }
}

template <class M>
void readMath(FileCase& c) {
    const uint64_t at = c.f.pos();
    constexpr uint64_t n = sizeof(double) * M::kComponents;
    M value;
    // 0.5 + i is non-zero, so a failed read that wrote zeros would be caught.
    for (int i = 0; i < M::kComponents; ++i) math::components(value)[i] = 0.5 + i;
    const M before = value;
    if (c.f.read(value)) {
        // Math values are read only from binary files, as sizeof(double) bytes per component in
        // host byte order.
        KESTO_FUZZ_CHECK(c.format == File::Binary && c.fits(at, n));
        KESTO_FUZZ_CHECK(c.f.pos() == at + n);
        KESTO_FUZZ_CHECK(std::memcmp(math::components(value), c.bytesAt(at), n) == 0);
    } else {
        KESTO_FUZZ_CHECK(c.format == File::Text || !c.fits(at, n));
        KESTO_FUZZ_CHECK(c.f.pos() == at && !c.f.ok());
        KESTO_FUZZ_CHECK(std::memcmp(math::components(value), math::components(before), n) == 0);
    }
}

// The text before the first NUL of `bytes`.
inline std::string untilNul(const std::string& bytes) { return std::string(bytes.c_str()); }

template <class Text>
void readText(FileCase& c) {
    const uint64_t at = c.f.pos();
    // "kept" marks the string as untouched: a failed read must leave it.
    Text text("kept");
    const bool ok = c.f.read(text);
    const std::string got(text.buf());
    if (c.format == File::Text) {
        // The whole file, wherever the position stands.
        const std::string whole = untilNul(c.content);
        // In text format an empty file, or one starting with NUL, fails the read.
        KESTO_FUZZ_CHECK(ok == !whole.empty());
        KESTO_FUZZ_CHECK(got == (ok ? whole : "kept"));
        KESTO_FUZZ_CHECK(c.f.pos() == at);
        return;
    }
    if (ok) {
        // Binary text is an 8-byte length n followed by n bytes; the string keeps only what
        // precedes the first NUL, but the position moves past all n, e.g. length 5 with bytes
        // "ab\0cd" gives "ab" and position at + 13.
        KESTO_FUZZ_CHECK(c.fits(at, 8));
        uint64_t n;
        std::memcpy(&n, c.bytesAt(at), 8);
        KESTO_FUZZ_CHECK(c.fits(at + 8, n));
        KESTO_FUZZ_CHECK(c.f.pos() == at + 8 + n);
        KESTO_FUZZ_CHECK(got == untilNul(c.content.substr(at + 8, n)));
    } else {
        KESTO_FUZZ_CHECK(c.f.pos() == at && !c.f.ok());
        KESTO_FUZZ_CHECK(got == "kept");
    }
}

inline void readRun(FileCase& c) {
    const uint64_t at = c.f.pos();
    // number(255) reads one byte; 0 asks for the whole file, which succeeds only from position 0.
    const uint64_t n = c.ops.number(255);  // 0: the whole file into an empty vector
    ds::Vector<unsigned char> bytes;
    // A non-zero n pre-sizes the vector so the read fills exactly n bytes.
    if (n) bytes.resize(n, true, 0);
    if (c.f.read(bytes, Compression::None)) {
        const uint64_t expected = n ? n : c.size();
        KESTO_FUZZ_CHECK(n || at == 0);
        KESTO_FUZZ_CHECK(c.fits(at, expected) && bytes.size == expected);
        KESTO_FUZZ_CHECK(c.f.pos() == at + expected);
        KESTO_FUZZ_CHECK(expected == 0 || std::memcmp(bytes.data, c.bytesAt(at), expected) == 0);
    } else {
        KESTO_FUZZ_CHECK(c.f.pos() == at && !c.f.ok());
        // A failed fixed-size read keeps the vector's size; a failed whole-file read leaves it
        // empty.
        KESTO_FUZZ_CHECK(n ? bytes.size == n : bytes.empty());
    }
}

inline void readBlock(FileCase& c) {
    const uint64_t at = c.f.pos();
    ds::Vector<unsigned char> bytes;
    if (!c.f.read(bytes, Compression::Zlib)) {
        KESTO_FUZZ_CHECK(c.f.pos() == at && !c.f.ok() && bytes.empty());
        return;
    }
    // A successful block read advances, but never past the end.
    KESTO_FUZZ_CHECK(c.f.pos() > at && c.f.pos() <= c.size());
    if (c.format != File::Binary) return;
    // The in-memory decoder reads the same block the same way.
    Compression compression;
    uint64_t stored = 0, raw = 0;
    const unsigned char* payload = nullptr;
    // Decoding the block from the file's bytes in memory must agree: zlib compression, the same
    // raw size, and 21 header bytes before the stored payload.
    KESTO_FUZZ_CHECK(File::decodeRawFileBlock(c.bytesAt(at), c.size() - at, compression, stored, raw, payload));
    KESTO_FUZZ_CHECK(compression == Compression::Zlib && raw == bytes.size && c.f.pos() == at + 21 + stored);
    if (stored) {
        // Decompressing the payload again must give the bytes the File read produced.
        ds::Vector<unsigned char> again = decompress(payload, stored, false, raw);
        KESTO_FUZZ_CHECK(again.size == bytes.size && std::memcmp(again.data, bytes.data, bytes.size) == 0);
    }
}

inline void readBuffer(FileCase& c) {
    const uint64_t at = c.f.pos();
    BufRef view;
    view.type = static_cast<DataType>(c.ops.number(63));  // past the last type too
    view.count = c.ops.number(16);
    const uint64_t stretch = c.ops.number(8);
    // A stretch of 0 gives stride 0; otherwise the stride is the element size plus stretch - 1
    // spare bytes, so elements are packed or spaced apart.
    view.stride = stretch ? view.typeSize() + stretch - 1 : 0;
    view.offset = c.ops.number(7);
    // The span from the start to the end of the last element: offset 2, count 3, effective stride
    // 5 and element size 4 give 2 + 2 * 5 + 4 = 16. An empty view still gets one byte so that
    // data() is a real pointer.
    const uint64_t extent = view.count ? view.offset + (view.count - 1) * view.effectiveStride() + view.typeSize() : 0;
    // Exactly the memory the view describes, so that the sanitizer sees any byte outside it.
    std::vector<unsigned char> memory(extent ? extent : 1, 0xa5);
    std::vector<bool> inElement(memory.size(), false);
    for (uint64_t i = 0; i < view.count; ++i)
        for (uint64_t b = 0; b < view.typeSize(); ++b) inElement[view.offset + i * view.effectiveStride() + b] = true;
    view.ptr = memory.data();

    const bool ok = c.f.read(view);
    // Bytes outside every element must still hold the 0xa5 filler, whether or not the read
    // succeeded.
    for (size_t b = 0; b < memory.size(); ++b)
        if (!inElement[b]) KESTO_FUZZ_CHECK(memory[b] == 0xa5);
    if (!ok) {
        KESTO_FUZZ_CHECK(c.f.pos() == at && !c.f.ok());
        return;
    }
    KESTO_FUZZ_CHECK(view.isValid() && c.f.pos() <= c.size());
    // Bool elements read from a file must come out as 0 or 1.
    if (view.typeElemType() == DataType::Bool)
        for (size_t b = 0; b < memory.size(); ++b)
            if (inElement[b]) KESTO_FUZZ_CHECK(memory[b] <= 1);
}

// An in-place read or peek of up to 255 bytes: the file's own bytes, and as many held as said.
inline void readInPlace(FileCase& c, bool consume) {
    const uint64_t at = c.f.pos();
    const uint64_t n = c.ops.number(255);
    uint64_t held = 0;
    // peekInPlace reports in held how many bytes the returned pointer covers, which may exceed n.
    const unsigned char* bytes = consume ? c.f.readInPlace(n) : c.f.peekInPlace(n, &held);
    if (!bytes) {
        KESTO_FUZZ_CHECK(!c.fits(at, n));
        KESTO_FUZZ_CHECK(c.f.pos() == at && !c.f.ok());
        return;
    }
    KESTO_FUZZ_CHECK(c.fits(at, n) && c.f.pos() == (consume ? at + n : at));
    // A peek leaves the position; every held byte must lie inside the file and match it.
    if (!consume) KESTO_FUZZ_CHECK(held >= n && c.fits(at, held));
    const uint64_t checked = consume ? n : held;
    KESTO_FUZZ_CHECK(checked == 0 || std::memcmp(bytes, c.bytesAt(at), checked) == 0);
}

inline void peek(FileCase& c) {
    const uint64_t at = c.f.pos();
    const unsigned char next = c.f.peek();
    KESTO_FUZZ_CHECK(c.f.pos() == at);
    // Peeking at or past the end yields 0 and leaves the position.
    KESTO_FUZZ_CHECK(next == (at < c.size() ? *c.bytesAt(at) : 0));
}

inline void move(FileCase& c, bool relative) {
    const uint64_t at = c.f.pos();
    if (relative) {
        // delta ranges from -32 to 32; skipping before the start fails and leaves the position,
        // while skipping past the end succeeds.
        const int64_t delta = int64_t(c.ops.number(64)) - 32;
        c.f.skip(delta);
        if (int64_t(at) + delta >= 0) KESTO_FUZZ_CHECK(c.f.ok() && c.f.pos() == uint64_t(int64_t(at) + delta));
        else KESTO_FUZZ_CHECK(!c.f.ok() && c.f.pos() == at);
    } else {
        // The target may lie up to 8 bytes past the end; seek returns the new position and
        // succeeds there too.
        const uint64_t to = c.ops.number(c.size() + 8);
        KESTO_FUZZ_CHECK(c.f.seek(int64_t(to)) == to && c.f.pos() == to && c.f.ok());
    }
}

inline void readWhole(FileCase& c) {
    const uint64_t at = c.f.pos();
    String text = c.f.read();
    KESTO_FUZZ_CHECK(c.f.pos() == at);
    // Whole-file text reads fail in binary format and give the content up to the first NUL in text
    // format; neither form moves the position.
    if (c.format == File::Binary) KESTO_FUZZ_CHECK(text.isEmpty() && !c.f.ok());
    else KESTO_FUZZ_CHECK(std::string(text.buf()) == untilNul(c.content));
    StringVector lines = c.f.readLines();
    KESTO_FUZZ_CHECK(c.f.pos() == at);
    // readLines yields only non-empty lines that contain no newline.
    for (const String& line : lines) KESTO_FUZZ_CHECK(!line.isEmpty() && line.find('\n') < 0);
}

inline int fuzzFileReads(const uint8_t* data, size_t size, File::Format format) {
    begin();
    Input in(data, size);
    std::string script;
    for (size_t n = in.byte() % 65; n; --n) script += char(in.byte());
    const std::string content = in.rest();
    // Computed once, so the same file is overwritten for every input.
    static const std::string path = scratchDir() + "/file";
    KESTO_FUZZ_CHECK(writeFile(path, content));

    // One File for every input: a new one would allocate and clear its 1 MiB buffer each time.
    static File f;
    KESTO_FUZZ_CHECK(f.open(path.c_str(), File::Read, format));
    KESTO_FUZZ_CHECK(f.len() == content.size() && f.pos() == 0);
    Input ops(reinterpret_cast<const uint8_t*>(script.data()), script.size());
    FileCase c{f, content, format, ops};
    // Each script byte picks one of 32 operations; cases 28 and 30 take one more byte to choose
    // between their two forms.
    while (!ops.empty()) {
        switch (ops.byte() % 32) {
            case 0: readScalar<bool>(c); break;
            case 1: readScalar<char>(c); break;
            case 2: readScalar<signed char>(c); break;
            case 3: readScalar<unsigned char>(c); break;
            case 4: readScalar<short>(c); break;
            case 5: readScalar<unsigned short>(c); break;
            case 6: readScalar<int>(c); break;
            case 7: readScalar<unsigned int>(c); break;
            case 8: readScalar<int64_t>(c); break;
            case 9: readScalar<uint64_t>(c); break;
            case 10: readScalar<float>(c); break;
            case 11: readScalar<double>(c); break;
            case 12: readMath<math::Mat3d>(c); break;
            case 13: readMath<math::Mat4d>(c); break;
            case 14: readMath<math::Pos2d>(c); break;
            case 15: readMath<math::Pos3d>(c); break;
            case 16: readMath<math::Quatd>(c); break;
            case 17: readMath<math::Rgbad>(c); break;
            case 18: readMath<math::Vec2d>(c); break;
            case 19: readMath<math::Vec3d>(c); break;
            case 20: readMath<math::Vec4d>(c); break;
            case 21: readText<String>(c); break;
            case 22: readText<StringIO>(c); break;
            case 23: readRun(c); break;
            case 24: case 25: readBlock(c); break;
            case 26: case 27: readBuffer(c); break;
            case 28: readInPlace(c, ops.byte() & 1); break;
            case 29: peek(c); break;
            case 30: move(c, ops.byte() & 1); break;
            default: readWhole(c); break;
        }
        // After every operation, eof() must agree with the position having reached the file
        // length.
        KESTO_FUZZ_CHECK(f.eof() == (f.pos() >= f.len()));
    }
    KESTO_FUZZ_CHECK(f.close());
    return 0;
}

}  // namespace zr::fuzz
