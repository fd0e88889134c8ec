/*
 * Builds, on first use, a table of every schema in the definitions text and answers type, API and
 * attribute questions from it. Construction runs in two passes. The first makes one Schema per
 * class with its own attributes. The second links each schema to its base and fills `all` and
 * `ordered` from the base, the built-in API schemas and then the schema's own attributes, after
 * which the `isA` bits are set. The free functions only read that table; attributes of
 * multiple-apply instances are made on demand and cached under a mutex, the one state that changes
 * after construction.
 */
#include "usd/schema/SchemaRegistry.h"

#include <bitset>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "usd/Diagnostics.h"
#include "usd/Text.h"
#include "usd/layer/Layer.h"
#include "usd/schema/SchemaDefinitions.h"
#include "usd/stage/Stage.h"

namespace zr::usd {

namespace {

constexpr std::string_view kInstanceName = "__INSTANCE_NAME__";

// Indexed by SchemaType value: the header's enum expands the same .def file in the same order,
// which schemaTypeName and the isA bits rely on.
constexpr std::string_view kTypeNames[] = {
#define USD_SCHEMA_TYPE(id, name) name,
#include "usd/schema/SchemaTypes.def"
#undef USD_SCHEMA_TYPE
};

// Indexed by ApiSchema value in the same way; a class name found here maps to that enum value.
constexpr std::string_view kApiNames[] = {
#define USD_API_SCHEMA(id, name) name,
#include "usd/schema/ApiSchemas.def"
#undef USD_API_SCHEMA
};

constexpr size_t kApiCount = std::size(kApiNames);
constexpr size_t kTypeCount = std::size(kTypeNames);

// `base` and the pointers in `all` and `ordered` point into elements of the registry's schemas_,
// which is sized before any pointer is taken, so they stay valid for the registry's life.
struct Schema {
    std::string name;
    bool isApi = false;
    const Schema* base = nullptr;
    std::vector<ApiSchema> builtinApis;     // own and inherited
    std::vector<SchemaAttribute> own;       // a deque would do too: filled once, never grown after
    // Typed schemas: every attribute of the base chain and the built-in API schemas, by name
    // and in definition order (the schema's own last, as bases come first).
    std::unordered_map<std::string_view, const SchemaAttribute*> all;
    std::vector<const SchemaAttribute*> ordered;
    // Typed schemas: the types this one is, itself and its bases, by SchemaType.
    std::bitset<kTypeCount> isA;
};

class Registry {
public:
    // A function-local static, built once on the first call, and the language makes that
    // construction thread-safe. After a failed parse it holds no schemas, so find answers null for
    // every name.
    static const Registry& get() {
        static const Registry registry;
        return registry;
    }

    const Schema* find(std::string_view name) const {
        auto it = byName_.find(name);
        return it == byName_.end() ? nullptr : it->second;
    }
    const Schema* api(ApiSchema api) const { return apis_[size_t(api)]; }

    /// The attribute `name` of the applied schema `applied` ("CollectionAPI:plants").
    const SchemaAttribute* appliedAttribute(std::string_view applied, std::string_view name) const {
        // Splits "CollectionAPI:plants" at the first colon. Without an instance, the name is
        // looked up in the API's `all`. With one, only patterned attributes can match. For pattern
        // "collection:__INSTANCE_NAME__:includeRoot" and instance "plants", the placeholder sits
        // at 11 and the tail is ":includeRoot". The name must then be 11 + 6 + 12 = 29 characters
        // long, with prefix, instance and tail each matching.
        size_t colon = applied.find(':');
        const Schema* schema = find(applied.substr(0, colon));
        if (!schema || !schema->isApi) return nullptr;
        if (colon == std::string_view::npos) {
            auto it = schema->all.find(name);
            return it == schema->all.end() ? nullptr : it->second;
        }
        std::string_view instance = applied.substr(colon + 1);
        for (const SchemaAttribute& attr : schema->own) {
            std::string_view pattern = view(attr.name);
            size_t at = pattern.find(kInstanceName);
            if (at == std::string_view::npos) continue;
            std::string_view after = pattern.substr(at + kInstanceName.size());
            if (name.size() != at + instance.size() + after.size() || name.substr(0, at) != pattern.substr(0, at) ||
                name.substr(at, instance.size()) != instance || name.substr(at + instance.size()) != after)
                continue;
            return instantiated(attr, name);
        }
        return nullptr;
    }

