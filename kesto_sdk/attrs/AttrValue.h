#pragma once

// The tagged value of the attribute model: what an input holds and what an attribute description
// holds five times (default, minimum, maximum and the soft range). Also the helpers that name
// attribute types and print math components.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "core/Api.h"
#include "core/values/BufRef.h"
#include "core/values/DataType.h"
#include "core/values/Math.h"
#include "core/values/String.h"
#include "core/values/StringIO.h"
#include "core/values/StringVector.h"
#include "kesto_sdk/api/Types.h"
#include "kesto_sdk/attrs/LiveCount.h"

namespace zr::math {

/// The component text: each component as String::format(double), separated by single blanks.
/// `count` is 2, 3, 4, 9 or 16 in practice; 0 or less gives the empty text.
ZR_API String toString(const double* components, int count);
/// The component text of a math value with double components (Vec2 ... Mat4).
template <MathValue M>
    requires std::is_same_v<typename M::Component, double>
String toString(const M& value) {
    return toString(components(value), M::kComponents);
}

}  // namespace zr::math

namespace zr::kesto_sdk {

/// "Null", "Bool", ... "Object" for the attribute types 0 to 18; "<unknown>" for any other number.
/// Static text.
ZR_API const char* attrTypeName(AttrType type);

namespace impl {

/// A real rounded half away from zero into a signed 64-bit integer. Values past either end
/// saturate to it and NaN gives 0, so no input is undefined behaviour.
inline int64_t roundToInt64(double x) {
    const double r = std::round(x);
    if (std::isnan(r)) return 0;
    if (r >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    if (r < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(r);
}
/// A real rounded half away from zero into an unsigned 64-bit integer; negative values give 0,
/// values from 2^64 up the largest value, NaN 0.
inline uint64_t roundToUInt64(double x) {
    const double r = std::round(x);
    if (!(r > 0.0)) return 0;  // negatives, zero and NaN
    if (r >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(r);
}
/// A real truncated toward zero into a signed 64-bit integer, saturating as roundToInt64.
inline int64_t truncToInt64(double x) { return roundToInt64(std::trunc(x)); }

/// The tagged attribute value: an AttrType and a payload of five words. Reals, vectors,
/// colours and quaternions keep their components in place; the nine or sixteen components of a
/// matrix live in a block of sixteen doubles made when a matrix is first stored (a matrix
/// without one reads as all zeros), so that the many scalar values of a scene stay small.
///
/// A value owns its payload: a String value its text, a Buffer value its data, a Node value one
/// reference of its node, an Array or Object value its list of element or member inputs with one
/// reference each. Copies are deep for texts and data and take their own references for nodes
/// and element inputs; a move hands the payload over and leaves the source empty (same type).
/// Readers that build storage themselves hand it over with the adopt… operations and take it
/// back with the release… operations. Texts, data and lists live in malloc storage.
///
/// Whatever the history of a value, the payload past the components of its type is zero.
class ZR_API AttrValue {
public:
    /// The payload of a Buffer value.
    struct Buffer {
        void* data;
        uint64_t count;
        /// Bytes of data.
        uint64_t bytes;
        DataType type;
        uint64_t offset;
    };
    /// The payload of an Array or Object value.
    struct List {
        interfaces::IInput** items;
        uint64_t count;
        /// Bytes of the list storage (its capacity).
        uint64_t bytes;
        /// The element type of an Array; Null for an Object.
        AttrType elemType;
        /// The place of the storage in the shared input storage (see InputStorage), or 0 for
        /// malloc storage.
        uint16_t roomSlot;
    };

    /// A Null value.
    AttrValue() { countLive(1); }
    /// A value of `type` with an empty payload (zero, the empty text, no node, no data).
    explicit AttrValue(AttrType type) : m_type(type) { countLive(1); }
    /// The same, as the own value of the input around it (see setOwnedByInput): an empty value
    /// refers to no node, so there is no one to tell.
    struct OwnedByInput {};
    AttrValue(AttrType type, OwnedByInput) : m_type(type), m_ownedByInput(true) { countLive(1); }
    explicit AttrValue(bool value);
    explicit AttrValue(int64_t value);
    explicit AttrValue(uint64_t value);
    explicit AttrValue(double value);
    explicit AttrValue(const math::Vec2& value);
    explicit AttrValue(const math::Vec3& value);
    explicit AttrValue(const math::Vec4& value);
    explicit AttrValue(const math::Pos2& value);
    explicit AttrValue(const math::Pos3& value);
    explicit AttrValue(const math::Quat& value);
    explicit AttrValue(const math::Rgba& value);
    explicit AttrValue(const math::Mat3& value);
    explicit AttrValue(const math::Mat4& value);
    /// A String value holding its own copy of the text.
    explicit AttrValue(const String& value);
    /// A Node value holding its own reference of `node` (none for null).
    explicit AttrValue(interfaces::INode* node);
    /// A Buffer value holding a packed copy of the elements of `view` (no data when the view is
    /// not valid).
    explicit AttrValue(const BufRef& view);

    AttrValue(const AttrValue& other);
    AttrValue(AttrValue&& other) noexcept;
    AttrValue& operator=(const AttrValue& other);
    AttrValue& operator=(AttrValue&& other) noexcept;
    ~AttrValue();

    /// The tag.
    AttrType type() const { return m_type; }
    /// Releases the payload and gives the value another type with an empty payload. Only the
    /// value's owner changes its type.
    void reset(AttrType type);
    /// Releases what the payload owns and zeroes it; the type stays.
    void clear();
    /// Overwrites the components of a Real, vector, colour, quaternion or matrix value in place
    /// with the doubles at `bytes` (any alignment; as many as the type has), as assigning a value
    /// of the same type made from them would, owner told alike; false, nothing written, for the
    /// other types. A reader that decodes straight into an input's value builds no value.
    bool overwriteComponents(const void* bytes);

    // ---- Payload access (the answers are neutral when the type does not match). ----

    bool boolValue() const { return m_type == AttrType::Bool && m_p.b != 0; }
    int64_t intValue() const { return m_type == AttrType::Int ? m_p.i : 0; }
    uint64_t uintValue() const { return m_type == AttrType::UInt ? m_p.u : 0; }
    double realValue() const { return m_type == AttrType::Real ? m_p.d[0] : 0.0; }
    /// The components of a Real, vector, colour, quaternion or matrix value, as many as its type
    /// has (sixteen for both matrix types, zero past the ninth for a Mat3); for other types
    /// a pointer to at least five doubles, the raw payload. Valid until the value changes.
    const double* components() const { return isMatrix() ? matrixComponents() : m_p.d; }
    /// The payload as sixteen doubles: the components of its type, zero beyond; for the other
    /// types the raw payload words, zero beyond. Matrices answer their own storage; the other
    /// types a per-thread copy that stays valid for the next fifteen calls on the thread.
    const double* doubles() const;
    /// The text of a String value; "" when it has none or is not a String.
    const char* text() const { return m_type == AttrType::String && m_p.text ? m_p.text : ""; }
    /// The node of a Node value (borrowed), or null.
    interfaces::INode* node() const { return m_type == AttrType::Node ? m_p.node : nullptr; }
    /// The payload of a Buffer value; all zero for other types.
    Buffer buffer() const { return m_type == AttrType::Buffer ? m_p.buf : Buffer{}; }
    /// A view borrowing the data of a Buffer value: {data, element type, count, stride of the
    /// element type, offset 0, not owned}; the empty view for other types.
    BufRef bufferView() const;
    /// The payload of an Array or Object value; all zero for other types.
    List list() const { return isList() ? m_p.list : List{}; }
    /// The element type of an Array value, Null otherwise.
    AttrType arrayType() const { return m_type == AttrType::Array ? m_p.list.elemType : AttrType::Null; }
    /// The element type of a Buffer value, Null otherwise.
    DataType bufferType() const { return m_type == AttrType::Buffer ? m_p.buf.type : DataType::Null; }

    // ---- Texts. ----

    /// String values only: replaces the text by a copy of `text` (no storage for the empty
    /// text); true. Other types: false, nothing changes.
    bool setString(const String& text);
    /// setString() of a text given by its bytes, which no String need hold first.
    bool setText(std::string_view text);
    /// String values only: releases the text; true. Other types: false.
    bool freeString();

    // ---- Nodes, buffers and lists. ----

    /// Node values only: holds a new reference of `node` (none for null) and releases the old
    /// one; false for other types.
    bool setNode(interfaces::INode* node);
    /// Node values only: takes over a reference the caller already holds on `node`; false for
    /// other types (the reference then stays the caller's).
    bool adoptNode(interfaces::INode* node);
    /// Node values only: hands the node and its reference to the caller and leaves no node;
    /// null for other types.
    interfaces::INode* releaseNode();

    /// Buffer values only: replaces the data by a packed copy of the elements of `view` (no data
    /// for an invalid view, with the view's type and count 0); false for other types.
    bool setBuffer(const BufRef& view);
    /// Buffer values only: takes over malloc storage of `count` elements of `type`; the old data
    /// is released. False for other types (the storage then stays the caller's).
    bool adoptBuffer(void* data, uint64_t count, DataType type, uint64_t offset = 0);
    /// Buffer values only: hands the data (malloc storage) to the caller and leaves an empty
    /// buffer of the same element type; all zero for other types.
    Buffer releaseBuffer();

    /// Array and Object values: takes over a list of `count` inputs that holds one reference of
    /// each, `capacity` entries long (at least `count`), in malloc storage or, with `roomSlot`,
    /// in storage from listStorage(); the old list is released. `elemType` is kept for Arrays.
    /// False for other types (the list stays the caller's).
    bool adoptList(interfaces::IInput** items, uint64_t count, uint64_t capacity, AttrType elemType,
                   uint16_t roomSlot = 0);
    /// Array and Object values: hands the list and its references to the caller and leaves an
    /// empty list with the same element type; all zero for other types. The caller gives its
    /// storage back with freeListStorage().
    List releaseList();
    /// Storage for a list of `count` (> 0) inputs: beside the inputs in the shared input storage
    /// when it fits a room there (its place in `roomSlot`), else malloc storage (`roomSlot` 0).
    /// Throws std::bad_alloc when there is none.
    static interfaces::IInput** listStorage(uint64_t count, uint16_t& roomSlot);
    /// Gives back the storage of `list`, not its inputs.
    static void freeListStorage(const List& list);
    /// Array and Object values: appends `item`, taking over the caller's reference, and grows the
    /// storage (to 4 items, then twice as many) when it is full. False, with nothing changed,
    /// for other types or when the storage cannot grow.
    bool appendToList(interfaces::IInput* item);
    /// Array values only: sets the element type; false for other types.
    bool setArrayType(AttrType elemType);

    // ---- Text forms and hash. ----

    /// The display text: "null", "true", 42, 1.5, 1,2.5,3 (vectors with commas), 255,0,0 (colours
    /// in 0-255 without alpha), the text, the node's id, "Buffer(type=Float, count=3)", ...
    String toString() const;
    /// The literal of the text scene format: 7u, 1f, vec2(0.5 1), "a\"b", rgba8[2]{...}, ...;
    /// empty for Arrays and Objects. Reals print with 12 decimals when that reads back to the
    /// same double, else in their shortest exact form.
    String toLiteral() const;
    /// Appends toLiteral() to `out` without making it first (the scene writer's form).
    void appendLiteral(StringIO& out) const;
    /// The content hash; `skip` (names that node hashing leaves out) is handed on to node and
    /// element hashes.
    uint64_t hash(const StringVector& skip) const;

    // ---- Read conversions: the stored value read as another type. ----
    // Each sets `out` to the target's neutral value first and leaves it there when it answers
    // false (the stored type does not read as the target).

    bool readBool(bool& out) const;
    bool readInt(int64_t& out) const;
    bool readUInt(uint64_t& out) const;
    bool readReal(double& out) const;
    bool readVec2(math::Vec2& out) const;
    bool readVec3(math::Vec3& out) const;
    bool readVec4(math::Vec4& out) const;
    bool readPos2(math::Pos2& out) const;
    bool readPos3(math::Pos3& out) const;
    bool readQuat(math::Quat& out) const;
    bool readRgba(math::Rgba& out) const;
    bool readMat3(math::Mat3& out) const;
    bool readMat4(math::Mat4& out) const;
    bool readString(String& out) const;

    // ---- Store conversions: a value written into a value of fixed type. ----

    /// Whether a value of type `from` stores into one of type `to`. `narrowing`, when given, is
    /// set to whether the pair loses components or range (Int to Bool, Real to Int, Vec3 to Vec2,
    /// Mat4 to Mat3, ...).
    static bool canConvert(AttrType from, AttrType to, bool* narrowing = nullptr);
    /// Stores this value into `target`, whose type decides the result; false (target unchanged)
    /// when canConvert() says no. Equal types copy (the target releases what it held).
    bool convertTo(AttrValue& target, bool* narrowing = nullptr) const;

    /// Live AttrValue records in the process; for leak checks.
    static int64_t liveCount();

    /// Makes this value the value of the input it is a member of (true) or of no input, so that
    /// the node it holds, now or later, lists that input among the inputs that refer to it. The
    /// owner belongs to the place, not to the content: copies and moves never carry it along.
    /// Only an input sets this on its own value.
    void setOwnedByInput(bool owned);
    /// Whether this is an input's own value.
    bool ownedByInput() const { return m_ownedByInput; }
    /// Makes this empty value of `other`'s type a copy of it, as copy assignment does, without
    /// the temporaries: for a new input cloned from another.
    void copyIntoEmpty(const AttrValue& other) {
        if (ownsPayload(other.m_type)) return copyOwnedIntoEmpty(other);
        // Numbers and vectors: the payload words are the whole value.
        m_type = other.m_type;
        m_p = other.m_p;
        tellOwner();
    }

private:
    // Components in place: a Real and the kinds of up to four components.
    static constexpr int kInlineDoubles = 5;
    // The doubles come first so that value-initialising the union zeroes all of it.
    union Payload {
        double d[kInlineDoubles];
        // Mat3 and Mat4: sixteen doubles in malloc storage, or null while all of them are zero.
        double* m;
        uint8_t b;
        int64_t i;
        uint64_t u;
        char* text;
        interfaces::INode* node;
        Buffer buf;
        List list;
    };

    bool isList() const { return m_type == AttrType::Array || m_type == AttrType::Object; }
    // Whether a value of `type` owns storage or references through its payload.
    static bool ownsPayload(AttrType type) {
        switch (type) {
            case AttrType::String:
            case AttrType::Node:
            case AttrType::Buffer:
            case AttrType::Mat3:
            case AttrType::Mat4:
            case AttrType::Array:
            case AttrType::Object: return true;
            default: return false;
        }
    }
    // copyIntoEmpty() for the types that own their payload.
    void copyOwnedIntoEmpty(const AttrValue& other);
    bool isMatrix() const { return m_type == AttrType::Mat3 || m_type == AttrType::Mat4; }
    // The sixteen components of a matrix value (static zeros while it has no storage).
    const double* matrixComponents() const;
    // The sixteen components of a matrix value for writing, made (zeroed) when missing.
    double* writableMatrix();
    /// Copies `other`'s payload with its own storage and references (the payload here is empty).
    void copyPayload(const AttrValue& other);
    void zeroPayload();
    // Inline, so that builds without live counts drop the call with the count.
    static void countLive(int delta) { s_live.fetch_add(delta, std::memory_order_relaxed); }
    static LiveCount<int64_t> s_live;
    // The node payload is held by `delta` more values; the owner's listing follows.
    void countHolder(interfaces::INode* node, int delta) const;
    // The node payload leaves for another value: the owner no longer refers to it.
    void handOverNode() const;
    // The text or the type changed: the owner may need to know.
    void tellOwner() const;

    AttrType m_type = AttrType::Null;
    // Set on an input's own value: the owner is then the input around it (no pointer kept).
    bool m_ownedByInput = false;
    Payload m_p{};
};

}  // namespace impl

}  // namespace zr::kesto_sdk
