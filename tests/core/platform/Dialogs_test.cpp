/*
 * Tests the front-end dialog functions in zr::os and zr::fs against a recording kit installed with
 * setDialogKit. FakeKit logs every call as a Call, then answers from its public fields. answer
 * serves message boxes, and text, color and files serve the other dialogs. cancel declines and
 * fail throws. The fixture installs a fresh FakeKit before each test and removes it afterwards.
 * The tests check how each wrapper turns its arguments into kit parameters and how answers or
 * exceptions become results.
 */
#include "core/platform/Dialogs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/platform/DialogKit.h"
#include "core/platform/FileDialogs.h"

namespace {

using zr::String;
using zr::StringVector;

// Converted to std::string so that lists compare with EXPECT_EQ and print readably in failures.
std::vector<std::string> toStd(const StringVector& list) {
    std::vector<std::string> out;
    for (const String& s : list) out.push_back(s.buf());
    return out;
}

// Records what the dialogs hand to the kit and answers from a script.
class FakeKit : public zr::os::DialogKit {
public:
    // Fields a call kind does not use keep their defaults: defaultButton -1, multiple false and
    // zero initial bytes. For input calls, description holds the proposed text.
    struct Call {
        std::string kind, title, message, type, icon;
        int defaultButton = -1;
        std::vector<std::string> patterns;
        std::string description, start;
        bool multiple = false;
        unsigned initial[3] = {};
    };
    std::vector<Call> calls;
    // 1 by default, so message boxes read as OK or Yes until a test changes it.
    int answer = 1;
    bool cancel = false;
    bool fail = false;  // throw instead of answering
    std::string text;
    uint8_t color[3] = {};
    std::vector<std::string> files;

