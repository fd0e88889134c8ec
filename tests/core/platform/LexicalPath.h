#pragma once

#include <filesystem>
#include <string>

namespace zr::test {

/// `path` made absolute with its "." and ".." taken out of the text, as the library names the
/// files it is given: a symbolic link on the way stays as it was reached. Expected paths are
/// built so, never resolved: the fixtures beside a clone are often reached through a link.
inline std::string lexicalPath(const std::string& path) {
    return std::filesystem::absolute(path).lexically_normal().string();
}

}  // namespace zr::test
