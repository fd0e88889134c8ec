#pragma once

#include <cstdint>
#include <cstring>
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
    // The elements and their count live in one block with the shared count.
    explicit Array(std::vector<T> items) : size_(items.size()) {
        if (items.empty()) return;
        body_ = std::make_shared<Stored[]>(items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            if constexpr (std::is_same_v<T, bool>) body_[i] = BoolSlot{items[i]};
            else body_[i] = std::move(items[i]);
        }
    }

    /// The `count` elements at `items` (plain elements only).
    Array(const T* items, size_t count)
        requires(std::is_trivially_copyable_v<T> && !std::is_same_v<T, bool>)
        : size_(count) {
        if (count == 0) return;
        body_ = std::make_shared_for_overwrite<Stored[]>(count);
        std::memcpy(static_cast<void*>(body_.get()), items, count * sizeof(T));
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T& operator[](size_t i) const { return data()[i]; }
    const T* data() const { return body_ ? reinterpret_cast<const T*>(body_.get()) : nullptr; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size(); }
    /// The elements as a vector (a copy).
    std::vector<T> toVector() const { return std::vector<T>(begin(), end()); }

private:
    std::shared_ptr<Stored[]> body_;
    size_t size_ = 0;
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

/// A value too large to sit in a Value itself, held apart and shared by copies.
template <class T>
struct Boxed {
    std::shared_ptr<const T> body;
};

class Value {
    // Values larger than this (matrices, double4, quatd, asset paths) are boxed: most values
    // are small, and a layer keeps one in every property and time sample.
    static constexpr size_t kInlineBytes = 24;
    template <class T>
    using Stored = std::conditional_t<(sizeof(T) > kInlineBytes), Boxed<T>, T>;
    template <class S>
    struct Unboxed {
        using type = S;
    };
    template <class T>
    struct Unboxed<Boxed<T>> {
        using type = T;
    };

public:
    /// The types a value may hold, in the order of their kinds.
    using Types = std::variant<std::monostate, ValueBlock, Dictionary
#define USD_VALUE_TYPE(kind, type, name) , type, Array<type>
#include "usd/ValueTypes.def"
#undef USD_VALUE_TYPE
                               >;
    template <class T, class V = Types>
    struct AlternativeOf;
    template <class T, class... Ts>
    struct AlternativeOf<T, std::variant<Ts...>> {
        static constexpr bool value = (std::is_same_v<T, Ts> || ...);
    };
    template <class T>
    static constexpr bool isAlternative = AlternativeOf<T>::value && !std::is_same_v<T, std::monostate>;

    /// The empty value (no value at all).
    Value() = default;
    /// A value holding exactly `value` (one of the Types; no conversion).
    template <class T>
        requires isAlternative<T>
    Value(T value, Role role = Role::None) : storage_(stored(std::move(value))), role_(role) {}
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
        if constexpr (std::is_same_v<Stored<T>, T>) {
            return std::get_if<T>(&storage_);
        } else {
            const Boxed<T>* boxed = std::get_if<Boxed<T>>(&storage_);
            return boxed ? boxed->body.get() : nullptr;
        }
    }
    /// True, storing the value, when it is exactly a T; `out` unchanged otherwise.
    template <class T>
    bool as(T& out) const {
        const T* held = get<T>();
        if (!held) return false;
        out = *held;
        return true;
    }
    /// Calls `f` with the held value (std::monostate for the empty value) and answers its result.
    template <class F>
    decltype(auto) visit(F&& f) const {
        return std::visit(
            [&](const auto& held) -> decltype(auto) {
                using S = std::decay_t<decltype(held)>;
                if constexpr (std::is_same_v<typename Unboxed<S>::type, S>) return f(held);
                else return f(*held.body);
            },
            storage_);
    }

    /// Same kind, role and content (reals compared exactly).
    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

private:
    using Storage = std::variant<std::monostate, ValueBlock, Dictionary
#define USD_VALUE_TYPE(kind, type, name) , Stored<type>, Array<type>
#include "usd/ValueTypes.def"
#undef USD_VALUE_TYPE
                                 >;
    template <class T>
    static Stored<T> stored(T value) {
        if constexpr (std::is_same_v<Stored<T>, T>) return value;
        else return Boxed<T>{std::make_shared<const T>(std::move(value))};
    }

    Storage storage_;
    Role role_ = Role::None;
};

}  // namespace zr::usd
