// Converting nodes to other types: what the new node takes over (values, connections,
// references, the main colour, material networks), the refusals, and the conversion as one
// undo step and one event group.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/platform/Path.h"
#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/scene/MaterialConversion.h"
#include "tests/core/platform/LogCapture.h"
#include "tests/core/platform/ScratchDir.h"
#include "tests/kesto_sdk/BuiltInScene.h"

namespace {

namespace ks = zr::kesto_sdk;
namespace math = zr::math;
using ks::AttrType;
using zr::String;
using zr::StringVector;
using zr::kesto_sdk::test::texts;

// Writes down the scene events of a conversion.
struct Recorder : ks::SceneObserver {
    std::vector<std::string> events;
    void onNodeAdded(ks::Node node) override { events.push_back("added " + std::string(node.name().buf())); }
    void onNodeRemoved(ks::Node node) override { events.push_back("removed " + std::string(node.name().buf())); }
    // The old name comes first and the new one second, e.g. "converted thing to <new name>".
    void onNodeConverted(ks::Node from, ks::Node to) override {
        events.push_back("converted " + std::string(from.name().buf()) + " to " + to.name().buf());
    }
    // Group bounds are recorded as "begin" and "end" so a test can check that the conversion's
    // other events fall between them.
    void onBeginEventGroup() override { events.push_back("begin"); }
    void onEndEventGroup() override { events.push_back("end"); }
};

// Every node is gone at the end of each test.
class NodeConversionTest : public testing::Test {
protected:
    // m_nodes is read when the fixture is built, before the test body runs. Each test's Scene
    // objects are locals destroyed at the end of the body, so by TearDown the live count must be
    // back to that mark, or a conversion kept a node alive.
    void TearDown() override { EXPECT_EQ(ks::impl::Node::liveCount(), m_nodes); }

    // Two hand-made types sharing input names with other types, each with outputs.
    static void defineShapes(ks::Scene& scene) {
        // shapeA and shapeB share the names x, y, v, preview and out but with different types
        // (real against bool, real against int, vec3 against rgba), so converting between them
        // exercises each carry rule; onlyA, link and the output only exist on shapeA alone.
        ks::Node a = scene.defineNode("shapeA");
        a.createInput("x", AttrType::Real).setReal(0.5);
        a.createInput("y", AttrType::Real).setReal(2.0);
        a.createInput("v", AttrType::Vec3).setVec3(math::Vec3{0.1, 0.2, 0.3});
        a.createInput("onlyA", AttrType::Real);
        a.createInput("link", AttrType::Node);
        // preview is an object input with a child shape in both types, used to show that such
        // members are not copied.
        ks::Input preview = a.createInput("preview", AttrType::Object);
        preview.createInput("shape", AttrType::String);
        a.createOutput("out", AttrType::Real);
        a.createOutput("only", AttrType::Real);
        ks::Node b = scene.defineNode("shapeB");
        b.createInput("x", AttrType::Bool);
        b.createInput("y", AttrType::Int);
        b.createInput("v", AttrType::Rgba);
        ks::Input preview2 = b.createInput("preview", AttrType::Object);
        preview2.createInput("shape", AttrType::String);
        b.createOutput("out", AttrType::Real);
    }

