#pragma once

#include <cstdint>

#include "core/values/HashIndex.h"
#include "usd/Path.h"
#include "usd/Text.h"

// Numbered entries (prim specs of a layer, prims of a stage) found by their path. The entries
// keep their paths; the index keeps only their numbers under the paths' stored hashes, so a
// large layer pays a few bytes per entry and a lookup hashes nothing. Entries are numbered 0, 1,
// 2 ... in the order they are filed, and every one is filed.

namespace zr::usd {

class PathIndex {
public:
    /// The number of the entry at `path`; -1 when there is none. `pathOf(n)` is entry n's path.
    template <class PathOf>
    int64_t find(const Path& path, PathOf&& pathOf) const {
        if (!count_) return -1;
        const ds::HashIndex::Spot spot =
            index_.find(path.text().hash(), [&](uint32_t n) { return pathOf(n) == path; });
        return spot.group ? int64_t(spot.place()) : -1;
    }

    /// The same for a path given as its text and that text's hash (zr::hash, as a String
    /// keeps it), so that a caller can look a path up without making it.
    template <class PathOf>
    int64_t findText(std::string_view text, uint64_t hash, PathOf&& pathOf) const {
        if (!count_) return -1;
        const ds::HashIndex::Spot spot =
            index_.find(hash, [&](uint32_t n) { return view(pathOf(n).text()) == text; });
        return spot.group ? int64_t(spot.place()) : -1;
    }

    /// Files the next entry (number `size()`) at `path` and answers its number. A path filed
    /// twice keeps finding its first entry.
    template <class PathOf>
    uint32_t add(const Path& path, PathOf&& pathOf) {
        if (index_.wantsRoom(count_)) {
            // Refiled from the entries' own paths, in number order (so the first of a path is
            // found first): the index keeps nothing else.
            index_.reset(uint64_t(count_) + 1);
            for (uint32_t n = 0; n < count_; ++n) index_.insert(pathOf(n).text().hash(), n);
        }
        index_.insert(path.text().hash(), count_);
        return count_++;
    }

    /// Makes room for `entries` entries in all before the first is filed (no refiling on the way).
    void reserve(uint32_t entries) {
        if (!count_) index_.reset(entries);
    }

    /// The number of entries filed.
    uint32_t size() const { return count_; }

private:
    ds::HashIndex index_;
    uint32_t count_ = 0;
};

}  // namespace zr::usd
