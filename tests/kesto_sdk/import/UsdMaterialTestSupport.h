#pragma once

// What the material tests share: material prims with one preview surface written as text, and
// short reads of the material nodes' member inputs and of what feeds them.

#include <string>

#include "tests/kesto_sdk/import/UsdPrimTestSupport.h"

namespace zr::kesto_sdk::test {

/// A material prim `name` (below the prim at `parent`) whose preview surface "S" holds `surface`
/// (attribute lines), with `extra` (further shaders) beside it.
inline std::string materialPrim(const std::string& name, const std::string& surface, const std::string& extra = "",
                                const std::string& parent = "") {
    return "def Material \"" + name + "\" {\n    token outputs:surface.connect = <" + parent + "/" + name +
           "/S.outputs:surface>\n    def Shader \"S\" {\n        uniform token info:id = \"UsdPreviewSurface\"\n" +
           surface + "\n        token outputs:surface\n    }\n" + extra + "}\n";
}

/// A texture shader `name` reading `file`, with the usual outputs.
inline std::string textureShader(const std::string& name, const std::string& file) {
    return "    def Shader \"" + name + "\" {\n        uniform token info:id = \"UsdUVTexture\"\n" +
           "        asset inputs:file = @" + file + "@\n" +
           "        float outputs:r\n        float outputs:g\n        float outputs:b\n        float outputs:a\n"
           "        float3 outputs:rgb\n        float3 outputs:normal\n    }\n";
}

class UsdMaterialTest : public UsdPrimTest {
protected:
    /// The member input at `path` ("base.color") of `node`; null when it has none.
    static Input at(const Node& node, const char* path) { return node.findInput(String(path)); }
    static double real(const Node& node, const char* path) { return at(node, path).asReal(false); }
    static std::string text(const Node& node, const char* path) { return at(node, path).asString(false).buf(); }
    /// "<node>.<output>" of what feeds the input at `path`; empty when it is not connected.
    static std::string feed(const Node& node, const char* path) {
        const Input input = at(node, path);
        const Output output = input ? input.output() : Output();
        if (!output) return std::string();
        return std::string((output.node().name() + String(".") + output.name()).buf());
    }
    /// The name of the node made for the shader prim at `primPath`.
    std::string nameOf(const std::string& primPath) {
        return std::string((result.name() + String(primPath.c_str())).toSimpleCID("unnamed").buf());
    }
};

}  // namespace zr::kesto_sdk::test
