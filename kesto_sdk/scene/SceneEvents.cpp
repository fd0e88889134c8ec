// The scene's change notification: its observers, the events-off counter, event groups, the
// notifiers that nodes and the node table call, and the dirty mark they all set.
//
// Observers are called with no lock of the scene held: a dispatch copies the list under the
// observer mutex, then takes the mutex again only to check that an observer is still listed
// before its call. An observer may so subscribe, unsubscribe, edit inputs, or create and remove
// nodes from its callback, on any thread.


#include "core/platform/Log.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/nodes/ObserverList.h"
#include "kesto_sdk/scene/Scene.h"

namespace zr::kesto_sdk::impl {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

}  // namespace

// ---- Observers ----

bool Scene::subscribe(SceneObserver* observer) {
    if (!observer) return false;
    Lock lock(m_observerMutex);
    if (m_observers.contains(observer)) return false;
    editObservers([&] { m_observers.push_back(observer); });
    return true;
}

bool Scene::unsubscribe(SceneObserver* observer) {
    Lock lock(m_observerMutex);
    uint64_t removed = 0;
    editObservers([&] { removed = m_observers.erase(observer); });
    return removed > 0;
}

bool Scene::unsubscribeAll() {
    Lock lock(m_observerMutex);
    const bool had = !m_observers.empty();
    editObservers([&] { m_observers.clear(); });
    return had;
}

// A sequence lock over the short copy of the list: the count of edits is odd while the list
// and its copy change, so a reader that sees the same even count before and after its read
// has read a whole copy. Called with the observer mutex held. The copy is stored with release
// and read with acquire, not ordered by fences: a reader that sees a stored word also sees the
// odd count before it, and ThreadSanitizer checks these orders (it cannot check fences).
template <class Edit>
void Scene::editObservers(const Edit& edit) {
    m_observerEdits.fetch_add(1, std::memory_order_acq_rel);
    edit();
    const uint64_t count = m_observers.size;
    m_quickCount.store(count, std::memory_order_release);
    if (count <= kQuickObservers)
        for (uint64_t i = 0; i < count; ++i) m_quickObservers[i].store(m_observers[i], std::memory_order_release);
    m_observerEdits.fetch_add(1, std::memory_order_release);
}

template <class Call>
void Scene::dispatch(const char* what, const Call& call) {
    // A short list is copied without the mutex; the mutex is taken again only when the list
    // changed meanwhile, to check that an observer is still listed before its call.
    SceneObserver* copy[kQuickObservers];
    const uint64_t edits = m_observerEdits.load(std::memory_order_acquire);
    const uint64_t count = m_quickCount.load(std::memory_order_acquire);
    if ((edits & 1) == 0 && count <= kQuickObservers) {
        for (uint64_t i = 0; i < count; ++i) copy[i] = m_quickObservers[i].load(std::memory_order_acquire);
        if (m_observerEdits.load(std::memory_order_relaxed) == edits) {
            for (uint64_t i = 0; i < count; ++i) {
                if (m_observerEdits.load(std::memory_order_acquire) != edits) {
                    Lock lock(m_observerMutex);
                    if (!m_observers.contains(copy[i])) continue;  // unsubscribed during this dispatch
                }
                // A failing observer must not leave the scene's brackets open or keep the
                // others from hearing of the change.
                callGuarded("Scene observer", what, [&] { call(copy[i]); });
            }
            return;
        }
    }
    dispatchToObservers(m_observers, m_observerMutex, "Scene observer", what, call, &m_observerEdits);
}

// ---- Suppression and event groups ----

void Scene::disableEvents() { m_eventsOff.fetch_add(1); }

// The counter never goes below 0, so that an unbalanced enableEvents cannot make a later
// disableEvents ineffective.
void Scene::enableEvents() {
    int64_t off = m_eventsOff.load();
    while (off > 0 && !m_eventsOff.compare_exchange_weak(off, off - 1)) {
    }
}

bool Scene::eventsEnabled() const { return m_eventsOff.load() == 0; }

bool Scene::eventsPass() const { return eventsEnabled() && !loading && !parsing && !defining; }

// Event-group notifications go out even while events are off or the scene is read.
void Scene::pushEventGroup() {
    if (m_eventGroupDepth.fetch_add(1) == 0)
        dispatch("onBeginEventGroup", [](SceneObserver* o) { o->onBeginEventGroup(); });
}

