/*
 * Tests impl::LibInfo, which loads a node library either from a .knd definition file or from a
 * native .knl module. It reads and checks the libInfo header of the definition JSON, derives an
 * id, a hash and a file name, and leaves a status text that is empty on success and says why a
 * load failed. Lib wraps one LibInfo and releases it at the end of its scope. NativeLib opens the
 * same fixture module on its own, so the module's exported counters and the results its libInit
 * and libFree return can be read and set around each load. Native modules are counted per path:
 * libInit runs on the first successful load, libFree runs when the last loader lets go, and
 * loadCount follows both.
 */
#include "kesto_sdk/nodes/LibInfo.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/platform/DynamicLibrary.h"
#include "core/platform/StandardDirs.h"
#include "core/values/Digest.h"
#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/defs/BuiltInKnd.h"
#include "kesto_sdk/nodes/NodeIterator.h"
#include "tests/TestText.h"
#include "tests/core/platform/LogCapture.h"
#include "tests/core/platform/ScratchDir.h"
#include "tests/kesto_sdk/nodes/FakeGraph.h"

namespace zr::kesto_sdk {
namespace {

using zr::test::bytesOf;

// One library object, released at the end of the scope.
class Lib {
public:
    Lib() = default;
    // The destructor's decRef is the only release of the LibInfo, so copying is deleted to keep
    // that release single.
    Lib(const Lib&) = delete;
    Lib& operator=(const Lib&) = delete;
    ~Lib() { m_lib->decRef(); }
    impl::LibInfo* operator->() const { return m_lib; }
    impl::LibInfo* get() const { return m_lib; }

private:
    impl::LibInfo* m_lib = new impl::LibInfo;
};

// A fixture library held open by the test, so that its counters and the results its libInit
// and libFree give can be read and set around the loads under test.
class NativeLib {
public:
    // The module is opened here, apart from any LibInfo load, so its counters can be read before
    // and after each Lib and compared across them.
    explicit NativeLib(const char* file) : m_path(std::string(KESTO_NODE_LIBS) + "/" + file) {
        m_module = os::dlOpen(String(m_path.c_str()), StringVector());
    }
    ~NativeLib() {
        // A module that failed to open has no symbols to reset.
        if (!m_module) return;
        // Both results go back to 0 before the handle closes, leaving the module answering
        // success.
        initResult() = 0;
        freeResult() = 0;
        os::dlClose(m_module);
    }
    NativeLib(const NativeLib&) = delete;
    NativeLib& operator=(const NativeLib&) = delete;

    bool open() const { return m_module != nullptr; }
    String path() const { return String(m_path.c_str()); }
    void* symbol(const String& name) const { return os::dlSym(name, m_module); }
    int& initCalls() const { return value("nodeLibInitCalls"); }
    int& freeCalls() const { return value("nodeLibFreeCalls"); }
    int& initResult() const { return value("nodeLibInitResult"); }
    int& freeResult() const { return value("nodeLibFreeResult"); }

    /// What the fixture answers to mean "raise an exception".
    static constexpr int kThrow = 1000;

private:
    // Each counter is an exported int looked up by name. The reference writes straight into the
    // module's data, so setting initResult changes what the next libInit returns. Callers check
    // open() before using it.
    int& value(const char* name) const { return *static_cast<int*>(symbol(String(name))); }

    std::string m_path;
    HINSTANCE__* m_module = nullptr;
};

// Wraps a libInfo value in a document with an empty nodes object. The value is pasted in as raw
// text, so tests can pass null, a string or an incomplete object.
std::string knd(const std::string& libInfo) { return R"({"libInfo": )" + libInfo + R"(, "nodes": {}})"; }

// Builds a full valid header. For example, header("fx") gives {"libInfo": {"prefix": "fx",
// "version": "1.0", "sdkVersion": "26.4"}, "nodes": {}}.
std::string header(const char* prefix, const char* version = "1.0", const char* sdkVersion = "26.4") {
    return knd(std::string(R"({"prefix": ")") + prefix + R"(", "version": ")" + version + R"(", "sdkVersion": ")" +
               sdkVersion + R"("})");
}

// The sha256 of the text's bytes; the checks below compare it with libHash for definition files
// and with id for file-name prefixes.
String digestOf(const std::string& text) { return sha256(text.data(), text.size()); }

class LibInfoTest : public fakes::LeakCheckedTest {
protected:
    void SetUp() override {
        LeakCheckedTest::SetUp();
        // LibInfo objects still alive from earlier tests are noted, so TearDown checks only that
        // this test released its own.
        m_libsBefore = impl::LibInfo::liveCount();
    }
    void TearDown() override {
        EXPECT_EQ(impl::LibInfo::liveCount(), m_libsBefore);
        LeakCheckedTest::TearDown();
    }

