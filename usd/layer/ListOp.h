#pragma once

#include <algorithm>
#include <vector>

#include "usd/layer/LeanVector.h"

// A list edit as layers author them: an explicit list that replaces what weaker layers say, or
// items deleted, added, prepended and appended over them, and an order to apply.

namespace zr::usd {

enum class ListOpKind : uint8_t { Explicit, Add, Prepend, Append, Delete, Reorder };

template <class T>
struct ListOp {
    bool isExplicit = false;
    LeanVector<T> explicitItems;
    LeanVector<T> added;
    LeanVector<T> prepended;
    LeanVector<T> appended;
    LeanVector<T> deleted;
    LeanVector<T> ordered;

    /// True when anything was authored (an explicit empty list included).
    bool hasOpinion() const {
        return isExplicit || !added.empty() || !prepended.empty() || !appended.empty() || !deleted.empty() ||
               !ordered.empty();
    }

    /// Stores `items` as the `kind` part; an explicit list clears the other parts, as a later
    /// explicit statement replaces everything said before.
    void set(ListOpKind kind, std::vector<T> items) {
        switch (kind) {
            case ListOpKind::Explicit:
                *this = ListOp{};
                isExplicit = true;
                explicitItems = std::move(items);
                break;
            case ListOpKind::Add: added = std::move(items); break;
            case ListOpKind::Prepend: prepended = std::move(items); break;
            case ListOpKind::Append: appended = std::move(items); break;
            case ListOpKind::Delete: deleted = std::move(items); break;
            case ListOpKind::Reorder: ordered = std::move(items); break;
        }
    }

    /// This edit applied over the list `weaker`: an explicit list replaces it; otherwise deleted
    /// items go, added ones join at the end when absent, prepended ones move to the front and
    /// appended ones to the back (each once), then the order is applied.
    std::vector<T> appliedTo(std::vector<T> weaker) const {
        auto contains = [](const std::vector<T>& list, const T& item) {
            return std::find(list.begin(), list.end(), item) != list.end();
        };
        auto removeAll = [](std::vector<T>& list, const std::vector<T>& items) {
            std::erase_if(list, [&](const T& x) { return std::find(items.begin(), items.end(), x) != items.end(); });
        };
        if (isExplicit) {
            std::vector<T> unique;
            for (const T& item : explicitItems)
                if (!contains(unique, item)) unique.push_back(item);
            return unique;
        }
        std::vector<T> list = std::move(weaker);
        removeAll(list, deleted);
        for (const T& item : added)
            if (!contains(list, item)) list.push_back(item);
        if (!prepended.empty()) {
            removeAll(list, prepended);
            std::vector<T> front;
            for (const T& item : prepended)
                if (!contains(front, item)) front.push_back(item);
            list.insert(list.begin(), front.begin(), front.end());
        }
        if (!appended.empty()) {
            removeAll(list, appended);
            for (const T& item : appended)
                if (!contains(list, item)) list.push_back(item);
        }
        if (!ordered.empty()) {
            // The ordered items that are present come first in the given order, at the place of
            // the first of them; the others keep their relative order around them.
            std::vector<T> present;
            for (const T& item : ordered)
                if (contains(list, item) && !contains(present, item)) present.push_back(item);
            if (!present.empty()) {
                std::vector<T> result;
                bool placed = false;
                for (const T& item : list) {
                    if (contains(present, item)) {
                        if (!placed) result.insert(result.end(), present.begin(), present.end());
                        placed = true;
                    } else {
                        result.push_back(item);
                    }
                }
                list = std::move(result);
            }
        }
        return list;
    }
};

}  // namespace zr::usd
