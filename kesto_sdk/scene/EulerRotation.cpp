#include "kesto_sdk/scene/EulerRotation.h"

#include <cmath>
#include <cstring>

namespace zr::kesto_sdk::impl {

namespace {

// The rotation about one axis, rows as written: points are row vectors multiplied from the
// left, so each row is the image of an axis.
math::Mat3 axisRotation(char axis, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    switch (axis) {
        case 'x': return math::Mat3{{{1, 0, 0}, {0, c, s}, {0, -s, c}}};
        case 'y': return math::Mat3{{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}};
        default: return math::Mat3{{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}};
    }
}

}  // namespace

math::Mat3 eulerRotation(double ax, double ay, double az, const char* order) {
    static const char* const kOrders[] = {"xzy", "yxz", "yzx", "zxy", "zyx"};
    const char* chosen = "xyz";
    if (order)
        for (const char* known : kOrders)
            if (std::strcmp(order, known) == 0) chosen = known;
    auto rotation = [&](char axis) { return axisRotation(axis, axis == 'x' ? ax : axis == 'y' ? ay : az); };
    return rotation(chosen[0]) * rotation(chosen[1]) * rotation(chosen[2]);
}

}  // namespace zr::kesto_sdk::impl
