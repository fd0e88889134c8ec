/*
 * Tests the progress side of the log. Free functions read a progress text of the form "value|text"
 * and send begin, step and end messages of type Progress. The LogProgress reporter turns numbered
 * steps into fractions of its total and reports one every stepSize positions. A ProcessLogCapture
 * collects what reaches the process channel while it lives, and the tests compare that with the
 * texts they expect. A repeat of the same text is dropped unless logNewLine comes between them,
 * and copies of a reporter share one started and ended state.
 */
#include "core/platform/LogProgress.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform/LogCapture.h"
#include "core/platform/internal/LogChannel.h"

namespace zr {
namespace {

using test::ProcessLogCapture;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;
using testing::Pair;

// One expected reading of a progress text: begin is true only for a "0" before the bar, end only
// for "1", value is -1.0 where no number precedes a bar, and rest is everything after the first
// bar.
struct TextCase {
    const char* text;
    bool begin;
    bool end;
    double value;
    const char* rest;
};

TEST(LogProgress, TextsAreTakenApartAtTheFirstBar) {
    // "00|x" gives value 0 but is no begin, so begin matches the literal "0" and not the number;
    // "abc|text" has no value yet still yields the text after the bar.
    const TextCase cases[] = {
        {"0|Loading", true, false, 0.0, "Loading"},
        {"0|", true, false, 0.0, ""},
        {"1|", false, true, 1.0, ""},
        {"1|done", false, true, 1.0, "done"},
        {"0.25|Reading", false, false, 0.25, "Reading"},
        {"0.5|a|b", false, false, 0.5, "a|b"},
        {"|empty value", false, false, -1.0, "empty value"},
        {"no bar", false, false, -1.0, ""},
        {"", false, false, -1.0, ""},
        {"abc|text", false, false, -1.0, "text"},
        {"0", false, false, -1.0, ""},
        {"00|x", false, false, 0.0, "x"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(logIsProgressBegin(c.text), c.begin) << c.text;
        EXPECT_EQ(logIsProgressEnd(c.text), c.end) << c.text;
        EXPECT_EQ(logProgressValue(c.text), c.value) << c.text;
        // The returned text is compared through its buf(), so an empty rest must come back as an
        // empty C string.
        EXPECT_EQ(std::string(logProgressText(c.text).buf()), c.rest) << c.text;
    }
}

TEST(LogProgress, FreeFunctionsSendProgressMessages) {
    ProcessLogCapture capture;
    logProgressBegin("Title");
    logProgress(0.25, "step %d", 3);
    logProgress(1.0 / 3.0, "third");
    logProgressEnd();
    // A third is written with twelve decimals, and the end message carries the value 1 with no
    // text after the bar.
    EXPECT_THAT(capture.messages(),
                ElementsAre(Pair(LogType::Progress, "0|Title"), Pair(LogType::Progress, "0.25|step 3"),
                            Pair(LogType::Progress, "0.333333333333|third"), Pair(LogType::Progress, "1|")));
}

TEST(LogProgress, ProgressNeverReachesTheConsole) {
    flushStartupMessages();
    // With no subscriber the channel would write to the console, so an empty stdout shows progress
    // is held back rather than sent elsewhere.
    ASSERT_EQ(impl::LogChannel::process().subscriberCount(), 0u);
    testing::internal::CaptureStdout();
    logProgressBegin("Quiet");
    logProgress(0.5, "Quiet");
    {
        LogProgress reporter("Quiet too", 10, 0, true);
        reporter.step(-1);
    }
    logProgressEnd();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(LogProgress, StepSizeDividesTheTotalByTenUntilAtMostAHundred) {
    // Worked example: 5000 becomes 500, still above 100, then 50; 1001 becomes 100 after one
    // division; UINT64_MAX (about 1.8e19) needs 18 divisions and ends at 18.
    const std::pair<uint64_t, uint64_t> cases[] = {{0, 0},     {1, 1},       {100, 100}, {101, 10},
                                                   {1000, 100}, {1001, 100}, {5000, 50}, {UINT64_MAX, 18}};
    for (auto [total, step] : cases) EXPECT_EQ(LogProgress("t", total, 0, false).stepSize(), step) << total;
}

TEST(LogProgress, StartedAndSteppedAtOnceShowsOneBegin) {
    ProcessLogCapture capture;
    {
        // Constructed with true it begins at once, and step(-1) at position 0 sends the same
        // "0|Loading" again, which is dropped as a repeat.
        LogProgress reporter("Loading", 10, 0, true);
        reporter.step(-1);
        EXPECT_THAT(capture.texts(), ElementsAre("0|Loading"));
    }
    EXPECT_THAT(capture.texts(), ElementsAre("0|Loading", "1|")) << "the last copy going ends the reporter";
}

TEST(LogProgress, AHundredAndFiftyStepsReportTenFractions) {
    ProcessLogCapture capture;
    LogProgress reporter("Items", 150, 0, false);
    // 150 is above 100, so the step is 15; the 150 steps cover positions 0 to 149, reporting at 0,
    // 15, …, 135, and 150 itself is never reached.
    EXPECT_EQ(reporter.stepSize(), 15u);
    for (int i = 0; i < 150; ++i) reporter.step(-1);
    std::vector<std::string> expected;
    for (const char* f : {"0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9"})
        expected.push_back(std::string(f) + "|Items");
    EXPECT_THAT(capture.texts(), ElementsAreArray(expected));
    for (const auto& m : capture.messages()) EXPECT_EQ(m.first, LogType::Progress);
}

TEST(LogProgress, StepsNeverGoBack) {
    ProcessLogCapture capture;
    // step(n) jumps to position n and reports only where n is a multiple of the step size;
    // afterwards the position moves one past n, and a smaller n is ignored.
    LogProgress reporter("Seek", 16, 0, false);  // step size 16: only position 0 and 16 report
    reporter.step(8);
    reporter.step(5);
    EXPECT_THAT(capture.texts(), IsEmpty()) << "8 is no multiple of 16; 5 is behind 9";
    reporter.step(16);
    EXPECT_THAT(capture.texts(), ElementsAre("1|Seek"));
    reporter.step(-1);  // position 17
    reporter.step(32);
    EXPECT_THAT(capture.texts(), ElementsAre("1|Seek", "2|Seek")) << "fractions are not clamped";
}

TEST(LogProgress, AStepAtTheCurrentPositionReportsAndMovesOn) {
    ProcessLogCapture capture;
    LogProgress reporter("Eight", 8, 0, false);  // step size 8
    // Positions 0 to 7 are stepped through and only 0 is a multiple of 8.
    for (int i = 0; i < 8; ++i) reporter.step(-1);
    EXPECT_THAT(capture.texts(), ElementsAre("0|Eight"));
    reporter.step(8);  // at position 8: reports, moves to 9
    reporter.step(8);  // behind 9 now: nothing
    EXPECT_THAT(capture.texts(), ElementsAre("0|Eight", "1|Eight"));
}

TEST(LogProgress, SilentAtOrBelowItsThresholdAndForTotalZero) {
    ProcessLogCapture capture;
    {
        // Both reporters send nothing: a total of 10 does not exceed the threshold of 10, and a
        // total of 0 does nothing even when started and ended.
        LogProgress atThreshold("Quiet", 10, 10, true);
        for (int i = 0; i < 10; ++i) atThreshold.step(-1);
        atThreshold.end();
        LogProgress empty("Empty", 0, 0, true);
        empty.step(-1);
        empty.step(0);
    }
    EXPECT_THAT(capture.messages(), IsEmpty());
}

TEST(LogProgress, StartAndEndActOnceAndCopiesShareOneReporter) {
    ProcessLogCapture capture;
    {
        LogProgress reporter("Shared", 5, 0, false);
        // The copy shares the started and ended state, so only the first start sends a begin and
        // only the first end sends "1|".
        LogProgress copy = reporter;
        copy.start();
        reporter.start();
        logNewLine();  // a second begin would no longer count as a repeat
        reporter.start();
        reporter.end();
        logNewLine();
        copy.end();
    }
    EXPECT_THAT(capture.texts(), ElementsAre("0|Shared", "1|")) << "destroying an ended reporter sends nothing";
}

TEST(LogProgress, TheTitleIsTakenLiterally) {
    ProcessLogCapture capture;
    // The title is sent as it stands: "%" is not read as a format sign.
    LogProgress reporter("100% of %s", 3, 0, true);
    reporter.step(3);
    EXPECT_THAT(capture.texts(), ElementsAre("0|100% of %s", "1|100% of %s"));
}

TEST(LogProgress, EndNeedsNoStart) {
    ProcessLogCapture capture;
    LogProgress reporter("Unstarted", 3, 0, false);
    // Ending without a start sends the end alone, with no begin before it.
    reporter.end();
    EXPECT_THAT(capture.texts(), ElementsAre("1|"));
}

}  // namespace
}  // namespace zr