    /// Every attribute of the applied schema `applied`.
    std::vector<const SchemaAttribute*> appliedAttributes(std::string_view applied) const {
        // Without an instance, only plain attributes are listed; with one, only patterned ones,
        // each expanded. "CollectionAPI:plants" gives collection:plants:expansionRule and
        // collection:plants:includeRoot, since its includes and excludes are relationships and
        // never enter `own`.
        std::vector<const SchemaAttribute*> out;
        size_t colon = applied.find(':');
        const Schema* schema = find(applied.substr(0, colon));
        if (!schema || !schema->isApi) return out;
        for (const SchemaAttribute& attr : schema->own) {
            std::string_view pattern = view(attr.name);
            size_t at = pattern.find(kInstanceName);
            if (at == std::string_view::npos) {
                if (colon == std::string_view::npos) out.push_back(&attr);
                continue;
            }
            if (colon == std::string_view::npos) continue;
            std::string name(pattern.substr(0, at));
            name += applied.substr(colon + 1);
            name += pattern.substr(at + kInstanceName.size());
            out.push_back(instantiated(attr, name));
        }
        return out;
    }

private:
    Registry() {
        Diagnostics quiet;
        quiet.setQuiet(true);
        layer_ = Layer::readText(schemaDefinitionsText(), String("schemas"), quiet);
        if (!layer_) return;  // a fault of the definitions text itself; the tests read it
        // Element 0 of prims() is taken as the root; schemas_[i] matches its i-th child in both
        // passes.
        const PrimSpec& root = layer_->prims()[0];
        // Sized once, before byName_ or `base` store pointers into it; growing it later would
        // leave them dangling.
        schemas_.resize(root.children.size());
        for (size_t i = 0; i < root.children.size(); ++i) {
            const PrimSpec& spec = layer_->prims()[root.children[i]];
            Schema& schema = schemas_[i];
            schema.name = std::string(view(spec.name));
            // A class is an API schema by its name alone; a class named just "API" is not one.
            schema.isApi = schema.name.size() > 3 && schema.name.ends_with("API");
            for (const PropertySpec& property : spec.properties) {
                // Relationships define no SchemaAttribute, so they never get a fallback.
                if (property.isRelationship) continue;
                SchemaAttribute attr;
                attr.name = property.name;
                attr.typeName = property.typeName;
                attr.uniform = property.variability == Variability::Uniform;
                if (property.hasDefault) attr.fallback = property.defaultValue;
                if (const Value* interp = property.metadata.find("interpolation"))
                    if (const Token* token = interp->get<Token>()) attr.interpolation = token->text;
                schema.own.push_back(std::move(attr));
            }
            byName_[schema.name] = &schema;
        }
        // Bases are defined before the schemas that derive from them.
        for (size_t i = 0; i < root.children.size(); ++i) {
            const PrimSpec& spec = layer_->prims()[root.children[i]];
            Schema& schema = schemas_[i];
            if (spec.arcs) {
                std::vector<Path> bases = spec.arcs->inherits.appliedTo({});
                if (!bases.empty()) schema.base = find(view(bases[0].name()));
            }
            if (schema.base) {
                // The base comes earlier in the text, so it is already complete here; its tables
                // are copied whole and then extended.
                schema.builtinApis = schema.base->builtinApis;
                schema.all = schema.base->all;
                schema.ordered = schema.base->ordered;
            }
            // A built-in API name missing from kApiNames is ignored. The API's attributes go in
            // before the schema's own, so the schema's redefinitions win.
            for (const String& apiName : spec.apiSchemas.appliedTo({}))
                for (size_t a = 0; a < kApiCount; ++a)
                    if (kApiNames[a] == view(apiName)) {
                        schema.builtinApis.push_back(ApiSchema(a));
                        if (const Schema* api = find(kApiNames[a])) add(schema, api->own);
                    }
            add(schema, schema.own);
        }
        for (size_t a = 0; a < kApiCount; ++a) apis_[a] = find(kApiNames[a]);
        // Asked for every prim a reader meets: answered from a set made once.
        for (Schema& schema : schemas_)
            for (const Schema* s = &schema; s && !s->isApi; s = s->base)
                for (size_t t = 0; t < kTypeCount; ++t)
                    if (kTypeNames[t] == s->name) schema.isA.set(t);
    }

    static void add(Schema& schema, const std::vector<SchemaAttribute>& attrs) {
        for (const SchemaAttribute& attr : attrs) {
            std::string_view name = view(attr.name);
            auto it = schema.all.find(name);
            if (it != schema.all.end()) {
                // A derived schema's own definition replaces its base's (its fallback wins).
                std::replace(schema.ordered.begin(), schema.ordered.end(), it->second, &attr);
                it->second = &attr;
            } else {
                schema.all.emplace(name, &attr);
                schema.ordered.push_back(&attr);
            }
        }
    }

