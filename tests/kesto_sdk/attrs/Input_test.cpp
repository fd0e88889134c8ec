/*
 * Exercises the Input attribute class through gtest cases built on one fixture: a material node
 * made by defineMat in a FakeScene, with its "coat" object input and "layers" array input. The
 * tests drive inputs through creation, lookup by name and by index, appending and removing
 * elements, clearing, hashing, meta inputs, value assignment and connection to outputs. They check
 * the resulting paths, meta flags, log lines caught by ProcessLogCapture, and the events FakeScene
 * records. Inputs that must outlive their node or container are held and released by hand with
 * incRef and decRef. Some tests make hundreds of nodes or read a path from several threads at
 * once.
 */
#include "kesto_sdk/attrs/Input.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "TestText.h"
#include "kesto_sdk/nodes/NodeFixtures.h"

namespace {

using zr::LogType;
using zr::String;
using zr::StringVector;
using zr::kesto_sdk::AttrType;
using zr::DataType;
using zr::kesto_sdk::impl::AttrValue;
using zr::kesto_sdk::impl::Input;
using zr::kesto_sdk::impl::Node;
using zr::kesto_sdk::impl::Output;
using zr::kesto_sdk::interfaces::IInput;
using zr::kesto_sdk::test::defineMat;
using zr::kesto_sdk::test::FakeScene;
using zr::kesto_sdk::test::in;
using zr::kesto_sdk::test::LiveCounts;
using zr::kesto_sdk::test::NodePtr;
using zr::kesto_sdk::test::out;
using zr::test::bytesOf;
using zr::test::ProcessLogCapture;
namespace math = zr::math;

using Lines = std::vector<std::string>;

// Every test starts from a fresh scene and material, so what one test changes never reaches
// another.
class InputTest : public ::testing::Test {
protected:
    InputTest() {
        // The tests rely on the material's inputs as defineMat builds them: x is a Real, coat
        // holds a Real weight, and layers starts with one element whose members are weight and
        // label.
        mat = defineMat(scene);
        coat = in(mat->findInputNamed(String("coat")));
        layers = mat->findInputNamed(String("layers"));
    }

    // Creates a member of the given type under an Object input, so tests can build member trees
    // without repeating the String conversion.
    Input* createIn(Input* container, const char* name, AttrType type) {
        return in(container->createInput(String(name), type));
    }

