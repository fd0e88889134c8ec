// Bringing content into a scene: reading a scene file (text, binary or zipped) or a foreign
// file through the import dispatcher, parsing a text fragment, and the scene's record of the
// header of the file it was read from. Importing, which adds a file's nodes as one undo step,
// lives with cloning.

#include <cmath>

#include "core/platform/File.h"
#include "core/platform/FileSystem.h"
#include "core/platform/Log.h"
#include "core/platform/Path.h"
#include "core/platform/Zip.h"
#include "kesto_sdk/api/Iterators.h"
#include "kesto_sdk/attrs/StateIndex.h"
#include "kesto_sdk/formats/KsaReader.h"
#include "kesto_sdk/formats/KsxFormat.h"
#include "kesto_sdk/formats/KsxReader.h"
#include "kesto_sdk/scene/FileTypes.h"
#include "kesto_sdk/scene/HandleInputs.h"
#include "kesto_sdk/scene/NodeHandles.h"
#include "kesto_sdk/scene/Scene.h"
#include "kesto_sdk/scene/SceneUpgrade.h"

namespace zr::kesto_sdk::impl {

using interfaces::INode;

namespace {

using FilePath = ::zr::Path;  // kesto_sdk::Path is a scene path

// While a file is read the scene records no undo, tells no observer and keeps the names the
// file asks for; all three come back as they were on every way out.
class LoadingScope {
public:
    explicit LoadingScope(Scene& scene)
        : m_scene(scene), m_wasLoading(scene.loading), m_undoWasOn(scene.undoEnabled()) {
        m_scene.loading = true;
        m_scene.disableUndo();
        m_scene.disableEvents();
    }
    ~LoadingScope() {
        m_scene.enableEvents();
        if (m_undoWasOn) m_scene.enableUndo();
        m_scene.loading = m_wasLoading;
    }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;

private:
    Scene& m_scene;
    const bool m_wasLoading;
    const bool m_undoWasOn;
};

// The scene's location while a file is read is the file's own, so that relative paths resolve
// beside it; afterwards it is `after`.
class LocationScope {
public:
    LocationScope(Scene& scene, const String& during, String after) : m_scene(scene), m_after(std::move(after)) {
        m_scene.setLocation(during);
    }
    ~LocationScope() { m_scene.setLocation(m_after); }
    LocationScope(const LocationScope&) = delete;
    LocationScope& operator=(const LocationScope&) = delete;

private:
    Scene& m_scene;
    const String m_after;
};

// Saves the scene's file time, version and comments; when `restore` is set, puts them back as
// it ends, so that what it wraps leaves the header record as it found it.
class FileInfoScope {
public:
    FileInfoScope(Scene& scene, bool restore);
    ~FileInfoScope();
    FileInfoScope(const FileInfoScope&) = delete;
    FileInfoScope& operator=(const FileInfoScope&) = delete;

private:
    Scene& m_scene;
    const bool m_restore;
    const String m_time;
    const uint64_t m_version;
    const StringVector m_comments;
};

FileInfoScope::FileInfoScope(Scene& scene, bool restore)
    : m_scene(scene),
      m_restore(restore),
      m_time(scene.fileTime()),
      m_version(scene.fileVersion()),
      m_comments(scene.fileComments().dup()) {}

FileInfoScope::~FileInfoScope() {
    if (!m_restore) return;
    m_scene.setFileTime(m_time);
    m_scene.setFileVersion(m_version);
    m_scene.clearFileComments();
    for (uint64_t i = 0; i < m_comments.size(); ++i)
        m_scene.addFileComment(m_comments[i]);
}

// The text of `name` on the global node; empty when the node or input is missing.
String globalText(Scene& scene, const char* name) {
    const kesto_sdk::Node global(scene.global(false));
    const kesto_sdk::Input input = global ? inputNamed(global, name) : kesto_sdk::Input();
    return input ? input.asString() : String();
}

void setGlobalText(Scene& scene, const char* name, const String& text) {
    const kesto_sdk::Node global(scene.global(true));
    if (kesto_sdk::Input input = global ? inputNamed(global, name) : kesto_sdk::Input()) input.set(text);
}

// A file may name a current state that the scene cannot select (one saved before such writes
// were refused): it opens on the first state instead of on none.
void settleCurrentState(Scene& scene) {
    const kesto_sdk::Node global(scene.global(false));
    kesto_sdk::Input current = global ? inputNamed(global, "currentState") : kesto_sdk::Input();
    const kesto_sdk::Input states = global ? inputNamed(global, "states") : kesto_sdk::Input();
    if (!current || !states.isArray(AttrType::Node)) return;
    const uint64_t index = current.asUInt(false);
    const uint64_t count = states.inputCount();
    if (stateIndexFits(index, count)) return;
    logWarning("Cannot select state %llu: the scene has %llu states; selecting the first state.",
               static_cast<unsigned long long>(index), static_cast<unsigned long long>(count));
    current.setUInt(0);
}

// Rounds halves away from zero; anything that is not a number becomes 0 (below any minimum).
int64_t roundedPixels(double v) { return std::isfinite(v) ? static_cast<int64_t>(std::llround(std::fmin(std::fmax(v, -1e15), 1e15))) : 0; }

}  // namespace

// ---- File types ----

StringVector Scene::supportedFileTypes() const {
    StringVector all;
    for (const StringVector& list : {sceneExtensions(), usdExtensions(), importExtensions()})
        for (uint64_t i = 0; i < list.size(); ++i) all.push_back(list[i]);
    return all;
}

bool Scene::canRead(String path) const {
    if (!isNativeSceneFile(path) && !isUsdFile(path) && !isAssimpFile(path)) return false;
    return FilePath::isFile(path, true);
}

// ---- Reading ----

INode* Scene::read(String path, bool merge, SceneProgress* progress) {
    LoadingScope loading(*this);
    m_lastReadOk = false;
    const bool shared = findDef("__cli__shared__scene__") != nullptr;

    if (!FilePath::isFile(path, true)) {
        logError("File not found: %s", path.buf());
        return nullptr;
    }
    const bool native = isNativeSceneFile(path);
    const bool zipped = path.endsWith(String(".ksz"), true);
    const bool foreign = isAssimpFile(path) || isUsdFile(path);
    path = FilePath::canonical(path);

    if (foreign) return readForeign(path, merge, progress);
    if (!native) {
        logError("Cannot read unsupported file format: %s", path.buf());
        return nullptr;
    }

    if (zipped) {
        const bool expanded = fs::readKsz(path, [progress](fs::KszProgress report) {
            if (progress) progress->onProgress(report.message, report.fraction);
        });
        if (!expanded) {
            logError("Unable to expand the specified KSZ archive: %s", path.buf());
            return nullptr;
        }
        path = FilePath::changeExt(path, String("ksx"));
        if (!FilePath::isFile(path, true)) {
            logError("The KSZ archive did not contain the expected scene file: %s", path.buf());
            return nullptr;
        }
    }

    LocationScope where(*this, path, merge ? location(false) : path);
    const bool wasEmpty = nodeCount() == 0;
    NodeSet preexisting;
    if (merge) {
        std::lock_guard<std::recursive_mutex> lock(m_nodeMutex);
        for (INode* node : m_nodeList) preexisting.insert(node);
    }

    bool ok = false;
    uint64_t version = 0;
    {
        FileInfoScope header(*this, merge);
        File file;
        if (!file.openReadBinary(path)) {
            logError("Failed to open file in binary mode: %s", path.buf());
            return nullptr;
        }
        if (readKsxMagic(file)) {
            if (!merge) clearNodes(false, StringVector());
            ok = readKsx(this, file, progress);
        } else {
            if (!file.close()) {
                logError("Failed to close file, in order to re-open in text mode: %s", path.buf());
                return nullptr;
            }
            if (!file.openReadText(path)) {
                logError("Failed to re-open file in text mode: %s", path.buf());
                return nullptr;
            }
            // No scene text starts with a zero byte: a zeroed file is a damaged one, not an
            // empty scene (zero bytes would read as blanks).
            if (file.len() > 0 && file.peek() == 0) {
                logError("Cannot read damaged scene file (it starts with zero bytes): %s", path.buf());
                return nullptr;
            }
            if (!merge) clearNodes(false, StringVector());
            ok = readKsa(this, file, progress);
        }
        version = fileVersion();
    }

    upgradeLegacyScene(kesto_sdk::Scene(this), version, preexisting);
    settleCurrentState(*this);
    clampCameraMinimums();
    rebuildNameIndex();

    if (ok && zipped && !shared) {
        resolveInputPaths(true);
        // The extracted scene then refers to the extracted resources.
        if (wasEmpty) write(path, nullptr);
    }
    m_lastReadOk = ok;
    return world(!merge);
}

INode* Scene::readForeign(const String& path, bool merge, SceneProgress* progress) {
    LocationScope where(*this, path, merge ? location(false) : path);
    const String usdzTempDir = globalText(*this, "usdzTempDir");
    if (!merge) {
        clearNodes(false, StringVector());
        setGlobalText(*this, "usdzTempDir", usdzTempDir);
    }
    kesto_sdk::Node root;
    const int status = importFile(path, kesto_sdk::Scene(this), root, progress, merge);
    if (status == 0 && root) root.setDisplayName(FilePath::file(path, false, true));
    rebuildNameIndex();
    m_lastReadOk = status == 0;
    return status == 0 ? root.impl() : nullptr;
}

bool Scene::parse(String text) {
    FileInfoScope header(*this, true);
    bool ok = false;
    if (nodeCount() == 0) {
        const bool wasParsing = parsing;
        parsing = true;
        ok = parseKsa(this, text);
        parsing = wasParsing;
    } else {
        ok = parseKsa(this, text);
    }
    // A text names its current state as a file does, and is settled the same way.
    settleCurrentState(*this);
    m_lastReadOk = ok;
    return ok;
}

// ---- Camera minimums ----

void Scene::clampCameraMinimums() {
    for (const kesto_sdk::Node& camera : nodeHandles(nodes(String("camera"), false))) {
        kesto_sdk::Input resolution = inputNamed(camera, "resolution");
        if (!resolution) continue;
        const math::Vec2 value = resolution.asVec2();
        const int64_t w = roundedPixels(value.x), h = roundedPixels(value.y);
        if (w >= 32 && h >= 32) continue;
        logWarning("Correcting camera '%s' resolution from %d x %d to minimum of 32 x 32.", camera.name().buf(), int(w),
                   int(h));
        resolution.set(math::Vec2{double(w < 32 ? 32 : w), double(h < 32 ? 32 : h)});
    }
    for (const kesto_sdk::Node& sensor : nodeHandles(nodes(String("sensor"), false))) {
        kesto_sdk::Input size = inputNamed(sensor, "size");
        if (!size) continue;
        const math::Vec2 value = size.asVec2();
        const auto atLeast = [](double v) { return v >= 0.001; };  // false for NaN
        if (atLeast(value.x) && atLeast(value.y)) continue;
        logWarning("Correcting sensor '%s' size from %f x %f to minimum of 0.001 x 0.001.", sensor.name().buf(), value.x,
                   value.y);
        size.set(math::Vec2{atLeast(value.x) ? value.x : 0.001, atLeast(value.y) ? value.y : 0.001});
    }
}

}  // namespace zr::kesto_sdk::impl
