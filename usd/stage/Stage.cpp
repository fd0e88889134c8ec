/*
 * Prim, Attr and Rel are light handles: a stage, a prim index and, for properties, a spec. They
 * answer queries by reading the stage's composition, whose sites for a prim run strongest first.
 * Values and plain metadata take the strongest opinion. Dictionaries merge key by key. Path list
 * edits are mapped into the stage's namespace and applied from the weakest site to the strongest.
 * The stage factories compose a root layer, and the stage also answers root-layer metadata with
 * fallbacks.
 */
#include "usd/stage/Stage.h"

#include <algorithm>
#include <set>

#include "usd/Diagnostics.h"
#include "usd/Text.h"
#include "usd/compose/LayerSource.h"
#include "usd/stage/DictionaryOrder.h"
#include "usd/stage/SchemaAttribute.h"

namespace zr::usd {

namespace {

// The deepest chain of relationships forwardedTargets follows.
constexpr int kMaxForwarding = 64;

// `strong` over `weak`, key by key; dictionaries under one key merge the same way.
Dictionary mergeDictionaries(const Dictionary& strong, const Dictionary& weak) {
    // Starting from the weak copy keeps the keys only the weak side has. Each strong key then
    // overwrites its entry, unless both sides hold dictionaries, which merge recursively. Strong
    // {a:1, d:{x:1}} over weak {a:2, b:3, d:{y:2}} gives {a:1, b:3, d:{x:1, y:2}}.
    Dictionary out = weak;
    for (const auto& [key, value] : strong.entries()) {
        const Value* under = weak.find(key);
        const Dictionary* strongDict = value.get<Dictionary>();
        const Dictionary* weakDict = under ? under->get<Dictionary>() : nullptr;
        out.set(key, strongDict && weakDict ? Value(mergeDictionaries(*strongDict, *weakDict)) : value);
    }
    return out;
}

// A list edit of paths with every path mapped into the stage's namespace (paths that do not
// map are dropped).
ListOp<Path> mapped(const ListOp<Path>& op, const Composition& c, uint32_t prim, const PrimSite& site) {
    // Each list of the edit is mapped on its own. A path whose mapping is empty is dropped, so a
    // deletion that does not map removes nothing.
    auto map = [&](const std::vector<Path>& in) {
        std::vector<Path> out;
        for (const Path& path : in) {
            Path to = c.mapToStage(prim, site, path);
            if (!to.empty()) out.push_back(std::move(to));
        }
        return out;
    };
    ListOp<Path> out;
    // isExplicit is carried over so that an explicit edit still replaces what weaker sites built.
    out.isExplicit = op.isExplicit;
    out.explicitItems = map(op.explicitItems);
    out.added = map(op.added);
    out.prepended = map(op.prepended);
    out.appended = map(op.appended);
    out.deleted = map(op.deleted);
    out.ordered = map(op.ordered);
    return out;
}

// The paths a property's list edits (`field`) compose to across the prim's sites, weakest
// first, in the stage's namespace.
std::vector<Path> composePaths(const Prim& prim, const Composition& c, const String& name,
                               ListOp<Path> PropertySpec::*field) {
    std::vector<Path> list;
    std::span<const PrimSite> sites = c.sitesOf(prim.index());
    // Walking from the back applies the weakest site first, so each stronger opinion edits the
    // list its weaker ones built.
    for (size_t i = sites.size(); i-- > 0;) {
        const PropertySpec* property = sites[i].primSpec().property(view(name));
        // A site whose property holds no opinion in this field is skipped, so it neither clears
        // nor edits the list.
        if (!property || !(property->*field).hasOpinion()) continue;
        list = mapped(property->*field, c, prim.index(), sites[i]).appliedTo(std::move(list));
    }
    return list;
}

}  // namespace

// ---- Prim -------------------------------------------------------------------------------

const PrimSpec* Prim::spec() const {
    if (!valid()) return nullptr;
    std::span<const PrimSite> sites = stage_->composition().sitesOf(index_);
    // A prim with no sites resolves only at index 0, to the root layer's first prim spec; any
    // other index gives null.
    if (sites.empty()) return index_ == 0 ? &stage_->rootLayer().prims()[0] : nullptr;
    // The front site is the strongest, so its spec answers.
    return &sites.front().primSpec();
}

bool Prim::defined() const { return valid() && stage_->composition().prims[index_].defined; }
bool Prim::abstract() const { return valid() && stage_->composition().prims[index_].abstract; }
bool Prim::active() const { return valid() && stage_->composition().prims[index_].active; }
// Load state is not per prim: every prim but the pseudo-root follows whether the stage loaded all.
bool Prim::loaded() const { return valid() && (isPseudoRoot() || stage_->loadedAll()); }
String Prim::name() const { return valid() ? stage_->composition().prims[index_].name : String(); }
Path Prim::path() const { return valid() ? stage_->composition().prims[index_].path : Path(); }
String Prim::typeName() const { return valid() ? stage_->composition().prims[index_].typeName : String(); }
Prim Prim::parent() const {
    // An invalid Prim is returned for the pseudo-root, which ends upward walks such as those over
    // ancestors.
    return valid() && !isPseudoRoot() ? Prim(stage_, stage_->composition().prims[index_].parent) : Prim();
}

bool Prim::isInstance() const { return valid() && stage_->composition().prims[index_].instance; }
bool Prim::isPrototype() const { return valid() && stage_->composition().prims[index_].isPrototype; }
Prim Prim::prototype() const {
    // Prototype index 0 counts as none, so only instances with a nonzero prototype index give a
    // prim.
    uint32_t prototype = isInstance() ? stage_->composition().prims[index_].prototype : 0;
    return prototype ? Prim(stage_, prototype) : Prim();
}
Specifier Prim::specifier() const {
    // An invalid handle answers Over.
    return valid() ? stage_->composition().prims[index_].specifier : Specifier::Over;
}
String Prim::kind() const {
    Value value = metadata("kind");
    const Token* token = value.get<Token>();
    return token ? token->text : String();
}
bool Prim::instanceable() const {
    Value value = metadata("instanceable");
    const bool* flag = value.get<bool>();
    // A missing or non-bool value counts as false.
    return flag && *flag;
}

std::vector<String> Prim::apiSchemas() const {
    std::vector<String> list;
    if (!valid()) return list;
    std::span<const PrimSite> sites = stage_->composition().sitesOf(index_);
    // As in composePaths, the weakest site applies first and each stronger list edit applies to
    // its result.
    for (size_t i = sites.size(); i-- > 0;) {
        const ListOp<String>& op = sites[i].primSpec().apiSchemas;
        if (op.hasOpinion()) list = op.appliedTo(std::move(list));
    }
    return list;
}

std::vector<Prim> Prim::allChildren() const {
    std::vector<Prim> out;
    if (!valid()) return out;
    const ComposedPrim& prim = stage_->composition().prims[index_];
    // A prim's children are contiguous: indices firstChild through firstChild + childCount - 1.
    out.reserve(prim.childCount);
    for (uint32_t i = 0; i < prim.childCount; ++i) out.push_back(Prim(stage_, prim.firstChild + i));
    return out;
}

std::vector<Prim> Prim::children() const {
    std::vector<Prim> out = allChildren();
    // Unlike allChildren, inactive, unloaded, undefined and abstract children are dropped here.
    std::erase_if(out, [](const Prim& p) { return !p.active() || !p.loaded() || !p.defined() || p.abstract(); });
    return out;
}

Rel Prim::rel(std::string_view name) const {
    if (!valid()) return Rel();
    // The strongest site that has a property of this name decides. If that property is an
    // attribute, the result is invalid even when weaker sites hold a relationship of the same
    // name.
    for (const PrimSite& site : stage_->composition().sitesOf(index_))
        if (const PropertySpec* property = site.primSpec().property(name))
            return property->isRelationship ? Rel(*this, property) : Rel();
    return Rel();
}

Value Prim::metadata(std::string_view key) const {
    if (!valid()) return Value();
    std::span<const PrimSite> sites = stage_->composition().sitesOf(index_);
    // Dictionaries merge key by key over every opinion; other fields take the strongest.
    std::vector<const Dictionary*> dictionaries;
    for (const PrimSite& site : sites) {
        const Value* value = site.primSpec().metadata.find(key);
        if (!value) continue;
        const Dictionary* dict = value->get<Dictionary>();
        if (!dict) {
            // A non-dictionary opinion wins only when no stronger dictionary was seen. Once a
            // dictionary is found, weaker non-dictionary opinions are ignored.
            if (dictionaries.empty()) return *value;
            continue;
        }
        dictionaries.push_back(dict);
    }
    if (dictionaries.empty()) return Value();
    // The merge starts from the weakest dictionary and folds each stronger one over it. With D0
    // the strongest and D2 the weakest, merged is D2, then D1 over it, then D0 over that.
    Dictionary merged = *dictionaries.back();
    for (size_t i = dictionaries.size() - 1; i-- > 0;) merged = mergeDictionaries(*dictionaries[i], merged);
    return Value(std::move(merged));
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
        // This stops when the first segment is missing or no colon remains, answering that
        // segment's value or empty. With customData {a:{b:5}} and "a:b", the whole key is absent,
        // so current becomes a's dictionary and the rest "b" then finds 5.
        if (!next || colon == std::string_view::npos) return next ? *next : Value();
        Value inner = *next;  // `next` lies inside `current`: copy it out before replacing
        current = std::move(inner);
        keyPath.remove_prefix(colon + 1);
    }
    return current;
}

