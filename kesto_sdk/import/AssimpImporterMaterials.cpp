// The model importer's materials: each Assimp material becomes one "quickMaterial" of three
// presets (glass, metal, plastic) with a colour, roughness and specular level derived from a
// few of its properties, and a diffuse texture file when one can be found. One node per
// material content, shared within an import and, through a tag, across imports into one scene.

#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/platform/FileSystem.h"
#include "core/platform/Log.h"
#include "core/platform/Path.h"
#include "core/values/Hash.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Output.h"
#include "kesto_sdk/import/AssimpValues.h"
#include "kesto_sdk/import/ImportHelpers.h"
#include "kesto_sdk/import/AssimpImporter.h"
#include "kesto_sdk/scene/HandleInputs.h"

namespace zr::kesto_sdk::impl {

namespace {

using FilePath = ::zr::Path;  // kesto_sdk::Path is a scene path

// The material properties the presets read. Each is checked against its own byte length
// before it is read, whatever its declared type, and single-precision values are widened: the
// library's Assimp is built with float reals, so asking for doubles would find nothing.
class MaterialProperties {
public:
    explicit MaterialProperties(const aiMaterial* material) : m_material(material) {}

    // Assimp stores a string property as a 4-byte length, the characters and a terminating zero,
    // so at least 5 bytes are needed. "abc" takes 8 bytes, and its length 3 passes as 3 <= 8 - 5.
    // A length running past the data or reaching MAXLEN is refused, and `out` stays untouched on
    // any failure.
    bool readString(const char* key, unsigned int semantic, String& out) const {
        const aiMaterialProperty* p = find(key, semantic);
        if (!p || p->mType != aiPTI_String || p->mDataLength < 5) return false;
        uint32_t length = 0;
        std::memcpy(&length, p->mData, 4);
        if (length > p->mDataLength - 5 || length >= MAXLEN) return false;
        out = String(p->mData + 4, length);
        return true;
    }

    // The first real of the property, whatever its stored type: float, buffer, double or integer.
    // Returns false and leaves `out` as it was when there is none.
    bool readReal(const char* key, double& out) const {
        double values[1];
        if (readReals(key, values, 1) < 1) return false;
        out = values[0];
        return true;
    }

    // A colour of three or four components; alpha 1 when the file gives three.
    bool readColor(const char* key, math::Rgba& out) const {
        double values[4] = {0.0, 0.0, 0.0, 1.0};
        // Fewer than three components count as no colour, and `out` keeps its caller's default.
        if (readReals(key, values, 4) < 3) return false;
        out = {values[0], values[1], values[2], values[3]};
        return true;
    }

    // Integer and buffer properties give their first 4 bytes as a signed 32-bit value. Any other
    // type falls back to its first real, truncated toward zero, and only when it is finite and
    // below 2147483647 in magnitude.
    bool readInt(const char* key, int64_t& out) const {
        const aiMaterialProperty* p = find(key, 0);
        if (!p || p->mDataLength < 4) return false;
        if (p->mType == aiPTI_Integer || p->mType == aiPTI_Buffer) {
            int32_t v = 0;
            std::memcpy(&v, p->mData, 4);
            out = v;
            return true;
        }
        double v = 0.0;
        if (readReal(key, v) && std::isfinite(v) && std::abs(v) < 2147483647.0) {
            out = static_cast<int64_t>(v);
            return true;
        }
        return false;
    }

private:
    // Returns the first property whose key matches exactly, by length and bytes, with the given
    // semantic, index 0 and non-null data. A longer key that merely starts with `key` does not
    // match.
    const aiMaterialProperty* find(const char* key, unsigned int semantic) const {
        if (!m_material || !m_material->mProperties) return nullptr;
        const size_t keyLength = std::strlen(key);
        for (unsigned int i = 0; i < m_material->mNumProperties; ++i) {
            const aiMaterialProperty* p = m_material->mProperties[i];
            if (!p || !p->mData || p->mSemantic != semantic || p->mIndex != 0) continue;
            if (p->mKey.length == keyLength && std::memcmp(p->mKey.data, key, keyLength) == 0) return p;
        }
        return nullptr;
    }

    // Up to `max` reals of the property; how many were read.
    int readReals(const char* key, double* out, int max) const {
        const aiMaterialProperty* p = find(key, 0);
        if (!p) return 0;
        int n = 0;
        switch (p->mType) {
            case aiPTI_Float:
            case aiPTI_Buffer:
                // Buffers are read as floats. The loop stops before a value would run past
                // mDataLength, so a 12-byte colour asked for 4 gives n = 3 and leaves the caller's
                // alpha in place.
                for (; n < max && (n + 1) * sizeof(float) <= p->mDataLength; ++n) {
                    float v = 0.0f;
                    std::memcpy(&v, p->mData + n * sizeof(float), sizeof v);
                    out[n] = v;
                }
                break;
            case aiPTI_Double:
                for (; n < max && (n + 1) * sizeof(double) <= p->mDataLength; ++n)
                    std::memcpy(&out[n], p->mData + n * sizeof(double), sizeof(double));
                break;
            case aiPTI_Integer:
                for (; n < max && (n + 1) * sizeof(int32_t) <= p->mDataLength; ++n) {
                    int32_t v = 0;
                    std::memcpy(&v, p->mData + n * sizeof(int32_t), sizeof v);
                    out[n] = v;
                }
                break;
            default:
                break;
        }
        return n;
    }

