// Typed buffers as text or bytes: the StringIO text of a buffer view, and File::write(BufRef)
// and File::read(BufRef&). The codecs carry no type, count or stride: callers store those.

#include <charconv>
#include <cstdlib>
#include <limits>
#include <memory>
#include <type_traits>

#include "core/platform/Compression.h"
#include "core/platform/File.h"
#include "core/platform/internal/FileImpl.h"
#include "core/values/StringIO.h"

namespace zr {

namespace {

using Bytes = ds::Vector<unsigned char>;

/// The view's one-byte components as one run without gaps: its own memory when the elements
/// are packed, else gathered into `copy`.
const unsigned char* packedRun(const BufRef& view, Bytes& copy) {
    const uint64_t size = view.typeSize();
    if (view.effectiveStride() == size) return static_cast<const unsigned char*>(view.element(0));
    copy.resize(view.count * size, false, 0);
    for (uint64_t i = 0; i < view.count; ++i)
        std::memcpy(copy.data + i * size, view.element(i), size);
    return copy.data;
}

/// Bool components read from a file hold 0 or 1, whatever byte the file had: any other value
/// in a bool is undefined behaviour.
void normaliseBools(const BufRef& view) {
    if (view.typeElemType() != DataType::Bool) return;
    for (uint64_t i = 0; i < view.count; ++i) {
        auto* p = static_cast<unsigned char*>(view.element(i));
        for (uint64_t c = 0; c < view.typeSize(); ++c)
            p[c] = p[c] != 0;
    }
}

/// Puts a packed run back into the view's elements.
void scatterRun(const BufRef& view, const unsigned char* run) {
    const uint64_t size = view.typeSize();
    for (uint64_t i = 0; i < view.count; ++i)
        std::memcpy(view.element(i), run + i * size, size);
    normaliseBools(view);
}

template <class T>
T load(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

/// The number text of one component; false (and no text) for a component type without one.
bool componentText(DataType type, const void* p, String& text) {
    switch (type) {
        case DataType::Bool:
            text = String::format(load<unsigned char>(p) != 0);
            return true;
        case DataType::Char:
            text = String::format(load<signed char>(p));
            return true;
        case DataType::Byte:
            text = String::format(load<unsigned char>(p));
            return true;
        case DataType::Int16:
            text = String::format(load<short>(p));
            return true;
        case DataType::Int32:
            text = String::format(load<int>(p));
            return true;
        case DataType::Int64:
            text = String::format(load<int64_t>(p));
            return true;
        case DataType::UInt16:
            text = String::format(load<unsigned short>(p));
            return true;
        case DataType::UInt32:
            text = String::format(load<unsigned int>(p));
            return true;
        case DataType::UInt64:
            text = String::format(load<uint64_t>(p));
            return true;
        case DataType::Float:
            text = String::format(load<float>(p));
            return true;
        case DataType::Double:
            text = String::format(load<double>(p));
            return true;
        default:
            return false;
    }
}

/// Walks every component of every element in order, calling `visit(separator, address)`;
/// the separator is "" before the very first component and " " before every other one.
template <class Visit>
void forEachComponent(const BufRef& view, Visit&& visit) {
    const uint64_t n = view.typeElemCount();
    const uint64_t step = view.typeElemSize();
    for (uint64_t i = 0; i < view.count; ++i) {
        auto* element = static_cast<unsigned char*>(view.element(i));
        for (uint64_t c = 0; c < n; ++c)
            visit(i || c ? " " : "", element + c * step);
    }
}

template <class T>
bool parseInteger(const char* text, uint64_t n, void* out) {
    T value{};
    const char* end = text + n;
    auto [stop, ec] = std::from_chars(text, end, value, 10);
    if (ec != std::errc() || stop != end) return false;
    std::memcpy(out, &value, sizeof(T));
    return true;
}

/// Parses one component's number text into `out`; `out` is unchanged when it does not parse.
bool parseComponent(DataType type, const char* text, uint64_t n, void* out) {
    switch (type) {
        case DataType::Bool: {
            bool value;
            if (!String::parse(String(text, n), value)) return false;
            const unsigned char byte = value ? 1 : 0;
            std::memcpy(out, &byte, 1);
            return true;
        }
        case DataType::Char:
            return parseInteger<signed char>(text, n, out);
        case DataType::Byte:
            return parseInteger<unsigned char>(text, n, out);
        case DataType::Int16:
            return parseInteger<short>(text, n, out);
        case DataType::Int32:
            return parseInteger<int>(text, n, out);
        case DataType::Int64:
            return parseInteger<int64_t>(text, n, out);
        case DataType::UInt16:
            return parseInteger<unsigned short>(text, n, out);
        case DataType::UInt32:
            return parseInteger<unsigned int>(text, n, out);
        case DataType::UInt64:
            return parseInteger<uint64_t>(text, n, out);
        case DataType::Float: {
            float value;
            if (!String::parse(String(text, n), value)) return false;
            std::memcpy(out, &value, sizeof value);
            return true;
        }
        case DataType::Double: {
            double value;
            if (!String::parse(String(text, n), value)) return false;
            std::memcpy(out, &value, sizeof value);
            return true;
        }
        default:
            return false;
    }
}

String invalidElemType(const BufRef& view) {
    return String::format("Invalid typeElemType: %s", dataTypeName(view.typeElemType()));
}

/// Writes the text form; false when a component has no text (the rest is still written).
bool writeTextForm(impl::File& f, const BufRef& view) {
    bool ok = true;
    String text;
    forEachComponent(view, [&](const char* separator, const void* p) {
        if (*separator && !f.writeBytes(separator, 1)) ok = false;
        if (!componentText(view.typeElemType(), p, text)) {
            f.error = invalidElemType(view);
            ok = false;
        } else if (!f.writeText(text)) {
            ok = false;
        }
    });
    return ok;
}

// Number texts are short; a longer token is damage, not a number.
constexpr uint64_t kMaxToken = 64;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/// Reads the next token: blanks before it are skipped, the token ends at a blank (a space or
/// tab after it is consumed, a line break is left) or at the end of the file. False when there
/// is no token or it is too long (the long token is consumed).
bool readToken(impl::File& f, char* token, uint64_t& n) {
    n = 0;
    char c = 0;
    for (;;) {
        if (f.remaining() == 0) return false;
        if (!f.readBytes(&c, 1)) return false;
        if (!isBlank(c)) break;
    }
    bool tooLong = false;
    for (;;) {
        if (n < kMaxToken)
            token[n++] = c;
        else
            tooLong = true;
        if (f.remaining() == 0) break;
        if (!f.readBytes(&c, 1)) return false;
        if (isBlank(c)) {
            if (c == '\n' || c == '\r') {
                --f.bufferPos;  // still in the chunk just read: leave the line break
                --f.pos;
            }
            break;
        }
    }
    return !tooLong;
}

bool readTextForm(impl::File& f, const BufRef& view) {
    const DataType type = view.typeElemType();
    if (type == DataType::Ptr) {
        f.error = invalidElemType(view);
        return false;
    }
    bool ok = true;
    char token[kMaxToken];
    forEachComponent(view, [&](const char*, void* p) {
        uint64_t n = 0;
        if (!readToken(f, token, n)) {
            if (ok)
                f.error = String::format("Failed to read %s[%llu] from text.", dataTypeName(view.type),
                                         (unsigned long long)view.count);
            ok = false;
        } else if (!parseComponent(type, token, n, p)) {
            f.error =
                String::format("Failed to parse '%s' as %s.", String(token, n).buf(), dataTypeName(type));
            ok = false;
        }
    });
    return ok;
}

/// In Binary a plain byte run may begin with '.' too: only the whole shape of a block header
/// (".1.", then dots after each length) makes it a block.
bool blockAhead(File& handle, impl::File& f) {
    if (f.textIn()) {
        // A text file may hold blanks between the value before and the block.
        while (isBlank(static_cast<char>(handle.peek())) && f.remaining()) {
            char c;
            f.readBytes(&c, 1);
        }
        return handle.peek() == '.';
    }
    if (handle.peek() != '.' || f.remaining() < 21) return false;
    const uint64_t at = f.pos;
    unsigned char header[21];
    const bool got = f.readBytes(header, sizeof header);
    f.moveTo(static_cast<int64_t>(at), SEEK_SET);
    return got && header[1] == '1' && header[2] == '.' && header[11] == '.' && header[20] == '.';
}

}  // namespace

// ---- StringIO ----

StringIO::StringIO(BufRef view, bool compress) : StringIO() {
    if (!view.isValid()) return;
    if (compress && view.typeElemSize() == 1) {
        Bytes copy;
        const uint64_t n = view.count * view.typeSize();
        Bytes hex = zr::compress(packedRun(view, copy), n, true, Compression::Zlib);
        if (hex.empty()) {
            writeCompressedHeader(0, 0);
            return;
        }
        writeCompressedHeader(n, hex.size);
        appendBytes(reinterpret_cast<const char*>(hex.data), hex.size, false);
        return;
    }
    String text;
    forEachComponent(view, [&](const char* separator, const void* p) {
        *this << separator;
        if (componentText(view.typeElemType(), p, text)) *this << text;
    });
}

StringIO& StringIO::operator<<(BufRef view) {
    return write(StringIO(view, true));
}

void StringIO::writeCompressedHeader(uint64_t rawLength, uint64_t hexLength) {
    *this << '.' << '1' << '.' << StringIO(rawLength) << '.' << StringIO(hexLength) << '.';
}

// ---- File ----

bool File::write(BufRef view, bool compress) {
    impl::File& f = *body();
    if (!f.writeGuard()) return false;
    if (const char* why = view.validityError()) {
        f.error = why;
        return false;
    }
    if (view.typeElemSize() == 1) {
        // A text file never receives raw bytes: uncompressed runs are written as numbers.
        if (!compress && f.textOut()) return writeTextForm(f, view);
        Bytes copy;
        return write(packedRun(view, copy), view.count * view.typeSize(),
                     compress ? Compression::Zlib : Compression::None);
    }
    if (f.textOut()) return writeTextForm(f, view);
    if constexpr (std::endian::native == std::endian::little) {
        if (view.effectiveStride() == view.typeSize())
            return f.writeBytes(view.element(0), view.count * view.typeSize());
    }
    bool ok = true;
    const uint64_t size = view.typeElemSize();
    forEachComponent(view, [&](const char*, const void* p) {
        bool written = size == 2   ? f.writeLittleEndian(load<uint16_t>(p))
                       : size == 4 ? f.writeLittleEndian(load<uint32_t>(p))
                                   : f.writeLittleEndian(load<uint64_t>(p));
        ok = ok && written;
    });
    return ok;
}

namespace {

// The elements of a valid view, read in the form write(BufRef) gave them.
bool readView(File& handle, impl::File& f, const BufRef& view) {
    const uint64_t runLength = view.count * view.typeSize();
    if (view.typeElemSize() == 1) {
        if (blockAhead(handle, f)) {
            Bytes bytes;
            // The block must hold exactly the view's elements: any other size is damage.
            if (!handle.read(bytes, Compression::Zlib) || bytes.size != runLength) {
                f.error =
                    String::format("Decompression failed attempting to read %s[%llu] using stride %llu.",
                                   dataTypeName(view.type), (unsigned long long)view.count,
                                   (unsigned long long)view.effectiveStride());
                return false;
            }
            scatterRun(view, bytes.data);
            return true;
        }
        if (f.textIn()) return readTextForm(f, view);
        if (view.effectiveStride() == view.typeSize()) {
            if (!f.readBytes(view.element(0), runLength)) return false;
            normaliseBools(view);
            return true;
        }
        if (runLength > f.remaining()) {
            f.error = "Attempted to read beyond file size.";
            return false;
        }
        std::unique_ptr<unsigned char[]> run(new (std::nothrow) unsigned char[runLength]);
        if (!run) {
            f.error = "Attempted to read beyond file size.";
            return false;
        }
        if (!f.readBytes(run.get(), runLength)) return false;
        scatterRun(view, run.get());
        return true;
    }
    if (f.textIn()) return readTextForm(f, view);
    if constexpr (std::endian::native == std::endian::little) {
        if (view.effectiveStride() == view.typeSize()) return f.readBytes(view.element(0), runLength);
    }
    if (runLength > f.remaining()) {
        f.error = "Attempted to read beyond file size.";
        return false;
    }
    bool ok = true;
    const uint64_t size = view.typeElemSize();
    forEachComponent(view, [&](const char*, void* p) {
        bool got;
        if (size == 2) {
            uint16_t v;
            if ((got = f.readLittleEndian(v))) std::memcpy(p, &v, 2);
        } else if (size == 4) {
            uint32_t v;
            if ((got = f.readLittleEndian(v))) std::memcpy(p, &v, 4);
        } else {
            uint64_t v;
            if ((got = f.readLittleEndian(v))) std::memcpy(p, &v, 8);
        }
        ok = ok && got;
    });
    return ok;
}

}  // namespace

bool File::read(BufRef& view) {
    impl::File& f = *body();
    if (!f.readGuard()) return false;
    if (const char* why = view.validityError()) {
        f.error = why;
        return false;
    }
    return f.wholeRead([&] { return readView(*this, f, view); });
}

}  // namespace zr