    zr::test::ScratchDir m_dir;

private:
    int64_t m_libsBefore = 0;
};

// One file to load: its name, its content (or none), and the exact status expected, which is empty
// for a load that succeeds.
struct StatusCase {
    const char* file;
    std::optional<std::string> content;  // none: no file is written
    std::string status;                  // "{file}" and "{path}" stand for the file name and its path
};

// Replaces every occurrence of each key, {file} first and then {path}. For example, "failed to
// find missing.knd: {path}" becomes the same text ending in the path the test built for
// missing.knd.
std::string expand(std::string text, const std::string& file, const std::string& path) {
    for (auto [key, value] : {std::pair<std::string, std::string>{"{file}", file}, {"{path}", path}})
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key))
            text.replace(at, key.size(), value);
    return text;
}

TEST_F(LibInfoTest, DefinitionFilesLoadOrSayWhyNot) {
    const std::string valid = header("fx");
    const std::vector<StatusCase> cases = {
        {"valid.knd", valid, ""},
        {"upper.KND", valid, ""},
        {"commented.knd", "// a library\n{ /* header */ \"libInfo\": {\"prefix\": \"fx\", \"version\": \"1\", "
                          "\"sdkVersion\": \"26.4\"} }", ""},
        {"same-sdk.knd", header("fx", "1", "26.4.0.0"), ""},
        {"older-sdk.knd", header("fx", "1", "26.3.9.9"), ""},
        {"missing.knd", std::nullopt, "failed to find missing.knd: {path}"},
        {"notes.txt", valid, "unknown file type (must be .knd or .knl): notes.txt ({path})"},
        {"noext", valid, "unknown file type (must be .knd or .knl): noext ({path})"},
        {"empty.knd", "", "failed to get KND text."},
        {"blank.knd", "  \n\t \n", "failed to get KND text."},
        {"array.knd", "[1, 2]", "KND doc is invalid (not a JSON object)."},
        {"text.knd", "\"libInfo\"", "KND doc is invalid (not a JSON object)."},
        {"nolibinfo.knd", R"({"nodes": {}})", "KND must provide a libInfo object."},
        {"nothing.knd", knd("{}"), "KND libInfo missing required attrs: prefix, version, sdkVersion"},
        {"null.knd", knd("null"), "KND libInfo missing required attrs: prefix, version, sdkVersion"},
        {"numbers.knd", knd(R"({"prefix": 5, "version": 1, "sdkVersion": 26})"),
         "KND libInfo missing required attrs: prefix, version, sdkVersion"},
        {"blankprefix.knd", header("  "), "KND libInfo missing required attrs: prefix"},
        {"noversion.knd", knd(R"({"prefix": "fx", "sdkVersion": "26"})"),
         "KND libInfo missing required attrs: version"},
        {"digit.knd", header("1abc"), "KND libInfo prefix '1abc' is not a valid C identifier."},
        {"dash.knd", header("my-lib"), "KND libInfo prefix 'my-lib' is not a valid C identifier."},
        {"newer.knd", header("fx", "1", "26.4.0.1"),
         "KND SDK version 26.4.0.1 is too new for Kesto SDK version 26.4.0.0."},
        {"future.knd", header("fx", "1", "27"),
         "KND SDK version 27.0.0.0 is too new for Kesto SDK version 26.4.0.0."},
        {"string.knd", knd(R"("fx")"), "KND libInfo is invalid (not a JSON object)."},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.file);
        // A case without content writes no file, so the path points at nothing and the load
        // reports the file missing.
        const std::string path = c.content ? m_dir.write(c.file, *c.content) : m_dir / c.file;
        Lib lib;
        EXPECT_EQ(lib->load(String(path.c_str())), c.status.empty());
        EXPECT_EQ(lib->ok(), c.status.empty());
        EXPECT_EQ(bytesOf(lib->status()), expand(c.status, c.file, path));
        // libPath is set even when the load fails, and a definition file never opens a module.
        EXPECT_EQ(lib->libPath(), path.c_str());
        EXPECT_EQ(lib->module(), nullptr);
    }
}

