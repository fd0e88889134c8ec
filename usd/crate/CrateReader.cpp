#include "usd/crate/CrateReader.h"

#include <new>
#include <stdexcept>
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "usd/Diagnostics.h"
#include "usd/Text.h"
#include "usd/crate/CrateStructure.h"
#include "usd/crate/CrateValues.h"
#include "usd/layer/Layer.h"

namespace zr::usd::crate {

namespace {

constexpr std::string_view kMagic = "PXR-USDC";

// Fields that shape the layer's tree rather than describe a spec.
bool isChildrenField(std::string_view name) {
    return name == "primChildren" || name == "properties" || name == "variantSetChildren" ||
           name == "variantChildren";
}

// Metadata keys as the text reader files them: both forms of documentation are "doc" there.
std::string metadataKey(std::string_view name) { return name == "documentation" ? "doc" : std::string(name); }

class LayerBuilder {
public:
    LayerBuilder(const CrateStructure& crate, Layer& layer) : crate_(crate), values_(crate), layer_(layer) {}

    void build() {
        indexSpecs();
        auto root = specAt_.find(Path::root());
        if (root == specAt_.end()) return;  // no pseudo-root entry: an empty layer
        if (crate_.specs[root->second].type != SpecType::PseudoRoot) fail("The root path holds a spec that is not the pseudo-root");
        // Prims are visited from a stack, never by recursion: a file may nest them deeply.
        std::vector<std::pair<uint32_t, uint32_t>> pending{{root->second, 0}};
        while (!pending.empty()) {
            auto [spec, prim] = pending.back();
            pending.pop_back();
            visitPrim(spec, prim, pending);
        }
    }

private:
    using Fields = std::vector<std::pair<std::string_view, uint64_t>>;

    void indexSpecs() {
        for (uint32_t i = 0; i < crate_.specs.size(); ++i) {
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
            if (path.exotic && crate_.version < version(0, 1, 0)) continue;
            if (path.exotic || !fitsPath(spec.type, path.path)) fail("A spec of the file has a path its type cannot have");
            if (!specAt_.emplace(path.path, i).second) fail("Two specs of the file share one path");
            if (spec.type == SpecType::Prim || spec.type == SpecType::Attribute ||
                spec.type == SpecType::Relationship)
                byParent_[path.path.parent()].push_back(i);
        }
    }

    static bool fitsPath(SpecType type, const Path& path) {
        switch (type) {
            case SpecType::PseudoRoot: return path.isRoot();
            case SpecType::Prim: return path.isPrimPath() && !path.isRoot() && !path.isVariantSelectionPath();
            case SpecType::Attribute:
            case SpecType::Relationship: return path.isPropertyPath();
            case SpecType::Variant:
            case SpecType::VariantSet: return path.isVariantSelectionPath();
            default: return false;
        }
    }

    Fields fields(uint32_t spec) const {
        Fields out;
        for (size_t k = crate_.specs[spec].fieldSet; crate_.fieldSets[k] != CrateStructure::kFieldSetEnd; ++k) {
            const CrateField& field = crate_.fields[crate_.fieldSets[k]];
            out.emplace_back(crate_.tokens[field.name], field.rep);
        }
        return out;
    }

    static uint64_t find(const Fields& fields, std::string_view name) {
        for (const auto& [key, rep] : fields)
            if (key == name) return rep;
        return 0;
    }

    // The specs below `path` of type `type`: first those `names` lists, in that order, then
    // the others in file order.
    std::vector<uint32_t> ordered(const Path& path, const std::vector<String>& names, bool properties) {
        std::vector<uint32_t> out;
        std::unordered_set<uint32_t> taken;
        auto children = byParent_.find(path);
        const std::vector<uint32_t>* all = children == byParent_.end() ? nullptr : &children->second;
        auto wanted = [&](uint32_t spec) {
            SpecType t = crate_.specs[spec].type;
            return properties ? (t == SpecType::Attribute || t == SpecType::Relationship) : t == SpecType::Prim;
        };
        for (const String& name : names) {
            Path child = properties ? path.property(name) : path.child(name);
            auto found = specAt_.find(child);
            if (found == specAt_.end()) continue;
            if (!wanted(found->second)) fail("A spec has the wrong type for its path");
            if (taken.insert(found->second).second) out.push_back(found->second);
        }
        if (all)
            for (uint32_t spec : *all)
                if (wanted(spec) && taken.insert(spec).second) out.push_back(spec);
        return out;
    }

