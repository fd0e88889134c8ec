#pragma once

// The display names of a scene's nodes by type, base and trailing number, so that numbering the
// display name of a copy looks at the nodes of its type that show the same base, not at every
// node of the scene.

#include <cstdint>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "core/values/String.h"
#include "kesto_sdk/api/Types.h"
#include "kesto_sdk/scene/NodeList.h"

namespace zr::kesto_sdk::impl {

/// A display name split into its text and trailing number; `number` is -1 without digits.
struct DisplaySplit {
    String base;
    int64_t number = -1;
};
DisplaySplit splitDisplayName(const String& shown);

/// Kept from its first use on. A node's entry is brought up to date lazily: nodes report that
/// their display name may have changed, and the index reads it again at the next question.
/// Nodes whose display name is evaluated (a connected "name" input, a path) are read afresh
/// whenever a question needs them.
///
/// Questions are asked inside a batch (a clone scope). Within it each type is seen as it stood
/// when the batch first asked about it; what the batch numbers itself is the batch's to keep.
class DisplayNameIndex {
public:
    using INode = interfaces::INode;

    /// Starts keeping the index, from `nodes`, unless it is kept already.
    void build(const NodeList& nodes);
    /// Stops keeping it.
    void reset();
    void added(INode* node);
    void removed(INode* node);
    /// `node`'s display name may have changed.
    void touched(INode* node);

    void beginBatch();
    void endBatch();
    /// The first question of the batch about `type`, asked for `copy`: fixes the view of the
    /// type for the rest of the batch.
    void freeze(const String& type, INode* copy);
    /// One more than the highest trailing number shown after `base` by the nodes of `type` (a
    /// base shown bare counts as -1), as the batch sees them, not counting the copy `freeze` was
    /// asked for; false when no such node shows `base`.
    bool nextNumber(const String& type, const String& base, int64_t& next);

private:
    struct StringHash {
        size_t operator()(const String& s) const { return size_t(s.hash()); }
    };
    template <class V>
    using ByString = std::unordered_map<String, V, StringHash>;
    // Trailing number -> how many nodes show it.
    using Numbers = std::map<int64_t, uint32_t>;
    struct Place {
        String type;
        String base;
        int64_t number = -1;
        bool evaluated = false;
        bool known = false;
    };
    // What the batch saw of one base before it changed.
    struct Before {
        bool shown = false;
        int64_t highest = -1;
    };
    struct Frozen {
        ByString<Before> before;
        ByString<int64_t> evaluatedNext;  // bases shown by evaluated nodes -> next number
        INode* copy = nullptr;
        Place copyPlace;
    };

    void flush();
    void place(INode* node, Place& where);
    void count(const Place& where, int delta);
    void noteBefore(const String& type, const String& base);

    bool m_built = false;
    std::unordered_map<INode*, Place> m_places;
    ByString<ByString<Numbers>> m_numbers;
    ByString<std::unordered_set<INode*>> m_evaluated;
    std::unordered_set<INode*> m_stale;
    std::mutex m_staleMutex;  // nodes report from their writes, outside the scene's locks
    bool m_inBatch = false;
    ByString<Frozen> m_frozen;
};

}  // namespace zr::kesto_sdk::impl
