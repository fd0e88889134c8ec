#include "kesto_sdk/scene/UndoLog.h"
#include "kesto_sdk/attrs/LiveCount.h"
#include "kesto_sdk/attrs/PinnedCounts.h"

#include <new>
#include <typeinfo>
#include <utility>

#include "core/platform/Environment.h"
#include "core/platform/internal/AddressSanitizer.h"
#include "kesto_sdk/api/AttrInfo.h"
#include "kesto_sdk/attrs/LabelEpoch.h"
#include "kesto_sdk/nodes/NodeHooks.h"
#include "kesto_sdk/scene/Scene.h"

namespace zr::kesto_sdk::impl {

using interfaces::IInput;
using interfaces::INode;
using interfaces::IOutput;

namespace {

LiveCount<int64_t> liveGroups{0};
LiveCount<int64_t> liveLogs{0};

// A block for a `T` of the log: its spare one when it has one.
template <class T>
void* takeBlock(void*& spare) {
    if (spare) return std::exchange(spare, nullptr);
    return SpareBlock<T>::take(sizeof(T));
}

// Keeps the block of a `T` deleted by the log as its spare, when it has none. (Not under the
// address sanitizer, which must see every block freed.)
template <class T>
void keepBlock([[maybe_unused]] void*& spare, void* block) {
#if !ZR_ADDRESS_SANITIZER
    if (!spare) {
        spare = block;
        return;
    }
#endif
    SpareBlock<T>::give(block);
}

}  // namespace

// ---- Groups ----

UndoGroup::UndoGroup() { liveGroups.fetch_add(1); }
UndoGroup::~UndoGroup() { liveGroups.fetch_sub(1); }
int64_t UndoGroup::instanceCount() { return liveGroups.load(); }

std::unique_ptr<Action> UndoGroup::add(std::unique_ptr<Action> action, const UndoText& redo, const UndoText& undo) {
    Action* last = m_rest.empty() ? m_first.get() : m_rest.back().get();
    if (!redo.isEmpty()) redoText = redo;
    if (last && last->merge(action.get())) {
        // The later value now lives in the action it merged into, which names it the same way
        // unless a label changed in between: then the text is made now, from the later labels.
        auto* from = dynamic_cast<AttrChangeAction*>(action.get());
        auto* into = dynamic_cast<AttrChangeAction*>(last);
        if (from && into && redoText.change() == from) {
            const bool sameLabels = from->target() == into->target() || from->labels() == into->labels();
            redoText = sameLabels
                           ? UndoText::of(into, false)
                           : UndoText(assignmentText(from->labels(), into->newValue().toString()));
        }
        return action;
    }
    if (!undo.isEmpty()) undoText = undo;
    if (m_first)
        m_rest.push_back(std::move(action));
    else
        m_first = std::move(action);
    return nullptr;
}

void UndoGroup::undo(Scene& scene) {
    for (auto it = m_rest.rbegin(); it != m_rest.rend(); ++it) (*it)->undo(scene);
    if (m_first) m_first->undo(scene);
}

void UndoGroup::redo(Scene& scene) {
    if (m_first) m_first->redo(scene);
    for (auto& action : m_rest) action->redo(scene);
}

// ---- The log ----

UndoLog::UndoLog(Scene* owner) : m_owner(owner) { liveLogs.fetch_add(1); }

UndoLog::~UndoLog() {
    if (m_spareGroup) SpareBlock<UndoGroup>::give(m_spareGroup);
    if (m_spareChange) SpareBlock<AttrChangeAction>::give(m_spareChange);
    m_owner = nullptr;
    liveLogs.fetch_sub(1);
}

int64_t UndoLog::instanceCount() { return liveLogs.load() - pinnedCount(PinnedKind::UndoLog); }

bool UndoLog::records() const { return m_enabled.load() && !m_replaying.load() && m_limit.load() != 0; }

void UndoLog::sealLocked(Groups& dropped) {
    if (!m_current) return;
    if (m_current->empty()) {
        for (auto it = m_undo.begin(); it != m_undo.end(); ++it) {
            if (it->get() != m_current) continue;
            dropLocked(dropped, std::move(*it));
            m_undo.erase(it);
            break;
        }
    }
    m_current = nullptr;
    trimLocked(dropped);
}

void UndoLog::trimLocked(Groups& dropped) {
    const int64_t limit = m_limit.load();
    if (limit < 0 || m_undo.size() <= uint64_t(limit)) return;
    uint64_t excess = m_undo.size() - uint64_t(limit);
    if (m_current && excess == m_undo.size()) --excess;  // the open group is the newest
    for (uint64_t i = 0; i < excess; ++i) {
        dropLocked(dropped, std::move(m_undo.front()));
        m_undo.pop_front();
    }
}

void UndoLog::setLimit(int64_t limit) {
    Groups dropped;
    Lock lock(m_lock);
    m_limit.store(limit);
    if (limit == 0) sealLocked(dropped);  // the open group would go too
    trimLocked(dropped);
}

void UndoLog::clear() {
    Groups dropped;
    Lock lock(m_lock);
    sealLocked(dropped);
    for (auto* stack : {&m_undo, &m_redo}) {
        for (auto& group : *stack) dropLocked(dropped, std::move(group));
        Stack().swap(*stack);
    }
    ++m_clears;
}

bool UndoLog::canUndo() const {
    Lock lock(m_lock);
    return !m_undo.empty();
}

bool UndoLog::canRedo() const {
    Lock lock(m_lock);
    return !m_redo.empty();
}

bool UndoLog::undo(uint64_t count) { return replay(true, count); }
bool UndoLog::redo(uint64_t count) { return replay(false, count); }

bool UndoLog::replay(bool backwards, uint64_t count) {
    {
        Groups dropped;
        Lock lock(m_lock);
        sealLocked(dropped);
        m_lastTarget = LastTarget();  // its group moves between the stacks
        if ((backwards ? m_undo : m_redo).empty()) return false;
    }
    // An undo started by an observer of a replay would interleave two replays: refused.
    if (m_replaying.exchange(true)) return false;
    struct Bracket {
        UndoLog& log;
        explicit Bracket(UndoLog& l) : log(l) { log.m_owner->pushEventGroup(); }
        ~Bracket() {
            log.m_replaying.store(false);
            log.m_owner->popEventGroup();
        }
    } bracket(*this);

    for (uint64_t done = 0; count == 0 || done < count; ++done) {
        std::unique_ptr<UndoGroup> group;
        uint64_t clears;
        {
            Lock lock(m_lock);
            Stack& from = backwards ? m_undo : m_redo;
            if (from.empty()) break;
            group = std::move(from.back());
            from.pop_back();
            clears = m_clears;
        }
        if (backwards)
            group->undo(*m_owner);
        else
            group->redo(*m_owner);
        {
            Lock lock(m_lock);
            if (clears == m_clears) (backwards ? m_redo : m_undo).push_back(std::move(group));
        }
        // A group that a clear made obsolete meanwhile goes here, outside the lock.
    }
    return true;
}

StringVector UndoLog::undoList() const {
    Lock lock(m_lock);
    StringVector out;
    for (auto it = m_undo.rbegin(); it != m_undo.rend(); ++it) out.push_back(orNoDescription((*it)->undoText.text()));
    return out;
}

StringVector UndoLog::redoList() const {
    Lock lock(m_lock);
    StringVector out;
    for (auto it = m_redo.rbegin(); it != m_redo.rend(); ++it) out.push_back(orNoDescription((*it)->redoText.text()));
    return out;
}

bool UndoLog::pushLocked() {
    if (m_enabled.load() && !m_replaying.load() && ++m_depth == 1) {
        auto group = newGroupLocked();
        m_current = group.get();
        m_undo.push_back(std::move(group));
    }
    return m_depth == 1;
}

bool UndoLog::push() {
    Lock lock(m_lock);
    return pushLocked();
}

bool UndoLog::pushIfClosed(bool& began) {
    Lock lock(m_lock);
    if (m_depth > 0) return false;
    began = pushLocked();
    return true;
}

bool UndoLog::popLocked(Groups& dropped, const String* redoText, const String* undoText) {
    if (m_enabled.load() && !m_replaying.load() && m_depth-- == 1 && m_current) {
        if (!m_current->empty()) {
            if (redoText && !redoText->isEmpty()) m_current->redoText = *redoText;
            if (undoText && !undoText->isEmpty()) m_current->undoText = *undoText;
        }
        sealLocked(dropped);
    }
    return m_depth == 0;
}

bool UndoLog::pop(const String& redoText, const String& undoText) {
    Groups dropped;
    Lock lock(m_lock);
    return popLocked(dropped, &redoText, &undoText);
}

bool UndoLog::popUntitled() {
    Groups dropped;
    Lock lock(m_lock);
    return popLocked(dropped, nullptr, nullptr);
}

bool UndoLog::inGroup() const {
    Lock lock(m_lock);
    return m_depth > 0;
}

void UndoLog::dropLocked(Groups& dropped, std::unique_ptr<UndoGroup> group) {
    if (group.get() == m_lastTarget.group) m_lastTarget = LastTarget();
    if (!releaseQuietlyLocked(group)) dropped.push_back(std::move(group));
}

std::unique_ptr<UndoGroup> UndoLog::newGroupLocked() {
    return std::unique_ptr<UndoGroup>(::new (takeBlock<UndoGroup>(m_spareGroup)) UndoGroup());
}

// The values release nothing but memory, and the target's last reference is not among those
// released here: m_lastTarget holds one, and only under the lock does it let go.
bool UndoLog::releaseQuietlyLocked(std::unique_ptr<UndoGroup>& group) {
    const ChangeTarget* kept = m_lastTarget.target.get();
    Action* only = group->onlyAction();
    if (!kept || !only || typeid(*only) != typeid(AttrChangeAction)) return false;
    auto* change = static_cast<AttrChangeAction*>(only);
    if (change->target().get() != kept || !lazyText(change->newValue()) || !lazyText(change->oldValue()))
        return false;
    if (!m_lastTarget.spare) m_lastTarget.spare = change->takeTarget();
    (void)group->takeFirst().release();  // it is `change`, deleted here
    change->~AttrChangeAction();
    keepBlock<AttrChangeAction>(m_spareChange, change);
    UndoGroup* emptied = group.release();
    emptied->~UndoGroup();
    keepBlock<UndoGroup>(m_spareGroup, emptied);
    return true;
}

UndoGroup* UndoLog::addLocked(Groups& dropped, std::unique_ptr<Action> action, std::unique_ptr<Action>& merged,
                              const UndoText& redoText, const UndoText& undoText) {
    if (!records()) {
        merged = std::move(action);  // released by the caller, outside the lock
        return nullptr;
    }
    // A new change ends what could be redone.
    if (!m_redo.empty()) {
        for (auto& group : m_redo) dropLocked(dropped, std::move(group));
        m_redo.clear();
    }
    if (!m_current && m_depth > 0) {
        // The bracket's group was closed early (by undo, redo, clear or a limit of 0): its
        // later changes form a new group.
        auto group = newGroupLocked();
        m_current = group.get();
        m_undo.push_back(std::move(group));
    }
    if (m_current) {
        merged = m_current->add(std::move(action), redoText, undoText);
        return m_current;
    }
    auto group = newGroupLocked();
    UndoGroup* added = group.get();
    group->add(std::move(action), redoText, undoText);
    m_undo.push_back(std::move(group));
    trimLocked(dropped);
    return added;
}

void UndoLog::addAction(std::unique_ptr<Action> action, const UndoText& redoText, const UndoText& undoText) {
    Groups dropped;
    std::unique_ptr<Action> merged;
    Lock lock(m_lock);
    addLocked(dropped, std::move(action), merged, redoText, undoText);
}

void UndoLog::addChange(IInput* input, AttrValue&& newValue, const AttrValue& oldValue) {
    Groups dropped;
    std::unique_ptr<Action> merged;
    std::unique_lock<os::ShortLock> lock(m_lock);
    LastTarget& last = m_lastTarget;
    const ChangeTarget* known = last.target.get();
    const bool reuse = known && known->input.impl() == input && known->node.impl() == input->node() &&
                       last.epoch == labelEpoch() && last.envGeneration == os::envGeneration();
    bool memorable = true;
    std::shared_ptr<const ChangeTarget> target;
    if (reuse) {
        target = last.spare ? std::move(last.spare) : last.target;
    } else {
        // Made without the lock: the labels are asked of the node and the input. The counts
        // are read first, so a change made meanwhile shows at the next change.
        lock.unlock();
        memorable = labelsFollowCount(input);
        const uint64_t epoch = labelEpoch();
        const uint64_t env = os::envGeneration();
        target = std::make_shared<const ChangeTarget>(input);
        lock.lock();
        last = LastTarget();
        if (memorable) {
            last.target = target;
            last.epoch = epoch;
            last.envGeneration = env;
        }
    }
    std::unique_ptr<AttrChangeAction> change(
        ::new (takeBlock<AttrChangeAction>(m_spareChange)) AttrChangeAction(std::move(newValue), oldValue));
    change->setTarget(std::move(target));
    const AttrChangeAction* recorded = change.get();
    UndoGroup* group = addLocked(dropped, std::move(change), merged, UndoText::of(recorded, false), UndoText::of(recorded, true));
    if (!group || !memorable) {
        last = LastTarget();
        return;
    }
    last.group = group;
}

// ---- Recorders ----

void UndoLog::recordAttrChange(IInput* input, const AttrValue& oldValue) {
    if (!input || !records()) return;
    IInput* parent = input->parent();
    if ((parent && parent->name() == "preview") || input->isBuffer(DataType::Null)) return;
    const NodeHooks* hooks = nodeHooks();
    if (!hooks || !hooks->inputValue) return;  // no node implementation to read the value from
    AttrValue newValue = hooks->inputValue(input);
    interfaces::IAttrInfo* info = input->isRgba() ? nullptr : input->attrInfo();
    const bool enumerated = info && info->isEnum();
    // Most changes keep their texts as the action until a list asks. Enumeration labels, node
    // names and element lists may change later, so those texts are made now.
    if (!enumerated && lazyText(newValue) && lazyText(oldValue)) {
        addChange(input, std::move(newValue), oldValue);
        return;
    }
    auto action = std::make_unique<AttrChangeAction>(std::move(newValue), oldValue);
    action->setTarget(std::make_shared<const ChangeTarget>(input));
    String newText = input->desc();
    String oldText = oldValue.toString();
    if (enumerated) {
        newText = enumLabelOr(info, newText);
        oldText = enumLabelOr(info, oldText);
    }
    const ChangeLabels& labels = action->labels();
    String redoText = assignmentText(labels, newText);
    String undoText = assignmentText(labels, oldText);
    addAction(std::move(action), redoText, undoText);
}

void UndoLog::recordConnect(IInput* input, IOutput* newOutput, IOutput* oldOutput) {
    if (!input || !records()) return;
    const String label = inputLabelForUndo(input);
    addAction(std::make_unique<ConnectAction>(input, newOutput, oldOutput), connectText(label, newOutput),
              connectText(label, oldOutput));
}

void UndoLog::recordNodeAdded(INode* node) {
    if (!node || !records()) return;
    addAction(std::make_unique<NodeAddedAction>(node), nodeText("Restore", node), nodeText("Remove", node));
}

void UndoLog::recordNodeRemoved(INode* node) {
    if (!node || !records()) return;
    addAction(std::make_unique<NodeRemovedAction>(node), nodeText("Remove", node), nodeText("Restore", node));
}

}  // namespace zr::kesto_sdk::impl
