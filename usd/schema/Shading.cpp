/*
 * Reads shading inputs and outputs by building their namespaced attribute names, and follows an
 * input's connections to their source. connectedSource makes each authored connection absolute
 * against the input's prim and keeps only property paths on prims that exist. It returns the first
 * of these whose name lies in the inputs: or outputs: namespace, with the namespace stripped, and
 * otherwise leaves kind 0.
 */
#include "usd/schema/Shading.h"

#include "usd/Text.h"
#include "usd/schema/Targets.h"

namespace zr::usd {

namespace {

constexpr std::string_view kInputs = "inputs:";
constexpr std::string_view kOutputs = "outputs:";

}  // namespace

Attr shadeInput(const Prim& shader, std::string_view name) {
    return shader.attr(view(String("inputs:") + toString(name)));
}

Attr shadeOutput(const Prim& prim, std::string_view name) {
    return prim.attr(view(String("outputs:") + toString(name)));
}

bool isShadeInput(const Attr& attr) { return attr.valid() && view(attr.name()).starts_with(kInputs); }

ShadeSource connectedSource(const Attr& input) {
    ShadeSource out;
    // Without a stage there is nothing to resolve targets against.
    if (!input.valid() || !input.prim().stage()) return out;
    const Stage& stage = *input.prim().stage();
    for (const Path& authored : input.connections()) {
        Path target = absoluteTarget(authored, input.prim().path());
        if (!target.isPropertyPath()) continue;
        Prim source = stage.primAt(target.primPath());
        if (!source.valid()) continue;
        String name = target.name();
        std::string_view text = view(name);
        if (text.starts_with(kOutputs)) {
            out.kind = 2;
            out.name = toString(text.substr(kOutputs.size()));
        } else if (text.starts_with(kInputs)) {
            out.kind = 1;
            out.name = toString(text.substr(kInputs.size()));
        } else {
            continue;
        }
        out.prim = source;
        return out;
    }
    return out;
}

String shaderId(const Prim& shader) {
    Token id;
    return shader.attr("info:id").get(id) ? id.text : String();
}

}  // namespace zr::usd
