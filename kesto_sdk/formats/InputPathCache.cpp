#include "kesto_sdk/formats/InputPathCache.h"

#include <cstring>
#include <utility>

namespace zr::kesto_sdk::impl {

namespace {

// A path that begins with a plain name ended by '.': the split of what follows that dot does not
// depend on the name (the splitter looks back at most one byte, the dot itself).
bool splitsAfterName(const char* text, uint64_t length, uint64_t& dot) {
    for (uint64_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '.') {
            dot = i;
            return i > 0;
        }
        if (c == '[' || c == ']') return false;
    }
    return false;
}

// A split that logged a bad index is made again each time, so that each path logs as before.
bool reusable(const InputPathElements& elements) {
    for (const InputPathElement& element : elements)
        if (element.index == InputPathElement::kInvalidIndex) return false;
    return true;
}

}  // namespace

InputPathHint* InputPathHints::forType(const String& type, uint64_t steps) {
    for (ForType& known : m_types)
        // Nodes of one type mostly share their type's text: its identity answers at a glance.
        if (known.hints.size() == steps && (known.type.impl() == type.impl() || known.type == type))
            return known.hints.data();
    ForType& slot = m_types[m_oldest];
    m_oldest = (m_oldest + 1) % kTypes;
    slot.type = type;
    slot.hints.assign(steps, InputPathHint());
    return slot.hints.data();
}

const InputPathElements& InputPathCache::split(const String& path, String& nodeName) {
    std::string_view name;
    const InputPathElements& elements = split(path, name);
    if (name.data() == m_uncachedName.buf())
        nodeName = m_uncachedName;
    else
        nodeName = name.empty() ? String() : String(name.data(), name.size());
    return elements;
}

const InputPathElements& InputPathCache::split(const String& path, std::string_view& nodeName) {
    return split(std::string_view(path.buf(), path.len()), nodeName);
}

const InputPathElements& InputPathCache::split(std::string_view path, std::string_view& nodeName) {
    InputPathHints* hints = nullptr;
    return split(path, nodeName, hints);
}

const InputPathElements& InputPathCache::split(std::string_view path, std::string_view& nodeName,
                                               InputPathHints*& hints) {
    uint64_t dot = 0;
    const bool byTail = splitsAfterName(path.data(), path.size(), dot);
    return splitAt(path, byTail, dot, nodeName, hints);
}

const InputPathElements& InputPathCache::splitAfterPlainName(std::string_view path, uint64_t nameLength,
                                                             std::string_view& nodeName, InputPathHints*& hints) {
    return splitAt(path, true, nameLength, nodeName, hints);
}

const InputPathElements& InputPathCache::splitAt(std::string_view path, bool byTail, uint64_t dot,
                                                 std::string_view& nodeName, InputPathHints*& hints) {
    hints = nullptr;
    const char* text = path.data();
    const uint64_t length = path.size();
    const std::string_view tail = byTail ? std::string_view(text + dot + 1, length - dot - 1) : std::string_view();
    if (byTail) {
        Tail* hit = m_previous ? m_previous->next : nullptr;
        if (!hit || hit->text != tail) {
            const auto found = m_tails.find(tail);
            hit = found != m_tails.end() ? &found->second : nullptr;
            if (hit && m_previous) m_previous->next = hit;
        }
        if (hit) {
            m_previous = hit;
            nodeName = std::string_view(text, dot);
            hints = &hit->hints;
            return hit->elements;
        }
    }
    m_uncached = splitInputPath(length ? String(text, length) : String());
    m_uncachedName = m_uncached.size ? m_uncached.extract(0).text : String();
    nodeName = std::string_view(m_uncachedName.buf(), m_uncachedName.len());
    if (!byTail || m_tails.size() >= kMostTails || !reusable(m_uncached)) return m_uncached;
    const auto made = m_tails.emplace(std::string(tail), Tail{std::move(m_uncached), {}, nullptr, {}}).first;
    Tail* added = &made->second;
    added->text = made->first;  // the key's bytes stay where they are while the entry lives
    if (m_previous) m_previous->next = added;
    m_previous = added;
    hints = &added->hints;
    return added->elements;
}

}  // namespace zr::kesto_sdk::impl
