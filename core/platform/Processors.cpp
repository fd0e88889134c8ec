/*
 * Answers processor questions from this process's affinity mask and pins threads to members of it.
 * allowedCpus reads the mask into a heap CPU set, widening the set until the kernel accepts its
 * size. Each count or placement call asks again rather than keeping the list. setThreadAffinity
 * maps an index onto that ascending list and gives the thread a one-processor mask.
 */
#include "core/platform/Processors.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "core/platform/Log.h"
#include "core/platform/internal/DeveloperSwitch.h"

namespace zr::os {

namespace {

// A CPU set large enough for any processor number of this machine.
class CpuSet {
public:
    // CPU_ALLOC can fail and leave the set null, so it is zeroed only when allocated and callers
    // check get() before use.
    explicit CpuSet(int count) : m_count(count), m_set(CPU_ALLOC(count)), m_size(CPU_ALLOC_SIZE(count)) {
        if (m_set) CPU_ZERO_S(m_size, m_set);
    }
    ~CpuSet() {
        if (m_set) CPU_FREE(m_set);
    }
    CpuSet(const CpuSet&) = delete;
    CpuSet& operator=(const CpuSet&) = delete;

    cpu_set_t* get() const { return m_set; }
    size_t size() const { return m_size; }
    int count() const { return m_count; }

private:
    int m_count;
    cpu_set_t* m_set;
    size_t m_size;
};

// The processors this process may run on, ascending: the main thread's affinity mask, so
// that a thread pinned earlier does not shrink the answer.
std::vector<int> allowedCpus() {
    std::vector<int> cpus;
    long configured = ::sysconf(_SC_NPROCESSORS_CONF);
    // Room for at least 1024 processors, doubled after each EINVAL up to 1048576.
    int count = configured > 1024 ? int(configured) : 1024;
    for (; count <= (1 << 20); count *= 2) {
        CpuSet set(count);
        if (!set.get()) break;
        if (::sched_getaffinity(::getpid(), set.size(), set.get()) == 0) {
            for (int cpu = 0; cpu < count; ++cpu)
                if (CPU_ISSET_S(cpu, set.size(), set.get())) cpus.push_back(cpu);
            return cpus;
        }
        if (errno != EINVAL) break;  // EINVAL: the kernel's mask is wider than ours
    }
    // Reached when allocation fails, the limit is passed or the call fails for another reason:
    // processors 0 to online-1 are assumed, or just 0 when that count is unknown.
    long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    for (long cpu = 0; cpu < (online > 0 ? online : 1); ++cpu) cpus.push_back(int(cpu));
    return cpus;
}

}  // namespace

unsigned numProcessorGroups() { return 1; }

unsigned numLogicalProcessors(int group) {
    if (group != -1 && group != 0) return 0;
    return unsigned(allowedCpus().size());
}

bool shouldSetThreadAffinity(unsigned threads) {
    unsigned hardware = std::thread::hardware_concurrency();
    return hardware < numLogicalProcessors(-1) && hardware < threads;
}

void setThreadAffinity(std::thread& thread, unsigned index) {
    if (!thread.joinable()) return;
    const std::vector<int> cpus = allowedCpus();
    if (cpus.empty()) return;
    // With allowed {0, 2, 4}, index 1 gives processor 2 and index 5 falls back to processor 0.
    const unsigned number = index < cpus.size() ? index : 0;
    const int group = 0;
    const bool dev = impl::developerSwitch();

    // One more than the processor number, so that its bit lies inside the set.
    CpuSet set(cpus[number] + 1);
    bool placed = false;
    if (set.get()) {
        CPU_SET_S(cpus[number], set.size(), set.get());
        placed = ::pthread_setaffinity_np(thread.native_handle(), set.size(), set.get()) == 0;
    }
    if (dev) {
        if (!placed) logWarning("SetThreadGroupAffinity failed");
        logInfo("set number %d for group %d for affinity %d", int(number), group, int(index));
    }
}

}  // namespace zr::os
