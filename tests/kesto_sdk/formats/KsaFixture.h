#pragma once

// A scene of the built-in node types with the text reader and writer at hand, and the log lines
// they produce.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform/LogCapture.h"
#include "core/values/StringIO.h"
#include "kesto_sdk/BuiltInScene.h"
#include "kesto_sdk/attrs/internal/ValueKinds.h"
#include "kesto_sdk/formats/KsaReader.h"
#include "kesto_sdk/formats/KsaWriter.h"
#include "kesto_sdk/scene/Scene.h"

namespace zr::kesto_sdk::test {

inline impl::Scene* implOf(const Scene& scene) { return static_cast<impl::Scene*>(scene.impl()); }

/// The text without its "# time:" line, which tells when it was written.
inline std::string withoutTime(const std::string& text) {
    const size_t at = text.find("# time: ");
    if (at == std::string::npos) return text;
    const size_t end = text.find('\n', at);
    return text.substr(0, at) + text.substr(end == std::string::npos ? text.size() : end + 1);
}

/// The scene's hash with every node's own hash, name and type: two scenes of the same content
/// give the same number, whatever their nodes take part in.
inline uint64_t contentHash(const Scene& scene) {
    uint64_t h = scene.hash();
    for (const Node& node : scene.nodes(String(), false))
        h = impl::combineHashes(impl::combineHashes(h, node.name().hash()),
                              impl::combineHashes(node.type().hash(), node.hash()));
    return h;
}

inline std::string serialize(const Scene& scene, bool writeDefaults = false) {
    StringIO io;
    impl::serializeKsa(implOf(scene), io, writeDefaults);
    return std::string(io.buf(), io.len());
}

class KsaTest : public BuiltInScene {
protected:
    bool parse(const std::string& text) { return parse(scene, text); }
    static bool parse(Scene& into, const std::string& text) {
        return impl::parseKsa(implOf(into), String(text.data(), text.size()));
    }
    std::string written(bool writeDefaults = false) const { return withoutTime(serialize(scene, writeDefaults)); }
    std::vector<std::string> errors() const { return log.texts(LogType::Error); }
    std::vector<std::string> warnings() const { return log.texts(LogType::Warning); }

    zr::test::ProcessLogCapture log;
};

}  // namespace zr::kesto_sdk::test
