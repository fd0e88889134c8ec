#pragma once

// The actions of the undo log: the recorded changes (a value, a connection, a node added or
// removed) that replay backwards and forwards. Actions hold references on what they name (the
// input, its node, the outputs and their nodes), so replaying never reaches a freed object; an
// action whose node has left the scene does nothing.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/Api.h"
#include "core/platform/internal/AddressSanitizer.h"
#include "core/values/String.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Output.h"
#include "kesto_sdk/attrs/AttrValue.h"
#include "kesto_sdk/scene/UndoTexts.h"

namespace zr::kesto_sdk::impl {

class Scene;

/// The memory of the last `T` deleted, kept for the next one made: a limited log makes and
/// deletes one group and one action at every change. (Not under the address sanitizer, which
/// must see every block freed.)
template <class T>
class SpareBlock {
public:
    static void* take(std::size_t size) {
#if !ZR_ADDRESS_SANITIZER
        if (void* block = s_spare.exchange(nullptr, std::memory_order_acquire)) return block;
#endif
        return ::operator new(size);
    }
    static void give(void* block) {
#if !ZR_ADDRESS_SANITIZER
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

}  // namespace zr::kesto_sdk::impl
