#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <type_traits>

namespace zr::math {

/// What every math value is: an aggregate of `kComponents` values of type `Component`, stored
/// one after the other with nothing between them, so that an array of values is also an array
/// of components.
template <class M>
concept MathValue = requires {
    typename M::Component;
    { M::kComponents } -> std::convertible_to<int>;
} && std::is_standard_layout_v<M> && std::is_trivially_copyable_v<M> &&
                    sizeof(M) == M::kComponents * sizeof(typename M::Component);

/// The components of `m`, in storage order.
template <MathValue M>
inline const typename M::Component* components(const M& m) {
    return reinterpret_cast<const typename M::Component*>(&m);
}
template <MathValue M>
inline typename M::Component* components(M& m) {
    return reinterpret_cast<typename M::Component*>(&m);
}

/// The absolute difference below which two real components count as equal.
template <class T>
inline constexpr T kTolerance = T(0);
template <>
inline constexpr float kTolerance<float> = 1e-5f;
template <>
inline constexpr double kTolerance<double> = 1e-12;

/// True when two components are equal: reals within kTolerance (the difference taken in the
/// component's own type), integers and bytes exactly. A NaN equals nothing, itself included,
/// so a value holding a NaN always reads as changed and is never found by a search.
template <class T>
inline bool componentEqual(T a, T b) {
    if constexpr (std::is_floating_point_v<T>)
        return a == b || std::fabs(a - b) < kTolerance<T>;  // == keeps equal infinities equal
    else
        return a == b;
}

/// Component-by-component tolerance equality of two math values of the same type.
template <MathValue M>
inline bool operator==(const M& a, const M& b) {
    const auto* pa = components(a);
    const auto* pb = components(b);
    for (int i = 0; i < M::kComponents; ++i)
        if (!componentEqual(pa[i], pb[i])) return false;
    return true;
}

}  // namespace zr::math
