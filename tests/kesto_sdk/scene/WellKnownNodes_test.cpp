// The nodes that give a scene its shape (global, state, settings, world and what the settings
// refer to), the scene-wide values read from them, and the protection of those nodes, on scenes
// with the built-in node types, seen through the public handles.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/platform/Processors.h"
#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/scene/EulerRotation.h"
#include "kesto_sdk/scene/Scene.h"
#include "tests/core/platform/LogCapture.h"
#include "tests/kesto_sdk/BuiltInScene.h"

namespace {

namespace ks = zr::kesto_sdk;
namespace math = zr::math;
using zr::String;
using zr::StringVector;
using ks::AttrType;

// Keeps the nodes' order, because several checks below compare against ordered name lists.
std::vector<std::string> names(const ks::NodeVector& nodes) {
    std::vector<std::string> out;
    for (const ks::Node& node : nodes) out.emplace_back(node.name().buf());
    return out;
}

// A fixture over a scene that has the built-in node types, where create() comes from the base. An
// ASSERT inside a helper returns only from that helper, so the calling test carries on after a
// failed link.
class WellKnownNodesTest : public ks::test::BuiltInScene {
protected:
    // `holder[input] = target`, checked.
    static void refer(const ks::Node& holder, const char* input, const ks::Node& target) {
        ASSERT_TRUE(holder[input].setNode(target)) << holder.name().buf() << "." << input;
    }

    // Appends `target` to the node array `holder[input]`.
    static void append(const ks::Node& holder, const char* input, const ks::Node& target) {
        ASSERT_TRUE(holder[input].appendElement().setNode(target)) << holder.name().buf() << "." << input;
    }
};

TEST_F(WellKnownNodesTest, WorldCreatesTheChainOnceAndLinksIt) {
    // Passing false only searches, and the node count of zero shows that nothing was made.
    EXPECT_FALSE(scene.world(false));
    EXPECT_FALSE(scene.settings(false));
    EXPECT_EQ(scene.nodeCount(), 0u);  // asking without creating makes nothing

    // Creating the world also creates global and state and links them as global.states[0] -> state
    // and state.world -> world. A second world(true) returns the same node instead of a second
    // chain.
    ks::Node world = scene.world(true);
    ASSERT_TRUE(world);
    EXPECT_EQ(ks::test::texts(scene.nodeNames(String())), (std::vector<std::string>{"global", "state", "world"}));
    EXPECT_EQ(world.type(), "xform");
    ks::Node global = scene.global(false);
    ks::Node state = scene.state(false);
    EXPECT_EQ(global.type(), "global");
    EXPECT_EQ(state.type(), "state");
    EXPECT_EQ(global["states"][uint64_t(0)].asNode(), state);
    EXPECT_EQ(state["world"].asNode(), world);
    EXPECT_EQ(scene.world(true), world);

    // The settings join the existing state.
    ks::Node settings = scene.settings(true);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings.name(), "settings");
    EXPECT_EQ(state["settings"].asNode(), settings);
    // The four nodes are global, state, world and settings, so settings(true) reused the state
    // made by world(true).
    EXPECT_EQ(scene.nodeCount(), 4u);
    EXPECT_EQ(scene.settings(false), settings);
}

// Lookup order: a node named "global" is answered first, whatever its type; otherwise the first
// node of type global in node-list order.
TEST_F(WellKnownNodesTest, GlobalIsFoundByNameThenByType) {
    ks::Node first = create("global", "first");
    ks::Node second = create("global", "second");
    EXPECT_EQ(scene.global(false), first);  // node-list order
    ks::Node named = create("sphere", "global");
    EXPECT_EQ(scene.global(false), named);  // the name wins, whatever its type
}

// settings(true) adopts the existing node named settings because its type matches. world(true)
// finds a sphere named world and makes a new xform, which must take another name beginning with
// "world".
TEST_F(WellKnownNodesTest, CreatingReusesANamedNodeOnlyOfTheRightType) {
    ks::Node settings = create("settings", "settings");
    ks::Node notWorld = create("sphere", "world");
    EXPECT_EQ(scene.settings(true), settings);
    EXPECT_EQ(scene.nodeCount(), 4u);  // global and state joined the two nodes

    ks::Node world = scene.world(true);
    ASSERT_TRUE(world);
    EXPECT_NE(world, notWorld);
    EXPECT_EQ(world.type(), "xform");
    EXPECT_NE(world.name(), "world");
    EXPECT_EQ(world.name().left(5), "world");
}

