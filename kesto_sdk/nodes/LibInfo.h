#pragma once

// One node library as a scene knows it: the built-in definitions, a definition file (".knd",
// JSON with comments) or a native library (".knl", a shared object exporting its definition
// text and per-type callbacks). Loading reads and checks the "libInfo" header of the definition
// text; a native library's libInit runs once per process and path, its libFree when the last
// library object of that path lets go.

#include <cstdint>
#include <memory>
#include <mutex>

#include <nlohmann/json_fwd.hpp>

#include "core/Api.h"
#include "core/platform/DynamicLibrary.h"
#include "core/values/HashMap.h"
#include "core/values/RefCounted.h"
#include "core/values/String.h"
#include "core/values/Version.h"
#include "kesto_sdk/api/LibInfo.h"
#include "kesto_sdk/nodes/Node.h"

namespace zr::kesto_sdk::impl {

/// The name under which the built-in node definitions load; no file is read for it.
inline constexpr const char* kBuiltInLibName = "kesto_nodes.knd";

/// A node library. Not locked: one thread uses an object at a time; the process-wide load
/// counts it shares with other objects are locked.
class ZR_API LibInfo final : public Counted<interfaces::ILibInfo> {
public:
    /// The callbacks a library exports for one node type (null where it exports none), as a
    /// node type binds them.
    struct TypeProcs {
        uint64_t hash = 0;
        String typeName;
        NodeProcs procs;
    };

    /// An empty, unloaded library holding one reference, which belongs to its creator.
    LibInfo();

    /// Loads the library at `path` ("kesto_nodes.knd" for the built-in definitions), using
    /// `kndText` as its definition text when it is not empty. True when loaded; otherwise
    /// status() says why. Any earlier load is undone first. With `keepDocument`, a successful
    /// load keeps the definition text as it parsed it for takeDocument(), so that the reader of
    /// the definitions that follows does not parse it again.
    bool loadInternal(String path, String kndText, bool keepDocument = false);
    /// The definition text as the load parsed it, handed over once when `text` is that text;
    /// null otherwise, when the load did not keep it, or once it was taken.
    std::unique_ptr<nlohmann::json> takeDocument(const String& text);

#define ZR_OP(Kind, HandleResult, InterfaceResult, name, HandleParams, InterfaceParams, CallArgs, Neutral) \
    InterfaceResult name InterfaceParams override;
#include "kesto_sdk/api/ops/ILibInfo.def"
#undef ZR_OP

    /// Looks up the six callbacks of `typeName` and stores them, replacing an earlier entry.
    /// False (nothing stored) for a library without a native module.
    bool resolveTypeProcs(String typeName);
    /// The stored callbacks of `typeName`; all null when none were resolved for it.
    TypeProcs typeProcs(const String& typeName) const;
    /// The native module: the shared object of a ".knl", the library's own module for the
    /// built-in definitions, null for a ".knd" file or when nothing is loaded.
    HINSTANCE__* module() const { return m_module; }
    /// Undoes the load: releases this object's share of the process-wide load count (libFree
    /// runs when it falls to zero), closes the module and empties every field. Answers what
    /// closing the module answered, false when there was none.
    bool unload();

    /// Live library objects in the process; for leak checks.
    static int64_t liveCount();
    /// The process-wide load count of `libPath`; 0 when the path was never registered. For
    /// tests and diagnostics.
    static int64_t loadCount(const String& libPath);

private:
    ~LibInfo() override;

    bool isBuiltIn() const;
    /// Stores `text` as the status and answers false.
    bool fail(String text);
    /// Reads and checks the libInfo header of `document`, the parsed definition text; false
    /// with the status set.
    bool readHeader(const nlohmann::json& document);
    /// Takes this object's share of the load count, running libInit when it is the first.
    bool registerLoad();

    using LibProc = int (*)();

    bool m_ok = false;
    String m_status;
    String m_name;
    String m_author;
    String m_description;
    String m_url;
    String m_prefix;
    String m_version;
    String m_sdkVersion;
    String m_libPath;
    String m_libHash;
    // The built-in definitions' hash is the program's, computed once per process when asked.
    bool m_hashesProgram = false;
    String m_kndText;
    String m_svgIcon;
    HINSTANCE__* m_module = nullptr;
    LibProc m_libInit = nullptr;
    LibProc m_libFree = nullptr;
    ds::HashMap<String, TypeProcs> m_typeProcs;
    std::unique_ptr<nlohmann::json> m_document;
};

/// The SDK version: 26.4.0.0.
ZR_API const Version& sdkVersion();

/// A count per native library path, guarded by libInitCountsMutex() (not recursive); nothing
/// fills it: LibInfo counts the loads of each library itself (LibInfo::loadCount).
ZR_API ds::HashMap<String, int64_t>& libInitCounts();
ZR_API std::mutex& libInitCountsMutex();

}  // namespace zr::kesto_sdk::impl
