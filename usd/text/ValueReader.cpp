/*
 * Turns USDA value text into typed values, reading tokens from the cursor `c_` and failing through
 * it at the first bad token. `value` picks a reader by value kind: `scalar` and `array` both rely
 * on the `read` template, which in turn calls the number, bool, string and tuple readers. Token
 * text passes through a hashed intern table, and arrays of plain elements are deduplicated in
 * `arrays_` by their raw bytes. `scratch_` and `unshared_` are reused between calls, so results
 * taken from them hold only until the next read.
 */
#include "usd/text/ValueReader.h"

#include <charconv>
#include <cmath>
#include <algorithm>
#include <limits>

#include "usd/Text.h"

namespace zr::usd::text {

// The first-character check skips `peekIdentifier` for most input; the identifier is consumed only
// when it is exactly "None".
bool ValueReader::acceptNone() {
    if (c_.peek() != 'N' || c_.peekIdentifier() != "None") return false;
    c_.identifier();
    return true;
}

namespace {

// Powers of ten a double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// True, with its value, when `text` is "digits" or "digits.digits" (a digit on each side of the
// point, no exponent) of at most 15 digits. Both the digits as an integer and the power of ten
// are exact doubles, so their quotient is the correctly rounded value, as a full parse gives.
bool shortDecimal(std::string_view text, double& value) {
    // Sixteen characters is the longest accepted form: fifteen digits plus one point.
    if (text.size() > 16) return false;
    uint64_t digits = 0;
    size_t count = 0, point = std::string_view::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = digits * 10 + uint64_t(c - '0');
            ++count;
        } else if (c == '.' && point == std::string_view::npos && i > 0 && i + 1 < text.size()) {
            point = i;
        } else {
            return false;
        }
    }
    // Fifteen digits stay below 2^53, so `digits` converts to a double exactly.
    if (count == 0 || count > 15) return false;
    const size_t decimals = point == std::string_view::npos ? 0 : text.size() - point - 1;
    // For example "12.5" gives digits 125 and decimals 1, so 125 / 1e1 = 12.5; decimals never
    // exceed 14, inside the table.
    value = double(digits) / kExactPowers[decimals];
    return true;
}

}  // namespace

double ValueReader::real() {
    NumberText n = c_.number();
    std::string_view text = n.text;
    bool negative = false;
    // The sign is stripped here because `from_chars` rejects a leading '+'; it is applied again on
    // every return except NaN.
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text == "inf") return negative ? -HUGE_VAL : HUGE_VAL;
    if (text == "nan") return std::numeric_limits<double>::quiet_NaN();
    double value = 0.0;
    if (shortDecimal(text, value)) return negative ? -value : value;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Out of range: an infinity or zero, as the number's magnitude says.
    if (result.ec == std::errc::result_out_of_range) {
        value = 0.0;
        size_t e = text.find_first_of("eE");
        bool tiny = e != std::string_view::npos && text.size() > e + 1 && text[e + 1] == '-';
        value = tiny ? 0.0 : HUGE_VAL;
    } else if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        // Trailing characters that `from_chars` did not consume also count as invalid.
        c_.fail(n.pos, "Invalid number");
    }
    return negative ? -value : value;
}

int64_t ValueReader::signedInteger(int64_t min, int64_t max) {
    NumberText n = c_.number();
    if (!n.integer) c_.fail(n.pos, "Expected an integer");
    std::string_view text = n.text;
    // `from_chars` rejects '+', so it is removed; a '-' is kept for the slow path below.
    if (text.front() == '+') text.remove_prefix(1);
    // Eighteen digits are at most 999,999,999,999,999,999, which is below 2^63, so the loop below
    // cannot overflow.
    if (std::string_view digits = text.substr(text.front() == '-'); digits.size() <= 18) {
        // Fits 63 bits: summed directly (the text is digits only).
        int64_t value = 0;
        for (char c : digits) value = value * 10 + (c - '0');
        if (text.front() == '-') value = -value;
        if (value < min || value > max) c_.fail(n.pos, "Integer out of range");
        return value;
    }
    // Longer digit strings use `from_chars`, which reports values past 64 bits as an error, so
    // they also fail as out of range.
    int64_t value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value < min || value > max)
        c_.fail(n.pos, "Integer out of range");
    return value;
}

