#pragma once

// The text rules of paths, on plain bytes: Path and the file-system functions build on them.
// Both '/' and '\' are separators on input; every text produced here uses '/'. Drive
// designators ("C:") and UNC names ("//server/share") keep their meaning from paths written on
// Windows, so that such paths parse; they never name anything on this file system.

#include <string>
#include <string_view>

#include "core/values/String.h"

namespace zr::impl {

/// The bytes of a String, for the rules below.
inline std::string_view view(const zr::String& s) { return {s.buf(), s.len()}; }

inline bool isSeparator(char c) { return c == '/' || c == '\\'; }
inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
inline bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

/// The two texts are equal when ASCII 'A' to 'Z' are folded: names and extensions of files
/// written where case does not matter.
inline bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] + ('a' - 'A')) : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? char(b[i] + ('a' - 'A')) : b[i];
        if (x != y) return false;
    }
    return true;
}

/// The text without blanks (space, tab, CR, LF) at either end.
std::string_view trimBlanks(std::string_view text);

/// The text starts with a drive designator: an ASCII letter and ':'.
inline bool hasDrive(std::string_view text) {
    return text.size() >= 2 && isAsciiLetter(text[0]) && text[1] == ':';
}
/// Exactly a drive designator, such as "E:".
inline bool isDrive(std::string_view text) { return text.size() == 2 && hasDrive(text); }

/// The trimmed text starts with two separators.
bool pathIsUnc(std::string_view text);
/// Trimmed, '\' made '/', runs of separators made one; a leading UNC pair is kept.
std::string normalizePath(std::string_view text);
/// Not empty (after trimming), and starts neither with a separator nor with a drive designator.
bool pathIsRel(std::string_view text);
/// "/", a drive root such as "E:/", or a UNC start with at most a server and a share.
bool pathIsRoot(std::string_view text);
/// The root the text starts with, in '/' form ("/", "E:/", "//srv/share"); empty when none.
std::string pathRoot(std::string_view text);

/// The long-path and device prefixes of Windows paths, in normalised form.
inline constexpr std::string_view kUncStart = "//";
inline constexpr std::string_view kDevicePrefix = "//./";
inline constexpr std::string_view kLongPrefix = "//?/";
inline constexpr std::string_view kLongUncPrefix = "//?/UNC/";

/// Two path texts put together with one separator (the pair step of Path::join).
std::string joinPathPair(std::string_view a, std::string_view b);

/// The absolute form of a normalised text with "." and ".." resolved as text; `cwd` (absolute)
/// completes a relative text. Long-path prefixes are dropped; nothing is asked of the disk.
std::string lexicalCanonical(std::string_view normalized, std::string_view cwd);

/// A text the operating system can be asked about: not empty and not under a drive designator
/// or a UNC name, which name nothing here.
bool isQueryable(std::string_view canonical);

}  // namespace zr::impl
