// Loading node definitions into a scene: the built-in definitions, definition files (".knd")
// and native node libraries (".knl") from the nodes directory or a path, and definition text
// handed over directly. Every loaded library is kept in the scene's library map under its key
// ("kesto_nodes.knd" for the built-in one, else its canonical path) for the scene's lifetime,
// also when loading it failed, so that a broken library is not tried again.
//
// The library map has no lock: a host loads libraries into one scene from one thread at a time.

// The scene's header comes before the node library's: inside this namespace its library map
// names the public LibInfo handle, which impl::LibInfo would hide.
#include "kesto_sdk/scene/Scene.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "core/platform/DynamicLibrary.h"
#include "core/platform/Environment.h"
#include "core/platform/File.h"
#include "core/platform/FileSystem.h"
#include "core/platform/Log.h"
#include "core/platform/OsError.h"
#include "core/platform/Path.h"
#include "core/platform/StandardDirs.h"
#include "kesto_sdk/defs/BuiltInKnd.h"
#include "kesto_sdk/nodes/LibInfo.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/defs/KndReader.h"
#include "kesto_sdk/scene/PinScope.h"
#include "kesto_sdk/nodes/NodeHooks.h"
#include "kesto_sdk/icons/NodeIcons.h"

namespace zr::kesto_sdk::impl {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;
using KndTextProc = const char* (*)();

constexpr const char* kKndExt = ".knd";
constexpr const char* kKnlExt = ".knl";

// The built-in definition text, up to its first zero byte, made once per process and shared
// by every scene without another copy.
const String& builtInText() {
    static const String text = [] {
        const String all = builtInKndText();
        const uint64_t length = std::strlen(all.buf());
        return length == all.len() ? all : all.left(length);
    }();
    return text;
}

// While a library loads, the scene records no undo and sends no events; both come back as they
// were on every way out.
class QuietScope {
public:
    explicit QuietScope(Scene& scene) : m_scene(scene), m_undoWasOn(scene.undoEnabled()) {
        m_scene.disableUndo();
        m_scene.disableEvents();
    }
    ~QuietScope() {
        m_scene.enableEvents();
        if (m_undoWasOn) m_scene.enableUndo();
    }
    QuietScope(const QuietScope&) = delete;
    QuietScope& operator=(const QuietScope&) = delete;

private:
    Scene& m_scene;
    const bool m_undoWasOn;
};

// Closes a module opened for a look at its exports, on every way out.
class OpenedModule {
public:
    explicit OpenedModule(HINSTANCE__* module) : m_module(module) {}
    ~OpenedModule() {
        if (m_module) os::dlClose(m_module);
    }
    OpenedModule(const OpenedModule&) = delete;
    OpenedModule& operator=(const OpenedModule&) = delete;
    HINSTANCE__* get() const { return m_module; }

private:
    HINSTANCE__* m_module;
};

// Files the record of the latest native-library call under `caller`, keeping its code and text.
void recordFailureAs(const char* caller) {
    os::setCurrentError(os::currentErrorCode(), String(caller), os::currentErrorMessage());
}

// The definition text a native library exports; empty when the call fails or gives none.
String callKndText(KndTextProc proc) {
    try {
        const char* text = proc();
        return text ? String(text) : String();
    } catch (...) {
        return String();
    }
}

// The definition text of the native library at `path`, opened just for this and closed again;
// what goes wrong is logged, and the text is then empty.
String readNativeKndText(const String& path) {
    os::clearCurrentError();
    const OpenedModule module(os::dlOpen(path, StringVector()));
    if (!module.get()) {
        recordFailureAs("loadDefsInternal");
        logError("Failed to open %s [error: %s]", path.buf(), os::currentErrorMessage().buf());
        return String();
    }
    String text;
    if (auto proc = reinterpret_cast<KndTextProc>(os::dlSym(String("kndText"), module.get()))) {
        text = callKndText(proc);
        if (text.isEmpty()) logError("Blank text returned by kndText() in %s", path.buf());
    } else {
        logError("Failed to find kndText() function in %s", path.buf());
    }
    return text;
}

// Set while this thread builds the process's copy of the built-in definitions, whose own load
// parses the text.
thread_local bool t_buildingBuiltInDefs = false;

// The built-in definitions, parsed once per process into a scene that new scenes copy them from
// instead of parsing the text again. It lives as long as the process and is left out of the
// live counts. Null when the built-in text does not load (every scene then reports it itself).
const Scene* builtInDefs() {
    static const Scene* const defs = []() -> const Scene* {
        PinScope pins;
        auto* scene = new Scene();
        scene->incRef();
        t_buildingBuiltInDefs = true;
        const bool ok = scene->loadDefsInternal(String());
        t_buildingBuiltInDefs = false;
        if (!ok) {
            scene->decRef();
            return nullptr;
        }
        pins.pin();
        return scene;
    }();
    return defs;
}

// The icon registered for a type name, without byte-order mark; empty when there is none.
String registeredIcon(const String& name) { return findSvg(name).removeUtf8Bom(); }

// The icon text without byte-order mark and surrounding blanks.
String bareIcon(const String& svg) { return svg.removeUtf8Bom().trim(); }

}  // namespace