uint64_t ValueReader::unsignedInteger(uint64_t max) {
    NumberText n = c_.number();
    if (!n.integer) c_.fail(n.pos, "Expected an integer");
    std::string_view text = n.text;
    if (text.front() == '+') text.remove_prefix(1);
    if (text.front() == '-') {
        // A negative zero such as "-0" or "-000" is read as 0; any other negative text fails.
        if (text.find_first_not_of("0", 1) == std::string_view::npos) return 0;
        c_.fail(n.pos, "Integer out of range");
    }
    uint64_t value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value > max)
        c_.fail(n.pos, "Integer out of range");
    return value;
}

int64_t ValueReader::integer() {
    return signedInteger(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
}

bool ValueReader::boolean() {
    std::string_view id = c_.peekIdentifier();
    if (id == "true" || id == "false") {
        c_.identifier();
        return id == "true";
    }
    // Any integer is also accepted as a bool: zero is false and every other value is true.
    if (!c_.atNumber()) c_.fail("Expected a bool");
    return integer() != 0;
}

// ---- Typed reads ------------------------------------------------------------------------

template <class C, int N>
void ValueReader::tuple(C* out) {
    c_.expect('(', "'('");
    for (int i = 0; i < N; ++i) {
        c_.skipSpace();
        read(out[i]);
        c_.skipSpace();
        // Commas go only between elements, so "(1, 2)" and "(1, 2,)" both read as a 2-tuple, while
        // "(1,, 2)" fails.
        if (i + 1 < N) c_.expect(',', "','");
    }
    c_.accept(',');  // a trailing comma is allowed
    c_.skipSpace();
    c_.expect(')', "')'");
}

template <class T>
void ValueReader::read(T& out) {
    if constexpr (std::is_same_v<T, bool>) {
        out = boolean();
    } else if constexpr (std::is_same_v<T, uint8_t>) {
        // Ranges are checked before narrowing, so for example 256 fails instead of wrapping to 0.
        out = uint8_t(unsignedInteger(255));
    } else if constexpr (std::is_same_v<T, int32_t>) {
        out = int32_t(signedInteger(INT32_MIN, INT32_MAX));
    } else if constexpr (std::is_same_v<T, uint32_t>) {
        out = uint32_t(unsignedInteger(UINT32_MAX));
    } else if constexpr (std::is_same_v<T, int64_t>) {
        out = integer();
    } else if constexpr (std::is_same_v<T, uint64_t>) {
        out = unsignedInteger(UINT64_MAX);
    } else if constexpr (std::is_same_v<T, Half>) {
        out = Half::fromFloat(float(real()));
    } else if constexpr (std::is_same_v<T, float>) {
        out = float(real());
    } else if constexpr (std::is_same_v<T, double>) {
        out = real();
    } else if constexpr (std::is_same_v<T, TimeCode>) {
        out.value = real();
    } else if constexpr (std::is_same_v<T, String>) {
        out = toString(c_.string());
    } else if constexpr (std::is_same_v<T, Token>) {
        std::string_view plain;
        // A plain string is interned straight from its text; any other string form is decoded by
        // `c_.string()` first.
        out.text = c_.plainString(plain) ? intern(plain) : intern(c_.string());
    } else if constexpr (std::is_same_v<T, PathExpression>) {
        out.text = toString(c_.string());
    } else if constexpr (std::is_same_v<T, AssetPath>) {
        out.authored = toString(c_.asset());
        // Only the authored path is read here; the resolved path starts empty.
        out.resolved = String();
    } else if constexpr (std::is_same_v<T, Matrix2d>) {
        // A 2x2 matrix is a parenthesised pair of 2-tuples, read as rows, with the same optional
        // trailing comma as `tuple`.
        c_.expect('(', "'('");
        for (int r = 0; r < 2; ++r) {
            c_.skipSpace();
            tuple<double, 2>(out.m[r]);
            c_.skipSpace();
            if (r < 1) c_.expect(',', "','");
        }
        c_.accept(',');
        c_.skipSpace();
        c_.expect(')', "')'");
    } else if constexpr (std::is_same_v<T, Matrix3d> || std::is_same_v<T, Matrix4d>) {
        constexpr int N = std::is_same_v<T, Matrix3d> ? 3 : 4;
        c_.expect('(', "'('");
        for (int r = 0; r < N; ++r) {
            c_.skipSpace();
            tuple<double, N>(out.m[r]);
            c_.skipSpace();
            if (r + 1 < N) c_.expect(',', "','");
        }
        c_.accept(',');
        c_.skipSpace();
        c_.expect(')', "')'");
    } else if constexpr (std::is_same_v<T, Quath> || std::is_same_v<T, Quatf> || std::is_same_v<T, Quatd>) {
        // Written (real, i, j, k); kept (x, y, z, w).
        typename T::Component parts[4];
        tuple<typename T::Component, 4>(parts);
        // For example "(1, 2, 3, 4)" gives real part 1 and imaginary part (2, 3, 4), stored as {2,
        // 3, 4, 1}.
        out = T{parts[1], parts[2], parts[3], parts[0]};
    } else {
        // Vectors of 2 to 4 components.
        tuple<typename T::Component, T::kComponents>(&out[0]);
    }
}

template <class T>
Value ValueReader::scalar(Role role) {
    T out{};
    read(out);
    return Value(std::move(out), role);
}

ValueReader::InternSlot& ValueReader::internSlot(size_t hash) {
    if (interned_.empty()) interned_.resize(kInternSlots);
    // The low bit of every hash is forced to 1, so it is shifted out before masking; the mask
    // spreads slots evenly only when `kInternSlots` is a power of two.
    return interned_[(hash >> 1) & (kInternSlots - 1)];
}

const String& ValueReader::intern(std::string_view text) {
    // OR-ing in 1 keeps every stored hash non-zero, so a hash of 0 marks a slot that was never
    // filled.
    const size_t hash = std::hash<std::string_view>{}(text) | 1;
    InternSlot& slot = internSlot(hash);
    // On a miss the slot is overwritten, so a colliding text evicts the earlier entry.
    if (slot.hash != hash || view(*slot.text) != text) {
        slot.hash = hash;
        slot.text = toString(text);
    }
    return *slot.text;
}

const String& ValueReader::internRare(std::string_view text) {
    const size_t hash = std::hash<std::string_view>{}(text) | 1;
    InternSlot& slot = internSlot(hash);
    if (slot.hash == hash && view(*slot.text) == text) return *slot.text;
    // Unlike `intern`, an occupied slot is never evicted; only an empty slot takes the new text.
    if (slot.hash == 0) {
        slot.hash = hash;
        slot.text = toString(text);
        return *slot.text;
    }
    // The result is shared storage, valid only until the next miss that lands here.
    unshared_ = toString(text);
    return unshared_;
}

template <class T>
Value ValueReader::array(Role role) {
    if constexpr (kPlainElements<T>) {
        c_.expect('[', "'['");
        size_t count = 0;
        c_.skipSpace();
        while (!c_.accept(']')) {
            T item{};
            read(item);
            // `scratch_` is a byte buffer that doubles with a floor of 1024 bytes; three floats,
            // for example, need 12 bytes and grow it from empty to 1024 on the first item.
            if ((count + 1) * sizeof(T) > scratch_.size()) scratch_.resize(std::max(scratch_.size() * 2, size_t(1024)));
            std::memcpy(scratch_.data() + count * sizeof(T), &item, sizeof(T));
            ++count;
            c_.skipSpace();
            if (c_.accept(']')) break;
            c_.expect(',', "',' or ']'");
            c_.skipSpace();
        }
        // The key pairs the array kind with its raw bytes, so equal bytes of different element
        // types never match; "[]" gives a zero-length key.
        const ArrayKey key{Value(Array<T>()).kind(),
                           std::string_view(reinterpret_cast<const char*>(scratch_.data()), count * sizeof(T))};
        auto found = arrays_.find(key);
        // A repeated array reuses the stored copy instead of building another.
        if (found != arrays_.end()) return Value(*found->second.template get<Array<T>>(), role);
        Array<T> items(reinterpret_cast<const T*>(scratch_.data()), count);
        // The stored key views the array's own buffer, because `scratch_` is overwritten by the
        // next array.
        const ArrayKey stored{key.kind, std::string_view(reinterpret_cast<const char*>(items.data()), key.bytes.size())};
        Value out(items, role);
        arrays_.emplace(stored, Value(std::move(items)));
        return out;
    }
    // Elements are stored as they are read: an array can never hold more elements than its
    // text has bytes, so memory stays proportional to the text.
    c_.expect('[', "'['");
    std::vector<T> items;
    c_.skipSpace();
    while (!c_.accept(']')) {
        T item{};
        read(item);
        items.push_back(std::move(item));
        c_.skipSpace();
        if (c_.accept(']')) break;
        c_.expect(',', "',' or ']'");
        c_.skipSpace();
    }
    return Value(Array<T>(std::move(items)), role);
}

Value ValueReader::value(const ValueType& type) {
    // "None" is read as a block for any declared type, arrays included.
    if (acceptNone()) return Value::block();
    switch (type.kind) {
        // Array-ness is ignored for dictionaries; the remaining kinds come from one case per entry
        // in the included list.
        case ValueKind::Dictionary: return Value(dictionary());
#define USD_VALUE_TYPE(kind, type_, name) \
    case ValueKind::kind: return type.isArray ? array<type_>(type.role) : scalar<type_>(type.role);
#include "usd/ValueTypes.def"
#undef USD_VALUE_TYPE
        default: break;
    }
    c_.fail("Unknown value type");
}

Dictionary ValueReader::dictionary() {
    // The guard ties this call to `depth_` for as long as the dictionary, with any nested
    // dictionaries, is being read.
    NestingGuard guard(c_, depth_);
    c_.expect('{', "'{'");
    Dictionary out;
    for (;;) {
        c_.skipSpace();
        if (c_.accept('}')) return out;
        // Stray semicolons between entries are skipped.
        if (c_.accept(';')) continue;
        size_t typePos = c_.pos();
        std::string_view typeName = c_.identifier();
        if (typeName.empty()) c_.fail("Expected a value type in the dictionary");
        std::string name(typeName);
        // "[]" counts as part of the type name only when it directly follows the name with no
        // space, as in "int[]".
        if (c_.peek() == '[' && c_.peekAt(1) == ']') {
            c_.setPos(c_.pos() + 2);
            name += "[]";
        }
        ValueType type = ValueType::fromName(name);
        if (type.kind == ValueKind::Empty) c_.fail(typePos, "Unknown value type '" + name + "'");
        c_.skipSpace();
        std::string key;
        // Keys may be quoted strings or bare identifiers; either way the value is read with the
        // type named just before.
        if (c_.atString()) {
            key = c_.string();
        } else {
            std::string_view id = c_.identifier();
            if (id.empty()) c_.fail("Expected a dictionary key");
            key = std::string(id);
        }
        c_.skipSpace();
        c_.expect('=', "'='");
        c_.skipSpace();
        out.set(std::move(key), value(type));
    }
}

}  // namespace zr::usd::text
