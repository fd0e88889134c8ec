#include "usd/crate/CrateReader.h"

#include <new>
#include <stdexcept>
#include <algorithm>
#include <unordered_map>

#include "usd/Diagnostics.h"
#include "usd/Text.h"
#include "usd/crate/CrateStructure.h"
#include "usd/crate/CrateValues.h"
#include "usd/layer/Layer.h"

namespace zr::usd::crate {

namespace {

constexpr std::string_view kMagic = "PXR-USDC";

// The fields the reader files by name; every other field is metadata. A field's key is found
// once per name token, so that specs are read without comparing names.
enum class FieldKey : uint8_t {
    Other, PrimChildren, Properties, VariantSetChildren, VariantChildren, SubLayers, SubLayerOffsets,
    LayerRelocates, PrimOrder, PropertyOrder, Specifier, TypeName, References, Payload, InheritPaths,
    Specializes, ApiSchemas, VariantSetNames, VariantSelection, Relocates, Default, TimeSamples, Variability,
    Custom, ConnectionPaths, TargetPaths,
};

FieldKey fieldKey(std::string_view name) {
    static constexpr std::pair<std::string_view, FieldKey> kKeys[] = {
        {"primChildren", FieldKey::PrimChildren}, {"properties", FieldKey::Properties},
        {"variantSetChildren", FieldKey::VariantSetChildren}, {"variantChildren", FieldKey::VariantChildren},
        {"subLayers", FieldKey::SubLayers}, {"subLayerOffsets", FieldKey::SubLayerOffsets},
        {"layerRelocates", FieldKey::LayerRelocates}, {"primOrder", FieldKey::PrimOrder},
        {"propertyOrder", FieldKey::PropertyOrder}, {"specifier", FieldKey::Specifier},
        {"typeName", FieldKey::TypeName}, {"references", FieldKey::References}, {"payload", FieldKey::Payload},
        {"inheritPaths", FieldKey::InheritPaths}, {"specializes", FieldKey::Specializes},
        {"apiSchemas", FieldKey::ApiSchemas}, {"variantSetNames", FieldKey::VariantSetNames},
        {"variantSelection", FieldKey::VariantSelection}, {"relocates", FieldKey::Relocates},
        {"default", FieldKey::Default}, {"timeSamples", FieldKey::TimeSamples},
        {"variability", FieldKey::Variability}, {"custom", FieldKey::Custom},
        {"connectionPaths", FieldKey::ConnectionPaths}, {"targetPaths", FieldKey::TargetPaths},
    };
    for (const auto& [text, key] : kKeys)
        if (text == name) return key;
    return FieldKey::Other;
}

// Fields that shape the layer's tree rather than describe a spec.
bool isChildrenField(FieldKey key) {
    return key == FieldKey::PrimChildren || key == FieldKey::Properties || key == FieldKey::VariantSetChildren ||
           key == FieldKey::VariantChildren;
}

// Metadata keys as the text reader files them: both forms of documentation are "doc" there.
std::string metadataKey(std::string_view name) { return name == "documentation" ? "doc" : std::string(name); }

// The path element "{set=variant}" of a variant below its prim; with an empty variant, of the set.
String variantElement(const String& set, const String& variant) {
    return joined({"{", view(set), "=", view(variant), "}"});
}

class LayerBuilder {
public:
    LayerBuilder(const CrateStructure& crate, Layer& layer) : crate_(crate), values_(crate), layer_(layer) {}

    void build() {
        indexSpecs();
        layer_.reservePrims(1 + primEntries_);
        if (crate_.rootSlot < 0) return;
        const int64_t root = specOfSlot_[size_t(crate_.rootSlot)];
        if (root < 0) return;  // no pseudo-root entry: an empty layer
        if (crate_.specs[size_t(root)].type != SpecType::PseudoRoot) fail("The root path holds a spec that is not the pseudo-root");
        // Prims are visited from a stack, never by recursion: a file may nest them deeply.
        std::vector<std::pair<uint32_t, uint32_t>> pending{{uint32_t(root), 0}};
        while (!pending.empty()) {
            auto [spec, prim] = pending.back();
            pending.pop_back();
            visitPrim(spec, prim, pending);
        }
    }

private:
    struct Field {
        std::string_view name;
        uint64_t rep;
        FieldKey key;
    };
    using Fields = std::vector<Field>;

