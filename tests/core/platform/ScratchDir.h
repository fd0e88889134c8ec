#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace zr::test {

/// A fresh directory below $KESTO_TEST_TMP (or the system's temporary directory), removed with
/// everything in it when the object goes.
class ScratchDir {
public:
    ScratchDir() {
        const char* base = std::getenv("KESTO_TEST_TMP");
        std::string root = base && *base ? base : "/tmp";
        ::mkdir(root.c_str(), 0777);
        std::string pattern = root + "/paths-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed below " + root);
        char* real = realpath(pattern.c_str(), nullptr);
        m_path = real ? real : pattern;
        std::free(real);
    }
    ~ScratchDir() {
        nftw(m_path.c_str(), &removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    /// The absolute, symlink-free path of the directory.
    const std::string& path() const { return m_path; }
    /// `relative` below the directory.
    std::string operator/(const std::string& relative) const { return m_path + "/" + relative; }

    /// Writes `content` to `relative`, making missing directories; returns the absolute path.
    std::string write(const std::string& relative, const std::string& content = "x") const {
        std::string full = *this / relative;
        makeParents(full);
        std::ofstream(full, std::ios::binary) << content;
        return full;
    }
    /// Makes the directory `relative` and its parents; returns the absolute path.
    std::string mkdir(const std::string& relative) const {
        std::string full = *this / relative;
        makeParents(full + "/");
        return full;
    }

private:
    static void makeParents(const std::string& full) {
        for (size_t i = 1; i < full.size(); ++i)
            if (full[i] == '/') ::mkdir(full.substr(0, i).c_str(), 0777);
    }
    static int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
        ::remove(path);
        return 0;
    }
    std::string m_path;
};

/// The whole content of a file; empty when it cannot be read.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// True when something (a file, directory or link, even a dangling one) is at `path`.
inline bool present(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

/// The names in `dir` (not "." or ".."), sorted and joined by blanks; for checking that
/// nothing was left behind.
inline std::string listing(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
    return out;
}

}  // namespace zr::test
