/*
 * Turns the 8-byte reps of a crate file into layer Values. value() handles token and string
 * vectors, the three enumerations and nested values itself, and passes every other type with a
 * layer form to decode(). decode() checks the rep's array, compressed and inlined flags against
 * typeInfo, then builds the value from the rep's own payload (inlined), reads one element at the
 * payload's file offset (single), or reads a counted and possibly compressed run (array, arrayOf).
 * Decoded non-plain values are cached by rep, and a budget derived from the file size is charged
 * per element read, so a damaged file cannot make decoding expand without bound. withDeclaredType
 * then fits a decoded value to an attribute's declared type and role.
 */
#include "usd/crate/CrateValues.h"

#include <algorithm>
#include <cmath>

#include "usd/Text.h"

namespace zr::usd::crate {

namespace {

// A type's layout and how it may be stored.
enum class Inline : uint8_t { Always, IfBit, Never };
// How a type may be flagged: arrayCapable permits the array bit; Always means the payload is
// always the value itself, IfBit means it is only when the inline bit is set, and Never makes a
// set inline bit an error.
struct TypeInfo {
    bool arrayCapable;
    Inline inlining;
};

// Codes 1 to 30 follow the order of typeName's table (Bool through Vec4i), so all of them may be
// arrays. Bool, UChar, Int, UInt, Half, Float, String, Token and AssetPath are always inlined, the
// three quaternions never are, and the rest, such as Double or the matrices, are inlined only when
// flagged.
TypeInfo typeInfo(RepType type) {
    uint8_t t = uint8_t(type);
    if (t >= 1 && t <= 30) {
        bool always = t <= 4 || (t >= 7 && t <= 8) || (t >= 10 && t <= 12);
        bool never = t >= 16 && t <= 18;
        return {true, always ? Inline::Always : never ? Inline::Never : Inline::IfBit};
    }
    switch (type) {
        case RepType::Dictionary: return {false, Inline::IfBit};
        case RepType::Specifier:
        case RepType::Permission:
        case RepType::Variability:
        case RepType::ValueBlock: return {false, Inline::Always};
        case RepType::TimeCode:
        case RepType::PathExpression: return {true, Inline::Never};
        default: return {false, Inline::Never};
    }
}

// Numbers, vectors, matrices, quaternions and time codes: fixed bytes that hold nothing else.
// (Smaller numbers are written inside the rep itself.)
bool holdsPlainData(RepType type) {
    // These are read anew for each rep in decode() rather than cached; the range relies on
    // Matrix2d through Vec4i being contiguous in RepType.
    return type == RepType::Int64 || type == RepType::UInt64 || type == RepType::Double ||
           (type >= RepType::Matrix2d && type <= RepType::Vec4i) || type == RepType::TimeCode;
}

// The table must stay in RepType order, since it is indexed by the type's code; any code at or
// past Count reads as "unknown".
const char* typeName(RepType type) {
    static const char* const kNames[] = {
        "invalid", "Bool", "UChar", "Int", "UInt", "Int64", "UInt64", "Half", "Float", "Double", "String",
        "Token", "AssetPath", "Matrix2d", "Matrix3d", "Matrix4d", "Quatd", "Quatf", "Quath", "Vec2d", "Vec2f",
        "Vec2h", "Vec2i", "Vec3d", "Vec3f", "Vec3h", "Vec3i", "Vec4d", "Vec4f", "Vec4h", "Vec4i", "Dictionary",
        "TokenListOp", "StringListOp", "PathListOp", "ReferenceListOp", "IntListOp", "Int64ListOp", "UIntListOp",
        "UInt64ListOp", "PathVector", "TokenVector", "Specifier", "Permission", "Variability",
        "VariantSelectionMap", "TimeSamples", "Payload", "DoubleVector", "LayerOffsetVector", "StringVector",
        "ValueBlock", "Value", "UnregisteredValue", "UnregisteredValueListOp", "PayloadListOp", "TimeCode",
        "PathExpression", "Relocates"};
    return uint8_t(type) < uint8_t(RepType::Count) ? kNames[uint8_t(type)] : "unknown";
}

// Used in failure messages only.
std::string describe(uint64_t rep) { return std::string("a value of type ") + typeName(repType(rep)); }

// A component read from one signed byte of an inline vector or matrix diagonal.
template <class C>
C fromInt8(int8_t v) {
    // A Half component is built through fromFloat; every other component type converts from the
    // byte directly.
    if constexpr (std::is_same_v<C, Half>) return Half::fromFloat(float(v));
    else return C(v);
}

// Component c comes from byte c of the payload, lowest byte first, sign-extended: for Vec2i, bits
// 0x0000FF02 give (2, -1).
template <class V>
V inlineVector(uint32_t bits) {
    V out{};
    for (int c = 0; c < V::kComponents; ++c)
        out[c] = fromInt8<typename V::Component>(int8_t(uint8_t(bits >> (8 * c))));
    return out;
}

// Only the diagonal is stored, one signed byte per row; the value-initialised matrix leaves every
// other entry zero, so bits 0x00010101 give the 3×3 identity.
template <class M, int N>
M inlineMatrix(uint32_t bits) {
    M out{};
    for (int r = 0; r < N; ++r) out.m[r][r] = double(int8_t(uint8_t(bits >> (8 * r))));
    return out;
}

}  // namespace

// tokens_ starts with one empty slot per token, filled on first use. The budget is 2048 units per
// file byte plus 2^24: a 1 MiB file allows 2^31 + 2^24 units over the decoder's whole life.
ValueDecoder::ValueDecoder(const CrateStructure& crate)
    : crate_(crate),
      tokens_(crate.tokens.size()),
      budget_(uint64_t(crate.file.size()) * 2048 + (uint64_t(1) << 24)) {}

// crate_.token checks the index first, so tokens_[index] is in range because tokens_ has one slot
// per token. Each token's String is made once, and later calls return a reference to that same
// one.
const String& ValueDecoder::token(uint32_t index) {
    std::string_view text = crate_.token(index);  // fails when out of range
    std::optional<String>& made = tokens_[index];
    if (!made) {
        // Made in place: a String moved in is counted up and down once more.
        if (text.empty()) made.emplace(emptyString());
        else made.emplace(text.data(), text.size());
    }
    return *made;
}

// The budget is shared by every value this decoder reads and is never refilled.
void ValueDecoder::charge(uint64_t units) {
    if (units > budget_) fail("The values of the file expand beyond any plausible size");
    budget_ -= units;
}

// The cursor's range is the file past the bootstrap, so no value can read bootstrap bytes. An
// offset equal to the file size is accepted and leaves nothing to read.
ByteCursor ValueDecoder::at(uint64_t offset, const char* what) const {
    if (offset < kBootstrapSize || offset > crate_.file.size()) fail(std::string("The offset of ") + what + " lies outside the file");
    ByteCursor cursor(crate_.file, kBootstrapSize, crate_.file.size(), what);
    cursor.seek(offset);
    return cursor;
}

// allowEmpty lets an unused slot through, and pathAt then gives its empty path; exotic slots are
// always refused.
Path ValueDecoder::path(uint32_t index, bool allowEmpty) const {
    if (index >= crate_.paths.size()) fail("A path index in a value is out of range");
    const CratePath& p = crate_.paths[index];
    if (p.exotic() || (p.kind == PathKind::Unused && !allowEmpty)) fail("A value names a path it cannot hold");
    return crate_.pathAt(index);
}

// The type must match exactly and the rep must not be an array; inline and compressed bits are
// left to the caller.
void ValueDecoder::expect(uint64_t rep, RepType type, const char* what) const {
    if (repType(rep) != type || repIsArray(rep))
        fail(std::string(what) + " holds " + describe(rep) + " where " + typeName(type) + " belongs");
}

// A token rep's payload is the token's index, never an offset.
const String& ValueDecoder::tokenValue(uint64_t rep, const char* what) {
    expect(rep, RepType::Token, what);
    if (repIsCompressed(rep)) (void)requireValue(rep, what);  // fails: a token is never compressed
    return token(uint32_t(repPayload(rep)));
}

// ---- Values -------------------------------------------------------------------------------

std::optional<Value> ValueDecoder::value(uint64_t rep) {
    // Returns nullopt for types with no layer form so that callers such as dictionaryBody can skip
    // them, while requireValue turns that into a failure.
    RepType type = repType(rep);
    if (type == RepType::Invalid || uint8_t(type) >= uint8_t(RepType::Count)) fail("A value has an unknown type");
    switch (type) {
        case RepType::TokenVector: {
            std::vector<Token> out;
            for (String& s : tokenVector(rep)) out.push_back(Token{std::move(s)});
            return Value(Array<Token>(std::move(out)));
        }
        case RepType::StringVector: return Value(Array<String>(stringVector(rep)));
        case RepType::Specifier:
        case RepType::Permission:
        case RepType::Variability: {
            // enumeration() bounds v to 0..2 for specifiers and variability and 0..1 for
            // permissions, so each index is in range; variability 1 and 2 both read "uniform".
            static const char* const kSpecifiers[] = {"def", "over", "class"};
            static const char* const kPermissions[] = {"public", "private"};
            static const char* const kVariability[] = {"varying", "uniform", "uniform"};
            int32_t v = enumeration(rep, type);
            const char* text = type == RepType::Specifier    ? kSpecifiers[v]
                               : type == RepType::Permission ? kPermissions[v]
                                                             : kVariability[v];
            return Value(Token{String(text)});
        }
        case RepType::Value:
        case RepType::UnregisteredValue: {
            // A nested value's payload is the offset of a jump to the real rep, so the inline and
            // array bits make no sense for it.
            if (repIsArray(rep) || repIsInlined(rep)) fail("A nested value is malformed");
            // The guard stays in place across the recursive value() call, so a chain of nested
            // values counts toward the nesting depth.
            Nesting nesting(*this, rep);
            ByteCursor cursor = at(repPayload(rep), "a nested value");
            return value(nestedRep(cursor));
        }
        default: break;
    }
    // Codes 1 to 31 run from Bool to Dictionary in typeName's order; list ops, time samples,
    // payloads and the other remaining types have no Value form here.
    bool hasValueForm = (uint8_t(type) >= 1 && uint8_t(type) <= 31) || type == RepType::ValueBlock ||
                        type == RepType::DoubleVector || type == RepType::TimeCode ||
                        type == RepType::PathExpression;
    if (!hasValueForm) return std::nullopt;
    return decode(rep);
}

// Used where a field must hold a value; the message names the type that was found.
Value ValueDecoder::requireValue(uint64_t rep, const char* what) {
    std::optional<Value> out = value(rep);
    if (!out) fail(std::string(what) + " holds " + describe(rep) + ", which is not a value");
    return std::move(*out);
}

bool ValueDecoder::plainMetBefore(uint64_t rep) {
    // Asked only past the deepest nesting: the set catches up with the list then.
    for (; plainIndexed_ < plainMet_.size(); ++plainIndexed_) plainSet_.insert(plainMet_[plainIndexed_]);
    return plainSet_.count(rep) != 0;
}

// The flags are checked before anything is read: an array bit on a type that cannot be an array
// fails, and compression is allowed only on arrays of codes 3 to 9 (Int through Double), so a
// compressed single Int fails here.
Value ValueDecoder::decode(uint64_t rep) {
    RepType type = repType(rep);
    TypeInfo info = typeInfo(type);
    if (repIsArray(rep) && !info.arrayCapable) fail(describe(rep) + " is marked as an array");
    if (repIsCompressed(rep) && !(repIsArray(rep) && uint8_t(type) >= 3 && uint8_t(type) <= 9))
        fail(describe(rep) + " is marked as compressed");
    // Value blocks carry no data, so their payload is ignored.
    if (type == RepType::ValueBlock) return Value::block();
    if (!repIsArray(rep)) {
        // For Always types the inline bit is not needed: the payload is read as the value either
        // way.
        if (info.inlining == Inline::Always) return inlined(rep);
        if (repIsInlined(rep)) {
            if (info.inlining == Inline::Never) fail(describe(rep) + " is marked as inlined");
            return inlined(rep);
        }
    } else if (repPayload(rep) == 0) {
        // A zero payload is an empty array with no data in the file; it skips both the cache and
        // the nesting guard.
        return array(rep);
    }
    if (!repIsArray(rep) && holdsPlainData(type)) {
        // A number or vector is read again each time: its few bytes cost less than a cached copy.
        // As with a cached value, only one met before may be read past the deepest nesting.
        if (active_.size() >= size_t(kMaxValueNesting) && !plainMetBefore(rep)) fail("Values are nested too deeply");
        Value out = single(rep);
        // Recording the rep lets a later read of the same rep pass the depth check once the
        // nesting is at its deepest.
        plainMet_.push_back(rep);
        return out;
    }
    // The cache is keyed by the whole rep, so reps that are equal share one decoded Value, and a
    // value returned from the cache charges nothing to the budget.
    auto cached = cache_.find(rep);
    if (cached != cache_.end()) return cached->second;
    // The guard covers the read itself, so arrays and dictionaries whose values nest further see
    // the deeper level.
    Nesting nesting(*this, rep);
    Value out = repIsArray(rep) ? array(rep) : single(rep);
    cache_.emplace(rep, out);
    return out;
}

// The payload's low 32 bits are viewed as a signed int and as a float through memcpy. Int64
// sign-extends the int, UInt64 zero-extends it, and Double widens the float, so payload 0x3F800000
// read as a Double gives 1.0.
Value ValueDecoder::inlined(uint64_t rep) {
    uint32_t x = uint32_t(repPayload(rep));
    int32_t i;
    float f;
    std::memcpy(&i, &x, 4);
    std::memcpy(&f, &x, 4);
    switch (repType(rep)) {
        // Bool and UChar use only the low byte, and Half only the low 16 bits.
        case RepType::Bool: return Value(bool(x & 0xff));
        case RepType::UChar: return Value(uint8_t(x & 0xff));
        case RepType::Int: return Value(i);
        case RepType::UInt: return Value(x);
        case RepType::Int64: return Value(int64_t(i));
        case RepType::UInt64: return Value(uint64_t(x));
        case RepType::Half: return Value(Half{uint16_t(x & 0xffff)});
        case RepType::Float: return Value(f);
        case RepType::Double: return Value(double(f));
        // For String the payload is a string index; for Token and AssetPath it is a token index.
        case RepType::String: return Value(string(x));
        case RepType::Token: return Value(Token{token(x)});
        case RepType::AssetPath: return Value(AssetPath{token(x), String()});
        case RepType::Matrix2d: {
            Matrix2d m{};
            // Does the same as inlineMatrix with N = 2.
            for (int r = 0; r < 2; ++r) m.m[r][r] = double(int8_t(uint8_t(x >> (8 * r))));
            return Value(m);
        }
        case RepType::Matrix3d: return Value(inlineMatrix<Matrix3d, 3>(x));
        case RepType::Matrix4d: return Value(inlineMatrix<Matrix4d, 4>(x));
        case RepType::Vec2d: return Value(inlineVector<Double2>(x));
        case RepType::Vec2f: return Value(inlineVector<Float2>(x));
        case RepType::Vec2h: return Value(inlineVector<Half2>(x));
        case RepType::Vec2i: return Value(inlineVector<Int2>(x));
        case RepType::Vec3d: return Value(inlineVector<Double3>(x));
        case RepType::Vec3f: return Value(inlineVector<Float3>(x));
        case RepType::Vec3h: return Value(inlineVector<Half3>(x));
        case RepType::Vec3i: return Value(inlineVector<Int3>(x));
        case RepType::Vec4d: return Value(inlineVector<Double4>(x));
        case RepType::Vec4f: return Value(inlineVector<Float4>(x));
        case RepType::Vec4h: return Value(inlineVector<Half4>(x));
        case RepType::Vec4i: return Value(inlineVector<Int4>(x));
        // An inlined dictionary is always empty.
        case RepType::Dictionary: return Value(Dictionary());
        default: fail(describe(rep) + " cannot be inlined");
    }
}

// One element of type T at the cursor, in the file's layout.
template <class T>
void ValueDecoder::readElements(ByteCursor& cursor, uint64_t count, std::vector<T>& out) {
    // The whole run's size is checked against the bytes left before anything is allocated or
    // charged, so a huge count from a damaged file fails here. Bytes and bools take one byte,
    // string-like elements a 4-byte index, and other trivially copyable types their own size.
    cursor.require(count, std::is_same_v<T, bool> || std::is_same_v<T, uint8_t> ? 1
                          : std::is_trivially_copyable_v<T>                     ? sizeof(T)
                                                                                : 4);
    // The charge is one unit per element, not per byte.
    charge(count);
    if constexpr (std::is_same_v<T, bool>) {
        cursor.require(count, 1);
        out.resize(count);
        std::string_view raw = cursor.bytes(count);
        // Any nonzero byte reads as true.
        for (uint64_t k = 0; k < count; ++k) out[k] = raw[k] != 0;
    } else if constexpr (std::is_same_v<T, String> || std::is_same_v<T, Token> || std::is_same_v<T, AssetPath> ||
                         std::is_same_v<T, PathExpression>) {
        cursor.require(count, 4);
        out.reserve(count);
        // Token arrays hold token indices; string, asset and expression arrays string indices.
        for (uint64_t k = 0; k < count; ++k) {
            uint32_t index = cursor.read<uint32_t>();
            // The text is copied into each element, so equal indices give equal but separate
            // Strings.
            String text = std::is_same_v<T, Token> ? token(index) : string(index);
            if constexpr (std::is_same_v<T, String>) out.push_back(std::move(text));
            else if constexpr (std::is_same_v<T, AssetPath>) out.push_back(AssetPath{std::move(text), String()});
            else out.push_back(T{std::move(text)});
        }
    } else if constexpr (std::is_same_v<T, TimeCode>) {
        cursor.require(count, 8);
        out.resize(count);
        // Each time code is stored as a bare double.
        for (uint64_t k = 0; k < count; ++k) out[k].value = cursor.read<double>();
    } else {
        static_assert(std::is_trivially_copyable_v<T>);
        cursor.require(count, sizeof(T));
        out.resize(count);
        std::string_view raw = cursor.bytes(count * sizeof(T));
        // The raw bytes become the elements directly, so T's layout in memory must match the
        // file's element layout; a count of zero skips the copy.
        if (count) std::memcpy(static_cast<void*>(out.data()), raw.data(), raw.size());
    }
}

// Reads one element at the rep's payload offset; like readElements, every path here charges at
// least one unit for it.
Value ValueDecoder::single(uint64_t rep) {
    RepType type = repType(rep);
    ByteCursor cursor = at(repPayload(rep), "a value");
    auto one = [&](auto tag) {
        using T = decltype(tag);
        // Trivially copyable types are copied straight from the bytes; TimeCode and the
        // string-backed types go through readElements so that they are built from their stored
        // form.
        if constexpr (std::is_trivially_copyable_v<T> && !std::is_same_v<T, TimeCode>) {
            // readElements for one element, without a list.
            cursor.require(1, sizeof(T));
            charge(1);
            T item;
            std::memcpy(static_cast<void*>(&item), cursor.bytes(sizeof(T)).data(), sizeof(T));
            return Value(item);
        } else {
            std::vector<T> items;
            readElements<T>(cursor, 1, items);
            return Value(std::move(items[0]));
        }
    };
    switch (type) {
        case RepType::Int64: return one(int64_t{});
        case RepType::UInt64: return one(uint64_t{});
        case RepType::Double: return one(double{});
        case RepType::Matrix2d: return one(Matrix2d{});
        case RepType::Matrix3d: return one(Matrix3d{});
        case RepType::Matrix4d: return one(Matrix4d{});
        case RepType::Quatd: return one(Quatd{});
        case RepType::Quatf: return one(Quatf{});
        case RepType::Quath: return one(Quath{});
        case RepType::Vec2d: return one(Double2{});
        case RepType::Vec2f: return one(Float2{});
        case RepType::Vec2h: return one(Half2{});
        case RepType::Vec2i: return one(Int2{});
        case RepType::Vec3d: return one(Double3{});
        case RepType::Vec3f: return one(Float3{});
        case RepType::Vec3h: return one(Half3{});
        case RepType::Vec3i: return one(Int3{});
        case RepType::Vec4d: return one(Double4{});
        case RepType::Vec4f: return one(Float4{});
        case RepType::Vec4h: return one(Half4{});
        case RepType::Vec4i: return one(Int4{});
        case RepType::TimeCode: return one(TimeCode{});
        case RepType::PathExpression: return one(PathExpression{});
        // The dictionary body starts right at the payload offset.
        case RepType::Dictionary: return Value(dictionaryBody(cursor));
        case RepType::DoubleVector: {
            // A double vector carries its own 64-bit count, and readElements checks it against the
            // bytes left.
            uint64_t count = cursor.read<uint64_t>();
            std::vector<double> items;
            readElements<double>(cursor, count, items);
            return Value(Array<double>(std::move(items)));
        }
        default: fail(describe(rep) + " is malformed");
    }
}

// Fewer than 16 elements are always stored raw, even when the rep is flagged as compressed.
template <class T>
Value ValueDecoder::arrayOf(ByteCursor& cursor, uint64_t count, bool compressed, RepType type) {
    std::vector<T> items;
    if (!compressed || count < 16) {
        readElements<T>(cursor, count, items);
        return Value(Array<T>(std::move(items)));
    }
    // 2^31 elements at most, and the whole count is charged before any compressed data is read.
    if (count > (uint64_t(1) << 31)) fail("A compressed array is too long");
    charge(count);
    // Only Int, UInt, Int64 and UInt64 reach here, since decode() allows compression only on codes
    // 3 to 9. The compressed size is peeked and then the cursor is rewound, because
    // readCompressedInts reads that size itself.
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool> && sizeof(T) >= 4) {
        // Header checks of readCompressedInts bound the count by the compressed size first.
        uint64_t save = cursor.pos();
        uint64_t compressedSize = cursor.read<uint64_t>();
        // Bounds the count by what the compressed bytes could plausibly hold: with 100 compressed
        // bytes, count / 4 may be at most 100 * 255 + 64 = 25564, so at most 102259 elements.
        if (compressedSize > cursor.left() || count / 4 > compressedSize * 255 + 64)
            fail("A compressed array is longer than its data");
        cursor.seek(save);
        items.resize(count);
        readCompressedInts<T>(cursor, count, items.data());
        return Value(Array<T>(std::move(items)));
    } else if constexpr (std::is_same_v<T, Half> || std::is_same_v<T, float> || std::is_same_v<T, double>) {
        (void)type;
        // A coding byte comes first: 'i' stores the values as compressed 32-bit ints, and 't'
        // stores a table of values read raw followed by compressed indices into it.
        char code = cursor.read<char>();
        uint64_t save = cursor.pos();
        if (code == 'i') {
            uint64_t compressedSize = cursor.read<uint64_t>();
            if (compressedSize > cursor.left() || count / 4 > compressedSize * 255 + 64)
                fail("A compressed array is longer than its data");
            cursor.seek(save);
            std::vector<int32_t> ints(count);
            readCompressedInts<int32_t>(cursor, count, ints.data());
            items.resize(count);
            for (uint64_t k = 0; k < count; ++k) {
                if constexpr (std::is_same_v<T, Half>) items[k] = Half::fromFloat(float(ints[k]));
                else items[k] = T(ints[k]);
            }
        } else if (code == 't') {
            // The table is read raw, so its size is checked and charged by readElements before the
            // index data is checked.
            uint32_t tableSize = cursor.read<uint32_t>();
            std::vector<T> table;
            readElements<T>(cursor, tableSize, table);
            save = cursor.pos();
            uint64_t compressedSize = cursor.read<uint64_t>();
            if (compressedSize > cursor.left() || count / 4 > compressedSize * 255 + 64)
                fail("A compressed array is longer than its data");
            cursor.seek(save);
            std::vector<uint32_t> indices(count);
            readCompressedInts<uint32_t>(cursor, count, indices.data());
            items.resize(count);
            for (uint64_t k = 0; k < count; ++k) {
                // Each index is checked, so a damaged index fails instead of reading past the
                // table.
                if (indices[k] >= table.size()) fail("A compressed array indexes past its table");
                items[k] = table[indices[k]];
            }
        } else {
            fail("A compressed array has an unknown coding");
        }
        return Value(Array<T>(std::move(items)));
    } else {
        fail("An array of this type cannot be compressed");
    }
}