    LiveCounts live;  // first: checked after everything below has gone
    FakeScene scene;
    Node* mat = nullptr;
    Input* coat = nullptr;
    Input* layers = nullptr;
};

TEST_F(InputTest, PathsFollowTheNodeTheContainersAndTheElementPositions) {
    EXPECT_EQ(bytesOf(coat->findChild(String("weight"))->path()), "mat.coat.weight");
    // Layers starts with one element, so three appends give [0] to [3]. Element names join the
    // array's path with no dot, while members add ".name".
    for (int i = 0; i < 3; ++i) layers->appendElement();
    EXPECT_EQ(bytesOf(layers->child(2)->path()), "mat.layers[2]");
    EXPECT_EQ(bytesOf(layers->child(2)->findChild(String("weight"))->path()), "mat.layers[2].weight");

    // With no node and no parent, the path is an empty node name followed by ".x".
    Input* loose = new Input(nullptr, nullptr, String("x"), AttrType::Real);
    EXPECT_EQ(bytesOf(loose->path()), ".x");
    // The Input was made with new and is not owned by any container, so the test releases its own
    // reference.
    loose->decRef();

    // The paths were already read above, yet the rename shows in them, so a stored path cannot be
    // kept unchanged after the node is renamed.
    mat->setName(String("wood"));
    EXPECT_EQ(bytesOf(layers->child(2)->findChild(String("weight"))->path()), "wood.layers[2].weight");
    EXPECT_EQ(bytesOf(mat->findOutputNamed(String("out"))->path()), "wood.out");
}

TEST_F(InputTest, CreatingAMemberThatExistsReturnsItWithTheRecreateWarning) {
    Input* x = createIn(coat, "x", AttrType::Real);
    struct Case {
        const char* what;
        AttrType type;
        bool array;
        const char* warning;
    };
    // Only a request that matches both the type and the array form comes back with no warning. The
    // Buffer row's message reads "Null[]", which is how a Buffer input prints its type (see the
    // typeString check further down).
    const Case cases[] = {
        {"same type", AttrType::Real, false, nullptr},
        {"same name in other case", AttrType::Real, false, nullptr},
        {"other type", AttrType::Int, false, "Cannot re-create Real input mat.coat.x as Int."},
        {"Null request", AttrType::Null, false, "Cannot re-create Real input mat.coat.x as Null."},
        {"array request", AttrType::Real, true, "Cannot re-create Real input mat.coat.x as Real[]."},
        {"buffer request", AttrType::Buffer, false, "Cannot re-create Real input mat.coat.x as Null[]."},
    };
    for (const Case& c : cases) {
        ProcessLogCapture log;
        // Only the case row asks for "X", which still finds the existing "x" because names match
        // ignoring case.
        const String name(c.what == std::string("same name in other case") ? "X" : "x");
        IInput* got = c.array ? coat->createArray(name, c.type) : coat->createInput(name, c.type);
        EXPECT_EQ(got, x) << c.what;
        const Lines expected = c.warning ? Lines{c.warning} : Lines{};
        EXPECT_EQ(log.texts(), expected) << c.what;
        if (c.warning) {
            EXPECT_EQ(log.messages()[0].first, LogType::Warning);
        }
    }
    // No case made a new member, so coat still holds only weight and x.
    EXPECT_EQ(coat->inputCount(), 2u);
}

TEST_F(InputTest, MemberNamesMustBeIdentifiersOrBracketed) {
    struct Case {
        const char* name;
        bool made;
    };
    // A leading digit, an empty name and a space are refused. A name in brackets is taken as it
    // stands, and so is one that starts with an underscore.
    const Case cases[] = {{"1a", false}, {"", false}, {"a b", false}, {"[7]", true}, {"_a1", true}};
    for (const Case& c : cases) {
        ProcessLogCapture log;
        IInput* got = coat->createInput(String(c.name), AttrType::Real);
        EXPECT_EQ(got != nullptr, c.made) << c.name;
        const Lines expected =
            c.made ? Lines{} : Lines{"Cannot create illegally-named Input '" + std::string(c.name) + "' at mat.coat."};
        EXPECT_EQ(log.texts(), expected) << c.name;
    }
    // A bracketed member of an object still gets a dot before it, unlike an array element.
    EXPECT_EQ(bytesOf(coat->findChild(String("[7]"))->path()), "mat.coat.[7]");
}

TEST_F(InputTest, LookupByNameMatchesExactlyFirstThenIgnoringCaseAndCreatesOnlyInObjects) {
    Input* weight = coat->findChild(String("weight"));
    Input* upper = createIn(coat, "Weight2", AttrType::Real);
    {
        ProcessLogCapture log;
        // No member is named exactly "WEIGHT", so the lookup falls back to matching ignoring case
        // and finds weight.
        EXPECT_EQ(coat->input(String("WEIGHT")), weight);
        EXPECT_EQ(coat->input(String("weight2")), upper);
        EXPECT_TRUE(coat->hasInput(String("wEiGhT"), AttrType::Real));
        // hasInput also compares the type, so a Real member asked for as Int is not reported.
        EXPECT_FALSE(coat->hasInput(String("weight"), AttrType::Int));
        EXPECT_TRUE(log.texts().empty());
    }
    {
        ProcessLogCapture log;
        // On an Object, a missing name is created as an ad hoc Null member and logged at Info
        // level.
        IInput* adhoc = coat->input(String("gloss"));
        ASSERT_NE(adhoc, nullptr);
        EXPECT_EQ(adhoc->type(), AttrType::Null);
        EXPECT_EQ(log.texts(), Lines{"Creating ad hoc input 'gloss'."});
        EXPECT_EQ(log.messages()[0].first, LogType::Info);
    }
    {
        ProcessLogCapture log;
        // On an Array, the attempt is still logged as ad hoc creation, then refused because arrays
        // take only elements, so null comes back with two log lines.
        EXPECT_EQ(layers->input(String("gloss")), nullptr);
        EXPECT_EQ(log.texts(), (Lines{"Creating ad hoc input 'gloss'.",
                                      "Cannot create Null 'gloss' in (non-object) Array 'layers'."}));
    }
    {
        ProcessLogCapture log;
        // x is a plain Real, so any named lookup on it fails with a single log line.
        Input* x = mat->findInputNamed(String("x"));
        EXPECT_EQ(x->input(String("a")), nullptr);
        EXPECT_FALSE(x->hasInput(String("a"), AttrType::Null));
        EXPECT_EQ(log.texts(), (Lines{"Cannot retrieve 'a' from (non-array, non-object) Real 'x'."}));
    }
    // A lookup that must not create leaves the members as they were.
    EXPECT_EQ(coat->inputCount(), 3u);
}

TEST_F(InputTest, ManyMembersAreFoundByNameThroughAppendsAndRemovals) {
    // A separate Object keeps this test's forty members apart from coat's own members.
    Input* big = in(mat->createInput(String("big"), AttrType::Object));
    std::vector<Input*> members;
    for (int i = 0; i < 40; ++i) {
        // Each round looks up member i/2 in upper case. For example, at i = 7 it asks for
        // "MEMBER3", so members are found while the list is still growing.
        members.push_back(createIn(big, String::format("member%d", i).buf(), AttrType::Int));
        // Every member made so far is found, whatever the case of the name asked for.
        EXPECT_EQ(big->findChild(String::format("MEMBER%d", i / 2)), members[size_t(i / 2)]);
    }
    // One removal is by name and one is by index 0, which is member0. Both must leave the lookup
    // consistent for the rest.
    EXPECT_TRUE(big->removeInput(String("member3")));
    EXPECT_TRUE(big->removeInput(uint64_t(0)));
    EXPECT_EQ(big->findChild(String("member3")), nullptr);
    EXPECT_EQ(big->findChild(String("member39")), members[39]);
    EXPECT_EQ(big->findChild(String("Member4"))->index(), 2u);  // after member1 and member2

    // Members that differ only in case come only from a list handed over whole: the exact name
    // wins, then the first ignoring case.
    AttrValue list(AttrType::Object);
    // The array is malloc'd and handed to adoptList with count and capacity 20. The test frees
    // neither the array nor the Inputs afterwards.
    auto* items = static_cast<IInput**>(std::malloc(20 * sizeof(IInput*)));
    for (int i = 0; i < 20; ++i) {
        // Only positions 5 and 9 clash ignoring case, as "Key" and "key". Every other member is
        // named m<i>.
        const char* name = i == 5 ? "Key" : i == 9 ? "key" : nullptr;
        items[i] = new Input(nullptr, nullptr, name ? String(name) : String::format("m%d", i), AttrType::Real);
    }
    list.adoptList(items, 20, 20, AttrType::Null);
    Input* dupes = in(mat->createInput(String("dupes"), AttrType::Object));
    ASSERT_TRUE(dupes->assignValue(std::move(list)));
    // "key" matches position 9 exactly, so it wins over the earlier case-insensitive match at 5.
    EXPECT_EQ(dupes->findChild(String("key")), dupes->child(9));
    EXPECT_EQ(dupes->findChild(String("Key")), dupes->child(5));
    // "KEY" matches nothing exactly, so the first match ignoring case, at position 5, is returned.
    EXPECT_EQ(dupes->findChild(String("KEY")), dupes->child(5));
    EXPECT_EQ(dupes->findChild(String("m19")), dupes->child(19));
}

TEST_F(InputTest, LookupByIndexReportsWhatIsOutOfRange) {
    for (int i = 0; i < 4; ++i) layers->appendElement();
    // The one starting element plus four appends gives five.
    ASSERT_EQ(layers->inputCount(), 5u);
    ProcessLogCapture log;
    EXPECT_EQ(layers->input(uint64_t(4)), layers->child(4));
    EXPECT_EQ(layers->input(uint64_t(5)), nullptr);
    EXPECT_EQ(layers->input(~uint64_t(0)), nullptr);
    EXPECT_FALSE(layers->hasInput(uint64_t(7), AttrType::Null));
    // An index asked of a non-container gets its own message rather than the range message.
    EXPECT_EQ(mat->findInputNamed(String("x"))->input(uint64_t(2)), nullptr);
    EXPECT_EQ(log.texts(), (Lines{"Index 5 out of range for Array 'layers' (count=5).",
                                  "Index 7 out of range for Array 'layers' (count=5).",
                                  "Cannot retrieve index 2 from (non-array, non-object) Real 'x'."}));
}

TEST_F(InputTest, AppendingCopiesElementZeroWithItsMembersAtTheirDefaults) {
    Input* first = layers->child(0);
    // Element 0's weight is moved off its 0.25 default, so the test can tell a copy of its value
    // from the default.
    first->findChild(String("weight"))->storeValue(AttrValue(0.75));
    // Events are cleared so that only the append's own event is compared below.
    scene.events.clear();

    Input* added = in(layers->appendElement());
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(bytesOf(added->name()), "[1]");
    EXPECT_EQ(added->parentImpl(), layers);
    EXPECT_EQ(added->nodeImpl(), mat);
    ASSERT_EQ(added->inputCount(), 2u);
    Input* weight = added->findChild(String("weight"));
    EXPECT_EQ(weight->valueRef().realValue(), 0.25);  // the default, not element 0's value
    // The appended member shares element 0's description pointer rather than getting a new one.
    EXPECT_EQ(weight->attrInfo(), first->findChild(String("weight"))->attrInfo());
    EXPECT_EQ(bytesOf(weight->path()), "mat.layers[1].weight");
    EXPECT_EQ(scene.events, (std::vector<std::string>{"added mat.layers[1]"}));

    // The first element of an empty array is made as a new input of the element type.
    Input* reals = in(mat->createArray(String("reals"), AttrType::Real));
    Input* zero = in(reals->appendElement());
    EXPECT_EQ(bytesOf(zero->path()), "mat.reals[0]");
    EXPECT_TRUE(zero->isReal());
    EXPECT_TRUE(zero->isArrayElement(AttrType::Real));
    EXPECT_TRUE(reals->containsElement(zero));
    EXPECT_FALSE(layers->containsElement(zero));

    ProcessLogCapture log;
    // appendElement on an Object returns null and logs, rather than adding a member.
    EXPECT_EQ(coat->appendElement(), nullptr);
    EXPECT_EQ(log.texts(), Lines{"Cannot append to (non-array) Object 'coat'."});
}

TEST_F(InputTest, ElementsAreNamedByTheirPositionsBelowAndPastTheSharedNames) {
    Input* reals = in(mat->createArray(String("reals"), AttrType::Real));
    Input* other = in(mat->createArray(String("others"), AttrType::Real));
    // The rows sit on each side of the one- to two-digit change and of 1024, so names are checked
    // past 1024 as well as below it. The second array checks that the names of one array do not
    // bleed into another.
    for (int i = 0; i < 1030; ++i) reals->appendElement();
    for (int i = 0; i < 3; ++i) other->appendElement();
    struct Row {
        uint64_t at;
        const char* name;
    };
    const Row rows[] = {{0, "[0]"}, {9, "[9]"}, {10, "[10]"}, {1023, "[1023]"}, {1024, "[1024]"}, {1029, "[1029]"}};
    for (const Row& row : rows) {
        Input* element = reals->child(row.at);
        ASSERT_NE(element, nullptr) << row.name;
        EXPECT_EQ(bytesOf(element->name()), row.name);
        EXPECT_EQ(bytesOf(element->path()), std::string("mat.reals") + row.name);
        EXPECT_EQ(reals->findChild(String(row.name)), element) << row.name;
    }
    // Removing an element renames those after it, from the names of their new places.
    ASSERT_TRUE(reals->removeInput(uint64_t(1)));
    EXPECT_EQ(bytesOf(reals->child(1)->name()), "[1]");
    // After removing [1], the element that was [1029] is child 1028 and carries that name.
    EXPECT_EQ(bytesOf(reals->child(1028)->name()), "[1028]");
    EXPECT_EQ(bytesOf(other->child(2)->path()), "mat.others[2]");
}

TEST_F(InputTest, AnElementOfAnArrayOfArraysStartsEmpty) {
    Input* nested = in(mat->createArray(String("nested"), AttrType::Array));
    Input* first = in(nested->appendElement());
    // An element of an Array of arrays is itself an array, with a Null element type.
    ASSERT_TRUE(first->isArray(AttrType::Null));
    first->appendElement();
    first->appendElement();
    Input* second = in(nested->appendElement());
    // The second element is not copied from the first, which holds two elements. It starts empty,
    // unlike an element of an object array.
    EXPECT_EQ(second->inputCount(), 0u);
    EXPECT_EQ(first->inputCount(), 2u);
}

TEST_F(InputTest, RemovingAnElementRenamesTheElementsAfterIt) {
    for (int i = 0; i < 3; ++i) layers->appendElement();
    Input* last = layers->child(3);
    Input* removed = layers->child(1);
    removed->incRef();  // a handle keeps it
    scene.events.clear();

    EXPECT_TRUE(layers->removeInput(uint64_t(1)));
    ASSERT_EQ(layers->inputCount(), 3u);
    for (uint64_t i = 0; i < 3; ++i) {
        const std::string name = "[" + std::to_string(i) + "]";
        EXPECT_EQ(bytesOf(layers->child(i)->name()), name);
        EXPECT_EQ(bytesOf(layers->child(i)->path()), "mat.layers" + name);
        EXPECT_EQ(bytesOf(layers->child(i)->findChild(String("weight"))->path()), "mat.layers" + name + ".weight");
        EXPECT_EQ(layers->child(i)->index(), i);
    }
    // The element that was [3] is the same object, now renamed to [2], not a rebuilt one.
    EXPECT_EQ(layers->child(2), last);
    // The removal shows as a single event, named by the path the element had before it left.
    EXPECT_EQ(scene.events, (std::vector<std::string>{"removed mat.layers[1]"}));

    // What lives on has left the node and the array.
    EXPECT_EQ(removed->nodeImpl(), nullptr);
    EXPECT_EQ(removed->parentImpl(), nullptr);
    EXPECT_EQ(removed->findChild(String("weight"))->nodeImpl(), nullptr);
    // Releases the handle taken before the removal.
    removed->decRef();

    // Elements can also be removed by their bracketed name. After the first removal no "[2]" is
    // left, so the second attempt returns false.
    EXPECT_TRUE(layers->removeInput(String("[2]")));
    EXPECT_FALSE(layers->removeInput(String("[2]")));
    EXPECT_TRUE(layers->removeLastInput());
    EXPECT_EQ(layers->inputCount(), 1u);
    ProcessLogCapture log;
    EXPECT_FALSE(mat->findInputNamed(String("x"))->removeInput(String("a")));
    // Only the named removal on x logs. removeLastInput on a non-container returns false with no
    // line of its own.
    EXPECT_FALSE(mat->findInputNamed(String("x"))->removeLastInput());
    EXPECT_EQ(log.texts(), Lines{"Cannot remove 'a' from (non-array, non-object) Real 'x'."});
}

TEST_F(InputTest, ClearingAnObjectArrayKeepsOneElementWithDescribedMembersAtDefaults) {
    for (int i = 0; i < 4; ++i) layers->appendElement();
    Input* first = layers->child(0);
    first->findChild(String("weight"))->storeValue(AttrValue(0.9));
    first->findChild(String("label"))->storeValue(AttrValue(String("kept")));
    // An ad hoc member made by input() has no description, so clearing cannot restore a default
    // for it.
    Input* adhoc = in(first->input(String("extra")));
    adhoc->assignValue(AttrValue(3.0));

    // Clearing an object array cuts it back to element 0 and resets the described members of that
    // element.
    EXPECT_TRUE(layers->clearInputs());
    ASSERT_EQ(layers->inputCount(), 1u);
    EXPECT_EQ(first->findChild(String("weight"))->valueRef().realValue(), 0.25);
    // A String member made with its type has a description whose default is the empty text.
    EXPECT_STREQ(first->findChild(String("label"))->valueRef().text(), "kept");
    EXPECT_EQ(adhoc->valueRef().realValue(), 3.0);  // no description of its own: kept

    // A Real compares exactly: a step below the vectors' 1e-12 still goes back to the default.
    first->findChild(String("weight"))->assignValue(AttrValue(0.25 + 1e-13));
    EXPECT_TRUE(layers->clearInputs());
    EXPECT_EQ(first->findChild(String("weight"))->valueRef().realValue(), 0.25);

    // Clearing an Object removes all of its members rather than resetting them.
    EXPECT_TRUE(coat->clearInputs());
    EXPECT_EQ(coat->inputCount(), 0u);

    ProcessLogCapture log;
    // On a scalar, clearing fails with a log line.
    EXPECT_FALSE(mat->findInputNamed(String("x"))->clearInputs());
    EXPECT_EQ(log.texts(), Lines{"Cannot clear (non-array, non-object) Real 'x'."});
}

TEST_F(InputTest, HashLeavesOutSkippedPrivateAndMetaInputs) {
    Input* x = mat->findInputNamed(String("x"));
    Input* hidden = in(mat->createInput(String("_hidden"), AttrType::Real));
    Input* od = in(x->meta(String("_od"), AttrType::Real));
    ASSERT_NE(od, nullptr);
    // A normal input with a value gives a non-zero hash. A hash of 0 below marks an input that was
    // left out.
    EXPECT_NE(x->hash(StringVector()), 0u);
    // A leading underscore marks the input as private, so its hash is 0.
    EXPECT_EQ(hidden->hash(StringVector()), 0u);
    EXPECT_EQ(od->hash(StringVector()), 0u);
    StringVector skip;
    skip.push_back(String("X"));
    // The skip list names "X", yet it matches x ignoring case and leaves it out.
    EXPECT_EQ(x->hash(skip), 0u);

    Input* y = in(mat->createInput(String("y"), AttrType::Real));
    const uint64_t before = y->hash(StringVector());
    // A change of the stored value must change the hash.
    y->storeValue(AttrValue(2.0));
    EXPECT_NE(y->hash(StringVector()), before);
}

TEST_F(InputTest, MetaInputsLiveUnderTheNodesMetaObjectWithKeysThatNeverCollide) {
    Input* weight = coat->findChild(String("weight"));
    // This top-level name is chosen to look like coat.weight flattened, so the test can check that
    // the two meta keys stay apart.
    Input* flat = in(mat->createInput(String("coat_weight"), AttrType::Real));
    scene.events.clear();

    Input* a = in(weight->meta(String("_od"), AttrType::Real));
    Input* b = in(flat->meta(String("_od"), AttrType::Real));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->isMeta());
    EXPECT_EQ(bytesOf(b->path()), "mat._meta.coat_weight._od");
    // Both meta objects sit under the node's _meta object. The nested input gets a different key
    // from the flat one, so the two never share one.
    EXPECT_EQ(bytesOf(a->path()), "mat._meta.__coat_dweight._od");
    EXPECT_EQ(weight->findMeta(String("_od"), AttrType::Real), a);
    EXPECT_EQ(flat->findMeta(String("_od"), AttrType::Real), b);
    EXPECT_EQ(weight->meta(String("_od"), AttrType::Real), a);  // found again, not made twice
    EXPECT_EQ(weight->findMeta(String("missing"), AttrType::Real), nullptr);
    // An empty meta name finds nothing and returns null.
    EXPECT_EQ(mat->findInputNamed(String("x"))->findMeta(String(), AttrType::Null), nullptr);
    // The meta object is a meta input itself; adding meta inputs is not reported to the scene.
    EXPECT_TRUE(mat->metaInput()->isMeta());
    // Events were cleared before the meta inputs were made, and none were added since.
    EXPECT_TRUE(scene.events.empty());
}

