/*
 * Keeps, per node type and display-name base, how many nodes show each trailing number, so
 * nextNumber answers the next free number without reading every node. added and touched only queue
 * a node in a mutex-guarded stale set; flush, run by freeze and nextNumber, rereads those names
 * and moves their counts. Nodes whose name comes from an evaluation are listed apart and read only
 * at freeze. Between beginBatch and endBatch, per-type snapshots keep the numbers a batch sees as
 * they were before its own changes.
 */
#include "kesto_sdk/scene/DisplayNameIndex.h"

#include <algorithm>
#include <limits>

#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"

namespace zr::kesto_sdk::impl {

DisplaySplit splitDisplayName(const String& shown) {
    DisplaySplit out;
    uint64_t value = 0;
    // Numbers past the signed range are taken as the largest one, so that one more stays exact.
    if (shown.splitSeq(out.base, value))
        out.number = int64_t(std::min<uint64_t>(value, uint64_t(std::numeric_limits<int64_t>::max() - 1)));
    return out;
}

namespace {

// A display name read through an evaluation: a path's file name, or a connected "name" input.
bool displayNameEvaluated(interfaces::INode* node) {
    static const String* const kPath = new String("path");
    static const String* const kName = new String("name");
    if (node->isTypeOf(*kPath)) return true;
    const uint64_t count = node->inputCount();
    for (uint64_t i = 0; i < count; ++i) {
        interfaces::IInput* input = node->input(i);
        if (!input || !input->connected()) continue;
        const String name = input->name();
        if (name.len() == 4 && name.compare(*kName, true) == 0) return true;
    }
    return false;
}

}  // namespace

void DisplayNameIndex::build(const NodeList& nodes) {
    if (m_built) return;
    // Set before the loop because added does nothing while m_built is false; a second build is
    // ignored until reset.
    m_built = true;
    for (INode* node : nodes) added(node);
}

void DisplayNameIndex::reset() {
    m_built = false;
    m_places.clear();
    m_numbers.clear();
    m_evaluated.clear();
    // m_stale is the only member taken under m_staleMutex; the other maps change without it.
    std::lock_guard<std::mutex> lock(m_staleMutex);
    m_stale.clear();
}

void DisplayNameIndex::added(INode* node) {
    if (!m_built) return;
    // A blank Place is not known, so removed and place take nothing back for it; the node is
    // counted when flush reaches it.
    m_places[node] = Place();
    std::lock_guard<std::mutex> lock(m_staleMutex);
    m_stale.insert(node);
}

void DisplayNameIndex::removed(INode* node) {
    if (!m_built) return;
    {
        std::lock_guard<std::mutex> lock(m_staleMutex);
        m_stale.erase(node);
    }
    const auto at = m_places.find(node);
    if (at == m_places.end()) return;
    if (at->second.known) {
        if (at->second.evaluated)
            m_evaluated[at->second.type].erase(node);
        else
            count(at->second, -1);
    }
    m_places.erase(at);
}

void DisplayNameIndex::touched(INode* node) {
    if (!m_built) return;
    std::lock_guard<std::mutex> lock(m_staleMutex);
    m_stale.insert(node);
}

void DisplayNameIndex::flush() {
    std::unordered_set<INode*> stale;
    {
        std::lock_guard<std::mutex> lock(m_staleMutex);
        // Swapped out under the lock so names are read after it is released; a node removed
        // meanwhile is skipped, as it is no longer in m_places.
        stale.swap(m_stale);
    }
    for (INode* node : stale) {
        const auto at = m_places.find(node);
        if (at != m_places.end()) place(node, at->second);
    }
}

// Reads the node's display name again and moves its count.
void DisplayNameIndex::place(INode* node, Place& where) {
    if (where.known) {
        if (where.evaluated)
            m_evaluated[where.type].erase(node);
        else
            count(where, -1);
    }
    where.type = node->type();
    where.evaluated = displayNameEvaluated(node);
    where.known = true;
    // Evaluated names are not counted by number: the node is only listed under its type and its
    // name is read by freeze.
    if (where.evaluated) {
        where.base = String();
        where.number = -1;
        m_evaluated[where.type].insert(node);
        return;
    }
    DisplaySplit split = splitDisplayName(node->displayName());
    where.base = split.base;
    where.number = split.number;
    count(where, 1);
}

void DisplayNameIndex::count(const Place& where, int delta) {
    noteBefore(where.type, where.base);
    // noteBefore has already run, so a snapshot holds the old highest number. Example: two nodes
    // whose names split into base "box" and number 2 give a count of 2 there; taking both back
    // erases number 2, then the empty base, then the empty type.
    Numbers& numbers = m_numbers[where.type][where.base];
    const auto at = numbers.find(where.number);
    if (delta > 0) {
        if (at == numbers.end())
            numbers.emplace(where.number, 1);
        else
            ++at->second;
        return;
    }
    if (at == numbers.end()) return;
    if (--at->second == 0) numbers.erase(at);
    if (!numbers.empty()) return;
    auto& bases = m_numbers[where.type];
    bases.erase(where.base);
    if (bases.empty()) m_numbers.erase(where.type);
}

// A base of a type the batch has looked at is about to change: the batch keeps seeing it as it
// was.
void DisplayNameIndex::noteBefore(const String& type, const String& base) {
    if (!m_inBatch) return;
    const auto frozen = m_frozen.find(type);
    // Only types a batch has frozen are snapshotted, and only at the first change to a base, so
    // the snapshot holds the state before the batch touched it.
    if (frozen == m_frozen.end() || frozen->second.before.count(base)) return;
    Before before;
    const auto bases = m_numbers.find(type);
    if (bases != m_numbers.end()) {
        const auto numbers = bases->second.find(base);
        if (numbers != bases->second.end() && !numbers->second.empty()) {
            before.shown = true;
            before.highest = numbers->second.rbegin()->first;
        }
    }
    frozen->second.before.emplace(base, before);
}

void DisplayNameIndex::beginBatch() {
    m_inBatch = true;
    m_frozen.clear();
}

void DisplayNameIndex::endBatch() {
    m_inBatch = false;
    m_frozen.clear();
}

void DisplayNameIndex::freeze(const String& type, INode* copy) {
    // Flushed first so the copy's Place and the counts are current when taken.
    flush();
    Frozen& frozen = m_frozen[type];
    frozen.copy = copy;
    const auto at = m_places.find(copy);
    if (at != m_places.end()) frozen.copyPlace = at->second;
    const auto evaluated = m_evaluated.find(type);
    if (evaluated == m_evaluated.end()) return;
    // Example: evaluated nodes splitting into "img" 4 and "img" 7 leave evaluatedNext["img"] at 8.
    for (INode* node : evaluated->second) {
        if (node == copy) continue;
        const DisplaySplit split = splitDisplayName(node->displayName());
        int64_t& next = frozen.evaluatedNext[split.base];  // 0 when new, as for a bare base
        next = std::max(next, split.number + 1);
    }
}

bool DisplayNameIndex::nextNumber(const String& type, const String& base, int64_t& next) {
    flush();
    // A base no node shows answers 0 and false.
    next = 0;
    bool shown = false;
    const auto frozenAt = m_frozen.find(type);
    Frozen* frozen = frozenAt == m_frozen.end() ? nullptr : &frozenAt->second;
    if (frozen) {
        const auto evaluated = frozen->evaluatedNext.find(base);
        if (evaluated != frozen->evaluatedNext.end()) {
            shown = true;
            next = evaluated->second;
        }
    }
    if (frozen) {
        const auto before = frozen->before.find(base);
        // A base changed inside the batch answers from its snapshot, never from the live counts,
        // so numbers given out in the batch do not move it.
        if (before != frozen->before.end()) {
            if (before->second.shown) {
                shown = true;
                next = std::max(next, before->second.highest + 1);
            }
            return shown;
        }
    }
    const auto bases = m_numbers.find(type);
    if (bases == m_numbers.end()) return shown;
    const auto numbers = bases->second.find(base);
    if (numbers == bases->second.end()) return shown;
    // The copy the batch first asked for is not counted.
    const Place* skip = frozen && frozen->copyPlace.known && !frozen->copyPlace.evaluated &&
                                frozen->copyPlace.base == base
                            ? &frozen->copyPlace
                            : nullptr;
    // From the highest number down, stops at the first one held by a node other than the copy.
    // Example: 1 and 3 each held once, the copy holding 3: 3 is skipped and next is 2.
    for (auto it = numbers->second.rbegin(); it != numbers->second.rend(); ++it) {
        const uint32_t others = skip && it->first == skip->number ? it->second - 1 : it->second;
        if (others == 0) continue;
        shown = true;
        next = std::max(next, it->first + 1);
        break;
    }
    return shown;
}

}  // namespace zr::kesto_sdk::impl