// ---- Attr -------------------------------------------------------------------------------

String Attr::name() const { return !valid() ? String() : property_ ? property_->name : schema_->name; }
// An authored spec takes precedence over the schema definition. A handle holding only schema_ is
// an unauthored schema attribute.
String Attr::typeName() const { return !valid() ? String() : property_ ? property_->typeName : schema_->typeName; }

// Templated so that both a vector and the inline SiteList can be filled. The latter avoids
// allocation in the common case of few sites.
template <class Out>
void Attr::collectSites(Out& out) const {
    if (!valid() || !property_) return;  // a schema's unauthored attribute has no opinions
    for (const PrimSite& site : prim_.stage_->composition().sitesOf(prim_.index_))
        if (const PropertySpec* property = site.primSpec().property(view(property_->name)))
            if (!property->isRelationship) out.push_back({property, site.offset});
}

std::vector<PropertySite> Attr::sites() const {
    std::vector<PropertySite> out;
    collectSites(out);
    return out;
}

namespace {

// The opinions about one attribute, in place while they are few (most prims have one site);
// past that in a vector.
class SiteList {
public:
    void push_back(const PropertySite& site) {
        // Up to four sites stay inline. The fifth copies the four into spilled_, and from then on
        // every site goes there, so all() always returns one contiguous span in push order.
        if (spilled_.empty() && count_ < kInline) {
            inline_[count_++] = site;
            return;
        }
        if (spilled_.empty()) spilled_.assign(inline_, inline_ + count_);
        spilled_.push_back(site);
    }
    std::span<const PropertySite> all() const {
        return spilled_.empty() ? std::span<const PropertySite>(inline_, count_) : std::span<const PropertySite>(spilled_);
    }

private:
    static constexpr size_t kInline = 4;
    PropertySite inline_[kInline];
    size_t count_ = 0;
    std::vector<PropertySite> spilled_;
};

}  // namespace