// Writing currentState = 2 grows global.states to three elements without making a state node.
// state(true) then fills element 2 rather than element 0.
TEST_F(WellKnownNodesTest, TheCurrentStateElementAlwaysExists) {
    ks::Node global = scene.global(true);
    ASSERT_TRUE(global["currentState"].setUInt(2));
    EXPECT_FALSE(scene.state(false));
    EXPECT_EQ(global["states"].inputCount(), 3u);  // grown even without creating
    EXPECT_EQ(scene.nodeCount(), 1u);

    ks::Node state = scene.state(true);
    ASSERT_TRUE(state);
    EXPECT_EQ(global["states"][uint64_t(2)].asNode(), state);

    // An absurd index is refused where it is written; one that a text brings grows nothing and
    // opens the first state, as a file does.
    zr::test::ProcessLogCapture log;
    // 1 << 40 is 1099511627776, far beyond the 3 states. The setter refuses it, logs an error and
    // leaves currentState at 2.
    EXPECT_FALSE(global["currentState"].setUInt(uint64_t(1) << 40));
    EXPECT_EQ(log.texts(zr::LogType::Error),
              std::vector<std::string>{"Cannot select state 1099511627776: the scene has 3 states."});
    EXPECT_EQ(global["currentState"].asUInt(), 2u);
    log.clear();
    // 2199023255552 is 1 << 41. Parsed text is accepted but resets the index to 0 with a warning,
    // and it neither grows states nor logs an error.
    ASSERT_TRUE(scene.parse("global.currentState = 2199023255552u;"));
    EXPECT_EQ(global["currentState"].asUInt(), 0u);
    EXPECT_EQ(global["states"].inputCount(), 3u);
    EXPECT_EQ(log.texts(zr::LogType::Warning),
              std::vector<std::string>{
                  "Cannot select state 2199023255552: the scene has 3 states; selecting the first state."});
    EXPECT_TRUE(log.texts(zr::LogType::Error).empty());
}

// A global type without the "states" array: the state is the node named "state".
TEST(WellKnownNodesOwnTypes, WithoutAStatesArrayTheStateIsFoundByName) {
    // Bare global and state types without inputs, so the lookup cannot follow a states array and
    // falls back to the node named "state".
    ks::Scene scene;
    scene.defineNode("global");
    scene.defineNode("state");
    scene.createNode("global", "", "");
    const std::string error = "Invalid core node defs: there is no global[\"states\"] array.";

    zr::test::ProcessLogCapture log;
    EXPECT_FALSE(scene.state(false));
    EXPECT_EQ(scene.nodeCount(), 1u);
    // The creating call still succeeds, making a state node by name despite logging the error.
    ks::Node made = scene.state(true);
    ASSERT_TRUE(made);
    EXPECT_EQ(made.name(), "state");
    // Each call says so (the log folds the repeat into one line).
    EXPECT_EQ(log.texts(zr::LogType::Error), std::vector<std::string>{error});

    // A fresh capture: every lookup from here on must log nothing at all.
    zr::test::ProcessLogCapture quiet;
    EXPECT_EQ(scene.state(false), made);
    // Settings and world are missing inputs of this state type: a neutral answer, not an error.
    EXPECT_FALSE(scene.world(false));
    EXPECT_EQ(scene.colorSpace(), "sRGB");
    EXPECT_TRUE(quiet.messages().empty());
    EXPECT_EQ(made.inputCount(), 1u);  // only "name": the reads added nothing
}

// Each getter reads one settings input but answers only a node of the expected type. With a sphere
// in the slot it returns an empty handle, although the reference itself stays stored.
TEST_F(WellKnownNodesTest, SettingsGettersAnswerOnlyNodesOfTheirType) {
    ks::Node settings = scene.settings(true);
    ks::Node sphere = create("sphere", "ball");
    struct Row {
        const char* input;
        const char* type;  // a node of this type is answered
        // A pointer to a const Scene member that takes no arguments, called as
        // (scene.*row.getter)().
        ks::Node (ks::Scene::*getter)() const;
    };
    const Row rows[] = {
        {"camera", "camera", &ks::Scene::camera},
        {"environment", "skyDome", &ks::Scene::environment},  // a kind of environment
        {"sun", "sun", &ks::Scene::sun},
        {"groundPlane", "groundPlane", &ks::Scene::groundPlane},
        {"beautyPass", "beautyPass", &ks::Scene::beautyPass},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.input);
        // Before any reference is made the slot is empty and the getter answers nothing.
        EXPECT_FALSE((scene.*row.getter)());
        ks::Node node = create(row.type, "");
        refer(settings, row.input, node);
        EXPECT_EQ((scene.*row.getter)(), node);
        refer(settings, row.input, sphere);
        EXPECT_FALSE((scene.*row.getter)());
        EXPECT_EQ(settings[row.input].asNode(), sphere);  // left in place
    }
    // The materials are answered whatever their type.
    refer(settings, "defaultMaterial", sphere);
    ks::Node checker = create("checker", "checker");
    refer(settings, "overrideMaterial", checker);
    EXPECT_EQ(scene.defaultMaterial(), sphere);
    EXPECT_EQ(scene.overrideMaterial(), checker);
}