TEST_F(InputTest, AssignValueStoresAValueOfTheInputsTypeWithoutEvents) {
    // Asking the node for an unknown name makes an ad hoc Null input, which then takes whatever
    // type is assigned to it.
    Input* adhoc = in(mat->input(String("v")));
    scene.events.clear();
    // Clearing the flag first lets the test see that the assignment sets it again.
    mat->setDirty(false);
    EXPECT_TRUE(adhoc->assignValue(AttrValue(math::Vec3(1, 2, 3))));
    EXPECT_TRUE(adhoc->isVec3());
    EXPECT_TRUE(mat->dirtyFlag());
    // Assignment reports only "dirty", with no added or changed event.
    EXPECT_EQ(scene.events, (std::vector<std::string>{"dirty"}));

    ProcessLogCapture log;
    // A typed input refuses a value of another type, logs a warning and keeps its value.
    EXPECT_FALSE(mat->findInputNamed(String("x"))->assignValue(AttrValue(int64_t(3))));
    EXPECT_EQ(log.texts(), Lines{"Cannot assign Int 3 to Real mat.x."});
    EXPECT_EQ(log.messages()[0].first, LogType::Warning);
}

TEST_F(InputTest, AssignedMembersBecomeTheInputsOwn) {
    Input* target = in(mat->createInput(String("target"), AttrType::Object));
    AttrValue members(AttrType::Object);
    auto* items = static_cast<IInput**>(std::malloc(2 * sizeof(IInput*)));
    items[0] = new Input(nullptr, nullptr, String("a"), AttrType::Real);
    // An extra reference is taken for the list to hold, since coat still owns this weight.
    coat->findChild(String("weight"))->incRef();
    items[1] = coat->findChild(String("weight"));  // still a member of "coat"
    // The test does not free the malloc'd array after handing it over.
    members.adoptList(items, 2, 2, AttrType::Null);

    EXPECT_TRUE(target->assignValue(std::move(members)));
    ASSERT_EQ(target->inputCount(), 2u);
    // The new member takes on the target's node and path.
    EXPECT_EQ(bytesOf(target->child(0)->path()), "mat.target.a");
    EXPECT_EQ(target->child(0)->nodeImpl(), mat);
    EXPECT_EQ(bytesOf(target->child(1)->path()), "mat.target.weight");
    EXPECT_NE(target->child(1), coat->findChild(String("weight")));  // copied, not taken
    // The original weight is still coat's member, with its path unchanged.
    EXPECT_EQ(bytesOf(coat->findChild(String("weight"))->path()), "mat.coat.weight");
}

