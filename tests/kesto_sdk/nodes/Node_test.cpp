/*
 * Exercises the library's Node through its public calls: reference and instance counts, type
 * descriptions and type tests, copies made with create into the same scene, another scene or none,
 * input and output creation, lookup and removal, path lookups that may append array elements,
 * labels, the meta object, free callbacks, release order and link cutting. Every test runs on the
 * NodeTest fixture, whose FakeScene records scene events as strings that are compared in order.
 * ProcessLogCapture gathers the lines logged while it lives, so most tests pin down both the
 * result of a call and the exact report it makes.
 */
#include "kesto_sdk/nodes/Node.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TestText.h"
#include "kesto_sdk/nodes/InputPath.h"
#include "kesto_sdk/nodes/NodeFixtures.h"
#include "kesto_sdk/nodes/NodeTypeTests.h"
#include "kesto_sdk/attrs/Fakes.h"

namespace {

using zr::LogType;
using zr::String;
using zr::StringVector;
using zr::kesto_sdk::AttrType;
using zr::DataType;
using zr::kesto_sdk::impl::AttrValue;
using zr::kesto_sdk::impl::Input;
using zr::kesto_sdk::impl::Node;
using zr::kesto_sdk::impl::NodeProcs;
using zr::kesto_sdk::impl::Output;
using zr::kesto_sdk::interfaces::IInput;
using zr::kesto_sdk::interfaces::INode;
using zr::kesto_sdk::test::defineMat;
using zr::kesto_sdk::test::FakeScene;
using zr::kesto_sdk::test::in;
using zr::kesto_sdk::test::LiveCounts;
using zr::kesto_sdk::test::NodePtr;
using zr::kesto_sdk::test::out;
using zr::kesto_sdk::impl::splitInputPath;
using zr::kesto_sdk::impl::isOfType;
using zr::kesto_sdk::impl::isOfTypes;
using zr::test::bytesOf;
using zr::test::ProcessLogCapture;

using Lines = std::vector<std::string>;
using Events = std::vector<std::string>;

// Builds a StringVector from C strings, used for base lists and for the type lists handed to
// isTypeOf and isOfTypes.
StringVector list(std::initializer_list<const char*> items) {
    StringVector out;
    for (const char* s : items) out.push_back(String(s));
    return out;
}

// Members are destroyed in reverse order, so the scene and every node it holds are gone before
// LiveCounts makes its check.
class NodeTest : public ::testing::Test {
protected:
    LiveCounts live;  // first: checked after everything below has gone
    FakeScene scene;
};

TEST_F(NodeTest, NodesAreCountedFromConstructionToTheLastRelease) {
    // The instance count is global, so the test compares against a value read first rather than
    // against zero.
    const int64_t before = impl_nodeInstanceCount();
    Node* proto = new Node(nullptr, String("mat"), String("mat"));
    EXPECT_EQ(proto->refCount(), 1);
    EXPECT_EQ(impl_nodeInstanceCount(), before + 1);
    Node* copy = proto->create(nullptr, String("m1"));
    EXPECT_EQ(copy->refCount(), 1);
    EXPECT_EQ(impl_nodeInstanceCount(), before + 2);
    // Releasing the prototype drops the count by one only: the copy does not keep its prototype
    // alive.
    proto->decRef();
    EXPECT_EQ(impl_nodeInstanceCount(), before + 1);
    copy->decRef();
    EXPECT_EQ(impl_nodeInstanceCount(), before);
}

TEST_F(NodeTest, TypeDescriptionAndTypeTests) {
    Node* plain = scene.define("light");
    // A node without bases describes itself by its type alone; with bases the list follows in
    // brackets.
    EXPECT_EQ(bytesOf(plain->typeDesc()), "light");
    Node* node = scene.define("mat");
    node->setBases(list({"node", "Material"}));
    EXPECT_EQ(bytesOf(node->typeDesc()), "mat [node, Material]");

    struct Case {
        const char* type;
        bool expected;
    };
    // The node's own type is compared with case, while bases match in any case: "MAT" fails, but
    // "material" and "NODE" match the bases "Material" and "node".
    const Case cases[] = {{"mat", true}, {"MAT", false}, {"material", true}, {"NODE", true}, {"light", false}};
    for (const Case& c : cases) EXPECT_EQ(node->isTypeOf(String(c.type)), c.expected) << c.type;
    // A list matches when any entry matches, so "MATERIAL" carries it; an empty list matches
    // nothing.
    EXPECT_TRUE(node->isTypeOf(list({"light", "MATERIAL"})));
    EXPECT_FALSE(node->isTypeOf(list({"light", "Mat"})));
    EXPECT_FALSE(node->isTypeOf(StringVector()));
}

// The type tests that the scans of a scene make answer as the interface does, for the library's
// own nodes and for a node of another implementation.
TEST_F(NodeTest, TypeTestsWithoutCopiesAnswerAsTheInterface) {
    Node* node = scene.define("mat");
    node->setBases(list({"node", "Material"}));
    // A node of the fakes library, so the free helpers are checked against an INode that is not a
    // Node.
    zr::kesto_sdk::fakes::Owned<zr::kesto_sdk::fakes::NamedNode> foreign(String("f1"), 0, list({"mat"}));
    INode* const nodes[] = {node, foreign.get()};
    const char* const types[] = {"mat", "MAT", "material", "NODE", "light", ""};
    for (INode* n : nodes) {
        for (const char* type : types) {
            SCOPED_TRACE(std::string(n == node ? "own node, " : "other node, ") + type);
            // Each helper must give the same answer as the interface call for every type in the
            // list, on both nodes.
            EXPECT_EQ(isOfType(n, String(type)), n->isTypeOf(String(type)));
            EXPECT_EQ(isOfTypes(n, list({"light", type})), n->isTypeOf(list({"light", type})));
        }
        EXPECT_EQ(isOfTypes(n, StringVector()), n->isTypeOf(StringVector()));
    }
    EXPECT_TRUE(isOfType(node, String("Material")));
    EXPECT_FALSE(isOfTypes(node, list({"light", "Mat"})));
}

TEST_F(NodeTest, CreateCopiesInputsOutputsAndDescriptionsUnderTheNewName) {
    Node* mat = defineMat(scene);
    mat->setBases(list({"material"}));
    mat->setLabelText(String(), String("Material"));
    mat->setIcon(String("<svg/>"));
    Node* tex = scene.define("tex");
    // A node reference and a second layers element are set on the prototype so the copy has both
    // to carry over.
    in(mat->findInputNamed(String("ref")))->storeValue(AttrValue(static_cast<INode*>(tex)));
    in(mat->findInputNamed(String("layers")))->appendElement();
    // Cleared so that the check below sees only what the copy itself raises.
    scene.events.clear();

    Node* copy = scene.create(mat, "m1");
    EXPECT_TRUE(scene.events.empty());  // a copy raises no event
    EXPECT_EQ(bytesOf(copy->type()), "mat");
    EXPECT_TRUE(copy->isTypeOf(String("material")));
    EXPECT_EQ(bytesOf(copy->label(String("en"))), "Material");
    EXPECT_EQ(bytesOf(copy->icon()), "<svg/>");
    ASSERT_EQ(copy->inputCount(), mat->inputCount());
    for (uint64_t i = 0; i < mat->inputCount(); ++i) {
        Input* a = mat->inputAt(i);
        Input* b = copy->inputAt(i);
        EXPECT_NE(a, b);
        EXPECT_EQ(bytesOf(b->name()), bytesOf(a->name()));
        EXPECT_EQ(b->attrInfo(), a->attrInfo());
        // Every copied input belongs to the copy, not to the prototype.
        EXPECT_EQ(b->nodeImpl(), copy);
    }
    Input* layers = copy->findInputNamed(String("layers"));
    ASSERT_EQ(layers->inputCount(), 2u);
    // Paths are built from the copy's name, down through list elements to their members.
    EXPECT_EQ(bytesOf(layers->child(1)->findChild(String("weight"))->path()), "m1.layers[1].weight");
    EXPECT_EQ(layers->child(1)->parentImpl(), layers);
    EXPECT_EQ(layers->child(1)->findChild(String("weight"))->nodeImpl(), copy);
    EXPECT_EQ(copy->findInputNamed(String("ref"))->valueRef().node(), tex);  // same scene: same node
    ASSERT_EQ(copy->outputCount(), 1u);
    EXPECT_EQ(bytesOf(copy->outputAt(0)->path()), "m1.out");
    EXPECT_FALSE(copy->eventsOff());
}

TEST_F(NodeTest, ListsOfACopyGrowAndShrinkAndWhatIsHeldOutlivesTheNode) {
    // A copy's inputs, lists, outputs and the node itself share storage made with the node:
    // appends past the first list storage, removals from the front and back, and handles kept
    // after the node's release all behave as for storage of their own.
    struct Row {
        const char* name;
        int appends;
        std::vector<int> removals;  // element indices, in turn
    };
    // Each row is a series of appends and then removals run on a fresh copy, whose layers list
    // starts with two elements.
    const Row rows[] = {
        {"as made", 0, {}},
        {"emptied", 0, {1, 0}},
        {"one more", 1, {}},
        {"past the first storage", 40, {}},
        {"grown, then cut from the front", 40, {0, 0, 5}},
        {"grown, then emptied", 3, {4, 3, 2, 1, 0}},
    };
    Node* mat = defineMat(scene);
    in(mat->findInputNamed(String("layers")))->appendElement();
    for (const Row& row : rows) {
        // A new copy per row, released at the reset below so that handles outlive it.
        NodePtr copy(mat->create(&scene, String("m1")));
        Input* layers = copy->findInputNamed(String("layers"));
        for (int i = 0; i < row.appends; ++i) ASSERT_NE(layers->appendElement(), nullptr) << row.name;
        for (int at : row.removals) ASSERT_TRUE(layers->removeInput(uint64_t(at))) << row.name << " " << at;
        // For example "grown, then cut from the front" leaves 2 + 40 - 3 = 39 elements, and
        // "grown, then emptied" leaves 2 + 3 - 5 = 0.
        const uint64_t count = 2 + uint64_t(row.appends) - row.removals.size();
        ASSERT_EQ(layers->inputCount(), count) << row.name;
        for (uint64_t i = 0; i < count; ++i) {
            Input* weight = layers->child(i)->findChild(String("weight"));
            ASSERT_NE(weight, nullptr) << row.name << " " << i;
            // After removals from the front, paths must use the new positions, not the old ones.
            EXPECT_EQ(bytesOf(weight->path()), "m1.layers[" + std::to_string(i) + "].weight") << row.name;
            EXPECT_EQ(weight->nodeImpl(), copy.get()) << row.name;
        }
        // Held past the node: an output, an input and an element keep answering.
        Output* held = copy->outputAt(0);
        Input* x = copy->findInputNamed(String("x"));
        // With no element left there is nothing to hold.
        Input* element = count ? layers->child(count - 1) : nullptr;
        // The extra references keep these handles valid after the node is released.
        held->incRef();
        x->incRef();
        if (element) element->incRef();
        copy.reset();
        EXPECT_EQ(bytesOf(held->path()), "m1.out") << row.name;
        // A held input loses its node but still answers with the path it had.
        EXPECT_EQ(x->nodeImpl(), nullptr) << row.name;
        EXPECT_EQ(bytesOf(x->path()), "m1.x") << row.name;
        if (element) {
            EXPECT_EQ(bytesOf(element->path()), "m1.layers[" + std::to_string(count - 1) + "]") << row.name;
            // A held element still has its two members.
            EXPECT_EQ(element->inputCount(), 2u) << row.name;
            element->decRef();
        }
        x->decRef();
        held->decRef();
    }
}

// One source node is copied three times: into its own scene, into a scene that has a node of the
// same name, and into a scene that lacks one.
TEST_F(NodeTest, CreateIntoAnotherSceneRepointsReferencesAndConnections) {
    Node* mat = defineMat(scene);
    Node* tex = scene.define("tex");
    Output* texOut = out(tex->createOutput(String("out"), AttrType::Real));
    Node* source = scene.create(mat, "m1");
    in(source->findInputNamed(String("ref")))->storeValue(AttrValue(static_cast<INode*>(tex)));
    source->findInputNamed(String("x"))->attachTo(texOut);

    // Same scene: the same node and the same output.
    Node* sibling = scene.create(source, "m2");
    EXPECT_EQ(sibling->findInputNamed(String("ref"))->valueRef().node(), tex);
    EXPECT_EQ(sibling->findInputNamed(String("x"))->outputImpl(), texOut);
    // Both m1.x and the copy m2.x are now attached to the same output.
    EXPECT_EQ(texOut->inputCount(), 2u);

    // Another scene: the same-named node and output there.
    FakeScene other;
    // The other scene gets its own node named "tex", with an output named "out", for the moved
    // copy to find by name.
    Node* otherTex = other.keep(tex->create(&other, String("tex")));
    Node* moved = other.create(source, "m1");
    // References and connections are matched by node name, and the output by its name, in the
    // target scene.
    EXPECT_EQ(moved->findInputNamed(String("ref"))->valueRef().node(), otherTex);
    EXPECT_EQ(moved->findInputNamed(String("x"))->outputImpl(), otherTex->findOutputNamed(String("out")));
    EXPECT_EQ(tex->refCount(), 3);  // the scene, "ref" of m1 and of m2

    // Another scene without that node: reported, and nothing is kept from the first scene.
    FakeScene empty;
    ProcessLogCapture log;
    // The empty scene has no "tex", so both the reference and the connection are dropped.
    Node* lost = empty.create(source, "m1");
    EXPECT_EQ(lost->findInputNamed(String("ref"))->valueRef().node(), nullptr);
    EXPECT_FALSE(lost->findInputNamed(String("x"))->connected());
    // Once for the reference and once for the connection; the log drops the repeated line.
    EXPECT_EQ(log.texts(), Lines{"Failed to find node 'tex' in cloned scene."});
}

// Node references stored in members of an object input and of a list element are repointed too,
// not just those on top-level inputs.
TEST_F(NodeTest, ReferencesBelowTheTopInputsAreRepointedInAnotherScene) {
    Node* mat = defineMat(scene);
    Node* tex = scene.define("tex");
    Node* source = scene.create(mat, "m1");
    Input* coat = source->findInputNamed(String("coat"));
    in(coat->createInput(String("map"), AttrType::Node))->storeValue(AttrValue(static_cast<INode*>(tex)));
    Input* layer = source->findInputNamed(String("layers"))->child(0);
    // The map is added under the first layers element, one level below the node.
    in(layer->createInput(String("map"), AttrType::Node))->storeValue(AttrValue(static_cast<INode*>(tex)));

    FakeScene other;
    Node* otherTex = other.keep(tex->create(&other, String("tex")));
    Node* moved = other.create(source, "m1");
    EXPECT_EQ(moved->findInputNamed(String("coat"))->findChild(String("map"))->valueRef().node(), otherTex);
    EXPECT_EQ(moved->findInputNamed(String("layers"))->child(0)->findChild(String("map"))->valueRef().node(), otherTex);
    EXPECT_EQ(moved->findInputNamed(String("ref"))->valueRef().node(), nullptr);  // none held
    // In the same scene the references stay.
    Node* sibling = scene.create(source, "m2");
    EXPECT_EQ(sibling->findInputNamed(String("coat"))->findChild(String("map"))->valueRef().node(), tex);
}

// A clone takes its own count on the referenced node as soon as it is made, so releasing it
// unfinished gives that count back and leaves tex as before.
TEST_F(NodeTest, AClonedNodeReferenceHoldsItsOwnReferenceFromTheStart) {
    Node* mat = defineMat(scene);
    Node* tex = scene.define("tex");
    Input* ref = mat->findInputNamed(String("ref"));
    ref->storeValue(AttrValue(static_cast<INode*>(tex)));
    const int32_t held = tex->refCount();
    Input* copy = Input::clone(ref, nullptr, nullptr);  // released before it is completed
    EXPECT_EQ(tex->refCount(), held + 1);
    copy->decRef();
    EXPECT_EQ(tex->refCount(), held);
}

// A node named "__take_ownership__" with an enabled input set true sits in the scene; the copy
// must still duplicate the buffer rather than take it from the source.
TEST_F(NodeTest, SceneContentNeverTurnsACopyOfDataIntoAMove) {
    Node* owner = scene.keep(new Node(&scene, String("switch"), String("__take_ownership__")));
    in(owner->createInput(String("enabled"), AttrType::Bool))->storeValue(AttrValue(true));
    Node* mat = defineMat(scene);
    Input* points = in(mat->createInput(String("points"), AttrType::Buffer));
    // A three-float buffer whose last value, 3, is checked on both sides after the copy.
    float data[3] = {1, 2, 3};
    zr::BufRef view;
    view.ptr = data;
    view.type = DataType::Float;
    view.count = 3;
    AttrValue stored(AttrType::Buffer);
    stored.setBuffer(view);
    points->storeValue(std::move(stored));

    Node* copy = scene.create(mat, "m1");
    const AttrValue::Buffer source = points->valueRef().buffer();
    const AttrValue::Buffer copied = copy->findInputNamed(String("points"))->valueRef().buffer();
    ASSERT_EQ(source.count, 3u);
    ASSERT_EQ(copied.count, 3u);
    // Different data pointers with equal contents show the buffer was duplicated.
    EXPECT_NE(source.data, copied.data);
    EXPECT_EQ(static_cast<const float*>(source.data)[2], 3.0f);
    EXPECT_EQ(static_cast<const float*>(copied.data)[2], 3.0f);
}

// A copy with no scene cannot resolve node references: the reference is cleared and the log names
// the new node, 'm9', not the source.
TEST_F(NodeTest, CreateWithoutASceneReportsItForLinksToSceneNodes) {
    Node* mat = defineMat(scene);
    Node* tex = scene.define("tex");
    Node* source = scene.create(mat, "m1");
    in(source->findInputNamed(String("ref")))->storeValue(AttrValue(static_cast<INode*>(tex)));
    ProcessLogCapture log;
    NodePtr loose(source->create(nullptr, String("m9")));
    EXPECT_EQ(loose->findInputNamed(String("ref"))->valueRef().node(), nullptr);
    EXPECT_EQ(log.texts(), Lines{"Trying to clone node 'm9' which has no scene."});
    EXPECT_EQ(loose->scene(false), nullptr);
}

// Events-off carries over to a copy; changes then raise no event but still mark the node dirty.
TEST_F(NodeTest, ACopyOfANodeWithEventsOffKeepsThemOff) {
    Node* mat = defineMat(scene);
    mat->setEventsOff(true);
    Node* copy = scene.create(mat, "m1");
    EXPECT_TRUE(copy->eventsOff());
    scene.events.clear();
    copy->createInput(String("y"), AttrType::Real);
    EXPECT_TRUE(scene.events.empty());
    EXPECT_TRUE(copy->dirtyFlag());
}

TEST_F(NodeTest, CreatingInputsChecksNamesAndNeverMakesADuplicate) {
    Node* node = scene.define("mat");
    struct Case {
        const char* name;
        AttrType type;
        const char* log;
    };
    // Names that start with a digit, and empty names, are refused with a log. A repeat of the same
    // name and type returns the existing input silently, and a different type under a name that
    // differs only by case is logged but still answers the existing input.
    const Case cases[] = {
        {"1a", AttrType::Real, "Cannot create illegally-named Input '1a' on node mat."},
        {"", AttrType::Real, "Cannot create illegally-named Input '' on node mat."},
        {"x", AttrType::Real, nullptr},
        {"x", AttrType::Real, nullptr},
        {"X", AttrType::Int, "Cannot re-create Real input mat.x as Int."},
        {"x", AttrType::Buffer, "Cannot re-create Real input mat.x as Null[]."},
    };
    for (const Case& c : cases) {
        ProcessLogCapture log;
        IInput* made = node->createInput(String(c.name), c.type);
        // Only the two refused names give null; every other case returns an input.
        EXPECT_EQ(made != nullptr, std::string(c.name) != "1a" && *c.name) << c.name;
        EXPECT_EQ(log.texts(), c.log ? Lines{c.log} : Lines{}) << c.name;
    }
    // All the successful cases resolve to the single input x, which raised one added event.
    EXPECT_EQ(node->inputCount(), 1u);
    EXPECT_EQ(scene.events, Events{"added mat.x"});

    ProcessLogCapture log;
    // An array under an existing scalar name is refused with a log and answers the existing input.
    EXPECT_EQ(node->createArray(String("x"), AttrType::Real), node->findInputNamed(String("x")));
    EXPECT_EQ(log.texts(), Lines{"Cannot re-create Real input mat.x as Real[]."});
}

TEST_F(NodeTest, InputLookupsReportWhatIsMissing) {
    Node* node = scene.define("mat");
    node->createInput(String("x"), AttrType::Real);
    ProcessLogCapture log;
    // Lookups by name ignore case and, when they succeed, log nothing.
    EXPECT_EQ(node->input(String("X")), node->findInputNamed(String("x")));
    EXPECT_TRUE(node->hasInput(String("x"), AttrType::Real));
    EXPECT_FALSE(node->hasInput(String("x"), AttrType::Int));
    // A Null type check passes for the Real input x, while a check for Int fails.
    EXPECT_TRUE(node->hasInput(uint64_t(0), AttrType::Null));
    EXPECT_FALSE(node->hasInput(uint64_t(1), AttrType::Null));
    EXPECT_TRUE(log.texts().empty());

    // A missing name is logged, yet an input of type Null is made and added: the index report
    // below counts 2 inputs, x and foo.
    IInput* adhoc = node->input(String("foo"));
    ASSERT_NE(adhoc, nullptr);
    EXPECT_EQ(adhoc->type(), AttrType::Null);
    EXPECT_EQ(node->input(uint64_t(5)), nullptr);
    EXPECT_EQ(log.texts(), (Lines{"Input 'foo' not found in 'mat' node 'mat'.",
                                  "Input index 5 out of range (2) for 'mat' node 'mat'."}));
}

// Three hundred inputs, with lookups in another case, check name lookup across removals and later
// appends.
TEST_F(NodeTest, ManyInputsAreFoundByNameIgnoringCaseThroughChanges) {
    Node* node = scene.define("big");
    for (int i = 0; i < 300; ++i) node->createInput(String::format("in%d", i), AttrType::Real);
    for (int i = 0; i < 300; i += 7) EXPECT_EQ(node->findInputNamed(String::format("IN%d", i)), node->inputAt(uint64_t(i)));
    EXPECT_TRUE(node->removeInput(String("in0")));
    EXPECT_EQ(node->findInputNamed(String("in0")), nullptr);
    // Removing in0 shifts the rest down by one, so in299 now sits at 298.
    EXPECT_EQ(node->findInputNamed(String("In299"))->index(), 298u);
    node->createInput(String("late"), AttrType::Real);
    // The new input takes the last slot, 299, and can be found by name.
    EXPECT_EQ(node->findInputNamed(String("LATE")), node->inputAt(299));
    EXPECT_TRUE(node->hasInput(String("in150"), AttrType::Real));
    EXPECT_FALSE(node->hasInput(String("in300"), AttrType::Null));
}

TEST_F(NodeTest, RemovingInputsReportsThemAndEmptyListsAnswerAsTheyShould) {
    Node* node = scene.define("mat");
    // With no inputs, removing the last one fails while clearing reports success.
    EXPECT_FALSE(node->removeLastInput());
    EXPECT_TRUE(node->clearInputs());
    node->createInput(String("a"), AttrType::Real);
    node->createInput(String("b"), AttrType::Real);
    node->createInput(String("c"), AttrType::Real);
    scene.events.clear();
    EXPECT_TRUE(node->removeInput(String("B")));
    EXPECT_EQ(node->findInputNamed(String("c"))->index(), 1u);
    EXPECT_TRUE(node->clearInputs());
    // The named removal comes first; clearing then reports the rest in index order, a before c.
    EXPECT_EQ(scene.events, (Events{"removed mat.b", "removed mat.a", "removed mat.c"}));

    ProcessLogCapture log;
    EXPECT_FALSE(node->removeInput(String("b")));
    EXPECT_FALSE(node->removeInput(uint64_t(0)));
    EXPECT_EQ(log.texts(), (Lines{"Input 'b' not found in 'mat' node 'mat'.",
                                  "Input index 0 out of range (0) for 'mat' node 'mat'."}));
}

// Output creation refuses Node type, matches names in any case, and answers the existing output
// when a name is reused with another type.
TEST_F(NodeTest, OutputsRefuseTypesTheyCannotCarryAndReportWhatIsMissing) {
    Node* node = scene.define("tex");
    ProcessLogCapture log;
    EXPECT_EQ(node->createOutput(String("o"), AttrType::Node), nullptr);
    Output* rgba = out(node->createOutput(String("o"), AttrType::Rgba));
    EXPECT_EQ(node->createOutput(String("O"), AttrType::Real), rgba);
    Output* buffer = out(node->createBufferOutput(String("pts"), DataType::Vec3f));
    ASSERT_NE(buffer, nullptr);
    EXPECT_TRUE(buffer->isBuffer(DataType::Vec3f));
    EXPECT_EQ(bytesOf(buffer->typeString()), "Vec3f[]");
    EXPECT_EQ(node->createBufferOutput(String("pts"), DataType::Float), buffer);
    EXPECT_EQ(node->output(String("missing")), nullptr);
    // With two outputs, index 2 is out of range.
    EXPECT_EQ(node->output(uint64_t(2)), nullptr);
    EXPECT_EQ(buffer->index(), 1u);
    EXPECT_EQ(log.texts(), (Lines{"Cannot create output o 'Node' (type not supported for output).",
                                  "Cannot re-create Rgba output tex.o as Real.",
                                  "Cannot re-create Vec3f[] output tex.pts as Float[].",
                                  "Output 'missing' not found in 'tex' node 'tex'.",
                                  "Output index 2 out of range (2) for 'tex' node 'tex'."}));
    log.clear();
    scene.events.clear();
    EXPECT_TRUE(node->removeLastOutput());
    EXPECT_TRUE(node->clearOutputs());
    EXPECT_FALSE(node->removeLastOutput());
    // One dirty event for each of the two calls that removed an output; the failing call raises
    // none.
    EXPECT_EQ(scene.events, (Events{"dirty", "dirty"}));
}

TEST_F(NodeTest, FindInputFollowsPathsWithOrWithoutTheNodeName) {
    Node* mat = defineMat(scene);
    Input* layers = mat->findInputNamed(String("layers"));
    layers->appendElement();
    struct Case {
        const char* path;
        const char* found;  // the path of the input found, or null
    };
    // The node name prefix is optional and any case is accepted. A dot before a bracket, an index
    // on an object input, an index past the end, an empty path and a name with nothing after it
    // all fail, and findInput never appends to reach an index.
    const Case cases[] = {
        {"x", "mat.x"},
        {"mat.x", "mat.x"},
        {"MAT.X", "mat.x"},
        {"coat.weight", "mat.coat.weight"},
        {"layers[1]", "mat.layers[1]"},
        {"mat.layers[1].WEIGHT", "mat.layers[1].weight"},
        {"layers.[1]", nullptr},
        {"coat[0]", nullptr},
        {"layers[2]", nullptr},
        {"nothing", nullptr},
        {"", nullptr},
        {"mat.", nullptr},
    };
    ProcessLogCapture log;
    for (const Case& c : cases) {
        IInput* found = mat->findInput(String(c.path));
        if (!c.found) {
            EXPECT_EQ(found, nullptr) << c.path;
            continue;
        }
        ASSERT_NE(found, nullptr) << c.path;
        EXPECT_EQ(bytesOf(found->path()), c.found) << c.path;
    }
    EXPECT_EQ(mat->findOutput(String("out")), mat->findOutputNamed(String("out")));
    // Output lookup by path is exact about case, unlike input lookup.
    EXPECT_EQ(mat->findOutput(String("OUT")), nullptr);
    EXPECT_TRUE(log.texts().empty());
}

// findInputByPath appends elements to reach an index, but refuses an index beyond a bound and then
// appends nothing.
TEST_F(NodeTest, PathLookupAppendsElementsUpToTheIndexWithinABound) {
    Node* mat = defineMat(scene);
    Input* layers = mat->findInputNamed(String("layers"));
    layers->appendElement();
    ASSERT_EQ(layers->inputCount(), 2u);
    scene.events.clear();
    auto find = [mat](const char* path) { return mat->findInputByPath(splitInputPath(String(path))); };

    // "[*]" appends one element at the end: index 2 of a two-element list.
    Input* appended = find("mat.layers[*]");
    ASSERT_NE(appended, nullptr);
    EXPECT_EQ(bytesOf(appended->path()), "mat.layers[2]");
    EXPECT_EQ(scene.events, Events{"added mat.layers[2]"});

    // Reaching index 5 adds elements 3, 4 and 5, so the count goes from 3 to 6.
    Input* member = find("Mat.layers[5].weight");
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(bytesOf(member->path()), "mat.layers[5].weight");
    EXPECT_EQ(layers->inputCount(), 6u);

    ProcessLogCapture log;
    EXPECT_EQ(find("mat.layers[100000000]"), nullptr);
    EXPECT_EQ(log.texts(), Lines{"Index 100000000 out of range for Array 'layers' (count=6)."});
    EXPECT_EQ(layers->inputCount(), 6u);  // nothing appended

    // The bound holds for a whole lookup: after "[*]" appended one, the next index may add one
    // element fewer.
    Input* nested = in(mat->createArray(String("nested"), AttrType::Array));
    log.clear();
    // The element added by "[*]" stays although the whole lookup fails, which the count of one
    // below shows.
    EXPECT_EQ(find("mat.nested[*][65535]"), nullptr);
    ASSERT_EQ(nested->inputCount(), 1u);
    EXPECT_EQ(nested->child(0)->inputCount(), 0u);
    EXPECT_EQ(log.texts(), Lines{"Index 65535 out of range for Array '[0]' (count=0)."});

    EXPECT_EQ(find("other.x"), nullptr);
    // x is not an array, so it cannot be indexed.
    EXPECT_EQ(find("mat.x[0]"), nullptr);
    EXPECT_EQ(find("mat.coat.weight"), in(mat->findInputNamed(String("coat")))->findChild(String("weight")));
    // A node name alone names no input.
    EXPECT_EQ(find("mat"), nullptr);
    // Without the node's name in front, as the scene hands the elements over.
    EXPECT_EQ(mat->findInputBelow(splitInputPath(String("coat.weight")), 0),
              in(mat->findInputNamed(String("coat")))->findChild(String("weight")));
    // findInputBelow takes elements with no node name in front; an empty path gives null.
    EXPECT_EQ(mat->findInputBelow(splitInputPath(String()), 0), nullptr);
}

TEST_F(NodeTest, ParsedPathsMayNameTheTypeOrABaseForTheNode) {
    Node* mat = defineMat(scene);
    mat->setBases(list({"material"}));
    Node* node = scene.create(mat, "m1");
    Input* weight = in(node->findInputNamed(String("coat")))->findChild(String("weight"));
    struct Case {
        const char* path;
        bool found;
    };
    // The first element may be the node's name, its type, a base in any case, or absent; "MAT"
    // fails because the type is matched with case.
    const Case cases[] = {{"m1.coat.weight", true}, {"mat.coat.weight", true}, {"MATERIAL.coat.weight", true},
                          {"coat.weight", true},    {"MAT.coat.weight", false}, {"", false}};
    for (const Case& c : cases) EXPECT_EQ(node->parseInputPath(String(c.path)), c.found ? weight : nullptr) << c.path;

    Input* layers = node->findInputNamed(String("layers"));
    layers->appendElement();
    ASSERT_EQ(layers->inputCount(), 2u);
    // Parsing also appends: reaching index 4 of a two-element list makes the count 5.
    IInput* fourth = node->parseInputPath(String("mat.layers[4]"));
    ASSERT_NE(fourth, nullptr);
    EXPECT_EQ(bytesOf(fourth->path()), "m1.layers[4]");
    EXPECT_EQ(layers->inputCount(), 5u);
    EXPECT_EQ(bytesOf(node->parseInputPath(String("layers[*]"))->path()), "m1.layers[5]");
}

TEST_F(NodeTest, LabelsHelpAndDisplayNames) {
    Node* node = scene.define("mat");
    Node* copy = scene.create(node, "woodFloor");
    // With no label text set, the label is the node name, "woodFloor", title-cased into "Wood
    // Floor".
    EXPECT_EQ(bytesOf(copy->label(String("en"))), "Wood Floor");  // the display name, title-cased
    EXPECT_EQ(bytesOf(copy->help(String("en"))), "");

    Input* name = in(copy->createInput(String("name"), AttrType::String));
    // A name of only spaces is ignored and the display name falls back to the node name; otherwise
    // the value is trimmed.
    name->storeValue(AttrValue(String("   ")));
    EXPECT_EQ(bytesOf(copy->displayName()), "woodFloor");
    name->storeValue(AttrValue(String("  Oak  ")));
    EXPECT_EQ(bytesOf(copy->displayName()), "Oak");

    // The label text "floorMaterial" is shown title-cased as "Floor Material".
    node->setLabelText(String("auto"), String("floorMaterial"));
    node->setHelpText(String(), String("A floor."));
    EXPECT_EQ(bytesOf(node->label(String("en"))), "Floor Material");
    EXPECT_EQ(bytesOf(node->help(String("en"))), "A floor.");
    EXPECT_EQ(bytesOf(copy->label(String("en"))), "Oak");  // the copy keeps the texts it was made with

    ProcessLogCapture log;
    // The prototype has no name input, so setting a display name fails and logs the missing input.
    EXPECT_FALSE(node->setDisplayName(String("x")));
    EXPECT_EQ(log.texts(), Lines{"Input 'name' not found in 'mat' node 'mat'."});
}

// metaInput only looks the object up; metaObject makes it on first call, and it then counts as one
// of the node's inputs.
TEST_F(NodeTest, TheMetaObjectIsMadeOnceAndFoundWithoutMaking) {
    Node* node = scene.define("mat");
    EXPECT_EQ(node->metaInput(), nullptr);
    Input* meta = node->metaObject();
    ASSERT_NE(meta, nullptr);
    EXPECT_TRUE(meta->isObject());
    EXPECT_EQ(node->meta(), meta);
    EXPECT_EQ(node->metaInput(), meta);
    EXPECT_EQ(node->inputCount(), 1u);
}

// A free callback that reports success but leaves the user data slot non-null.
bool freeLeavingData(INode*, void** data) {
    *data = reinterpret_cast<void*>(0x1);  // "forgets" to release it
    return true;
}

// A free callback that frees the slot's memory and clears it.
bool freeReleasingData(INode*, void** data) {
    std::free(*data);
    *data = nullptr;
    return true;
}

// Only the node whose slot is still set after its free callback is logged, as an error; the tidy
// node logs nothing.
TEST_F(NodeTest, AFreeCallbackThatLeavesUserDataIsReportedOnce) {
    ProcessLogCapture log;
    {
        NodePtr node(new Node(nullptr, String("mat"), String("leaky")));
        NodeProcs procs;
        procs.free = &freeLeavingData;
        node->setProcs(procs);
    }
    {
        NodePtr node(new Node(nullptr, String("mat"), String("tidy")));
        NodeProcs procs;
        procs.free = &freeReleasingData;
        node->setProcs(procs);
        *node->userDataSlot() = std::malloc(8);
    }
    EXPECT_EQ(log.texts(), Lines{"MEMORY LEAK: user data not freed for node 'leaky'."});
    EXPECT_EQ(log.messages()[0].first, LogType::Error);
}

// Bit 0 of order makes the inputs be held by handles, bit 1 releases the upstream node first; all
// four combinations must release cleanly, which LiveCounts checks at teardown.
TEST_F(NodeTest, NodesAndTheirConnectedInputsGoInAnyOrder) {
    Node* mat = defineMat(scene);
    // Orders: the upstream node first or last; inputs held by handles or not.
    for (int order = 0; order < 4; ++order) {
        NodePtr up(scene.define("tex")->create(&scene, String("up")));
        Output* output = out(up->createOutput(String("o"), AttrType::Real));
        NodePtr down(mat->create(&scene, String("down")));
        Input* x = down->findInputNamed(String("x"));
        Input* weight = in(down->findInputNamed(String("layers")))->child(0)->findChild(String("weight"));
        x->attachTo(output);
        weight->attachTo(output);
        if (order & 1) {
            x->incRef();
            weight->incRef();
        }
        if (order & 2) {
            up.reset();
            down.reset();
        } else {
            down.reset();
            up.reset();
        }
        if (order & 1) {
            // Inputs held past their node report no node, and can still be disconnected and
            // released.
            EXPECT_EQ(x->nodeImpl(), nullptr);
            EXPECT_EQ(weight->nodeImpl(), nullptr);
            x->disconnect();
            weight->disconnect();
            x->decRef();
            weight->decRef();
        }
    }
}

// Removing an output that a handle still holds detaches it from its node and from every input.
TEST_F(NodeTest, ARemovedOutputKeptByAHandleHoldsNoInputsAndNoNode) {
    Node* mat = defineMat(scene);
    Node* down = scene.create(mat, "down");
    Node* up = scene.define("tex");
    Output* output = out(up->createOutput(String("o"), AttrType::Real));
    down->findInputNamed(String("x"))->attachTo(output);
    output->incRef();
    scene.events.clear();
    EXPECT_TRUE(up->removeOutput(uint64_t(0)));
    EXPECT_EQ(output->nodeImpl(), nullptr);
    EXPECT_FALSE(output->connected());
    EXPECT_FALSE(down->findInputNamed(String("x"))->connected());
    // The dirty event for the removal comes before the disconnection report for the input.
    EXPECT_EQ(scene.events, (Events{"dirty", "disconnected down.x"}));
    ProcessLogCapture log;
    EXPECT_EQ(output->index(), 0u);
    // An orphan output logs when asked for its index and answers 0.
    EXPECT_EQ(log.texts(), Lines{"Output::index() called on orphan output 'o', returning 0."});
    output->decRef();
}

TEST_F(NodeTest, CuttingLinksDisconnectsBothWaysAndDeepCutsDropReferences) {
    Node* mat = defineMat(scene);
    Node* up = scene.define("tex");
    Output* output = out(up->createOutput(String("o"), AttrType::Real));
    Node* down = scene.create(mat, "down");
    Input* x = down->findInputNamed(String("x"));
    Input* weight = in(down->findInputNamed(String("coat")))->findChild(String("weight"));
    Input* ref = down->findInputNamed(String("ref"));
    x->attachTo(output);
    weight->attachTo(output);
    ref->storeValue(AttrValue(static_cast<INode*>(up)));
    EXPECT_EQ(down->referencedNode(String("ref")), up);

    // On the upstream node, cutting disconnects the inputs attached to its outputs, including a
    // member input.
    up->cutLinks(false);  // inputs connected to its outputs
    EXPECT_FALSE(x->connected());
    EXPECT_FALSE(weight->connected());

    x->attachTo(output);
    weight->attachTo(output);
    // Without the deep flag only top-level inputs are cut: the member coat.weight stays connected
    // and the node reference stays.
    down->cutLinks(false);  // its own inputs, not the members
    EXPECT_FALSE(x->connected());
    EXPECT_TRUE(weight->connected());
    EXPECT_EQ(down->referencedNode(String("ref")), up);

    // The deep cut reaches member inputs and also clears node references.
    down->cutLinks(true);
    EXPECT_FALSE(weight->connected());
    EXPECT_EQ(down->referencedNode(String("ref")), nullptr);

    ref->storeValue(AttrValue(static_cast<INode*>(up)));
    // Clears the references to one given node without a full cut.
    down->dropReferencesTo(up);
    EXPECT_EQ(down->referencedNode(String("ref")), nullptr);
}

TEST_F(NodeTest, TheSceneIsToldOfChangesOnlyWhileEventsAreOn) {
    Node* node = scene.define("mat");
    // Creating an input marks the node dirty even after it was set clean.
    node->setDirty(false);
    node->createInput(String("x"), AttrType::Real);
    EXPECT_TRUE(node->dirtyFlag());
    node->setDirty(true);
    // The clean call raises no event; the event list holds only the added input and the later
    // dirty.
    EXPECT_EQ(scene.events, (Events{"added mat.x", "dirty"}));
    EXPECT_EQ(node->scene(false), scene.sceneInterface());
    EXPECT_EQ(node->scene(true), scene.sceneInterface());
    node->setScene(nullptr);
    EXPECT_EQ(node->scene(false), nullptr);
    // A node without a scene cannot be converted.
    EXPECT_EQ(node->convertTo(String("other")), nullptr);
    // Puts the node back in the fixture's scene before teardown.
    node->setScene(&scene);
}

}  // namespace