    // The name of a prim or property of the path table: one String per name, shared by every
    // entry that has it (the token's own, when the name is a whole token).
    const String& name(const CratePath& path) {
        return path.nameToken != CratePath::kNoNameToken ? values_.token(path.nameToken) : name(path.name);
    }
    // Names that are part of a token point into the token text, so they are told apart by address.
    const String& name(std::string_view text) {
        auto [at, added] = names_.try_emplace(text.data());
        if (added) at->second = toString(text);
        return at->second;
    }

    // The canonical path slot of the given layer entry.
    uint32_t slotOf(uint32_t spec) const { return crate_.paths[crate_.specs[spec].path].canonical; }

    // Layer entries by path slot, and the prim and property entries below each slot as lists in file
    // order (first, last, next): integer arrays, no path texts.
    void indexSpecs() {
        const size_t slots = crate_.paths.size(), count = crate_.specs.size();
        specOfSlot_.assign(slots, -1);
        firstChild_.assign(slots, kNone);
        lastChild_.assign(slots, kNone);
        nextSibling_.assign(count, kNone);
        taken_.assign(count, 0);
        for (uint32_t i = 0; i < count; ++i) {
            const CrateSpec& spec = crate_.specs[i];
            const CratePath& path = crate_.paths[spec.path];
            switch (spec.type) {
                // Target, connection, expression and mapper specs have no place in the layer.
                case SpecType::Connection:
                case SpecType::Expression:
                case SpecType::Mapper:
                case SpecType::MapperArg:
                case SpecType::RelationshipTarget: continue;
                default: break;
            }
            // The first files stored relationship target and connection specs: dropped.
            if (path.exotic() && crate_.version < version(0, 1, 0)) continue;
            if (path.exotic() || !fitsPath(spec.type, path.kind)) fail("A spec of the file has a path its type cannot have");
            int64_t& at = specOfSlot_[path.canonical];
            if (at >= 0) fail("Two specs of the file share one path");
            at = i;
            if (spec.type == SpecType::Attribute || spec.type == SpecType::Relationship) ++propertyEntriesLeft_;
            if (spec.type == SpecType::Prim || spec.type == SpecType::Variant) ++primEntries_;
            if (spec.type == SpecType::Prim || spec.type == SpecType::Attribute ||
                spec.type == SpecType::Relationship) {
                const uint32_t parent = crate_.paths[path.parent].canonical;
                if (lastChild_[parent] == kNone) firstChild_[parent] = i;
                else nextSibling_[lastChild_[parent]] = i;
                lastChild_[parent] = i;
            }
        }
    }

    static bool fitsPath(SpecType type, PathKind kind) {
        switch (type) {
            case SpecType::PseudoRoot: return kind == PathKind::Root;
            case SpecType::Prim: return kind == PathKind::Prim;
            case SpecType::Attribute:
            case SpecType::Relationship: return kind == PathKind::Property;
            case SpecType::Variant:
            case SpecType::VariantSet: return kind == PathKind::Variant;
            default: return false;
        }
    }

    // The fields of layer entry `spec`, into `out` (reused from entry to entry: one list per
    // entry churns the heap).
    void fields(uint32_t spec, Fields& out) {
        out.clear();
        for (size_t k = crate_.specs[spec].fieldSet; crate_.fieldSets[k] != CrateStructure::kFieldSetEnd; ++k) {
            const CrateField& field = crate_.fields[crate_.fieldSets[k]];
            out.push_back({crate_.tokens[field.name], field.rep, keyOf(field)});
        }
    }
    FieldKey keyOf(const CrateField& field) {
        if (keyOfToken_.empty()) keyOfToken_.assign(crate_.tokens.size(), kNoKey);
        uint8_t& key = keyOfToken_[field.name];
        if (key == kNoKey) key = uint8_t(fieldKey(crate_.tokens[field.name]));
        return FieldKey(key);
    }
    Fields fields(uint32_t spec) {
        Fields out;
        fields(spec, out);
        return out;
    }

    static uint64_t find(const Fields& fields, FieldKey key) {
        for (const Field& field : fields)
            if (field.key == key) return field.rep;
        return 0;
    }