TEST_F(InputTest, IndexIsThePositionInTheContainer) {
    layers->appendElement();
    EXPECT_EQ(layers->child(1)->index(), 1u);
    EXPECT_EQ(coat->findChild(String("weight"))->index(), 0u);
    // ref is the fourth input that defineMat gives the node.
    EXPECT_EQ(mat->findInputNamed(String("ref"))->index(), 3u);

    Input* loose = new Input(nullptr, nullptr, String("x"), AttrType::Real);
    ProcessLogCapture log;
    // An input with no container logs and reports index 0.
    EXPECT_EQ(loose->index(), 0u);
    EXPECT_EQ(log.texts(), Lines{"Input::index() called on orphan input '.x', returning 0."});
    loose->decRef();
}

TEST_F(InputTest, ConstructionGivesTypedInputsADescriptionHoldingTheirValueAsDefault) {
    Input* real = in(mat->createInput(String("r"), AttrType::Real));
    ASSERT_NE(real->attrInfo(), nullptr);
    EXPECT_EQ(real->attrInfo()->type(), AttrType::Real);
    Input* text = in(mat->createInput(String("s"), AttrType::String));
    // A String input is made with no description.
    EXPECT_EQ(text->attrInfo(), nullptr);
    Input* node = in(mat->createInput(String("n"), AttrType::Node));
    // A Node input does get a description.
    EXPECT_NE(node->attrInfo(), nullptr);

    // An element without a description of its own reads its array's.
    Input* reals = in(mat->createArray(String("reals"), AttrType::Real));
    auto* described = new zr::kesto_sdk::impl::AttrInfo(AttrType::Real);
    // The default is set after setAttrInfo, and the element still reads 1.5, so reals keeps this
    // very object.
    reals->setAttrInfo(described);
    described->setDefault(1.5);
    // The element names reals as its parent but is never appended. getDefault still reaches reals
    // through that parent link.
    Input* element = new Input(mat, reals, String("[0]"), AttrType::Real);
    // With its own description cleared, the element must fall back to the array's description.
    element->setAttrInfo(nullptr);
    double d = 0;
    EXPECT_TRUE(element->getDefault(d));
    EXPECT_EQ(d, 1.5);
    element->decRef();

    EXPECT_EQ(bytesOf(reals->typeString()), "Real[]");
    // A Buffer input reports its type as "Null[]".
    EXPECT_EQ(bytesOf(in(mat->createInput(String("b"), AttrType::Buffer))->typeString()), "Null[]");
}

