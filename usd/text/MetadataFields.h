/*
 * Lists the metadata keys a layer recognises, one table each for layer, prim and property
 * metadata, and pairs each key with the FieldRule the reader uses to parse its value. The reader
 * picks the table for the block it is in and calls findField, so a key such as doc or customData
 * may appear in several tables. Keys with a grammar of their own are matched by the reader before
 * any table is consulted, and a key that findField does not find has its value kept unparsed.
 */
#pragma once

#include <cstddef>
#include <string_view>

// The metadata fields a layer knows, of the layer itself, of prims and of properties, and how
// each one's value reads. A field missing here is kept as its text (UnregisteredField).

namespace zr::usd::text {

// How a metadata field's value reads.
enum class FieldRule { String, Token, Bool, Real, Int, Dictionary, TokenList, Asset };

// One table entry: the key exactly as written in the text, and the rule that reads its value.
struct FieldInfo {
    std::string_view key;
    FieldRule rule;
};

// subLayers and relocates are absent because layerMetadata handles them before looking here.
inline constexpr FieldInfo kLayerFields[] = {
    {"doc", FieldRule::String},
    {"documentation", FieldRule::String},
    {"comment", FieldRule::String},
    {"owner", FieldRule::String},
    {"sessionOwner", FieldRule::String},
    {"defaultPrim", FieldRule::Token},
    {"upAxis", FieldRule::Token},
    {"metersPerUnit", FieldRule::Real},
    {"kilogramsPerUnit", FieldRule::Real},
    {"startTimeCode", FieldRule::Real},
    {"endTimeCode", FieldRule::Real},
    {"startFrame", FieldRule::Real},
    {"endFrame", FieldRule::Real},
    {"timeCodesPerSecond", FieldRule::Real},
    {"framesPerSecond", FieldRule::Real},
    {"framePrecision", FieldRule::Int},
    {"customLayerData", FieldRule::Dictionary},
    {"expressionVariables", FieldRule::Dictionary},
    {"colorConfiguration", FieldRule::Asset},
    {"colorManagementSystem", FieldRule::Token},
};

// Arcs, apiSchemas, variantSets, variants and relocates are absent because primField matches them
// first, list edits included.
inline constexpr FieldInfo kPrimFields[] = {
    {"doc", FieldRule::String},
    {"documentation", FieldRule::String},
    {"comment", FieldRule::String},
    {"displayName", FieldRule::String},
    {"displayGroup", FieldRule::String},
    {"kind", FieldRule::Token},
    {"active", FieldRule::Bool},
    {"instanceable", FieldRule::Bool},
    {"hidden", FieldRule::Bool},
    {"customData", FieldRule::Dictionary},
    {"assetInfo", FieldRule::Dictionary},
    {"prefixSubstitutions", FieldRule::Dictionary},
    {"suffixSubstitutions", FieldRule::Dictionary},
    {"permission", FieldRule::Token},
    {"symmetryFunction", FieldRule::Token},
    {"clips", FieldRule::Dictionary},
};

// Property metadata accepts no list edits, so every entry here is read as an explicit value.
inline constexpr FieldInfo kPropertyFields[] = {
    {"doc", FieldRule::String},
    {"documentation", FieldRule::String},
    {"comment", FieldRule::String},
    {"displayName", FieldRule::String},
    {"displayGroup", FieldRule::String},
    {"interpolation", FieldRule::Token},
    {"elementSize", FieldRule::Int},
    {"colorSpace", FieldRule::Token},
    {"customData", FieldRule::Dictionary},
    {"assetInfo", FieldRule::Dictionary},
    {"hidden", FieldRule::Bool},
    {"allowedTokens", FieldRule::TokenList},
    {"connectability", FieldRule::Token},
    {"renderType", FieldRule::Token},
    {"bindMaterialAs", FieldRule::Token},
    {"outputName", FieldRule::Token},
    {"permission", FieldRule::Token},
    {"symmetryFunction", FieldRule::Token},
    {"unauthoredValuesIndex", FieldRule::Int},
    {"displayUnit", FieldRule::Token},
    {"sdrMetadata", FieldRule::Dictionary},
};

/// The entry of `key` in `table`; null when the table does not know it.
template <size_t N>
const FieldInfo* findField(const FieldInfo (&table)[N], std::string_view key) {
    // The search is linear and the first match wins; the largest table has 21 entries.
    for (const FieldInfo& info : table)
        if (info.key == key) return &info;
    return nullptr;
}

}  // namespace zr::usd::text
