// The schema services of Prim, answered from the schema registry: its schema tests, and its
// attributes, among which are those its schemas define whether authored or not.

#include <algorithm>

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

std::vector<Attr> Prim::attributes() const { return attributes(NameFilter()); }

std::vector<Attr> Prim::attributes(const NameFilter& wanted) const {
    std::vector<Attr> out;
    if (!valid()) return out;
    std::span<const PrimSite> sites = stage_->composition().sitesOf(index_);
    const PrimSpec* ordering = nullptr;
    for (const PrimSite& site : sites)
        if (site.primSpec().hasPropertyOrder) {
            ordering = &site.primSpec();
            break;
        }
    if (ordering && wanted) {
        // `reorder properties` places its names among all the others: order every attribute,
        // then keep the wanted ones.
        out = attributes();
        std::erase_if(out, [&](const Attr& attr) { return !wanted(view(attr.name())); });
        return out;
    }
    // Every name an opinion or a schema gives, in the order met: the strongest site's first,
    // the schemas' attributes last.
    struct Named {
        std::string_view name;
        uint32_t met;
        const PropertySpec* property;    // null for a schema's unauthored attribute
        const SchemaAttribute* builtin;  // the schema's definition, for those
    };
    std::vector<Named> named;
    for (const PrimSite& site : sites)
        for (const PropertySpec& property : site.primSpec().properties)
            if (!wanted || wanted(view(property.name)))
                named.push_back({view(property.name), uint32_t(named.size()), &property, nullptr});
    for (const SchemaAttribute* builtin : schemaAttributesOf(*this))
        if (!wanted || wanted(view(builtin->name)))
            named.push_back({view(builtin->name), uint32_t(named.size()), nullptr, builtin});
    // Dictionary order tells every two names apart, so the first met of a name leads its run:
    // the strongest opinion says whether it is an attribute, and an authored one hides the schema's.
    std::sort(named.begin(), named.end(), [](const Named& a, const Named& b) {
        return a.name == b.name ? a.met < b.met : dictionaryLess(a.name, b.name);
    });
    for (size_t i = 0; i < named.size(); ++i) {
        if (i > 0 && named[i].name == named[i - 1].name) continue;
        const Named& first = named[i];
        if (!first.property) out.push_back(Attr(*this, nullptr, first.builtin));
        else if (!first.property->isRelationship)
            out.push_back(Attr(*this, first.property, schemaAttributeOf(*this, first.name)));
    }
    if (ordering) applyOrder(out, ordering->propertyOrder, [](const Attr& a) { return a.name(); });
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
