#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "usd/Path.h"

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

/// A path table slot: the path, or why there is none.
struct CratePath {
    Path path;             ///< empty for an unused slot or a path the layer cannot hold
    bool exotic = false;   ///< a target, mapper or expression path (kept out of the layer)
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
    std::vector<uint32_t> fieldSets;     ///< field indices, runs ended by kFieldSetEnd
    std::vector<CratePath> paths;
    std::vector<CrateSpec> specs;

    static constexpr uint32_t kFieldSetEnd = 0xFFFFFFFFu;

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
