#pragma once

// What the fuzz targets share. A target is one source file that defines
// LLVMFuzzerTestOneInput: libFuzzer calls it in the fuzzing build (tools/fuzz), and
// FuzzReplay.cpp feeds it every file of the target's corpus under ctest. A target checks the
// contracts of the reader it drives, not only that nothing crashes; a broken contract aborts
// through KESTO_FUZZ_CHECK, which both drivers report as a finding.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

/// Aborts with the text of `condition` when it does not hold.
#define KESTO_FUZZ_CHECK(condition) \
    ((condition) ? (void)0 : ::zr::fuzz::fail(__FILE__, __LINE__, #condition))

namespace zr::fuzz {

[[noreturn]] void fail(const char* file, int line, const char* condition);

/// Once per process: ends the log's start-up and keeps messages off the console (hostile
/// input is meant to draw warnings, and printing them would slow fuzzing down).
void begin();

/// Takes typed pieces off the front of an input; past its end every piece is 0 or empty.
class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_at >= m_size; }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    /// A number from 0 to `max`, from as many bytes as it needs.
    uint64_t number(uint64_t max);
    /// A text of at most `max` bytes: a length byte, then the bytes.
    std::string text(size_t max);
    /// Everything not taken yet.
    std::string rest();

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

/// The pieces of `text` between `separator` bytes (at most `max` of them).
std::vector<std::string> split(const std::string& text, char separator, size_t max);

/// A directory of this process below $KESTO_TEST_TMP, $TMPDIR or /tmp, removed at exit.
const std::string& scratchDir();
/// Writes `bytes` to `path` (its directory must exist); false when it cannot.
bool writeFile(const std::string& path, const std::string& bytes);
/// The whole content of `path`; empty when it cannot be read.
std::string readFile(const std::string& path);
/// Makes `path` and its missing parents.
void makeDirs(const std::string& path);
/// Removes `path` and everything below it; a link is removed, never followed.
void removeTree(const std::string& path);

/// One thing found below a directory: its path relative to that directory and its kind.
struct TreeEntry {
    std::string path;
    bool isDir = false;
    bool isFile = false;  ///< a regular file; neither flag for links and special files
    uint64_t size = 0;
};
/// Every entry below `dir`, not following links, sorted by path.
std::vector<TreeEntry> listTree(const std::string& dir);

}  // namespace zr::fuzz