    // The index of the layer entry at the child `name` of that kind below `slot`; -1 when there is none.
    int64_t childSpec(uint32_t slot, PathKind kind, std::string_view name) const {
        const int64_t child = crate_.childSlot(slot, kind, name);
        return child < 0 ? -1 : specOfSlot_[size_t(child)];
    }

    // The prim or property entries below `slot`: first those `names` lists, in that order, then
    // the others in file order. Files list them in file order as a rule, so each name is first
    // tried against the next entry of the file's own list; only a name out of that order is
    // looked up by text.
    void ordered(uint32_t slot, const std::vector<std::string_view>& names, bool properties, std::vector<uint32_t>& out) {
        out.clear();
        ++stamp_;
        auto wanted = [&](uint32_t spec) {
            SpecType t = crate_.specs[spec].type;
            return properties ? (t == SpecType::Attribute || t == SpecType::Relationship) : t == SpecType::Prim;
        };
        auto take = [&](uint32_t spec) {
            if (taken_[spec] == stamp_) return;
            taken_[spec] = stamp_;
            out.push_back(spec);
        };
        auto nextWanted = [&](uint32_t spec) {
            while (spec != kNone && !wanted(spec)) spec = nextSibling_[spec];
            return spec;
        };
        uint32_t expected = nextWanted(firstChild_[slot]);
        bool inFileOrder = true;
        for (std::string_view name : names) {
            if (expected != kNone && sameText(crate_.paths[crate_.specs[expected].path].name, name)) {
                take(expected);
                expected = nextWanted(nextSibling_[expected]);
                continue;
            }
            inFileOrder = false;
            const int64_t found = childSpec(slot, properties ? PathKind::Property : PathKind::Prim, name);
            if (found < 0) continue;
            if (!wanted(uint32_t(found))) fail("A spec has the wrong type for its path");
            take(uint32_t(found));
        }
        // Names that took every entry in file order left none to add.
        if (inFileOrder && expected == kNone) return;
        for (uint32_t spec = firstChild_[slot]; spec != kNone; spec = nextSibling_[spec])
            if (wanted(spec)) take(spec);
    }

    // The type name of prim entry `spec` when its first one is a plain token; empty otherwise,
    // for primFields() to read (and refuse) in its turn. A prim made with its type name is
    // spared a text counted in and out again.
    const String& plainTypeName(uint32_t spec) {
        for (size_t k = crate_.specs[spec].fieldSet; crate_.fieldSets[k] != CrateStructure::kFieldSetEnd; ++k) {
            const CrateField& field = crate_.fields[crate_.fieldSets[k]];
            if (keyOf(field) != FieldKey::TypeName) continue;
            return isPlainToken(field.rep) ? values_.token(uint32_t(repPayload(field.rep))) : emptyString();
        }
        return emptyString();
    }
    // True when `rep` holds a token in range, as tokenValue() reads it without failing.
    bool isPlainToken(uint64_t rep) const {
        return repType(rep) == RepType::Token && !repIsArray(rep) && !repIsCompressed(rep) &&
               repPayload(rep) < crate_.tokens.size();
    }

    // Names of the file are views of its token text: the same token is the same view.
    static bool sameText(std::string_view a, std::string_view b) {
        return (a.data() == b.data() && a.size() == b.size()) || a == b;
    }

    // The token list `rep` names, as views of the token text; read once per list (files share
    // one list among the prims that list the same names).
    const std::vector<std::string_view>& tokenList(uint64_t rep) {
        auto [at, added] = tokenLists_.try_emplace(rep);
        if (added) at->second = values_.tokenViews(rep);
        return at->second;
    }