    // The call is recorded before any throw, so a failing kit still shows what it was asked.
    int messageBox(const String& title, const String& message, const String& type,
                   const String& icon, int defaultButton) override {
        Call c;
        c.kind = "message";
        c.title = title.buf();
        c.message = message.buf();
        c.type = type.buf();
        c.icon = icon.buf();
        c.defaultButton = defaultButton;
        calls.push_back(c);
        if (fail) throw std::runtime_error("kit failed");
        return answer;
    }
    bool inputBox(const String& title, const String& message, const String& defaultText,
                  String& out) override {
        record("input", title, String(), StringVector(), defaultText).message = message.buf();
        if (fail) throw std::runtime_error("kit failed");
        if (cancel) return false;
        // out is written only on success.
        out = text.c_str();
        return true;
    }
    bool colorChooser(const String& title, const uint8_t (&initial)[3], uint8_t (&chosen)[3]) override {
        record("color", title, String(), StringVector(), String());
        // Filled in after record because record's reference points at the new last element.
        for (int i = 0; i < 3; ++i) calls.back().initial[i] = initial[i];
        if (fail) throw std::runtime_error("kit failed");
        if (cancel) return false;
        for (int i = 0; i < 3; ++i) chosen[i] = color[i];
        return true;
    }
    StringVector openFile(const String& title, const String& start, const StringVector& patterns,
                          const String& description, bool multiple) override {
        record("open", title, start, patterns, description).multiple = multiple;
        return answerFiles();
    }
    String saveFile(const String& title, const String& start, const StringVector& patterns,
                    const String& description) override {
        record("save", title, start, patterns, description);
        StringVector a = answerFiles();
        // Save and folder dialogs take the first scripted file, or an empty string when there is
        // none.
        return a.empty() ? String() : a[0];
    }
    String selectFolder(const String& title, const String& start) override {
        record("folder", title, start, StringVector(), String());
        StringVector a = answerFiles();
        return a.empty() ? String() : a[0];
    }

private:
    // Returns a reference into calls that is valid only until the next push_back, so callers use
    // it at once.
    Call& record(const char* kind, const String& title, const String& start,
                 const StringVector& patterns, const String& description) {
        Call c;
        c.kind = kind;
        c.title = title.buf();
        c.start = start.buf();
        c.patterns = toStd(patterns);
        c.description = description.buf();
        calls.push_back(c);
        return calls.back();
    }
    StringVector answerFiles() {
        if (fail) throw std::runtime_error("kit failed");
        StringVector out;
        // cancel gives an empty list whatever files holds.
        if (!cancel)
            for (const std::string& f : files) out.push_back(String(f.c_str()));
        return out;
    }
};

class Dialogs : public testing::Test {
protected:
    void SetUp() override {
        kit = std::make_shared<FakeKit>();
        // The fixture keeps its own pointer, so the test can read the state recorded by the same
        // object the dialog layer calls.
        zr::os::setDialogKit(kit);
    }
    void TearDown() override { zr::os::setDialogKit(nullptr); }
    std::shared_ptr<FakeKit> kit;
};

TEST_F(Dialogs, MessageBoxesPassTheirWords) {
    // Info, warning and error boxes always send "ok" with default button 1. A bool default becomes
    // button 1 or 0.
    struct Row {
        const char* what;
        void (*show)();
        const char* type;
        const char* icon;
        int defaultButton;
    } table[] = {
        {"info", [] { zr::os::infoBox("T", "M"); }, "ok", "info", 1},
        {"warning", [] { zr::os::warningBox("T", "M"); }, "ok", "warning", 1},
        {"error", [] { zr::os::errorBox("T", "M"); }, "ok", "error", 1},
        {"okCancel yes", [] { zr::os::okCancelBox("T", "M", true); }, "okcancel", "question", 1},
        {"okCancel no", [] { zr::os::okCancelBox("T", "M", false); }, "okcancel", "question", 0},
        {"yesNo yes", [] { zr::os::yesNoBox("T", "M", true); }, "yesno", "question", 1},
        {"yesNo no", [] { zr::os::yesNoBox("T", "M", false); }, "yesno", "question", 0},
        {"yesNoCancel", [] { zr::os::yesNoCancelBox("T", "M", false, nullptr); }, "yesnocancel", "question", 0},
        {"question okcancel",
         [] { zr::os::questionBox("T", "M", zr::os::DialogType::OkCancel, true, nullptr); }, "okcancel", "question", 1},
        {"question yesno",
         [] { zr::os::questionBox("T", "M", zr::os::DialogType::YesNo, false, nullptr); }, "yesno", "question", 0},
        {"question yesnocancel",
         [] { zr::os::questionBox("T", "M", zr::os::DialogType::YesNoCancel, true, nullptr); }, "yesnocancel", "question", 1},
    };
    for (const Row& row : table) {
        kit->calls.clear();
        row.show();
        ASSERT_EQ(kit->calls.size(), 1u) << row.what;
        const FakeKit::Call& c = kit->calls[0];
        EXPECT_EQ(c.title, "T") << row.what;
        EXPECT_EQ(c.message, "M") << row.what;
        EXPECT_EQ(c.type, row.type) << row.what;
        EXPECT_EQ(c.icon, row.icon) << row.what;
        EXPECT_EQ(c.defaultButton, row.defaultButton) << row.what;
    }
}

// okCancel and yesNo are true only for answer 1. Answer 2 means No in a yes/no/cancel box and is
// neither true nor cancelled.
TEST_F(Dialogs, AnswersMapToResults) {
    struct Row {
        int answer;
        bool okCancel, yesNo, yesNoCancel, cancelled;
    } table[] = {
        {1, true, true, true, false},
        {0, false, false, false, true},
        {2, false, false, false, false},  // No in a yes/no/cancel box
    };
    for (const Row& row : table) {
        kit->answer = row.answer;
        EXPECT_EQ(zr::os::okCancelBox("T", "M", true), row.okCancel) << row.answer;
        EXPECT_EQ(zr::os::yesNoBox("T", "M", true), row.yesNo) << row.answer;
        // cancelled starts as the opposite of the expected value, so the check proves the call
        // wrote it.
        bool cancelled = !row.cancelled;
        EXPECT_EQ(zr::os::yesNoCancelBox("T", "M", true, &cancelled), row.yesNoCancel) << row.answer;
        EXPECT_EQ(cancelled, row.cancelled) << row.answer;
        cancelled = !row.cancelled;
        EXPECT_EQ(zr::os::questionBox("T", "M", zr::os::DialogType::YesNoCancel, true, &cancelled),
                  row.yesNoCancel);
        EXPECT_EQ(cancelled, row.cancelled) << row.answer;
    }
}

TEST_F(Dialogs, QuestionBoxOfAnotherTypeShowsNothing) {
    bool cancelled = true;
    // 3 and -1 are outside the box types. The call shows nothing, returns false and leaves
    // *cancelled as it was: true stays true here, and false stays false below.
    EXPECT_FALSE(zr::os::questionBox("T", "M", zr::os::DialogType(3), true, &cancelled));
    EXPECT_TRUE(cancelled);
    cancelled = false;
    EXPECT_FALSE(zr::os::questionBox("T", "M", zr::os::DialogType(-1), true, &cancelled));
    EXPECT_FALSE(cancelled);
    EXPECT_TRUE(kit->calls.empty());

    // The other types leave *cancelled alone too.
    cancelled = true;
    kit->answer = 0;
    // A YesNo box answered 0 neither sets nor clears *cancelled.
    zr::os::questionBox("T", "M", zr::os::DialogType::YesNo, true, &cancelled);
    EXPECT_TRUE(cancelled);
}

TEST_F(Dialogs, InputBox) {
    kit->text = "typed";
    EXPECT_STREQ(zr::os::inputBox("T", "M", "proposed").buf(), "typed");
    // The proposed text reaches the kit as defaultText, which the fake records in description.
    EXPECT_EQ(kit->calls[0].description, "proposed");
    kit->cancel = true;
    EXPECT_STREQ(zr::os::inputBox("T", "M", "proposed").buf(), "");
}

TEST_F(Dialogs, ChooseColorProposesBytesAndScalesEveryAnswer) {
    struct Row {
        // initial is the caller's colour, proposed holds the bytes the kit should receive, answer
        // holds the bytes it returns, and r, g, b are the expected scaled result.
        zr::math::RgbT<double> initial;
        unsigned proposed[3];
        uint8_t answer[3];
        double r, g, b;
    } table[] = {
        {{1, 0.5, 0}, {255, 128, 0}, {255, 128, 0}, 1.0, 128 / 255.0, 0.0},
        // Small answers are bytes too: (1, 0, 0) is a near-black, not full red.
        {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, 1 / 255.0, 0.0, 0.0},
        {{0, 0, 0}, {0, 0, 0}, {2, 0, 0}, 2 / 255.0, 0.0, 0.0},
        // Channels outside 0-1 (and NaN) are clamped into a byte.
        {{-0.5, 1.5, std::nan("")}, {0, 255, 0}, {0, 0, 0}, 0.0, 0.0, 0.0},
    };
    // Every returned byte is divided by 255, so 128 becomes about 0.502. A proposal of 0.5 sends
    // 128 because 127.5 rounds up.
    for (const Row& row : table) {
        kit->calls.clear();
        std::copy(std::begin(row.answer), std::end(row.answer), kit->color);
        // In the last row, -0.5 clamps to 0, 1.5 clamps to 255 and NaN becomes 0.
        zr::math::RgbT<double> c = zr::os::chooseColor("Pick", row.initial);
        ASSERT_EQ(kit->calls.size(), 1u);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(kit->calls[0].initial[i], row.proposed[i]) << i;
        EXPECT_DOUBLE_EQ(c.r, row.r);
        EXPECT_DOUBLE_EQ(c.g, row.g);
        EXPECT_DOUBLE_EQ(c.b, row.b);
    }
    kit->cancel = true;
    // A cancelled chooser returns the initial colour exactly.
    zr::math::RgbT<double> c = zr::os::chooseColor("Pick", {0.25, 0.5, 0.75});
    EXPECT_EQ(c.r, 0.25);
    EXPECT_EQ(c.g, 0.5);
    EXPECT_EQ(c.b, 0.75);
}

TEST_F(Dialogs, AThrowingKitCountsAsCancelled) {
    // Each wrapper catches the exception and answers as if cancelled, and yesNoCancelBox also sets
    // *cancelled.
    kit->fail = true;
    bool cancelled = false;
    EXPECT_FALSE(zr::os::yesNoCancelBox("T", "M", true, &cancelled));
    EXPECT_TRUE(cancelled);
    EXPECT_STREQ(zr::os::inputBox("T", "M", "x").buf(), "");
    zr::math::RgbT<double> c = zr::os::chooseColor("T", {0.5, 0.5, 0.5});
    EXPECT_EQ(c.r, 0.5);
    EXPECT_TRUE(zr::fs::browseFiles("T", "/", "D", {"png"}).empty());
    EXPECT_STREQ(zr::fs::browseDir("T", "/").buf(), "");
}

TEST_F(Dialogs, FilePatternsAndDescription) {
    struct Row {
        // A bare or dotted extension gets a "*." prefix, while a pattern that already starts with
        // '*' is kept. The description gets the original patterns appended in parentheses, comma
        // separated, or nothing when there are none. For example, "tar.gz" becomes "*.tar.gz" and
        // " (tar.gz)".
        StringVector patterns;
        const char* description;
        std::vector<std::string> kitPatterns;
        const char* kitDescription;
    } table[] = {
        {{"png", ".jpg", "*.tif"}, "Images", {"*.png", "*.jpg", "*.tif"}, "Images (png, .jpg, *.tif)"},
        {{}, "Images", {}, "Images"},
        {{"*"}, "All", {"*"}, "All (*)"},
        {{"tar.gz"}, "", {"*.tar.gz"}, " (tar.gz)"},
    };
    for (const Row& row : table) {
        kit->calls.clear();
        kit->files = {"/a/one.png"};
        EXPECT_STREQ(zr::fs::browseFile("Open", "/a", row.description, row.patterns).buf(), "/a/one.png");
        EXPECT_STREQ(zr::fs::saveFile("Save", "/a/x.png", row.description, row.patterns).buf(), "/a/one.png");
        ASSERT_EQ(kit->calls.size(), 2u);
        for (const FakeKit::Call& c : kit->calls) {
            SCOPED_TRACE(row.kitDescription);
            EXPECT_EQ(c.patterns, row.kitPatterns);
            EXPECT_EQ(c.description, row.kitDescription);
        }
        EXPECT_EQ(kit->calls[0].kind, "open");
        // browseFile asks the kit for a single file.
        EXPECT_FALSE(kit->calls[0].multiple);
        EXPECT_EQ(kit->calls[0].start, "/a");
        EXPECT_EQ(kit->calls[1].kind, "save");
        EXPECT_EQ(kit->calls[1].start, "/a/x.png");
    }
}

TEST_F(Dialogs, FileAnswers) {
    // Empty entries are dropped, and a name containing '|' is kept whole.
    kit->files = {"/a/1.png", "/b/2|3.png", "", "/c/4.png"};
    EXPECT_EQ(toStd(zr::fs::browseFiles("Open", "/", "Images", {"png"})),
              (std::vector<std::string>{"/a/1.png", "/b/2|3.png", "/c/4.png"}));
    EXPECT_TRUE(kit->calls.back().multiple);

    kit->files = {"/home/u/scenes"};
    EXPECT_STREQ(zr::fs::browseDir("Folder", "/home").buf(), "/home/u/scenes");
    EXPECT_EQ(kit->calls.back().kind, "folder");
    EXPECT_EQ(kit->calls.back().start, "/home");

    // With cancel set, every file dialog returns empty.
    kit->cancel = true;
    EXPECT_TRUE(zr::fs::browseFiles("Open", "/", "Images", {"png"}).empty());
    EXPECT_STREQ(zr::fs::browseFile("Open", "/", "Images", {"png"}).buf(), "");
    EXPECT_STREQ(zr::fs::saveFile("Save", "/", "Images", {"png"}).buf(), "");
    EXPECT_STREQ(zr::fs::browseDir("Folder", "/").buf(), "");
}

}  // namespace
