#pragma once

// The undo log of a scene: undo groups of actions that replay recorded changes backwards and
// forwards. Actions hold references on what they name (the input, its node, the outputs and
// their nodes), so replaying never reaches a freed object; an action whose node has left the
// scene does nothing.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/Api.h"
#include "core/platform/ShortLock.h"
#include "core/values/String.h"
#include "core/values/StringVector.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Output.h"
#include "kesto_sdk/attrs/AttrValue.h"

namespace zr::kesto_sdk::impl {

class Scene;

/// The memory of the last `T` deleted, kept for the next one made: a limited log makes and
/// deletes one group and one action at every change. (Not under the address sanitizer, which
/// must see every block freed.)
template <class T>
class SpareBlock {
public:
    static void* take(std::size_t size) {
#ifndef __SANITIZE_ADDRESS__
        if (void* block = s_spare.exchange(nullptr, std::memory_order_acquire)) return block;
#endif
        return ::operator new(size);
    }
    static void give(void* block) {
#ifndef __SANITIZE_ADDRESS__
        void* none = nullptr;
        if (s_spare.compare_exchange_strong(none, block, std::memory_order_release)) return;
#endif
        ::operator delete(block);
    }

private:
    static inline std::atomic<void*> s_spare{nullptr};
};

/// One recorded change that can be undone and redone.
class ZR_API Action {
public:
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;
    virtual ~Action();

    /// Reverts the change in `scene`.
    virtual void undo(Scene& scene) = 0;
    /// Makes the change again in `scene`.
    virtual void redo(Scene& scene) = 0;
    /// Folds `later` (the next action of the same group) into this one; true when it did, and
    /// `later` is then dropped.
    virtual bool merge(Action* later);

    /// The path of the input changed; empty for node actions.
    virtual const String& path() const;

    /// The number of live actions of every kind.
    static int64_t instanceCount();

protected:
    Action();
};

/// The labels that name a value change in the undo lists, as they were when it was recorded:
/// "<node> : <input><element>".
struct ZR_API ChangeLabels {
    explicit ChangeLabels(interfaces::IInput* input);
    /// `array`: the array that holds `input` as an element, else null.
    ChangeLabels(interfaces::IInput* input, interfaces::IInput* array);
    /// The same texts.
    bool operator==(const ChangeLabels& other) const;

    String node;   // the node's label
    String input;  // the input's label; for an element of an array, its array's label
    std::optional<String> element;  // an element's own name ("[2]")
};

/// What a value change names, as it was when the change was recorded: the input and its node
/// (both held), the input's path and its labels. The changes of one input recorded one after
/// another share it while no label may have changed.
struct ZR_API ChangeTarget {
    explicit ChangeTarget(interfaces::IInput* input);

    String path;
    kesto_sdk::Node node;  // declared before the input, so the input goes first
    kesto_sdk::Input input;
    ChangeLabels labels;
};

/// A value change of one input: undo stores the value before, redo the value after.
class ZR_API AttrChangeAction final : public Action {
public:
    /// The input's value after the change and before it. The change names nothing until
    /// setTarget gives it what it names.
    AttrChangeAction(AttrValue&& newValue, const AttrValue& oldValue);
    void undo(Scene& scene) override;
    void redo(Scene& scene) override;
    /// Only a later value change of the same input merges: this action then redoes to the later
    /// value and still undoes to its own old value.
    bool merge(Action* later) override;

    const AttrValue& newValue() const { return m_newValue; }
    const AttrValue& oldValue() const { return m_oldValue; }
    static void* operator new(std::size_t size) { return SpareBlock<AttrChangeAction>::take(size); }
    static void operator delete(void* block) { SpareBlock<AttrChangeAction>::give(block); }
    /// The labels of the input when the change was recorded.
    const ChangeLabels& labels() const { return m_target->labels; }
    const String& path() const override { return m_target->path; }
    /// What the change names, shared with the changes recorded while it held.
    const std::shared_ptr<const ChangeTarget>& target() const { return m_target; }
    void setTarget(std::shared_ptr<const ChangeTarget> target) { m_target = std::move(target); }
    /// Hands over the reference on what the change names; the change then names nothing.
    std::shared_ptr<const ChangeTarget> takeTarget() { return std::move(m_target); }

private:
    void store(Scene& scene, const AttrValue& value);

