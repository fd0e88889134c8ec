#pragma once

#include "core/values/MathValue.h"

namespace zr::math {

/// A pixel region: its size (width, height), then its offset (x, y). Used as RegionT<int>.
template <class T>
struct RegionT {
    /// The type of one component.
    using Component = T;
    /// The number of components, stored one after the other.
    static constexpr int kComponents = 4;
    ///@{
    /// The size, then the offset, in storage order.
    T width, height, x, y;
    ///@}
};

static_assert(MathValue<RegionT<int>> && sizeof(RegionT<int>) == 16);

}  // namespace zr::math
