// The stage's render settings: the material binding purposes tried by the walk and the mesh
// reader, the render products and the path keys of the render camera.

#include "kesto_sdk/import/UsdNaming.h"
#include "kesto_sdk/import/UsdImporter.h"
#include "kesto_sdk/import/UsdValues.h"
#include "usd/schema/RenderSettings.h"

namespace zr::kesto_sdk::impl {

void UsdImporter::readRenderSettings() {
    materialBindingPurposes.clear();
    renderProducts.clear();
    renderCameraKeys.clear();
    renderSettings = stage ? usd::stageRenderSettings(*stage) : usd::Prim();
    if (!renderSettings.valid()) {
        materialBindingPurposes = StringVector{String("full"), String("preview"), String()};
        return;
    }
    const usd::Array<usd::Token> purposes =
        attrValueOr(renderSettings.attr("materialBindingPurposes"), timeCode, usd::Array<usd::Token>());
    for (const usd::Token& purpose : purposes) materialBindingPurposes.push_back(purpose.text);
    if (materialBindingPurposes.empty()) {
        materialBindingPurposes.push_back("preview");
        materialBindingPurposes.push_back("full");
    }
    if (!materialBindingPurposes.back().isEmpty()) materialBindingPurposes.push_back(String());

    std::vector<usd::Path> targets;
    const usd::Rel products = renderSettings.rel("products");
    if (products.valid() && products.targets(targets)) {
        for (const usd::Path& target : targets) {
            const usd::Prim product = stage->primAt(target);
            if (product.valid()) renderProducts.push_back(product);
        }
    }
    if (renderProducts.empty()) return;
    // Only the first product's camera is the render camera.
    const usd::Rel camera = renderProducts.front().rel("camera");
    targets.clear();
    if (!camera.valid() || !camera.targets(targets)) return;
    for (const usd::Path& target : targets) {
        const String key = primPathKey(rootName, target);
        if (!key.isEmpty()) renderCameraKeys.push_back(key);
    }
}

}  // namespace zr::kesto_sdk::impl