    AttrValue m_newValue;
    AttrValue m_oldValue;
    std::shared_ptr<const ChangeTarget> m_target;
};

/// A connection change of one input: undo connects the output before (none disconnects), redo
/// the output after.
class ZR_API ConnectAction final : public Action {
public:
    ConnectAction(interfaces::IInput* input, interfaces::IOutput* newOutput, interfaces::IOutput* oldOutput);
    void undo(Scene& scene) override;
    void redo(Scene& scene) override;
    const String& path() const override { return m_path; }

private:
    void connectTo(Scene& scene, const kesto_sdk::Output& output, const kesto_sdk::Node& outputNode);

    String m_path;
    kesto_sdk::Node m_node;
    kesto_sdk::Node m_newOutputNode;
    kesto_sdk::Node m_oldOutputNode;
    kesto_sdk::Input m_input;
    kesto_sdk::Output m_newOutput;
    kesto_sdk::Output m_oldOutput;
};

/// What the two node actions share: the node, which they take out of the scene and bring back.
class ZR_API NodeAction : public Action {
protected:
    explicit NodeAction(interfaces::INode* node);
    // Removes the node, when it is listed, under its name with `marker` in front.
    void takeOut(Scene& scene, const String& marker);
    // Brings this very node back from the nodes the scene keeps for undo.
    void bringBack(Scene& scene, const String& marker);

    kesto_sdk::Node m_node;
};

/// A node entered the scene: undo removes it (the scene keeps it aside), redo brings the same
/// node back.
class ZR_API NodeAddedAction final : public NodeAction {
public:
    explicit NodeAddedAction(interfaces::INode* node) : NodeAction(node) {}
    void undo(Scene& scene) override;
    void redo(Scene& scene) override;
};

/// A node left the scene: undo brings the same node back, redo removes it again.
class ZR_API NodeRemovedAction final : public NodeAction {
public:
    explicit NodeRemovedAction(interfaces::INode* node) : NodeAction(node) {}
    void undo(Scene& scene) override;
    void redo(Scene& scene) override;
};

/// A text of the undo or redo list. The text of a value change is kept as the change itself
/// (its labels as they were when it was recorded, and the value it keeps) and put together
/// when a list asks for it, byte for byte as it would have been made at once.
class ZR_API UndoText {
public:
    /// No text.
    UndoText() = default;
    UndoText(const String& text) : m_text(text) {}  // NOLINT
    /// "<labels> = <display text of the value>", the change's value before it (`before`) or
    /// after it; `change` must outlive this text and keep values whose display text depends on
    /// nothing but themselves (not a node, array or object).
    static UndoText of(const AttrChangeAction* change, bool before);
    bool isEmpty() const { return !m_change && (!m_text || m_text->isEmpty()); }
    /// The text.
    String text() const;
    /// The change whose value this text shows; null for a plain text.
    const AttrChangeAction* change() const { return m_change; }

private:
    std::optional<String> m_text;  // no String at all for most texts: each has a body
    const AttrChangeAction* m_change = nullptr;
    bool m_before = false;
};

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

/// "<node label> : <input label>" with labels in the user's language; an element of an array
/// takes its parent's label followed by its own name ("[2]"). Empty parts for missing objects.
ZR_API String inputLabelForUndo(interfaces::IInput* input);
/// "<node label> : <output label>".
ZR_API String outputLabelForUndo(interfaces::IOutput* output);

}  // namespace zr::kesto_sdk::impl
