#include "usd/schema/Targets.h"

#include <algorithm>

#include "usd/Text.h"
#include "usd/stage/DictionaryOrder.h"

namespace zr::usd {

Path absoluteTarget(const Path& target, const Path& anchor) {
    if (target.empty() || target.isAbsolute()) return target;
    std::string_view rest = view(target.text());
    Path base = anchor;
    while (true) {
        if (rest.starts_with("../")) {
            base = base.parent();
            rest.remove_prefix(3);
        } else if (rest == "..") {
            base = base.parent();
            rest = {};
        } else if (rest.starts_with("./")) {
            rest.remove_prefix(2);
        } else {
            break;
        }
    }
    if (rest.empty()) return base;
    String text = base.text();
    // A property of the anchor itself (".attr") joins without a separator.
    if (rest[0] != '.' && !base.isRoot()) text += "/";
    text += toString(rest);
    return Path::parse(text);
}

std::vector<Rel> relationshipsOf(const Prim& prim) {
    std::vector<Rel> out;
    const PrimSpec* spec = prim.spec();
    if (!spec) return out;
    for (const PropertySpec& property : spec->properties)
        if (property.isRelationship) out.push_back(prim.rel(view(property.name)));
    std::sort(out.begin(), out.end(),
              [](const Rel& a, const Rel& b) { return dictionaryLess(view(a.name()), view(b.name())); });
    return out;
}

std::vector<Path> absoluteTargets(const Rel& rel, const Prim& owner) {
    std::vector<Path> targets;
    rel.targets(targets);
    for (Path& target : targets) target = absoluteTarget(target, owner.path());
    return targets;
}

}  // namespace zr::usd
