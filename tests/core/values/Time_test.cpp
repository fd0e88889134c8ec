/*
 * Tests Time, a captured moment whose differences and elapsed time are measured in microseconds
 * and can be rendered as text. It also checks that copies compare equal, covers calendar
 * formatting through format() and the static strftime(), and checks how long the formatted output
 * can be. A final test captures and formats on several threads at once to confirm the results stay
 * well formed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/values/Time.h"

using zr::String;
using zr::sys::Time;

namespace {

TEST(Time, DurationsBetweenMoments) {
    Time t;
    // A moment compared with itself gives 0.
    EXPECT_EQ(Time::diff(t, t), 0u);
    EXPECT_STREQ(Time::diffToString(0).buf(), "0\xCE\xBCs");
    EXPECT_STREQ(Time::diffToString(62004005).buf(), "1m 2s 4.5ms");

    uint64_t first = t.elapsed();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    uint64_t second = t.elapsed();
    EXPECT_GE(second, first);
    // At least 2000 after a 2 ms sleep, which shows that elapsed() counts microseconds.
    EXPECT_GE(second, 2000u);

    Time later;
    EXPECT_EQ(Time::diff(later, t), 0u);  // the earlier moment comes first
    EXPECT_GE(later.value(), t.value());
    EXPECT_FALSE(Time::diffToSTring(t, later).isEmpty());
    EXPECT_FALSE(t.elapsedToString().isEmpty());

    Time copy = t;
    EXPECT_TRUE(copy == t);  // copies share the captured moment
    EXPECT_EQ(copy.value(), t.value());
}

TEST(Time, CalendarText) {
    Time t = Time::now();
    uint64_t year = Time::year();
    EXPECT_GE(year, 2024u);
    String y = t.format("%Y", true);
    EXPECT_STREQ(y.buf(), std::to_string(year).c_str());  // barring a new year in between
    EXPECT_STREQ(t.format("%Y", false).buf(), Time::strftime("%Y", false).buf());

    String iso = t.format(Time::Fmt_Iso8601, false);
    EXPECT_EQ(iso.len(), 24u) << iso.buf();  // 2026-01-02T03:04:05+0000
    // With false, the ISO text ends in the "+0000" offset at byte 19.
    EXPECT_STREQ(iso.buf() + 19, "+0000");
    // The date-time format is 19 characters long.
    EXPECT_EQ(t.format(Time::Fmt_KestoDateTime, true).len(), 19u);
}

TEST(Time, CalendarTextIsBounded) {
    Time t;
    const char* nullFormat = nullptr;
    // An empty or null format yields empty text.
    EXPECT_TRUE(t.format("", true).isEmpty());
    EXPECT_TRUE(t.format(nullFormat, true).isEmpty());
    EXPECT_TRUE(t.format("%p", true).len() <= 2u);  // empty in some locales: must still end
    std::string longFormat(500, 'x');
    // 500 literal characters pass through, but a 5000-character result comes back empty: the
    // output is capped somewhere in between.
    EXPECT_EQ(t.format(longFormat.c_str(), true).len(), 500u);
    std::string tooLong(5000, 'x');
    EXPECT_TRUE(t.format(tooLong.c_str(), true).isEmpty());
    EXPECT_TRUE(Time::strftime("", false).isEmpty());
}

TEST(Time, CaptureAndFormatOnManyThreads) {
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int i = 0; i < 4; ++i) {
        // Each thread counts failures only in its own slot, so no two threads write the same
        // element.
        threads.emplace_back([i, &failures] {
            for (int k = 0; k < 500; ++k) {
                Time t;
                if (t.format("%Y", true).len() != 4 || t.format(Time::Fmt_Iso8601, false).len() != 24)
                    ++failures[i];
                // A second Time taken later must be within 60000000 µs, which is 60 seconds.
                if (Time::diff(t, Time()) > 60000000) ++failures[i];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(failures[i], 0) << "thread " << i;
}

}  // namespace
