#pragma once

// The arrays that a binary scene file stores whole: after the stream each keeps exactly the
// elements that its records reached. The reader holds every such array for the read and counts
// the elements reached; at the end the arrays are trimmed to that count.
//
// A record's array is nearly always one of the node the read has just created, whose arrays can
// only have been added since its creation: those are found among the few latest entries, so a
// scene of 100k nodes builds no table of its arrays unless its records come back to an older
// node.

#include <cstdint>
#include <vector>

#include "kesto_sdk/nodes/NodeTable.h"

namespace zr::kesto_sdk::impl {

class Input;
class Node;
class Scene;

class KsxWholeArrays {
public:
    explicit KsxWholeArrays(const Scene* scene) : m_scene(scene) {}
    ~KsxWholeArrays();
    KsxWholeArrays(const KsxWholeArrays&) = delete;
    KsxWholeArrays& operator=(const KsxWholeArrays&) = delete;

    /// True while no array is held.
    bool empty() const { return m_arrays.empty(); }
    /// Tells that the read has just created `node`: no array of it is held yet.
    void nodeCreated(const Node* node);
    /// True when `array` is held.
    bool holds(const Input* array) { return placeOf(array) != kNone; }
    /// Holds `array`, which is not held yet, with no element reached.
    void add(Input* array);
    /// The count of elements reached of `array`, to raise; null when it is not held.
    uint64_t* reachedOf(const Input* array);
    /// Trims each held array that is still in its node to the elements reached, and lets go of
    /// it; the arrays removed from their nodes meanwhile stay held until the end.
    void finish();

private:
    static constexpr uint64_t kNone = UINT64_MAX;
    // Entries searched one by one before the table is asked.
    static constexpr uint64_t kScanned = 8;

    struct Held {
        Input* array;
        uint64_t reached;
    };

    /// The entry of `array`, or kNone.
    uint64_t placeOf(const Input* array);
    /// Enters every entry past the indexed ones in the table.
    void indexAll();

    const Scene* m_scene;
    std::vector<Held> m_arrays;
    // The places of the entries before m_indexed, by array.
    NodeTable<uint64_t> m_index;
    uint64_t m_indexed = 0;
    // The entry of the latest hit: the records of one array come one after the other.
    const Input* m_latest = nullptr;
    uint64_t m_latestAt = 0;
    // The node the read created last, the entries before it was made, and the scene's
    // unlistings then: while they stay, its address names that node.
    const Node* m_created = nullptr;
    uint64_t m_createdAt = 0;
    uint64_t m_createdUnlistings = 0;
};

}  // namespace zr::kesto_sdk::impl
