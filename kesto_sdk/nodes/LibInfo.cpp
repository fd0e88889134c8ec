/*
 * Loads one node library, which is either the built-in set in the running program, a ".knd"
 * definition text file or a ".knl" native library. loadInternal first unloads, then resolves the
 * path, opens the module, fetches the definition text (from the caller, the library's kndText
 * export or the file), parses it as JSON and checks the libInfo header in readHeader. registerLoad
 * then counts the load against the library path in a process-wide registry, so a library's libInit
 * runs only on the first load of its path, and unload runs libFree only on the last. Failures
 * leave their message in the status through fail. resolveTypeProcs looks up each node type's
 * functions by name in the opened module.
 */
#include "kesto_sdk/nodes/LibInfo.h"
#include "kesto_sdk/attrs/PinnedCounts.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "core/platform/File.h"
#include "core/platform/Log.h"
#include "core/platform/OsError.h"
#include "core/platform/Path.h"
#include "core/platform/StandardDirs.h"
#include "core/values/Digest.h"
#include "core/values/StringVector.h"
#include "core/values/Version.h"
#include "kesto_sdk/api/Iterators.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/api/Sdk.h"
#include "kesto_sdk/attrs/LiveCount.h"

namespace zr::kesto_sdk::impl {

namespace {

// Counts constructed LibInfo objects; liveCount reports it less the pinned ones, for leak checks.
LiveCount<int64_t> g_liveLibInfos{0};

using LibProc = int (*)();
using KndTextProc = const char* (*)();

// How many library objects hold each native library path, process-wide. Never destroyed: a
// library object released during process exit may still need it.
struct LoadCounts {
    // A non-recursive std::mutex held across libInit and libFree, so a library's libInit or
    // libFree must not call loadCount, load or unload on the same thread.
    std::mutex mutex;  // plain, and held while libInit and libFree run
    ds::HashMap<String, int64_t> counts;
};

LoadCounts& loadRegistry() {
    // Allocated on the heap and never deleted, so no static destructor can tear it down before
    // late unloads run.
    static LoadCounts* const counts = new LoadCounts;
    return *counts;
}

// A library's libInit or libFree; an exception it raises reads as the failure -1. Faults
// other than C++ exceptions are not caught: a crashing library crashes the host.
int callGuarded(LibProc proc) {
    try {
        // Only C++ exceptions map to -1, which means a library returning -1 itself is reported as
        // an exception too.
        return proc();
    } catch (...) {
        return -1;
    }
}

// The definition text a native library exports; empty when the call fails or gives none.
String callKndText(KndTextProc proc) {
    try {
        const char* text = proc();
        // A null answer becomes empty text, which loadInternal then reports as "failed to get KND
        // text.".
        return text ? String(text).trim() : String();
    } catch (...) {
        return String();
    }
}

// Both overloads only cast what os::dlSym gives; callers treat a null result as "not exported".
template <class Proc>
Proc symbolOf(const char* name, HINSTANCE__* module) {
    return reinterpret_cast<Proc>(os::dlSym(String(name), module));
}

template <class Proc>
Proc symbolOf(const String& name, HINSTANCE__* module) {
    return reinterpret_cast<Proc>(os::dlSym(name, module));
}

// The built-in definitions are identified by the program that carries them; hashing it once
// per process keeps repeated loads cheap.
const String& executableHash() {
    // Hashed on the first call only; C++ makes the static's initialisation thread-safe.
    static const String hash = sha256(fs::exePath());
    return hash;
}

// The SDK is versioned with the core.
Version kestoVersion() { return zrCoreVersion(); }

// A member of the libInfo object as trimmed text; empty when it is not a JSON string.
String memberText(const nlohmann::json& info, const char* key) {
    // A missing key, or a value of another JSON type (a "version" given as the number 2, say),
    // reads as empty text, which readHeader then reports as missing.
    auto it = info.find(key);
    if (it == info.end() || !it->is_string()) return String();
    const std::string& text = it->get_ref<const std::string&>();
    return String(text.data(), text.size()).trim();
}

String fileWithExt(const String& path) { return zr::Path::file(path, false, true); }

}  // namespace

LibInfo::LibInfo() {
    // A new object starts held once, by whoever constructed it.
    incRef();
    g_liveLibInfos.fetch_add(1, std::memory_order_relaxed);
}

LibInfo::~LibInfo() {
    // Unloading in the destructor keeps the per-path count balanced, so the last object holding a
    // library runs its libFree.
    unload();
    g_liveLibInfos.fetch_sub(1, std::memory_order_relaxed);
}

int64_t LibInfo::liveCount() { return g_liveLibInfos.load(std::memory_order_relaxed) - pinnedCount(PinnedKind::LibInfo); }

// Answers 0 for a path that has never been registered.
int64_t LibInfo::loadCount(const String& libPath) {
    LoadCounts& registry = loadRegistry();
    std::lock_guard<std::mutex> guard(registry.mutex);
    const auto* entry = registry.counts.findEntry(libPath);
    return entry ? entry->value : 0;
}

bool LibInfo::isBuiltIn() const { return m_libPath == kBuiltInLibName; }

bool LibInfo::fail(String text) {
    m_status = std::move(text);
    m_ok = false;
    return false;
}

// Empty text makes loadInternal take the text from the library's export or from the file.
bool LibInfo::load(String path) { return loadInternal(std::move(path), String()); }

bool LibInfo::loadInternal(String path, String kndText, bool keepDocument) {
    // Any previous load is released first, so loading the same object twice counts its path only
    // once.
    unload();
    m_kndText = std::move(kndText);

    // The built-in name is not a file path, so it skips canonicalisation and the file check.
    if (path == kBuiltInLibName) {
        m_libPath = path;
    } else {
        m_libPath = zr::Path::canonical(path);
        if (!zr::Path::isFile(m_libPath, true))
            return fail(String::format("failed to find %s: %s", fileWithExt(m_libPath).buf(), m_libPath.buf()));
    }

    if (isBuiltIn()) {
        // Only the flag is set here; libHash hashes the executable lazily, on its first call,
        // through executableHash.
        m_hashesProgram = true;  // hashed when first asked: a large program takes a while
        // The built-in set gets a module handle with an empty path; the kndText, libInit and
        // type-function lookups below all use it.
        m_module = os::dlOpen(String(), StringVector());
    } else if (m_libPath.endsWith(".knd", true)) {
        // A ".knd" file opens no module, so it has no kndText export, no libInit and no type
        // functions.
        m_libHash = sha256(m_libPath);
    } else if (m_libPath.endsWith(".knl", true)) {
        m_libHash = sha256(m_libPath);
        m_module = os::dlOpen(m_libPath, StringVector());
        if (!m_module)
            return fail(String::format("failed to load %s: %s (%s)", fileWithExt(m_libPath).buf(),
                                       os::currentErrorMessage().buf(), m_libPath.buf()));
    } else {
        return fail(String::format("unknown file type (must be %s or %s): %s (%s)", ".knd", ".knl",
                                   fileWithExt(m_libPath).buf(), m_libPath.buf()));
    }

    // Text passed in by the caller replaces both the export and the file.
    if (m_kndText.isEmpty()) {
        if (m_module) {
            // The kndText export is optional; a module without it, and without text from the
            // caller, fails at the check below.
            if (auto proc = symbolOf<KndTextProc>("kndText", m_module)) m_kndText = callKndText(proc);
        } else {
            File file;
            if (file.openReadText(m_libPath)) m_kndText = file.read().trim();
        }
    }
    if (m_kndText.isEmpty()) return fail(String("failed to get KND text."));

    // The document lives on the heap so that takeDocument can hand it over without copying it.
    auto document = std::make_unique<nlohmann::json>();
    try {
        // Comments are stripped first so that the text can go to a strict JSON parser.
        const String text = m_kndText.stripComments();
        *document = nlohmann::json::parse(text.buf(), text.buf() + text.len());
    } catch (const std::exception& e) {
        return fail(String::format("failed to parse KND: %s", e.what()));
    }
    if (!readHeader(*document)) return false;
    if (!registerLoad()) return false;
    // Success is read from the status, which only fail sets.
    m_ok = m_status.isEmpty();
    // The parsed document is kept only for a successful load that asked for it.
    if (m_ok && keepDocument) m_document = std::move(document);
    return m_ok;
}

std::unique_ptr<nlohmann::json> LibInfo::takeDocument(const String& text) {
    // The document is moved out on every call, so a second call, or a call with text that differs
    // from the loaded text, answers null and the document is gone.
    std::unique_ptr<nlohmann::json> document = std::move(m_document);
    return document && text == m_kndText ? std::move(document) : nullptr;
}

bool LibInfo::readHeader(const nlohmann::json& doc) {
    if (!doc.is_object()) return fail(String("KND doc is invalid (not a JSON object)."));
    auto infoIt = doc.find("libInfo");
    if (infoIt == doc.end()) return fail(String("KND must provide a libInfo object."));
    // A null libInfo reads as one without members; any other non-object cannot be read at all.
    const nlohmann::json& info = *infoIt;
    if (!info.is_object() && !info.is_null()) return fail(String("KND libInfo is invalid (not a JSON object)."));
    if (info.is_object()) {
        m_name = memberText(info, "name");
        m_author = memberText(info, "author");
        m_description = memberText(info, "description");
        m_url = memberText(info, "url");
        m_prefix = memberText(info, "prefix");
        m_version = memberText(info, "version");
        m_sdkVersion = memberText(info, "sdkVersion");
        m_svgIcon = memberText(info, "svgIcon");
    }

    StringVector missing;
    // The built-in set needs no prefix; every other library must give one.
    if (!isBuiltIn() && m_prefix.isEmpty()) missing.push_back(String("prefix"));
    if (m_version.isEmpty()) missing.push_back(String("version"));
    if (m_sdkVersion.isEmpty()) missing.push_back(String("sdkVersion"));
    if (!missing.empty())
        return fail(String::format("KND libInfo missing required attrs: %s", missing.join(String(", ")).buf()));

    if (!m_prefix.isEmpty() && !m_prefix.isSimpleCID())
        return fail(String::format("KND libInfo prefix '%s' is not a valid C identifier.", m_prefix.buf()));

    // For example, a library asking for SDK "1.5" under core version 1.4 fails, while an equal or
    // older version passes.
    const Version wanted(m_sdkVersion);
    if (wanted > kestoVersion())
        return fail(String::format("KND SDK version %s is too new for Kesto SDK version %s.",
                                   wanted.toString().buf(), kestoVersion().toString().buf()));
    return true;
}

bool LibInfo::registerLoad() {
    LoadCounts& registry = loadRegistry();
    std::lock_guard<std::mutex> guard(registry.mutex);
    // operator[] creates a 0 entry for every path that gets here, including ".knd" files and
    // libraries without libInit.
    int64_t& count = registry.counts[m_libPath];
    if (!m_module) return true;

    m_libInit = symbolOf<LibProc>("libInit", m_module);
    m_libFree = symbolOf<LibProc>("libFree", m_module);
    if (!m_libInit) return true;
    if (!m_libFree) logWarning("Found libInit function, but not libFree: %s.", m_libPath.buf());

    // Only the load that takes the count from 0 to 1 runs libInit: of two objects loading one
    // path, the second just goes from 1 to 2.
    if (++count != 1) return true;
    const int result = callGuarded(m_libInit);
    if (result == 0) return true;
    // A library whose initialisation failed is not counted as loaded: a later load runs
    // libInit again instead of reporting an uninitialised library as loaded, and libFree is
    // never paired with a failed libInit.
    --count;
    m_libInit = nullptr;
    m_libFree = nullptr;
    return fail(result == -1 ? String("exception in libInit()") : String::format("libInit() returned %d", result));
}

bool LibInfo::unload() {
    {
        LoadCounts& registry = loadRegistry();
        std::lock_guard<std::mutex> guard(registry.mutex);
        auto* entry = m_libPath.isEmpty() ? nullptr : registry.counts.findEntry(m_libPath);
        // Only an object that counted itself (it has libInit) decrements, and libFree runs only
        // when that brings the count to 0.
        if (entry && m_libInit && --entry->value == 0 && m_libFree) {
            const int result = callGuarded(m_libFree);
            if (result == -1)
                logError("Exception in libFree() for %s", m_libPath.buf());
            else if (result != 0)
                logError("libFree() returned %d for %s", result, m_libPath.buf());
        }
    }
    // The module is closed after libFree and outside the lock, so libFree still runs with the
    // library's code present.
    const bool closed = m_module ? os::dlClose(m_module) : false;

    m_ok = false;
    for (String* text : {&m_status, &m_name, &m_author, &m_description, &m_url, &m_prefix, &m_version,
                         &m_sdkVersion, &m_libPath, &m_libHash, &m_kndText, &m_svgIcon})
        *text = String();
    m_hashesProgram = false;
    m_module = nullptr;
    m_libInit = nullptr;
    m_libFree = nullptr;
    // Forgets functions looked up in a module that may now be closed.
    m_typeProcs = ds::HashMap<String, TypeProcs>();
    m_document.reset();
    return closed;
}

bool LibInfo::resolveTypeProcs(String typeName) {
    // A ".knd" library has no module, so it has no type functions to find.
    if (!m_module) return false;
    TypeProcs procs;
    procs.hash = typeName.hash();
    procs.typeName = typeName;
    // Each function is the export named the type plus a suffix ("myNodeInit", "myNodeEval"); an
    // absent one stays null, and the entry is stored even when all six are absent.
    procs.procs.init = symbolOf<NodeInitProc>(typeName + "Init", m_module);
    procs.procs.prep = symbolOf<NodePrepProc>(typeName + "Prep", m_module);
    procs.procs.eval = symbolOf<NodeEvalProc>(typeName + "Eval", m_module);
    procs.procs.modify = symbolOf<NodeModifyProc>(typeName + "Modify", m_module);
    procs.procs.changed = symbolOf<NodeChangedProc>(typeName + "Changed", m_module);
    procs.procs.free = symbolOf<NodeFreeProc>(typeName + "Free", m_module);
    m_typeProcs.set(typeName, procs);
    return true;
}

LibInfo::TypeProcs LibInfo::typeProcs(const String& typeName) const {
    const auto* entry = m_typeProcs.findEntry(typeName);
    // An unknown type gives default-constructed TypeProcs.
    return entry ? entry->value : TypeProcs();
}

bool LibInfo::ok() const { return m_ok; }
String LibInfo::status() const { return m_status; }
String LibInfo::name() const { return m_name; }
String LibInfo::author() const { return m_author; }
String LibInfo::description() const { return m_description; }
String LibInfo::url() const { return m_url; }
// The built-in set reports no prefix, even if its libInfo names one.
String LibInfo::prefix() const { return isBuiltIn() ? String() : m_prefix; }
String LibInfo::version() const { return m_version; }
String LibInfo::sdkVersion() const { return m_sdkVersion; }
String LibInfo::libPath() const { return m_libPath; }
String LibInfo::libHash() const { return m_hashesProgram ? executableHash() : m_libHash; }
String LibInfo::kndText() const { return isBuiltIn() ? String() : m_kndText; }
String LibInfo::svgIcon() const { return m_svgIcon; }

// A library whose libInfo gave no name reports no file.
String LibInfo::file() const { return m_name.isEmpty() ? String() : zr::Path::file(m_libPath, false, false); }

// Versioned names of one library ("mylib-1.2", "mylib-1.3") share the part up to the first
// '-' and so one id; a name without '-' is its own id.
String LibInfo::id() const {
    String stem = zr::Path::file(m_libPath, false, false);
    const int dash = stem.find('-');
    // The dash stays in the stem: "mylib-1.2" and "mylib-1.3" both hash "mylib-", while "mylib"
    // hashes differently.
    if (dash >= 0) stem = stem.left(uint64_t(dash) + 1);
    // The bytes of the name, never a file that the name might happen to match.
    return stem.isEmpty() ? String() : sha256(stem.buf(), stem.len());
}

String LibInfo::summary(interfaces::IScene* scene) const {
    StringVector types;
    if (scene) {
        // defs takes a non-const library, hence the const_cast; the iterator is released once the
        // walk ends.
        if (interfaces::INodeIterator* defs = scene->defs(const_cast<LibInfo*>(this))) {
            for (interfaces::INode* def = defs->first(); def; def = defs->next())
                if (!def->isAbstract() && !def->isInternal()) types.push_back(def->type());
            defs->decRef();
        }
    }
    const bool builtIn = isBuiltIn();
    String text = fileWithExt(m_libPath) + "\n\n";
    auto row = [&text](const char* label, const String& value) { text += String(label) + value + "\n"; };
    row("   Name:          ", m_name);
    row("   Author:        ", m_author);
    row("   Description:   ", m_description);
    row("   URL:           ", m_url);
    row("   Path:          ", m_libPath);
    row("   ID:            ", id());
    row("   Hash:          ", libHash());
    if (!builtIn) row("   Prefix:        ", prefix());
    row("   Version:       ", m_version);
    row("   SDK Version:   ", m_sdkVersion);
    row("   Status:        ", m_status.isEmpty() ? String("OK") : m_status);
    // Prefix and Types rows appear only for libraries other than the built-in set.
    if (!builtIn) row("   Types:         ", types.join(String(", ")));
    return text;
}

interfaces::ISvg* LibInfo::renderSvg(int width, int height, unsigned int background, bool bgr) const {
    interfaces::ISvg* svg = impl_createSvg();
    // An empty icon still produces an object; null comes only when impl_createSvg gives none.
    if (svg) svg->render(width, height, m_svgIcon, background, bgr);
    return svg;
}

const Version& sdkVersion() {
    // Read once, on first call, then shared.
    static const Version version = kestoSdkVersion();
    return version;
}

ds::HashMap<String, int64_t>& libInitCounts() {
    static ds::HashMap<String, int64_t> counts;
    return counts;
}

std::mutex& libInitCountsMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace zr::kesto_sdk::impl
