#pragma once

// How deep an input path of a scene file may reach.

#include <cstdint>

namespace zr::kesto_sdk::impl {

/// The most steps (members and indices) an input path of a scene file may take after the node:
/// each step may make an input, and no scene needs paths anywhere near this deep.
inline constexpr uint64_t kMaxInputPathSteps = 256;

}  // namespace zr::kesto_sdk::impl
