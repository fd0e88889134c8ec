#pragma once

#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk {

/// The neutral value of a typed kind (ZR_T16): what a failed typed read and a null handle answer.
/// false, 0 and 0.0; zero vectors and points; the quaternion and the colour (0, 0, 0, 1); the
/// identity matrices; the empty String; the null Node; the zero BufRef. The math values state
/// their own (`T::neutral()`); every other kind is its value-initialised form.
template <class T>
T neutral() {
    if constexpr (requires { T::neutral(); })
        return T::neutral();
    else
        return T{};
}

}  // namespace zr::kesto_sdk
