#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/values/MathMat.h"
#include "core/values/MathQuat.h"
#include "core/values/MathVec.h"
#include "core/values/String.h"
#include "usd/Half.h"

// The values a layer holds: one tagged union over the scalar types, their arrays (shared,
// copied on write), dictionaries and the value block `None`. Access is strict, as typed reads
// of attributes are: an int is not a float and a token is not a string. Role types (color3f,
// point3f, normal3f, texCoord2f ...) hold their base type (float3, float2 ...) and keep the
// role only for their type name.

namespace zr::usd {

/// A time code value (a double with a type of its own).
struct TimeCode {
    double value = 0.0;
    bool operator==(const TimeCode& o) const { return value == o.value; }
};

/// An interned name (a token), distinct from a string.
struct Token {
    String text;
    bool operator==(const Token& o) const { return text == o.text; }
};

/// An asset path as authored, and where it resolved (empty when it did not).
struct AssetPath {
    String authored;
    String resolved;
    bool operator==(const AssetPath& o) const { return authored == o.authored && resolved == o.resolved; }
};

/// A path expression, kept as its text.
struct PathExpression {
    String text;
    bool operator==(const PathExpression& o) const { return text == o.text; }
};

/// The value block `None`: an opinion that there is no value.
struct ValueBlock {
    bool operator==(const ValueBlock&) const { return true; }
};

/// A 2 x 2 matrix, row after row.
struct Matrix2d {
    double m[2][2];
};

using Int2 = math::VecT<2, int32_t>;
using Int3 = math::VecT<3, int32_t>;
using Int4 = math::VecT<4, int32_t>;
using Half2 = math::VecT<2, Half>;
using Half3 = math::VecT<3, Half>;
using Half4 = math::VecT<4, Half>;
using Float2 = math::VecT<2, float>;
using Float3 = math::VecT<3, float>;
using Float4 = math::VecT<4, float>;
using Double2 = math::VecT<2, double>;
using Double3 = math::VecT<3, double>;
using Double4 = math::VecT<4, double>;
/// Quaternions keep the core's order (x, y, z, w); layer text writes the real part first.
using Quath = math::QuatT<Half>;
using Quatf = math::QuatT<float>;
using Quatd = math::QuatT<double>;
using Matrix3d = math::MatT<3, double>;
using Matrix4d = math::MatT<4, double>;

/// A shared array: copies share the elements until one of them is edited.
template <class T>
class Array {
    // bool elements are kept one per byte (std::vector<bool> packs them and has no data()).
    struct BoolSlot {
        bool value;
    };
    using Stored = std::conditional_t<std::is_same_v<T, bool>, BoolSlot, T>;

public:
    Array() = default;
    explicit Array(std::vector<T> items) : body_(std::make_shared<std::vector<Stored>>()) {
        if constexpr (std::is_same_v<T, bool>) {
            body_->reserve(items.size());
            for (bool item : items) body_->push_back(BoolSlot{item});
        } else {
            *body_ = std::move(items);
        }
    }

    size_t size() const { return body_ ? body_->size() : 0; }
    bool empty() const { return size() == 0; }
    const T& operator[](size_t i) const { return data()[i]; }
    const T* data() const { return body_ ? reinterpret_cast<const T*>(body_->data()) : nullptr; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size(); }
    /// The elements as a vector (a copy).
    std::vector<T> toVector() const { return std::vector<T>(begin(), end()); }

private:
    std::shared_ptr<std::vector<Stored>> body_;
};

class Value;

/// A dictionary: values by key, keys in byte order; copies share the entries until edited.
class Dictionary {
public:
    using Map = std::map<std::string, Value, std::less<>>;

    size_t size() const;
    bool empty() const { return size() == 0; }
    /// The value of `key`; null when absent.
    const Value* find(std::string_view key) const;
    /// Sets `key` to `value`.
    void set(std::string key, Value value);
    /// The entries in key order.
    const Map& entries() const;
    bool operator==(const Dictionary& other) const;

private:
    std::shared_ptr<Map> body_;
};

/// What a Value holds.
enum class ValueKind : uint8_t {
    Empty,
    Block,
    Dictionary,
#define USD_VALUE_TYPE(kind, type, name) kind,
#include "usd/ValueTypes.def"
#undef USD_VALUE_TYPE
};

/// The role of a value type beyond its base type.
enum class Role : uint8_t { None, Point, Normal, Vector, Color, TexCoord, Frame };

/// A value type as layer text names it ("color3f[]"): kind, role and array form.
struct ValueType {
    ValueKind kind = ValueKind::Empty;
    Role role = Role::None;
    bool isArray = false;

    /// The type named `name` ("float3", "point3f[]", "dictionary"); kind Empty when unknown.
    static ValueType fromName(std::string_view name);
    /// The type's name, "" for Empty and Block.
    String name() const;
    bool operator==(const ValueType& o) const { return kind == o.kind && role == o.role && isArray == o.isArray; }
};

class Value {
public:
    using Storage = std::variant<std::monostate, ValueBlock, Dictionary
#define USD_VALUE_TYPE(kind, type, name) , type, Array<type>
#include "usd/ValueTypes.def"
#undef USD_VALUE_TYPE
                                 >;
    template <class T, class V = Storage>
    struct AlternativeOf;
    template <class T, class... Ts>
    struct AlternativeOf<T, std::variant<Ts...>> {
        static constexpr bool value = (std::is_same_v<T, Ts> || ...);
    };
    template <class T>
    static constexpr bool isAlternative = AlternativeOf<T>::value && !std::is_same_v<T, std::monostate>;

    /// The empty value (no value at all).
    Value() = default;
    /// A value holding exactly `value` (one of the Storage types; no conversion).
    template <class T>
        requires isAlternative<T>
    Value(T value, Role role = Role::None) : storage_(std::move(value)), role_(role) {}
    /// The value block `None`.
    static Value block() { return Value(ValueBlock{}); }

    bool isEmpty() const { return storage_.index() == 0; }
    bool isBlock() const { return std::holds_alternative<ValueBlock>(storage_); }
    bool isArray() const;
    ValueKind kind() const;
    Role role() const { return role_; }
    ValueType type() const { return {kind(), role_, isArray()}; }
    /// "float3", "color3f[]", "dictionary"; "" for the empty value and a block.
    String typeName() const { return type().name(); }

    /// The held value when it is exactly a T; null otherwise (no conversion).
    template <class T>
    const T* get() const {
        return std::get_if<T>(&storage_);
    }
    /// True, storing the value, when it is exactly a T; `out` unchanged otherwise.
    template <class T>
    bool as(T& out) const {
        const T* held = get<T>();
        if (!held) return false;
        out = *held;
        return true;
    }
    const Storage& storage() const { return storage_; }

    /// Same kind, role and content (reals compared exactly).
    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

private:
    Storage storage_;
    Role role_ = Role::None;
};

}  // namespace zr::usd
