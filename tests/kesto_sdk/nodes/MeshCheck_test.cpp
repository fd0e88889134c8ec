// The mesh check on meshes of the built-in types: its messages in the order of its tests, and
// buffers of every shape a host may hand (wrong element types, short buffers, indices far past
// the points, steps that disagree), which must be measured without reading past their data.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kesto_sdk/nodes/MeshBuffers.h"
#include "tests/core/platform/LogCapture.h"
#include "tests/kesto_sdk/nodes/MeshScene.h"

namespace zr::kesto_sdk::test {
namespace {

// One table row: `name` labels failures through SCOPED_TRACE, `build` changes the fresh mesh, and
// `message` is the exact text `checkMesh` must return, where an empty text means the mesh passes.
struct CheckCase {
    const char* name;
    std::function<void(Node& mesh)> build;  // applied to a mesh "m" with a quad and 4 points
    const char* message;
};

class MeshCheckTest : public MeshScene {
protected:
    // Checks a fresh mesh "m" changed by each case's build.
    void run(const std::vector<CheckCase>& cases) {
        // Each case starts from its own quad mesh, so no change from one case carries into the
        // next.
        for (const CheckCase& c : cases) {
            SCOPED_TRACE(c.name);
            Node mesh = quadMesh("m", 4);
            c.build(mesh);
            EXPECT_EQ(std::string(mesh.checkMesh().buf()), c.message);
            // Removing "m" lets the next case create a mesh under the same name; ASSERT ends the
            // loop if that fails, so later cases do not run on top of a leftover node.
            ASSERT_TRUE(scene.removeNode("m"));
        }
    }
};

TEST_F(MeshCheckTest, MessagesOfEachTest) {
    const std::vector<CheckCase> cases = {
        {"sound quad", [](Node&) {}, ""},
        {"drawn as points, buffers not looked at",
         [](Node& m) {
             // Drawn as points, the check skips the buffer tests, so index 99 with only 4 points
             // is not reported.
             m["renderAs"] = "points";
             setPolygons(m, {0, 1, 2, 99});
         },
         ""},
        {"steps not an array",
         [](Node& m) {
             // The Real input takes the old name, so "steps" exists but fails the array test.
             m.removeInput("steps");
             m.createInput("steps", AttrType::Real);
         },
         "Mesh 'm' steps input is not an array."},
        {"no steps", [](Node& m) { ASSERT_TRUE(m["steps"].removeLastInput()); }, "Mesh 'm' steps array has no elements."},
        {"no polygons", [](Node& m) { store(m["polygons"], DataType::Vec4u, nullptr, 0); },
         "Mesh 'm': polygons buffer is empty."},
        {"three points for four vertices", [](Node& m) { setMember(m["steps"][0], "points", DataType::Pos3f, 3); },
         "Mesh 'm': step 0 has too few points: 3 (need 4)."},
        {"ten uv pairs are two channels", [](Node& m) { setMember(m["steps"][0], "uvs", DataType::Vec2f, 10); }, ""},
        {"68 uv pairs are 17 channels", [](Node& m) { setMember(m["steps"][0], "uvs", DataType::Vec2f, 68); },
         "Mesh 'm' has too many (17) UV channels on step 0 (only 16 allowed)."},
        {"too many channels is told before too few points",
         [](Node& m) {
             // 68 pairs over the quad's 4 vertices make 17 channels, and 1 point would also fail;
             // only the channel message comes back, so the check stops at its first failure.
             setMember(m["steps"][0], "uvs", DataType::Vec2f, 68);
             setMember(m["steps"][0], "points", DataType::Pos3f, 1);
         },
         "Mesh 'm' has too many (17) UV channels on step 0 (only 16 allowed)."},
        {"four normals", [](Node& m) { setMember(m["steps"][0], "normals", DataType::Vec3f, 4); }, ""},
        {"three normals", [](Node& m) { setMember(m["steps"][0], "normals", DataType::Vec3f, 3); },
         "Mesh 'm': step 0 has too few normals: 3 (need 4)."},
        {"tangents per channel and vertex",
         [](Node& m) {
             // 8 pairs over 4 vertices make 2 channels, so tangents need 2 × 4 = 8.
             setMember(m["steps"][0], "uvs", DataType::Vec2f, 8);
             setMember(m["steps"][0], "tangents", DataType::Vec4f, 8);
         },
         ""},
        {"too few tangents",
         [](Node& m) {
             // 7 tangents against the 8 needed by 2 channels fails.
             setMember(m["steps"][0], "uvs", DataType::Vec2f, 8);
             setMember(m["steps"][0], "tangents", DataType::Vec4f, 7);
         },
         "Mesh 'm': step 0 has too few tangents: 7 (need: 8)."},
        {"second step short",
         [](Node& m) {
             // The appended step starts with no members, so it gets 4 points to pass that test and
             // fail only on its 2 normals.
             Input step = addStep(m);
             setMember(step, "points", DataType::Pos3f, 4);
             setMember(step, "normals", DataType::Vec3f, 2);
         },
         "Mesh 'm': step 1 has too few normals: 2 (need 4)."},
        {"steps that are not objects",
         [](Node& m) {
             // The replacement array's one element is a Real, not an object.
             m.removeInput("steps");
             m.createArray("steps", AttrType::Real).appendElement();
         },
         "Mesh 'm': step 0 is not an object."},
    };
    run(cases);
}

// Failed checks are answered, never logged.
TEST_F(MeshCheckTest, ANodeThatIsNoMesh) {
    // Both nodes are built before the log capture starts, so only logging from the checks is
    // counted.
    Node xform = create("xform", "x");
    Node mesh = quadMesh("m", 3);
    zr::test::ProcessLogCapture log;
    // 3 points under a quad that needs 4 fail, yet nothing may be logged.
    EXPECT_FALSE(mesh.checkMesh().isEmpty());
    EXPECT_EQ(std::string(xform.checkMesh().buf()), "Node 'x': Node::checkMesh() reports this is a 'xform' node, not a mesh.");
    // An empty Node handle answers with an empty String.
    EXPECT_EQ(Node().checkMesh(), String());
    EXPECT_EQ(log.texts(), std::vector<std::string>{});
}

// A missing input fails its test and is told in the log, but the check adds no input.
TEST_F(MeshCheckTest, MissingInputsAreNotCreated) {
    Node mesh = quadMesh("m", 4);
    ASSERT_TRUE(mesh.removeInput("steps"));
    // Counted after the removal, so an unchanged count shows that looking up "steps" did not
    // create it again.
    const uint64_t inputs = mesh.inputCount();
    zr::test::ProcessLogCapture log;
    EXPECT_EQ(std::string(mesh.checkMesh().buf()), "Mesh 'm' steps input is not an array.");
    EXPECT_EQ(log.texts(), std::vector<std::string>{"Input 'steps' not found in 'mesh' node 'm'."});
    EXPECT_EQ(mesh.inputCount(), inputs);

    // With no "renderAs" the mesh is not to be drawn as a mesh, so the check passes before any
    // buffer test.
    ASSERT_TRUE(mesh.removeInput("renderAs"));
    EXPECT_EQ(mesh.checkMesh(), String());  // not asked to be drawn as a mesh
    EXPECT_FALSE(mesh.hasInput("renderAs", AttrType::Null));

    // A step lacking members measures them as empty.
    Node bare = quadMesh("bare", 4);
    Input step = bare["steps"][0];
    // The step created by quadMesh has all four members, so each removal must succeed.
    for (const char* member : {"normals", "uvs", "tangents"}) ASSERT_TRUE(step.removeInput(member)) << member;
    // Missing normals, uvs and tangents count as zero, and zero of these passes.
    EXPECT_EQ(bare.checkMesh(), String());
    ASSERT_TRUE(step.removeInput("points"));
    EXPECT_EQ(std::string(bare.checkMesh().buf()), "Mesh 'bare': step 0 has too few points: 0 (need 4).");
    // Zero inputs after the check shows that measuring the missing members did not add them.
    EXPECT_EQ(step.inputCount(), 0u);
}

// Buffers a host hands in other element types are measured in the units the check expects,
// whole units only, so no index or point is read past the data.
TEST_F(MeshCheckTest, HostileBuffers) {
    // Counts are whole units of bytes: 11 floats are 44 bytes, 3 points of 12; 47 bytes of normals
    // are 3 normals; 3 Vec3u keep their count of 3.
    const std::vector<CheckCase> cases = {
        {"the largest index has no point: the need is 2^32, not 0",
         [](Node& m) { setPolygons(m, {0, 1, 2, 0xFFFFFFFFu}); },
         "Mesh 'm': step 0 has too few points: 4 (need 4294967296)."},
        {"an index far past the points",
         [](Node& m) { setPolygons(m, {0, 1, 2, 1000000}); },
         "Mesh 'm': step 0 has too few points: 4 (need 1000001)."},
        {"polygons as six uint32: one whole polygon, the rest ignored",
         [](Node& m) {
             // 24 bytes hold one whole 16-byte polygon; the last 8 bytes are not a whole unit, so
             // the 77s are never read as indices.
             const uint32_t indices[] = {0, 1, 2, 3, 77, 77};
             store(m["polygons"], DataType::UInt32, indices, 6);
         },
         ""},
        {"polygons shorter than one polygon",
         [](Node& m) {
             // 12 bytes are less than one 16-byte polygon, so the buffer counts as empty.
             const uint32_t indices[] = {0, 1, 2};
             store(m["polygons"], DataType::UInt32, indices, 3);
         },
         "Mesh 'm': polygons buffer is empty."},
        {"polygons as 20 bytes: one polygon from the first 16",
         [](Node& m) {
             // The first 16 bytes read as the indices 1, 2, 3, 4, so the need is 4 + 1 = 5.
             const uint8_t bytes[20] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 255, 255, 255, 255};
             store(m["polygons"], DataType::Byte, bytes, 20);
         },
         "Mesh 'm': step 0 has too few points: 4 (need 5)."},
        {"points as 11 floats are three points",
         [](Node& m) { setMember(m["steps"][0], "points", DataType::Float, 11); },
         "Mesh 'm': step 0 has too few points: 3 (need 4)."},
        {"points as twelve floats are four points",
         [](Node& m) { setMember(m["steps"][0], "points", DataType::Float, 12); }, ""},
        {"points as vec3i keep their count", [](Node& m) { setMember(m["steps"][0], "points", DataType::Vec3u, 3); },
         "Mesh 'm': step 0 has too few points: 3 (need 4)."},
        {"normals as bytes", [](Node& m) { setMember(m["steps"][0], "normals", DataType::Byte, 47); },
         "Mesh 'm': step 0 has too few normals: 3 (need 4)."},
        {"points of another kind of input count nothing",
         [](Node& m) {
             // A Real "points" is no buffer, so it measures 0 points whatever its value.
             Input step = m["steps"][0];
             step.removeInput("points");
             step.createInput("points", AttrType::Real).setReal(4.0);
         },
         "Mesh 'm': step 0 has too few points: 0 (need 4)."},
        {"the last of three steps disagrees",
         [](Node& m) {
             // Step 1 gets 4 points and passes; step 2 gets 3 and is the one reported.
             for (uint64_t points : {4, 3}) setMember(addStep(m), "points", DataType::Pos3f, points);
         },
         "Mesh 'm': step 2 has too few points: 3 (need 4)."},
    };
    run(cases);
}

// The measuring rule on its own, including counts whose byte size does not fit 64 bits.
TEST(MeshBuffers, UnitCounts) {
    // One measurement: `count` elements of `type` in `unit`, expected to give `units`.
    struct Case {
        DataType type;
        uint64_t count;
        impl::MeshUnit unit;
        uint64_t units;
    };
    // Units come from byte size: 7 UInt32 are 28 bytes, one 16-byte polygon; 2 Pos3d are 48 bytes,
    // four 12-byte points; 5 Float are 20 bytes, two 8-byte uv pairs; Mat4d × UINT64_MAX overflows
    // and is held at UINT64_MAX before dividing by 12.
    const Case cases[] = {
        {DataType::Vec4u, 3, impl::kPolygonUnit, 3},
        {DataType::Vec4f, 3, impl::kPolygonUnit, 3},  // 16 bytes of 4-byte components
        {DataType::UInt32, 7, impl::kPolygonUnit, 1},
        {DataType::Byte, 15, impl::kPolygonUnit, 0},
        {DataType::Vec2d, 5, impl::kPolygonUnit, 5},  // 16 bytes, but of 8-byte components
        {DataType::Pos3f, 9, impl::kPointUnit, 9},
        {DataType::Vec3i, 9, impl::kPointUnit, 9},
        {DataType::Float, 10, impl::kPointUnit, 3},
        {DataType::Pos3d, 2, impl::kPointUnit, 4},
        {DataType::Vec2f, 5, impl::kUvUnit, 5},
        {DataType::Float, 5, impl::kUvUnit, 2},
        {DataType::Mat4d, UINT64_MAX, impl::kPointUnit, UINT64_MAX / 12},  // saturates
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(dataTypeName(c.type));
        // Only the type and count are measured, so a null data pointer is enough.
        EXPECT_EQ(impl::unitCount(BufRef{nullptr, c.type, c.count, 0, 0, false}, c.unit), c.units);
    }
    // 10 floats with a stride of 4 become 3 Pos3f with a stride of 12; the tenth float is left
    // out.
    const BufRef view = impl::asFloat3View(BufRef{nullptr, DataType::Float, 10, 4, 0, false});
    EXPECT_EQ(view.type, DataType::Pos3f);
    EXPECT_EQ(view.count, 3u);
    EXPECT_EQ(view.stride, 12u);
}

}  // namespace
}  // namespace zr::kesto_sdk::test
