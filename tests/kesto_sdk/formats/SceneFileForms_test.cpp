// Scenes saved by the scene's own write in every form (".ksa", ".ksx", ".ksz") and by serialize,
// then read into a new scene: what a host can build comes back whole, a file the library writes
// reads back, and damaged or hostile files are refused with a message.

#include <gmock/gmock.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kesto_sdk/formats/InputPathLimit.h"
#include "kesto_sdk/formats/KsaReader.h"
#include "kesto_sdk/formats/KsaWriter.h"
#include "kesto_sdk/formats/KsxTestSupport.h"

namespace zr::kesto_sdk::ksxtest {
namespace {

using testing::HasSubstr;

/// What a scene holds, node by node (name, type, display name, content hash), then the scene
/// hash: equal summaries mean nothing was lost.
std::vector<std::string> summary(const Scene& s) {
    std::vector<std::string> out;
    for (const Node& node : s.nodes(String(), false))
        out.push_back(std::string(node.name().buf()) + " " + node.type().buf() + " '" +
                      node.displayName().buf() + "' " + std::to_string(node.hash()));
    out.push_back("scene " + std::to_string(s.hash()));
    return out;
}

/// A saved file without the time it was written: the "# time:" line of a text, the time text of
/// a binary file (its 8-byte length at byte 11, the text from byte 19).
std::string withoutTime(const Bytes& bytes) {
    std::string text(bytes.begin(), bytes.end());
    if (text.rfind("KSX", 0) == 0 && text.size() >= 19) {
        uint64_t n = 0;
        std::memcpy(&n, &text[11], 8);
        return text.substr(0, 19) + (19 + n <= text.size() ? text.substr(19 + n) : std::string());
    }
    const size_t at = text.find("# time: ");
    if (at != std::string::npos) text.erase(at, text.find('\n', at) - at + 1);
    return text;
}

/// The summary of the nodes a host built: the nodes a read makes (global, state, world) and
/// those no file stores left out.
std::vector<std::string> builtSummary(const Scene& s) {
    std::vector<std::string> out;
    for (const std::string& line : summary(s))
        if (line.find(" defaultUVs ") == std::string::npos && line.rfind("global ", 0) != 0 &&
            line.rfind("state ", 0) != 0 && line.rfind("world ", 0) != 0 && line.rfind("scene ", 0) != 0)
            out.push_back(line);
    return out;
}

class SceneFileForms : public KsxSceneTest {
protected:
    /// The forms a scene is saved in: the scene's write by extension, and serialize.
    static std::vector<std::string> forms() { return {"ksa", "ksx", "ksz", "serialize"}; }

    /// `s` saved in `form` and read into a new scene; `read` tells whether the whole file was
    /// read (and the read answered a node).
    int saves_ = 0;

    Scene reloaded(const Scene& s, const std::string& form, bool* read = nullptr) {
        Scene copy = newScene();
        bool ok = false;
        if (form == "serialize") {
            ok = copy.parse(s.serialize(false));
        } else {
            // Reading a ".ksz" replaces the ".ksx" of its base name beside it and warns when an
            // earlier save (of this run or of the last) left a different one there.
            const std::string base = scratchPath("scene" + std::to_string(saves_++));
            std::filesystem::remove(base + ".ksx");
            const std::string path = base + "." + form;
            EXPECT_TRUE(Scene(s).write(String(path.c_str()))) << form;
            ok = copy.read(String(path.c_str())) && copy.lastReadSucceeded();
        }
        if (read) *read = ok;
        return copy;
    }

