#pragma once

#include "core/Api.h"
#include "core/values/HashMap.h"
#include "core/values/String.h"

namespace zr::os {

/// The user's language as a lower-case code ("de"), from the first set one of LC_ALL,
/// LC_MESSAGES and LANG; "en" when none is set or the locale is "C" or "POSIX". Read again
/// only after the environment changed through Environment.h (see envGeneration).
ZR_API String currentLocale();
/// The entry of `items` for `language`, else for currentLocale(), else for "en"; empty when
/// the map holds none of them.
ZR_API String localizedItem(const ds::HashMap<String, String>& items, String language);

}  // namespace zr::os