    void visitPrim(uint32_t spec, uint32_t prim, std::vector<std::pair<uint32_t, uint32_t>>& pending) {
        Fields& fs = primFields_;
        fields(spec, fs);
        bool isRoot = prim == 0;
        if (isRoot) layerFields(fs);
        else primFields(fs, prim);
        static const std::vector<std::string_view> kNoNames;
        const std::vector<std::string_view>* childNames = &kNoNames;
        const std::vector<std::string_view>* propertyNames = &kNoNames;
        std::vector<String> setNames;
        if (uint64_t rep = find(fs, FieldKey::PrimChildren)) childNames = &tokenList(rep);
        if (uint64_t rep = find(fs, FieldKey::Properties)) propertyNames = &tokenList(rep);
        if (uint64_t rep = find(fs, FieldKey::VariantSetChildren)) setNames = values_.tokenVector(rep);
        const uint32_t slot = slotOf(spec);

        if (!isRoot) properties(slot, *propertyNames, prim);

        std::vector<std::pair<uint32_t, uint32_t>>& next = nextPrims_;
        next.clear();
        ordered(slot, *childNames, false, orderedChildren_);
        layer_.prim(prim).children.reserve(orderedChildren_.size());
        for (uint32_t child : orderedChildren_) {
            const CratePath& path = crate_.paths[crate_.specs[child].path];
            int64_t index = layer_.addPrim(prim, name(path), Specifier::Over, plainTypeName(child));
            if (index >= 0) next.emplace_back(child, uint32_t(index));
        }
        if (!isRoot) {
            for (const String& set : setNames) {
                const int64_t setSpec = childSpec(slot, PathKind::Variant, view(variantElement(set, emptyString())));
                if (setSpec < 0) continue;
                if (crate_.specs[size_t(setSpec)].type != SpecType::VariantSet) fail("A spec has the wrong type for its path");
                std::vector<String> variants;
                if (uint64_t rep = find(fields(uint32_t(setSpec)), FieldKey::VariantChildren)) variants = values_.tokenVector(rep);
                PrimArcs& arcs = layer_.prim(prim).editArcs();
                if (std::none_of(arcs.variantSets.begin(), arcs.variantSets.end(),
                                 [&](const VariantSetSpec& s) { return s.name == set; }))
                    arcs.variantSets.push_back({set, {}});
                for (const String& variant : variants) {
                    const int64_t variantSpec = childSpec(slot, PathKind::Variant, view(variantElement(set, variant)));
                    if (variantSpec < 0) continue;
                    if (crate_.specs[size_t(variantSpec)].type != SpecType::Variant) fail("A spec has the wrong type for its path");
                    uint32_t index = layer_.addVariantPrim(prim, set, variant);
                    VariantSetSpec& setOut = *std::find_if(layer_.prim(prim).arcs->variantSets.begin(),
                                                           layer_.prim(prim).arcs->variantSets.end(),
                                                           [&](const VariantSetSpec& s) { return s.name == set; });
                    if (std::none_of(setOut.variants.begin(), setOut.variants.end(),
                                     [&](const VariantSpec& v) { return v.name == variant; })) {
                        setOut.variants.push_back({variant, index});
                        next.emplace_back(uint32_t(variantSpec), index);
                    }
                }
            }
        }
        // Visited in order: pushed last first.
        pending.insert(pending.end(), next.rbegin(), next.rend());
    }

    void layerFields(const Fields& fs) {
        std::vector<LayerOffset> offsets;
        std::vector<String> subLayers;
        for (const auto& [name, rep, key] : fs) {
            if (isChildrenField(key)) continue;
            if (key == FieldKey::SubLayers) {
                subLayers = values_.stringVector(rep);
            } else if (key == FieldKey::SubLayerOffsets) {
                offsets = values_.layerOffsets(rep);
            } else if (key == FieldKey::LayerRelocates) {
                values_.relocates(rep);  // read and checked; relocations are not applied
            } else if (key == FieldKey::PrimOrder) {
                layer_.prim(0).nameChildrenOrder = values_.tokenVector(rep);
                layer_.prim(0).hasNameChildrenOrder = true;
            } else {
                metadata(name, rep, layer_.metadata, layer_.unregistered);
            }
        }
        for (size_t i = 0; i < subLayers.size(); ++i)
            layer_.subLayers.push_back({subLayers[i], i < offsets.size() ? offsets[i] : LayerOffset{}});
    }