    const aiMaterial* m_material;
};

double clamp01(double x) { return std::min(std::max(x, 0.0), 1.0); }

// Each component clamped to [0, 1] (values on a 0-255 scale saturate), alpha 1.
math::Rgba clampColor(double r, double g, double b) { return {clamp01(r), clamp01(g), clamp01(b), 1.0}; }

bool isDefaultMaterialName(const String& label) {
    // Assimp names the material it adds to files without one AI_DEFAULT_MATERIAL_NAME; older
    // versions used the lower-case form.
    return label.compareNoCase(AI_DEFAULT_MATERIAL_NAME) == 0 || label.compareNoCase("ai_defaultmaterial") == 0;
}

}  // namespace

// Combines the name, the property count and the raw data bytes of each non-empty property, in
// property order. Property keys are not hashed apart from those bytes. The same content therefore
// gives the same text in every import, which makes the node id repeatable.
String AssimpImporter::materialContentHash(const aiMaterial* material, const String& name) {
    uint64_t h = combineHash(0, name.hash());
    h = combineHash(h, String::format(material->mNumProperties, String::Dec).hash());
    for (unsigned int i = 0; material->mProperties && i < material->mNumProperties; ++i) {
        const aiMaterialProperty* p = material->mProperties[i];
        if (p && p->mData && p->mDataLength != 0) h = combineHash(h, zr::hash(p->mData, p->mDataLength));
    }
    return hashText(h);
}

// Returns a null Node when no tag matches.
Node AssimpImporter::findMaterialNode(const String& name) {
    // The tags of the scene's material nodes, gathered once; the importer adds its own.
    if (!m_taggedMaterialsRead) {
        m_taggedMaterialsRead = true;
        // Each scene material whose "name" input carries an "aiName" string meta is keyed by that
        // text. emplace keeps the first node when two carry the same tag.
        for (const Node& node : m_scene.nodes(String("material"), false)) {
            Input tag = inputNamed(node, "name");
            if (!tag) continue;
            const Input meta = tag.meta(String(), AttrType::Null);
            if (!meta.hasInput("aiName", AttrType::String)) continue;
            m_taggedMaterials.emplace(meta["aiName"].asString(false).buf(), node);
        }
    }
    const auto found = m_taggedMaterials.find(name.buf());
    return found == m_taggedMaterials.end() ? Node() : found->second;
}

// Steps run in order: the per-import cache by material pointer, then the default-material check,
// then the scene tag, and only then a new or reused quickMaterial.
Node AssimpImporter::importMaterial(const aiMesh* mesh) {
    if (!m_ai || !mesh || !m_ai->mMaterials || mesh->mMaterialIndex >= m_ai->mNumMaterials) return Node();
    const aiMaterial* material = m_ai->mMaterials[mesh->mMaterialIndex];
    if (!material) return Node();
    const MaterialProperties properties(material);
    String name;
    properties.readString("?mat.name", 0, name);
    // Several meshes sharing one aiMaterial get the one node made for its first mesh.
    const auto known = m_materialNodes.find(material);
    if (known != m_materialNodes.end()) return known->second;

    const String label = name.isEmpty() ? String("aiMaterial") : name;
    // Built from the content hash rather than the label, so another import of the same material
    // yields the same id and findMaterialNode returns its node.
    const String nodeId = nodeName(m_shortId, materialContentHash(material, name), "aiMaterial");
    // Assimp's default material yields no node, and the instance pass then sets no material. This
    // result is not cached, so it is checked again for each mesh.
    if (isDefaultMaterialName(label)) return Node();
    if (const Node earlier = findMaterialNode(nodeId)) return earlier;

    // These defaults apply when a property is absent. With shading model 2, the metal preset needs
    // the file to give 3 explicitly.
    math::Rgba diffuse{0.0, 0.0, 0.0, 0.0};
    math::Rgba specular{0.0, 0.0, 0.0, 0.0};
    double opacity = 1.0;
    double shininess = 0.0;
    int64_t shadingModel = 2;
    properties.readColor("$clr.diffuse", diffuse);
    const bool hasSpecularColor = properties.readColor("$clr.specular", specular);
    const bool hasOpacity = properties.readReal("$mat.opacity", opacity);
    const bool hasShininessValue = properties.readReal("$mat.shininess", shininess);
    properties.readInt("$mat.shadingm", shadingModel);
    String textureFile;
    const bool hasTextureFile = properties.readString("$tex.file", aiTextureType_DIFFUSE, textureFile);

    // Opacity 0.5 makes glass, while 1.2 clamps to 1 and does not.
    const bool transparent = hasOpacity && clamp01(opacity) < 1.0;
    // The mean specular component, for example (0.6, 0.3, 0.0) gives 0.3. Values at or below 0.01
    // count as no specular.
    const double a = hasSpecularColor ? clamp01((specular.r + specular.g + specular.b) * 0.3333333333333333) : 0.0;
    const bool hasSpecular = hasSpecularColor && a > 0.01;
    const double s = hasShininessValue ? shininess : 0.0;
    const bool hasShininess = hasShininessValue && s > 0.01;

    FilePath texture;
    bool hasTexture = false;
    // A missing texture only drops the texture; the material is still built.
    if (hasTextureFile) {
        texture = FilePath(textureFile, true);
        // A path that is not a file as given goes to fs::resolvePath with the model directory and
        // its textures, ../textures and res folders.
        if (!texture.isFile())
            texture = FilePath(fs::resolvePath(texture.normalized(),
                                               StringVector{m_dir, FilePath::join(m_dir, "textures"),
                                                            FilePath::join(m_dir, "../textures"),
                                                            FilePath::join(m_dir, "res")},
                                               StringVector()),
                               true);
        texture = FilePath(texture.canonical(), true);
        hasTexture = texture.isFile();
        if (!hasTexture) logWarning("Failed to find texture: %s", textureFile.buf());
    }

    bool found = false;
    Node node = findOrCreateNode(m_scene, found, "quickMaterial", nodeId, label);
    // Tolerance is tight, so the metal preset needs the diffuse to be white to within rounding.
    auto isOne = [](double x) { return std::abs(x - 1.0) <= 1e-12; };
    // Transparency takes precedence over all other properties: glass gets no colour or roughness
    // from the file.
    if (transparent) {
        inputNamed(node, "type") = "archGlass";
        inputNamed(node, "transmittance") = math::Rgba{1.0, 1.0, 1.0, 1.0};
        inputNamed(node, "ior") = 1.51;
    } else if (hasShininess && hasSpecular && !hasTexture && isOne(diffuse.r) && isOne(diffuse.g) &&
               isOne(diffuse.b) && shadingModel == 3) {
        inputNamed(node, "type") = "metal";
        inputNamed(node, "color") = clampColor(diffuse.r, diffuse.g, diffuse.b);
        // For s = 50 and a = 0.5: 2 / (25 + 2) = 0.074, whose square root gives a roughness of
        // 27.2.
        inputNamed(node, "roughness") = clamp01(std::sqrt(2.0 / (s * a + 2.0))) * 100.0;
    } else {
        // With neither shininess nor specular, x = 1/3, so roughness is sqrt(2/3) * 100 = 81.6 and
        // specularity is 0.5.
        const double shine = hasShininess ? s : 1.0;
        const double x = hasSpecular ? 1.0 / (shine * a + 2.0) : 1.0 / (shine + 2.0);
        inputNamed(node, "type") = "plastic";
        inputNamed(node, "color") = clampColor(diffuse.r, diffuse.g, diffuse.b);
        inputNamed(node, "roughness") = clamp01(std::sqrt(2.0 * x)) * 100.0;
        inputNamed(node, "specularity") = clamp01(hasSpecular ? a : 0.5);
        if (hasTexture) {
            bool textureFound = false;
            // The texture node's id derives from the material node's name, so a reused material
            // reuses its texture node.
            Node file = findOrCreateNode(m_scene, textureFound, "fileTexture", node.name() + "_file", String());
            file.setPath(texture.dir(), texture.file(false), texture.ext(true));
            inputNamed(node, "color") |= outputNamed(file, "outColor");
        }
    }

    // The tag by which later imports into this scene find the node again.
    Input meta = inputNamed(node, "name").meta(String(), AttrType::Null);
    // Without a meta input the node gets no tag, and only this import's pointer cache finds it
    // again.
    if (meta) {
        Input tag = meta.hasInput("aiName", AttrType::String) ? meta["aiName"] : meta.createInput("aiName", AttrType::String);
        tag = node.name();
        // Keyed by the node's name, which findMaterialNode matches against node ids in later calls
        // of this import as well.
        m_taggedMaterials.emplace(node.name().buf(), node);
    }
    // Only reached for newly built materials; tag hits at the lookup above are not cached by
    // pointer.
    m_materialNodes[material] = node;
    return node;
}

}  // namespace zr::kesto_sdk::impl
