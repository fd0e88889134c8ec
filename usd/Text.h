#pragma once

#include <initializer_list>
#include <string_view>

#include "core/values/String.h"

namespace zr::usd {

/// One empty String for every empty name, type and path of the layer's data to share: a
/// default String allocates a body of its own, and layer entries hold many empty ones.
const String& emptyString();

/// The pieces joined as one String (the empty String when they are all empty).
String joined(std::initializer_list<std::string_view> pieces);

/// `text` as a String (empty for an empty view; the text ends at a NUL byte, as Strings do).
inline String toString(std::string_view text) { return text.empty() ? emptyString() : String(text.data(), text.size()); }

/// The String's bytes as a view.
inline std::string_view view(const String& text) { return std::string_view(text.buf(), size_t(text.len())); }

inline bool isIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
inline bool isIdentChar(char c) { return isIdentStart(c) || (c >= '0' && c <= '9'); }

}  // namespace zr::usd
