/*
 * Tests of the command-line parser Args, built from plain argument lists through small helpers.
 * They check which flags and options are recognised, how option names are matched, what value()
 * and values() return, how added options replace built-in ones, how argc() and argv() mirror the
 * trimmed input, and the logged report and help text. Table-driven tests wrap each row in a
 * SCOPED_TRACE naming its arguments, so a failure shows the row. Logging is checked through a
 * ProcessLogCapture made before the calls whose output it collects.
 */
#include "core/platform/Args.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/platform/LogCapture.h"

namespace {

using zr::Args;
using zr::String;
using zr::StringVector;

// Builds Args through the StringVector constructor, the same path a program takes after converting
// argv.
Args make(std::vector<const char*> texts) {
    StringVector list;
    for (const char* t : texts) list.push_back(String(t));
    return Args(list);
}

// Copies each text through buf(), so results compare with std::vector<std::string> expectations
// and print readably on failure.
std::vector<std::string> toStd(const StringVector& list) {
    std::vector<std::string> out;
    for (const String& s : list) out.push_back(s.buf());
    return out;
}

// Quotes each argument so that blanks inside one, as in " -v ", stay visible in the trace.
std::string describe(const std::vector<const char*>& texts) {
    std::string d;
    for (const char* t : texts) d += std::string("'") + t + "' ";
    return d;
}

// The rows expect an empty text, not the default "d", when input or output is absent. A bare "/?"
// or a file name is also taken as the input, "-i" without a colon becomes the input text itself,
// and a repeated -i keeps the last value.
TEST(Args, FlagsInputAndOutput) {
    struct Row {
        std::vector<const char*> args;
        bool version, help;
        const char* input;
        const char* output;
        std::vector<std::string> unknown;
    } table[] = {
        {{"tool", "-v", "--HELP"}, true, true, "", "", {}},
        {{"tool", "/?"}, false, true, "/?", "", {}},
        {{"tool", "/h"}, false, true, "/h", "", {}},
        {{"tool", "/help"}, false, true, "/help", "", {}},
        {{"tool", "-h"}, false, true, "", "", {}},
        {{"tool", " -v "}, true, false, "", "", {}},
        {{"tool", "scene.ksx"}, false, false, "scene.ksx", "", {}},
        {{"tool", "-x"}, false, false, "", "", {"-x"}},
        {{"tool", "-i:in.ksx"}, false, false, "in.ksx", "", {}},
        {{"tool", "-i"}, false, false, "-i", "", {}},
        {{"tool", "-i:a", "-i:b"}, false, false, "b", "", {}},
        {{"tool", "--INPUT:a.ksx", "/o:out.png"}, false, false, "a.ksx", "out.png", {}},
        {{"tool", "/output:c:/x.png"}, false, false, "/output:c:/x.png", "c:/x.png", {}},
        {{"tool", "-y:1", "in.ksx", "--zz"}, false, false, "", "", {"-y:1", "--zz"}},
        // An absolute path is an argument, not an unknown option.
        {{"tool", "/home/u/scene.ksx", "/tmp"}, false, false, "/home/u/scene.ksx", "", {}},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(describe(row.args));
        Args args = make(row.args);
        EXPECT_EQ(args.versionReqested(), row.version);
        EXPECT_EQ(args.helpRequested(), row.help);
        EXPECT_STREQ(args.value("input", "d").buf(), row.input);
        EXPECT_STREQ(args.value("o", "d").buf(), row.output);
        EXPECT_EQ(toStd(args.unknown()), row.unknown);
        // ok() is expected to be true exactly when no argument is unknown.
        EXPECT_EQ(args.ok(), row.unknown.empty());
    }
}

// The positional argument is expected back unchanged as the input path, and the output path stays
// empty when no output is given.
TEST(Args, InputPathIsLookedUp) {
    Args args = make({"tool", "scene.ksx"});
    EXPECT_STREQ(args.iPath().input().buf(), "scene.ksx");
    EXPECT_TRUE(args.oPath().isEmpty());
}

// For a single -i:a, "a" is expected twice: once as the stored text and once as the parsed value.
// For -o:a followed by "--output: b ", the trimmed argument keeps " b" as the stored text, while
// the values are trimmed to "a" and "b".
TEST(Args, ValuesOfInputRepeatTheStoredText) {
    EXPECT_EQ(toStd(make({"tool", "-i:a"}).values("input")), (std::vector<std::string>{"a", "a"}));
    EXPECT_EQ(toStd(make({"tool", "-x"}).values("i")), (std::vector<std::string>{""}));
    // The stored text keeps the blank after ':'; the values are trimmed.
    EXPECT_EQ(toStd(make({"tool", "-o:a", "--output: b "}).values("o")),
              (std::vector<std::string>{" b", "a", "b"}));
}

// After add("s", "scale", ...), the single-dash long form "-scale:2" counts as unknown. An empty
// or blank value falls back to the default and adds nothing to values(). The value keeps
// everything after the first colon, so "--scale:1:2" gives "1:2".
TEST(Args, AddedOptionFormsAndValues) {
    struct Row {
        std::vector<const char*> args;
        const char* value;
        std::vector<std::string> values;
        std::vector<std::string> unknown;
    } table[] = {
        {{"tool", "-scale:2", "--scale:3"}, "3", {"3"}, {"-scale:2"}},
        {{"tool", "--scale:"}, "1", {}, {}},
        {{"tool", "-s:2", "/scale:4", "/S: 5 "}, "5", {"2", "4", "5"}, {}},
        {{"tool", "-s:2", "-s: "}, "2", {"2"}, {}},
        {{"tool", "--scale:1:2"}, "1:2", {"1:2"}, {}},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(describe(row.args));
        Args args = make(row.args);
        args.add("s", "scale", "factor", "Scale factor.");
        EXPECT_STREQ(args.value("scale", "1").buf(), row.value);
        EXPECT_EQ(toStd(args.values("--scale")), row.values);
        EXPECT_EQ(toStd(args.unknown()), row.unknown);
    }
}

// Leading dashes or slashes, a trailing slash and letter case are all ignored when matching names,
// and an empty name matches nothing.
TEST(Args, NamesLoseDashesAndSlashesAndCase) {
    Args with = make({"tool", "/output:x.png"});
    Args without = make({"tool", "-i:x"});
    for (const char* name : {"o", "-o", "/o", "OUTPUT", "--output", "/Output/"}) {
        EXPECT_TRUE(with.have(name)) << name;
        EXPECT_FALSE(without.have(name)) << name;
    }
    EXPECT_FALSE(with.have("nothing"));
    EXPECT_FALSE(with.have(""));
}

// A copy shares its body with the original, so an option added through b is seen through a, and
// the two compare equal.
TEST(Args, CopiesShareTheBody) {
    Args a = make({"tool", "-s:2"});
    Args b = a;
    b.add("s", "scale", "factor", "Scale factor.");
    EXPECT_TRUE(a.have("scale"));
    EXPECT_STREQ(a.value("s").buf(), "2");
    EXPECT_EQ(a, b);
}

// Each redefinition takes over the slot of the option it matched and logs a warning. "input"
// matches by long name, so -in takes the place of -i. "o" then matches output by short name, so
// "output" is no longer recognised.
TEST(Args, RedefiningKeepsThePlaceAndWarns) {
    zr::test::ProcessLogCapture log;
    Args args = make({"tool"});
    args.add("in", "input", "file", "The scene.");
    EXPECT_STREQ(args.usage().buf(), "[-v|-h|-in|-o]");
    args.add("o", "out", "", "Other.");
    EXPECT_STREQ(args.usage().buf(), "[-v|-h|-in|-o]");
    EXPECT_FALSE(args.have("output"));
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Redefining arg with long form: 'input'",
                                                     "Redefining arg with short form: 'o'"}));
    EXPECT_EQ(log.messages()[0].first, zr::LogType::Warning);
}