TEST_F(InputTest, ARemovedConnectedInputNeverReachesItsNodeAfterTheNodeHasGone) {
    // The source node lives in a second scene declared inside the test, so it stays alive after
    // the node under test is gone.
    FakeScene other;
    Node* source = other.define("src");
    Output* output = out(source->createOutput(String("o"), AttrType::Real));
    output->incRef();

    // A new node is made from mat in the same scene, so the test can destroy it while the
    // fixture's material lives on.
    NodePtr node(mat->create(&scene, "n1"));
    Input* x = node->findInputNamed(String("x"));
    Input* weight = in(node->findInputNamed(String("coat")))->findChild(String("weight"));
    x->attachTo(output);
    weight->attachTo(output);
    x->incRef();  // a handle keeps the input
    // Removing a connected input disconnects it and detaches it from the node.
    EXPECT_TRUE(node->removeInput(String("x")));
    EXPECT_FALSE(x->connected());
    EXPECT_EQ(x->nodeImpl(), nullptr);

    weight->incRef();  // a handle keeps the connected member
    node.reset();      // the node goes first; the member is disconnected and forgets it
    // Destroying the node removed weight from the output's inputs, even though the test still
    // holds weight.
    EXPECT_EQ(output->inputCount(), 0u);
    EXPECT_EQ(weight->nodeImpl(), nullptr);
    EXPECT_EQ(weight->parentImpl(), nullptr);
    weight->disconnect();
    weight->decRef();
    output->disconnect(x);
    x->decRef();
    // Drops the reference taken at the start, after both inputs have been released.
    output->decRef();
}

