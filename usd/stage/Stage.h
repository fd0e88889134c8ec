#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "usd/compose/Composition.h"
#include "usd/layer/Layer.h"
#include "usd/package/AssetResolver.h"
#include "usd/value/Resolve.h"

// A stage: the prims and values a reader sees, composed from the root layer, its sublayers and
// every layer its arcs reach (see usd/compose). Prims, attributes and relationships are light
// handles that answer invalid objects, false or empty values when used on nothing, without a
// diagnostic.

namespace zr::usd {

class Stage;
class Attr;
class Rel;
class XformCache;
enum class SchemaType : uint16_t;
enum class ApiSchema : uint16_t;
struct SchemaAttribute;

class Prim {
public:
    Prim() = default;
    bool valid() const { return stage_ != nullptr; }
    bool isPseudoRoot() const { return valid() && index_ == 0; }
    /// def (or class) specs define a prim; an over alone does not.
    bool defined() const;
    /// A class.
    bool abstract() const;
    /// The `active` metadata (true when not authored).
    bool active() const;
    /// False after the stage unloaded everything (the pseudo-root stays loaded).
    bool loaded() const;
    String name() const;
    Path path() const;
    String typeName() const;
    Prim parent() const;
    /// The children that are active, loaded, defined and not abstract, in authored order with
    /// `reorder nameChildren` applied.
    std::vector<Prim> children() const;
    /// Every child spec in that order, whatever its state.
    std::vector<Prim> allChildren() const;
    // attributes() and attr() answer the schemas' attributes too: they are defined with the
    // schema services (usd/schema/SchemaPrim.cpp).
    /// The attributes in dictionary order of their names, then `reorder properties`.
    std::vector<Attr> attributes() const;
    /// Answers whether an attribute name is wanted.
    using NameFilter = std::function<bool(std::string_view)>;
    /// The attributes whose names `wanted` accepts, in the order attributes() answers them; only
    /// those are gathered and sorted, so a search for a few names stays cheap on a wide prim.
    std::vector<Attr> attributes(const NameFilter& wanted) const;
    /// The attribute `name`; invalid when there is none (or it is a relationship).
    Attr attr(std::string_view name) const;
    /// The relationship `name`; invalid when there is none.
    Rel rel(std::string_view name) const;
    /// The custom data at `keyPath` (nested keys joined by ':'); empty when absent.
    Value customData(std::string_view keyPath) const;
    /// Prim metadata `key`; empty when not authored.
    Value metadata(std::string_view key) const;
    /// The strongest prim spec that gives this prim opinions (null for an invalid prim).
    const PrimSpec* spec() const;

    bool operator==(const Prim& o) const { return stage_ == o.stage_ && index_ == o.index_; }

    // Schema services (usd/schema/SchemaPrim.cpp).
    /// True when the prim's type is `type` or a type derived from it; false for untyped prims.
    bool isA(SchemaType type) const;
    /// True when the prim's type builds `api` in or the prim applies it (apiSchemas metadata).
    bool hasApi(ApiSchema api) const;
    /// The API schemas the prim applies through apiSchemas metadata, list edits applied
    /// ("ShapingAPI", "CollectionAPI:plants").
    std::vector<String> appliedSchemas() const;
    /// The stage the prim belongs to; null for an invalid prim.
    const Stage* stage() const { return stage_; }
    /// An instance: instanceable with at least one composition arc; its children are its
    /// prototype's.
    bool isInstance() const;
    /// One of the stage's prototypes (/__Prototype_N).
    bool isPrototype() const;
    /// The prototype of an instance; invalid for any other prim.
    Prim prototype() const;
    /// The composed specifier (def over over; the strongest of def and class).
    Specifier specifier() const;
    /// The `kind` metadata (strongest opinion); empty when not authored.
    String kind() const;
    /// The `instanceable` metadata (strongest opinion; false when not authored).
    bool instanceable() const;
    /// The applied API schemas: the apiSchemas list edits of every opinion, weakest first.
    std::vector<String> apiSchemas() const;
    /// The prim's number in its stage (the pseudo-root is 0).
    uint32_t index() const { return index_; }

private:
    friend class Stage;
    friend class Attr;
    friend class Rel;
    friend class XformCache;
    Prim(const Stage* stage, uint32_t index) : stage_(stage), index_(index) {}
    const Stage* stage_ = nullptr;
    uint32_t index_ = 0;
};

class Attr {
public:
    Attr() = default;
    /// Authored, or defined by the prim's schemas (a built-in attribute answers its fallback).
    bool valid() const { return prim_.valid() && (property_ != nullptr || schema_ != nullptr); }
    String name() const;
    Prim prim() const { return prim_; }
    /// A default, time samples or a block is authored.
    bool authored() const;
    /// Resolution at the earliest time finds a value.
    bool hasValue() const;
    /// "color3f[]"; empty for an invalid attribute.
    String typeName() const;
    /// The `interpolation` metadata; empty when not authored.
    String interpolation() const;
    /// The value at `time`; the empty value when there is none. Asset paths come resolved.
    Value value(Time time = Time::earliest()) const;
    /// True, storing the value, when the attribute has a value of exactly type T at `time`.
    template <class T>
    bool get(T& out, Time time = Time::earliest()) const {
        return value(time).as(out);
    }
    /// The connection targets, list edits applied.
    std::vector<Path> connections() const;
    const PropertySpec* spec() const { return property_; }
    /// The schema's definition of the attribute (its fallback); null when no schema defines it.
    const SchemaAttribute* schemaAttribute() const { return schema_; }