// Long names are matched across all options before short names. "help" therefore replaces the help
// entry, even though "v" is version's short name, which leaves two -v entries in the usage line.
TEST(Args, TheLongNameIsMatchedOverAllOptionsBeforeTheShortName) {
    zr::test::ProcessLogCapture log;
    Args args = make({"tool", "--version", "-v"});
    // "v" is version's short name, "help" a later option's long name: help is redefined.
    args.add("v", "help", "", "Help, reached with -v.");
    EXPECT_STREQ(args.usage().buf(), "[-v|-v|-i|-o]");
    EXPECT_TRUE(args.have("version"));
    EXPECT_THAT(std::string(args.help("t", "tool", "1", "", "", "n").buf()),
                ::testing::AllOf(::testing::HasSubstr("\n    version\n"), ::testing::HasSubstr("Help, reached with -v.")));
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Redefining arg with long form: 'help'"}));
}

// Surrounding blanks and tabs are expected to be removed, and rawArguments() joins the trimmed
// texts with single spaces.
TEST(Args, ArgvMirrorsTheTrimmedArguments) {
    char a0[] = "tool", a1[] = "  -v\t", a2[] = "scene.ksx";
    char* argv[] = {a0, a1, a2};
    Args args(3, argv);
    ASSERT_EQ(args.argc(), 3);
    EXPECT_STREQ(args.argv()[0], "tool");
    EXPECT_STREQ(args.argv()[1], "-v");
    EXPECT_STREQ(args.argv()[2], "scene.ksx");
    EXPECT_STREQ(args.rawArguments().buf(), "tool -v scene.ksx");

    // The list handed out is the caller's own: changing it leaves argv() intact.
    StringVector list = args.sArgs();
    list[1] = "changed";
    list.clear();
    EXPECT_STREQ(args.argv()[1], "-v");
    EXPECT_EQ(args.sArgs().size(), 3u);

    // With an empty list there is no argv array at all; the parser still reports ok and returns
    // empty values.
    Args empty{StringVector()};
    EXPECT_EQ(empty.argc(), 0);
    EXPECT_EQ(empty.argv(), nullptr);
    EXPECT_TRUE(empty.ok());
    EXPECT_STREQ(empty.value("input", "d").buf(), "");
}

