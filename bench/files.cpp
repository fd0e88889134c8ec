// Costs of the file object, compressed blocks and digests against the plain calls they wrap,
// on 64 MiB of data in a memory-backed directory (/dev/shm when present):
//  - a 64 MiB buffer written and read through zr::File (Binary) against fwrite / fread;
//  - 8M doubles written one at a time through zr::File against fwrite per value;
//  - a compressed block of 64 MiB written and read through zr::File against compress2 +
//    fwrite and fread + uncompress;
//  - SHA-256 of 64 MiB in memory and of the same file, against the sha256sum command (one
//    process per iteration, started through std::system).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include "BenchCheck.h"
#include "BenchScratch.h"
#include "core/platform/File.h"
#include "core/values/Digest.h"

namespace {

// 64 << 20 is 67,108,864 bytes. setBytes reports this amount for every benchmark, including the
// compressed writes that put fewer bytes on disk, so the rates all compare the same input size.
constexpr uint64_t kSize = uint64_t(64) << 20;

using kesto_bench::path;

// Scene-like bytes that compress about 3:1: small numbers with some noise.
const std::vector<unsigned char>& payload() {
    // The function-local static builds the bytes on the first call. Each benchmark calls payload()
    // before its timed loop, so the generation cost stays out of the measurements.
    static const std::vector<unsigned char> data = [] {
        std::vector<unsigned char> v(kSize);
        uint64_t state = 42;
        for (uint64_t i = 0; i < kSize; ++i) {
            // A linear congruential step from a fixed seed of 42, so every run produces the same
            // bytes. Only the upper bits (state >> 33) are used as r.
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            const uint32_t r = static_cast<uint32_t>(state >> 33);
            // Every fourth byte (i & 3 == 3) is the constant 0x3F. The others get r's low byte
            // after shifting by 8 when r % 5 == 0, and the ramp i % 17 otherwise. For example, i =
            // 3 gives 0x3F, and i = 5 with r % 5 != 0 gives 5.
            v[i] = static_cast<unsigned char>((i & 3) == 3 ? 0x3F : (r % 5 == 0 ? r >> 8 : i % 17));
        }
        return v;
    }();
    return data;
}

// The 64 MiB written plain, once, for every reader (benchmarks may run in any order).
const std::string& plainFile() {
    static const std::string p = [] {
        std::string name = path("read.bin");
        FILE* fp = std::fopen(name.c_str(), "wb");
        // This runs inside a static initializer shared by several readers, and there is no
        // benchmark state to report through, so a missing or short file aborts the whole process.
        if (!fp || std::fwrite(payload().data(), 1, kSize, fp) != kSize) std::abort();
        std::fclose(fp);
        return name;
    }();
    return p;
}

// The 64 MiB as one binary block, once.
const std::string& blockFile() {
    // BM_ZlibBlockRead parses this file with the 21-byte header that BM_ZlibBlockWrite writes, so
    // both block readers decode the same bytes.
    static const std::string p = [] {
        std::string name = path("block-read.bin");
        zr::File f;
        if (!f.openWriteBinary(name.c_str()) || !f.write(payload().data(), kSize, zr::Compression::Zlib) ||
            !f.close())
            std::abort();
        return name;
    }();
    return p;
}

void setBytes(benchmark::State& state, uint64_t perIteration) {
    // Iterations times bytes per iteration. For example, 3 iterations of kSize give 201,326,592
    // bytes, which the library divides by the measured time to get a rate.
    state.SetBytesProcessed(int64_t(state.iterations() * perIteration));
}

// ---- 64 MiB, one call ----

void BM_FileWrite64MiB(benchmark::State& state) {
    const auto& data = payload();
    const std::string p = path("file.bin");
    zr::File f;
    for (auto _ : state) {
        // The file is opened and closed inside the loop so the time includes both, as the
        // fopen/fclose counterpart does. Only the result of write is checked.
        f.openWriteBinary(p.c_str());
        const bool written = f.write(data.data(), data.size(), zr::Compression::None);
        f.close();
        // When check returns false, the loop stops at the first failed write.
        if (!kesto_bench::check(state, written, "write failed")) break;
    }
    setBytes(state, kSize);
}

void BM_FwriteWrite64MiB(benchmark::State& state) {
    const auto& data = payload();
    const std::string p = path("plain.bin");
    for (auto _ : state) {
        FILE* fp = std::fopen(p.c_str(), "wb");
        const bool written = std::fwrite(data.data(), 1, data.size(), fp) == data.size();
        std::fclose(fp);
        if (!kesto_bench::check(state, written, "fwrite failed")) break;
    }
    setBytes(state, kSize);
}

void BM_FileRead64MiB(benchmark::State& state) {
    const std::string& p = plainFile();
    // Both readers fill memory whose pages are already mapped.
    zr::ds::Vector<unsigned char> into(kSize, true, 1);
    zr::File f;
    for (auto _ : state) {
        f.openReadBinary(p.c_str());
        // Reads into the buffer allocated before the loop, so allocation is not part of the timed
        // work.
        const bool read = f.read(into, zr::Compression::None);
        f.close();
        if (!kesto_bench::check(state, read, "read failed")) break;
        benchmark::DoNotOptimize(into.data);
    }
    setBytes(state, kSize);
}

void BM_FreadRead64MiB(benchmark::State& state) {
    const std::string& p = plainFile();
    // Filling the vector with 1 writes every byte, so its pages are mapped before timing, as the
    // comment above describes.
    std::vector<unsigned char> into(kSize, 1);
    for (auto _ : state) {
        FILE* fp = std::fopen(p.c_str(), "rb");
        const bool read = std::fread(into.data(), 1, kSize, fp) == kSize;
        std::fclose(fp);
        if (!kesto_bench::check(state, read, "fread failed")) break;
        benchmark::DoNotOptimize(into.data());
    }
    setBytes(state, kSize);
}

// ---- Many small values ----

constexpr uint64_t kDoubles = kSize / 8;

void BM_FileWriteDoubles(benchmark::State& state) {
    const std::string p = path("doubles.bin");
    // The payload bytes are taken as kDoubles = 67,108,864 / 8 = 8,388,608 doubles. They are
    // arbitrary bit patterns, and only their count matters.
    const auto* values = reinterpret_cast<const double*>(payload().data());
    zr::File f;
    for (auto _ : state) {
        f.openWriteBinary(p.c_str());
        for (uint64_t i = 0; i < kDoubles; ++i)
            f.write(values[i]);
        f.close();
    }
    setBytes(state, kSize);
}

void BM_FwriteDoubles(benchmark::State& state) {
    const std::string p = path("doubles-plain.bin");
    const auto* values = reinterpret_cast<const double*>(payload().data());
    for (auto _ : state) {
        FILE* fp = std::fopen(p.c_str(), "wb");
        for (uint64_t i = 0; i < kDoubles; ++i)
            std::fwrite(&values[i], 8, 1, fp);
        std::fclose(fp);
    }
    setBytes(state, kSize);
}

// ---- Compressed blocks of 64 MiB ----

void BM_FileBlockWrite(benchmark::State& state) {
    const auto& data = payload();
    const std::string p = path("block.bin");
    zr::File f;
    for (auto _ : state) {
        f.openWriteBinary(p.c_str());
        const bool written = f.write(data.data(), data.size(), zr::Compression::Zlib);
        f.close();
        if (!kesto_bench::check(state, written, "block failed")) break;
    }
    setBytes(state, kSize);
}

void BM_ZlibBlockWrite(benchmark::State& state) {
    const auto& data = payload();
    const std::string p = path("zlib.bin");
    for (auto _ : state) {
        // compressBound gives the largest possible output. compress2 then overwrites n with the
        // actual compressed length, which becomes `stored`.
        uLongf n = compressBound(data.size());
        std::vector<unsigned char> out(n);
        compress2(out.data(), &n, data.data(), data.size(), Z_DEFAULT_COMPRESSION);
        FILE* fp = std::fopen(p.c_str(), "wb");
        const uint64_t raw = data.size(), stored = n;
        // Header layout: ".1." (3 bytes), raw size (8), "." (1), stored size (8), "." (1), 21
        // bytes in all. The compressed bytes follow. The sizes are written in host byte order.
        std::fwrite(".1.", 1, 3, fp);
        std::fwrite(&raw, 8, 1, fp);
        std::fwrite(".", 1, 1, fp);
        std::fwrite(&stored, 8, 1, fp);
        std::fwrite(".", 1, 1, fp);
        std::fwrite(out.data(), 1, n, fp);
        std::fclose(fp);
    }
    setBytes(state, kSize);
}

void BM_FileBlockRead(benchmark::State& state) {
    const std::string& p = blockFile();
    zr::File f;
    for (auto _ : state) {
        zr::ds::Vector<unsigned char> bytes;
        f.openReadBinary(p.c_str());
        // The decoded size must also equal kSize, so a short result counts as a failure.
        const bool read = f.read(bytes, zr::Compression::Zlib) && bytes.size == kSize;
        f.close();
        if (!kesto_bench::check(state, read, "block read failed")) break;
        benchmark::DoNotOptimize(bytes.data);
    }
    setBytes(state, kSize);
}

void BM_ZlibBlockRead(benchmark::State& state) {
    const std::string& p = blockFile();
    for (auto _ : state) {
        FILE* fp = std::fopen(p.c_str(), "rb");
        unsigned char header[21];
        // With the 21-byte layout, raw starts at offset 3 and stored at offset 12 (3 + 8 + 1). The
        // fread results are not checked.
        std::fread(header, 1, 21, fp);
        uint64_t raw, stored;
        std::memcpy(&raw, header + 3, 8);
        std::memcpy(&stored, header + 12, 8);
        std::vector<unsigned char> packed(stored);
        std::fread(packed.data(), 1, stored, fp);
        std::fclose(fp);
        std::vector<unsigned char> out(raw);
        // n goes in as the output capacity and comes back as the decoded length. uncompress
        // returns Z_OK only when the whole stream decoded into that space.
        uLongf n = raw;
        const bool unpacked = uncompress(out.data(), &n, packed.data(), stored) == Z_OK;
        if (!kesto_bench::check(state, unpacked, "uncompress failed")) break;
        benchmark::DoNotOptimize(out.data());
    }
    setBytes(state, kSize);
}

// ---- SHA-256 of 64 MiB ----

void BM_Sha256Memory(benchmark::State& state) {
    const auto& data = payload();
    for (auto _ : state)
        benchmark::DoNotOptimize(zr::sha256(reinterpret_cast<const char*>(data.data()), kSize));
    setBytes(state, kSize);
}

void BM_Sha256File(benchmark::State& state) {
    const std::string& p = plainFile();
    // Passing a zr::String selects the sha256 overload used here for the file variant, which reads
    // plainFile() by name.
    const zr::String name(p.c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(zr::sha256(name));
    setBytes(state, kSize);
}

void BM_Sha256sumCommand(benchmark::State& state) {
    const std::string& p = plainFile();
    // The output is discarded through shell redirection. std::system runs the command through the
    // shell, so each iteration also includes starting the processes.
    const std::string command = "sha256sum " + p + " > /dev/null";
    for (auto _ : state) {
        // std::system returns nonzero when the command fails or no shell is available, and that
        // stops the loop.
        if (!kesto_bench::check(state, std::system(command.c_str()) == 0, "sha256sum failed")) break;
    }
    setBytes(state, kSize);
}

}  // namespace

// On a shared machine the fastest repetition is the least disturbed one: run with
// --benchmark_repetitions=N and compare the "min" rows.
double minimum(const std::vector<double>& v) {
    // Reduces one benchmark's repetition results to their smallest value, registered below as the
    // "min" statistic.
    return *std::min_element(v.begin(), v.end());
}

// UseRealTime times wall-clock time, so time spent waiting on I/O, which thread CPU time would
// leave out, is counted.
BENCHMARK(BM_FileWrite64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", minimum);
BENCHMARK(BM_FwriteWrite64MiB)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", minimum);
BENCHMARK(BM_FileRead64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", minimum);
BENCHMARK(BM_FreadRead64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", minimum);
BENCHMARK(BM_FileWriteDoubles)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", minimum);
BENCHMARK(BM_FwriteDoubles)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", minimum);
// Iterations(2) fixes the count, so setBytes reports 2 × kSize for each run of this benchmark.
BENCHMARK(BM_FileBlockWrite)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", minimum)
    ->Iterations(2);
// Also fixed at 2 iterations, matching BM_FileBlockWrite so the two compressed writes are timed
// over the same number of blocks.
BENCHMARK(BM_ZlibBlockWrite)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", minimum)
    ->Iterations(2);
BENCHMARK(BM_FileBlockRead)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", minimum);
BENCHMARK(BM_ZlibBlockRead)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", minimum);
BENCHMARK(BM_Sha256Memory)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", minimum);
BENCHMARK(BM_Sha256File)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", minimum);
// Each iteration starts a process through std::system; wall-clock time includes that start and the
// command's own file read.
BENCHMARK(BM_Sha256sumCommand)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", minimum);
