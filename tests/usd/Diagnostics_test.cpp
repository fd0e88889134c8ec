// The layer's diagnostics: sinks, the quiet flag, the importer delegate's flush texts and the
// debug switch.

#include <cstdlib>

#include "UsdTestSupport.h"
#include "core/platform/LogCapture.h"

namespace zr::usd::test {
namespace {

// Quiet mode is switched on first, so the diagnostics raised here leave no log text, and only the
// delegate's lists are checked.
TEST(UsdDiagnostics, SinksReceiveEveryKind) {
    Diagnostics diagnostics;
    diagnostics.setQuiet(true);
    DiagnosticsDelegate delegate;
    diagnostics.addSink(&delegate);
    diagnostics.addSink(&delegate);  // added twice, called once
    diagnostics.warning(String("w1"));
    diagnostics.error(String("e1"));
    // The fatal error lands in the sink's errors list after e1, and errorCount reports 2, so fatal
    // errors count as errors while warnings and status do not.
    diagnostics.fatalError(String("f1"));
    diagnostics.status(String("s1"));
    EXPECT_EQ(delegate.warnings.size(), 1u);
    ASSERT_EQ(delegate.errors.size(), 2u);
    EXPECT_EQ(str(delegate.errors[1]), "f1");
    EXPECT_EQ(delegate.status.size(), 1u);
    EXPECT_EQ(diagnostics.errorCount(), 2u);
    // After one removal the list stays at two entries, so removeSink detaches the single
    // registration even though addSink was called twice.
    diagnostics.removeSink(&delegate);
    diagnostics.error(String("after removal"));
    EXPECT_EQ(delegate.errors.size(), 2u);
}

// The delegate only collects until flush. Flush then numbers warnings and errors separately from
// 1, trims the whitespace around each text, drops status messages and empties all three lists.
TEST(UsdDiagnostics, FlushPrintsWarningsThenErrorsNumbered) {
    zr::test::ProcessLogCapture log;
    DiagnosticsDelegate delegate;
    delegate.issueWarning(String("  first warning \n"));
    delegate.issueError(String("an error"));
    delegate.issueWarning(String("second"));
    delegate.issueStatus(String("never printed"));
    delegate.flush();
    auto warnings = log.texts(LogType::Warning);
    auto errors = log.texts(LogType::Error);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("USD:  1. first warning"), std::string::npos) << warnings[0];
    EXPECT_EQ(warnings[0].find("first warning \n"), std::string::npos);
    EXPECT_NE(warnings[1].find("USD:  2. second"), std::string::npos);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("USD:  1. an error"), std::string::npos);
    for (const std::string& text : log.texts()) EXPECT_EQ(text.find("never printed"), std::string::npos);
    EXPECT_EQ(delegate.warnings.size() + delegate.errors.size() + delegate.status.size(), 0u);
}

TEST(UsdDiagnostics, QuietKeepsTheLogClean) {
    zr::test::ProcessLogCapture log;
    Diagnostics diagnostics;
    diagnostics.setQuiet(true);
    diagnostics.error(String("hidden"));
    EXPECT_TRUE(log.texts().empty());
    diagnostics.setQuiet(false);
    diagnostics.warning(String("spoken"));
    auto warnings = log.texts(LogType::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("spoken"), std::string::npos);
}

// The sink is removed before the assertions, so a failed ASSERT cannot leave the process-wide
// manager holding a pointer to this local delegate.
TEST(UsdDiagnostics, ParseErrorsReachTheGlobalManager) {
    DiagnosticsDelegate delegate;
    Diagnostics& global = Diagnostics::global();
    global.setQuiet(true);
    global.addSink(&delegate);
    EXPECT_EQ(Layer::readText("#usda 1.0\ndef {", String("x.usda"), global), nullptr);
    global.removeSink(&delegate);
    ASSERT_EQ(delegate.errors.size(), 1u);
    // Column 5 of the second line is the brace in "def {": d, e, f, the space, then {.
    EXPECT_EQ(str(delegate.errors[0]), "x.usda, line 2, column 5: Expected a prim type or name");
}

TEST(UsdDiagnostics, DebugSwitchIsExactAndReadOnce) {
    // Each test runs in a process of its own: this is the first call here.
    ::setenv("ZR_USD_DEBUG", " 1", 1);
    // The leading space makes the value differ from "1", so the switch stays off; the match is
    // exact, with no trimming.
    EXPECT_FALSE(isUsdDebug());
    ::setenv("ZR_USD_DEBUG", "1", 1);
    EXPECT_FALSE(isUsdDebug());  // the first answer stays
    ::unsetenv("ZR_USD_DEBUG");
}

}  // namespace
}  // namespace zr::usd::test
