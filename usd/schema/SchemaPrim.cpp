// The schema services of Prim, answered from the schema registry: its schema tests, and its
// attributes, among which are those its schemas define whether authored or not.

#include <algorithm>
#include <unordered_set>

#include "usd/Text.h"
#include "usd/schema/SchemaRegistry.h"
#include "usd/stage/DictionaryOrder.h"
#include "usd/stage/Stage.h"

namespace zr::usd {

namespace {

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

bool Prim::isA(SchemaType type) const { return valid() && schemaIsA(view(typeName()), type); }

bool Prim::hasApi(ApiSchema api) const {
    if (!valid()) return false;
    if (schemaHasBuiltinApi(view(typeName()), api)) return true;
    for (const String& applied : appliedSchemas())
        if (isAppliedApi(view(applied), api)) return true;
    return false;
}

std::vector<String> Prim::appliedSchemas() const { return apiSchemas(); }

std::vector<Attr> Prim::attributes() const {
    std::vector<Attr> out;
    if (!valid()) return out;
    std::span<const PrimSite> sites = stage_->composition().sitesOf(index_);
    // The strongest spec of each name says whether it is an attribute.
    std::unordered_set<std::string_view> seen;
    for (const PrimSite& site : sites)
        for (const PropertySpec& property : site.primSpec().properties)
            if (seen.insert(view(property.name)).second && !property.isRelationship)
                out.push_back(Attr(*this, &property, schemaAttributeOf(*this, view(property.name))));
    // The schemas' attributes belong to the prim whether authored or not.
    for (const SchemaAttribute* builtin : schemaAttributesOf(*this))
        if (!seen.count(view(builtin->name))) out.push_back(Attr(*this, nullptr, builtin));
    std::sort(out.begin(), out.end(),
              [](const Attr& a, const Attr& b) { return dictionaryLess(view(a.name()), view(b.name())); });
    for (const PrimSite& site : sites)
        if (site.primSpec().hasPropertyOrder) {
            applyOrder(out, site.primSpec().propertyOrder, [](const Attr& a) { return a.name(); });
            break;
        }
    return out;
}

Attr Prim::attr(std::string_view name) const {
    if (!valid()) return Attr();
    const SchemaAttribute* builtin = schemaAttributeOf(*this, name);
    for (const PrimSite& site : stage_->composition().sitesOf(index_))
        if (const PropertySpec* property = site.primSpec().property(name))
            return property->isRelationship ? Attr() : Attr(*this, property, builtin);
    return builtin ? Attr(*this, nullptr, builtin) : Attr();
}

}  // namespace zr::usd
