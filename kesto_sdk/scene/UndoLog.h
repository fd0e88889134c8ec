#pragma once

// The undo log of a scene: undo groups of actions (kesto_sdk/scene/UndoActions.h) that replay
// recorded changes backwards and forwards, named by the texts of kesto_sdk/scene/UndoTexts.h.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "core/Api.h"
#include "core/platform/ShortLock.h"
#include "core/values/String.h"
#include "core/values/StringVector.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Output.h"
#include "kesto_sdk/attrs/AttrValue.h"
#include "kesto_sdk/scene/UndoActions.h"
#include "kesto_sdk/scene/UndoTexts.h"

namespace zr::kesto_sdk::impl {

class Scene;

/// One undo step: its actions in recording order and the texts the undo and redo lists show.
class ZR_API UndoGroup {
public:
    UndoGroup();
    UndoGroup(const UndoGroup&) = delete;
    UndoGroup& operator=(const UndoGroup&) = delete;
    ~UndoGroup();

    /// Appends `action`, or folds it into the last action when that merges it; each non-empty
    /// text replaces the group's, but a merge keeps the undo text of the first change. Answers
    /// the action that was merged away (null when appended), for the caller to delete.
    std::unique_ptr<Action> add(std::unique_ptr<Action> action, const UndoText& redoText, const UndoText& undoText);
    /// Undoes every action, the last first.
    void undo(Scene& scene);
    /// Redoes every action, the first first.
    void redo(Scene& scene);

    bool empty() const { return !m_first; }
    /// The group's action when it holds exactly one, else null.
    Action* onlyAction() const { return m_rest.empty() ? m_first.get() : nullptr; }
    /// Takes the group's first action out of it.
    std::unique_ptr<Action> takeFirst() { return std::move(m_first); }
    uint64_t actionCount() const { return (m_first ? 1 : 0) + m_rest.size(); }

    /// The number of live undo groups.
    static int64_t instanceCount();
    static void* operator new(std::size_t size) { return SpareBlock<UndoGroup>::take(size); }
    static void operator delete(void* block) { SpareBlock<UndoGroup>::give(block); }

    UndoText redoText;
    UndoText undoText;

private:
    // Most groups hold one action: it is kept here, the others after it in m_rest.
    std::unique_ptr<Action> m_first;
    std::vector<std::unique_ptr<Action>> m_rest;
};

/// The undo log of one scene. Recording is off at creation and there is no limit. The log
/// records while it is enabled, not replaying and its limit is not 0. Its lock (the scene's
/// undo-group lock) guards the stacks, the open group and the depth; it is never held while
/// the log calls out (replaying, releasing groups, making labels), so a short lock serves: every
/// recorded change takes it three times.
class ZR_API UndoLog {
public:
    explicit UndoLog(Scene* owner);
    UndoLog(const UndoLog&) = delete;
    UndoLog& operator=(const UndoLog&) = delete;
    ~UndoLog();

    void enable() { m_enabled.store(true); }
    void disable() { m_enabled.store(false); }
    bool enabled() const { return m_enabled.load(); }
    /// True while undo or redo replays actions.
    bool replaying() const { return m_replaying.load(); }
    /// True when a change now becomes an action.
    bool records() const;

    int64_t limit() const { return m_limit.load(); }
    /// From 0 up: the oldest groups go until at most `limit` remain (0 also deletes the open
    /// group and stops recording); -1: no limit. Groups recorded later are held to it too.
    void setLimit(int64_t limit);

    /// Deletes every group of both stacks; an open group is closed first.
    void clear();

    bool canUndo() const;
    bool canRedo() const;
    /// Replays up to `count` groups of the undo stack (0: all), moving each onto the redo stack,
    /// inside one event group of the scene; false (and no event group) when there was nothing
    /// to undo or a replay is already running. An open group is closed first.
    bool undo(uint64_t count);
    /// The mirror of undo.
    bool redo(uint64_t count);

    /// The undo texts of the undo stack, newest first; "(no description)" for an empty text.
    StringVector undoList() const;
    /// The redo texts of the redo stack, newest first.
    StringVector redoList() const;

    /// Opens a group (only the outermost push opens one, and only while enabled and not
    /// replaying); true when the depth is now 1, which the scene tells its observers.
    bool push();
    /// Closes what push opened and names it; a group without actions is dropped. True when the
    /// depth is now 0, which the scene tells its observers.
    bool pop(const String& redoText, const String& undoText);
    /// The depth is above 0.
    bool inGroup() const;
    /// For one change made outside any group: push() when the depth is 0 or less, answering
    /// true with `began` set to push's answer; false (nothing done) when a group is open.
    bool pushIfClosed(bool& began);
    /// pop() with empty texts: the actions name the step.
    bool popUntitled();