String Attr::interpolation() const {
    SiteList sites;
    collectSites(sites);
    // The strongest authored interpolation token wins. Without one the schema's fallback answers,
    // and otherwise the result is empty.
    for (const PropertySite& site : sites.all()) {
        const Value* value = site.spec->metadata.find("interpolation");
        if (const Token* token = value ? value->get<Token>() : nullptr) return token->text;
    }
    return schema_ ? schema_->interpolation : String();
}

bool Attr::authored() const {
    SiteList sites;
    collectSites(sites);
    return isAuthored(sites.all());
}

// This reads at Time::earliest(), so a schema fallback also counts as a value.
bool Attr::hasValue() const { return !value(Time::earliest()).isEmpty(); }

Value Attr::value(Time time) const {
    if (!valid()) return Value();
    SiteList sites;
    collectSites(sites);
    // A fallback is offered only when the handle has a schema definition.
    Value value = resolveValue(sites.all(), time, schema_ ? &schema_->fallback : nullptr);
    // Only asset-path values and arrays of them go on to resolution; everything else is returned
    // as resolved.
    if (value.get<AssetPath>() == nullptr && value.get<Array<AssetPath>>() == nullptr) return value;
    const String name = this->name();
    // Asset paths are answered with where they resolve, anchored at the layer that authored
    // the answering opinion.
    String anchor = prim_.stage_->rootLayer().identifier();
    for (const PrimSite& site : prim_.stage_->composition().sitesOf(prim_.index_)) {
        const PropertySpec* spec = site.primSpec().property(view(name));
        if (!spec || spec->isRelationship) continue;
        // At the default time only an authored default counts; at other times non-empty samples
        // count too. The first such site, strongest first, gives the anchor.
        bool samples = !time.isDefault() && spec->hasTimeSamples && !spec->timeSamples.empty();
        if (samples || spec->hasDefault) {
            anchor = site.layer->identifier();
            break;
        }
    }
    AssetResolver& resolver = prim_.stage_->resolver();
    if (const AssetPath* asset = value.get<AssetPath>()) {
        AssetPath resolved = *asset;
        resolved.resolved = resolver.resolve(asset->authored, anchor);
        return Value(resolved, value.role());
    }
    const Array<AssetPath>* assets = value.get<Array<AssetPath>>();
    // `assets` is non-null here because the check above returned for every other type. Every item
    // resolves against the same anchor.
    std::vector<AssetPath> items = assets->toVector();
    for (AssetPath& item : items) item.resolved = resolver.resolve(item.authored, anchor);
    return Value(Array<AssetPath>(std::move(items)), value.role());
}

