#pragma once

// Counted stand-ins for objects behind the SDK interfaces. Every operation answers a neutral
// value; the overrides are generated from the interface's own operation list, so a probe follows
// the list as it grows. Tests read a probe's reference count and the number of live probes.

#include <type_traits>

#include "kesto_sdk/api/EnumItem.h"
#include "kesto_sdk/api/Node.h"

namespace zr::kesto_sdk::probes {

/// Probes alive now, of every kind.
inline int g_liveProbes = 0;

template <class R>
R neutralResult() {
    if constexpr (!std::is_void_v<R>) return R{};
}

/// Counts its references and deletes itself when the last one goes.
template <class Interface>
class Probe : public Interface {
public:
    Probe() { ++g_liveProbes; }
    void incRef() override { ++m_refs; }
    void decRef() override {
        if (--m_refs == 0) delete this;
    }
    int refs() const { return m_refs; }

protected:
    ~Probe() override { --g_liveProbes; }

private:
    int m_refs = 0;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define ZR_OP(Kind, HandleResult, InterfaceResult, name, HandleParams, InterfaceParams, CallArgs, Neutral) \
    InterfaceResult name InterfaceParams override { return neutralResult<InterfaceResult>(); }

class EnumItemProbe final : public Probe<interfaces::IEnumItem> {
public:
#include "kesto_sdk/api/ops/IEnumItem.def"
};

class NodeProbe final : public Probe<interfaces::INode> {
public:
#include "kesto_sdk/api/ops/IInputContainer.def"
#include "kesto_sdk/api/ops/INode.def"
};

#undef ZR_OP
#pragma GCC diagnostic pop

/// The reference count of the probe behind `handle`.
template <class Handle>
int refsOf(const Handle& handle) {
    return dynamic_cast<const Probe<std::remove_pointer_t<decltype(handle.impl())>>&>(*handle.impl()).refs();
}

}  // namespace zr::kesto_sdk::probes