    void primFields(const Fields& fs, uint32_t prim) {
        for (const auto& [name, rep, key] : fs) {
            PrimSpec& spec = layer_.prim(prim);
            if (isChildrenField(key)) continue;
            if (key == FieldKey::Specifier) {
                spec.specifier = Specifier(values_.enumeration(rep, RepType::Specifier));
            } else if (key == FieldKey::TypeName) {
                // Most often given already, as the prim was added (plainTypeName).
                const String& typeName = values_.tokenValue(rep, "A prim's type name");
                if (spec.typeName.impl() != typeName.impl()) spec.typeName = typeName;
            } else if (key == FieldKey::References) {
                spec.editArcs().references = values_.references(rep);
            } else if (key == FieldKey::Payload) {
                spec.editArcs().payloads = values_.payloads(rep);
            } else if (key == FieldKey::InheritPaths) {
                spec.editArcs().inherits = values_.pathListOp(rep);
            } else if (key == FieldKey::Specializes) {
                spec.editArcs().specializes = values_.pathListOp(rep);
            } else if (key == FieldKey::ApiSchemas) {
                spec.apiSchemas = values_.nameListOp(rep);
            } else if (key == FieldKey::VariantSetNames) {
                spec.editArcs().variantSetNames = values_.nameListOp(rep);
            } else if (key == FieldKey::VariantSelection) {
                spec.editArcs().variantSelections = values_.variantSelections(rep);
            } else if (key == FieldKey::Relocates && repType(rep) == RepType::Relocates) {
                spec.editArcs().relocates = values_.relocates(rep);
            } else if (key == FieldKey::PrimOrder) {
                spec.nameChildrenOrder = values_.tokenVector(rep);
                spec.hasNameChildrenOrder = true;
            } else if (key == FieldKey::PropertyOrder) {
                spec.propertyOrder = values_.tokenVector(rep);
                spec.hasPropertyOrder = true;
            } else {
                metadata(name, rep, spec.metadata, spec.unregistered);
            }
        }
    }

    // The property entries below `slot` into the list of prim `prim`, in the order `names` gives.
    // Properties that say the same (every cube's points, every transform's order) share their
    // fields, and often their whole field set: such a property is read once and copied after,
    // with its own name. A prim whose attributes all repeat an earlier prim's, name for name,
    // shares that prim's list.
    void properties(uint32_t slot, const std::vector<std::string_view>& names, uint32_t prim) {
        std::vector<uint32_t>& entries = orderedProperties_;
        ordered(slot, names, true, entries);
        if (entries.empty()) return;
        repeats_.resize(entries.size());  // each one set below
        bool listRepeats = true;
        for (size_t i = 0; i < entries.size(); ++i) {
            const CrateSpec& spec = crate_.specs[entries[i]];
            repeats_[i] = fieldsMetBefore(spec.fieldSet);
            listRepeats = listRepeats && repeats_[i] && spec.type == SpecType::Attribute &&
                          crate_.paths[spec.path].nameToken != CratePath::kNoNameToken;
        }
        PropertyList& out = layer_.prim(prim).properties;
        PropertyList* firstWithKey = nullptr;
        if (listRepeats) {
            // Relationships are left out: forwarding tells them apart by their entry's address.
            std::string& key = listKey_;
            key.clear();
            for (uint32_t entry : entries) {
                const CrateSpec& spec = crate_.specs[entry];
                const uint32_t name = crate_.paths[spec.path].nameToken;
                key.append(reinterpret_cast<const char*>(&name), sizeof name);
                // Files repeat equal field sets rather than share one: the fields are compared.
                const uint32_t* field = crate_.fieldSets.data() + spec.fieldSet;
                const uint32_t* end = field;
                while (*end != CrateStructure::kFieldSetEnd) ++end;
                key.append(reinterpret_cast<const char*>(field), size_t(end + 1 - field) * sizeof *field);
            }
            auto [at, added] = listOfProperties_.try_emplace(key);
            if (!added) {
                out = at->second;
                propertyEntriesLeft_ -= std::min(entries.size(), propertyEntriesLeft_);
                return;
            }
            firstWithKey = &at->second;
        }
        propertyRoom(out, entries.size());
        for (size_t i = 0; i < entries.size(); ++i) makeProperty(entries[i], repeats_[i]);
        if (firstWithKey) *firstWithKey = out;
    }

    // Room for the `count` properties of one prim, made `list`, for makeProperty() to fill:
    // blocks hold the lists of many prims, one allocation each rather than one per prim. A block
    // is as large as the property entries still unread allow, up to kPropertyBlock.
    void propertyRoom(PropertyList& list, size_t count) {
        if (count > propertyBlock_.room())
            propertyBlock_.reserveBlock(std::max(count, std::min(kPropertyBlock, propertyEntriesLeft_)));
        list = propertyBlock_.part(propertyBlock_.size(), count);
        propertyEntriesLeft_ -= std::min(count, propertyEntriesLeft_);
    }

