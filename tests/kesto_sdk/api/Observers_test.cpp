/*
 * Checks the callback interfaces a host overrides: the virtual-table slot of every callback, and
 * that base defaults do nothing and keep no handle. It also checks that an object deleted through
 * its base runs the host's destructor. The Engine and Progress handles are checked to share a
 * counted object, with the count rising per handle and the object deleted when the last one goes.
 * The fixture-based tests run under the leak-checking fixture, and reference counts are read
 * straight from the stub objects.
 */
#include "kesto_sdk/api/Observers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kesto_sdk/api/Engine.h"
#include "tests/kesto_sdk/api/Fakes.h"

namespace zr::kesto_sdk {
namespace {

using Observers = fakes::LeakCheckedTest;
using fakes::StubNode;

// The table slot of a virtual operation, read from its member pointer (g++ on x86-64 stores a
// virtual one as 1 + its byte offset in the table).
template <class F>
int64_t slotOf(F member) {
    // Mirrors the two-word member-function pointer: an address or table offset, then the
    // adjustment to apply to this.
    struct {
        uintptr_t ptr;
        intptr_t adjust;
    } raw;
    // Fails the build if F is not two words wide, so the copy below never reads past the pointer.
    static_assert(sizeof(raw) == sizeof(F));
    std::memcpy(&raw, &member, sizeof raw);
    // An odd first word marks a virtual member; a plain function address would be even.
    EXPECT_EQ(raw.ptr & 1, 1u) << "not virtual";
    // Example: a first word of 17 on a 64-bit build gives (17 - 1) / 8 = slot 2.
    return static_cast<int64_t>((raw.ptr - 1) / sizeof(void*));
}

// Separately built node libraries and engines call these through their tables, so the order
// binds. The destructor follows the last callback.
TEST_F(Observers, CallbacksKeepTheirSlots) {
    // Each row carries the callback's name so a failing slot reports which callback moved.
    const std::vector<std::pair<const char*, int64_t>> slots = {
        {"NodeObserver::onRemoved", slotOf(&NodeObserver::onRemoved)},
        {"NodeObserver::onRenamed", slotOf(&NodeObserver::onRenamed)},
        {"NodeObserver::onConverted", slotOf(&NodeObserver::onConverted)},
        {"NodeObserver::onInputChanged", slotOf(&NodeObserver::onInputChanged)},
        {"NodeObserver::onInputConnected", slotOf(&NodeObserver::onInputConnected)},
        {"SceneObserver::onNodeAdded", slotOf(&SceneObserver::onNodeAdded)},
        {"SceneObserver::onNodeRemoved", slotOf(&SceneObserver::onNodeRemoved)},
        {"SceneObserver::onNodeRenamed", slotOf(&SceneObserver::onNodeRenamed)},
        {"SceneObserver::onNodeConverted", slotOf(&SceneObserver::onNodeConverted)},
        {"SceneObserver::onInputAdded", slotOf(&SceneObserver::onInputAdded)},
        {"SceneObserver::onInputRemoved", slotOf(&SceneObserver::onInputRemoved)},
        {"SceneObserver::onInputChanged", slotOf(&SceneObserver::onInputChanged)},
        {"SceneObserver::onInputConnected", slotOf(&SceneObserver::onInputConnected)},
        {"SceneObserver::onBeginEventGroup", slotOf(&SceneObserver::onBeginEventGroup)},
        {"SceneObserver::onEndEventGroup", slotOf(&SceneObserver::onEndEventGroup)},
        {"SceneObserver::onBeginUndoGroup", slotOf(&SceneObserver::onBeginUndoGroup)},
        {"SceneObserver::onEndUndoGroup", slotOf(&SceneObserver::onEndUndoGroup)},
        {"SceneProgress::onProgress", slotOf(&SceneProgress::onProgress)},
        {"EngineObserver::onSceneLoaded", slotOf(&EngineObserver::onSceneLoaded)},
        {"EngineObserver::onSceneUnloaded", slotOf(&EngineObserver::onSceneUnloaded)},
        {"EngineObserver::onStarting", slotOf(&EngineObserver::onStarting)},
        {"EngineObserver::onStarted", slotOf(&EngineObserver::onStarted)},
        {"EngineObserver::onStatus", slotOf(&EngineObserver::onStatus)},
        {"EngineObserver::onProgress", slotOf(&EngineObserver::onProgress)},
        {"EngineObserver::onImage", slotOf(&EngineObserver::onImage)},
        {"EngineObserver::onError", slotOf(&EngineObserver::onError)},
        {"EngineObserver::onStopping", slotOf(&EngineObserver::onStopping)},
        {"EngineObserver::onStopped", slotOf(&EngineObserver::onStopped)},
        {"EngineObserver::doEvents", slotOf(&EngineObserver::doEvents)},
    };
    // Numbering restarts at 0 for each class: NodeObserver takes slots 0 to 4, SceneObserver 0 to
    // 11, SceneProgress 0, and EngineObserver 0 to 10.
    const int64_t expected[] = {0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0,
                                0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Catches a row added to one list and not the other before the loop compares them pairwise.
    ASSERT_EQ(slots.size(), std::size(expected));
    for (size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(slots[i].second, expected[i]) << slots[i].first;
}

// A host that overrides one callback: it keeps the node it is given and notes its destruction.
struct AddedOnly : SceneObserver {
    // The flag lives outside the observer, so it can still be read after the observer is deleted.
    explicit AddedOnly(bool* destroyed) : destroyed(destroyed) {}
    ~AddedOnly() override { *destroyed = true; }
    // Storing the Node copies the handle, which adds a reference to the node it wraps.
    void onNodeAdded(Node node) override { added.push_back(node); }
    std::vector<Node> added;
    bool* destroyed;
};

TEST_F(Observers, AHostOverridingOneCallbackGetsThatEventOnly) {
    {
        // Each held stub starts with the one reference owned by its handle, so any extra count
        // means a callback kept the node.
        auto [fake, node] = fakes::held<StubNode, Node>();
        auto [otherFake, other] = fakes::held<StubNode, Node>();
        bool destroyed = false;
        // Allocated with new so the test can later delete it through the SceneObserver pointer.
        SceneObserver* observer = new AddedOnly(&destroyed);
        // Every callback except onNodeAdded goes to the base default and must leave the host's
        // list empty.
        observer->onNodeRemoved(node);
        observer->onNodeRenamed(node, String("renamed"));
        observer->onNodeConverted(node, other);
        observer->onInputAdded(Input());
        observer->onInputRemoved(Input());
        observer->onInputChanged(Input());
        observer->onInputConnected(Input());
        observer->onBeginEventGroup();
        observer->onEndEventGroup();
        observer->onBeginUndoGroup();
        observer->onEndUndoGroup();
        EXPECT_TRUE(static_cast<AddedOnly*>(observer)->added.empty());
        EXPECT_EQ(fake->refs(), 1);  // the defaults kept nothing
        EXPECT_EQ(otherFake->refs(), 1);

        // Only the overridden callback reaches the host's list.
        observer->onNodeAdded(node);
        ASSERT_EQ(static_cast<AddedOnly*>(observer)->added.size(), 1u);
        EXPECT_EQ(static_cast<AddedOnly*>(observer)->added[0], node);
        EXPECT_EQ(fake->refs(), 2);  // the kept handle is the observer's own

        delete observer;  // through the base: the host's destructor runs
        EXPECT_TRUE(destroyed);
        // The vector holding the kept handle was destroyed with the observer, so the count is back
        // to the one test handle.
        EXPECT_EQ(fake->refs(), 1);
    }
}

TEST_F(Observers, NodeObserverDefaultsDoNothing) {
    {
        auto [fake, node] = fakes::held<StubNode, Node>();
        NodeObserver observer;
        // Copy construction and copy assignment of the base must compile and run.
        NodeObserver copy(observer);
        copy = observer;
        NodeObserver& base = copy;
        base.onRemoved();
        base.onRenamed(String("renamed"));
        base.onConverted(node);
        base.onInputChanged(Input());
        base.onInputConnected(Input());
        // None of the five defaults kept the node, so its count is still the test's one reference.
        EXPECT_EQ(fake->refs(), 1);
    }
}

TEST_F(Observers, SceneProgressReportsMessagesAndFractions) {
    struct Recorder : SceneProgress {
        void onProgress(String message, double fraction) override {
            // std::to_string prints six decimals, which gives "-1.000000" for -1.
            seen += std::string(message.buf()) + "=" + std::to_string(fraction) + ";";
        }
        std::string seen;
    };
    auto recorder = std::make_unique<Recorder>();
    SceneProgress& progress = *recorder;
    // A negative fraction is passed through unchanged; the override receives whatever value the
    // caller gives.
    progress.onProgress(String("reading"), -1);
    progress.onProgress(String("nodes"), 0.5);
    EXPECT_EQ(recorder->seen, "reading=-1.000000;nodes=0.500000;");

    // The base is usable on its own, and its default onProgress ignores the report.
    SceneProgress silent;
    silent.onProgress(String("ignored"), 1.0);
    // At scope end the unique_ptr deletes the Recorder through a SceneProgress pointer.
    std::unique_ptr<SceneProgress> owned = std::move(recorder);  // deletable through the base
}

// A counted object of the engine's.
struct EngineObject : RefCounted {
    // live counts constructed minus destroyed objects, so it returns to 0 only once the last
    // reference has deleted the object.
    explicit EngineObject(int* live) : live(live) { ++*live; }
    ~EngineObject() override { --*live; }
    int* live;
};

// The engine's module makes its handles through the protected constructor.
struct EngineHandle : Engine {
    // Exposes Engine's protected constructor so the test can wrap a raw counted object.
    explicit EngineHandle(IRefCounted* object) : Engine(object) {}
};

TEST(EngineHandles, ShareTheEnginesObjectsByTheHandleRules) {
    int live = 0;
    auto* object = new EngineObject(&live);
    {
        // Copy-initialising from the temporary leaves a single reference once the temporary is
        // gone, hence the count of 1.
        Engine engine = EngineHandle(object);
        EXPECT_EQ(object->refCount(), 1);
        // Moving an Engine behaves like copying: both handles stay equal and the count rises to 2.
        Engine moved(std::move(engine));
        EXPECT_EQ(moved, engine);  // a move shares: the source keeps its object
        EXPECT_EQ(object->refCount(), 2);

        // Progress wraps the same object, so two Engines and two Progress handles give a count of
        // 4.
        Progress progress(object);
        Progress copy = progress;
        EXPECT_EQ(object->refCount(), 4);
        Progress none(nullptr);
        EXPECT_TRUE(none.isNull());
        // Assigning the null handle drops copy's reference: 4 becomes 3.
        copy = none;
        EXPECT_EQ(object->refCount(), 3);
    }
    // Leaving the scope releases the last three handles, and the object is deleted.
    EXPECT_EQ(live, 0);
}

// A host that only wants progress keeps the progress handle it is given.
struct ProgressOnly : EngineObserver {
    // Keeping the Progress copies the handle, so the object outlives the call.
    void onProgress(String message, Progress progress) override {
        messages.push_back(std::string(message.buf()));
        kept.push_back(progress);
    }
    std::vector<std::string> messages;
    std::vector<Progress> kept;
};

TEST(EngineObserverTest, AHostOverridingOneCallbackGetsThatEventOnly) {
    int live = 0;
    // A snapshot taken before the calls, so the check below does not depend on images created by
    // earlier tests.
    const int64_t imagesBefore = impl::Image::instanceCount();
    {
        auto observer = std::make_unique<ProgressOnly>();
        EngineObserver& base = *observer;
        // A Scene built from a null interface pointer stands in wherever the callbacks need one.
        const Scene noScene(static_cast<interfaces::IScene*>(nullptr));
        base.onSceneLoaded(noScene);
        base.onSceneUnloaded(noScene);
        base.onStarting();
        base.onStarted(String("started"));
        base.onStatus(String("status"), String("fine"));
        // The Image is a temporary that lives only until the default onImage returns.
        base.onImage(String("beauty"), Image(2, 2, nullptr, nullptr));
        base.onError(String("error"), String("none"));
        base.onStopping(String("stopping"));
        base.onStopped(String("stopped"));
        base.doEvents();
        // Nine non-progress callbacks went to the defaults, and none of them recorded a message.
        EXPECT_TRUE(observer->messages.empty());
        EXPECT_EQ(impl::Image::instanceCount(), imagesBefore);  // the default released the image

        auto* object = new EngineObject(&live);
        // The Progress temporary dies after the call, so only the host's kept copy remains.
        base.onProgress(String("rendering"), Progress(object));
        ASSERT_EQ(observer->messages, std::vector<std::string>{"rendering"});
        EXPECT_EQ(object->refCount(), 1);  // the kept handle outlives the call
        // Deleting through the base destroys the kept handle, which releases the object, so live
        // is 0 after the scope.
        std::unique_ptr<EngineObserver> owned = std::move(observer);  // deletable through the base
    }
    EXPECT_EQ(live, 0);
}

}  // namespace
}  // namespace zr::kesto_sdk
