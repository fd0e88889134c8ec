#include "usd/schema/MaterialBinding.h"

#include "usd/Diagnostics.h"
#include "usd/Text.h"
#include "usd/schema/SchemaRegistry.h"
#include "usd/schema/Targets.h"

namespace zr::usd {

namespace {

constexpr std::string_view kDirect = "material:binding";
constexpr std::string_view kCollectionPrefix = "material:binding:collection:";
// Collections that include collections: the deepest chain followed.
constexpr int kMaxCollectionDepth = 32;

bool isStrongerThanDescendants(const Rel& rel) {
    const PropertySpec* spec = rel.spec();
    const Value* strength = spec ? spec->metadata.find("bindingStrength") : nullptr;
    if (const Token* token = strength ? strength->get<Token>() : nullptr) return token->text == "strongerThanDescendants";
    // A reader that does not know the field keeps it as text.
    if (spec)
        for (const UnregisteredField& field : spec->unregistered)
            if (field.key == "bindingStrength") return view(field.text).find("strongerThanDescendants") != std::string_view::npos;
    return false;
}

// The Material prim at `path`; invalid when there is none or it is not a Material.
Prim materialAt(const Stage& stage, const Path& path) {
    Prim prim = stage.primAt(path);
    return prim.isA(SchemaType::Material) ? prim : Prim();
}

bool listed(const std::vector<Path>& paths, const Path& path) {
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

bool includes(const Prim& owner, std::string_view name, const Path& path, int depth);

// True when `path` is in the include list, directly, below an included prim (unless
// explicitOnly) or through an included collection.
bool includes(const Prim& owner, std::string_view name, const Path& path, int depth) {
    if (!owner.valid() || depth > kMaxCollectionDepth) return false;
    const String base = String("collection:") + toString(name);
    std::vector<Path> included = absoluteTargets(owner.rel(view(base + ":includes")), owner);
    std::vector<Path> excluded = absoluteTargets(owner.rel(view(base + ":excludes")), owner);
    Token rule{String("expandPrims")};
    owner.attr(view(base + ":expansionRule")).get(rule);
    bool includeRoot = false;
    owner.attr(view(base + ":includeRoot")).get(includeRoot);
    if (rule.text == "explicitOnly") {
        if (listed(excluded, path)) return false;
        if (listed(included, path)) return true;
    } else {
        // The nearest prim of the path's ancestors (itself included) that is listed decides.
        for (Path p = path; !p.empty(); p = p.isRoot() ? Path() : p.parent()) {
            if (listed(excluded, p)) return false;
            if (listed(included, p) || (p.isRoot() && includeRoot)) return true;
        }
    }
    // Included collections bring their members (a member excluded here stays out).
    const Stage& stage = *owner.stage();
    for (const Path& target : included) {
        if (!target.isPropertyPath()) continue;
        std::string_view property = view(target.name());
        if (!property.starts_with("collection:")) continue;
        Prim other = stage.primAt(target.primPath());
        if (includes(other, property.substr(11), path, depth + 1) && !listed(excluded, path)) return true;
    }
    return false;
}

struct Binding {
    Prim material;
    Rel rel;
};

// The collection binding of `owner` for exactly `purpose` ("" for all purposes) that includes
// `path`: the first in property order.
Binding collectionBinding(const Prim& owner, std::string_view purpose, const Path& path) {
    for (const Rel& rel : relationshipsOf(owner)) {
        String relName = rel.name();
        std::string_view name = view(relName);
        if (!name.starts_with(kCollectionPrefix)) continue;
        std::string_view rest = name.substr(kCollectionPrefix.size());
        size_t colon = rest.find(':');
        std::string_view relPurpose = colon == std::string_view::npos ? std::string_view() : rest.substr(0, colon);
        if (relPurpose != purpose) continue;
        std::vector<Path> targets = absoluteTargets(rel, owner);
        if (targets.size() != 2) continue;
        const Path& collection = targets[0];
        if (!collection.isPropertyPath() || !view(collection.name()).starts_with("collection:")) continue;
        Prim material = materialAt(*owner.stage(), targets[1]);
        if (!material.valid()) continue;
        if (includes(owner.stage()->primAt(collection.primPath()), view(collection.name()).substr(11), path, 0))
            return {material, rel};
    }
    return {};
}

// The direct binding of `owner` for exactly `purpose`.
Binding directBinding(const Prim& owner, std::string_view purpose) {
    String name = toString(kDirect);
    if (!purpose.empty()) name = name + ":" + toString(purpose);
    Rel rel = owner.rel(view(name));
    if (!rel.valid()) return {};
    std::vector<Path> targets = absoluteTargets(rel, owner);
    if (targets.size() != 1) return {};
    Prim material = materialAt(*owner.stage(), targets[0]);
    return material.valid() ? Binding{material, rel} : Binding{};
}

// True when some opinion of the prim names a property "material:binding...": a prim without
// one binds nothing, and is passed over without gathering its relationships.
bool mentionsBinding(const Prim& prim) {
    return authorsPropertyNamed(prim, [](std::string_view name) { return name.starts_with(kDirect); });
}

bool hasBindingProperties(const Prim& prim) {
    for (const Rel& rel : relationshipsOf(prim))
        if (view(rel.name()).starts_with(kDirect)) return true;
    return false;
}

}  // namespace

bool collectionIncludes(const Prim& owner, std::string_view name, const Prim& prim) {
    return prim.valid() && includes(owner, name, prim.path(), 0);
}

bool mayBindMaterial(const Prim& prim) {
    for (Prim p = prim; p.valid() && !p.isPseudoRoot(); p = p.parent())
        if (mentionsBinding(p)) return true;
    return false;
}

Prim boundMaterial(const Prim& prim, const String& purpose, bool legacy, Rel* bindingRel) {
    if (bindingRel) *bindingRel = Rel();
    if (!prim.valid() || prim.isPseudoRoot()) return Prim();
    if (!mayBindMaterial(prim)) return Prim();
    std::vector<std::string_view> purposes{view(purpose)};
    if (!purpose.isEmpty()) purposes.push_back({});
    const Path path = prim.path();
    bool warned = false;
    for (std::string_view tried : purposes) {
        Binding winner;
        for (Prim p = prim; p.valid() && !p.isPseudoRoot(); p = p.parent()) {
            if (!mentionsBinding(p)) continue;
            if (!p.hasApi(ApiSchema::MaterialBindingAPI)) {
                if (!legacy) continue;
                if (!warned && hasBindingProperties(p)) {
                    warned = true;
                    Diagnostics::global().warning(String("Found material bindings on prim at path (") +
                                                  p.path().text() +
                                                  ") but MaterialBindingAPI is not applied on the prim");
                }
            }
            // On one prim a collection binding that includes the prim is stronger than the
            // direct binding; an ancestor's binding replaces a nearer one only when it is
            // stronger than descendants.
            for (const Binding& found : {collectionBinding(p, tried, path), directBinding(p, tried)}) {
                if (!found.material.valid()) continue;
                if (!winner.material.valid() || isStrongerThanDescendants(found.rel)) winner = found;
                break;
            }
        }
        if (winner.material.valid()) {
            if (bindingRel) *bindingRel = winner.rel;
            return winner.material;
        }
    }
    return Prim();
}

}  // namespace zr::usd