    // True when every field of the field set starting at `fieldSet` was met before; marks them met.
    bool fieldsMetBefore(uint32_t fieldSet) {
        if (fieldMet_.empty()) fieldMet_.assign(crate_.fields.size(), 0);
        bool allMet = true;
        for (size_t k = fieldSet; crate_.fieldSets[k] != CrateStructure::kFieldSetEnd; ++k) {
            uint8_t& met = fieldMet_[crate_.fieldSets[k]];
            allMet = allMet && met;
            met = 1;
        }
        return allMet;
    }

    // Property entry `specIndex`, made in place as the next property of the block: a copy made
    // there costs less than an empty property overwritten. Only a property whose every field was
    // met before (`repeats`) can say what an earlier one said: the others (a transform's own
    // translation) are read without being looked up.
    void makeProperty(uint32_t specIndex, bool repeats) {
        const CrateSpec& crateSpec = crate_.specs[specIndex];
        const String& propertyName = name(crate_.paths[crateSpec.path]);
        if (!repeats) {
            readProperty(specIndex, propertyName);
            return;
        }
        size_t end = crateSpec.fieldSet;
        while (crate_.fieldSets[end] != CrateStructure::kFieldSetEnd) ++end;
        const std::string_view fieldRun(reinterpret_cast<const char*>(crate_.fieldSets.data() + crateSpec.fieldSet),
                                        (end - crateSpec.fieldSet) * sizeof(uint32_t));
        const PropertySpec*& read = propertyOfFields_[{fieldRun, crateSpec.type == SpecType::Relationship}];
        // Lists never move their properties once made.
        if (read) {
            read = &propertyBlock_.emplaceBack(propertyName, *read);
        } else {
            read = &readProperty(specIndex, propertyName);
        }
    }

    // Property entry `specIndex`, made as the next property of the block and named `propertyName`:
    // made with its type name when that is a plain token, then given its fields.
    PropertySpec& readProperty(uint32_t specIndex, const String& propertyName) {
        const CrateSpec& crateSpec = crate_.specs[specIndex];
        Fields& fs = propertyFields_;
        fields(specIndex, fs);
        const bool relationship = crateSpec.type == SpecType::Relationship;
        const uint64_t typeRep = relationship ? 0 : find(fs, FieldKey::TypeName);
        PropertySpec& out = propertyBlock_.emplaceBack(
            propertyName, isPlainToken(typeRep) ? values_.token(uint32_t(repPayload(typeRep))) : emptyString());
        out.isRelationship = relationship;
        // The declared type first: values take its role.
        if (uint64_t rep = typeRep) {
            // Most often given already, as the property was made.
            const String& typeName = values_.tokenValue(rep, "An attribute's type name");
            if (out.typeName.impl() != typeName.impl()) out.typeName = typeName;
            out.type = declaredType(out.typeName);
        }
        for (const auto& [name, rep, key] : fs) {
            if (key == FieldKey::TypeName) {
                if (out.isRelationship) metadata(name, rep, out.metadata, out.unregistered);
            } else if (key == FieldKey::Default && !out.isRelationship) {
                out.defaultValue = withDeclaredType(values_.requireValue(rep, "An attribute's default"), out.type);
                out.hasDefault = true;
            } else if (key == FieldKey::TimeSamples && !out.isRelationship) {
                out.timeSamples = values_.timeSamples(rep);
                for (TimeSample& sample : out.timeSamples) sample.value = withDeclaredType(sample.value, out.type);
                out.hasTimeSamples = true;
            } else if (key == FieldKey::Variability) {
                out.variability = values_.enumeration(rep, RepType::Variability) == 0 ? Variability::Varying
                                                                                       : Variability::Uniform;
            } else if (key == FieldKey::Custom) {
                Value custom = values_.requireValue(rep, "A property's custom flag");
                if (!custom.as(out.custom)) fail("A property's custom flag is not a bool");
            } else if (key == FieldKey::ConnectionPaths && !out.isRelationship) {
                out.connections = values_.pathListOp(rep);
            } else if (key == FieldKey::TargetPaths && out.isRelationship) {
                out.targets = values_.pathListOp(rep);
                out.hasTargets = true;
            } else {
                metadata(name, rep, out.metadata, out.unregistered);
            }
        }
        return out;
    }

