/*
 * Turns typed buffers into the text between a scene buffer's braces, and reads that text back.
 * Writing walks each element's components and formats each in decimal into a stack TextBlock,
 * which reaches the output in large appends; one-byte components go to the compressed block form
 * instead. Reading strips the braces and picks the compressed or the plain form. It checks the
 * count against what the text could fill before allocating, then parses each piece that
 * forEachPiece yields into a zeroed byte vector, recording the first overflow and whether any
 * piece failed. The element words come from the DataType names, lowered.
 */
#include "kesto_sdk/formats/BufferText.h"

#include <charconv>
#include <cstring>
#include <limits>

#include "core/platform/Compression.h"
#include "core/platform/Log.h"
#include "core/values/internal/NumberText.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/formats/NumberPieces.h"

namespace zr::kesto_sdk::impl {

namespace {

// zlib never inflates by more than about 1032 to 1; a compressed text of n characters holds
// n / 2 bytes of stream.
constexpr uint64_t kMaxInflateRatio = 1100;

// A type has a word unless it is Null, Ptr or of size zero; bufferElementType, bufferElementWord
// and holdsUnstorableBuffer all go by this one test.
bool hasWord(DataType type) { return type != DataType::Null && type != DataType::Ptr && dataTypeSize(type) != 0; }

// Reads a T from bytes that need not be aligned for T, by copying rather than casting the pointer.
template <class T>
T load(const unsigned char* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

// The element text is made in a stack block and handed to the output a block at a time: one
// append per number would cost more than the number.
class TextBlock {
public:
    explicit TextBlock(StringIO& out) : m_out(out) {}
    ~TextBlock() { flush(); }
    TextBlock(const TextBlock&) = delete;
    TextBlock& operator=(const TextBlock&) = delete;

    /// Room for one more piece of at most `n` characters.
    char* reserve(uint64_t n) {
        // A piece that would overrun the 16384-character block first sends what is there to the
        // output. Callers reserve their longest possible piece, then commit only the characters
        // they wrote.
        if (m_len + n > sizeof m_text) flush();
        return m_text + m_len;
    }
    void commit(uint64_t n) { m_len += n; }
    // Writes one character into reserved room and commits it at once.
    void put(char c) { *reserve(1) = c, ++m_len; }

private:
    void flush() {
        m_out.append(m_text, m_len);
        m_len = 0;
    }

    StringIO& m_out;
    uint64_t m_len = 0;
    char m_text[16384];
};

template <class Int>
void appendInteger(TextBlock& out, Int value) {
    // Reserves room for the longest integer text and commits only the length that to_chars
    // reached: for 42 that is 2.
    char* at = out.reserve(zr::impl::kIntegerTextMax);
    out.commit(uint64_t(std::to_chars(at, at + zr::impl::kIntegerTextMax, value).ptr - at));
}

template <class Real>
void appendReal(TextBlock& out, Real value, int precision) {
    out.commit(zr::impl::exactRealText(value, precision, out.reserve(zr::impl::kFixedTextMax)));
}

void appendComponent(TextBlock& out, DataType type, const unsigned char* p) {
    switch (type) {
        // Bool is written as 0 or 1, whatever nonzero byte it holds; Char and Byte are widened to
        // int so they print as numbers, not characters.
        case DataType::Bool: appendInteger(out, int(p[0] != 0)); break;
        case DataType::Char: appendInteger(out, int(load<signed char>(p))); break;
        case DataType::Byte: appendInteger(out, int(p[0])); break;
        case DataType::Int16: appendInteger(out, load<int16_t>(p)); break;
        case DataType::Int32: appendInteger(out, load<int32_t>(p)); break;
        case DataType::Int64: appendInteger(out, load<int64_t>(p)); break;
        case DataType::UInt16: appendInteger(out, load<uint16_t>(p)); break;
        case DataType::UInt32: appendInteger(out, load<uint32_t>(p)); break;
        case DataType::UInt64: appendInteger(out, load<uint64_t>(p)); break;
        // Floats pass precision 6 and doubles pass 12 to exactRealText.
        case DataType::Float: appendReal(out, load<float>(p), 6); break;
        case DataType::Double: appendReal(out, load<double>(p), 12); break;
        // Types other than the scalar components write nothing.
        default: break;
    }
}

// One piece into `out`, as the component type: a plain number through from_chars, anything
// else (a trailing "f" or "u", "+inf", a narrowing value) through the String parsers.
template <class T>
bool parseAs(const char* text, uint64_t n, unsigned char* out) {
    T value{};
    const auto [end, ec] = std::from_chars(text, text + n, value);
    // The fast path holds only when from_chars reads the whole piece. A partial read such as
    // "1.5f", where it stops at the 'f', falls back to String::parse.
    if (ec != std::errc() || end != text + n) {
        if (!String::parse(String(text, n), value)) return false;
    }
    // On failure nothing is copied, so the slot keeps the zero that readBufferText filled it with.
    std::memcpy(out, &value, sizeof(T));
    return true;
}

bool parseComponent(DataType type, const char* text, uint64_t n, unsigned char* out) {
    switch (type) {
        case DataType::Bool: {
            unsigned char value = 0;
            if (!parseAs<unsigned char>(text, n, &value)) return false;
            // Any nonzero number reads as true: "2" stores 1.
            out[0] = value != 0;
            return true;
        }
        case DataType::Char: return parseAs<signed char>(text, n, out);
        case DataType::Byte: return parseAs<unsigned char>(text, n, out);
        case DataType::Int16: return parseAs<int16_t>(text, n, out);
        case DataType::Int32: return parseAs<int32_t>(text, n, out);
        case DataType::Int64: return parseAs<int64_t>(text, n, out);
        case DataType::UInt16: return parseAs<uint16_t>(text, n, out);
        case DataType::UInt32: return parseAs<uint32_t>(text, n, out);
        case DataType::UInt64: return parseAs<uint64_t>(text, n, out);
        case DataType::Float: return parseAs<float>(text, n, out);
        case DataType::Double: return parseAs<double>(text, n, out);
        default: return false;
    }
}

}  // namespace

DataType bufferElementType(std::string_view word) {
    // Words longer than eight characters give Null without a search, which also keeps the lowered
    // copy and its terminator within lower[9].
    if (word.size() > 8) return DataType::Null;
    char lower[9];
    for (uint64_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        lower[i] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    lower[word.size()] = '\0';
    // Each type with a word has its name lowered character by character and compared with the
    // lowered word; only ASCII letters change case.
    for (uint32_t i = 0; i < kDataTypeCount; ++i) {
        const auto type = static_cast<DataType>(i);
        if (!hasWord(type)) continue;
        const char* name = dataTypeName(type);
        uint64_t k = 0;
        for (; name[k] && lower[k]; ++k) {
            char c = name[k];
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
            if (c != lower[k]) break;
        }
        // A match needs both texts to end together, so a prefix of a name does not count.
        if (!name[k] && !lower[k]) return type;
    }
    return DataType::Null;
}

String bufferElementWord(DataType type) {
    return hasWord(type) ? String(dataTypeName(type)).toLower(true) : String();
}

bool holdsUnstorableBuffer(const Input& input) {
    const AttrValue& value = input.valueRef();
    if (value.type() != AttrType::Buffer) return false;
    const DataType type = value.bufferType();
    // An empty buffer of type Null is file data; any other buffer whose type has no word is logged
    // and reported.
    if (hasWord(type) || (type == DataType::Null && value.buffer().count == 0)) return false;
    logError("Cannot write %s buffer of %s: its elements are not file data.", dataTypeName(type),
             input.path().buf());
    return true;
}

void appendBufferText(StringIO& out, const BufRef& view) {
    if (!view.isValid()) return;
    // One-byte components go whole to StringIO's block form, and no decimal text is made for them.
    if (view.typeElemSize() == 1) {
        out.write(StringIO(view, true));
        return;
    }
    const DataType component = view.typeElemType();
    const uint64_t components = view.typeElemCount();
    const uint64_t step = view.typeElemSize();
    TextBlock block(out);
    for (uint64_t i = 0; i < view.count; ++i) {
        const auto* element = static_cast<const unsigned char*>(view.element(i));
        for (uint64_t c = 0; c < components; ++c) {
            // A blank goes before every component except the very first, across element boundaries
            // too: the two-component elements (1,2) and (3,4) give "1 2 3 4".
            if (i || c) block.put(' ');
            appendComponent(block, component, element + c * step);
        }
    }
}

BufferTextRead readBufferText(std::string_view elements, DataType type, uint64_t count) {
    BufferTextRead result;
    const uint64_t elementSize = dataTypeSize(type);
    const uint64_t componentSize = dataTypeElemSize(type);
    // Zero sizes, and a count whose byte total would overflow uint64_t, both end as TooLarge
    // before any memory is asked for.
    if (elementSize == 0 || componentSize == 0 || count > std::numeric_limits<uint64_t>::max() / elementSize) {
        result.status = BufferTextRead::TooLarge;
        return result;
    }
    const uint64_t bytes = count * elementSize;
    // A count of zero reads as Ok with no bytes, whatever the text.
    if (bytes == 0) return result;

    // The text between the braces.
    const char* first = elements.data() + (elements.size() > 0 ? 1 : 0);
    // One character, a brace, is dropped from each side when present. A one-character text leaves
    // first equal to last, so inner is 0.
    const char* last = elements.data() + (elements.size() > 1 ? elements.size() - 1 : elements.size());
    const uint64_t inner = uint64_t(last - first);

    // A '.' right after the opening brace marks the compressed block, and only one-byte components
    // are read that way.
    if (componentSize == 1 && elements.size() > 2 && elements[1] == '.') {
        // The block must be able to inflate to the byte count. With 10 characters inside the
        // braces, inner / 2 + 1 is 6, so a count of 7700 bytes or more is TooLarge.
        if (bytes / kMaxInflateRatio > inner / 2 + 1) {
            result.status = BufferTextRead::TooLarge;
            return result;
        }
        // decompress is asked for exactly `bytes`; an empty result, for whatever reason, is
        // BadBlock, with the message in error.
        result.bytes = zr::decompress(reinterpret_cast<const unsigned char*>(first), inner, result.error, bytes);
        if (result.bytes.empty()) {
            result.status = BufferTextRead::BadBlock;
            return result;
        }
        result.filledBytes = bytes;
        result.filledElements = count;
        return result;
    }

    // Every piece is at least one character and one blank apart: the text holds at most this
    // many components.
    const uint64_t maxPieces = inner / 2 + 1;
    // Example: the inner text "1 2 3" holds at most 3 pieces. For 10 int32 components, fillable is
    // 12 bytes and the other 28 bytes are zero fill, which is allowed up to kMaxBufferZeroFill.
    const uint64_t fillable = maxPieces > bytes / componentSize ? bytes : maxPieces * componentSize;
    if (bytes - fillable > kMaxBufferZeroFill) {
        result.status = BufferTextRead::TooLarge;
        return result;
    }
    // The vector starts all zero, so components the text leaves out, and pieces that fail to
    // parse, stay zero.
    result.bytes.resize(bytes, true, 0);
    const DataType component = dataTypeElemType(type);
    uint64_t filled = 0;
    bool failed = false;
    forEachPiece(first, last, [&](const char* piece, uint64_t n) {
        // A piece past the last component stops the walk, and the piece and its component index
        // are recorded; no later piece is parsed.
        if (filled + componentSize > bytes) {
            result.status = BufferTextRead::TooMany;
            result.piece = String(piece, n);
            result.index = filled / componentSize;
            return false;
        }
        // A bad piece only marks the read as failed; its slot is still counted, so later pieces
        // land in their own components.
        if (!parseComponent(component, piece, n, result.bytes.data + filled)) failed = true;
        filled += componentSize;
        return true;
    });
    result.filledBytes = filled;
    // Only whole elements count: 5 components of a three-component type fill 1 element.
    result.filledElements = filled / elementSize;
    // TooMany outranks BadPiece when both happen.
    if (result.status == BufferTextRead::Ok && failed) result.status = BufferTextRead::BadPiece;
    return result;
}

}  // namespace zr::kesto_sdk::impl