    /// Every opinion about the attribute, strongest first, with its layer's time mapping.
    std::vector<PropertySite> sites() const;

private:
    friend class Prim;
    // sites() into `out`, which has push_back: a reader of one value keeps them on its stack.
    template <class Out>
    void collectSites(Out& out) const;
    Attr(Prim prim, const PropertySpec* property, const SchemaAttribute* schema = nullptr)
        : prim_(prim), property_(property), schema_(schema) {}
    Prim prim_;
    const PropertySpec* property_ = nullptr;
    const SchemaAttribute* schema_ = nullptr;
};

class Rel {
public:
    Rel() = default;
    bool valid() const { return prim_.valid() && property_ != nullptr; }
    String name() const;
    /// True, filling `out`, when the relationship is valid: its targets, list edits applied.
    bool targets(std::vector<Path>& out) const;
    /// Targets with every target that is itself a relationship replaced by its own forwarded
    /// targets (each relationship followed once, so cycles end).
    bool forwardedTargets(std::vector<Path>& out) const;
    const PropertySpec* spec() const { return property_; }

private:
    friend class Prim;
    Rel(Prim prim, const PropertySpec* property) : prim_(prim), property_(property) {}
    Prim prim_;
    const PropertySpec* property_ = nullptr;
};

class Stage {
public:
    /// The stage of the layer at `path` (see Layer::open); null, with diagnostics, when it
    /// cannot be opened.
    static std::shared_ptr<Stage> open(const String& path, Diagnostics& diagnostics);
    /// The stage of a layer already read, composed with the files its arcs name (anchored at
    /// the layer's identifier); composition warnings go to Diagnostics::global().
    static std::shared_ptr<Stage> fromLayer(std::shared_ptr<Layer> root);

    const Layer& rootLayer() const { return *root_; }
    Prim pseudoRoot() const { return Prim(this, 0); }
    /// The prim at `path`; invalid when there is none.
    Prim primAt(const Path& path) const;
    /// The prim the root layer's defaultPrim names; invalid when not authored or absent.
    Prim defaultPrim() const;
    /// Layer metadata `key` of the root layer; empty when not authored.
    Value layerMetadata(std::string_view key) const;
    /// upAxis, "Y" when not authored.
    String upAxis() const;
    /// metersPerUnit, 0.01 when not authored.
    double metersPerUnit() const;
    /// Unloads every prim: loaded() answers false from then on.
    void unloadAll() { loaded_ = false; }
    bool loadedAll() const { return loaded_; }
    AssetResolver& resolver() const { return resolver_; }

    /// The stage composed from `root` with the layers `source` finds (a MemoryLayerSource
    /// opens no file); composition problems are warnings on `diagnostics`.
    static std::shared_ptr<Stage> compose(std::shared_ptr<Layer> root, LayerSource& source, Diagnostics& diagnostics,
                                          const CompositionLimits& limits = {});
    /// The prototypes of the stage's instances, /__Prototype_1 first.
    std::vector<Prim> prototypes() const;
    /// The number of composed prims (the pseudo-root and prototypes included).
    size_t primCount() const { return composition_->prims.size(); }
    const Composition& composition() const { return *composition_; }

private:
    std::shared_ptr<Layer> root_;
    mutable AssetResolver resolver_;
    bool loaded_ = true;
    std::shared_ptr<const Composition> composition_;
};

/// The resolved path of an asset value ("" when unresolved or not an asset).
String resolvedAssetPath(const Value& asset);

/// True when one of the properties that the prim's layers author has a name `wanted` accepts.
/// The attributes that the prim's schemas define are not asked about: a search for a name that
/// no schema defines can end here, before the prim's attributes are gathered with them.
template <class Wanted>
bool authorsPropertyNamed(const Prim& prim, Wanted&& wanted) {
    if (!prim.valid()) return false;
    for (const PrimSite& site : prim.stage()->composition().sitesOf(prim.index()))
        for (const PropertySpec& property : site.primSpec().properties)
            if (wanted(view(property.name))) return true;
    return false;
}

}  // namespace zr::usd