    // The type a type name declares. A file names a few types many times: each token's type is
    // looked up once (token texts are made once, so the text's address names the token).
    ValueType declaredType(const String& typeName) {
        for (const auto& [text, type] : typesByName_)
            if (text == typeName.buf()) return type;
        const ValueType type = ValueType::fromName(view(typeName));
        if (typesByName_.size() < kTypesKept) typesByName_.emplace_back(typeName.buf(), type);
        return type;
    }

    // Any other field: its value when it has a layer form; otherwise kept by name with its
    // stored type, as metadata the layer does not know.
    void metadata(std::string_view name, uint64_t rep, Dictionary& into, LeanVector<UnregisteredField>& unknown) {
        if (std::optional<Value> value = values_.value(rep)) {
            into.set(metadataKey(name), std::move(*value));
            return;
        }
        unknown.push_back({toString(name), String::format("<crate value type %d>", int(repType(rep)))});
    }

    const CrateStructure& crate_;
    ValueDecoder values_;
    Layer& layer_;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    std::vector<int64_t> specOfSlot_;  ///< by canonical slot; -1 for none
    std::vector<uint32_t> firstChild_, lastChild_;  ///< by canonical slot
    std::unordered_map<const char*, String> names_;
    struct FieldRunHash {
        size_t operator()(const std::pair<std::string_view, bool>& key) const {
            return std::hash<std::string_view>{}(key.first) ^ size_t(key.second);
        }
    };
    /// By field indices (as bytes) and relationship flag: the property they read as.
    std::unordered_map<std::pair<std::string_view, bool>, const PropertySpec*, FieldRunHash> propertyOfFields_;
    std::vector<uint8_t> fieldMet_;  ///< by field: 1 once a property has had it
    std::vector<uint8_t> repeats_;   ///< by entry of the prim being read: every field met before
    /// By (name token, fields) of each property: the first list of those attributes.
    std::unordered_map<std::string, PropertyList> listOfProperties_;
    std::string listKey_;
    static constexpr size_t kPropertyBlock = 1024;
    PropertyList propertyBlock_;  ///< the block lists are taken from: its properties made so far
    size_t propertyEntriesLeft_ = 0;  ///< property entries of the file not yet in a list
    size_t primEntries_ = 0;          ///< prim and variant entries of the file
    Fields primFields_, propertyFields_;  ///< the fields of the prim and the property being read
    static constexpr uint8_t kNoKey = 0xFF;
    static constexpr size_t kTypesKept = 64;  ///< more type names than any schema has: looked up each time
    std::vector<std::pair<const char*, ValueType>> typesByName_;  ///< by the text of a type name token
    std::vector<uint8_t> keyOfToken_;  ///< by token: the FieldKey of a field of that name; kNoKey until met
    std::unordered_map<uint64_t, std::vector<std::string_view>> tokenLists_;  ///< by rep
    std::vector<uint32_t> orderedProperties_, orderedChildren_;  ///< the entries of the prim being read
    std::vector<std::pair<uint32_t, uint32_t>> nextPrims_;       ///< its children: (entry, layer entry)
    std::vector<uint32_t> nextSibling_;  ///< by layer entry
    std::vector<uint32_t> taken_;        ///< by layer entry: the stamp of the list that took it
    uint32_t stamp_ = 0;
};

}  // namespace

bool isCrate(std::string_view bytes) { return bytes.substr(0, kMagic.size()) == kMagic; }

std::shared_ptr<Layer> readLayer(std::string_view bytes, const String& identifier, Diagnostics& diagnostics) {
    const char* failure = nullptr;
    std::string message;
    try {
        CrateStructure crate;
        readStructure(bytes, crate);
        auto layer = std::make_shared<Layer>(identifier);
        LayerBuilder(crate, *layer).build();
        return layer;
    } catch (const CrateFailure& error) {
        message = error.message;
    } catch (const std::bad_alloc&) {
        failure = "out of memory while reading the layer";
    } catch (const std::length_error&) {
        failure = "out of memory while reading the layer";
    }
    if (failure) message = failure;
    diagnostics.error(String::format("%s: %s", identifier.buf(), message.c_str()));
    return nullptr;
}

}  // namespace zr::usd::crate
