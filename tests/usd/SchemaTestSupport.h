#pragma once

#include <array>

#include "UsdTestSupport.h"
#include "usd/schema/Schema.h"
#include "usd/stage/Stage.h"

namespace zr::usd::test {

/// The stage of a snippet (see readLayer); fails the test when it does not read.
inline std::shared_ptr<Stage> snippetStage(const std::string& body) {
    auto layer = readLayer(body);
    EXPECT_NE(layer, nullptr) << body;
    return layer ? Stage::fromLayer(layer) : nullptr;
}

inline Prim primOf(const std::shared_ptr<Stage>& stage, const char* path) {
    return stage ? stage->primAt(Path::parse(String(path))) : Prim();
}

/// Records what the layer posts to the process-wide manager while it lives (quietly).
struct GlobalDiagnostics {
    RecordingSink sink;
    bool wasQuiet;
    GlobalDiagnostics() : wasQuiet(Diagnostics::global().quiet()) {
        Diagnostics::global().setQuiet(true);
        Diagnostics::global().addSink(&sink);
    }
    ~GlobalDiagnostics() {
        Diagnostics::global().removeSink(&sink);
        Diagnostics::global().setQuiet(wasQuiet);
    }
};

/// The point `p` (row vector) moved by `m`.
inline std::array<double, 3> pointThrough(const Mat4& m, std::array<double, 3> p) {
    std::array<double, 3> out;
    for (int c = 0; c < 3; ++c) out[c] = p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + m[3][c];
    return out;
}

inline Value tok(const char* text) { return Value(Token{String(text)}); }

}  // namespace zr::usd::test