// Only the start of the status is fixed: after "failed to parse KND: " it quotes the JSON parser's
// own exception text.
TEST_F(LibInfoTest, ASyntaxErrorQuotesTheParser) {
    Lib lib;
    EXPECT_FALSE(lib->load(String(m_dir.write("syntax.knd", R"({"libInfo": )").c_str())));
    EXPECT_EQ(bytesOf(lib->status()).rfind("failed to parse KND: [json.exception.parse_error.101] parse error", 0), 0u)
        << lib->status().buf();
}

// Each header field is trimmed of surrounding white space, and the path is normalized, resolving
// other/.. and ./. file is the file name without its extension. kndText keeps the whole text
// trimmed, while libHash hashes the bytes as written, leading newline and trailing spaces
// included.
TEST_F(LibInfoTest, ALoadedFileKeepsItsTrimmedHeaderTextAndHash) {
    const std::string content = "\n  " + knd(R"({"name": " My Lib ", "author": "Ann\t", "description": " Tests ",
        "url": " https://example.invalid ", "prefix": " fx ", "version": " 1.2 ", "sdkVersion": " 26.4 ",
        "svgIcon": " <svg/> "})") + "  \n";
    const std::string path = m_dir.write("sub/my-lib.knd", content);
    m_dir.mkdir("other");
    Lib lib;
    ASSERT_TRUE(lib->load(String((m_dir / "other/../sub/./my-lib.knd").c_str()))) << lib->status().buf();
    EXPECT_EQ(lib->libPath(), path.c_str());
    EXPECT_EQ(lib->name(), "My Lib");
    EXPECT_EQ(lib->author(), "Ann");
    EXPECT_EQ(lib->description(), "Tests");
    EXPECT_EQ(lib->url(), "https://example.invalid");
    EXPECT_EQ(lib->prefix(), "fx");
    EXPECT_EQ(lib->version(), "1.2");
    EXPECT_EQ(lib->sdkVersion(), "26.4");
    EXPECT_EQ(lib->svgIcon(), "<svg/>");
    EXPECT_EQ(lib->file(), "my-lib");
    EXPECT_EQ(lib->kndText(), String(content.c_str()).trim());
    EXPECT_EQ(lib->libHash(), digestOf(content));
    EXPECT_TRUE(lib->status().isEmpty());

    EXPECT_FALSE(lib->unload());  // no module to close
    // unload clears every field, status and id included, and leaves ok false even though there was
    // no module to close.
    for (const String& field : {lib->status(), lib->name(), lib->author(), lib->description(), lib->url(),
                                lib->prefix(), lib->version(), lib->sdkVersion(), lib->libPath(), lib->libHash(),
                                lib->kndText(), lib->svgIcon(), lib->id(), lib->file()})
        EXPECT_TRUE(field.isEmpty()) << field.buf();
    EXPECT_FALSE(lib->ok());
}

// A failed load keeps the name, path and hash it read before the prefix check failed. The next
// load resets all of them before it reads, so no name is carried over from the bad file.
TEST_F(LibInfoTest, AFailedLoadKeepsWhatItHadReadAndTheNextLoadStartsClean) {
    const std::string bad = m_dir.write("bad-1.knd", knd(R"({"name": "Bad", "prefix": "9"})"));
    const std::string good = m_dir.write("good-1.knd", header("fx"));
    Lib lib;
    EXPECT_FALSE(lib->load(String(bad.c_str())));
    EXPECT_EQ(lib->name(), "Bad");
    EXPECT_EQ(lib->libPath(), bad.c_str());
    EXPECT_FALSE(lib->libHash().isEmpty());
    ASSERT_TRUE(lib->load(String(good.c_str())));
    EXPECT_TRUE(lib->name().isEmpty());
    EXPECT_TRUE(lib->status().isEmpty());
}

