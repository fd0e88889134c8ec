#pragma once

// What the scene's reading, importing and writing share: the file-type tests and the scope
// that keeps the scene's header record across a read.

#include <cstdint>

#include "core/Api.h"
#include "core/values/String.h"
#include "core/values/StringVector.h"

namespace zr::kesto_sdk::impl {

class Scene;

/// True when the path's extension (dot included, any case) is a scene file's: ".ksa", ".ksx",
/// ".ksz".
ZR_API bool isNativeSceneFile(const String& path);
/// True for the USD extensions: ".usd", ".usda", ".usdc", ".usdz", ".abc".
ZR_API bool isUsdFile(const String& path);
/// True for the model files the model importer reads: ".3ds", ".blend", ".dae", ".fbx", ".obj",
/// ".stl".
ZR_API bool isAssimpFile(const String& path);

/// Saves the scene's file time, version and comments; when `restore` is set, puts them back as
/// it ends, so that what it wraps leaves the header record as it found it.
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

}  // namespace zr::kesto_sdk::impl
