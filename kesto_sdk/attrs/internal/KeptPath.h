#pragma once

// A path made at the first call that asks for it and kept until its owner's place or name
// changes: most inputs and outputs of a scene are never asked, so they never pay for the text.
// Published atomically, since readers on several threads may ask at once.

#include <atomic>

#include "core/values/String.h"

namespace zr::kesto_sdk::impl {

class KeptPath {
public:
    KeptPath() = default;
    KeptPath(const KeptPath&) = delete;
    KeptPath& operator=(const KeptPath&) = delete;
    ~KeptPath() { drop(); }

    /// The kept text, or the one `make` answers, kept now; threads that ask at once all answer
    /// the text kept first.
    template <class Make>
    String get(const Make& make) const {
        if (::zr::impl::String* body = m_body.load(std::memory_order_acquire)) return ::zr::impl::String::share(body);
        String made = make();
        auto* body = static_cast<::zr::impl::String*>(made.impl());
        body->incRef();
        ::zr::impl::String* kept = nullptr;
        if (m_body.compare_exchange_strong(kept, body, std::memory_order_acq_rel, std::memory_order_acquire))
            return made;
        body->decRef();  // another reader was first
        return ::zr::impl::String::share(kept);
    }
    /// The kept text's body, or null when none is kept; not shared.
    ::zr::impl::String* peek() const { return m_body.load(std::memory_order_acquire); }
    /// Forgets the kept text.
    void drop() {
        if (::zr::impl::String* body = m_body.exchange(nullptr, std::memory_order_acq_rel)) body->decRef();
    }

private:
    // One reference, or null until asked for.
    mutable std::atomic<::zr::impl::String*> m_body{nullptr};
};

}  // namespace zr::kesto_sdk::impl
