/*
 * Keeps a layer's prim specs in a stable table alongside a path index. The constructor makes entry
 * 0 the pseudo-root, and each add checks the index before appending, so a path has at most one
 * entry. The index is handed a lambda that reads an entry's path, so lookups go by entry number.
 */
#include "usd/layer/Layer.h"

#include <utility>

#include "usd/Text.h"

namespace zr::usd {

const PropertySpec* PrimSpec::property(std::string_view name) const {
    for (const PropertySpec& property : properties)
        if (view(property.name) == name) return &property;
    return nullptr;
}

Layer::Layer(String identifier) : identifier_(std::move(identifier)) {
    PrimSpec& root = prims_.emplace_back();
    root.path = Path::root();
    root.specifier = Specifier::Def;
    index_.add(root.path, pathOfSpec());
}

int64_t Layer::find(const Path& path) const {
    return index_.find(path, pathOfSpec());
}

int64_t Layer::findText(std::string_view text, uint64_t hash) const {
    return index_.findText(text, hash, pathOfSpec());
}

const PrimSpec* Layer::primAt(const Path& path) const {
    int64_t index = find(path);
    return index < 0 ? nullptr : &prims_[size_t(index)];
}

int64_t Layer::addPrim(uint32_t parent, const String& name, Specifier specifier, const String& typeName) {
    return addPrim(parent, prims_[parent].path.child(name), name, specifier, typeName);
}

int64_t Layer::addPrim(uint32_t parent, const Path& path, const String& name, Specifier specifier,
                       const String& typeName) {
    // An existing path answers -1 and changes neither the index nor the table.
    if (find(path) >= 0) return -1;
    index_.add(path, pathOfSpec());
    // Made in place, its texts given at once: a prim entry is large, and moving one or
    // replacing its texts counts every text's references up and down again.
    uint32_t index = uint32_t(prims_.size());
    prims_.emplace_back(path, name, typeName, specifier, parent);
    // Only ordinary prims join their parent's children; addVariantPrim never appends, so variant
    // specs are reached by path.
    prims_[parent].children.push_back(index);
    return index;
}

uint32_t Layer::addVariantPrim(uint32_t owner, const String& set, const String& variant) {
    Path path = prims_[owner].path.variantSelection(set, variant);
    // A repeated set and variant answers the entry made first.
    if (int64_t found = find(path); found >= 0) return uint32_t(found);
    uint32_t index = index_.add(path, pathOfSpec());
    PrimSpec& spec = prims_.emplace_back();
    spec.path = std::move(path);
    spec.name = variant;
    spec.specifier = Specifier::Over;
    spec.parent = owner;
    return index;
}

String Layer::defaultPrim() const {
    const Value* value = metadata.find("defaultPrim");
    // A defaultPrim authored as anything but a token reads as empty.
    const Token* token = value ? value->get<Token>() : nullptr;
    return token ? token->text : String();
}

}  // namespace zr::usd