// ---- Loading ----

bool Scene::loadDefs(String what) {
    try {
        const bool debug = os::getEnv(String("KESTO_DEBUG_NODE_LOADING")) == "1";
        if (what == "load-none") return true;
        if (what == "load-core-nodes-only") return defCount() > 0 || loadDefsInternal(String());
        if (defCount() == 0 && !loadDefsInternal(String())) return false;
        if (!what.isEmpty()) return loadDefsInternal(what);

        String dir;
        if (!fs::getKestoNodesDir(dir, false)) {
            if (debug) logWarning("No 'nodes' dir found, not loading any 3rd party nodes.");
            return true;
        }
        if (debug) logInfo("Loading 3rd party nodes from '%s'.", dir.buf());

        StringVector exts;
        exts.push_back(String(kKndExt));
        exts.push_back(String(kKnlExt));
        const StringVector files = fs::listFiles(dir, exts);
        StringVector loaded;
        for (uint64_t i = 0; i < files.size(); ++i) {
            const String& path = files[i];
            if (m_libs.findEntry(path)) continue;
            if (debug) logInfo("Loading 3rd party nodelib: %s", path.buf());
            const bool native = path.endsWith(String(kKnlExt), true);
            // Only a native library that offers definition text is loaded as one; it stays
            // open until it has loaded.
            if (native) os::clearCurrentError();
            const OpenedModule module(native ? os::dlOpen(path, StringVector()) : nullptr);
            if (native && !module.get()) {
                recordFailureAs("loadDefs");
                logError("Failed to open %s [error: %s]", path.buf(), os::currentErrorMessage().buf());
                continue;
            }
            if (native && !os::dlSym(String("kndText"), module.get())) {
                logError("Failed to find kndText() function in %s", path.buf());
                continue;
            }
            if (loadDefsInternal(path))
                loaded.push_back(path);
            else
                logError("Failed to load node defs from %s", path.buf());
        }
        if (debug)
            for (uint64_t i = 0; i < loaded.size(); ++i)
                logInfo("Loaded nodelib: %s (%s)", zr::Path::file(loaded[i], false, true).buf(), loaded[i].buf());
        return true;
    } catch (const std::exception& e) {
        logError("Loading node definitions failed: %s", e.what());
    } catch (...) {
        logError("Loading node definitions failed: unknown exception");
    }
    return false;
}

bool Scene::loadDefsInternal(String path) {
    QuietScope quiet(*this);
    if (!path.isEmpty() && defCount() == 0) {
        logError("You must load default nodes before attempting to load '%s'.", path.buf());
        return false;
    }
    if (!path.isEmpty() && fs::isFile(path)) path = zr::Path::canonical(path);
    // A library file loaded before is not read again; one that failed in its object or in the
    // reader is not tried again either, and still answers false. The built-in definitions are
    // asked for only while the scene has none, so they are read again after clearDefs.
    if (!path.isEmpty() && m_libs.findEntry(path)) {
        if (!m_failedLibs.findEntry(path)) return true;
        logError("Failed to load %s.", path.buf());
        return false;
    }

    String text;
    if (path.isEmpty() && !t_buildingBuiltInDefs && defCount() == 0)
        if (const Scene* source = builtInDefs(); source && copyBuiltInDefs(*source)) return true;
    if (path.isEmpty()) {
        path = kBuiltInLibName;
        text = builtInText();
    } else if (!fs::isFile(path)) {
        logError("Nodelib not found: %s.", path.buf());
        return false;
    } else if (path.endsWith(String(kKndExt), true)) {
        File file;
        if (!file.openReadText(path)) {
            logError("Nodelib could not be opened: %s.", path.buf());
            return false;
        }
        text = file.read();
    } else if (path.endsWith(String(kKnlExt), true)) {
        text = readNativeKndText(path);  // an empty text fails below, in the library or the reader
    } else {
        logError("Unsupported nodelib file type (must be %s or %s): %s", kKnlExt, kKndExt, path.buf());
        return false;
    }

    interfaces::ILibInfo* library = nullptr;
    if (!createLibInfo(text, path, library)) {
        if (library) m_failedLibs.set(path, true);
        logError("Failed to load %s.", path.buf());
        return false;
    }
    if (!parseDefsInternal(text, library)) {
        m_failedLibs.set(path, true);
        logError("Failed to parse node defs from %s.", path.buf());
        return false;
    }
    if (!library) {
        logError("Failed to load node procs from %s.", path.buf());
        return false;
    }
    bindUnboundDefs(library);
    if (library->libPath() == kBuiltInLibName) fillMissingIcons();
    return true;
}