// id is the sha256 of the file name up to and including its first dash, or of the whole name
// without its extension when there is no dash: shade-2.0.knd gives shade- and x-y-z.knd gives x-.
// A Lib that has not loaded answers an empty id.
TEST_F(LibInfoTest, IdsComeFromTheNameUpToItsFirstDash) {
    const struct {
        const char* file;
        const char* idText;
    } cases[] = {
        {"shade-1.knd", "shade-"},
        {"shade-2.0.knd", "shade-"},
        {"x-y-z.knd", "x-"},
        {"plain.knd", "plain"},  // a name without '-' is its own id
        {"-lead.knd", "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Lib lib;
        ASSERT_TRUE(lib->load(String(m_dir.write(c.file, header("fx")).c_str())));
        EXPECT_EQ(lib->id(), digestOf(c.idText));
    }
    Lib unloaded;
    EXPECT_TRUE(unloaded->id().isEmpty());
}

// file is empty unless the header has a name; with one, named-1.knd answers named-1.
TEST_F(LibInfoTest, FileIsEmptyWithoutAName) {
    Lib nameless;
    ASSERT_TRUE(nameless->load(String(m_dir.write("nameless-1.knd", header("fx")).c_str())));
    EXPECT_TRUE(nameless->file().isEmpty());
    Lib named;
    ASSERT_TRUE(named->load(String(
        m_dir.write("named-1.knd", knd(R"({"name": "N", "prefix": "fx", "version": "1", "sdkVersion": "26"})")).c_str())));
    EXPECT_EQ(named->file(), "named-1");
}

// loadInternal takes the definition text directly. The built-in text has no prefix and still
// passes; the hash is of the running executable's path, the module is the program's own, and
// kndText stays empty. The summary then leaves out the Prefix and Types lines and shows a blank
// Name.
TEST_F(LibInfoTest, TheBuiltInDefinitionsNeedNoFileAndNoPrefix) {
    Lib lib;
    ASSERT_TRUE(lib->loadInternal(String("kesto_nodes.knd"), impl::builtInKndText())) << lib->status().buf();
    EXPECT_EQ(lib->libPath(), "kesto_nodes.knd");
    EXPECT_EQ(lib->libHash(), sha256(fs::exePath()));
    EXPECT_EQ(lib->version(), "26.4.0.0");
    EXPECT_TRUE(lib->prefix().isEmpty());
    EXPECT_TRUE(lib->kndText().isEmpty());
    EXPECT_NE(lib->module(), nullptr);
    EXPECT_EQ(lib->id(), digestOf("kesto_nodes"));
    const std::string summary = bytesOf(lib->summary(nullptr));
    EXPECT_EQ(summary.find("Prefix:"), std::string::npos);
    EXPECT_EQ(summary.find("Types:"), std::string::npos);
    EXPECT_EQ(summary.rfind("kesto_nodes.knd\n\n   Name:          \n", 0), 0u) << summary;

    Lib again;
    ASSERT_TRUE(again->loadInternal(String("kesto_nodes.knd"), impl::builtInKndText()));
    EXPECT_EQ(again->libHash(), lib->libHash());
    EXPECT_TRUE(again->unload());  // the own module stays loaded; closing it answers true

    // The library's own module exports no definition text: the text must be handed over.
    Lib bare;
    EXPECT_FALSE(bare->load(String("kesto_nodes.knd")));
    EXPECT_EQ(bare->status(), "failed to get KND text.");
}

// Two LibInfos on one path share one libInit. Unloading the first only lowers loadCount, and
// libFree runs when the second is destroyed at the end of the block.
TEST_F(LibInfoTest, NativeLibrariesRunLibInitOncePerProcessAndPath) {
    NativeLib fixture("node_lib_full-1.knl");
    ASSERT_TRUE(fixture.open());
    // The counters are read as baselines, since earlier tests in the process may already have run
    // the same module's libInit and libFree.
    const int inits = fixture.initCalls();
    const int frees = fixture.freeCalls();
    {
        Lib first;
        Lib second;
        ASSERT_TRUE(first->load(fixture.path())) << first->status().buf();
        ASSERT_TRUE(second->load(fixture.path())) << second->status().buf();
        EXPECT_EQ(fixture.initCalls(), inits + 1);
        EXPECT_EQ(impl::LibInfo::loadCount(fixture.path()), 2);
        EXPECT_EQ(first->name(), "Node Lib");
        EXPECT_EQ(first->prefix(), "fx");
        EXPECT_EQ(first->sdkVersion(), "26.4");
        EXPECT_FALSE(first->kndText().isEmpty());
        // For a native module libHash is the sha256 of the path, not of any file contents.
        EXPECT_EQ(first->libHash(), sha256(fixture.path()));
        EXPECT_NE(first->module(), nullptr);

        EXPECT_TRUE(first->unload());
        EXPECT_EQ(fixture.freeCalls(), frees);
        EXPECT_EQ(impl::LibInfo::loadCount(fixture.path()), 1);
    }  // the second goes here
    EXPECT_EQ(fixture.freeCalls(), frees + 1);
    EXPECT_EQ(fixture.initCalls(), inits + 1);
    EXPECT_EQ(impl::LibInfo::loadCount(fixture.path()), 0);
}

// An upper-case .KNL extension still opens a native module.
TEST_F(LibInfoTest, UpperCaseExtensionsLoadAsNativeLibraries) {
    Lib lib;
    EXPECT_TRUE(lib->load(String(KESTO_NODE_LIBS "/node_lib_upper.KNL"))) << lib->status().buf();
    EXPECT_NE(lib->module(), nullptr);
}

TEST_F(LibInfoTest, ALibraryThatDoesNotLoadIsReportedWithTheSystemsReason) {
    const std::string path = m_dir.write("broken.knl", "not a shared object");
    Lib lib;
    EXPECT_FALSE(lib->load(String(path.c_str())));
    const std::string status = bytesOf(lib->status());
    const std::string head = "failed to load broken.knl: ";
    const std::string tail = " (" + path + ")";
    ASSERT_GT(status.size(), head.size() + tail.size()) << status;
    EXPECT_EQ(status.substr(0, head.size()), head);
    EXPECT_EQ(status.substr(status.size() - tail.size()), tail);
    EXPECT_NE(status.find("broken.knl", head.size()), std::string::npos);  // the loader's own text
}

// A module that exports no definition text fails with the same status as an empty file but stays
// open. loadInternal can then succeed on the same path once the text is handed over.
TEST_F(LibInfoTest, ANativeLibraryWithoutDefinitionTextNeedsItHandedOver) {
    NativeLib fixture("node_lib_noknd-1.knl");
    ASSERT_TRUE(fixture.open());
    Lib lib;
    EXPECT_FALSE(lib->load(fixture.path()));
    EXPECT_EQ(lib->status(), "failed to get KND text.");
    EXPECT_NE(lib->module(), nullptr);  // kept until the next unload
    EXPECT_TRUE(lib->loadInternal(fixture.path(), String(header("fx").c_str()))) << lib->status().buf();
}

// A module with libInit and no libFree still loads; across load and release exactly one warning is
// logged, and it names the path.
TEST_F(LibInfoTest, LibInitWithoutLibFreeLoadsWithAWarning) {
    NativeLib fixture("node_lib_nofree-1.knl");
    ASSERT_TRUE(fixture.open());
    zr::test::ProcessLogCapture log;
    {
        Lib lib;
        EXPECT_TRUE(lib->load(fixture.path())) << lib->status().buf();
    }
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0].first, LogType::Warning);
    EXPECT_EQ(log.messages()[0].second, "Found libInit function, but not libFree: " + bytesOf(fixture.path()) + ".");
}

