/*
 * Resolves the stage's render settings prim from the renderSettingsPrimPath entry of the layer's
 * customLayerData dictionary, accepting the path as a string or a token.
 */
#include "usd/schema/RenderSettings.h"

#include "usd/schema/SchemaRegistry.h"

namespace zr::usd {

Prim stageRenderSettings(const Stage& stage) {
    Value data = stage.layerMetadata("customLayerData");
    const Dictionary* dict = data.get<Dictionary>();
    const Value* entry = dict ? dict->find("renderSettingsPrimPath") : nullptr;
    if (!entry) return Prim();
    String text;
    if (const String* s = entry->get<String>()) text = *s;
    else if (const Token* t = entry->get<Token>()) text = t->text;
    Path path = Path::parse(text);
    // Empty, relative or property paths give an invalid prim without a lookup.
    if (path.empty() || !path.isAbsolute() || !path.isPrimPath()) return Prim();
    Prim prim = stage.primAt(path);
    return prim.isA(SchemaType::RenderSettings) ? prim : Prim();
}

}  // namespace zr::usd
