#include "kesto_sdk/nodes/PathIterator.h"

#include <atomic>
#include <unordered_set>
#include <vector>

#include "core/platform/Log.h"

namespace zr::kesto_sdk::impl {

using interfaces::INode;

namespace {

std::atomic<int32_t> g_livePathIterators{0};

}  // namespace

PathIterator::PathIterator(INode* root, StringVector types, bool visibleOnly, bool firstOnly)
    : m_types(std::move(types)) {
    const RefersTo<INode> holdRoot(root);  // alive while the walk runs
    const bool all = m_types.empty();
    walk(
        root, [&](INode* node) { return all || node->isTypeOf(m_types); }, visibleOnly, firstOnly);
    finishConstruction();
}

PathIterator::PathIterator(INode* root, INode* target, bool visibleOnly, bool firstOnly) {
    const RefersTo<INode> holdRoot(root);  // both alive while the walk runs
    const RefersTo<INode> holdTarget(target);
    if (target)
        walk(
            root, [&](INode* node) { return node == target; }, visibleOnly, firstOnly);
    finishConstruction();
}

void PathIterator::finishConstruction() {
    g_livePathIterators.fetch_add(1);
    incRef();  // for the creator
}

PathIterator::~PathIterator() { g_livePathIterators.fetch_sub(1); }

int64_t PathIterator::liveCount() { return g_livePathIterators.load(); }

bool PathIterator::containsNode(INode* node) const {
    if (!node) return false;
    for (interfaces::IPath* path : m_items)
        if (path->contains(node)) return true;
    return false;
}

// Depth first with an explicit stack, so that a deep hierarchy cannot exhaust the call stack.
// `route` is the chain of xforms from the root to the one whose children are being walked.
template <class Matches>
void PathIterator::walk(INode* root, Matches&& matches, bool visibleOnly, bool firstOnly) {
    if (!root || !isXform(root)) return;

    struct Level {
        std::vector<INode*> children;
        uint64_t next = 0;
        bool visible = true;  // whether a path ending at this level's xform is visible
    };
    std::vector<INode*> route{root};
    std::unordered_set<INode*> onRoute{root};
    std::vector<Level> levels;
    const Visibility rootSay = visibleOnly ? ownVisibility(root) : Visibility::Inherit;
    levels.push_back({xformChildren(root), 0, rootSay != Visibility::Hidden});

    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.children.size()) {
            onRoute.erase(route.back());
            route.pop_back();
            levels.pop_back();
            continue;
        }
        INode* child = level.children[level.next++];
        const bool childIsXform = isXform(child);
        if (childIsXform && onRoute.contains(child)) {
            logWarning("Not following '%s' node '%s' below itself: the hierarchy has a cycle.",
                       child->type().buf(), child->name().buf());
            continue;
        }

        // The leaf-most xform with a say decides, so a child inherits unless it speaks itself.
        bool visible = level.visible;
        if (visibleOnly) {
            const Visibility say = ownVisibility(child);
            if (say != Visibility::Inherit) visible = say == Visibility::Visible;
        }

        if (matches(child) && visible) {
            route.push_back(child);
            auto* path = new Path(route);
            route.pop_back();
            m_items.adopt(path);
            if (firstOnly) return;
        }
        if (childIsXform) {
            Level below{xformChildren(child), 0, visible};
            route.push_back(child);
            onRoute.insert(child);
            levels.push_back(std::move(below));  // `level` is not used past this point
        }
    }
}

}  // namespace zr::kesto_sdk::impl

extern "C" ZR_API int64_t impl_pathiteratorInstanceCount() {
    return zr::kesto_sdk::impl::PathIterator::liveCount();
}