// allPasses is beautyPass followed by extraPasses in array order, with empty elements dropped.
// beautyPasses keeps only the nodes of type beautyPass from that list, here beauty and
// extraBeauty.
TEST_F(WellKnownNodesTest, PassListsPutTheBeautyPassFirst) {
    ks::Node settings = scene.settings(true);
    ks::Node beauty = create("beautyPass", "beauty");
    ks::Node extraBeauty = create("beautyPass", "extraBeauty");
    ks::Node albedo = create("albedoPass", "albedo");
    EXPECT_TRUE(scene.allPasses().empty());

    append(settings, "extraPasses", albedo);
    append(settings, "extraPasses", extraBeauty);
    settings["extraPasses"].appendElement();  // an empty element is skipped
    refer(settings, "beautyPass", beauty);
    EXPECT_EQ(names(scene.extraPasses()), (std::vector<std::string>{"albedo", "extraBeauty"}));
    EXPECT_EQ(names(scene.allPasses()), (std::vector<std::string>{"beauty", "albedo", "extraBeauty"}));
    EXPECT_EQ(names(scene.beautyPasses()), (std::vector<std::string>{"beauty", "extraBeauty"}));

    // Already among the extra passes, the beauty pass keeps its place.
    refer(settings, "beautyPass", extraBeauty);
    // Nothing is prepended now, and beauty is gone because neither input refers to it any more.
    EXPECT_EQ(names(scene.allPasses()), (std::vector<std::string>{"albedo", "extraBeauty"}));
    EXPECT_EQ(names(scene.beautyPasses()), (std::vector<std::string>{"extraBeauty"}));
}

// solarContext starts from the settings' environment and follows each imageDome's
// overrides.illumination. It answers only when the chain ends at a skyDome, and a sun set in the
// settings is answered ahead of the sky.
TEST_F(WellKnownNodesTest, SolarContextFollowsImageDomesToTheSky) {
    ks::Node settings = scene.settings(true);
    EXPECT_FALSE(scene.solarContext());
    ks::Node outer = create("imageDome", "outer");
    ks::Node inner = create("imageDome", "inner");
    ks::Node sky = create("skyDome", "sky");
    refer(settings, "environment", outer);
    ASSERT_TRUE(outer["overrides"]["illumination"].setNode(inner));
    EXPECT_FALSE(scene.solarContext());  // the chain ends without a sky
    ASSERT_TRUE(inner["overrides"]["illumination"].setNode(sky));
    EXPECT_EQ(scene.solarContext(), sky);

    ks::Node sun = create("sun", "sun");
    refer(settings, "sun", sun);
    EXPECT_EQ(scene.solarContext(), sun);
}