// Reads an array's count at its payload offset and hands the elements to arrayOf for the element
// type.
Value ValueDecoder::array(uint64_t rep) {
    RepType type = repType(rep);
    bool compressed = repIsCompressed(rep);
    uint32_t v = crate_.version;
    if (compressed) {
        // Compressed integer arrays (codes 3 to 6) need version 0.5.0 or later; compressed Half,
        // Float and Double arrays need 0.6.0 or later.
        bool ints = uint8_t(type) >= 3 && uint8_t(type) <= 6;
        if ((ints && v < version(0, 5, 0)) || (!ints && v < version(0, 6, 0)))
            fail("A compressed array in a file of a version that cannot hold one");
    }
    uint64_t count = 0;
    std::optional<ByteCursor> cursor;
    if (repPayload(rep) != 0) {
        cursor.emplace(at(repPayload(rep), "an array"));
        // Files before 0.5.0 have 4 bytes before the count, and files before 0.7.0 store the count
        // in 32 bits: a 0.6.0 file reads a 32-bit count with nothing skipped.
        if (v < version(0, 5, 0)) cursor->skip(4);
        count = v < version(0, 7, 0) ? cursor->read<uint32_t>() : cursor->read<uint64_t>();
    }
    // A cursor over no bytes, used when the payload is zero so that arrayOf reads zero elements
    // without touching the file.
    ByteCursor empty(crate_.file, kBootstrapSize, kBootstrapSize, "an array");
    ByteCursor& c = cursor ? *cursor : empty;
    switch (type) {
        case RepType::Bool: return arrayOf<bool>(c, count, compressed, type);
        case RepType::UChar: return arrayOf<uint8_t>(c, count, compressed, type);
        case RepType::Int: return arrayOf<int32_t>(c, count, compressed, type);
        case RepType::UInt: return arrayOf<uint32_t>(c, count, compressed, type);
        case RepType::Int64: return arrayOf<int64_t>(c, count, compressed, type);
        case RepType::UInt64: return arrayOf<uint64_t>(c, count, compressed, type);
        case RepType::Half: return arrayOf<Half>(c, count, compressed, type);
        case RepType::Float: return arrayOf<float>(c, count, compressed, type);
        case RepType::Double: return arrayOf<double>(c, count, compressed, type);
        case RepType::String: return arrayOf<String>(c, count, compressed, type);
        case RepType::Token: return arrayOf<Token>(c, count, compressed, type);
        case RepType::AssetPath: return arrayOf<AssetPath>(c, count, compressed, type);
        case RepType::Matrix2d: return arrayOf<Matrix2d>(c, count, compressed, type);
        case RepType::Matrix3d: return arrayOf<Matrix3d>(c, count, compressed, type);
        case RepType::Matrix4d: return arrayOf<Matrix4d>(c, count, compressed, type);
        case RepType::Quatd: return arrayOf<Quatd>(c, count, compressed, type);
        case RepType::Quatf: return arrayOf<Quatf>(c, count, compressed, type);
        case RepType::Quath: return arrayOf<Quath>(c, count, compressed, type);
        case RepType::Vec2d: return arrayOf<Double2>(c, count, compressed, type);
        case RepType::Vec2f: return arrayOf<Float2>(c, count, compressed, type);
        case RepType::Vec2h: return arrayOf<Half2>(c, count, compressed, type);
        case RepType::Vec2i: return arrayOf<Int2>(c, count, compressed, type);
        case RepType::Vec3d: return arrayOf<Double3>(c, count, compressed, type);
        case RepType::Vec3f: return arrayOf<Float3>(c, count, compressed, type);
        case RepType::Vec3h: return arrayOf<Half3>(c, count, compressed, type);
        case RepType::Vec3i: return arrayOf<Int3>(c, count, compressed, type);
        case RepType::Vec4d: return arrayOf<Double4>(c, count, compressed, type);
        case RepType::Vec4f: return arrayOf<Float4>(c, count, compressed, type);
        case RepType::Vec4h: return arrayOf<Half4>(c, count, compressed, type);
        case RepType::Vec4i: return arrayOf<Int4>(c, count, compressed, type);
        case RepType::TimeCode: return arrayOf<TimeCode>(c, count, compressed, type);
        case RepType::PathExpression: return arrayOf<PathExpression>(c, count, compressed, type);
        default: fail(describe(rep) + " is marked as an array");
    }
}

