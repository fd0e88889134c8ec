/*
 * Resolves relationship and connection targets against the path of the prim that holds them, and
 * lists a prim's relationships. absoluteTarget strips leading "../" and "./" steps off a relative
 * target, climbing from the anchor, then joins the rest. absoluteTargets applies it to every
 * target of a relationship.
 */
#include "usd/schema/Targets.h"

#include <algorithm>
#include <unordered_set>

#include "usd/Text.h"
#include "usd/compose/Composition.h"
#include "usd/stage/DictionaryOrder.h"

namespace zr::usd {

Path absoluteTarget(const Path& target, const Path& anchor) {
    if (target.empty() || target.isAbsolute()) return target;
    std::string_view rest = view(target.text());
    Path base = anchor;
    // Example: target "../B.x" from anchor "/A/C" climbs to "/A", leaving "B.x", which joins into
    // "/A/B.x". At the root, no separator is inserted.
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
    if (!prim.valid()) return out;
    // Every opinion's properties; the strongest spec of a name says whether it is a relationship.
    std::unordered_set<std::string_view> seen;
    // Sites come strongest first, so the first spec of each name decides; the result is then
    // sorted in dictionary order.
    for (const PrimSite& site : prim.stage()->composition().sitesOf(prim.index()))
        for (const PropertySpec& property : site.primSpec().properties)
            if (seen.insert(view(property.name)).second && property.isRelationship)
                out.push_back(prim.rel(view(property.name)));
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