TEST_F(InputTest, InputsTakenOutOfTheirNodeKeepThePathTheyHadThere) {
    NodePtr node(mat->create(&scene, "n1"));
    Input* x = node->findInputNamed(String("x"));
    Input* held = in(node->findInputNamed(String("coat")));
    Input* member = held->findChild(String("weight"));
    x->incRef();       // handles keep the input, the object and its member, none asked for its
    held->incRef();    // path while in the node
    member->incRef();
    EXPECT_TRUE(node->removeInput(String("x")));
    node->setName(String("n2"));  // the renamed node's inputs follow; the removed one does not
    EXPECT_EQ(bytesOf(node->findInputNamed(String("layers"))->path()), "n2.layers");
    node.reset();
    // x left the node before the rename, so it keeps the n1 path. The other two keep the n2 paths.
    EXPECT_EQ(bytesOf(x->path()), "n1.x");
    EXPECT_EQ(bytesOf(held->path()), "n2.coat");
    EXPECT_EQ(bytesOf(member->path()), "n2.coat.weight");
    // The held object still has its path but no longer points at the destroyed node.
    EXPECT_EQ(held->nodeImpl(), nullptr);
    member->decRef();
    held->decRef();
    x->decRef();
}

// Inputs of many new nodes share storage: each held input outlives its node and the inputs
// made beside it, whatever the order in which they are released.
TEST_F(InputTest, HeldInputsOfManyNodesOutliveTheirNodesInAnyOrder) {
    std::vector<Input*> held;
    {
        std::vector<NodePtr> nodes;
        for (int i = 0; i < 300; ++i) {
            // Three hundred nodes are made. Every seventh one (0, 7, …, 294) has its coat weight
            // held, 43 in all.
            nodes.emplace_back(mat->create(&scene, ("m" + std::to_string(i)).c_str()));
            if (i % 7 == 0) {
                Input* member = in(nodes.back()->findInputNamed(String("coat")))->findChild(String("weight"));
                member->incRef();
                held.push_back(member);
            }
        }
        for (size_t i = 0; i < nodes.size(); i += 2) nodes[i].reset();  // every other node first
    }
    for (size_t k = 0; k < held.size(); ++k) {
        // The k-th held member came from node m(7k), for example k = 2 from m14.
        EXPECT_EQ(bytesOf(held[k]->path()), "m" + std::to_string(k * 7) + ".coat.weight");
        EXPECT_EQ(held[k]->nodeImpl(), nullptr);
    }
    // Releases the members in reverse order, so they are freed in a different order from the one
    // in which they were taken.
    for (size_t k = held.size(); k-- > 0;) held[k]->decRef();
}

