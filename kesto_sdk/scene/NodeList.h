#pragma once

#include <atomic>
#include <cstdint>

#include "core/Api.h"
#include "core/values/Vector.h"
#include "kesto_sdk/api/Iterators.h"

namespace zr::kesto_sdk::impl {

/// A node iterator over a fixed list of nodes, each held by one reference for as long as the
/// iterator lives. The scene hands its node and definition lists out through it.
class ZR_API NodeList final : public interfaces::INodeIterator {
public:
    /// A new list holding `nodes` (null entries are skipped); the count starts at 0.
    explicit NodeList(const ds::Vector<interfaces::INode*>& nodes);
    NodeList(const NodeList&) = delete;
    NodeList& operator=(const NodeList&) = delete;

    /// A new list that already holds one reference for the caller, as list results do.
    static NodeList* handOut(const ds::Vector<interfaces::INode*>& nodes);

    void incRef() override;
    void decRef() override;

    uint64_t count() const override;
    bool contains(interfaces::INode* node) const override;
    interfaces::INode* first() override;
    interfaces::INode* next() override;

    /// The number of live NodeList objects.
    static int64_t instanceCount();

protected:
    ~NodeList() override;

private:
    std::atomic<int32_t> m_refs{0};
    ds::Vector<interfaces::INode*> m_nodes;
    uint64_t m_cursor = 0;
};

}  // namespace zr::kesto_sdk::impl
