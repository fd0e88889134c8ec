#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "usd/Path.h"
#include "usd/crate/CrateCoding.h"

// The structural part of a crate file: bootstrap, table of contents and the six sections
// (tokens, strings, fields, field sets, paths, specs), read and checked. Values stay as their
// 8-byte descriptors ("reps") until the layer asks for them.

namespace zr::usd::crate {

/// A version as one number: major << 16 | minor << 8 | patch.
constexpr uint32_t version(uint32_t major, uint32_t minor, uint32_t patch) { return major << 16 | minor << 8 | patch; }

/// The size of the bootstrap at the start of every crate file.
constexpr uint64_t kBootstrapSize = 88;

enum class SpecType : uint32_t {
    Unknown = 0,
    Attribute = 1,
    Connection = 2,
    Expression = 3,
    Mapper = 4,
    MapperArg = 5,
    Prim = 6,
    PseudoRoot = 7,
    Relationship = 8,
    RelationshipTarget = 9,
    Variant = 10,
    VariantSet = 11,
};

struct CrateField {
    uint32_t name = 0;  ///< token index
    uint64_t rep = 0;
};

struct CrateSpec {
    uint32_t path = 0;      ///< path index
    uint32_t fieldSet = 0;  ///< index of the first entry of its run in fieldSets
    SpecType type = SpecType::Unknown;
};

/// What a path table slot holds.
enum class PathKind : uint8_t {
    Unused,    ///< no path was assigned to the slot
    Root,      ///< "/"
    Prim,      ///< "/A/B", "/A{v=x}B"
    Variant,   ///< a variant selection "/A{v=x}" (or "/A{v=}", a variant set)
    Property,  ///< "/A.b"
    Exotic,    ///< a target, mapper or expression path (kept out of the layer)
};

/// A path table slot: its place in the path tree and its last element. Slots hold no Path: the
/// layer builds its prims' paths itself, and the text of a slot is made only when a value or a
/// variant selection needs it (CrateStructure::pathAt), once per slot.
struct CratePath {
    std::string_view name;  ///< a prim or property name, or the whole "{set=variant}" (into tokenBytes)
    uint32_t parent = 0;    ///< the parent's slot (itself for the root)
    uint32_t canonical = 0; ///< the first slot of the same path: a damaged tree may repeat a path
    uint32_t nameToken = kNoNameToken;  ///< the token that is exactly `name`, when one is
    PathKind kind = PathKind::Unused;
    uint64_t textLength = 0;  ///< the length of the path's text

    static constexpr uint32_t kNoNameToken = 0xFFFFFFFFu;

    bool exotic() const { return kind == PathKind::Exotic; }
};

struct CrateStructure {
    CrateStructure() = default;
    CrateStructure(const CrateStructure&) = delete;
    CrateStructure& operator=(const CrateStructure&) = delete;

    std::string_view file;
    uint32_t version = 0;
    std::string tokenBytes;              ///< the tokens' text, NUL-separated
    std::vector<std::string_view> tokens;
    std::vector<uint32_t> strings;       ///< token index of each string
    std::vector<CrateField> fields;
    IntList<uint32_t> fieldSets;         ///< field indices, runs ended by kFieldSetEnd
    std::vector<CratePath> paths;
    std::vector<CrateSpec> specs;

    /// Slots by (canonical parent, kind, name), open addressing: the key's hash in the high half
    /// (so that a probe rarely reads a slot it passes) and slot + 1 in the low half; 0 for none.
    std::vector<uint64_t> slotTable;
    static uint64_t slotEntry(uint32_t slot, uint64_t hash) { return (hash & ~uint64_t(0xFFFFFFFFu)) | (uint64_t(slot) + 1); }
    static bool sameSlotTag(uint64_t entry, uint64_t hash) { return (entry ^ hash) >> 32 == 0; }
    static uint32_t slotOfEntry(uint64_t entry) { return uint32_t(entry) - 1; }
    /// The canonical slot of "/"; -1 when the tree has none.
    int64_t rootSlot = -1;

    static constexpr uint32_t kFieldSetEnd = 0xFFFFFFFFu;

    /// The canonical slot of the child of canonical slot `parent` of that kind and name ("{set=variant}"
    /// for a variant selection); -1 when the tree has none.
    int64_t childSlot(uint32_t parent, PathKind kind, std::string_view name) const;
    /// The path of slot `index`; empty for an unused or exotic slot.
    Path pathAt(uint32_t index) const;
    /// The path of a root, prim or variant slot (made once, with those above it); empty for the others.
    const Path& pathOf(uint32_t index) const;
    /// The paths made so far, by slot (root, prim and variant slots).
    mutable std::unordered_map<uint32_t, Path> texts;
    Path noText;  ///< the empty path of the slots without one

    /// The text of string `index` (checked).
    std::string_view string(uint64_t index) const;
    /// The text of token `index` (checked).
    std::string_view token(uint64_t index) const;
    /// "0.8.0".
    std::string versionText() const;
};

/// Reads the structure of the crate file `file` into `out` (whose tokens point into its own
/// text, so it is filled in place); throws CrateFailure when the file is damaged or of a
/// version this reader does not read.
void readStructure(std::string_view file, CrateStructure& out);

}  // namespace zr::usd::crate
