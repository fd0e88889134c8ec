/*
 * Tests of zr::RefCounted, the RefersTo handle and the Counted wrapper. Tracked and Thing raise a
 * shared live counter when built and lower it when destroyed, so each test sees exactly when the
 * last handle deletes its object. A new object starts with no references, and the first handle
 * takes one. The tests cover copies, moves, self-assignment, identity comparison and release on
 * many threads. They also check that copying the object itself gives a fresh count.
 */
#include "kesto_sdk/api/RefCounted.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

// Counts live objects so that a test sees exactly when the last reference deletes one.
struct Tracked : zr::RefCounted {
    explicit Tracked(int* live) : m_live(live) { ++*m_live; }
    // The copy passes through RefCounted's copy constructor yet counts as a separate live object,
    // and the last test expects it to start with no references.
    Tracked(const Tracked& other) : RefCounted(other), m_live(other.m_live) { ++*m_live; }
    ~Tracked() override { --*m_live; }
    int* m_live;
};

using Handle = zr::RefersTo<zr::RefCounted>;

TEST(RefersTo, FirstHandleOwnsANewObjectAndTheLastOneDeletesIt) {
    int live = 0;
    auto* object = new Tracked(&live);
    // Creating the object takes no reference, so the first handle becomes its only owner.
    EXPECT_EQ(object->refCount(), 0);
    {
        Handle a(object);
        EXPECT_EQ(object->refCount(), 1);
        Handle b = a;
        EXPECT_EQ(object->refCount(), 2);
        EXPECT_EQ(live, 1);
    }
    EXPECT_EQ(live, 0);
}

TEST(RefersTo, SelfAssignmentAndReassignmentKeepTheObjectAlive) {
    int live = 0;
    Handle a(new Tracked(&live));
    Handle& alias = a;
    // Assigning a handle to itself must keep its one reference; releasing before acquiring would
    // delete the object.
    a = alias;
    EXPECT_EQ(live, 1);
    EXPECT_EQ(a->refCount(), 1);

    Handle b = a;
    a = b;  // the same object again: the count is unchanged
    EXPECT_EQ(a->refCount(), 2);
}

TEST(RefersTo, MoveSharesAndTheSourceKeepsItsObject) {
    int live = 0;
    Handle a(new Tracked(&live));
    // The move is expected to act as a copy: the source still refers to the object, so there are
    // two references.
    Handle b(std::move(a));
    EXPECT_FALSE(a.isNull());
    EXPECT_EQ(a, b);
    EXPECT_EQ(b->refCount(), 2);

    Handle c;
    c = std::move(b);
    // a, b and c all still refer to the object, which makes three.
    EXPECT_EQ(c->refCount(), 3);
    EXPECT_FALSE(b.isNull());
}

TEST(RefersTo, ComparesIdentityNeverContents) {
    int live = 0;
    Handle a(new Tracked(&live));
    Handle b(new Tracked(&live));
    EXPECT_NE(a, b);
    // Two null handles compare equal, and a null handle converts to false.
    EXPECT_EQ(Handle(), Handle());
    EXPECT_FALSE(Handle());
    EXPECT_TRUE(Handle().isNull());
    EXPECT_TRUE(a);
}

TEST(RefersTo, AssigningReleasesThePreviousObject) {
    int live = 0;
    Handle a(new Tracked(&live));
    // The new object gains a reference and the old one loses its only reference, so one object is
    // live.
    a = new Tracked(&live);
    EXPECT_EQ(live, 1);
    a = nullptr;
    EXPECT_EQ(live, 0);
}

TEST(RefersTo, CopiesAndReleasesOnManyThreadsDeleteExactlyOnce) {
    int live = 0;
    Handle shared(new Tracked(&live));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&shared] {
            // Each iteration copies the handle and destroys the copy, giving 4 × 20000 = 80000
            // paired increments and decrements that must leave the count at exactly 1.
            for (int i = 0; i < 20000; ++i) Handle copy = shared;
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(shared->refCount(), 1);
    shared = nullptr;
    EXPECT_EQ(live, 0);
}

// An interface of its own, counted by the shared counting of implementation classes.
class IThing : public zr::IRefCounted {
public:
    virtual int value() const = 0;
};

// Counted supplies the counting for an interface that only declares IRefCounted.
struct Thing final : zr::Counted<IThing> {
    explicit Thing(int* live) : m_live(live) { ++*m_live; }
    ~Thing() override { --*m_live; }
    int value() const override { return 7; }
    int* m_live;
};

TEST(Counted, CountsAnObjectBehindItsOwnInterface) {
    // The wrapper must forbid copying Thing.
    static_assert(!std::is_copy_constructible_v<Thing>, "a copy would share nothing but the count");
    int live = 0;
    auto* thing = new Thing(&live);
    EXPECT_EQ(thing->refCount(), 0);
    {
        zr::RefersTo<IThing> a(thing);
        zr::RefersTo<IThing> b = a;
        EXPECT_EQ(thing->refCount(), 2);
        EXPECT_EQ(b->value(), 7);
    }
    EXPECT_EQ(live, 0);
}

TEST(RefCounted, ACopiedObjectIsANewObjectWithoutReferences) {
    int live = 0;
    Handle original(new Tracked(&live));
    // This constructs a second Tracked from the object behind original, so two objects are live.
    auto* copy = new Tracked(*static_cast<Tracked*>(original.impl()));
    EXPECT_EQ(copy->refCount(), 0);
    Handle second(copy);
    EXPECT_EQ(original->refCount(), 1);
    second = nullptr;
    // Releasing second deleted the copy, while original's single reference keeps its object.
    EXPECT_EQ(live, 1);  // the copy went with its only handle; the original stays
}

}  // namespace
