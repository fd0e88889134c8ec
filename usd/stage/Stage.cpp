#include "usd/stage/Stage.h"

#include <algorithm>
#include <set>

#include "usd/Diagnostics.h"
#include "usd/Text.h"
#include "usd/schema/SchemaRegistry.h"
#include "usd/stage/DictionaryOrder.h"

namespace zr::usd {

namespace {

// The deepest chain of relationships forwardedTargets follows.
constexpr int kMaxForwarding = 64;

// `names` (in their order) with `order` applied as `reorder` statements do.
template <class Item, class NameOf>
void applyOrder(std::vector<Item>& items, const std::vector<String>& order, NameOf nameOf) {
    if (order.empty()) return;
    ListOp<String> op;
    op.set(ListOpKind::Reorder, order);
    std::vector<String> names;
    for (const Item& item : items) names.push_back(nameOf(item));
    std::vector<String> sorted = op.appliedTo(names);
    std::vector<Item> out;
    for (const String& name : sorted)
        for (const Item& item : items)
            if (nameOf(item) == name) {
                out.push_back(item);
                break;
            }
    items = std::move(out);
}

}  // namespace

// ---- Prim -------------------------------------------------------------------------------

const PrimSpec* Prim::spec() const { return valid() ? &stage_->rootLayer().prims()[index_] : nullptr; }

bool Prim::defined() const { return valid() && (isPseudoRoot() || spec()->specifier != Specifier::Over); }
bool Prim::abstract() const { return valid() && spec()->specifier == Specifier::Class; }
bool Prim::active() const {
    if (!valid()) return false;
    const Value* value = spec()->metadata.find("active");
    return !value || !value->get<bool>() || *value->get<bool>();
}
bool Prim::loaded() const { return valid() && (isPseudoRoot() || stage_->loadedAll()); }
String Prim::name() const { return valid() ? spec()->name : String(); }
Path Prim::path() const { return valid() ? spec()->path : Path(); }
String Prim::typeName() const { return valid() ? spec()->typeName : String(); }
Prim Prim::parent() const { return valid() && !isPseudoRoot() ? Prim(stage_, spec()->parent) : Prim(); }

std::vector<Prim> Prim::allChildren() const {
    std::vector<Prim> out;
    if (!valid()) return out;
    for (uint32_t child : spec()->children) out.push_back(Prim(stage_, child));
    applyOrder(out, spec()->nameChildrenOrder, [](const Prim& p) { return p.name(); });
    return out;
}

std::vector<Prim> Prim::children() const {
    std::vector<Prim> out = allChildren();
    std::erase_if(out, [](const Prim& p) { return !p.active() || !p.loaded() || !p.defined() || p.abstract(); });
    return out;
}

std::vector<Attr> Prim::attributes() const {
    std::vector<Attr> out;
    if (!valid()) return out;
    for (const PropertySpec& property : spec()->properties)
        if (!property.isRelationship) out.push_back(Attr(*this, &property, schemaAttributeOf(*this, view(property.name))));
    // The schemas' attributes belong to the prim whether authored or not.
    for (const SchemaAttribute* builtin : schemaAttributesOf(*this))
        if (!spec()->property(view(builtin->name))) out.push_back(Attr(*this, nullptr, builtin));
    std::sort(out.begin(), out.end(),
              [](const Attr& a, const Attr& b) { return dictionaryLess(view(a.name()), view(b.name())); });
    applyOrder(out, spec()->propertyOrder, [](const Attr& a) { return a.name(); });
    return out;
}

Attr Prim::attr(std::string_view name) const {
    const PropertySpec* property = valid() ? spec()->property(name) : nullptr;
    if (property && property->isRelationship) return Attr();
    const SchemaAttribute* builtin = valid() ? schemaAttributeOf(*this, name) : nullptr;
    return property || builtin ? Attr(*this, property, builtin) : Attr();
}

Rel Prim::rel(std::string_view name) const {
    const PropertySpec* property = valid() ? spec()->property(name) : nullptr;
    return property && property->isRelationship ? Rel(*this, property) : Rel();
}

Value Prim::metadata(std::string_view key) const {
    const Value* value = valid() ? spec()->metadata.find(key) : nullptr;
    return value ? *value : Value();
}

Value Prim::customData(std::string_view keyPath) const {
    Value current = metadata("customData");
    while (!keyPath.empty()) {
        const Dictionary* dict = current.get<Dictionary>();
        if (!dict) return Value();
        size_t colon = keyPath.find(':');
        const Value* next = dict->find(keyPath.substr(0, colon));
        // A key may hold ':' itself ("Blender:generated"): the whole rest is tried first.
        if (const Value* whole = dict->find(keyPath)) return *whole;
        if (!next || colon == std::string_view::npos) return next ? *next : Value();
        current = *next;
        keyPath.remove_prefix(colon + 1);
    }
    return current;
}

// ---- Attr -------------------------------------------------------------------------------

String Attr::name() const { return !valid() ? String() : property_ ? property_->name : schema_->name; }
String Attr::typeName() const { return !valid() ? String() : property_ ? property_->typeName : schema_->typeName; }

String Attr::interpolation() const {
    const Value* value = valid() && property_ ? property_->metadata.find("interpolation") : nullptr;
    const Token* token = value ? value->get<Token>() : nullptr;
    return token ? token->text : schema_ ? schema_->interpolation : String();
}

bool Attr::authored() const {
    if (!valid()) return false;
    PropertySite site{property_, {}};
    return isAuthored(std::span<const PropertySite>(&site, 1));
}

bool Attr::hasValue() const { return !value(Time::earliest()).isEmpty(); }

Value Attr::value(Time time) const {
    if (!valid()) return Value();
    PropertySite site{property_, {}};
    Value value = resolveValue(std::span<const PropertySite>(&site, 1), time, schema_ ? &schema_->fallback : nullptr);
    // Asset paths are answered with where they resolve, anchored at the authoring layer.
    const String& anchor = prim_.stage_->rootLayer().identifier();
    AssetResolver& resolver = prim_.stage_->resolver();
    if (const AssetPath* asset = value.get<AssetPath>()) {
        AssetPath resolved = *asset;
        resolved.resolved = resolver.resolve(asset->authored, anchor);
        return Value(resolved, value.role());
    }
    if (const Array<AssetPath>* assets = value.get<Array<AssetPath>>()) {
        std::vector<AssetPath> items = assets->toVector();
        for (AssetPath& item : items) item.resolved = resolver.resolve(item.authored, anchor);
        return Value(Array<AssetPath>(std::move(items)), value.role());
    }
    return value;
}

std::vector<Path> Attr::connections() const {
    return valid() && property_ ? property_->connections.appliedTo({}) : std::vector<Path>();
}

// ---- Rel --------------------------------------------------------------------------------

String Rel::name() const { return valid() ? property_->name : String(); }

bool Rel::targets(std::vector<Path>& out) const {
    out.clear();
    if (!valid()) return false;
    out = property_->targets.appliedTo({});
    return true;
}

bool Rel::forwardedTargets(std::vector<Path>& out) const {
    out.clear();
    if (!valid()) return false;
    std::set<const PropertySpec*> seen{property_};
    std::vector<std::pair<Path, int>> pending;
    std::vector<Path> direct;
    targets(direct);
    for (auto it = direct.rbegin(); it != direct.rend(); ++it) pending.emplace_back(*it, 0);
    const Stage& stage = *prim_.stage_;
    while (!pending.empty()) {
        auto [path, depth] = pending.back();
        pending.pop_back();
        Rel next;
        if (path.isPropertyPath()) next = stage.primAt(path.primPath()).rel(view(path.name()));
        if (!next.valid()) {
            if (std::find(out.begin(), out.end(), path) == out.end()) out.push_back(path);
            continue;
        }
        if (depth >= kMaxForwarding || !seen.insert(next.property_).second) continue;
        std::vector<Path> more;
        next.targets(more);
        for (auto it = more.rbegin(); it != more.rend(); ++it) pending.emplace_back(*it, depth + 1);
    }
    return true;
}

// ---- Stage ------------------------------------------------------------------------------

std::shared_ptr<Stage> Stage::open(const String& path, Diagnostics& diagnostics) {
    std::shared_ptr<Layer> layer = Layer::open(path, diagnostics);
    return layer ? fromLayer(std::move(layer)) : nullptr;
}

std::shared_ptr<Stage> Stage::fromLayer(std::shared_ptr<Layer> root) {
    if (!root) return nullptr;
    auto stage = std::make_shared<Stage>();
    stage->root_ = std::move(root);
    return stage;
}

Prim Stage::primAt(const Path& path) const {
    if (path.empty() || !path.isPrimPath() || path.isVariantSelectionPath()) return Prim();
    int64_t index = root_->find(path);
    return index < 0 ? Prim() : Prim(this, uint32_t(index));
}

Prim Stage::defaultPrim() const {
    String name = root_->defaultPrim();
    if (name.isEmpty() || !Path::isValidPrimName(view(name))) return Prim();
    return primAt(Path::root().child(name));
}

Value Stage::layerMetadata(std::string_view key) const {
    const Value* value = root_->metadata.find(key);
    return value ? *value : Value();
}

String Stage::upAxis() const {
    const Value* value = root_->metadata.find("upAxis");
    const Token* token = value ? value->get<Token>() : nullptr;
    return token ? token->text : String("Y");
}

double Stage::metersPerUnit() const {
    const Value* value = root_->metadata.find("metersPerUnit");
    const double* number = value ? value->get<double>() : nullptr;
    return number ? *number : 0.01;
}

String resolvedAssetPath(const Value& asset) {
    const AssetPath* path = asset.get<AssetPath>();
    return path ? path->resolved : String();
}

}  // namespace zr::usd
