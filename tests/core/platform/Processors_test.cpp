/*
 * Checks the processor count and thread affinity functions against the process's own affinity
 * mask, read through sched_getaffinity, with one processor group expected. Parked keeps a thread
 * alive so setThreadAffinity can pin it and pthread_getaffinity_np can read back where it was
 * placed.
 */
#include "core/platform/Processors.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The processors this process may run on, as the library counts them.
std::vector<int> allowedCpus() {
    // Lists the CPU numbers in the process mask; the list's size is the count numLogicalProcessors
    // should report.
    cpu_set_t set;
    CPU_ZERO(&set);
    EXPECT_EQ(sched_getaffinity(getpid(), sizeof set, &set), 0);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
    return cpus;
}

std::vector<int> affinityOf(std::thread& t) {
    cpu_set_t set;
    CPU_ZERO(&set);
    EXPECT_EQ(pthread_getaffinity_np(t.native_handle(), sizeof set, &set), 0);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
    return cpus;
}

// A thread that waits until released, so that its placement can be read while it lives.
class Parked {
public:
    Parked() : thread([this] {
        while (!release.load()) std::this_thread::yield();
    }) {}
    ~Parked() {
        release = true;
        thread.join();
    }
    // Declared before thread so that it is initialized before the thread starts reading it, since
    // members are built in declaration order.
    std::atomic<bool> release{false};
    std::thread thread;
};

// Group -1 and group 0 both name the single group; any other index counts 0 processors.
TEST(Processors, CountsOneGroup) {
    const unsigned count = unsigned(allowedCpus().size());
    EXPECT_EQ(zr::os::numProcessorGroups(), 1u);
    EXPECT_EQ(zr::os::numLogicalProcessors(-1), count);
    EXPECT_EQ(zr::os::numLogicalProcessors(0), count);
    EXPECT_EQ(zr::os::numLogicalProcessors(1), 0u);
    EXPECT_EQ(zr::os::numLogicalProcessors(-2), 0u);
    EXPECT_GE(count, 1u);
}

// Affinity is wanted only when the runtime count is below the library count and also below the
// requested number of threads.
TEST(Processors, ShouldSetThreadAffinityOnlyBeyondTheRuntimeCount) {
    const unsigned hardware = std::thread::hardware_concurrency();
    const unsigned count = zr::os::numLogicalProcessors(-1);
    for (unsigned threads : {0u, 1u, hardware, hardware + 1, 4096u})
        EXPECT_EQ(zr::os::shouldSetThreadAffinity(threads), hardware < count && hardware < threads)
            << threads;
}

// The index picks the index-th allowed CPU, not a CPU number. An index at or past the end of the
// list falls back to the first allowed CPU.
TEST(Processors, SetThreadAffinityPinsTheThread) {
    const std::vector<int> cpus = allowedCpus();
    struct Row {
        unsigned index;
        int expected;
    } table[] = {
        {0, cpus.front()},
        {unsigned(cpus.size() - 1), cpus.back()},
        {unsigned(cpus.size()), cpus.front()},  // past the last: the first processor
        {100000, cpus.front()},
    };
    for (const Row& row : table) {
        Parked parked;
        zr::os::setThreadAffinity(parked.thread, row.index);
        EXPECT_EQ(affinityOf(parked.thread), std::vector<int>{row.expected}) << row.index;
    }
}

// A thread object with no thread is ignored and stays not joinable.
TEST(Processors, AnEmptyThreadObjectIsLeftAlone) {
    std::thread none;
    zr::os::setThreadAffinity(none, 0);
    EXPECT_FALSE(none.joinable());
}

}  // namespace