// A new node's inputs are meta inputs exactly when their paths hold the mark.
TEST_F(InputTest, InputsOfANewNodeAreMetaWhenItsNameBringsTheMark) {
    const struct {
        const char* node;
        bool meta;
    } rows[] = {{"plain", false}, {"a._meta", true}, {"a._MetaX", true}, {"a._met", false}, {"a.", false},
                {"._META", true}, {"a_meta", false}};
    for (const auto& row : rows) {
        // The node's name starts every path, so a mark in the name makes every input of the node
        // meta.
        NodePtr node(mat->create(&scene, row.node));
        Input* object = in(node->findInputNamed(String("coat")));
        EXPECT_EQ(object->isMeta(), row.meta) << row.node;
        EXPECT_EQ(object->findChild(String("weight"))->isMeta(), row.meta) << row.node;
    }
}

// The meta flag of every input below a node, for every kind of place (member, element, meta
// object, input of the node), is whether its path holds the mark, whatever the node's name.
TEST_F(InputTest, EveryInputIsMetaExactlyWhenItsPathHoldsTheMark) {
    const auto holdsMark = [](std::string path) {
        // The mark is matched ignoring case, so the path is lowercased before the search.
        for (char& c : path) c = char(std::tolower(static_cast<unsigned char>(c)));
        return path.find("._meta") != std::string::npos;
    };
    const auto checkBelow = [&](Node* node, const std::string& row) {
        std::vector<Input*> pending;
        // A stack-based walk visits every input below the node: its direct inputs, their members
        // and their elements.
        for (uint64_t i = 0; i < node->inputCount(); ++i) pending.push_back(node->inputAt(i));
        int checked = 0;
        while (!pending.empty()) {
            Input* input = pending.back();
            pending.pop_back();
            EXPECT_EQ(input->isMeta(), holdsMark(bytesOf(input->path()))) << row << " " << bytesOf(input->path());
            ++checked;
            for (uint64_t i = 0; i < input->inputCount(); ++i) pending.push_back(input->child(i));
        }
        // At least twelve inputs must be visited, so that an empty walk cannot pass.
        EXPECT_GE(checked, 12) << row;
    };
    const char* names[] = {"plain", "a.b", "a._meta", "x._MeTa.y", "a._me", "._m", "n_meta", "a.b._meta"};
    for (const char* name : names) {
        NodePtr node(mat->create(&scene, name));
        Input* layersOf = in(node->findInputNamed(String("layers")));
        layersOf->appendElement();
        // A "_Meta" member inside element 1 puts the mark mid-path, so it and its inner member
        // must be meta while their siblings are not.
        in(layersOf->child(1))->createInput(String("_Meta"), AttrType::Object);
        in(in(layersOf->child(1))->findChild(String("_Meta")))->createInput(String("inner"), AttrType::Real);
        // A meta input made through coat lands under the node's meta object.
        Input* own = in(in(node->findInputNamed(String("coat")))->meta(String("note"), AttrType::String));
        ASSERT_NE(own, nullptr) << name;
        // A direct input named "_METAX" holds the mark in upper case right after the node name.
        node->createInput(String("_METAX"), AttrType::Real);
        checkBelow(node.get(), name);
        // A copy of the node, under a plain name and under the node's own kind of name.
        NodePtr plainCopy(node->create(&scene, String("copy")));
        checkBelow(plainCopy.get(), std::string(name) + " copied");
        // The second copy is made from the first and is named after the original, so a marked name
        // comes back through a copy.
        NodePtr namedCopy(plainCopy->create(&scene, String(name) + String("2")));
        checkBelow(namedCopy.get(), std::string(name) + " copied back");
        // A new name moves every path: the flags follow, and so do those of the next copy.
        node->setName(String(name) + String("._meta"));
        checkBelow(node.get(), std::string(name) + " renamed");
        NodePtr markedCopy(node->create(&scene, String("copy")));
        checkBelow(markedCopy.get(), std::string(name) + " renamed, copied");
        // Renaming back to a plain name must clear the flags again, as the next copy shows.
        node->setName(String("plain"));
        NodePtr unmarkedCopy(node->create(&scene, String("copy")));
        checkBelow(unmarkedCopy.get(), std::string(name) + " renamed plain, copied");
    }
}

