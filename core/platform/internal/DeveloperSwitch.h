#pragma once

namespace zr::impl {

/// True when KESTO_LOG_DEV was "1" at the first call; read once per process.
bool developerSwitch();

}  // namespace zr::impl
