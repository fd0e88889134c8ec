#pragma once

// Calling observers with no lock held, as nodes and scenes both do: the list is copied under
// its mutex, and the mutex is taken again only to check that an observer is still listed
// before its call. An observer may so subscribe, unsubscribe, edit inputs, or create and
// remove nodes from its callback, on any thread.

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>

#include "core/platform/Log.h"
#include "core/values/Vector.h"

namespace zr::kesto_sdk::impl {

/// Runs `call`, logging what it throws as "<who> failed in <what>: <reason>": one failing
/// observer or callback must not keep the others, the scene or the undo log from hearing of a
/// change that has been made.
template <class Call>
void callGuarded(const char* who, const char* what, const Call& call) {
    try {
        call();
    } catch (const std::exception& e) {
        logError("%s failed in %s: %s", who, what, e.what());
    } catch (...) {
        logError("%s failed in %s: unknown exception", who, what);
    }
}

/// Calls `call(observer)` on each of `observers` listed when the dispatch began and still
/// listed when its turn comes, `mutex` (which guards the list) released meanwhile; failures
/// are logged with `who` and `what` (see callGuarded). `edits`, when given, counts the changes
/// of the list: while it stands where it stood when the dispatch began, every observer copied
/// is still listed, and the list is not searched again.
template <class Observer, class Mutex, class Call>
void dispatchToObservers(const ds::Vector<Observer*>& observers, Mutex& mutex, const char* who, const char* what,
                         const Call& call, const std::atomic<uint64_t>* edits = nullptr) {
    // Most lists are short: their copy stays on the stack.
    constexpr uint64_t kInline = 8;
    Observer* inlineCopy[kInline];
    ds::Vector<Observer*> heapCopy;
    Observer** copy = inlineCopy;
    uint64_t count;
    uint64_t editsAtCopy = 0;
    {
        std::lock_guard<Mutex> lock(mutex);
        count = observers.size;
        if (count == 0) return;
        if (edits) editsAtCopy = edits->load(std::memory_order_acquire);
        if (count > kInline) {
            heapCopy = observers;
            copy = heapCopy.data;
        } else {
            for (uint64_t i = 0; i < count; ++i) inlineCopy[i] = observers[i];
        }
    }
    for (uint64_t i = 0; i < count; ++i) {
        Observer* observer = copy[i];
        if (!edits || edits->load(std::memory_order_acquire) != editsAtCopy) {
            std::lock_guard<Mutex> lock(mutex);
            if (!observers.contains(observer)) continue;  // unsubscribed during this dispatch
        }
        callGuarded(who, what, [&] { call(observer); });
    }
}

}  // namespace zr::kesto_sdk::impl