bool Scene::copyBuiltInDefs(const Scene& source) {
    const NodeHooks* hooks = nodeHooks();
    const auto* library = source.m_libs.findEntry(String(kBuiltInLibName));
    if (!hooks || !hooks->createFromDefinition || !library) return false;
    // Making a node from a definition runs its type's Init, once, as createNode does: under the
    // same locks, in the same order.
    Lock nodeLock(m_nodeMutex);
    Lock lock(m_defsMutex);
    Lock sourceLock(source.m_defsMutex);
    m_libs.set(String(kBuiltInLibName), library->value);  // one library object for all scenes
    for (INode* def : source.m_defList) {
        INode* made = hooks->createFromDefinition(def, this, def->name());
        if (!made) continue;
        m_defList.push_back(made);
        m_defMap.set(made->type(), made);
    }
    return true;
}

bool Scene::createLibInfo(String text, String path, interfaces::ILibInfo*& out) {
    out = nullptr;
    if (path.isEmpty()) {
        logError("Cannot to generate LibInfo for an empty path.");
        return false;
    }
    if (const auto* entry = m_libs.findEntry(path)) {
        out = entry->value.impl();
        return true;
    }
    auto* library = new LibInfo();
    m_libs.set(path, kesto_sdk::LibInfo(library));
    library->decRef();  // the map's handle takes over the reference the library started with
    out = library;
    // The definitions are read next, from the document the load parses.
    const bool ok = library->loadInternal(path, text, true);
    if (!ok && !library->status().isEmpty()) logError("Nodelib load error: %s", library->status().buf());
    return ok;
}

bool Scene::parseDefs(String text) {
    try {
        return parseDefsInternal(text, nullptr);
    } catch (const std::exception& e) {
        logError("Parsing node definitions failed: %s", e.what());
    } catch (...) {
        logError("Parsing node definitions failed: unknown exception");
    }
    return false;
}

bool Scene::parseDefsInternal(String text, interfaces::ILibInfo* library) {
    const bool wasDefining = defining;
    defining = true;
    bool ok = false;
    try {
        ok = readKnd(this, text, static_cast<LibInfo*>(library));
    } catch (...) {
        defining = wasDefining;
        throw;
    }
    defining = wasDefining;
    return ok;
}

void Scene::bindUnboundDefs(interfaces::ILibInfo* library) {
    auto* lib = static_cast<LibInfo*>(library);
    NodePtrs withInit;
    {
        Lock lock(m_defsMutex);
        for (INode* def : m_defList) {
            Node* node = Node::fromInterface(def);
            if (!node || node->libInfo()) continue;
            lib->resolveTypeProcs(node->type());
            node->bindProcs(lib);
            if (node->hasNodeInit()) {
                node->incRef();
                withInit.push_back(node);
            }
        }
    }
    // A type's Init may use the scene, so it runs with no lock of the scene held.
    for (INode* def : withInit) {
        def->nodeInit();
        def->decRef();
    }
}

void Scene::fillMissingIcons() {
    Lock lock(m_defsMutex);
    for (INode* def : m_defList) {
        Node* node = Node::fromInterface(def);
        if (!node || !bareIcon(node->icon()).isEmpty()) continue;
        String icon = registeredIcon(node->type()).removeUtf8Bom();
        const StringVector bases = node->bases();
        for (uint64_t i = bases.size(); icon.isEmpty() && i-- > 0;) icon = registeredIcon(bases[i]).removeUtf8Bom();
        if (!icon.isEmpty()) node->setIcon(icon);
    }
}

// ---- Queries ----

ds::Vector<interfaces::ILibInfo*> Scene::librariesInOrder() const {
    interfaces::ILibInfo* builtIn = nullptr;
    ds::Vector<interfaces::ILibInfo*> others;
    for (const auto& entry : m_libs) {
        interfaces::ILibInfo* library = entry.value.impl();
        if (!builtIn && library->libPath() == kBuiltInLibName)
            builtIn = library;
        else
            others.push_back(library);
    }
    std::stable_sort(others.begin(), others.end(), [](interfaces::ILibInfo* a, interfaces::ILibInfo* b) {
        return zr::Path::file(a->libPath(), false, true).compareNoCase(zr::Path::file(b->libPath(), false, true)) < 0;
    });
    ds::Vector<interfaces::ILibInfo*> out;
    if (builtIn) out.push_back(builtIn);
    for (interfaces::ILibInfo* library : others) out.push_back(library);
    return out;
}

StringVector Scene::libIDs() const {
    StringVector out;
    for (interfaces::ILibInfo* library : librariesInOrder()) out.push_back(library->id());
    return out;
}

StringVector Scene::libPaths() const {
    StringVector out;
    for (interfaces::ILibInfo* library : librariesInOrder()) out.push_back(library->libPath());
    return out;
}

interfaces::ILibInfo* Scene::libInfo(String key) const {
    for (const auto& entry : m_libs) {
        interfaces::ILibInfo* library = entry.value.impl();
        if (library->id() == key || library->libPath() == key) return library;
    }
    return nullptr;
}

}  // namespace zr::kesto_sdk::impl
