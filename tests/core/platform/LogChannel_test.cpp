/*
 * Exercises impl::LogChannel through log, flush, subscribe and unsubscribe. Until the first flush,
 * each message is printed to standard output with a level prefix and kept in a bounded queue. The
 * flush replays that queue once to the subscribers and ends start-up. After it, messages go to the
 * subscribers and are printed only when there are none. The tests also pin down how repeats and
 * empty texts are dropped, how the subscriber table is keyed by context pointer, what happens when
 * callbacks log or unsubscribe during a delivery, and how an unsubscribe behaves while a callback
 * is still running.
 */
#include "core/platform/internal/LogChannel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/platform/LogCapture.h"

namespace zr {
namespace {

using impl::LogChannel;
using test::LogCapture;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;
using Message = LogCapture::Message;

// Runs `fn` with standard output captured and returns what it printed.
template <class Fn>
std::string printedBy(Fn&& fn) {
    // Capture and retrieval are paired inside one call, so each use of printedBy sees only what
    // `fn` printed.
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
}

// A channel past its start-up with one capture subscribed.
struct Running {
    LogChannel channel;
    LogCapture capture;
    Running() {
        // Flushing before subscribing leaves an empty replay, so in the tests that use Running
        // every log call reaches the capture directly instead of waiting in the queue.
        channel.flush();
        channel.subscribe(&capture, &LogCapture::callback);
    }
};

TEST(LogChannel, StartupMessagesArePrintedThenReplayedOnceAtTheFlush) {
    LogChannel channel;
    LogCapture capture;
    // The subscriber exists before any message is logged, yet the assertion after the logging
    // expects it to have received nothing until the flush.
    channel.subscribe(&capture, &LogCapture::callback);
    std::string printed = printedBy([&] {
        channel.log(LogType::Info, "one");
        channel.log(LogType::Warning, "two");
        channel.log(LogType::Error, "three");
        channel.log(LogType::Custom, "four");
    });
    // The prefixes are "[INFO] ", "[WARN] " and "[ERROR] ", and Custom text is printed bare.
    EXPECT_EQ(printed, "[INFO] one\n[WARN] two\n[ERROR] three\nfour\n");
    EXPECT_THAT(capture.messages(), IsEmpty()) << "nothing reaches subscribers before the flush";

    std::string printedByFlush = printedBy([&] { channel.flush(); });
    // The replay goes only to subscribers, so the flush itself prints nothing even though four
    // messages are delivered.
    EXPECT_EQ(printedByFlush, "");
    EXPECT_TRUE(channel.isStartupFinished());
    EXPECT_THAT(capture.messages(), ElementsAre(Pair(LogType::Info, "one"), Pair(LogType::Warning, "two"),
                                                Pair(LogType::Error, "three"), Pair(LogType::Custom, "four")));

    channel.flush();
    EXPECT_EQ(capture.messages().size(), 4u) << "a second flush replays nothing";

    EXPECT_EQ(printedBy([&] { channel.log(LogType::Info, "five"); }), "")
        << "after the flush a subscribed channel prints nothing";
    // The new message is appended after the four replayed ones, so delivery is now immediate.
    EXPECT_EQ(capture.messages().back(), Message(LogType::Info, "five"));
}

struct DropCase {
    const char* name;
    std::vector<Message> logged;
    std::vector<Message> delivered;
};

// A repeat means the same type and text as the message just before it. Only that one message is
// compared, so an older duplicate passes. An empty text is never delivered, but it still resets
// the comparison, so "a", "", "a" delivers "a" twice.
TEST(LogChannel, RepeatsAndEmptyTextsAreDropped) {
    const LogType I = LogType::Info, E = LogType::Error, C = LogType::Custom;
    const DropCase cases[] = {
        {"same type and text twice", {{I, "a"}, {I, "a"}}, {{I, "a"}}},
        {"same text, other type", {{I, "a"}, {E, "a"}}, {{I, "a"}, {E, "a"}}},
        {"an empty text breaks a repeat", {{I, "a"}, {I, ""}, {I, "a"}}, {{I, "a"}, {I, "a"}}},
        {"a first empty text", {{I, ""}, {I, "a"}}, {{I, "a"}}},
        {"repeat of an older message", {{C, "x"}, {I, "y"}, {C, "x"}}, {{C, "x"}, {I, "y"}, {C, "x"}}},
        {"two empty texts of two types", {{I, ""}, {E, ""}}, {}},
    };
    for (const DropCase& c : cases) {
        // A fresh Running for each case, so the memory of the last message does not carry over
        // from one case to the next.
        Running r;
        for (const Message& m : c.logged) r.channel.log(m.first, m.second.c_str());
        EXPECT_EQ(r.capture.messages(), c.delivered) << c.name;
    }
}

TEST(LogChannel, RepeatsAreDroppedBeforeTheFlushToo) {
    LogChannel channel;
    LogCapture capture;
    std::string printed = printedBy([&] {
        channel.log(LogType::Info, "same");
        channel.log(LogType::Info, "same");
        channel.log(LogType::Info, "");
    });
    // The second "same" and the empty text are dropped before printing as well as before queueing.
    EXPECT_EQ(printed, "[INFO] same\n");
    channel.subscribe(&capture, &LogCapture::callback);
    channel.flush();
    EXPECT_THAT(capture.messages(), ElementsAre(Pair(LogType::Info, "same")));
}

TEST(LogChannel, ProgressIsNeverPrintedButIsReplayed) {
    LogChannel channel;
    LogCapture capture;
    // Progress text is queued but never printed, not even during start-up.
    EXPECT_EQ(printedBy([&] { channel.log(LogType::Progress, "0|Loading"); }), "");
    channel.subscribe(&capture, &LogCapture::callback);
    channel.flush();
    EXPECT_THAT(capture.messages(), ElementsAre(Pair(LogType::Progress, "0|Loading")));

    channel.unsubscribe(&capture);
    std::string printed = printedBy([&] {
        channel.log(LogType::Progress, "0.5|Loading");
        channel.log(LogType::Info, "no subscriber");
    });
    // Once the only subscriber is gone, Info goes back to the console, while Progress stays
    // silent.
    EXPECT_EQ(printed, "[INFO] no subscriber\n") << "without subscribers messages go to the console";
}

TEST(LogChannel, AFlushWithoutSubscribersEmptiesTheQueue) {
    LogChannel channel;
    LogCapture capture;
    printedBy([&] {
        channel.log(LogType::Info, "early");
        // A flush with no subscribers discards the queue, so "early" never reaches a subscriber
        // added later.
        channel.flush();
    });
    channel.subscribe(&capture, &LogCapture::callback);
    channel.log(LogType::Info, "late");
    EXPECT_THAT(capture.texts(), ElementsAre("late"));
}

TEST(LogChannel, TheQueueKeepsTheLatestMessagesAndSaysHowManyWereDropped) {
    // Capacity 3: after m1 to m5 only m3, m4 and m5 remain, and the flush first delivers a Warning
    // with the drop count 5 - 3 = 2.
    LogChannel channel(3);
    std::string printed = printedBy([&] {
        for (const char* text : {"m1", "m2", "m3", "m4", "m5"}) channel.log(LogType::Info, text);
    });
    EXPECT_EQ(printed, "[INFO] m1\n[INFO] m2\n[INFO] m3\n[INFO] m4\n[INFO] m5\n") << "every message is printed";
    LogCapture capture;
    channel.subscribe(&capture, &LogCapture::callback);
    channel.flush();
    EXPECT_THAT(capture.messages(),
                ElementsAre(Pair(LogType::Warning,
                                 "2 earlier start-up messages were dropped: only the latest 3 are kept until "
                                 "the flush."),
                            Pair(LogType::Info, "m3"), Pair(LogType::Info, "m4"), Pair(LogType::Info, "m5")));
}

// Records which subscriber (ctx) was called through which callback, in call order.
struct CallOrder {
    // Static so that the plain function callbacks can record into it. Each test clears it before
    // logging.
    static inline std::vector<std::pair<void*, int>> calls;
    static void first(void* ctx, LogType, const char*) { calls.emplace_back(ctx, 1); }
    static void second(void* ctx, LogType, const char*) { calls.emplace_back(ctx, 2); }
};

TEST(LogChannel, SubscribingAgainReplacesTheCallbackInPlace) {
    Running r;
    r.channel.unsubscribe(&r.capture);
    int a = 0, b = 0, c = 0;
    for (int* ctx : {&a, &b, &c}) r.channel.subscribe(ctx, &CallOrder::first);
    CallOrder::calls.clear();
    r.channel.log(LogType::Info, "before");
    std::vector<void*> order;
    for (auto& call : CallOrder::calls) order.push_back(call.first);
    // The first pass only records the table order, which is not assumed to match the subscription
    // order.
    ASSERT_EQ(order.size(), 3u);

    // Subscribing an existing context again keeps the count at 3 and b's position; only b's
    // callback changes, to `second`.
    r.channel.subscribe(&b, &CallOrder::second);
    EXPECT_EQ(r.channel.subscriberCount(), 3u);
    CallOrder::calls.clear();
    r.channel.log(LogType::Info, "after");
    ASSERT_EQ(CallOrder::calls.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(CallOrder::calls[i].first, order[i]) << "position " << i;
        EXPECT_EQ(CallOrder::calls[i].second, order[i] == &b ? 2 : 1) << "position " << i;
    }
}

TEST(LogChannel, UnsubscribingAnUnknownContextChangesNothing) {
    Running r;
    int stranger = 0;
    // An unknown context is ignored: the count stays at 1 and delivery goes on.
    r.channel.unsubscribe(&stranger);
    EXPECT_EQ(r.channel.subscriberCount(), 1u);
    r.channel.log(LogType::Info, "still here");
    EXPECT_THAT(r.capture.texts(), ElementsAre("still here"));
}

TEST(LogChannel, ANullCallbackMutesItsSubscriber) {
    Running r;
    r.channel.subscribe(&r.capture, nullptr);
    // With a null callback the capture receives nothing, and the message is not printed either.
    EXPECT_EQ(printedBy([&] { r.channel.log(LogType::Info, "muted"); }), "");
    EXPECT_THAT(r.capture.messages(), IsEmpty());
}

// A subscriber that logs into its own channel from its callback.
struct Echo {
    LogChannel* channel;
    LogCapture capture;
    // It echoes only the text "first", so the nested log call cannot recurse again.
    static void callback(void* ctx, LogType type, const char* text) {
        auto* self = static_cast<Echo*>(ctx);
        LogCapture::callback(&self->capture, type, text);
        if (std::string(text) == "first") self->channel->log(LogType::Warning, "echo of first");
    }
};

TEST(LogChannel, MessagesLoggedDuringTheFlushAreReplayedInTheSameFlush) {
    LogChannel channel;
    Echo echo{&channel, {}};
    channel.subscribe(&echo, &Echo::callback);
    std::string printed = printedBy([&] {
        channel.log(LogType::Info, "first");
        channel.log(LogType::Info, "second");
        channel.flush();
    });
    // The echo, logged while the flush is still replaying, is printed as a start-up message and
    // delivered after "second" in the same flush.
    EXPECT_EQ(printed, "[INFO] first\n[INFO] second\n[WARN] echo of first\n");
    EXPECT_THAT(echo.capture.texts(), ElementsAre("first", "second", "echo of first"));
}

TEST(LogChannel, ASubscriberMayLogFromItsCallbackAfterTheFlush) {
    LogChannel channel;
    channel.flush();
    Echo echo{&channel, {}};
    channel.subscribe(&echo, &Echo::callback);
    channel.log(LogType::Info, "first");
    // After the flush, the nested log is delivered at once, inside the outer delivery, so the echo
    // directly follows "first".
    EXPECT_THAT(echo.capture.texts(), ElementsAre("first", "echo of first"));
}

// Unsubscribes `victim` (or itself when null) from inside its callback.
struct Remover {
    LogChannel* channel;
    void* victim;
    LogCapture capture;
    static void callback(void* ctx, LogType type, const char* text) {
        auto* self = static_cast<Remover*>(ctx);
        LogCapture::callback(&self->capture, type, text);
        // With a null victim it removes itself; otherwise it removes `victim` and stays
        // subscribed.
        self->channel->unsubscribe(self->victim ? self->victim : self);
    }
};

TEST(LogChannel, ASubscriberRemovedDuringTheFlushIsNotCalledAgain) {
    LogChannel channel;
    LogCapture victim;
    Remover remover{&channel, &victim, {}};
    channel.subscribe(&remover, &Remover::callback);
    channel.subscribe(&victim, &LogCapture::callback);
    printedBy([&] {
        channel.log(LogType::Info, "one");
        channel.log(LogType::Info, "two");
        channel.flush();
    });
    EXPECT_THAT(remover.capture.texts(), ElementsAre("one", "two"));
    // Whether the victim saw "one" depends on the table order; it never sees "two".
    std::vector<std::string> seen = victim.texts();
    EXPECT_LE(seen.size(), 1u);
    if (!seen.empty()) {
        EXPECT_EQ(seen[0], "one");
    }
    // Only the remover is left once the victim has been removed during the flush.
    EXPECT_EQ(channel.subscriberCount(), 1u);
}

TEST(LogChannel, ASubscriberMayUnsubscribeItselfFromItsCallback) {
    Running r;
    Remover self{&r.channel, nullptr, {}};
    r.channel.subscribe(&self, &Remover::callback);
    r.channel.log(LogType::Info, "one");
    r.channel.log(LogType::Info, "two");
    // Removing itself during "one" stops its own deliveries, while the capture subscribed by
    // Running still gets both messages.
    EXPECT_THAT(self.capture.texts(), ElementsAre("one"));
    EXPECT_THAT(r.capture.texts(), ElementsAre("one", "two"));
}

// Blocks inside its callback until released, so that a delivery is known to be under way.
struct Gate {
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    static void callback(void* ctx, LogType, const char*) {
        auto* self = static_cast<Gate*>(ctx);
        self->entered = true;
        // The ten-second limit keeps a broken test from hanging forever if `release` is never set.
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!self->release && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    }
};

TEST(LogChannel, UnsubscribeReturnsOnlyAfterTheRunningCallEnds) {
    LogChannel channel;
    channel.flush();
    Gate gate;
    channel.subscribe(&gate, &Gate::callback);
    std::thread logger([&] { channel.log(LogType::Info, "slow"); });
    while (!gate.entered) std::this_thread::yield();

    std::atomic<bool> unsubscribed{false};
    std::thread remover([&] {
        channel.unsubscribe(&gate);
        unsubscribed = true;
    });
    // The 50 ms pause can only catch an unsubscribe that returns early; it cannot prove that
    // unsubscribe waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(unsubscribed) << "unsubscribe returned while the callback was still running";
    gate.release = true;
    // The remover is joined after the release, since its unsubscribe can finish only once the
    // callback has returned.
    remover.join();
    logger.join();
    EXPECT_TRUE(unsubscribed);
    EXPECT_EQ(channel.subscriberCount(), 0u);
}

TEST(LogChannel, KeepsTheLogFileNameOnly) {
    LogChannel channel;
    // The name starts empty, and the test checks only the stored string, not any file at that
    // path.
    EXPECT_EQ(channel.logFileName(), "");
    channel.setLogFileName("/tmp/kesto.log");
    EXPECT_EQ(channel.logFileName(), "/tmp/kesto.log");
}

}  // namespace
}  // namespace zr