    void visitPrim(uint32_t spec, uint32_t prim, std::vector<std::pair<uint32_t, uint32_t>>& pending) {
        Fields fs = fields(spec);
        bool isRoot = prim == 0;
        if (isRoot) layerFields(fs);
        else primFields(fs, prim);
        std::vector<String> childNames, propertyNames, setNames;
        if (uint64_t rep = find(fs, "primChildren")) childNames = values_.tokenVector(rep);
        if (uint64_t rep = find(fs, "properties")) propertyNames = values_.tokenVector(rep);
        if (uint64_t rep = find(fs, "variantSetChildren")) setNames = values_.tokenVector(rep);
        Path path = layer_.prims()[prim].path;

        if (!isRoot)
            for (uint32_t property : ordered(path, propertyNames, true)) propertySpec(property, prim);

        std::vector<std::pair<uint32_t, uint32_t>> next;
        for (uint32_t child : ordered(path, childNames, false)) {
            int64_t index = layer_.addPrim(prim, crate_.paths[crate_.specs[child].path].path.name(), Specifier::Over);
            if (index >= 0) next.emplace_back(child, uint32_t(index));
        }
        if (!isRoot) {
            for (const String& set : setNames) {
                auto setSpec = specAt_.find(path.variantSelection(set, String()));
                if (setSpec == specAt_.end()) continue;
                if (crate_.specs[setSpec->second].type != SpecType::VariantSet) fail("A spec has the wrong type for its path");
                std::vector<String> variants;
                if (uint64_t rep = find(fields(setSpec->second), "variantChildren")) variants = values_.tokenVector(rep);
                PrimArcs& arcs = layer_.prim(prim).editArcs();
                if (std::none_of(arcs.variantSets.begin(), arcs.variantSets.end(),
                                 [&](const VariantSetSpec& s) { return s.name == set; }))
                    arcs.variantSets.push_back({set, {}});
                for (const String& variant : variants) {
                    auto variantSpec = specAt_.find(path.variantSelection(set, variant));
                    if (variantSpec == specAt_.end()) continue;
                    if (crate_.specs[variantSpec->second].type != SpecType::Variant) fail("A spec has the wrong type for its path");
                    uint32_t index = layer_.addVariantPrim(prim, set, variant);
                    VariantSetSpec& setOut = *std::find_if(layer_.prim(prim).arcs->variantSets.begin(),
                                                           layer_.prim(prim).arcs->variantSets.end(),
                                                           [&](const VariantSetSpec& s) { return s.name == set; });
                    if (std::none_of(setOut.variants.begin(), setOut.variants.end(),
                                     [&](const VariantSpec& v) { return v.name == variant; })) {
                        setOut.variants.push_back({variant, index});
                        next.emplace_back(variantSpec->second, index);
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
        for (const auto& [name, rep] : fs) {
            if (isChildrenField(name)) continue;
            if (name == "subLayers") {
                subLayers = values_.stringVector(rep);
            } else if (name == "subLayerOffsets") {
                offsets = values_.layerOffsets(rep);
            } else if (name == "layerRelocates") {
                values_.relocates(rep);  // read and checked; relocations are not applied
            } else if (name == "primOrder") {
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
        for (const auto& [name, rep] : fs) {
            PrimSpec& spec = layer_.prim(prim);
            if (isChildrenField(name)) continue;
            if (name == "specifier") {
                spec.specifier = Specifier(values_.enumeration(rep, RepType::Specifier));
            } else if (name == "typeName") {
                values_.expect(rep, RepType::Token, "A prim's type name");
                spec.typeName = values_.requireValue(rep, "A prim's type name").get<Token>()->text;
            } else if (name == "references") {
                spec.editArcs().references = values_.references(rep);
            } else if (name == "payload") {
                spec.editArcs().payloads = values_.payloads(rep);
            } else if (name == "inheritPaths") {
                spec.editArcs().inherits = values_.pathListOp(rep);
            } else if (name == "specializes") {
                spec.editArcs().specializes = values_.pathListOp(rep);
            } else if (name == "apiSchemas") {
                spec.apiSchemas = values_.nameListOp(rep);
            } else if (name == "variantSetNames") {
                spec.editArcs().variantSetNames = values_.nameListOp(rep);
            } else if (name == "variantSelection") {
                spec.editArcs().variantSelections = values_.variantSelections(rep);
            } else if (name == "relocates" && repType(rep) == RepType::Relocates) {
                spec.editArcs().relocates = values_.relocates(rep);
            } else if (name == "primOrder") {
                spec.nameChildrenOrder = values_.tokenVector(rep);
                spec.hasNameChildrenOrder = true;
            } else if (name == "propertyOrder") {
                spec.propertyOrder = values_.tokenVector(rep);
                spec.hasPropertyOrder = true;
            } else {
                metadata(name, rep, spec.metadata, spec.unregistered);
            }
        }
    }

    void propertySpec(uint32_t specIndex, uint32_t prim) {
        const CrateSpec& crateSpec = crate_.specs[specIndex];
        PropertySpec out;
        out.name = crate_.paths[crateSpec.path].path.name();
        out.isRelationship = crateSpec.type == SpecType::Relationship;
        Fields fs = fields(specIndex);
        // The declared type first: values take its role.
        if (uint64_t rep = find(fs, "typeName"); rep && !out.isRelationship) {
            values_.expect(rep, RepType::Token, "An attribute's type name");
            out.typeName = values_.requireValue(rep, "An attribute's type name").get<Token>()->text;
            out.type = ValueType::fromName(view(out.typeName));
        }
        for (const auto& [name, rep] : fs) {
            if (name == "typeName") {
                if (out.isRelationship) metadata(name, rep, out.metadata, out.unregistered);
            } else if (name == "default" && !out.isRelationship) {
                out.defaultValue = withDeclaredType(values_.requireValue(rep, "An attribute's default"), out.type);
                out.hasDefault = true;
            } else if (name == "timeSamples" && !out.isRelationship) {
                out.timeSamples = values_.timeSamples(rep);
                for (TimeSample& sample : out.timeSamples) sample.value = withDeclaredType(sample.value, out.type);
                out.hasTimeSamples = true;
            } else if (name == "variability") {
                out.variability = values_.enumeration(rep, RepType::Variability) == 0 ? Variability::Varying
                                                                                       : Variability::Uniform;
            } else if (name == "custom") {
                Value custom = values_.requireValue(rep, "A property's custom flag");
                if (!custom.as(out.custom)) fail("A property's custom flag is not a bool");
            } else if (name == "connectionPaths" && !out.isRelationship) {
                out.connections = values_.pathListOp(rep);
            } else if (name == "targetPaths" && out.isRelationship) {
                out.targets = values_.pathListOp(rep);
                out.hasTargets = true;
            } else {
                metadata(name, rep, out.metadata, out.unregistered);
            }
        }
        layer_.prim(prim).properties.push_back(std::move(out));  // each property spec comes once
    }

    // Any other field: its value when it has a layer form; otherwise kept by name with its
    // stored type, as metadata the layer does not know.
    void metadata(std::string_view name, uint64_t rep, Dictionary& into, std::vector<UnregisteredField>& unknown) {
        if (std::optional<Value> value = values_.value(rep)) {
            into.set(metadataKey(name), std::move(*value));
            return;
        }
        unknown.push_back({toString(name), String::format("<crate value type %d>", int(repType(rep)))});
    }

    const CrateStructure& crate_;
    ValueDecoder values_;
    Layer& layer_;
    std::unordered_map<Path, uint32_t> specAt_;
    std::unordered_map<Path, std::vector<uint32_t>> byParent_;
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
