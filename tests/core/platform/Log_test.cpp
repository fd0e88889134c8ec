/*
 * Drives each public log form and checks what reaches the process channel through a
 * ProcessLogCapture. The checks cover the LogType each form carries, the local-time stamp in front
 * of the "Ts" forms, the dropping of a text equal to the one before, banner and separator layout,
 * warnings raised while parsing numbers, and openLogFile keeping the file name even where the file
 * cannot be made.
 */
#include "core/platform/Log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "core/platform/LogCapture.h"
#include "core/platform/internal/LogChannel.h"

namespace zr {
namespace {

using test::ProcessLogCapture;
using testing::ElementsAre;
using testing::Pair;

TEST(Log, FormattingFormsCarryTheirType) {
    ProcessLogCapture capture;
    logInfo("info %d", 1);
    logWarning("warning %s", "two");
    logError("error %.1f", 3.0);
    logCustom("custom %c", '4');
    logMessage(LogType::Progress, "%d|%s", 0, "title");
    // The String overload sends the text as given, with no format pass, so "100%" survives.
    logMessage(LogType::Info, String("100% literal"));
    EXPECT_THAT(capture.messages(),
                ElementsAre(Pair(LogType::Info, "info 1"), Pair(LogType::Warning, "warning two"),
                            Pair(LogType::Error, "error 3.0"), Pair(LogType::Custom, "custom 4"),
                            Pair(LogType::Progress, "0|title"), Pair(LogType::Info, "100% literal")));
}

TEST(Log, TimeStampedFormsPrefixTheLocalTime) {
    ProcessLogCapture capture;
    logInfoTs("stamped %d", 7);
    logWarningTs("w");
    logErrorTs("e");
    logCustomTs("c");
    auto messages = capture.messages();
    ASSERT_EQ(messages.size(), 4u);
    // The stamp is a date, then a 12-hour clock time (hour 01 to 12) in brackets, then a space;
    // match_continuous makes the stamp sit at the very start of the message.
    const std::regex stamp(R"(\[\d\d-\d\d-\d{4} (0[1-9]|1[0-2]):[0-5]\d:[0-6]\d\] )");
    const LogType types[] = {LogType::Info, LogType::Warning, LogType::Error, LogType::Custom};
    const char* texts[] = {"stamped 7", "w", "e", "c"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(messages[i].first, types[i]);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(messages[i].second, m, stamp, std::regex_constants::match_continuous))
            << messages[i].second;
        EXPECT_EQ(m.suffix().str(), texts[i]);
    }
}

TEST(Log, TwoEqualStampedMessagesInOneSecondAreOne) {
    ProcessLogCapture capture;
    // Two tries, in case the clock moves to the next second between the two messages.
    for (int attempt = 0; attempt < 2; ++attempt) {
        capture.clear();
        // A new line first, so the earlier "tick" of the failed try cannot make the first one of
        // this try count as a repeat.
        logNewLine();
        logInfoTs("tick");
        logInfoTs("tick");
        auto texts = capture.texts();
        if (texts.size() == 1) return;
    }
    ADD_FAILURE() << "a repeated stamped message was delivered twice";
}

struct BannerCase {
    size_t length;
    std::string expected;  // with T standing for the text
};

TEST(Log, BannerCentresTheTextOrFramesItShortly) {
    // Short texts are centred in 80 columns, with floor((80 - length - 2) / 2) equals on each
    // side: length 11 gives 33 per side and 79 columns in all. Where no equals would be left, as
    // for length 77, the fixed frame of four equals per side is used.
    const BannerCase cases[] = {
        {0, std::string(39, '=') + "  " + std::string(39, '=')},
        {10, std::string(34, '=') + " T " + std::string(34, '=')},
        {11, std::string(33, '=') + " T " + std::string(33, '=')},
        {76, "= T ="},
        {77, "==== T ===="},
        {120, "==== T ===="},
    };
    ProcessLogCapture capture;
    for (const BannerCase& c : cases) {
        capture.clear();
        logNewLine();
        std::string text(c.length, 'x');
        logBanner("%s", text.c_str());
        std::string expected = c.expected;
        if (auto t = expected.find('T'); t != std::string::npos) expected.replace(t, 1, text);
        EXPECT_THAT(capture.messages(), ElementsAre(Pair(LogType::Custom, expected))) << "length " << c.length;
    }
}

TEST(Log, SeparatorIsEightyEqualsAndRepeatsAreDropped) {
    ProcessLogCapture capture;
    logSeparator();
    logSeparator();
    EXPECT_THAT(capture.messages(), ElementsAre(Pair(LogType::Custom, std::string(80, '='))));
}

TEST(Log, NewLineDeliversNothingButLetsARepeatThrough) {
    ProcessLogCapture capture;
    logInfo("again");
    logNewLine();
    logInfo("again");
    EXPECT_THAT(capture.texts(), ElementsAre("again", "again"));
}

TEST(Log, NumberReadersWarnThroughTheChannel) {
    ProcessLogCapture capture;
    unsigned char value = 0;
    // 1000 does not fit in eight bits and is stored modulo 256, giving 232, and the narrowing is
    // reported as a warning.
    String::parse("1000", value);
    EXPECT_EQ(value, 232);
    EXPECT_THAT(capture.messages(), ElementsAre(Pair(LogType::Warning, "Narrowed 1000 to UInt8 (232).")));
}

TEST(Log, LogFileNameIsRecordedOnly) {
    // The folder does not exist, yet the channel still holds the name afterwards.
    openLogFile("/nonexistent/dir/kesto.log");
    closeLogFile();
    EXPECT_EQ(impl::LogChannel::process().logFileName(), "/nonexistent/dir/kesto.log");
}

}  // namespace
}  // namespace zr
