#pragma once

#include <vector>

#include "usd/stage/Stage.h"

// Primvars: the attributes of the "primvars:" namespace, each with an interpolation
// ("constant", "uniform", "varying", "vertex", "faceVarying"; "constant" when not authored), an
// element size and an optional "<name>:indices" companion that makes it indexed.

namespace zr::usd {

struct Primvar {
    /// The attribute's full name ("primvars:st").
    String name;
    String interpolation;
    Attr values;
    /// The indices attribute; invalid when the primvar is not indexed.
    Attr indices;
    int elementSize = 1;

    bool valid() const { return values.valid(); }
    /// The name without the "primvars:" namespace ("st").
    String baseName() const;
    /// The value type name ("texCoord2f[]").
    String typeName() const { return values.typeName(); }
    /// True when the indices attribute has a value.
    bool isIndexed() const;

    /// True, filling `out`, when the primvar has an array value at `time` that converts to T:
    /// indexed values are expanded (an index outside the values gives T{} and a diagnostic).
    /// Float2 also takes half2, double2 and 3-component arrays (the first two components);
    /// Float3 also takes half3 and double3; float takes half and double. False, `out` empty,
    /// otherwise.
    template <class T>
    bool flattened(std::vector<T>& out, Time time = Time::earliest()) const;
};

extern template bool Primvar::flattened<float>(std::vector<float>&, Time) const;
extern template bool Primvar::flattened<int32_t>(std::vector<int32_t>&, Time) const;
extern template bool Primvar::flattened<Float2>(std::vector<Float2>&, Time) const;
extern template bool Primvar::flattened<Float3>(std::vector<Float3>&, Time) const;
extern template bool Primvar::flattened<Float4>(std::vector<Float4>&, Time) const;

/// The primvar `name` ("st" or "primvars:st") of `prim`; invalid when there is no such attribute.
Primvar primvar(const Prim& prim, std::string_view name);
/// The primvars of `prim` that have a value (authored or fallback), in attribute order;
/// "<name>:indices" companions are not primvars of their own.
std::vector<Primvar> primvarsWithValues(const Prim& prim);

}  // namespace zr::usd
