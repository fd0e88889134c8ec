#include "kesto_sdk/formats/KsxWholeArrays.h"

#include <cstddef>

#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/scene/Scene.h"

namespace zr::kesto_sdk::impl {

KsxWholeArrays::~KsxWholeArrays() {
    for (Held& held : m_arrays)
        held.array->decRef();
}

void KsxWholeArrays::nodeCreated(const Node* node) {
    m_created = node;
    m_createdAt = m_arrays.size();
    m_createdUnlistings = m_scene->unlistings();
}

void KsxWholeArrays::add(Input* array) {
    array->incRef();
    m_latest = array;
    m_latestAt = m_arrays.size();
    m_arrays.push_back(Held{array, 0});
}

uint64_t* KsxWholeArrays::reachedOf(const Input* array) {
    const uint64_t at = placeOf(array);
    return at == kNone ? nullptr : &m_arrays[at].reached;
}

uint64_t KsxWholeArrays::placeOf(const Input* array) {
    if (array == m_latest) return m_latestAt;
    const uint64_t count = m_arrays.size();
    // An array of the node created last was added after that node was made, if at all.
    const bool ofCreated =
        m_created && array->nodeImpl() == m_created && m_scene->unlistings() == m_createdUnlistings;
    const uint64_t from = ofCreated ? m_createdAt : m_indexed;
    uint64_t at = kNone;
    if (count - from <= kScanned) {
        for (uint64_t i = count; i-- > from;)
            if (m_arrays[i].array == array) {
                at = i;
                break;
            }
        if (at == kNone && !ofCreated)
            if (const uint64_t* found = m_index.find(array)) at = *found;
    } else {
        indexAll();
        if (const uint64_t* found = m_index.find(array)) at = *found;
    }
    if (at != kNone) {
        m_latest = array;
        m_latestAt = at;
    }
    return at;
}

void KsxWholeArrays::indexAll() {
    const uint64_t count = m_arrays.size();
    m_index.reserve(count);
    // The slots are scattered: each is asked for a few entries ahead, so that their misses overlap.
    constexpr uint64_t kAhead = 8;
    for (uint64_t i = m_indexed; i < count && i < m_indexed + kAhead; ++i)
        m_index.prefetch(m_arrays[i].array);
    for (uint64_t i = m_indexed; i < count; ++i) {
        if (i + kAhead < count) m_index.prefetch(m_arrays[i + kAhead].array);
        m_index.insert(m_arrays[i].array, i);
    }
    m_indexed = count;
}

void KsxWholeArrays::finish() {
    // Deepest arrays were added after their parents; trimming in reverse order never touches an
    // input that an earlier trim released. An array still in its node is held by its parent
    // too: it is let go as soon as it is trimmed, while its entry is at hand (a second pass
    // would fetch every array of a large scene again). The others gather at the end, in places
    // already passed.
    const uint64_t count = m_arrays.size();
    uint64_t kept = 0;
    for (uint64_t i = count; i-- > 0;) {
        Held& held = m_arrays[i];
        if (!held.array->nodeImpl()) {
            m_arrays[count - ++kept] = held;
            continue;
        }
        while (held.array->inputCount() > held.reached)
            if (!held.array->removeLastInput()) break;
        held.array->decRef();
    }
    m_arrays.erase(m_arrays.begin(), m_arrays.begin() + static_cast<std::ptrdiff_t>(count - kept));
    m_index.clear();
    m_indexed = 0;
    m_latest = nullptr;
    m_created = nullptr;
}

}  // namespace zr::kesto_sdk::impl
