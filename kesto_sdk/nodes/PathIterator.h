#pragma once

// The scene paths below a root xform, found depth first through the "children" of each xform.

#include <cstdint>

#include "core/Api.h"
#include "core/values/StringVector.h"
#include "kesto_sdk/api/Iterators.h"
#include "kesto_sdk/nodes/CursorList.h"
#include "kesto_sdk/nodes/Path.h"

namespace zr::kesto_sdk::impl {

/// A fixed list of paths from one root, in depth-first pre-order (an xform's path before the
/// paths below it, siblings in element order); a node reached along several routes is listed
/// once per route. The root itself is never listed. A new iterator holds one reference for its
/// creator and one on each path. A null root or one that is not an xform gives an empty list.
///
/// With visibleOnly a path is listed only when it is visible (Path::visible), decided as the
/// walk goes, so firstOnly then finds the first visible path. An xform already on the route
/// being walked (a cycle in the hierarchy) is neither listed nor entered again.
class ZR_API PathIterator final : public CursorList<interfaces::IPathIterator, interfaces::IPath> {
public:
    using INode = interfaces::INode;

    /// The paths to every node whose type is one of `types` (every node when empty).
    PathIterator(INode* root, StringVector types, bool visibleOnly, bool firstOnly);
    /// The paths to `target` itself; none for a null target.
    PathIterator(INode* root, INode* target, bool visibleOnly, bool firstOnly);
    PathIterator(const PathIterator&) = delete;
    PathIterator& operator=(const PathIterator&) = delete;

    /// True when a path of the list holds `node` anywhere along it; false for null.
    bool containsNode(INode* node) const override;

    /// The types the list was asked for (empty for a target, or for every type).
    const StringVector& types() const { return m_types; }

    /// The live path iterators of the process.
    static int64_t liveCount();

private:
    ~PathIterator() override;
    template <class Matches>
    void walk(INode* root, Matches&& matches, bool visibleOnly, bool firstOnly);
    void finishConstruction();

    StringVector m_types;
};

}  // namespace zr::kesto_sdk::impl