// Without settings or a world, the scene-wide getters give sRGB, OCIO, the identity matrix and the
// thread count for 0. The node count of zero shows that reading them created nothing.
TEST_F(WellKnownNodesTest, SceneWideValuesHaveNeutralAnswersWithoutTheirNodes) {
    EXPECT_EQ(scene.colorSpace(), "sRGB");
    EXPECT_EQ(scene.ocioConfig(), "OCIO");
    EXPECT_EQ(scene.axisSystem(), math::Mat4::identity());
    EXPECT_EQ(scene.numThreads(false), ks::Scene::computeNumThreads(0));
    EXPECT_EQ(scene.nodeCount(), 0u);

    ks::Node settings = scene.settings(true);
    // An empty colorSpace is returned as empty, not replaced by the sRGB default.
    ASSERT_TRUE(settings["colorSpace"].setString(""));
    ASSERT_TRUE(settings["ocioConfig"].setString("studio.ocio"));
    EXPECT_EQ(scene.colorSpace(), "");  // the settings' own answer, empty or not
    EXPECT_EQ(scene.ocioConfig(), "studio.ocio");

    // numThreads(false) reads threads through computeNumThreads, so -2 leaves two processors free.
    // numThreads(true) reads iprThreads, which yields 3 here.
    ASSERT_TRUE(settings["threads"].setInt(-2));
    ASSERT_TRUE(settings["iprThreads"].setInt(3));
    EXPECT_EQ(scene.numThreads(false), ks::Scene::computeNumThreads(-2));
    EXPECT_EQ(scene.numThreads(true), 3u);

    // The axis system is the world's first step; scale() its three scale factors.
    ks::Node world = scene.world(true);
    // zUp scales by 2 and turns Y onto Z: row 1 becomes (0,0,2) and row 2 (0,-2,0). Every row and
    // every column has length 2, so each scale factor is 2.
    math::Mat4 zUp = math::Mat4::identity();
    zUp[0][0] = 2.0;
    zUp[1][1] = 0.0;
    zUp[1][2] = 2.0;
    zUp[2][1] = -2.0;
    zUp[2][2] = 0.0;
    // The world's steps array must already hold a first element, since element 0 is written
    // directly.
    ASSERT_GT(world["steps"].inputCount(), 0u);
    ASSERT_TRUE(world["steps"][uint64_t(0)]["xform"].setMat4(zUp));
    EXPECT_EQ(scene.axisSystem(), zUp);
    const math::Vec3 scale = scene.scale();
    EXPECT_DOUBLE_EQ(scale.x, 2.0);
    EXPECT_DOUBLE_EQ(scale.y, 2.0);
    EXPECT_DOUBLE_EQ(scale.z, 2.0);
}

// computeNumThreads takes 0 as all n logical processors and uses a positive count as given, even
// above n. A negative count leaves that many free (n + requested); exactly 0 stays 0, while a
// result below 0 becomes 1, INT64_MIN included.
TEST(ComputeNumThreads, RequestedCountsAgainstTheMachine) {
    const int64_t n = zr::os::numLogicalProcessors(-1);
    ASSERT_GT(n, 0);
    const struct {
        int64_t requested;
        uint64_t expected;
    } rows[] = {
        {0, uint64_t(n)}, {1000, 1000}, {1, 1}, {-1, uint64_t(n - 1)},
        {-n, 0},  // leaving every processor free asks for none
        {-n - 1, 1}, {INT64_MIN, 1},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ks::Scene::computeNumThreads(row.requested), row.expected) << row.requested;
}

// stateDependencies lists the nodes reachable from the state, with global and state last. The kind
// filter keeps only matching nodes: {"geometry"} keeps ball, and adding "global" keeps global as
// well.
TEST_F(WellKnownNodesTest, StateDependenciesAndUnreferencedNodes) {
    EXPECT_TRUE(scene.stateDependencies().empty());
    ks::Node stray = create("sphere", "stray");
    EXPECT_EQ(names(scene.unreferencedNodes()), std::vector<std::string>{"stray"});  // no state yet

    ks::Node world = scene.world(true);
    ks::Node settings = scene.settings(true);
    ks::Node ball = create("sphere", "ball");
    ks::Node paint = create("quickMaterial", "paint");
    append(world, "children", ball);
    refer(settings, "defaultMaterial", paint);

    const ks::NodeVector deps = scene.stateDependencies();
    std::vector<std::string> depNames = names(deps);
    // Only the last two positions are fixed, so the others are checked for membership and not for
    // order.
    ASSERT_GE(depNames.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(depNames.end() - 2, depNames.end()),
              (std::vector<std::string>{"global", "state"}));
    for (const char* name : {"world", "settings", "ball", "paint"})
        EXPECT_NE(std::find(depNames.begin(), depNames.end(), name), depNames.end()) << name;
    EXPECT_EQ(std::find(depNames.begin(), depNames.end(), "stray"), depNames.end());

    EXPECT_EQ(names(scene.stateDependencies(StringVector{"geometry"})), std::vector<std::string>{"ball"});
    EXPECT_EQ(names(scene.stateDependencies(StringVector{"geometry", "global"})),
              (std::vector<std::string>{"ball", "global"}));
    EXPECT_EQ(names(scene.unreferencedNodes()), std::vector<std::string>{"stray"});
    // stray is a sphere, so restricting the search to materials finds no unreferenced node.
    EXPECT_TRUE(scene.unreferencedNodes(StringVector{"material"}).empty());

    // Clearing the unreferenced nodes takes exactly those.
    EXPECT_EQ(scene.clearNodes(true), 1u);
    EXPECT_FALSE(scene.findNode("stray"));
    // Six nodes remain: global, state, world, settings, ball and paint.
    EXPECT_EQ(scene.nodeCount(), 6u);
}

