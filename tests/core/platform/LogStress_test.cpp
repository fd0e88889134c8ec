// Many threads log while others subscribe, unsubscribe and free their subscriber at once.
// Built into the ordinary test program (AddressSanitizer) and into a program of its own under
// ThreadSanitizer (tools/test), so it uses nothing but the public log functions.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "core/platform/Log.h"

namespace zr {
namespace {

constexpr int kLoggers = 4;
constexpr int kChurners = 3;
constexpr int kMessagesPerLogger = 4000;

// A subscriber that lives only between its subscribe and its unsubscribe.
struct Transient {
    static constexpr uint64_t kAlive = 0x4b4553544f4c4f47;
    uint64_t alive = kAlive;
    std::atomic<int> calls{0};

    static void callback(void* ctx, LogType, const char*) {
        auto* self = static_cast<Transient*>(ctx);
        // Touching freed memory here is what AddressSanitizer would report; the marker also
        // catches it in builds without it.
        if (self->alive != kAlive) std::abort();
        self->calls.fetch_add(1, std::memory_order_relaxed);
    }
};

// The subscriber present all along, so that nothing goes to the console.
std::atomic<long> g_received{0};
void countingCallback(void*, LogType, const char*) { g_received.fetch_add(1, std::memory_order_relaxed); }

TEST(LogStress, LoggingWhileSubscribersComeAndGo) {
    flushStartupMessages();
    int sink = 0;
    subscribeLog(&sink, &countingCallback);
    logNewLine();
    g_received = 0;

    std::atomic<int> loggersDone{0};
    std::atomic<long> transientCalls{0};
    std::atomic<long> transients{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < kChurners; ++c) {
        threads.emplace_back([&] {
            while (loggersDone.load() < kLoggers) {
                auto* t = new Transient();
                subscribeLog(t, &Transient::callback);
                for (int spin = 0; spin < 50; ++spin) std::this_thread::yield();
                unsubscribeLog(t);
                int seen = t->calls.load();
                for (int spin = 0; spin < 5; ++spin) std::this_thread::yield();
                EXPECT_EQ(t->calls.load(), seen) << "called after unsubscribeLog returned";
                t->alive = 0;
                delete t;
                transientCalls += seen;
                ++transients;
            }
        });
    }
    for (int l = 0; l < kLoggers; ++l) {
        threads.emplace_back([&, l] {
            for (int i = 0; i < kMessagesPerLogger; ++i) logInfo("logger %d message %d", l, i);
            ++loggersDone;
        });
    }
    for (std::thread& t : threads) t.join();
    unsubscribeLog(&sink);

    // Every text is distinct, so no message counts as a repeat.
    EXPECT_EQ(g_received.load(), long(kLoggers) * kMessagesPerLogger);
    EXPECT_GT(transients.load(), 0);
    RecordProperty("transient_subscribers", int(transients.load()));
    RecordProperty("transient_calls", int(transientCalls.load()));
}

// A subscriber that removes itself from inside its callback while other threads deliver to it.
struct SelfRemover {
    std::atomic<bool> removed{false};
    static void callback(void* ctx, LogType, const char*) {
        auto* self = static_cast<SelfRemover*>(ctx);
        if (!self->removed.exchange(true)) unsubscribeLog(self);
    }
};

TEST(LogStress, SubscribersRemovingThemselvesWhileOthersLog) {
    flushStartupMessages();
    int sink = 0;
    subscribeLog(&sink, &countingCallback);
    // Kept alive to the end: after a self-removal other threads may still be inside the call.
    std::vector<SelfRemover> removers(200);
    std::atomic<bool> stop{false};
    std::vector<std::thread> loggers;
    for (int l = 0; l < kLoggers; ++l)
        loggers.emplace_back([&, l] {
            for (int i = 0; !stop; ++i) logWarning("self-removal round, logger %d message %d", l, i);
        });
    for (SelfRemover& r : removers) {
        subscribeLog(&r, &SelfRemover::callback);
        while (!r.removed) std::this_thread::yield();
    }
    stop = true;
    for (std::thread& t : loggers) t.join();
    unsubscribeLog(&sink);
    for (SelfRemover& r : removers) EXPECT_TRUE(r.removed);
}

}  // namespace
}  // namespace zr