    int64_t m_nodes = ks::impl::Node::liveCount();
};

TEST_F(NodeConversionTest, RefusalsChangeNothing) {
    ks::Scene scene;
    ks::Scene other;
    defineShapes(scene);
    ks::Node node = scene.createNode("shapeA", "thing", "");
    Recorder recorder;
    scene.subscribe(&recorder);
    scene.enableUndo();
    // Converting to the node's own type returns the same node. This runs before the log capture,
    // and the recorder and undo checks below still expect nothing, so it sends no events and
    // pushes no undo step.
    EXPECT_EQ(scene.convertNode(node, "shapeA"), node);  // its own type: itself, silently

    zr::test::ProcessLogCapture log;
    // Three refusals in turn: a null node, a node handed to a scene it does not belong to, and an
    // unknown type. Each answers a null node and logs one error naming its case.
    EXPECT_FALSE(scene.convertNode(ks::Node(), "shapeB"));
    EXPECT_FALSE(other.convertNode(node, "shapeB"));
    EXPECT_FALSE(scene.convertNode(node, "noSuchType"));
    // The cross-scene message carries both scene ids, so the expected text is built from id()
    // rather than written out.
    const std::string otherScene = "Cannot convert thing from scene " + std::to_string(scene.id()) + " in scene " +
                                   std::to_string(other.id()) + ".";
    EXPECT_EQ(log.texts(zr::LogType::Error), (std::vector<std::string>{"Cannot convert null node to type 'shapeB'.", otherScene,
                                                     "Cannot convert thing to unknown node type 'noSuchType'."}));
    // After the refusals nothing may have changed: no events, no undo step, the node still found
    // under its name and the other scene still empty.
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_FALSE(scene.canUndo());
    EXPECT_EQ(scene.findNode("thing"), node);
    EXPECT_EQ(other.nodeCount(), 0u);
    scene.unsubscribe(&recorder);
}

// A node converts itself through its scene, with the scene's answers and messages.
TEST_F(NodeConversionTest, ConvertToForwardsToTheNodesScene) {
    ks::Scene scene;
    defineShapes(scene);
    ks::Node node = scene.createNode("shapeA", "thing", "");
    // The node gives the scene's answers: itself for its own type, and null plus the scene's
    // message for an unknown one.
    EXPECT_EQ(node.convertTo("shapeA"), node);
    zr::test::ProcessLogCapture log;
    EXPECT_FALSE(node.convertTo("noSuchType"));
    EXPECT_EQ(log.texts(zr::LogType::Error),
              (std::vector<std::string>{"Cannot convert thing to unknown node type 'noSuchType'."}));
    ks::Node converted = node.convertTo("shapeB");
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted.type(), "shapeB");
    // The converted node's name is read back rather than assumed; the old name is no longer found.
    EXPECT_EQ(scene.findNode(converted.name()), converted);
    EXPECT_FALSE(scene.findNode("thing"));
}

TEST_F(NodeConversionTest, SharedInputsCarryOverByTypeRules) {
    ks::Scene scene;
    defineShapes(scene);
    // A "number" node gets an extra output here only to feed the hand-made input below.
    ks::Node source = scene.createNode("number", "", "");  // an ad hoc output to connect from
    ks::Output feed = source.createOutput("value", AttrType::Real);
    ks::Node old = scene.createNode("shapeA", "thing", "");
    ASSERT_TRUE(old["onlyA"].setReal(4.0));
    ASSERT_TRUE(old["y"].setReal(2.7));
    ASSERT_TRUE(old["preview"]["shape"].setString("cube"));
    // This input is created on the instance, not on its type. Conversion keeps it with its value
    // 9.0 and its connection to feed, even though shapeB does not define it.
    ks::Input added = old.createInput("handMade", AttrType::Real);  // on this node alone
    ASSERT_TRUE(added.setReal(9.0));
    ASSERT_TRUE(added.connect(feed));

    ks::Node converted = scene.convertNode(old, "shapeB");
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted.type(), "shapeB");
    EXPECT_FALSE(converted["x"].asBool());                  // real to bool: not carried
    EXPECT_EQ(converted["y"].asInt(), 2);                    // real to int: carried, converted
    // The three components carry over and alpha is expected as 0.0, not 1.0.
    EXPECT_EQ(converted["v"].asRgba(), (math::Rgba{0.1, 0.2, 0.3, 0.0}));  // vec3 to rgba
    EXPECT_FALSE(converted.hasInput("onlyA"));               // the new type has no place for it
    EXPECT_EQ(converted["preview"]["shape"].asString(), "");  // never copied
    ASSERT_TRUE(converted.hasInput("handMade", AttrType::Real));
    EXPECT_EQ(converted["handMade"].asReal(), 9.0);
    EXPECT_EQ(converted["handMade"].output(), feed);
    EXPECT_FALSE(scene.findNode("thing"));  // the old node is gone
}

