/*
 * Measures what a stretch of code leaves alive. The constructor records each pinned kind's
 * reported live count, and pin() pins the difference from that record for every kind. The reported
 * counts already leave pinned objects out, so pinning takes the new objects out of later counts.
 */
#include "kesto_sdk/scene/PinScope.h"

#include "kesto_sdk/attrs/AttrInfo.h"
#include "kesto_sdk/attrs/AttrValue.h"
#include "kesto_sdk/attrs/EnumItem.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/Output.h"
#include "kesto_sdk/nodes/Layout.h"
#include "kesto_sdk/nodes/LibInfo.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/scene/Scene.h"
#include "kesto_sdk/scene/UndoLog.h"

namespace zr::kesto_sdk::impl {

namespace {

constexpr int kKinds = static_cast<int>(PinnedKind::Count);

// The live count of `kind` as its class reports it (pinned objects already left out).
int64_t reported(PinnedKind kind) {
    switch (kind) {
        case PinnedKind::Scene: return Scene::liveCount();
        case PinnedKind::UndoLog: return UndoLog::instanceCount();
        case PinnedKind::Node: return Node::liveCount();
        case PinnedKind::Input: return Input::liveCount();
        case PinnedKind::Output: return Output::liveCount();
        case PinnedKind::AttrInfo: return AttrInfo::liveCount();
        case PinnedKind::AttrValue: return AttrValue::liveCount();
        case PinnedKind::EnumItem: return EnumItem::liveCount();
        case PinnedKind::LibInfo: return LibInfo::liveCount();
        case PinnedKind::Layout: return Layout::liveCount();
        // Count only bounds the enumeration; it reports zero.
        case PinnedKind::Count: break;
    }
    return 0;
}

}  // namespace

PinScope::PinScope() {
    for (int k = 0; k < kKinds; ++k) m_before[k] = reported(static_cast<PinnedKind>(k));
}

void PinScope::pin() {
    for (int k = 0; k < kKinds; ++k) {
        const auto kind = static_cast<PinnedKind>(k);
        // Example: 3 nodes at construction and 5 now, so 2 node objects are pinned.
        pinObjects(kind, reported(kind) - m_before[k]);
    }
}

}  // namespace zr::kesto_sdk::impl