    /// `s` saved and read back in every form: each read is whole and gives the scene as saved,
    /// and the copy saved again gives the same scene once more.
    void expectEveryFormKeeps(const Scene& s, const std::function<void(const Scene&)>& check,
                              bool whole = true) {
        for (const std::string& form : forms()) {
            SCOPED_TRACE(form);
            bool read = false;
            Scene copy = reloaded(s, form, &read);
            EXPECT_TRUE(read);
            check(copy);
            if (whole) {
                EXPECT_EQ(builtSummary(copy), builtSummary(s));
            }
            Scene again = reloaded(copy, form);
            EXPECT_EQ(summary(again), summary(copy));
        }
    }
};

// ---- Files the library writes and reads back ----

TEST_F(SceneFileForms, StringsOfAnyBytesComeBackByteForByte) {
    const std::vector<std::string> texts = {
        "\xff",                       // the byte that ends a text read
        "caf\xc3",                    // a cut UTF-8 sequence
        "\x80\xfe plain \xc3\xa9",    // stray continuation bytes beside valid UTF-8
        "\\x80 as written \"q\" \\",  // text that looks like an escape
        "\\xff\xff",
    };
    for (size_t i = 0; i < texts.size(); ++i) {
        Node a = scene.createNode("ksxAll", String::format("a%zu", i).buf(), "");
        a["s"] = texts[i].c_str();
    }
    // A name that is no identifier becomes the display name, bytes and all.
    scene.createNode("ksxAll", "n\xff\xc3", "");
    scene.createNode("ksxAll", "last", "");  // every node after them is read too
    log.clear();
    for (const std::string& form : forms()) {
        SCOPED_TRACE(form);
        bool read = false;
        Scene copy = reloaded(scene, form, &read);
        EXPECT_TRUE(read);
        for (size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(std::string(copy.findNode(String::format("a%zu", i))["s"].asString().buf()), texts[i])
                << i;
        EXPECT_EQ(std::string(copy.findNode("n__")["name"].asString().buf()), "n\xff\xc3");
        EXPECT_TRUE(copy.findNode("last"));
    }
    EXPECT_TRUE(errors().empty()) << errors().front();
}

TEST_F(SceneFileForms, NodesAndInputsNamedLikeKeywordsReadBack) {
    for (const char* name : {"true", "False", "NULL"}) {
        SCOPED_TRACE(name);
        Scene s = newScene();
        Node keyword = s.createNode("ksxAll", name, "");
        Node other = s.createNode("ksxAll", "other", "");
        keyword["r"] = 2.0;
        keyword.createInput(name, AttrType::Int) = int64_t(7);
        other["n"] = keyword;
        other["refs"].appendElement() = keyword;
        other["r"] |= keyword.output("outReal");
        // An input the node type lacks is made untyped on reload, yet still holds the node.
        other.input("adHoc").setNode(keyword);
        s.createNode("ksxAll", "last", "");
        for (const std::string& form : forms()) {
            SCOPED_TRACE(form);
            bool read = false;
            Scene copy = reloaded(s, form, &read);
            EXPECT_TRUE(read) << testing::PrintToString(errors()) << s.serialize(false).buf();
            Node back = copy.findNode(name);
            ASSERT_TRUE(back);
            EXPECT_EQ(back["r"].asReal(), 2.0);
            EXPECT_EQ(back[name].asInt(), 7);
            EXPECT_EQ(copy.findNode("other")["n"].asNode(false), back);
            EXPECT_EQ(copy.findNode("other")["refs"][uint64_t(0)].asNode(false), back);
            EXPECT_EQ(copy.findNode("other")["adHoc"].asNode(false), back);
            EXPECT_TRUE(copy.findNode("other")["r"].connected());
            EXPECT_TRUE(copy.findNode("last"));
        }
    }
}

TEST_F(SceneFileForms, CurrentStateOutOfRangeIsRefusedAndAFileOrTextWithOneStillOpens) {
    Node global = scene.global(true);
    scene.world(true);
    Input current = global["currentState"];
    EXPECT_FALSE(current.setUInt(2147483648ull));
    EXPECT_THAT(errors(), testing::ElementsAre("Cannot select state 2147483648: the scene has 1 states."));
    EXPECT_FALSE(current.setInt(int64_t(-1)));
    EXPECT_EQ(current.asUInt(false), 0u);
    EXPECT_TRUE(current.setUInt(2));  // a state the scene can add
    EXPECT_TRUE(current.setUInt(0));
    log.clear();

    // A file saved before such writes were refused holds the index all the same.
    impl::parseKsa(implOf(scene), String("global.currentState = 2147483648u;\n"));
    EXPECT_EQ(current.asUInt(false), 2147483648ull);
    for (const std::string form : {"ksa", "ksx", "parse"}) {
        SCOPED_TRACE(form);
        const bool binary = form == "ksx";
        const std::string path = scratchPath("state." + std::string(binary ? "ksx" : "ksa"));
        File file;
        ASSERT_TRUE(file.open(String(path.c_str()), File::Write, binary ? File::Binary : File::Text));
        ASSERT_TRUE(binary ? impl::writeKsx(implOf(scene), file, false, nullptr)
                           : impl::writeKsa(implOf(scene), file, false));
        Scene copy = newScene();
        log.clear();
        if (form == "parse") {
            const Bytes text = readBytes(path);
            EXPECT_TRUE(copy.parse(String(reinterpret_cast<const char*>(text.data()), text.size())));
        } else {
            EXPECT_TRUE(copy.read(String(path.c_str())));
        }
        EXPECT_TRUE(copy.lastReadSucceeded());
        EXPECT_EQ(copy.global()["currentState"].asUInt(false), 0u);
        EXPECT_THAT(warnings(),
                    testing::Contains("Cannot select state 2147483648: the scene has 1 states; selecting "
                                      "the first state."));
    }
    log.clear();
}

// ---- Values a round trip keeps ----

struct KeepCase {
    const char* name;
    std::function<void(Scene&)> build;
    std::function<void(const Scene&)> check;
    /// False where the file leaves out what the scene holds (its nodes then hash otherwise).
    bool whole = true;
    /// The start of a warning that reading the scene back may give, beside the usual one.
    const char* warning = nullptr;
};

TEST_F(SceneFileForms, EveryFormKeepsWhatAHostBuilt) {
    const std::vector<KeepCase> cases = {
        {"untyped inputs of the node's own",
         [](Scene& s) {
             Node a = s.createNode("ksxAll", "a", "");
             a.createInput("adhoc", AttrType::Null);
             a.input("missing");  // a lookup of a missing name makes it too
         },
         [](const Scene& s) {
             EXPECT_TRUE(s.findNode("a").hasInput("adhoc"));
             EXPECT_TRUE(s.findNode("a").hasInput("missing"));
         }},
        {"untyped elements of a nested array of the node's own",
         [](Scene& s) {
             Input b = s.createNode("ksxAll", "n", "").createArray("nest", AttrType::Array);
             b.appendElement().appendElement();
         },
         [](const Scene& s) { EXPECT_EQ(s.findNode("n")["nest"][uint64_t(0)].inputCount(), 1u); }},
        {"described arrays emptied",
         [](Scene& s) {
             Node x = s.createNode("xform", "x", "");
             x["steps"].removeInput(uint64_t(0));
             x["materials"].removeInput(uint64_t(0));
             Node a = s.createNode("ksxAll", "a", "");
             a["items"].removeInput(uint64_t(0));
         },
         [](const Scene& s) {
             EXPECT_EQ(s.findNode("x")["steps"].inputCount(), 0u);
             EXPECT_EQ(s.findNode("x")["materials"].inputCount(), 0u);
             EXPECT_EQ(s.findNode("a")["items"].inputCount(), 0u);
         }},
        {"an emptied described object array appended to",
         [](Scene& s) {
             Input steps = s.createNode("xform", "x", "")["steps"];
             steps.removeLastInput();
             EXPECT_TRUE(steps.appendElement().hasInput("time"));  // the element the type describes
         },
         [](const Scene& s) {
             EXPECT_EQ(s.findNode("x")["steps"].inputCount(), 1u);
             EXPECT_TRUE(s.findNode("x")["steps"][uint64_t(0)].hasInput("xform"));
         }},
        {"a save that lists its node libraries in an emptied list",
         [](Scene& s) {
             Input libs = s.global(true)["nodeLibs"];
             while (libs.inputCount() > 0) libs.removeLastInput();
         },
         [](const Scene& s) {
             // The save appends its libraries to the list: each entry has every described member.
             const Input libs = s.findNode("global")["nodeLibs"];
             ASSERT_GE(libs.inputCount(), 1u);
             EXPECT_EQ(libs[uint64_t(0)].inputCount(), 10u);
             EXPECT_TRUE(libs[uint64_t(0)].hasInput("name"));
         }},
        {"empty arrays of the node's own keep their element type",
         [](Scene& s) {
             Node a = s.createNode("ksxAll", "a", "");
             a.createArray("m", AttrType::Mat3);
             a.createArray("o", AttrType::Object);
             Input nested = a.createArray("nested", AttrType::Array);
             nested.appendElement();
         },
         [](const Scene& s) {
             EXPECT_EQ(s.findNode("a")["m"].arrayType(), AttrType::Mat3);
             EXPECT_EQ(s.findNode("a")["o"].arrayType(), AttrType::Object);
         }},
        {"node arrays of the node's own whose elements hold no node",
         [](Scene& s) {
             Input refs = s.createNode("ksxAll", "a", "").createArray("ownRefs", AttrType::Node);
             refs.appendElement();
             refs.appendElement();
         },
         [](const Scene& s) {
             const Input refs = s.findNode("a")["ownRefs"];
             EXPECT_EQ(refs.arrayType(), AttrType::Node);
             ASSERT_EQ(refs.inputCount(), 2u);
             EXPECT_EQ(refs[uint64_t(1)].type(), AttrType::Node);
         }},
        {"element arrays whose elements were typed one by one",
         [](Scene& s) {
             Input inner = s.createNode("ksxAll", "a", "").createArray("nested", AttrType::Array).appendElement();
             inner.appendElement() = false;
             inner.appendElement();
         },
         [](const Scene& s) {
             const Input inner = s.findNode("a")["nested"][uint64_t(0)];
             EXPECT_EQ(inner.arrayType(), AttrType::Null);
             ASSERT_EQ(inner.inputCount(), 2u);
             EXPECT_EQ(inner[uint64_t(1)].type(), AttrType::Bool);
         }},
        {"buffer inputs of the node's own that hold no buffer",
         [](Scene& s) { s.createNode("ksxAll", "a", "").createInput("buf", AttrType::Buffer); },
         [](const Scene& s) { EXPECT_EQ(s.findNode("a")["buf"].type(), AttrType::Buffer); }},
        {"the neutral buffer on inputs that declare their elements",
         [](Scene& s) {
             Input indices = s.createNode("xform", "x", "")["materials"][uint64_t(0)]["indices"];
             uint32_t some[2] = {4, 5};
             EXPECT_TRUE(indices.setBuffer(BufRef{some, DataType::UInt32, 2}));
             EXPECT_TRUE(indices.setBuffer(BufRef()));
             EXPECT_TRUE(s.createNode("mesh", "m", "")["polygons"].setBuffer(BufRef()));
         },
         [](const Scene& s) {
             EXPECT_EQ(s.findNode("x")["materials"][uint64_t(0)]["indices"].bufferType(), DataType::UInt32);
             EXPECT_EQ(s.findNode("m")["polygons"].bufferType(), DataType::Vec4u);
         }},
        {"buffers whose elements their inputs declare otherwise",
         [](Scene& s) {
             Input indices = s.createNode("xform", "x", "")["materials"][uint64_t(0)]["indices"];
             double hsl[9] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9};
             EXPECT_TRUE(indices.setBuffer(BufRef{hsl, DataType::Hsld, 3}));
             float floats[2] = {0.5f, -1};
             Node m = s.createNode("mesh", "m", "");
             EXPECT_TRUE(m["polygons"].setBuffer(BufRef{floats, DataType::Float, 2}));
             // Points are vectors of the same numbers: stored as the type declared.
             float p[3] = {1, 2, 3};
             Input normals = m["steps"][uint64_t(0)]["normals"];
             EXPECT_TRUE(normals.setBuffer(BufRef{p, DataType::Pos3f, 1}));
             EXPECT_EQ(normals.bufferType(), DataType::Vec3f);
         },
         [](const Scene& s) {
             const BufRef indices = s.findNode("x")["materials"][uint64_t(0)]["indices"].asBuffer();
             ASSERT_EQ(indices.type, DataType::Hsld);
             ASSERT_EQ(indices.count, 3u);
             EXPECT_EQ(static_cast<const double*>(indices.ptr)[8], 0.9);
             EXPECT_EQ(s.findNode("m")["polygons"].asBuffer().type, DataType::Float);
             const BufRef normals = s.findNode("m")["steps"][uint64_t(0)]["normals"].asBuffer();
             EXPECT_EQ(normals.type, DataType::Vec3f);
             EXPECT_EQ(normals.count, 1u);
         },
         true,
         "TYPE WARNING"},
        {"object arrays cleared",
         [](Scene& s) {
             for (const char* type : {"xform", "mesh", "instancer"}) {
                 Node n = s.createNode(type, type, "");
                 n["steps"].appendElement();
                 EXPECT_TRUE(n["steps"].clearInputs());
             }
         },
         [](const Scene&) {}},
        {"elements made before element 0 gained a member",
         [](Scene& s) {
             Node n = s.createNode("ksxAll", "n", "");
             Input steps = n.createArray("steps", AttrType::Object);
             for (int i = 0; i < 6; ++i)
                 steps.appendElement();
             steps[uint64_t(5)].createInput("i", AttrType::Int) = int64_t(1);
             steps[uint64_t(0)].createInput("t", AttrType::String) = "l";
             // The same in a described array.
             Node x = s.createNode("xform", "x", "");
             x["steps"].appendElement();
             x["steps"][uint64_t(0)].createInput("extra", AttrType::Real) = 1.0;
         },
         [](const Scene& s) {
             EXPECT_FALSE(s.findNode("n")["steps"][uint64_t(1)].hasInput("t"));
             EXPECT_FALSE(s.findNode("x")["steps"][uint64_t(1)].hasInput("extra"));
         }},
        {"numbers on untyped inputs keep their bits",
         [](Scene& s) {
             Node a = s.createNode("ksxAll", "a", "");
             a.input("negativeZero") = -0.0;
             a.input("tiny") = ::zr::math::Vec3{1e-13, 0, 0};
         },
         [](const Scene& s) {
             const Node a = s.findNode("a");
             EXPECT_TRUE(std::signbit(a["negativeZero"].asReal()));
             EXPECT_EQ(a["tiny"].asVec3().x, 1e-13);
         }},
        {"references to nodes no file stores",
         [](Scene& s) {
             Node uv = s.createNode("defaultUVs", "uv", "");
             Node a = s.createNode("ksxAll", "a", "");
             a["n"] = uv;
             a["refs"].appendElement() = uv;
         },
         [](const Scene& s) {
             EXPECT_FALSE(s.findNode("a")["n"].asNode(false));
             EXPECT_FALSE(s.findNode("a")["refs"][uint64_t(0)].asNode(false));
         },
         false},
    };
    for (const KeepCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s = newScene();
        c.build(s);
        log.clear();
        expectEveryFormKeeps(s, c.check, c.whole);
        EXPECT_TRUE(errors().empty()) << errors().front();
        // New scenes say that no renderer is linked; nothing else may be said.
        EXPECT_THAT(warnings(), testing::Each(testing::AnyOf("Core node implementations are not linked.",
                                                             testing::StartsWith(c.warning ? c.warning : "-"))));
    }
}

TEST_F(SceneFileForms, ClearedObjectArraysKeepTheirBufferTypes) {
    Node x = scene.createNode("xform", "x", "");
    Node m = scene.createNode("mesh", "m", "");
    for (Node n : {x, m}) {
        n["steps"].appendElement();
        EXPECT_TRUE(n["steps"].clearInputs());
    }
    Scene fresh = newScene();
    Node freshMesh = fresh.createNode("mesh", "m", "");
    const Input first = m["steps"][uint64_t(0)];
    for (uint64_t i = 0; i < first.inputCount(); ++i) {
        if (first[i].type() != AttrType::Buffer) continue;
        EXPECT_EQ(first[i].bufferType(), freshMesh["steps"][uint64_t(0)][first[i].name()].bufferType())
            << first[i].name().buf();
    }
    expectEveryFormKeeps(scene, [](const Scene&) {});
}

TEST_F(SceneFileForms, BuffersOfNoFileDataAreLeftOutOfEveryFormAndTheSaveGoesOn) {
    Node a = scene.createNode("ksxAll", "a", "");
    void* addresses[2] = {&a, nullptr};
    uint64_t untyped[2] = {1, 2};
    ASSERT_TRUE(a.createInput("p", AttrType::Buffer).setBuffer(BufRef{addresses, DataType::Ptr, 2}));
    ASSERT_TRUE(a.createInput("nb", AttrType::Buffer).setBuffer(BufRef{untyped, DataType::Null, 2}));
    ASSERT_TRUE(a.createInput("none", AttrType::Buffer).setBuffer(BufRef{nullptr, DataType::Ptr, 0}));
    a["r"] = 2.0;  // what follows them is saved
    // An input of the node type's own keeps its default.
    Input indices = scene.createNode("xform", "x", "")["materials"][uint64_t(0)]["indices"];
    ASSERT_TRUE(indices.setBuffer(BufRef{untyped, DataType::Null, 2}));
    scene.createNode("ksxAll", "last", "");
    for (const std::string& form : forms()) {
        SCOPED_TRACE(form);
        log.clear();
        bool read = false;
        Scene copy = reloaded(scene, form, &read);
        EXPECT_TRUE(read);
        EXPECT_THAT(errors(), testing::ElementsAre("Cannot write Ptr buffer of a.p: its elements are not file data.",
                                                   "Cannot write Null buffer of a.nb: its elements are not file data.",
                                                   "Cannot write Ptr buffer of a.none: its elements are not file data.",
                                                   "Cannot write Null buffer of x.materials[0].indices: its elements are "
                                                   "not file data."));
        const Node back = copy.findNode("a");
        EXPECT_FALSE(back.hasInput("p"));
        EXPECT_FALSE(back.hasInput("nb"));
        EXPECT_FALSE(back.hasInput("none"));
        EXPECT_EQ(back["r"].asReal(), 2.0);
        const BufRef kept = copy.findNode("x")["materials"][uint64_t(0)]["indices"].asBuffer();
        EXPECT_EQ(kept.type, DataType::UInt32);
        EXPECT_EQ(kept.count, 0u);
        EXPECT_TRUE(copy.findNode("last"));
    }
    log.clear();
}

TEST_F(SceneFileForms, AnUnchangedSceneSavesToTheSameBytes) {
    scene.createNode("ksxAll", "a", "");
    scene.createNode("xform", "x", "");
    for (const char* form : {"ksa", "ksx"}) {
        SCOPED_TRACE(form);
        const std::string first = scratchPath(std::string("first.") + form);
        const std::string second = scratchPath(std::string("second.") + form);
        ASSERT_TRUE(scene.write(String(first.c_str())));
        ASSERT_TRUE(scene.write(String(second.c_str())));
        EXPECT_EQ(withoutTime(readBytes(second)), withoutTime(readBytes(first)));
    }
}

TEST_F(SceneFileForms, NodesTakenOutOfTheSceneCannotBeReferredTo) {
    Node world = scene.world(true);
    scene.enableUndo();
    Node a = scene.createNode("ksxAll", "a", "");
    Node b = scene.createNode("ksxAll", "b", "");
    ASSERT_TRUE(scene.undo());  // b goes, kept for redo
    log.clear();
    EXPECT_FALSE(a["r"].connect(b.output("outReal")));
    EXPECT_FALSE(a["n"].setNode(b));
    EXPECT_FALSE(a["r"].connected());
    EXPECT_FALSE(a["n"].asNode(false));
    EXPECT_THAT(errors(),
                testing::ElementsAre("Cannot connect Real 'a.r' to Real 'b.outReal', they are in different "
                                     "scenes.",
                                     "Cannot assign 'b' to 'a.n', it is in a different scene."));
    log.clear();
    ASSERT_TRUE(scene.redo());
    EXPECT_TRUE(a["r"].connect(b.output("outReal")));
    EXPECT_TRUE(a["n"].setNode(b));
    // Parenting takes the same road.
    Node c = scene.createNode("ksxAll", "c", "");
    ASSERT_TRUE(scene.undo());
    log.clear();
    EXPECT_FALSE(c.parentTo(world));
    EXPECT_EQ(world["children"].inputCount(), 0u);
    log.clear();
}

// ---- Hostile and damaged files ----

TEST_F(SceneFileForms, ZeroedFilesAreDamaged) {
    scene.createNode("ksxAll", "kept", "");
    for (const char* name : {"zero.ksa", "zero.ksx"}) {
        for (size_t size : {size_t(1), size_t(3), size_t(4096)}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(size));
            const std::string path =
                scratchPath(std::to_string(size) + name);  // (a repeated message is not logged)
            writeBytes(path, Bytes(size, 0));
            log.clear();
            EXPECT_FALSE(scene.read(String(path.c_str())));
            EXPECT_FALSE(scene.lastReadSucceeded());
            // (A file too short for the binary magic says so first.)
            ASSERT_FALSE(errors().empty());
            EXPECT_THAT(errors().back(),
                        HasSubstr("Cannot read damaged scene file (it starts with zero bytes): "));
            EXPECT_TRUE(scene.findNode("kept"));  // the scene stays as it was
        }
    }
    log.clear();
}

// A save cut short whose rest is zero bytes (a crash, a lost tail): the read says it failed,
// keeps the nodes before the damage and leaves out the rest.
TEST_F(SceneFileForms, FilesWithAZeroedTailAreDamaged) {
    scene.createNode("ksxAll", "first", "");
    for (int i = 0; i < 40; ++i) scene.createNode("ksxAll", String::format("n%d", i).buf(), "")["i"] = int64_t(i + 1);
    scene.createNode("ksxAll", "last", "");
    for (const char* form : {"ksa", "ksx"}) {
        SCOPED_TRACE(form);
        const std::string path = scratchPath(std::string("tail.") + form);
        ASSERT_TRUE(scene.write(String(path.c_str())));
        Bytes bytes = readBytes(path);
        std::fill(bytes.begin() + long(bytes.size() / 2), bytes.end(), 0);
        writeBytes(path, bytes);
        log.clear();
        Scene copy = newScene();
        copy.read(String(path.c_str()));
        EXPECT_FALSE(copy.lastReadSucceeded());
        ASSERT_FALSE(errors().empty());
        // The text names the place of its first zero byte.
        if (form == std::string("ksa")) {
            EXPECT_THAT(errors(), testing::ElementsAre(HasSubstr("INVALID TOKEN (")));
        }
        EXPECT_TRUE(copy.findNode("first"));
        EXPECT_FALSE(copy.findNode("last"));
    }
    log.clear();
}

TEST_F(SceneFileForms, InputPathsHaveABoundedDepth) {
    Node a = scene.createNode("ksxAll", "a", "");
    const auto path = [](uint64_t steps, const char* step) {
        std::string text = "a.o";
        for (uint64_t i = 1; i < steps; ++i)
            text += step;
        return text;
    };
    // The deepest path a text may hold, of members and of indices.
    EXPECT_TRUE(
        impl::parseKsa(implOf(scene), String((path(impl::kMaxInputPathSteps, ".b") + " = 1;\n").c_str())));
    EXPECT_TRUE(impl::parseKsa(
        implOf(scene),
        String(("a.l" + path(impl::kMaxInputPathSteps, "[0]").substr(3) + " = 1;\n").c_str())));
    EXPECT_TRUE(errors().empty()) << errors().front();
    // One step more is refused where it stands.
    for (const char* step : {".b", "[0]"}) {
        SCOPED_TRACE(step);
        log.clear();
        EXPECT_FALSE(impl::parseKsa(implOf(scene),
                                    String((path(impl::kMaxInputPathSteps + 1, step) + " = 1;\n").c_str())));
        ASSERT_EQ(errors().size(), 1u);
        EXPECT_THAT(errors()[0], HasSubstr("PARSE ERROR"));
        EXPECT_THAT(errors()[0], HasSubstr("input path longer than 256 steps."));
    }
    // The binary form refuses such a path too.
    KsxBytes deep;
    std::string member = "a.deep";
    for (uint64_t i = 0; i < impl::kMaxInputPathSteps; ++i)
        member += ".b";
    deep.header().create("ksxAll", "a").assign(uint32_t(AttrType::Int), member).i64(1);
    log.clear();
    readBytesIntoScene(deep);
    EXPECT_FALSE(a.hasInput("deep"));
    EXPECT_THAT(errors(), testing::Contains(HasSubstr("by a path of 257 steps (the most is 256)")));
    log.clear();
}

TEST_F(SceneFileForms, AFailedTextSaveSaysWhy) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
    scene.createNode("ksxAll", "a", "");
    File file;
    ASSERT_TRUE(file.open(String("/dev/full"), File::Write, File::Text));
    EXPECT_FALSE(impl::writeKsa(implOf(scene), file, false));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_THAT(errors()[0], testing::StartsWith("Failed to write scene text (offset: "));
    log.clear();
}

}  // namespace
}  // namespace zr::kesto_sdk::ksxtest
