/*
 * Finds and reads primvars: attributes named "primvars:<name>" are gathered into Primvar records
 * with their interpolation, element size and an optional ":indices" companion. flattened copies
 * each value array into a typed vector, widening half or double data to float and expanding
 * indices into repeated elements. The conversion helpers try the stored array kinds in a fixed
 * order and use the first that matches.
 */
#include "usd/schema/Primvars.h"

#include "usd/Diagnostics.h"
#include "usd/Text.h"

namespace zr::usd {

namespace {

constexpr std::string_view kNamespace = "primvars:";
constexpr std::string_view kIndicesSuffix = ":indices";

bool isPrimvarName(std::string_view name) {
    // "primvars:" alone and "primvars:st:indices" are rejected; the latter is the companion of
    // "primvars:st".
    return name.size() > kNamespace.size() && name.starts_with(kNamespace) && !name.ends_with(kIndicesSuffix);
}

float toFloat(float v) { return v; }
float toFloat(double v) { return float(v); }
float toFloat(Half v) { return v.toFloat(); }

// `from`'s elements as T, keeping the first N components of each: true when T takes the
// kind `from` holds.
template <class T, class From>
bool convertEach(const Value& value, std::vector<T>& out, int components) {
    const Array<From>* from = value.get<Array<From>>();
    if (!from) return false;
    out.resize(from->size());
    for (size_t i = 0; i < from->size(); ++i) {
        if constexpr (std::is_same_v<T, float>) {
            out[i] = toFloat((*from)[i]);
        } else {
            // Copying only `components` entries drops the rest: a Float3 (1, 2, 3) read as Float2
            // gives (1, 2).
            for (int c = 0; c < components; ++c) out[i][c] = toFloat((*from)[i][c]);
        }
    }
    return true;
}

// The array `value` as T elements, converted where the precision or the component count
// differs; false when it does not convert.
template <class T>
bool convertArray(const Value& value, std::vector<T>& out) {
    if constexpr (std::is_same_v<T, float>) {
        // The first kind whose get succeeds wins; float arrays themselves never get here because
        // flattened takes an exact match first.
        return convertEach<T, double>(value, out, 1) || convertEach<T, Half>(value, out, 1);
    } else if constexpr (std::is_same_v<T, Float2>) {
        return convertEach<T, Half2>(value, out, 2) || convertEach<T, Double2>(value, out, 2) ||
               convertEach<T, Float3>(value, out, 2) || convertEach<T, Half3>(value, out, 2) ||
               convertEach<T, Double3>(value, out, 2);
    } else if constexpr (std::is_same_v<T, Float3>) {
        return convertEach<T, Half3>(value, out, 3) || convertEach<T, Double3>(value, out, 3);
    } else if constexpr (std::is_same_v<T, Float4>) {
        return convertEach<T, Half4>(value, out, 4) || convertEach<T, Double4>(value, out, 4);
    } else {
        // int32_t and any other T convert nothing, so they need an exact array type.
        return false;
    }
}

}  // namespace

String Primvar::baseName() const {
    std::string_view full = view(name);
    return full.starts_with(kNamespace) ? toString(full.substr(kNamespace.size())) : name;
}

bool Primvar::isIndexed() const { return indices.valid() && indices.hasValue(); }

template <class T>
bool Primvar::flattened(std::vector<T>& out, Time time) const {
    out.clear();
    if (!values.valid()) return false;
    Value value = values.value(time);
    std::vector<T> converted;
    const T* data = nullptr;
    size_t count = 0;
    // An exact match is read in place; only converted data lands in the temporary vector.
    if (const Array<T>* exact = value.get<Array<T>>()) {
        data = exact->data();
        count = exact->size();
    } else if (convertArray(value, converted)) {
        data = converted.data();
        count = converted.size();
    } else {
        return false;
    }
    Array<int32_t> index;
    // No indices attribute, or one without a value at this time, means the values are returned as
    // stored.
    if (!indices.valid() || !indices.get(index, time)) {
        out.assign(data, data + count);
        return true;
    }
    // Each index selects a run of `element` values; out holds the index count times that many.
    const size_t element = size_t(elementSize > 0 ? elementSize : 1);
    out.resize(index.size() * element);
    const int32_t* idx = index.data();
    size_t invalid = 0;
    T* dst = out.data();
    if (element == 1) {
        // The common case in one tight loop: a negative index turns into a huge unsigned one
        // and fails the same bound.
        for (size_t i = 0, n = index.size(); i < n; ++i) {
            // Example: index -1 becomes 4294967295, never below count.
            const size_t at = uint32_t(idx[i]);
            if (at < count) {
                dst[i] = data[at];
            } else {
                dst[i] = T{};
                ++invalid;
            }
        }
    }
    // Runs zero times when element is 1, since the loop above handled that case.
    for (size_t i = 0, n = element == 1 ? 0 : index.size(); i < n; ++i) {
        // With element 2, index 3 reads values 6 and 7 and needs a count of at least 8.
        const size_t at = size_t(uint32_t(idx[i])) * element;
        // Negative indices wrap to huge values above and fail the same test.
        if (idx[i] < 0 || at + element > count) {
            ++invalid;
            for (size_t k = 0; k < element; ++k) dst[i * element + k] = T{};
            continue;
        }
        for (size_t k = 0; k < element; ++k) dst[i * element + k] = data[at + k];
    }
    // One warning per call sums all bad indices; the result is still true.
    if (invalid)
        Diagnostics::global().warning(String("Found ") + String(std::to_string(invalid).c_str()) +
                                      " invalid indices into " + String(std::to_string(count).c_str()) +
                                      " values of primvar '" + name + "' on <" + values.prim().path().text() +
                                      ">; they read as the default value.");
    return true;
}

// Instantiations for the element types declared extern alongside Primvar; any other T would not
// link.
template bool Primvar::flattened<float>(std::vector<float>&, Time) const;
template bool Primvar::flattened<int32_t>(std::vector<int32_t>&, Time) const;
template bool Primvar::flattened<Float2>(std::vector<Float2>&, Time) const;
template bool Primvar::flattened<Float3>(std::vector<Float3>&, Time) const;
template bool Primvar::flattened<Float4>(std::vector<Float4>&, Time) const;

namespace {

Primvar primvarOf(const Attr& attr) {
    Primvar out;
    out.name = attr.name();
    out.values = attr;
    out.interpolation = attr.interpolation();
    if (out.interpolation.isEmpty()) out.interpolation = "constant";
    const PropertySpec* spec = attr.spec();
    if (const Value* size = spec ? spec->metadata.find("elementSize") : nullptr) {
        // A non-int or non-positive elementSize leaves the default 1.
        if (const int32_t* n = size->get<int32_t>(); n && *n > 0) out.elementSize = *n;
    }
    // The companion is looked up by name; an invalid Attr here means not indexed.
    out.indices = attr.prim().attr(view(out.name + ":indices"));
    return out;
}

}  // namespace

Primvar primvar(const Prim& prim, std::string_view name) {
    // Both "st" and "primvars:st" name the same attribute; the check then rejects an empty base
    // name or an ":indices" companion.
    String full = name.starts_with(kNamespace) ? toString(name) : String("primvars:") + toString(name);
    if (!isPrimvarName(view(full))) return Primvar();
    Attr attr = prim.attr(view(full));
    return attr.valid() ? primvarOf(attr) : Primvar();
}

std::vector<Primvar> primvarsWithValues(const Prim& prim) {
    std::vector<Primvar> out;
    // The name filter runs again on each attribute, and attributes without any value are skipped.
    for (const Attr& attr : prim.attributes([](std::string_view name) { return isPrimvarName(name); })) {
        String name = attr.name();
        if (isPrimvarName(view(name)) && attr.hasValue()) out.push_back(primvarOf(attr));
    }
    return out;
}

}  // namespace zr::usd
