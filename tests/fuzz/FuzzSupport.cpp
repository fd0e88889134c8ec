/*
 * Shared helpers for the fuzz targets: contract failure, one-time silencing of the log, the Input
 * reader that turns fuzz bytes into numbers and strings, and scratch-directory and file-tree
 * utilities. scratchDir() creates one directory per process and registers its removal through
 * removeTree() at exit, and listTree() walks a directory with walk() and sorts the result.
 */
#include "FuzzSupport.h"

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "core/platform/Log.h"

namespace zr::fuzz {

void fail(const char* file, int line, const char* condition) {
    std::fprintf(stderr, "%s:%d: broken contract: %s\n", file, line, condition);
    // Aborting turns a broken contract into a crash that the fuzzer records with its input.
    std::abort();
}

namespace {
void dropMessage(void*, LogType, const char*) {}
int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    ::remove(path);
    return 0;
}
}  // namespace

void begin() {
    // The lambda runs once per process, however often begin() is called.
    static const bool done = [] {
        flushStartupMessages();
        // The static token gives the subscription an address that stays valid for the whole
        // process.
        static int token;
        subscribeLog(&token, &dropMessage);
        return true;
    }();
    (void)done;
}

uint64_t Input::number(uint64_t max) {
    uint64_t value = 0;
    // One byte is read per 8 bits of max: max 255 reads one byte, max 300 reads two.
    for (uint64_t reach = max; reach; reach >>= 8)
        value = value << 8 | byte();
    // The modulo maps the value into 0..max; it is skipped for UINT64_MAX because max + 1 would
    // wrap to 0.
    return max == UINT64_MAX ? value : value % (max + 1);
}

std::string Input::text(size_t max) {
    // The first byte is the wanted length, capped by max and then by the bytes left, so a short
    // input yields a shorter string.
    size_t n = std::min<size_t>(byte(), max);
    // min(m_at, m_size) keeps the subtraction from wrapping if the cursor is past the end.
    n = std::min(n, m_size - std::min(m_at, m_size));
    std::string out(reinterpret_cast<const char*>(m_data + m_at), n);
    m_at += n;
    return out;
}

std::string Input::rest() {
    if (m_at >= m_size) return std::string();
    std::string out(reinterpret_cast<const char*>(m_data + m_at), m_size - m_at);
    m_at = m_size;
    return out;
}

std::vector<std::string> split(const std::string& text, char separator, size_t max) {
    std::vector<std::string> pieces;
    size_t start = 0;
    // At most max pieces come back and text past the max-th separator is dropped: "a,b,c" with max
    // 2 gives "a" and "b"; empty text gives one empty piece, max 0 none.
    while (pieces.size() < max) {
        size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return pieces;
}

const std::string& scratchDir() {
    static const std::string dir = [] {
        // KESTO_TEST_TMP wins, then TMPDIR, then /tmp; an empty variable counts as unset.
        const char* base = std::getenv("KESTO_TEST_TMP");
        if (!base || !*base) base = std::getenv("TMPDIR");
        std::string root = base && *base ? base : "/tmp";
        makeDirs(root);
        std::string pattern = root + "/fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) fail(__FILE__, __LINE__, "a scratch directory can be made");
        // The resolved path has no symbolic links; if resolution fails the unresolved name is
        // kept.
        char* real = ::realpath(pattern.c_str(), nullptr);
        std::string path = real ? real : pattern;
        std::free(real);
        return path;
    }();
    // Registered once the path is made, so that it runs before the path is destroyed at exit.
    static const bool removedAtExit = std::atexit([] { removeTree(scratchDir()); }) == 0;
    (void)removedAtExit;
    return dir;
}

bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Success means the stream is still good after flushing.
    return bool(out.flush());
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void makeDirs(const std::string& path) {
    // Makes each prefix that ends before a '/' and then the full path, ignoring errors such as
    // existing directories; starting at 1 skips the root, so "/a/b" makes "/a" then "/a/b".
    for (size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/') ::mkdir(path.substr(0, i).c_str(), 0777);
}

void removeTree(const std::string& path) {
    ::nftw(path.c_str(), &removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

namespace {
void walk(const std::string& root, const std::string& relative, std::vector<TreeEntry>& out) {
    DIR* dir = ::opendir((root + relative).c_str());
    if (!dir) return;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        TreeEntry entry;
        // relative starts empty and gains a leading '/' per level, which substr(1) strips, giving
        // paths such as "sub/file".
        entry.path = relative.empty() ? name : relative.substr(1) + "/" + name;
        struct stat st;
        // lstat describes a link itself; if it fails the entry is still listed with its default
        // fields.
        if (::lstat((root + relative + "/" + name).c_str(), &st) == 0) {
            entry.isDir = S_ISDIR(st.st_mode);
            entry.isFile = S_ISREG(st.st_mode);
            entry.size = uint64_t(st.st_size);
        }
        out.push_back(entry);
        if (entry.isDir) walk(root, relative + "/" + name, out);
    }
    ::closedir(dir);
}
}  // namespace

std::vector<TreeEntry> listTree(const std::string& dir) {
    std::vector<TreeEntry> entries;
    walk(dir, "", entries);
    // Sorting by path puts a directory before its contents, since "d" < "d/x".
    std::sort(entries.begin(), entries.end(), [](const TreeEntry& a, const TreeEntry& b) { return a.path < b.path; });
    return entries;
}

}  // namespace zr::fuzz
