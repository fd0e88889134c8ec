#pragma once

#include <atomic>
#include <cstdint>

#include "core/Api.h"

namespace zr {

/// Root interface of every shared object. Only decRef() reaches the destructor: no caller
/// deletes a counted object directly.
class ZR_API IRefCounted {
public:
    /// Adds one reference.
    virtual void incRef() = 0;
    /// Drops one reference; the call that drops the last one destroys the object.
    virtual void decRef() = 0;

protected:
    IRefCounted() = default;
    /// Copies nothing: the interface has no state.
    IRefCounted(const IRefCounted&) {}
    /// Copies nothing.
    IRefCounted& operator=(const IRefCounted&) { return *this; }
    virtual ~IRefCounted() = default;
};

/// The reference counting of a class behind interface `Interface` (IRefCounted or an interface
/// derived from it): one atomic signed 32-bit counter, 0 in a new object; the decRef() that takes
/// it from 1 to 0 deletes the object through its virtual destructor. Not copyable: a class that
/// copies its objects says what a copy counts.
template <class Interface>
class Counted : public Interface {
public:
    /// Adds one reference (atomically).
    void incRef() override { m_refs.fetch_add(1, std::memory_order_seq_cst); }
    /// Drops one reference; the call that drops the last one deletes the object.
    void decRef() override {
        if (m_refs.fetch_sub(1, std::memory_order_seq_cst) == 1) lastReferenceGone();
    }
    /// The current count; a snapshot, meant for tests and diagnostics.
    int32_t refCount() const { return m_refs.load(std::memory_order_relaxed); }

protected:
    /// Marks a constructor whose object starts with one reference, the creator's.
    struct HeldByCreator {};

    Counted() = default;
    /// Starts with the creator's reference already counted: a plain store rather than an
    /// atomic add, since nobody else can see the object yet.
    explicit Counted(HeldByCreator) : m_refs(1) {}
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    ~Counted() override = default;
    /// Runs once, when the last reference goes: deletes the object.
    virtual void lastReferenceGone() { delete this; }

private:
    std::atomic<int32_t> m_refs{0};
};

/// The usual counted base, for objects that are counted and nothing more.
class ZR_API RefCounted : public Counted<IRefCounted> {
protected:
    RefCounted() = default;
    // A copied object is a new object: it starts without references.
    /// A copied object is a new object: it starts without references.
    RefCounted(const RefCounted&) : Counted() {}
    /// Leaves the count as it is.
    RefCounted& operator=(const RefCounted&) { return *this; }
    ~RefCounted() override = default;
};

/// The handle under every public class: one pointer to a counted object, null allowed.
/// Copies share the object; a move is a copy (the source keeps its object); assignment takes
/// the new reference before it releases the old one, so self-assignment is safe.
template <class T>
class RefersTo {
public:
    /// A null handle.
    RefersTo() = default;
    /// Holds `p` (null allowed) and adds a reference to it.
    RefersTo(T* p) : m_ptr(p) {
        if (m_ptr) m_ptr->incRef();
    }
    /// Shares the object of `other`.
    RefersTo(const RefersTo& other) : RefersTo(other.m_ptr) {}
    /// Shares the object of `other`, which keeps it too.
    RefersTo(RefersTo&& other) : RefersTo(other.m_ptr) {}
    /// Releases the handle's reference.
    virtual ~RefersTo() {
        if (m_ptr) m_ptr->decRef();
    }

    /// Refers to the object of `other` instead.
    RefersTo& operator=(const RefersTo& other) { return *this = other.m_ptr; }
    /// Refers to the object of `other` instead (`other` keeps it too).
    RefersTo& operator=(RefersTo&& other) { return *this = other.m_ptr; }
    /// Refers to `p` instead: the new reference is taken before the old one is released.
    RefersTo& operator=(T* p) {
        if (p) p->incRef();
        T* old = m_ptr;
        m_ptr = p;
        if (old) old->decRef();
        return *this;
    }

    /// Exchanges the objects of the two handles; no count changes.
    void swap(RefersTo& other) {
        T* mine = m_ptr;
        m_ptr = other.m_ptr;
        other.m_ptr = mine;
    }

    /// Identity, never contents: two null handles are equal.
    bool operator==(const RefersTo& other) const { return m_ptr == other.m_ptr; }
    /// Whether the handles refer to different objects.
    bool operator!=(const RefersTo& other) const { return m_ptr != other.m_ptr; }

    /// Whether the handle holds an object.
    explicit operator bool() const { return m_ptr != nullptr; }
    /// Whether the handle is null.
    bool isNull() const { return m_ptr == nullptr; }

    // Handles are shallow: a const handle still reaches the shared object.
    /// The interface pointer held (borrowed; null for a null handle).
    T* impl() const { return m_ptr; }
    /// Calls an interface operation directly; the handle must not be null.
    T* operator->() const { return m_ptr; }

protected:
    /// The object, holding one reference for this handle; null for a null handle.
    T* m_ptr = nullptr;
};

}  // namespace zr
