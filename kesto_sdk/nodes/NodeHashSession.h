#pragma once

#include <memory>

#include "core/Api.h"
#include "core/values/StringVector.h"

namespace zr::kesto_sdk::impl {

/// While it lives, node hashes made on this thread with the skip list `skip` (equal element by
/// element) are kept and reused, so that hashing every node of a graph (a whole scene) hashes
/// each node once instead of once per node that reaches it. The nodes must not change
/// meanwhile. Sessions nest with other hash calls; a hash with another skip list is not
/// affected.
class ZR_API NodeHashSession {
public:
    explicit NodeHashSession(const StringVector& skip);
    ~NodeHashSession();
    NodeHashSession(const NodeHashSession&) = delete;
    NodeHashSession& operator=(const NodeHashSession&) = delete;

    struct State;

private:
    std::unique_ptr<State> m_state;
};

}  // namespace zr::kesto_sdk::impl
