#pragma once

#include <string_view>

namespace zr::usd {

/// Dictionary order of names, as property names are listed: letters compared ignoring case
/// ('_' after letters), runs of digits by their value ("file2" < "file10"), a run with fewer
/// leading zeros first ("file01" < "file001"); names equal so far are told apart by case, upper
/// case first, then by length.
bool dictionaryLess(std::string_view a, std::string_view b);

}  // namespace zr::usd