// The parser trims its own copy: the caller's " -v " keeps its blanks but is still recognised as
// the version flag.
TEST(Args, TheCallersListIsNotChanged) {
    StringVector list{" tool ", " -v "};
    Args args(list);
    EXPECT_STREQ(list[1].buf(), " -v ");
    EXPECT_TRUE(args.versionReqested());
}

// Wide arguments are expected to come back as UTF-8 text.
TEST(Args, WideArguments) {
    wchar_t a0[] = L"tool", a1[] = L"-i:sch\u00f6n.ksx";
    wchar_t* argv[] = {a0, a1};
    Args args(2, argv);
    EXPECT_STREQ(args.value("i").buf(), "sch\xc3\xb6n.ksx");
}

// A report logs nothing when every argument is known. Otherwise it logs the received line, then
// the unknown arguments, singular or plural to match their count.
TEST(Args, ReportNamesTheUnknownArguments) {
    struct Row {
        std::vector<const char*> args;
        std::vector<std::string> logged;
    } table[] = {
        {{"tool", "-x", "-y:2"},
         {"Received arguments: tool -x -y:2", "Unknown arguments: -x, -y:2"}},
        {{"tool", "-x", "in.ksx"}, {"Received arguments: tool -x in.ksx", "Unknown argument: -x"}},
        {{"tool", "-v", "in.ksx"}, {}},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(describe(row.args));
        zr::test::ProcessLogCapture log;
        make(row.args).report();
        EXPECT_EQ(log.texts(), row.logged);
        // Log levels are checked only for rows that log both lines.
        if (row.logged.size() == 2) {
            EXPECT_EQ(log.messages()[0].first, zr::LogType::Info);
            EXPECT_EQ(log.messages()[1].first, zr::LogType::Error);
        }
    }
}

// The banner joins the name, the version and the notes. The usage line puts the program name, the
// positional text and the option list together, and the help text ends with a blank line.
TEST(Args, HelpBannerAndUsage) {
    Args args = make({"tool"});
    EXPECT_STREQ(args.usage().buf(), "[-v|-h|-i|-o]");

    std::string text = args.help("Tool", "tool", "1.0", "<file>", "", "Notes").buf();
    const std::string begin = "\nTool 1.0, Notes\n\nUSAGE\n\n    tool <file> [-v|-h|-i|-o]\n\nOPTIONS\n";
    EXPECT_EQ(text.substr(0, begin.size()), begin);
    EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
    EXPECT_NE(text.find("\n    input\n\n        -i:<path> [ --input:<path> ]\n"
                        "        /i:<path> [  /input:<path> ]\n\n        NOTES: Input file path.\n"),
              std::string::npos);

    text = args.help("Tool", "tool", "1.0", "", "", "Notes").buf();
    EXPECT_NE(text.find("\n    tool [-v|-h|-i|-o]\n"), std::string::npos);

    // Without a notice the banner names the current year and ends the line.
    std::time_t now = std::time(nullptr);
    // The year is computed when the test runs, so the expected banner holds in any year.
    std::tm local{};
    localtime_r(&now, &local);
    text = args.help("Tool", "tool", "1.0", "", "", "").buf();
    const std::string banner = "\nTool 1.0, (c) " + std::to_string(local.tm_year + 1900) +
                               " kesto_sdk contributors\n\nUSAGE";
    EXPECT_EQ(text.substr(0, banner.size()), banner);
}

TEST(Args, HelpTextMatchesGolden) {
    Args args = make({"tool"});
    args.add("s", "scale", "factor", "Scale factor applied to the scene.");
    args.add("q", "quiet", "", "Print nothing.");
    std::string text =
        args.help("Scene Tool", "scenetool", "2.1", "<scene>", "-i:a.ksx -s:2", "Notes").buf();

    // Binary mode keeps the golden file's line endings untranslated, so the comparison is byte for
    // byte.
    std::ifstream file(std::string(KESTO_TEST_DATA) + "/args/help.txt", std::ios::binary);
    ASSERT_TRUE(file) << "missing golden file";
    std::stringstream golden;
    golden << file.rdbuf();
    EXPECT_EQ(text, golden.str());
}

}  // namespace
