// Cost of one logInfo after the start-up flush: delivered to one subscriber, and printed on
// standard output (sent to /dev/null here) when nobody is subscribed. Every text differs, so
// no message is dropped as a repeat.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <iostream>

#include "core/platform/Log.h"

namespace {

std::atomic<uint64_t> g_messages{0};

void countMessages(void*, zr::LogType, const char* text) {
    g_messages.fetch_add(text[0] != '\0', std::memory_order_relaxed);
}

void BM_LogInfoOneSubscriber(benchmark::State& state) {
    zr::flushStartupMessages();
    int ctx = 0;
    zr::subscribeLog(&ctx, &countMessages);
    uint64_t i = 0;
    for (auto _ : state) zr::logInfo("benchmark message %llu", static_cast<unsigned long long>(i++));
    zr::unsubscribeLog(&ctx);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_LogInfoOneSubscriber);

void BM_LogInfoNoSubscriber(benchmark::State& state) {
    zr::flushStartupMessages();
    std::cout.flush();
    std::fflush(stdout);
    int saved = ::dup(STDOUT_FILENO);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    uint64_t i = 0;
    for (auto _ : state) zr::logInfo("benchmark console message %llu", static_cast<unsigned long long>(i++));
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(null);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_LogInfoNoSubscriber);

// Four threads logging to one subscriber at once: the channel's lock is held only for the
// repeat test and the copy of the table.
void BM_LogInfoOneSubscriberThreads(benchmark::State& state) {
    static int ctx = 0;
    if (state.thread_index() == 0) {
        zr::flushStartupMessages();
        zr::subscribeLog(&ctx, &countMessages);
    }
    uint64_t i = 0;
    int t = state.thread_index();
    for (auto _ : state) zr::logInfo("thread %d message %llu", t, static_cast<unsigned long long>(i++));
    if (state.thread_index() == 0) zr::unsubscribeLog(&ctx);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_LogInfoOneSubscriberThreads)->Threads(4)->UseRealTime();

}  // namespace