TEST_F(NodeConversionTest, ReferencesAndConnectionsMoveToTheNewNode) {
    ks::Scene scene;
    defineShapes(scene);
    ks::Node old = scene.createNode("shapeA", "thing", "");
    ks::Node user = scene.createNode("shapeA", "user", "");
    // The old node is referenced three ways: a node-typed input, two connections from its outputs,
    // and an element of a node array on a third node. Each is checked after the conversion.
    ASSERT_TRUE(user["link"].setNode(old));
    ASSERT_TRUE(user["y"].connect(old.output("out")));
    ASSERT_TRUE(user["onlyA"].connect(old.output("only")));
    ks::Node holder = scene.createNode("holder", "holder", "");
    ks::Input list = holder.createArray("items", AttrType::Node);
    ASSERT_TRUE(list.appendElement().setNode(old));

    ks::Node converted = scene.convertNode(old, "shapeB");
    ASSERT_TRUE(converted);
    EXPECT_EQ(user["link"].asNode(), converted);
    EXPECT_EQ(list[uint64_t(0)].asNode(), converted);
    // out exists on shapeB, so that connection is rewired to the new node's out; only does not
    // exist there, so that connection is dropped instead.
    EXPECT_EQ(user["y"].output(), converted.output("out"));
    EXPECT_FALSE(user["onlyA"].connected());  // the new type has no output "only"
}

TEST_F(NodeConversionTest, TheMainColourCrossesInputNames) {
    ks::Scene scene;
    // Uses the core node definitions, so the input names below come from those types, not from
    // defineShapes.
    ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
    ks::Node metal = scene.createNode("conductor", "metal", "");
    ks::Node checker = scene.createNode("checker", "checker", "");
    ASSERT_TRUE(metal["reflectance"].setRgba(math::Rgba{0.9, 0.5, 0.1, 1.0}));
    ASSERT_TRUE(metal["reflectance"].connect(checker.output("outColor")));
    // conductor keeps its colour in reflectance while principled keeps it in base.color; both the
    // value and the checker connection must cross that rename.
    ks::Node layered = scene.convertNode(metal, "principled");
    ASSERT_TRUE(layered);
    EXPECT_EQ(layered["base"]["color"].asRgba(), (math::Rgba{0.9, 0.5, 0.1, 1.0}));
    EXPECT_EQ(layered["base"]["color"].output(), checker.output("outColor"));
}

TEST_F(NodeConversionTest, LayeredMaterialToTextureSetTakesItsMaps) {
    ks::Scene scene;
    ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
    ks::Node layered = scene.createNode("principled", "paint", "");
    ks::Node normals = scene.createNode("normalMap", "bumps", "");
    ks::Node colors = scene.createNode("fileTexture", "colors", "");
    ks::Node coords = scene.createNode("texform", "coords", "");
    ASSERT_TRUE(normals["flipGreen"].setBool(true));
    ASSERT_TRUE(normals["strength"].setReal(2.0));
    ASSERT_TRUE(colors.setPath("/maps/wood_color.png"));
    ASSERT_TRUE(layered["normal"].connect(normals.output("outNormal")));
    ASSERT_TRUE(layered["base"]["color"].connect(colors.output("outColor")));
    // Takes texform's first output if it has any; the uv parts of the test are skipped when it has
    // none.
    ks::Output uv = coords.outputs().size() ? coords.outputs()[0] : ks::Output();
    if (uv) {
        ASSERT_TRUE(colors["uvCoord"].connect(uv));
    }
    // An ior of 1.5 is expected to come back as a specularity of 0.5, the same pair as the first
    // row of SpecularityGivesRoughnessAndIor.
    ASSERT_TRUE(layered["specular"]["ior"].setReal(1.5));

    // Converting to pbr folds the normal map node's settings into normalFlipGreen and
    // normalStrength instead of keeping a connection to it. It also takes the colour texture's
    // path as the set's own path.
    ks::Node set = scene.convertNode(layered, "pbr");
    ASSERT_TRUE(set);
    EXPECT_TRUE(set["normalFlipGreen"].asBool());
    EXPECT_EQ(set["normalStrength"].asReal(), 2.0);
    EXPECT_FALSE(set["normal"].connected());
    EXPECT_DOUBLE_EQ(set["specularity"].asReal(), 0.5);
    EXPECT_EQ(set.asPath(), "/maps/wood_color.png");
    if (uv) {
        EXPECT_EQ(set["uvCoord"].output(), uv);
    }
}

