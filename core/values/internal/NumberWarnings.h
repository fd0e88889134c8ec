#pragma once

namespace zr::impl {

/// Reports an integer text that did not fit its target as "Narrowed <text> to <word> (<shown>).":
/// `word` names the target ("UInt8"), `shown` is the value stored, in the reader's base.
void warnNarrowed(const char* text, const char* word, const char* shown);

}  // namespace zr::impl