// Removal is refused for the structural chain and for each node that the settings reference,
// directly or through the camera's lens and sensor. Each refusal logs a warning naming the node.
TEST_F(WellKnownNodesTest, TheNodesThatShapeTheSceneCannotBeRemoved) {
    ks::Node world = scene.world(true);
    ks::Node settings = scene.settings(true);
    ks::Node camera = create("camera", "camera");
    ks::Node lens = create("thinLens", "lens");
    ks::Node sensor = create("sensor", "sensor");
    ks::Node environment = create("colorDome", "dome");
    ks::Node beauty = create("beautyPass", "beauty");
    ks::Node paint = create("quickMaterial", "paint");
    ks::Node spare = create("thinLens", "spare");
    refer(camera, "lens", lens);
    refer(camera, "sensor", sensor);
    refer(settings, "camera", camera);
    refer(settings, "environment", environment);
    refer(settings, "beautyPass", beauty);
    refer(settings, "defaultMaterial", paint);

    zr::test::ProcessLogCapture log;
    for (const char* name : {"global", "state", "world", "settings", "camera", "lens", "sensor", "dome", "beauty",
                             "paint"}) {
        EXPECT_FALSE(scene.canRemoveNode(scene.findNode(name))) << name;
        EXPECT_FALSE(scene.removeNode(name)) << name;
    }
    EXPECT_EQ(log.texts(zr::LogType::Warning).front(), "Cannot remove node global.");
    EXPECT_EQ(log.texts(zr::LogType::Warning).back(), "Cannot remove node paint.");
    // All eleven nodes are still present, since none of the refused removals took effect.
    EXPECT_EQ(scene.nodeCount(), 11u);

    // spare is a thinLens that nothing references, so it is removed like any ordinary node.
    EXPECT_TRUE(scene.removeNode("spare"));
    // A lens the camera no longer uses is an ordinary node.
    refer(camera, "lens", ks::Node());
    EXPECT_TRUE(scene.removeNode("lens"));
}

// Rows of the rotation about each axis, as points (row vectors) see them.
math::Mat3 rotationX(double a) { return math::Mat3{{{1, 0, 0}, {0, std::cos(a), std::sin(a)}, {0, -std::sin(a), std::cos(a)}}}; }
math::Mat3 rotationY(double a) { return math::Mat3{{{std::cos(a), 0, -std::sin(a)}, {0, 1, 0}, {std::sin(a), 0, std::cos(a)}}}; }
math::Mat3 rotationZ(double a) { return math::Mat3{{{std::cos(a), std::sin(a), 0}, {-std::sin(a), std::cos(a), 0}, {0, 0, 1}}}; }

// Compares entry by entry within 1e-12 and reports the row and column of any mismatch.
void expectNear(const math::Mat3& a, const math::Mat3& b) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(a[i][j], b[i][j], 1e-12) << i << "," << j;
}

// eulerRotation multiplies the three axis rotations in the order the string names them, from the
// left: "zxy" gives z * x * y. Any other text, such as upper case, a trailing space, a short,
// empty or null string, falls back to x * y * z.
TEST(EulerRotation, TheOrderNamesTheProductFromTheLeft) {
    const double ax = 0.3, ay = 0.5, az = 0.7;
    const math::Mat3 x = rotationX(ax), y = rotationY(ay), z = rotationZ(az);
    const struct {
        const char* order;
        math::Mat3 expected;
    } rows[] = {
        {"xyz", x * y * z}, {"xzy", x * z * y}, {"yxz", y * x * z}, {"yzx", y * z * x},
        {"zxy", z * x * y}, {"zyx", z * y * x},
        // Anything but the five exact words is X Y Z.
        {"XZY", x * y * z}, {"zxy ", x * y * z}, {"zx", x * y * z}, {"", x * y * z}, {nullptr, x * y * z},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.order ? row.order : "(null)");
        expectNear(ks::impl::eulerRotation(ax, ay, az, row.order), row.expected);
    }
    // The orders really differ.
    EXPECT_GT(std::abs(ks::impl::eulerRotation(ax, ay, az, "zxy")[0][1] - (x * y * z)[0][1]), 1e-3);
}

}  // namespace
