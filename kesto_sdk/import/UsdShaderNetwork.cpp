// Shader networks of the USD import: each shader of a material's network becomes a node, found
// or made under the shader prim's node name, and its connected inputs the networks upstream of
// it, translated first. Preview surfaces become material nodes (UsdPreviewSurface.cpp),
// textures and 2D transforms texture and texform nodes (UsdTextures.cpp).

#include <algorithm>

#include "core/platform/Log.h"
#include "kesto_sdk/import/UsdNaming.h"
#include "kesto_sdk/import/UsdImporter.h"
#include "usd/schema/SchemaRegistry.h"
#include "usd/schema/Shading.h"

namespace zr::kesto_sdk::impl {

namespace {

// Networks are outside input: their depth is bounded like the prim walk's.
constexpr size_t kMaxNetworkDepth = 256;

// Marks a shader as being translated for the lifetime of the guard.
class ShaderInProgress {
public:
    ShaderInProgress(std::vector<usd::Prim>& chain, const usd::Prim& shader) : chain_(chain) { chain_.push_back(shader); }
    ~ShaderInProgress() { chain_.pop_back(); }
    ShaderInProgress(const ShaderInProgress&) = delete;
    ShaderInProgress& operator=(const ShaderInProgress&) = delete;

private:
    std::vector<usd::Prim>& chain_;
};

}  // namespace

Node UsdImporter::translateShaderNetwork(const usd::Prim& material, const usd::Prim& nodeGraph, const usd::Prim& shader,
                                      const String& inputName) {
    if (!shader.valid()) return Node(nullptr);
    // A connection back to a shader still being translated would recurse without end.
    if (std::find(shadersBeingTranslated.begin(), shadersBeingTranslated.end(), shader) !=
        shadersBeingTranslated.end()) {
        logWarning("USD: Shader network cycle at %s; the connection is not followed.", shader.path().text().buf());
        return Node(nullptr);
    }
    if (shadersBeingTranslated.size() >= kMaxNetworkDepth) {
        logWarning("USD: Shader networks deeper than %d shaders are not read: %s", int(kMaxNetworkDepth),
                   shader.path().text().buf());
        return Node(nullptr);
    }
    const ShaderInProgress inProgress(shadersBeingTranslated, shader);

    const String nodeName = primPathKey(rootName, shader).toSimpleCID("unnamed");
    const String label = primDisplayName(material);

    // A material is a node graph too, but a connection to one of its inputs asks for the input's
    // value: descending into its children would wire whichever shader comes first.
    if (!nodeGraph.valid() && shader.isA(usd::SchemaType::NodeGraph) && !shader.isA(usd::SchemaType::Material)) {
        for (const usd::Prim& child : shader.children())
            if (Node node = translateShaderNetwork(material, shader, child, inputName)) return node;
    }

    const String id = usd::shaderId(shader);
    if (id == "UsdPreviewSurface") return readPreviewSurface(material, nodeGraph, shader, nodeName, label);
    if (id == "UsdUVTexture") return readUvTexture(material, nodeGraph, shader, inputName, nodeName, label);
    if (id == "UsdTransform2d") return readTransform2d(material, nodeGraph, shader, nodeName, label);
    // Primvar readers and unknown shaders make no node: a texture they feed uses its default UV set.
    return Node(nullptr);
}

}  // namespace zr::kesto_sdk::impl