    // ---- Recorders: each turns one change into an action when the log records. ----

    void recordAttrChange(interfaces::IInput* input, const AttrValue& oldValue);
    void recordConnect(interfaces::IInput* input, interfaces::IOutput* newOutput, interfaces::IOutput* oldOutput);
    void recordNodeAdded(interfaces::INode* node);
    void recordNodeRemoved(interfaces::INode* node);

    /// The number of live undo logs.
    static int64_t instanceCount();

private:
    using Lock = std::lock_guard<os::ShortLock>;
    // Groups on their way out, deleted with this holder (declared before the lock, so after
    // it is released). The usual case, one group trimmed by the limit, needs no allocation.
    struct Groups {
        std::unique_ptr<UndoGroup> first;
        std::vector<std::unique_ptr<UndoGroup>> rest;
        void push_back(std::unique_ptr<UndoGroup> group) {
            if (first)
                rest.push_back(std::move(group));
            else
                first = std::move(group);
        }
    };
    // A limited log drops its oldest group at every change: the stacks lose groups at the front
    // without moving the others.
    using Stack = std::deque<std::unique_ptr<UndoGroup>>;

    void addAction(std::unique_ptr<Action> action, const UndoText& redoText, const UndoText& undoText);
    // Appends `action` to the open group or a new one (or merges it into the group's last
    // action, moved to `merged`); the group that took it, null when the log does not record
    // (`action` is then moved to `merged`, to be released outside the lock).
    UndoGroup* addLocked(Groups& dropped, std::unique_ptr<Action> action, std::unique_ptr<Action>& merged,
                         const UndoText& redoText, const UndoText& undoText);
    // A value change of `input` whose texts show its labels: what the change recorded before
    // names is reused when it is the same input and its labels still hold.
    void addChange(interfaces::IInput* input, AttrValue&& newValue, const AttrValue& oldValue);
    // Every group that leaves the stacks goes through here.
    void dropLocked(Groups& dropped, std::unique_ptr<UndoGroup> group);
    // A new group, in the spare block when there is one.
    std::unique_ptr<UndoGroup> newGroupLocked();
    // Deletes `group` at once, keeping its blocks and the reference its change holds for the
    // next change, when that calls nothing outside the log: a group of one value change whose
    // values hold no node, array or object and whose target the log still names. False (and
    // `group` untouched) otherwise.
    bool releaseQuietlyLocked(std::unique_ptr<UndoGroup>& group);
    bool replay(bool backwards, uint64_t count);
    bool pushLocked();
    // Closes the outermost group; `texts` (null: none) name it.
    bool popLocked(Groups& dropped, const String* redoText, const String* undoText);
    // The open group is closed as it stands; the bracket around it goes on, and its next change
    // opens a new group. Groups that go are moved to `dropped`, to be deleted outside the lock.
    void sealLocked(Groups& dropped);
    // The oldest groups past the limit move to `dropped`; the open group stays.
    void trimLocked(Groups& dropped);

    Scene* m_owner;
    std::atomic<bool> m_enabled{false};
    std::atomic<bool> m_replaying{false};
    std::atomic<int64_t> m_limit{-1};
    mutable os::ShortLock m_lock;
    int64_t m_depth = 0;
    UndoGroup* m_current = nullptr;
    Stack m_undo;  // oldest first
    Stack m_redo;  // the most recently undone last
    uint64_t m_clears = 0;  // counts clear(): a replay that outlives a clear drops its group

    // What the last value change recorded names. It names the next change of the same input
    // while no label may have changed since (the label count and the environment, which gives
    // the language, stand). Forgotten when `group`, the newest group that uses it, goes: it
    // never keeps an input or node longer than the changes do.
    struct LastTarget {
        const UndoGroup* group = nullptr;
        std::shared_ptr<const ChangeTarget> target;
        uint64_t epoch = 0;
        uint64_t envGeneration = 0;
        // Null, or a second reference to `target`, taken back from a change released under
        // the lock: the next change of the input takes it over instead of adding one.
        std::shared_ptr<const ChangeTarget> spare;
    };
    LastTarget m_lastTarget;
    // The blocks of the last group and value change released under the lock, for the next
    // ones: a limited log releases one of each at every change it records.
    void* m_spareGroup = nullptr;
    void* m_spareChange = nullptr;
};

}  // namespace zr::kesto_sdk::impl