std::vector<Path> Attr::connections() const {
    // Unauthored schema attributes have no connections.
    return valid() && property_
               ? composePaths(prim_, prim_.stage_->composition(), property_->name, &PropertySpec::connections)
               : std::vector<Path>();
}

// ---- Rel --------------------------------------------------------------------------------

String Rel::name() const { return valid() ? property_->name : String(); }

bool Rel::targets(std::vector<Path>& out) const {
    // out is cleared first, so an invalid Rel leaves it empty and returns false.
    out.clear();
    if (!valid()) return false;
    out = composePaths(prim_, prim_.stage_->composition(), property_->name, &PropertySpec::targets);
    return true;
}

bool Rel::forwardedTargets(std::vector<Path>& out) const {
    out.clear();
    if (!valid()) return false;
    // `seen` starts with this relationship, so a chain that leads back to it stops there.
    std::set<const PropertySpec*> seen{property_};
    std::vector<std::pair<Path, int>> pending;
    std::vector<Path> direct;
    targets(direct);
    // Targets are pushed in reverse so the stack pops them in order. The result is depth-first
    // with forwarded targets in place: targets [/A.r, /B], where /A.r targets [/C], give [/C, /B].
    for (auto it = direct.rbegin(); it != direct.rend(); ++it) pending.emplace_back(*it, 0);
    const Stage& stage = *prim_.stage_;
    while (!pending.empty()) {
        auto [path, depth] = pending.back();
        pending.pop_back();
        Rel next;
        // Only a property path can name a relationship. A prim path, or a property that is not a
        // relationship, is a final target and is added once.
        if (path.isPropertyPath()) next = stage.primAt(path.primPath()).rel(view(path.name()));
        if (!next.valid()) {
            if (std::find(out.begin(), out.end(), path) == out.end()) out.push_back(path);
            continue;
        }
        // A relationship met again, or one reached at depth 64 or more, adds nothing, which ends
        // cycles and overlong chains.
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
    // A layer that fails to open gives a null stage.
    if (!layer) return nullptr;
    auto stage = std::make_shared<Stage>();
    stage->root_ = std::move(layer);
    // open and fromLayer compose through a FileLayerSource on the stage's own resolver, with the
    // root adopted into it. compose instead takes the caller's source and limits.
    FileLayerSource source(stage->resolver_);
    source.adopt(stage->root_);
    stage->composition_ = usd::compose(stage->root_, source, diagnostics);
    return stage;
}

std::shared_ptr<Stage> Stage::fromLayer(std::shared_ptr<Layer> root) {
    if (!root) return nullptr;
    auto stage = std::make_shared<Stage>();
    stage->root_ = std::move(root);
    FileLayerSource source(stage->resolver_);
    source.adopt(stage->root_);
    // fromLayer has no diagnostics parameter and reports to the global ones.
    stage->composition_ = usd::compose(stage->root_, source, Diagnostics::global());
    return stage;
}

std::shared_ptr<Stage> Stage::compose(std::shared_ptr<Layer> root, LayerSource& source, Diagnostics& diagnostics,
                                      const CompositionLimits& limits) {
    if (!root) return nullptr;
    auto stage = std::make_shared<Stage>();
    stage->root_ = std::move(root);
    stage->composition_ = usd::compose(stage->root_, source, diagnostics, limits);
    return stage;
}

Prim Stage::primAt(const Path& path) const {
    // Only absolute prim paths without variant selections are looked up; anything else, or a path
    // the composition does not find (negative index), gives an invalid Prim.
    if (path.empty() || !path.isPrimPath() || path.isVariantSelectionPath() || !path.isAbsolute()) return Prim();
    const int64_t found = composition_->find(path);
    return found < 0 ? Prim() : Prim(this, uint32_t(found));
}

std::vector<Prim> Stage::prototypes() const {
    std::vector<Prim> out;
    for (uint32_t index : composition_->prototypes) out.push_back(Prim(this, index));
    return out;
}

Prim Stage::defaultPrim() const {
    String name = root_->defaultPrim();
    // The defaultPrim name is taken as a child of the root. An empty or invalid name gives an
    // invalid Prim.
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
    // "Y" answers when upAxis is missing or not held as a token. metersPerUnit below likewise
    // answers 0.01 when missing or not held as a double.
    return token ? token->text : String("Y");
}

double Stage::metersPerUnit() const {
    const Value* value = root_->metadata.find("metersPerUnit");
    const double* number = value ? value->get<double>() : nullptr;
    return number ? *number : 0.01;
}

String resolvedAssetPath(const Value& asset) {
    // A value that is not an asset path gives an empty string.
    const AssetPath* path = asset.get<AssetPath>();
    return path ? path->resolved : String();
}

}  // namespace zr::usd
