#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "usd/crate/CrateCoding.h"
#include "usd/crate/CrateStructure.h"
#include "usd/Text.h"
#include "usd/layer/Layer.h"

// The values of a crate file: each is an 8-byte rep (array, inline and compressed bits, a type
// and a 48-bit payload that is the value itself or the offset of its data). Decoding follows
// the rep's type; the layer reader asks for the form a field needs. Values out of line are
// decoded once and shared (fields and samples may point at the same bytes), nesting is bounded,
// a value that contains itself is refused, and the total work is bounded by the file's size.

namespace zr::usd::crate {

/// The type enumeration of reps.
enum class RepType : uint8_t {
    Invalid = 0,
    Bool, UChar, Int, UInt, Int64, UInt64, Half, Float, Double, String, Token, AssetPath,
    Matrix2d, Matrix3d, Matrix4d, Quatd, Quatf, Quath,
    Vec2d, Vec2f, Vec2h, Vec2i, Vec3d, Vec3f, Vec3h, Vec3i, Vec4d, Vec4f, Vec4h, Vec4i,
    Dictionary, TokenListOp, StringListOp, PathListOp, ReferenceListOp, IntListOp, Int64ListOp,
    UIntListOp, UInt64ListOp, PathVector, TokenVector, Specifier, Permission, Variability,
    VariantSelectionMap, TimeSamples, Payload, DoubleVector, LayerOffsetVector, StringVector,
    ValueBlock, Value, UnregisteredValue, UnregisteredValueListOp, PayloadListOp, TimeCode,
    PathExpression, Relocates,
    Count
};

inline RepType repType(uint64_t rep) { return RepType((rep >> 48) & 0xff); }
inline bool repIsArray(uint64_t rep) { return (rep >> 63) & 1; }
inline bool repIsInlined(uint64_t rep) { return (rep >> 62) & 1; }
inline bool repIsCompressed(uint64_t rep) { return (rep >> 61) & 1; }
inline uint64_t repPayload(uint64_t rep) { return rep & 0xFFFFFFFFFFFFull; }

/// The deepest nesting of values inside values.
constexpr int kMaxValueNesting = 64;

class ValueDecoder {
public:
    explicit ValueDecoder(const CrateStructure& crate);

    /// The value of `rep` as a layer value (scalars, arrays, dictionaries, blocks; token,
    /// string and double vectors as arrays; enumerations as tokens). Nothing when the type has
    /// no layer value form (list ops, time samples ...).
    std::optional<Value> value(uint64_t rep);
    /// The same, failing for types without a layer value form.
    Value requireValue(uint64_t rep, const char* what);

    std::vector<TimeSample> timeSamples(uint64_t rep);
    ListOp<Path> pathListOp(uint64_t rep);
    /// Token and string list ops, as strings.
    ListOp<String> nameListOp(uint64_t rep);
    ListOp<Reference> references(uint64_t rep);
    /// A payload list op, or a single payload (an empty one meaning "none").
    ListOp<Reference> payloads(uint64_t rep);
    std::vector<String> tokenVector(uint64_t rep);
    /// The same tokens as views of the crate's token text.
    std::vector<std::string_view> tokenViews(uint64_t rep);
    std::vector<String> stringVector(uint64_t rep);
    std::vector<LayerOffset> layerOffsets(uint64_t rep);
    std::vector<std::pair<String, String>> variantSelections(uint64_t rep);
    std::vector<std::pair<Path, Path>> relocates(uint64_t rep);
    /// Specifier, permission and variability values.
    int32_t enumeration(uint64_t rep, RepType type);

    /// Fails unless `rep` has type `type` (and no array bit).
    void expect(uint64_t rep, RepType type, const char* what) const;
    /// The text of the token `rep` holds (`what` names the field for a failure); fails unless it
    /// holds a token. The same as the token of requireValue, without making a value.
    const String& tokenValue(uint64_t rep, const char* what);
    /// The text of token `index` (checked); every use of one token shares one text.
    const String& token(uint32_t index);

private:
    class Nesting;

    ByteCursor at(uint64_t offset, const char* what) const;
    void charge(uint64_t units);
    Path path(uint32_t index, bool allowEmpty) const;
    String string(uint32_t index) { return token(crate_.strings[checkedString(index)]); }

    Value decode(uint64_t rep);
    Value inlined(uint64_t rep);
    Value single(uint64_t rep);
    Value array(uint64_t rep);
    Dictionary dictionaryBody(ByteCursor& cursor);
    uint64_t nestedRep(ByteCursor& cursor);
    template <class T>
    void readElements(ByteCursor& cursor, uint64_t count, std::vector<T>& out);
    template <class T>
    Value arrayOf(ByteCursor& cursor, uint64_t count, bool compressed, RepType type);
    template <class Item, class ReadItem>
    ListOp<Item> listOp(uint64_t rep, RepType type, uint64_t minItemSize, ReadItem readItem);
    Reference reference(ByteCursor& cursor);
    Reference payload(ByteCursor& cursor);

    uint32_t checkedString(uint32_t index) const {
        (void)crate_.string(index);  // fails when out of range
        return index;
    }

    const CrateStructure& crate_;
    std::vector<std::optional<String>> tokens_;  ///< by token index, made on first use
    std::unordered_map<uint64_t, Value> cache_;
    /// Numbers and vectors are not cached: the reps of those read, for plainMetBefore.
    bool plainMetBefore(uint64_t rep);
    std::vector<uint64_t> plainMet_;
    std::unordered_set<uint64_t> plainSet_;  ///< plainMet_'s first plainIndexed_ reps
    size_t plainIndexed_ = 0;
    std::vector<uint64_t> active_;  // reps being decoded, outermost first
    uint64_t budget_;
};

// One level of nesting for the rep being decoded: bounded depth, and a rep met again inside
// itself is a loop.
class ValueDecoder::Nesting {
public:
    Nesting(ValueDecoder& decoder, uint64_t rep) : decoder_(decoder) {
        if (decoder.active_.size() >= size_t(kMaxValueNesting)) fail("Values are nested too deeply");
        if (std::find(decoder.active_.begin(), decoder.active_.end(), rep) != decoder.active_.end())
            fail("A value contains itself");
        decoder.active_.push_back(rep);
    }
    ~Nesting() { decoder_.active_.pop_back(); }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

private:
    ValueDecoder& decoder_;
};

/// A value with the role of its declared type (values of color3f attributes are Float3 with
/// the colour role); a double given for a timecode becomes a time code.
Value withDeclaredType(const Value& value, const ValueType& declared);

}  // namespace zr::usd::crate
