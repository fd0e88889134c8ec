#pragma once

#include <map>

#include "UsdTestSupport.h"
#include "core/platform/ScratchDir.h"
#include "usd/compose/LayerSource.h"
#include "usd/stage/Stage.h"

namespace zr::usd::test {

/// Layers written inline and composed from memory (no file is opened): add each layer by
/// name, then compose the stage of one of them.
struct MemoryStage {
    MemoryLayerSource source;
    QuietDiagnostics quiet;

    void add(const std::string& name, const std::string& body) {
        std::string text = "#usda 1.0\n" + body;
        auto layer = Layer::readText(text, String(name.c_str()), quiet.diagnostics);
        EXPECT_NE(layer, nullptr) << name;
        source.add(String(name.c_str()), layer);
    }

    std::shared_ptr<Stage> compose(const std::string& root, const CompositionLimits& limits = {}) {
        std::shared_ptr<Layer> layer;
        Status status = Status::Found;
        String key;
        layer = source.load(String(root.c_str()), String(), quiet.diagnostics, status, key);
        EXPECT_NE(layer, nullptr) << root;
        return Stage::compose(layer, source, quiet.diagnostics, limits);
    }

    const std::vector<std::string>& warnings() const { return quiet.sink.warnings; }
    bool warned(const std::string& part) const {
        for (const std::string& w : quiet.sink.warnings)
            if (w.find(part) != std::string::npos) return true;
        return false;
    }

private:
    using Status = LayerSource::Status;
};

inline Prim at(const std::shared_ptr<Stage>& stage, const char* path) {
    return stage->primAt(Path::parse(String(path)));
}

/// The int attribute `name` of the prim at `path`; -1 when it has no int value.
inline int intOf(const std::shared_ptr<Stage>& stage, const char* path, const char* name,
                 Time time = Time::earliest()) {
    int32_t value = -1;
    if (!at(stage, path).attr(name).get(value, time)) return -1;
    return value;
}

inline std::vector<std::string> namesOf(const std::vector<Prim>& prims) {
    std::vector<std::string> out;
    for (const Prim& p : prims) out.push_back(str(p.name()));
    return out;
}

inline std::vector<std::string> textsOf(const std::vector<Path>& paths) {
    std::vector<std::string> out;
    for (const Path& p : paths) out.push_back(str(p.text()));
    return out;
}

}  // namespace zr::usd::test