    // Returns the cached copy of a patterned attribute under its concrete name, making it on the
    // first request. The registry is shared and const, so the cache is mutable and locked. Each
    // copy lives in a unique_ptr, so its address survives later inserts and the pointer lasts as
    // long as the registry.
    const SchemaAttribute* instantiated(const SchemaAttribute& pattern, std::string_view name) const {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = instances_.find(name);
        if (it != instances_.end()) return it->second.get();
        auto attr = std::make_unique<SchemaAttribute>(pattern);
        attr->name = toString(name);
        const SchemaAttribute* out = attr.get();
        instances_.emplace(std::string(name), std::move(attr));
        return out;
    }

    std::shared_ptr<Layer> layer_;
    std::vector<Schema> schemas_;
    std::unordered_map<std::string_view, const Schema*> byName_;
    const Schema* apis_[kApiCount] = {};
    mutable std::mutex mutex_;
    mutable std::map<std::string, std::unique_ptr<SchemaAttribute>, std::less<>> instances_;
};

}  // namespace

std::string_view schemaTypeName(SchemaType type) { return kTypeNames[size_t(type)]; }
std::string_view apiSchemaName(ApiSchema api) { return kApiNames[size_t(api)]; }

// False for an empty or unknown type name.
bool schemaIsA(std::string_view typeName, SchemaType type) {
    if (typeName.empty()) return false;
    const Schema* schema = Registry::get().find(typeName);
    return schema && schema->isA.test(size_t(type));
}

// An API schema's name is not a typed schema, so it answers false.
bool schemaHasBuiltinApi(std::string_view typeName, ApiSchema api) {
    const Schema* schema = typeName.empty() ? nullptr : Registry::get().find(typeName);
    return schema && !schema->isApi &&
           std::find(schema->builtinApis.begin(), schema->builtinApis.end(), api) != schema->builtinApis.end();
}

// Matches the bare name, or the name followed by ':' and an instance: "CollectionAPI:plants" is
// CollectionAPI, "CollectionAPIx" is not.
bool isAppliedApi(std::string_view applied, ApiSchema api) {
    std::string_view name = apiSchemaName(api);
    return applied == name || (applied.size() > name.size() && applied.starts_with(name) && applied[name.size()] == ':');
}

// Asks the typed schema, with its built-in APIs, first, then each applied name in list order; the
// first definition found wins.
const SchemaAttribute* schemaAttribute(std::string_view typeName, std::span<const String> applied,
                                       std::string_view name) {
    const Registry& registry = Registry::get();
    if (const Schema* schema = typeName.empty() ? nullptr : registry.find(typeName); schema && !schema->isApi) {
        auto it = schema->all.find(name);
        if (it != schema->all.end()) return it->second;
    }
    for (const String& api : applied)
        if (const SchemaAttribute* attr = registry.appliedAttribute(view(api), name)) return attr;
    return nullptr;
}

// Appends each applied attribute whose name is not yet present, so a typed definition hides an
// applied one of the same name.
std::vector<const SchemaAttribute*> schemaAttributes(std::string_view typeName, std::span<const String> applied) {
    const Registry& registry = Registry::get();
    std::vector<const SchemaAttribute*> out;
    if (const Schema* schema = typeName.empty() ? nullptr : registry.find(typeName); schema && !schema->isApi)
        out = schema->ordered;
    for (const String& api : applied)
        for (const SchemaAttribute* attr : registry.appliedAttributes(view(api)))
            if (std::find_if(out.begin(), out.end(), [&](const SchemaAttribute* a) { return a->name == attr->name; }) ==
                out.end())
                out.push_back(attr);
    return out;
}

const SchemaAttribute* schemaAttributeOf(const Prim& prim, std::string_view name) {
    if (!prim.valid()) return nullptr;
    // The type's own attributes come first: the applied schemas are composed only past them.
    if (const SchemaAttribute* own = schemaAttribute(view(prim.typeName()), {}, name)) return own;
    std::vector<String> applied = prim.appliedSchemas();
    return schemaAttribute(std::string_view(), applied, name);
}

std::vector<const SchemaAttribute*> schemaAttributesOf(const Prim& prim) {
    if (!prim.valid()) return {};
    std::vector<String> applied = prim.appliedSchemas();
    return schemaAttributes(view(prim.typeName()), applied);
}

}  // namespace zr::usd
