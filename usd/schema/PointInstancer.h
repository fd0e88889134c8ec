#pragma once

#include <vector>

#include "usd/schema/XformCache.h"

// Point instancers: one transform per instance from positions, orientations, scales and the
// prototypes' own transforms, with the instances that invisibleIds or the inactiveIds metadata
// name left out.

namespace zr::usd {

/// True, filling `out` with one matrix per shown instance, when the instancer's arrays agree:
/// prototype local transform, then scale, then orientation (orientationsf preferred to
/// orientations when authored), then position plus velocity (and acceleration) over the time
/// from the positions' sample to `time`. At the earliest or default time that span is 0.
/// A protoIndices entry outside the prototypes, or arrays shorter than protoIndices, give a
/// diagnostic, false and no transforms. `prototypes`, when given, receives the prototype index
/// of each matrix of `out`.
bool instanceTransforms(const Prim& instancer, Time time, std::vector<Mat4>& out,
                        std::vector<int32_t>* prototypes = nullptr);

}  // namespace zr::usd