// The path is made by the first reader: readers on several threads at once all get it, and
// one text is kept.
TEST_F(InputTest, ThreadsAskingForAFreshPathAtOnceAllGetIt) {
    for (int round = 0; round < 20; ++round) {
        NodePtr node(mat->create(&scene, ("t" + std::to_string(round)).c_str()));
        Input* member = in(node->findInputNamed(String("coat")))->findChild(String("weight"));
        const std::string expected = "t" + std::to_string(round) + ".coat.weight";
        constexpr int kThreads = 4;
        // The latch releases all four threads together, so their first reads of the fresh path
        // overlap.
        std::latch start(kThreads);
        std::vector<std::string> seen(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                // Each thread writes only its own slot, so the results need no lock.
                seen[size_t(t)] = bytesOf(member->path());
            });
        for (std::thread& thread : threads) thread.join();
        for (const std::string& text : seen) EXPECT_EQ(text, expected);
        // Two reads return the same buffer pointer, so the path text is stored once and then
        // reused.
        EXPECT_EQ(member->path().buf(), member->path().buf());  // one kept text
    }
}

TEST_F(InputTest, MetaInputsAreThoseWhosePathHoldsTheMetaMarkIgnoringCase) {
    const struct {
        const char* name;
        bool meta;
    } rows[] = {{"_meta", true}, {"_MetaData", true}, {"_META", true}, {"meta", false}, {"x_meta", false}, {"_met", false}};
    for (const auto& row : rows) {
        Input* member = createIn(coat, row.name, AttrType::Real);
        ASSERT_NE(member, nullptr) << row.name;
        EXPECT_EQ(member->isMeta(), row.meta) << row.name;
    }
    Input* object = createIn(coat, "_Meta9", AttrType::Object);
    // A member of a marked object is meta through its path even though its own name is plain.
    EXPECT_TRUE(createIn(object, "plain", AttrType::Real)->isMeta());
    EXPECT_FALSE(createIn(coat, "plain2", AttrType::Real)->isMeta());
}

TEST_F(InputTest, DestroyingAnOutputReleasesItsInputsAndTheyForgetIt) {
    Node* source = scene.define("src");
    Output* output = out(source->createOutput(String("o"), AttrType::Real));
    Input* x = mat->findInputNamed(String("x"));
    // The extra reference keeps the output alive after its node removes it, so the test can
    // inspect it.
    output->incRef();
    EXPECT_TRUE(x->attachTo(output));
    EXPECT_EQ(x->outputImpl(), output);
    EXPECT_TRUE(output->connectedTo(x));
    // Removing the output disconnects every input attached to it.
    EXPECT_TRUE(source->removeOutput(String("o")));
    EXPECT_FALSE(x->connected());
    EXPECT_EQ(output->nodeImpl(), nullptr);
    // With no node, the output's path is just its own name, without a leading dot.
    EXPECT_EQ(bytesOf(output->path()), "o");
    output->decRef();
}

}  // namespace
