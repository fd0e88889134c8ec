/*
 * Implements the out-of-line parts of Dictionary, ValueType and Value. Dictionary copies share one
 * map, and set clones it only while another copy still holds it, so find and entries never
 * allocate. Type names resolve by a linear scan of one table: dictionary, then the base types in
 * the value-type list's order, then the role types. Value derives its kind and array flag from the
 * variant index, since after the three leading alternatives each listed type is followed by its
 * Array.
 */
#include "usd/Value.h"

#include <cstring>
#include <string_view>

#include "usd/Text.h"

namespace zr::usd {

// ---- Dictionary -------------------------------------------------------------------------

size_t Dictionary::size() const { return body_ ? body_->size() : 0; }

const Value* Dictionary::find(std::string_view key) const {
    if (!body_) return nullptr;
    auto it = body_->find(key);
    return it == body_->end() ? nullptr : &it->second;
}

// Copy on write: a new map when there is no body, a private copy when another Dictionary shares
// it, an in-place edit when this one alone holds it.
void Dictionary::set(std::string key, Value value) {
    if (!body_)
        body_ = std::make_shared<Map>();
    else if (body_.use_count() > 1)
        body_ = std::make_shared<Map>(*body_);
    (*body_)[std::move(key)] = std::move(value);
}

// The static empty map lets a Dictionary without a body compare equal to one whose map is empty.
const Dictionary::Map& Dictionary::entries() const {
    static const Map kEmpty;
    return body_ ? *body_ : kEmpty;
}

bool Dictionary::operator==(const Dictionary& other) const { return entries() == other.entries(); }

// ---- Types and names --------------------------------------------------------------------

namespace {

struct NamedType {
    std::string_view name;
    ValueKind kind;
    Role role;
};

// Base types first (their names come from the one list), then the role types.
constexpr NamedType kNamedTypes[] = {
    {"dictionary", ValueKind::Dictionary, Role::None},
#define USD_VALUE_TYPE(kind, type, name) {name, ValueKind::kind, Role::None},
#include "usd/ValueTypes.def"
#undef USD_VALUE_TYPE
    {"point3h", ValueKind::Half3, Role::Point},
    {"point3f", ValueKind::Float3, Role::Point},
    {"point3d", ValueKind::Double3, Role::Point},
    {"normal3h", ValueKind::Half3, Role::Normal},
    {"normal3f", ValueKind::Float3, Role::Normal},
    {"normal3d", ValueKind::Double3, Role::Normal},
    {"vector3h", ValueKind::Half3, Role::Vector},
    {"vector3f", ValueKind::Float3, Role::Vector},
    {"vector3d", ValueKind::Double3, Role::Vector},
    {"color3h", ValueKind::Half3, Role::Color},
    {"color3f", ValueKind::Float3, Role::Color},
    {"color3d", ValueKind::Double3, Role::Color},
    {"color4h", ValueKind::Half4, Role::Color},
    {"color4f", ValueKind::Float4, Role::Color},
    {"color4d", ValueKind::Double4, Role::Color},
    {"texCoord2h", ValueKind::Half2, Role::TexCoord},
    {"texCoord2f", ValueKind::Float2, Role::TexCoord},
    {"texCoord2d", ValueKind::Double2, Role::TexCoord},
    {"texCoord3h", ValueKind::Half3, Role::TexCoord},
    {"texCoord3f", ValueKind::Float3, Role::TexCoord},
    {"texCoord3d", ValueKind::Double3, Role::TexCoord},
    {"frame4d", ValueKind::Matrix4d, Role::Frame},
};

}  // namespace

// Example: "point3f[]" sets isArray, is cut to "point3f" and takes the Float3/Point entry. "[]"
// alone is not longer than 2, so it is looked up whole and gives Empty; "dictionary[]" breaks out
// and gives Empty too.
ValueType ValueType::fromName(std::string_view name) {
    ValueType type;
    if (name.size() > 2 && name.substr(name.size() - 2) == "[]") {
        type.isArray = true;
        name.remove_suffix(2);
    }
    for (const NamedType& named : kNamedTypes) {
        if (named.name != name) continue;
        // Dictionaries have no array form.
        if (type.isArray && named.kind == ValueKind::Dictionary) break;
        type.kind = named.kind;
        type.role = named.role;
        return type;
    }
    return ValueType{};
}

// Base entries carry Role::None and come first, so a None role finds the base name; Empty, Block
// and any kind/role pair the table lacks give an empty String.
String ValueType::name() const {
    for (const NamedType& named : kNamedTypes) {
        if (named.kind != kind || named.role != role) continue;
        return isArray ? toString(named.name) + "[]" : toString(named.name);
    }
    return String();
}

// ---- Value ------------------------------------------------------------------------------

namespace {

constexpr size_t kFirstTyped = 3;  // monostate, block, dictionary come first

template <class C>
bool sameComponents(const C* x, const C* y, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!(x[i] == y[i])) return false;
    return true;
}

// Reals compare as numbers (0.0 equals -0.0, NaN equals nothing); halves by their bits.
template <class T>
bool sameContent(const T& a, const T& b) {
    // Matrix2d is compared as four doubles. Math types compare component by component with ==, so
    // reals follow floating-point equality while Half uses its bit comparison.
    if constexpr (std::is_same_v<T, Matrix2d>) {
        return sameComponents(&a.m[0][0], &b.m[0][0], 4);
    } else if constexpr (math::MathValue<T>) {
        return sameComponents(math::components(a), math::components(b), size_t(T::kComponents));
    } else if constexpr (std::is_same_v<T, std::monostate>) {
        return true;
    } else {
        return a == b;
    }
}

template <class T>
bool sameContent(const Array<T>& a, const Array<T>& b) {
    if (a.size() != b.size()) return false;
    // Two arrays sharing one body skip the element scan.
    if (a.data() == b.data()) return true;
    for (size_t i = 0; i < a.size(); ++i)
        if (!sameContent(a[i], b[i])) return false;
    return true;
}

}  // namespace

// Example: index 3 is the first listed type and 4 its Array; (4 - 3) % 2 == 1 marks the array, and
// kind() maps both to 3 + 0 = 3.
bool Value::isArray() const {
    size_t index = storage_.index();
    return index >= kFirstTyped && (index - kFirstTyped) % 2 == 1;
}

ValueKind Value::kind() const {
    size_t index = storage_.index();
    if (index < kFirstTyped) return ValueKind(index);
    return ValueKind(kFirstTyped + (index - kFirstTyped) / 2);
}

// Equal indices guarantee other holds the same alternative, so get<T> on the unboxed type visit
// passes is never null.
bool Value::operator==(const Value& other) const {
    if (storage_.index() != other.storage_.index() || role_ != other.role_) return false;
    return visit([&](const auto& mine) {
        using T = std::decay_t<decltype(mine)>;
        return sameContent(mine, *other.get<T>());
    });
}

}  // namespace zr::usd