void Scene::popEventGroup() {
    if (m_eventGroupDepth.fetch_sub(1) == 1)
        dispatch("onEndEventGroup", [](SceneObserver* o) { o->onEndEventGroup(); });
}

bool Scene::inEventGroup() const { return m_eventGroupDepth.load() > 0; }

void Scene::pushUndoGroup() {
    if (m_undo.push()) dispatch("onBeginUndoGroup", [](SceneObserver* o) { o->onBeginUndoGroup(); });
}

void Scene::popUndoGroup(String redoText, String undoText) {
    if (m_undo.pop(redoText, undoText)) dispatch("onEndUndoGroup", [](SceneObserver* o) { o->onEndUndoGroup(); });
}

// One change outside any group: the undo group that makes it one step, with one lock of the log.
// None while text is parsed into an empty scene: nothing is recorded then, and observers hear
// nothing (see beginGroups).
bool Scene::openChangeGroup() {
    bool began = false;
    if (parsing || !undoEnabled() || !m_undo.pushIfClosed(began)) return false;
    if (began) dispatch("onBeginUndoGroup", [](SceneObserver* o) { o->onBeginUndoGroup(); });
    return true;
}

void Scene::closeChangeGroup() {
    if (m_undo.popUntitled()) dispatch("onEndUndoGroup", [](SceneObserver* o) { o->onEndUndoGroup(); });
}

// Text parsed into an empty scene builds it, and observers hear nothing of it: not even the
// brackets of its single changes, which would bracket nothing. parse sets and
// restores the flag around the whole text, so every bracket pair sees the same value.
void Scene::beginGroups() {
    if (parsing) return;
    pushEventGroup();
    if (undoEnabled()) pushUndoGroup();
}

void Scene::endGroups(const String& redoText, const String& undoText) {
    if (parsing) return;
    if (undoEnabled()) popUndoGroup(redoText, undoText);
    popEventGroup();
}

// ---- Notifiers ----

void Scene::notifyInputAdded(interfaces::IInput* input) {
    markDirty();
    if (!input || !eventsPass()) return;
    dispatch("onInputAdded", [input](SceneObserver* o) { o->onInputAdded(Input(input)); });
}

void Scene::notifyInputRemoved(interfaces::IInput* input) {
    markDirty();
    if (!input || !eventsPass()) return;
    dispatch("onInputRemoved", [input](SceneObserver* o) { o->onInputRemoved(Input(input)); });
}

void Scene::notifyInputChanged(interfaces::IInput* input, const AttrValue& oldValue) {
    markDirty();
    if (!input || !eventsPass()) return;
    if (undoEnabled()) m_undo.recordAttrChange(input, oldValue);
    dispatch("onInputChanged", [input](SceneObserver* o) { o->onInputChanged(Input(input)); });
}

void Scene::notifyInputConnected(interfaces::IInput* input, interfaces::IOutput* newOutput,
                                 interfaces::IOutput* oldOutput) {
    markDirty();
    if (!input || !eventsPass()) return;
    if (undoEnabled()) m_undo.recordConnect(input, newOutput, oldOutput);
    dispatch("onInputConnected", [input](SceneObserver* o) { o->onInputConnected(Input(input)); });
}

void Scene::notifyNodeAdded(INode* node) {
    markDirty();
    if (!node || !eventsPass()) return;
    if (undoEnabled()) m_undo.recordNodeAdded(node);
    dispatch("onNodeAdded", [node](SceneObserver* o) { o->onNodeAdded(Node(node)); });
}

void Scene::notifyNodeRemoved(INode* node) {
    markDirty();
    if (!node || !eventsPass()) return;
    if (undoEnabled()) m_undo.recordNodeRemoved(node);
    dispatch("onNodeRemoved", [node](SceneObserver* o) { o->onNodeRemoved(Node(node)); });
}

void Scene::notifyNodeConverted(INode* node, INode* replacement) {
    markDirty();
    if (!node || !eventsPass()) return;
    dispatch("onNodeConverted", [node, replacement](SceneObserver* o) { o->onNodeConverted(Node(node), Node(replacement)); });
}

}  // namespace zr::kesto_sdk::impl
