#include "kesto_sdk/import/UsdStageQueries.h"

#include <unordered_map>

#include "usd/Text.h"

namespace zr::kesto_sdk::impl {

namespace {

// Each typed schema with the base it derives from ("" at the top of the table's chains).
const std::unordered_map<std::string_view, std::string_view>& schemaBases() {
    static const std::unordered_map<std::string_view, std::string_view> bases{
        {"Xformable", "Imageable"}, {"Boundable", "Xformable"}, {"Gprim", "Boundable"},
        {"Xform", "Xformable"}, {"Scope", "Imageable"}, {"Camera", "Xformable"},
        {"PointBased", "Gprim"}, {"Mesh", "PointBased"}, {"Points", "PointBased"}, {"Curves", "PointBased"},
        {"BasisCurves", "Curves"}, {"NurbsCurves", "Curves"}, {"HermiteCurves", "Curves"},
        {"NurbsPatch", "PointBased"}, {"TetMesh", "PointBased"},
        {"Sphere", "Gprim"}, {"Cube", "Gprim"}, {"Cylinder", "Gprim"}, {"Cylinder_1", "Gprim"},
        {"Capsule", "Gprim"}, {"Capsule_1", "Gprim"}, {"Cone", "Gprim"}, {"Plane", "Gprim"},
        {"PointInstancer", "Boundable"}, {"Volume", "Gprim"},
        {"BoundableLightBase", "Boundable"}, {"NonboundableLightBase", "Xformable"},
        {"SphereLight", "BoundableLightBase"}, {"DiskLight", "BoundableLightBase"},
        {"RectLight", "BoundableLightBase"}, {"CylinderLight", "BoundableLightBase"},
        {"PortalLight", "BoundableLightBase"}, {"DistantLight", "NonboundableLightBase"},
        {"DomeLight", "NonboundableLightBase"}, {"DomeLight_1", "NonboundableLightBase"},
        {"GeometryLight", "NonboundableLightBase"},
        {"NodeGraph", "Typed"}, {"Material", "NodeGraph"}, {"Shader", "Typed"}, {"GeomSubset", "Typed"},
        {"RenderSettingsBase", "Typed"}, {"RenderSettings", "RenderSettingsBase"},
        {"RenderProduct", "RenderSettingsBase"}, {"RenderVar", "Typed"},
    };
    return bases;
}

String withoutNamespace(const String& name, int32_t& kind) {
    kind = 0;
    if (name.startsWith("outputs:")) {
        kind = 2;
        return name.substring(8);
    }
    if (name.startsWith("inputs:")) {
        kind = 1;
        return name.substring(7);
    }
    return name;
}

}  // namespace

bool primIsA(const usd::Prim& prim, std::string_view schema) {
    if (!prim.valid()) return false;
    const String type = prim.typeName();
    std::string_view current = usd::view(type);
    const auto& bases = schemaBases();
    for (int depth = 0; !current.empty() && depth < 16; ++depth) {
        if (current == schema) return true;
        const auto found = bases.find(current);
        if (found == bases.end()) return false;
        current = found->second;
    }
    return false;
}

usd::Prim primAtPath(const usd::Prim& anyPrim, const usd::Path& path) {
    if (!anyPrim.valid() || path.empty() || !path.isAbsolute()) return usd::Prim();
    usd::Prim prim = anyPrim;
    for (int guard = 0; !prim.isPseudoRoot() && guard < 4096; ++guard) prim = prim.parent();
    if (!prim.isPseudoRoot()) return usd::Prim();
    const usd::Path clean = path.primPath().stripVariantSelections();
    for (const String& piece : clean.text().split('/', true)) {
        usd::Prim next;
        for (const usd::Prim& child : prim.allChildren()) {
            if (child.name() == piece) {
                next = child;
                break;
            }
        }
        if (!next.valid()) return usd::Prim();
        prim = next;
    }
    return prim;
}

ShadeSourceInfo shadeSourceOf(const usd::Attr& input) {
    ShadeSourceInfo info;
    if (!input.valid()) return info;
    for (const usd::Path& target : input.connections()) {
        if (!target.isPropertyPath()) continue;
        const usd::Prim source = primAtPath(input.prim(), target.primPath());
        if (!source.valid()) continue;
        int32_t kind = 0;
        const String name = withoutNamespace(target.name(), kind);
        if (kind == 0) continue;
        info.prim = source;
        info.name = name;
        info.kind = kind;
        return info;
    }
    return info;
}

std::vector<usd::Prim> stagePrototypes(const usd::Stage&) { return {}; }

usd::Prim prototypeOf(const usd::Prim&) { return usd::Prim(); }

usd::Prim stageRenderSettings(const usd::Stage& stage) {
    const usd::Value data = stage.layerMetadata("customLayerData");
    const usd::Dictionary* dictionary = data.get<usd::Dictionary>();
    if (!dictionary) return usd::Prim();
    const usd::Value* entry = dictionary->find("renderSettingsPrimPath");
    if (!entry) return usd::Prim();
    String text;
    if (const String* s = entry->get<String>()) text = *s;
    else if (const usd::Token* t = entry->get<usd::Token>()) text = t->text;
    const usd::Path path = usd::Path::parse(text);
    if (path.empty() || !path.isPrimPath()) return usd::Prim();
    return stage.primAt(path);
}

std::vector<String> materialBindingPurposesOf(const usd::Prim& settings, usd::Time time) {
    usd::Array<usd::Token> tokens;
    const usd::Attr attr = settings.attr("materialBindingPurposes");
    if (!attr.valid() || !attr.get(tokens, time)) return {String("full"), String()};
    std::vector<String> purposes;
    for (const usd::Token& token : tokens) purposes.push_back(token.text);
    return purposes;
}

}  // namespace zr::kesto_sdk::impl
