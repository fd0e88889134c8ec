// The composite fields of a crate file that have no layer value form: time samples, list ops,
// references and payloads, and the vectors of tokens, strings, layer offsets, variant selections
// and relocates. The values themselves are decoded in CrateValues.cpp.

#include <algorithm>

#include "usd/Text.h"
#include "usd/crate/CrateValues.h"

namespace zr::usd::crate {

// ---- Time samples ----------------------------------------------------------------------------

std::vector<TimeSample> ValueDecoder::timeSamples(uint64_t rep) {
    // The payload is a signed jump from its own position to the rep of the times, that rep, a
    // second jump from where it ends, then the value count and one 8-byte value rep per time.
    expect(rep, RepType::TimeSamples, "A time-sampled field");
    if (repIsInlined(rep)) fail("Time samples are marked as inlined");
    Nesting nesting(*this, rep);
    ByteCursor cursor = at(repPayload(rep), "time samples");
    uint64_t p = cursor.pos();
    int64_t jump1 = cursor.read<int64_t>();
    // A jump below 8 would land on or before the jump's own bytes, and one past the window would
    // leave the cursor. For example, a jump of 24 read at offset 100 puts the times rep at 124.
    if (jump1 < 8 || uint64_t(jump1) > cursor.end() - p) fail("Time samples jump outside the file");
    cursor.seek(p + uint64_t(jump1));
    uint64_t timesRep = cursor.read<uint64_t>();
    expect(timesRep, RepType::DoubleVector, "The times of time samples");
    if (repIsInlined(timesRep)) fail("The times of time samples are marked as inlined");
    Value timesValue = decode(timesRep);
    // get() gives null when the times did not decode to a double array; that case fails together
    // with the count check below.
    const Array<double>* times = timesValue.get<Array<double>>();
    uint64_t t8 = cursor.pos();
    int64_t jump2 = cursor.read<int64_t>();
    if (jump2 < 8 || uint64_t(jump2) > cursor.end() - t8) fail("Time samples jump outside the file");
    cursor.seek(t8 + uint64_t(jump2));
    uint64_t count = cursor.read<uint64_t>();
    if (!times || count != times->size()) fail("Time samples have as many times as values");
    // The bytes for every value rep must remain before anything is reserved, so a huge count from
    // the file fails here rather than allocating.
    cursor.require(count, 8);
    charge(count);
    std::vector<TimeSample> out;
    out.reserve(count);
    for (uint64_t k = 0; k < count; ++k) {
        uint64_t valueRep = cursor.read<uint64_t>();
        // The k-th time pairs with the k-th value rep, so the two lists must be the same length,
        // as checked above.
        out.push_back({(*times)[k], requireValue(valueRep, "A time sample")});
    }
    // Sorted by time, one value per time (the last one stated wins), as layers keep them.
    std::stable_sort(out.begin(), out.end(), [](const TimeSample& a, const TimeSample& b) { return a.time < b.time; });
    // The sort is stable, so equal times stay in file order and overwriting the back keeps the
    // last. For times 1, 0, 1 with values a, b, c, sorting gives (0,b), (1,a), (1,c), and the
    // result is (0,b), (1,c).
    std::vector<TimeSample> unique;
    unique.reserve(out.size());
    for (TimeSample& sample : out) {
        if (!unique.empty() && unique.back().time == sample.time) unique.back() = std::move(sample);
        else unique.push_back(std::move(sample));
    }
    return unique;
}

// ---- List ops and other composite values ---------------------------------------------------

template <class Item, class ReadItem>
ListOp<Item> ValueDecoder::listOp(uint64_t rep, RepType type, uint64_t minItemSize, ReadItem readItem) {
    expect(rep, type, "A list field");
    if (repIsInlined(rep)) fail("A list op is marked as inlined");
    Nesting nesting(*this, rep);
    ByteCursor cursor = at(repPayload(rep), "a list op");
    // The header is a bit set: 0x01 marks an explicit list, and each other bit says whether its
    // item list is present.
    uint8_t header = cursor.read<uint8_t>();
    ListOp<Item> out;
    out.isExplicit = header & 0x01;
    // An absent list leaves its target empty; a present one is a u64 count followed by its items.
    // minItemSize lets require() refuse a count the remaining bytes cannot hold.
    auto items = [&](uint8_t mask, LeanVector<Item>& into) {
        if (!(header & mask)) return;
        uint64_t count = cursor.read<uint64_t>();
        cursor.require(count, minItemSize);
        charge(count);
        std::vector<Item> read;
        read.reserve(count);
        for (uint64_t k = 0; k < count; ++k) read.push_back(readItem(cursor));
        into = std::move(read);
    };
    // All lists share one cursor, so these calls must follow the order the lists appear in the
    // buffer, which is not the order of their bits.
    items(0x02, out.explicitItems);
    items(0x04, out.added);
    items(0x20, out.prepended);
    items(0x40, out.appended);
    items(0x08, out.deleted);
    items(0x10, out.ordered);
    return out;
}

ListOp<Path> ValueDecoder::pathListOp(uint64_t rep) {
    return listOp<Path>(rep, RepType::PathListOp, 4, [&](ByteCursor& c) { return path(c.read<uint32_t>(), false); });
}

ListOp<String> ValueDecoder::nameListOp(uint64_t rep) {
    // String and token list ops both store 4-byte indices; any other type reaches the token
    // branch, where expect() refuses it.
    if (repType(rep) == RepType::StringListOp)
        return listOp<String>(rep, RepType::StringListOp, 4, [&](ByteCursor& c) { return string(c.read<uint32_t>()); });
    return listOp<String>(rep, RepType::TokenListOp, 4, [&](ByteCursor& c) { return token(c.read<uint32_t>()); });
}

Reference ValueDecoder::reference(ByteCursor& cursor) {
    Reference out;
    out.assetPath = string(cursor.read<uint32_t>());
    // The fixed part is two indices and two doubles (24 bytes), and a dictionary body follows.
    out.primPath = path(cursor.read<uint32_t>(), true);
    out.layerOffset.offset = cursor.read<double>();
    out.layerOffset.scale = cursor.read<double>();
    out.customData = dictionaryBody(cursor);
    return out;
}

Reference ValueDecoder::payload(ByteCursor& cursor) {
    Reference out;
    out.assetPath = string(cursor.read<uint32_t>());
    out.primPath = path(cursor.read<uint32_t>(), true);
    // Only files from version 0.8.0 store a layer offset with a payload; older ones end after the
    // two indices.
    if (crate_.version >= version(0, 8, 0)) {
        out.layerOffset.offset = cursor.read<double>();
        out.layerOffset.scale = cursor.read<double>();
    }
    return out;
}

ListOp<Reference> ValueDecoder::references(uint64_t rep) {
    // 32 is the lower bound per reference used to check the count before reading.
    return listOp<Reference>(rep, RepType::ReferenceListOp, 32, [&](ByteCursor& c) { return reference(c); });
}

ListOp<Reference> ValueDecoder::payloads(uint64_t rep) {
    // A lone non-array Payload rep holds one payload rather than a list op.
    if (repType(rep) == RepType::Payload && !repIsArray(rep)) {
        if (repIsInlined(rep)) fail("A payload is marked as inlined");
        ByteCursor cursor = at(repPayload(rep), "a payload");
        Reference item = payload(cursor);
        // A single payload with no asset is how older files say "no payload".
        ListOp<Reference> out;
        out.isExplicit = true;
        // With an empty asset path, the result is an explicit list with no items.
        if (!item.assetPath.isEmpty()) out.explicitItems.push_back(std::move(item));
        return out;
    }
    // The per-item lower bound matches payload(): 4+4+16 bytes with a layer offset, or 4+4
    // without.
    uint64_t size = crate_.version >= version(0, 8, 0) ? 24 : 8;
    return listOp<Reference>(rep, RepType::PayloadListOp, size, [&](ByteCursor& c) { return payload(c); });
}

// A vector (u64 count, then items) of `type` at the rep's offset.
#define CRATE_VECTOR_BEGIN(TYPE, ITEM_SIZE)                            \
    expect(rep, RepType::TYPE, "A list field");                         \
    if (repIsInlined(rep)) fail("A vector is marked as inlined");       \
    ByteCursor cursor = at(repPayload(rep), "a vector");                \
    uint64_t count = cursor.read<uint64_t>();                           \
    cursor.require(count, ITEM_SIZE);                                   \
    charge(count);

std::vector<std::string_view> ValueDecoder::tokenViews(uint64_t rep) {
    CRATE_VECTOR_BEGIN(TokenVector, 4)
    std::vector<std::string_view> out;
    out.reserve(count);
    // These are views into the crate's token text, with no String made per token, unlike
    // tokenVector().
    for (uint64_t k = 0; k < count; ++k) out.push_back(crate_.token(cursor.read<uint32_t>()));
    return out;
}

std::vector<String> ValueDecoder::tokenVector(uint64_t rep) {
    CRATE_VECTOR_BEGIN(TokenVector, 4)
    std::vector<String> out;
    out.reserve(count);
    for (uint64_t k = 0; k < count; ++k) out.push_back(token(cursor.read<uint32_t>()));
    return out;
}

std::vector<String> ValueDecoder::stringVector(uint64_t rep) {
    CRATE_VECTOR_BEGIN(StringVector, 4)
    std::vector<String> out;
    out.reserve(count);
    for (uint64_t k = 0; k < count; ++k) out.push_back(string(cursor.read<uint32_t>()));
    return out;
}

std::vector<LayerOffset> ValueDecoder::layerOffsets(uint64_t rep) {
    CRATE_VECTOR_BEGIN(LayerOffsetVector, 16)
    std::vector<LayerOffset> out(count);
    for (LayerOffset& o : out) {
        o.offset = cursor.read<double>();
        o.scale = cursor.read<double>();
    }
    return out;
}

std::vector<std::pair<String, String>> ValueDecoder::variantSelections(uint64_t rep) {
    // Each entry is two 4-byte string indices: the set name, then its selection.
    CRATE_VECTOR_BEGIN(VariantSelectionMap, 8)
    std::vector<std::pair<String, String>> out;
    out.reserve(count);
    for (uint64_t k = 0; k < count; ++k) {
        String set = string(cursor.read<uint32_t>());
        out.emplace_back(std::move(set), string(cursor.read<uint32_t>()));
    }
    // In key order, as the text form keeps them; a set named twice keeps its last selection.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return view(a.first) < view(b.first); });
    std::vector<std::pair<String, String>> unique;
    for (auto& entry : out) {
        if (!unique.empty() && unique.back().first == entry.first) unique.back() = std::move(entry);
        else unique.push_back(std::move(entry));
    }
    return unique;
}

std::vector<std::pair<Path, Path>> ValueDecoder::relocates(uint64_t rep) {
    // Each relocate is two 4-byte path indices. Unlike variant selections, relocates keep file
    // order and duplicates.
    CRATE_VECTOR_BEGIN(Relocates, 8)
    std::vector<std::pair<Path, Path>> out;
    out.reserve(count);
    for (uint64_t k = 0; k < count; ++k) {
        Path from = path(cursor.read<uint32_t>(), false);
        out.emplace_back(std::move(from), path(cursor.read<uint32_t>(), true));
    }
    return out;
}

#undef CRATE_VECTOR_BEGIN

}  // namespace zr::usd::crate
