#pragma once

// A scratch directory for the benchmarks' files, in memory when it can be (/dev/shm), removed
// at exit.

#include <cstdlib>
#include <string>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kesto_bench {

/// The directory, made at the first call. The text is never destroyed, so the exit handler can
/// still read it.
inline const std::string& scratch() {
    static const std::string* dir = [] {
        struct stat st {};
        std::string pattern =
            (::stat("/dev/shm", &st) == 0 ? "/dev/shm" : "/tmp") + std::string("/kesto-bench-XXXXXX");
        if (!::mkdtemp(pattern.data())) std::abort();
        return new std::string(pattern);
    }();
    static const bool registered = [] {
        return std::atexit([] {
                   ::nftw(
                       dir->c_str(), [](const char* p, const struct stat*, int, FTW*) { return ::remove(p); },
                       8, FTW_DEPTH | FTW_PHYS);
               }) == 0;
    }();
    (void)registered;
    return *dir;
}

/// A file of that name in the scratch directory.
inline std::string path(const char* name) { return scratch() + "/" + name; }

}  // namespace kesto_bench
