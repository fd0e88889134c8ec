#pragma once

// Typed buffers in scene text, shared by every scene file form that spells buffers as text: the
// element words ("vec3f", "rgba8"), the element text that follows a buffer's count (a compressed
// block for one-byte components, else every component in decimal), and the bounded reading of
// that text back into bytes. Reals are written exactly: the common short form when it reads
// back to the same value, else the shortest text that does. Also which buffers no scene file
// form holds at all.

#include <cstdint>
#include <string_view>

#include "core/Api.h"
#include "core/values/BufRef.h"
#include "core/values/DataType.h"
#include "core/values/String.h"
#include "core/values/StringIO.h"
#include "core/values/Vector.h"

namespace zr::kesto_sdk::impl {

/// The element type that a buffer element word names (any ASCII case); Null for any other text.
/// Every type a buffer can hold has a word except Null and Ptr (memory addresses mean nothing
/// in a file).
ZR_API DataType bufferElementType(std::string_view word);
/// The element word of `type` (its name in lower case); empty for Null, Ptr and unknown types.
ZR_API String bufferElementWord(DataType type);

class Input;

/// True when `input` holds a buffer that no scene file holds (of memory addresses, even none,
/// or of elements of no type), after an error naming it: every writer leaves such a value out
/// and goes on with the rest of the scene. An empty buffer of no type is file data.
bool holdsUnstorableBuffer(const Input& input);

/// Appends the element text of `view` (the part between the braces): one-byte components as a
/// compressed block ".1.<bytes>.<hex digits>.<hex>", others as every component in decimal
/// separated by single spaces, reals exactly. Nothing for an invalid view.
ZR_API void appendBufferText(StringIO& out, const BufRef& view);

/// What reading an element text found.
struct BufferTextRead {
    enum Status {
        Ok,
        /// More pieces than components: `piece` at component `index` has no room.
        TooMany,
        /// A piece did not read as a number of the component type (the rest was still read).
        BadPiece,
        /// The compressed block did not inflate to the buffer's size; `error` says why.
        BadBlock,
        /// The count asks for more memory than the text can justify, or overflows.
        TooLarge,
    };
    Status status = Ok;
    ds::Vector<unsigned char> bytes;
    /// Bytes and whole elements the pieces filled (the rest is zero).
    uint64_t filledBytes = 0;
    uint64_t filledElements = 0;
    /// TooMany: the piece and its component index.
    String piece;
    uint64_t index = 0;
    /// BadBlock: the decompressor's message.
    String error;
};

/// Zero bytes a plain element text may leave unfilled beyond what its pieces fill: a count may
/// exceed the written elements (the rest is zero) only this far.
inline constexpr uint64_t kMaxBufferZeroFill = uint64_t(1) << 24;

/// Reads the element text `elements` (with its braces) of a buffer of `count` elements of
/// `type`. The memory allocated is bounded by what the text can fill (plus kMaxBufferZeroFill
/// for the plain form), so a hostile count allocates nothing.
ZR_API BufferTextRead readBufferText(std::string_view elements, DataType type, uint64_t count);

}  // namespace zr::kesto_sdk::impl