// ---- Dictionaries and nested values ----------------------------------------------------------

// A nested value at the cursor: a jump to its rep (the rep's data lies between), the cursor
// left after the rep.
uint64_t ValueDecoder::nestedRep(ByteCursor& cursor) {
    // The jump is measured from its own position and must be at least 8, to pass itself, and leave
    // 8 bytes for the rep. With q = 1000 and jump = 24, the rep is read at 1024 and the cursor
    // ends at 1032. The bounds are written as subtractions from end so that a large jump cannot
    // overflow.
    uint64_t q = cursor.pos();
    int64_t jump = cursor.read<int64_t>();
    if (jump < 8 || uint64_t(jump) > cursor.end() - q || cursor.end() - q - uint64_t(jump) < 8)
        fail("A nested value jumps outside the file");
    cursor.seek(q + uint64_t(jump));
    return cursor.read<uint64_t>();
}

Dictionary ValueDecoder::dictionaryBody(ByteCursor& cursor) {
    // Each entry is a 4-byte string index for the key followed by an 8-byte jump, so count * 12
    // bytes must remain before anything is charged.
    uint64_t count = cursor.read<uint64_t>();
    cursor.require(count, 12);
    charge(count);
    Dictionary out;
    for (uint64_t k = 0; k < count; ++k) {
        std::string key(crate_.string(cursor.read<uint32_t>()));
        uint64_t rep = nestedRep(cursor);
        std::optional<Value> item = value(rep);
        // Entries whose values have no layer form (list ops and the like) are left out.
        if (item) out.set(std::move(key), std::move(*item));
    }
    return out;
}