// Any nonzero libInit result fails the load with that number in the status, except -1 and a thrown
// exception, which both read as an exception. A failed init is not counted in loadCount, so the
// next load runs libInit again, and only that successful one is later paired with libFree.
TEST_F(LibInfoTest, AFailingLibInitFailsTheLoadAndIsRetriedByTheNext) {
    NativeLib fixture("node_lib_full-1.knl");
    ASSERT_TRUE(fixture.open());
    const struct {
        int result;
        const char* status;
    } cases[] = {
        {3, "libInit() returned 3"},
        {-7, "libInit() returned -7"},
        {-1, "exception in libInit()"},
        {NativeLib::kThrow, "exception in libInit()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // Written into the module's exported int before the load calls libInit.
        fixture.initResult() = c.result;
        const int inits = fixture.initCalls();
        const int frees = fixture.freeCalls();
        {
            Lib failing;
            EXPECT_FALSE(failing->load(fixture.path()));
            EXPECT_FALSE(failing->ok());
            EXPECT_EQ(failing->status(), c.status);
            EXPECT_EQ(impl::LibInfo::loadCount(fixture.path()), 0);

            // Reset before the second load so that it succeeds; the two Libs are released together
            // at the end of the block.
            fixture.initResult() = 0;
            Lib next;
            EXPECT_TRUE(next->load(fixture.path()));
            EXPECT_EQ(fixture.initCalls(), inits + 2);
        }
        EXPECT_EQ(fixture.freeCalls(), frees + 1);  // only the successful init is paired
    }
}

// libFree runs when the only Lib is destroyed. A nonzero result is logged as an error carrying the
// number, -1 and a thrown exception both log "Exception in libFree()", and 0 logs nothing.
TEST_F(LibInfoTest, AFailingLibFreeIsLogged) {
    NativeLib fixture("node_lib_full-1.knl");
    ASSERT_TRUE(fixture.open());
    const std::string path = bytesOf(fixture.path());
    const struct {
        int result;
        std::string message;
    } cases[] = {
        {5, "libFree() returned 5 for " + path},
        {-1, "Exception in libFree() for " + path},
        {NativeLib::kThrow, "Exception in libFree() for " + path},
        {0, ""},
    };
    for (const auto& c : cases) {
        // A fresh capture each pass, so each case sees only its own messages.
        zr::test::ProcessLogCapture log;
        fixture.freeResult() = c.result;
        {
            Lib lib;
            ASSERT_TRUE(lib->load(fixture.path()));
        }
        if (c.message.empty()) {
            EXPECT_TRUE(log.messages().empty());
            continue;
        }
        ASSERT_EQ(log.messages().size(), 1u) << c.message;
        EXPECT_EQ(log.messages()[0].first, LogType::Error);
        EXPECT_EQ(log.messages()[0].second, c.message);
    }
}

// resolveTypeProcs looks up, for one type, the exported functions named after the type with the
// suffixes Init, Prep, Eval, Modify, Changed and Free. It answers true even when none exist, as
// for fxNone, and typeProcs then returns the pointers that were found and null for each missing
// one.
TEST_F(LibInfoTest, TypeCallbacksAreLookedUpByTypeName) {
    NativeLib fixture("node_lib_full-1.knl");
    ASSERT_TRUE(fixture.open());
    Lib lib;
    ASSERT_TRUE(lib->load(fixture.path()));
    EXPECT_TRUE(lib->resolveTypeProcs(String("fxBase")));
    EXPECT_TRUE(lib->resolveTypeProcs(String("fxDerived")));
    EXPECT_TRUE(lib->resolveTypeProcs(String("fxNone")));

    const impl::LibInfo::TypeProcs base = lib->typeProcs(String("fxBase"));
    EXPECT_EQ(base.typeName, "fxBase");
    // hash is String::hash of the type name.
    EXPECT_EQ(base.hash, String("fxBase").hash());
    EXPECT_EQ(reinterpret_cast<void*>(base.init), fixture.symbol(String("fxBaseInit")));
    EXPECT_EQ(reinterpret_cast<void*>(base.prep), fixture.symbol(String("fxBasePrep")));
    EXPECT_EQ(reinterpret_cast<void*>(base.eval), fixture.symbol(String("fxBaseEval")));
    EXPECT_EQ(reinterpret_cast<void*>(base.modify), fixture.symbol(String("fxBaseModify")));
    EXPECT_EQ(reinterpret_cast<void*>(base.changed), fixture.symbol(String("fxBaseChanged")));
    EXPECT_EQ(reinterpret_cast<void*>(base.free), fixture.symbol(String("fxBaseFree")));
    for (void* p : {reinterpret_cast<void*>(base.init), reinterpret_cast<void*>(base.free)}) EXPECT_NE(p, nullptr);

    const impl::LibInfo::TypeProcs derived = lib->typeProcs(String("fxDerived"));
    double out = 0.0;
    ASSERT_NE(derived.eval, nullptr);
    // Calling the resolved eval runs the module's code; fxDerived writes 7 to out and answers
    // true.
    EXPECT_TRUE(derived.eval(nullptr, &out));
    EXPECT_EQ(out, 7.0);
    for (void* p : {reinterpret_cast<void*>(derived.init), reinterpret_cast<void*>(derived.prep),
                    reinterpret_cast<void*>(derived.modify), reinterpret_cast<void*>(derived.changed),
                    reinterpret_cast<void*>(derived.free)})
        EXPECT_EQ(p, nullptr);

    const impl::LibInfo::TypeProcs none = lib->typeProcs(String("fxNone"));
    EXPECT_EQ(none.typeName, "fxNone");
    EXPECT_EQ(none.eval, nullptr);
    // A type that was never resolved answers an empty typeName.
    EXPECT_TRUE(lib->typeProcs(String("fxNeverAsked")).typeName.isEmpty());

    // After unload the resolved types are forgotten, and resolving again fails because there is no
    // module.
    EXPECT_TRUE(lib->unload());
    EXPECT_TRUE(lib->typeProcs(String("fxBase")).typeName.isEmpty());
    EXPECT_FALSE(lib->resolveTypeProcs(String("fxBase")));
}

// A definition file has no module, so there is nothing to resolve for any type.
TEST_F(LibInfoTest, DefinitionFilesHaveNoCallbacks) {
    Lib lib;
    ASSERT_TRUE(lib->load(String(m_dir.write("defs-1.knd", header("fx")).c_str())));
    EXPECT_FALSE(lib->resolveTypeProcs(String("fxBase")));
    EXPECT_TRUE(lib->typeProcs(String("fxBase")).typeName.isEmpty());
}

// A scene that answers one list of definitions for any library.
class DefsScene final : public fakes::StubScene {
public:
    explicit DefsScene(impl::NodePtrs defs) : m_defs(std::move(defs)) {}
    using StubScene::defs;
    // Answers the same definitions for any library and records which library asked, so the
    // summary's call can be checked; each call returns a new iterator over m_defs.
    interfaces::INodeIterator* defs(interfaces::ILibInfo* lib) const override {
        asked = lib;
        return new impl::NodeIterator(m_defs, false, false);
    }
    mutable interfaces::ILibInfo* asked = nullptr;

private:
    impl::NodePtrs m_defs;
};

// Types lists only concrete, non-internal definitions from the scene, in scene order: fxShape is
// abstract and fxHidden internal, so fxA, fxB remain. The ID line shows the digest of fx-, taken
// from the file name fx-lib-2.knd.
TEST_F(LibInfoTest, TheSummaryListsTheHeaderAndTheConcreteTypes) {
    fakes::FakeGraph graph;
    graph.add("fxA", "fxA");
    graph.add("fxShape", "fxShape")->abstract = true;
    graph.add("fxHidden", "fxHidden")->internal = true;
    graph.add("fxB", "fxB");
    auto* scene = new DefsScene(graph.all());
    // The Scene handle owns the scene; the raw pointer stays usable for reading asked.
    const Scene sceneHandle(scene);

    const std::string path = m_dir.write("fx-lib-2.knd", knd(R"({"name": "FX", "author": "Ann", "description": "D",
        "url": "U", "prefix": "fx", "version": "2.0", "sdkVersion": "26.4"})"));
    Lib lib;
    ASSERT_TRUE(lib->load(String(path.c_str())));
    const std::string expected = "fx-lib-2.knd\n"
                                 "\n"
                                 "   Name:          FX\n"
                                 "   Author:        Ann\n"
                                 "   Description:   D\n"
                                 "   URL:           U\n"
                                 "   Path:          " + path + "\n"
                                 "   ID:            " + bytesOf(digestOf("fx-")) + "\n"
                                 "   Hash:          " + bytesOf(lib->libHash()) + "\n"
                                 "   Prefix:        fx\n"
                                 "   Version:       2.0\n"
                                 "   SDK Version:   26.4\n"
                                 "   Status:        OK\n"
                                 "   Types:         fxA, fxB\n";
    EXPECT_EQ(bytesOf(lib->summary(scene)), expected);
    EXPECT_EQ(scene->asked, lib.get());

    // Without a scene the Types line is still written, but it is empty.
    const std::string withoutScene = bytesOf(lib->summary(nullptr));
    EXPECT_NE(withoutScene.find("   Status:        OK\n   Types:         \n"), std::string::npos) << withoutScene;

    // After a failed load the Status line shows the failure text instead of OK, with 99 padded to
    // 99.0.0.0.
    EXPECT_FALSE(lib->load(String(m_dir.write("fx-old.knd", header("fx", "1", "99")).c_str())));
    EXPECT_NE(bytesOf(lib->summary(nullptr))
                  .find("   Status:        KND SDK version 99.0.0.0 is too new for Kesto SDK version 26.4.0.0.\n"),
              std::string::npos);
}

}  // namespace
}  // namespace zr::kesto_sdk