TEST_F(NodeConversionTest, OneUndoRestoresTheOldNodeAndItsWiring) {
    ks::Scene scene;
    defineShapes(scene);
    // The display name "Thing" is given so the copied name input and the undo entry can be
    // checked.
    ks::Node old = scene.createNode("shapeA", "thing", "Thing");
    ks::Node user = scene.createNode("shapeA", "user", "");
    ASSERT_TRUE(user["link"].setNode(old));
    ASSERT_TRUE(user["y"].connect(old.output("out")));
    scene.enableUndo();
    Recorder recorder;
    scene.subscribe(&recorder);

    // The expected event order is begin, added for the new node, whatever carries over, and then
    // converted, removed thing and end. Only the first two and the last three events are fixed.
    ks::Node converted = scene.convertNode(old, "shapeB");
    ASSERT_TRUE(converted);
    const std::string name = converted.name().buf();
    ASSERT_FALSE(recorder.events.empty());
    EXPECT_EQ(recorder.events.front(), "begin");
    EXPECT_EQ(recorder.events[1], "added " + name);
    const std::vector<std::string> tail(recorder.events.end() - 3, recorder.events.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"converted thing to " + name, "removed thing", "end"}));
    // The whole conversion must be a single undo entry. One undo below therefore restores the old
    // node, its name, and the link and connection that pointed at it, while the new node's name is
    // no longer found.
    ASSERT_EQ(texts(scene.undoList()).size(), 1u);
    EXPECT_EQ(converted.displayName(), "Thing");  // the copied "name" input
    EXPECT_EQ(std::string(scene.undoList()[0].buf()), "Convert Thing to ShapeA");

    ASSERT_TRUE(scene.undo());
    EXPECT_EQ(scene.findNode("thing"), old);
    EXPECT_FALSE(scene.findNode(name.c_str()));
    EXPECT_EQ(user["link"].asNode(), old);
    EXPECT_EQ(user["y"].output(), old.output("out"));
    scene.unsubscribe(&recorder);
}

// A texture set that answers the files a test gives it.
class FakeTextureSet final : public zr::Counted<ks::interfaces::IPbrTextureSet> {
public:
    // Maps a channel name to a file path; a channel missing from the map answers an empty string.
    std::map<std::string, std::string> files;