int32_t ValueDecoder::enumeration(uint64_t rep, RepType type) {
    expect(rep, type, "An enumerated field");
    // The payload's low 32 bits are read as signed, so a high bit set gives a negative value and
    // fails.
    int32_t v = int32_t(uint32_t(repPayload(rep)));
    int32_t limit = type == RepType::Specifier ? 2 : type == RepType::Permission ? 1 : 2;
    if (v < 0 || v > limit) fail(std::string("A ") + typeName(type) + " value is out of range");
    return v;
}

// ---- Declared types ------------------------------------------------------------------------

Value withDeclaredType(const Value& value, const ValueType& declared) {
    // Empty values and blocks carry no type to adjust.
    if (value.isEmpty() || value.isBlock()) return value;
    if (declared.kind == ValueKind::TimeCode) {
        // Older files store time codes as doubles.
        if (const double* d = value.get<double>()) return Value(TimeCode{*d});
        // Arrays of doubles become arrays of time codes in the same way.
        if (const Array<double>* a = value.get<Array<double>>()) {
            std::vector<TimeCode> out;
            for (double d : *a) out.push_back(TimeCode{d});
            return Value(Array<TimeCode>(std::move(out)));
        }
    }
    // The role is changed only when the declared type has one, the kinds already match and the
    // roles differ; any other value is returned as decoded, even when its kind does not match.
    if (declared.role == Role::None || value.kind() != declared.kind || value.role() == declared.role) return value;
    // Rebuilds the held data with the declared role; an empty held value stays empty.
    return value.visit([&](const auto& held) -> Value {
        using T = std::decay_t<decltype(held)>;
        if constexpr (std::is_same_v<T, std::monostate>) return Value();
        else return Value(held, declared.role);
    });
}

}  // namespace zr::usd::crate
