#pragma once

#include <string_view>

namespace zr::usd {

/// The schema definitions the registry reads, as layer text.
std::string_view schemaDefinitionsText();

}  // namespace zr::usd
