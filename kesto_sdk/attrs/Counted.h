#pragma once

#include <atomic>
#include <cstdint>

namespace zr::kesto_sdk::impl {

/// The reference counting of an implementation class whose interface derives from IRefCounted:
/// one atomic 32-bit counter, 0 in a new object; the decRef() that takes it from 1 to 0 deletes
/// the object through its virtual destructor.
template <class Interface>
class Counted : public Interface {
public:
    void incRef() override { m_refs.fetch_add(1, std::memory_order_seq_cst); }
    void decRef() override {
        if (m_refs.fetch_sub(1, std::memory_order_seq_cst) == 1) delete this;
    }
    /// The current count; a snapshot, meant for tests and diagnostics.
    int32_t refCount() const { return m_refs.load(std::memory_order_relaxed); }

protected:
    Counted() = default;
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    ~Counted() override = default;

private:
    std::atomic<int32_t> m_refs{0};
};

}  // namespace zr::kesto_sdk::impl