    // resolve and numResolvedPaths both answer the number of entries in files, so an empty map
    // reads as a set that resolved nothing.
    uint64_t resolve(String, ks::interfaces::INode*) override { return files.size(); }
    String summary() const override { return String(); }
    void addMatch(String, String) override {}
    void setMatches(String, StringVector) override {}
    StringVector getMatches(String) const override { return StringVector(); }
    String inputPath() const override { return String(); }
    StringVector resolvedPaths() const override { return StringVector(); }
    uint64_t numResolvedPaths() const override { return files.size(); }
    bool applyTo(ks::interfaces::INode*, bool) const override { return false; }
// Defines one accessor per channel listed by ZR_PBR_CHANNELS. Each looks up its own name as text,
// so the color accessor answers files["color"].
#define ZR_FAKE_CHANNEL(name, Name) \
    String name() const override { return file(#name); }
    ZR_PBR_CHANNELS(ZR_FAKE_CHANNEL)
#undef ZR_FAKE_CHANNEL

private:
    String file(const char* channel) const {
        const auto found = files.find(channel);
        return found == files.end() ? String() : String(found->second.c_str());
    }
};

class MaterialConversionTest : public ks::test::BuiltInScene {
protected:
    void SetUp() override {
        BuiltInScene::SetUp();
        // If the base setup failed fatally the scene is unusable, so source is not created.
        if (HasFatalFailure()) return;
        source = create("pbr", "wood");
        // The source pbr node gets a path to a file written into the scratch directory, so the
        // source itself points at an existing file.
        ASSERT_TRUE(source.setPath(String(dir.write("wood.png").c_str())));
    }
    void TearDown() override {
        // Drops the fixture's handle to the source node before the base class's TearDown runs.
        source = ks::Node();
        BuiltInScene::TearDown();
    }

    // `source` carried into a new material of `type`, with a texture set of `files`.
    ks::Node convert(const char* type, std::map<std::string, std::string> files) {
        // Each call asks for a material named woodMat, which is why texture nodes below are looked
        // up as woodMat_<channel>Tex.
        ks::Node material = scene.createNode(type, "woodMat", "");
        // The set is handed to a PbrTextureSet handle and is not deleted here.
        auto* textures = new FakeTextureSet;
        textures->files = std::move(files);
        ks::impl::convertMaterial(source, material, ks::PbrTextureSet(textures));
        return material;
    }

    zr::test::ScratchDir dir;
    ks::Node source;
};

TEST_F(MaterialConversionTest, ColourAndRoughnessMapsDriveTheLayers) {
    ks::Node material = convert("principled", {{"color", "/maps/c.png"}, {"roughness", "/maps/r.png"}});
    // Each channel with a file gets its own texture node. Colour drives base and subsurface colour
    // through outColor, and roughness drives both roughness inputs through outAverage.
    ks::Node color = scene.findNode("woodMat_colorTex");
    ks::Node rough = scene.findNode("woodMat_roughnessTex");
    ASSERT_TRUE(color);
    ASSERT_TRUE(rough);
    EXPECT_EQ(color.asPath(), "/maps/c.png");
    EXPECT_EQ(rough["borderColor"].asRgba(), (math::Rgba{0.5, 0.5, 0.5, 1.0}));
    EXPECT_EQ(material["base"]["color"].output(), color.output("outColor"));
    EXPECT_EQ(material["subsurface"]["color"].output(), color.output("outColor"));
    EXPECT_EQ(material["base"]["metallicRoughness"].output(), rough.output("outAverage"));
    EXPECT_EQ(material["specular"]["roughness"].output(), rough.output("outAverage"));
    // Channels without files leave these inputs unconnected at the values checked here.
    EXPECT_EQ(material["base"]["metallic"].asReal(), 0.0);
    EXPECT_FALSE(material["base"]["metallic"].connected());
    EXPECT_EQ(material["base"]["weight"].asReal(), 1.0);
    EXPECT_FALSE(material["base"]["weight"].connected());
    EXPECT_EQ(material["specular"]["weight"].asReal(), 1.0);
    EXPECT_FALSE(material["specular"]["weight"].connected());
    EXPECT_FALSE(material["normal"].connected());
    EXPECT_EQ(scene.nodeCount(), 4u);  // source, material and the two maps
}

TEST_F(MaterialConversionTest, MetallicOrSpecularGlossinessDrivesTheSpecularLayer) {
    // With a metallic map, the specular weight is driven by an inverted copy of it
    // (woodMat_metallicInvTex, with invert on). The specular texture is created but left unwired.
    ks::Node metallic = convert("principled", {{"metallic", "/m.png"}, {"specular", "/s.png"}, {"glossiness", "/g.png"}});
    ks::Node inverse = scene.findNode("woodMat_metallicInvTex");
    ASSERT_TRUE(inverse);
    EXPECT_TRUE(inverse["invert"].asBool());
    EXPECT_EQ(metallic["base"]["metallic"].output(), scene.findNode("woodMat_metallicTex").output("outAverage"));
    EXPECT_EQ(metallic["specular"]["weight"].output(), inverse.output("outAverage"));
    EXPECT_TRUE(scene.findNode("woodMat_specularTex"));  // made, not wired

    // Only the material is removed; the texture nodes from the first conversion stay in the scene
    // under their names.
    scene.removeNode(metallic);
    // Without a metallic map, the specular texture drives the specular weight and an inverted
    // glossiness texture drives roughness.
    ks::Node glossy = convert("principled", {{"specular", "/s.png"}, {"glossiness", "/g.png"}});
    EXPECT_EQ(glossy["specular"]["weight"].output(), scene.findNode("woodMat_specularTex").output("outAverage"));
    EXPECT_EQ(glossy["specular"]["roughness"].output(),
              scene.findNode("woodMat_glossinessInvTex").output("outAverage"));
}

TEST_F(MaterialConversionTest, SpecularityGivesRoughnessAndIor) {
    const struct {
        double specularity, roughness, ior;
    } rows[] = {{0.5, 22.5, 1.5}, {0.0, 45.0, 1.0}, {1.0, 0.0, 2.0}, {2.0, -45.0, 2.0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.specularity);
        ASSERT_TRUE(source["specularity"].setReal(row.specularity));
        ks::Node material = convert("principled", {{"color", "/c.png"}});
        EXPECT_DOUBLE_EQ(material["specular"]["roughness"].asReal(), row.roughness);
        EXPECT_DOUBLE_EQ(material["specular"]["ior"].asReal(), row.ior);
        // Each row removes its material, so every row starts with no material named woodMat.
        scene.removeNode(material);
    }
}

TEST_F(MaterialConversionTest, TheNormalMapWinsOverTheBumpMap) {
    ASSERT_TRUE(source["normalFlipGreen"].setBool(true));
    ASSERT_TRUE(source["normalStrength"].setReal(3.0));
    // With both maps present, the normal texture takes the source's flip and strength settings and
    // feeds the material's normal. A bump texture is still made but is not given strength 1.5.
    ks::Node both = convert("principled", {{"normal", "/n.png"}, {"bump", "/b.png"}});
    ks::Node normal = scene.findNode("woodMat_normalTex");
    ks::Node bump = scene.findNode("woodMat_bumpTex");
    ASSERT_TRUE(normal);
    ASSERT_TRUE(bump);
    EXPECT_TRUE(normal["flipGreen"].asBool());
    EXPECT_EQ(normal["strength"].asReal(), 3.0);
    EXPECT_EQ(both["normal"].output(), normal.output("outNormal"));
    EXPECT_NE(bump["strength"].asReal(), 1.5);

    // The texture nodes and the material are removed so the second conversion starts without them.
    scene.removeNodes(StringVector{"woodMat_normalTex", "woodMat_bumpTex"});
    scene.removeNode(both);
    // With a bump map alone, the bump texture gets strength 1.5 and feeds the normal input itself.
    ks::Node bumped = convert("principled", {{"bump", "/b.png"}});
    EXPECT_EQ(scene.findNode("woodMat_bumpTex")["strength"].asReal(), 1.5);
    EXPECT_EQ(bumped["normal"].output(), scene.findNode("woodMat_bumpTex").output("outNormal"));
}

TEST_F(MaterialConversionTest, OnlyUberWiresAnisotropy) {
    const std::map<std::string, std::string> files{{"aniso", "/a.png"}, {"anisoRotation", "/r.png"}};
    ks::Node uber = convert("uber", files);
    ks::Node aniso = scene.findNode("woodMat_anisoTex");
    ASSERT_TRUE(aniso);
    // uber carries anisotropy and rotation into each of its three layers from the same two
    // textures.
    for (const char* layer : {"base", "specular", "transmission"}) {
        EXPECT_EQ(uber[layer]["anisotropy"].output(), aniso.output("outAverage")) << layer;
        EXPECT_EQ(uber[layer]["rotation"].output(), scene.findNode("woodMat_anisoRotationTex").output("outAverage"))
            << layer;
    }
}

TEST_F(MaterialConversionTest, TextureNodesOfAnEarlierConversionAreReusedOthersKept) {
    // A fileTexture already named for the colour channel is reused and given the new path. A
    // sphere holding the roughness name is left as it is, so the roughness map goes to a new
    // fileTexture node under another name.
    ks::Node earlier = scene.createNode("fileTexture", "woodMat_colorTex", "");
    ks::Node unrelated = scene.createNode("sphere", "woodMat_roughnessTex", "");
    ks::Node material = convert("principled", {{"color", "/c.png"}, {"roughness", "/r.png"}});
    EXPECT_EQ(material["base"]["color"].output(), earlier.output("outColor"));
    EXPECT_EQ(earlier.asPath(), "/c.png");
    ks::Node rough = material["base"]["metallicRoughness"].output().node();
    ASSERT_TRUE(rough);
    EXPECT_NE(rough, unrelated);  // the sphere keeps its name and its inputs
    EXPECT_EQ(rough.type(), "fileTexture");
    EXPECT_EQ(unrelated.type(), "sphere");
}

TEST_F(MaterialConversionTest, NothingHappensWithoutAFileOrAChannel) {
    const uint64_t before = scene.nodeCount();
    // Two conversions that make no texture nodes: first a set that resolves no channel, then a
    // source whose path names a file that does not exist. Only the two material nodes are added.
    convert("principled", {});  // the set resolves nothing
    ASSERT_TRUE(source.setPath("/no/such/file.png"));
    convert("principled", {{"color", "/c.png"}});
    EXPECT_EQ(scene.nodeCount(), before + 2);  // only the two materials
}

}  // namespace
