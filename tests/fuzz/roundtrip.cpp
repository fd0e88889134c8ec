// Random scene operations through the public handles, then every save form: the input is a
// program of operations (nodes of built-in and of new types, typed writes of every kind with
// arbitrary strings and buffers, own inputs, arrays and objects, node references, connections,
// clearing and removing, undo and redo). Contracts: every save of the scene (".ksa", ".ksx",
// ".ksz" and serialize, with and without defaults) answers true and reads back into a new scene
// that holds the same nodes and values (SceneCompare.h); a text read back writes the same text
// again; an unchanged scene saves to the same text twice; every node and input goes with its
// scene.

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "SceneCompare.h"
#include "core/platform/Log.h"
#include "kesto_sdk/api/kesto_sdk.h"

namespace {

using zr::BufRef;
using zr::DataType;
using zr::String;
using namespace zr::kesto_sdk;


/// With KESTO_FUZZ_TRACE set, the operations and the library's messages go to standard error:
/// the way to read a reproducer as a list of scene operations.
bool tracing() {
    static const bool on = std::getenv("KESTO_FUZZ_TRACE") != nullptr;
    return on;
}

void trace(const char* format, ...) {
    if (!tracing()) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

void printMessage(void*, zr::LogType, const char* text) { std::fprintf(stderr, "  log: %s\n", text); }

/// Reals the text form writes specially, and plain ones.
const double kReals[] = {0.0,
                         -0.0,
                         1.0,
                         -1.0,
                         0.5,
                         0.1,
                         1e-13,
                         1e300,
                         -1e-300,
                         5e-324,
                         std::numeric_limits<double>::max(),
                         std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN(),
                         -std::numeric_limits<double>::quiet_NaN(),
                         0.30000000000000004,
                         123456789.125,
                         2147483648.0};

/// Names that the text form could take for something else, and plain ones.
const char* const kNames[] = {"a", "b", "n", "x1", "true", "False", "NULL", "inf", "nan", "steps", "t", "i"};

/// Types of nodes of their own: defined on the spot by the first node made of them.
const char* const kOwnTypes[] = {"own", "thing", "Own2"};

class Program {
public:
    Program(const uint8_t* data, size_t size, Scene& scene) : m_in(data, size), m_scene(scene) {
        static const std::vector<std::string> builtIns = [] {
            std::vector<std::string> names;
            const zr::StringVector types = prototype().nodeTypes();
            for (uint64_t i = 0; i < types.size(); ++i) names.emplace_back(types[i].buf(), types[i].len());
            return names;
        }();
        m_builtIns = &builtIns;
    }

    /// The scene of the built-in types every run starts from, made once per process.
    static Scene& prototype() {
        static Scene scene = [] {
            Scene s;
            s.loadDefs("load-core-nodes-only");
            return s;
        }();
        return scene;
    }

    void run() {
        for (int step = 0; step < 64 && !m_in.empty(); ++step) op();
    }

private:
    uint8_t byte() { return m_in.byte(); }
    static std::string shown(const String& s) { return zr::fuzz::detail::shown(std::string(s.buf(), s.len())); }
    uint64_t number(uint64_t max) { return m_in.number(max); }

    /// Arbitrary bytes, of at most `max`.
    std::string bytes(size_t max) { return m_in.text(max); }

    String name() {
        const uint8_t pick = byte();
        std::string out;
        if (pick < 128)
            out = kNames[pick % std::size(kNames)];
        else if (pick >= 160)
            out = bytes(12);
        return String(out.data(), out.size());
    }

    double real() {
        const uint8_t pick = byte();
        if (pick < 160) return kReals[pick % std::size(kReals)];
        if (pick < 220) return double(int64_t(number(2000)) - 1000) / 8;
        double value;
        uint64_t bits = number(UINT64_MAX);
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }

    template <class M>
    M math() {
        M value{};
        double* c = zr::math::components(value);
        const uint8_t mask = byte();  // the components to set; the others stay 0
        for (int i = 0; i < M::kComponents; ++i)
            if (mask & (1u << (i % 8))) c[i] = real();
        return value;
    }

    Node node() {
        if (m_nodes.empty()) return Node();
        const uint64_t pick = number(m_nodes.size());
        return pick == m_nodes.size() ? Node() : m_nodes[pick];
    }



    /// An input of a node: one of its own, or a member or element some levels down.
    Input input() {
        const Node owner = node();
        if (!owner || owner.inputCount() == 0) return Input();
        Input at = owner.input(number(owner.inputCount() - 1));
        while (at && at.inputCount() > 0 && (byte() & 1)) at = at.input(number(at.inputCount() - 1));
        return at;
    }

    AttrType type(bool containers) { return AttrType(number(containers ? 18 : 16)); }

    void write(Input target) {
        if (!target) return;
        const uint64_t kind = number(17);
        const bool ok = writeKind(target, kind);
        trace("  set %s (kind %d) -> %s: %s", shown(target.path()).c_str(), int(kind), ok ? "true" : "false",
              shown(target.valueToString()).c_str());
    }

    bool writeKind(Input target, uint64_t kind) {
        switch (kind) {
            case 0: return target.setBool(byte() & 1);
            case 1: return target.setInt(int64_t(number(UINT64_MAX)));
            case 2: return target.setUInt(byte() < 128 ? number(8) : number(UINT64_MAX));
            case 3: return target.setReal(real());
            case 4: return target.setVec2(math<zr::math::Vec2>());
            case 5: return target.setVec3(math<zr::math::Vec3>());
            case 6: return target.setVec4(math<zr::math::Vec4>());
            case 7: return target.setPos2(math<zr::math::Pos2>());
            case 8: return target.setPos3(math<zr::math::Pos3>());
            case 9: return target.setQuat(math<zr::math::Quat>());
            case 10: return target.setRgba(math<zr::math::Rgba>());
            case 11: return target.setMat3(math<zr::math::Mat3>());
            case 12: return target.setMat4(math<zr::math::Mat4>());
            case 13: {
                const std::string text = bytes(24);
                return target.setString(String(text.data(), text.size()));
            }
            case 14: return target.setNode(node());
            case 15: return writeBuffer(target);
            case 16: {
                // Text read as the input's type reads it.
                const std::string text = bytes(24);
                return target.set(text.c_str());
            }
            default: {
                // A value copied from another input.
                const Input other = input();
                return other && target.set(other);
            }
        }
    }

    bool writeBuffer(Input target) {
        // Every element type the files have a word for (all but Null and Ptr), and the neutral
        // buffer (no elements of no type).
        DataType type = DataType(1 + number(zr::kDataTypeCount - 2));
        const uint64_t count = number(8);
        if (type == DataType::Ptr) type = count ? DataType::Float : DataType::Null;
        std::vector<unsigned char> bytes(zr::dataTypeSize(type) * count);
        for (unsigned char& b : bytes) b = zr::dataTypeElemType(type) == DataType::Bool ? (byte() & 1) : byte();
        BufRef view;
        view.ptr = count ? bytes.data() : nullptr;
        view.type = type;
        view.count = count;
        return target.setBuffer(view);
    }

    std::string path(const Input& input) const { return input ? shown(input.path()) : std::string("(none)"); }
    std::string named(const Node& node) const { return node ? shown(node.name()) : std::string("(null)"); }

    void op() {
        switch (number(15)) {
            case 0: {
                const std::string& type = (*m_builtIns)[number(m_builtIns->size() - 1)];
                const String wanted = name();
                remember(m_scene.createNode(String(type.c_str()), wanted, String()));
                trace("createNode %s \"%s\" -> %s", type.c_str(), shown(wanted).c_str(), named(m_made).c_str());
                break;
            }
            case 1: {
                const char* type = kOwnTypes[number(std::size(kOwnTypes) - 1)];
                const String wanted = name();
                remember(m_scene.createNode(String(type), wanted, String()));
                trace("createNode %s \"%s\" -> %s (a type of its own)", type, shown(wanted).c_str(), named(m_made).c_str());
                break;
            }
            case 2:
            case 3: write(input()); break;
            case 4: {
                // An input, array or object of the node's own, or a member of an object.
                const AttrType kind = type(true);
                const bool array = byte() & 1;
                Input parent = input();
                const String wanted = name();
                Input made;
                std::string where;
                if (!parent || !parent.isObject()) {
                    Node owner = node();
                    if (owner) made = array ? owner.createArray(wanted, kind) : owner.createInput(wanted, kind);
                    where = named(owner);
                } else {
                    made = array ? parent.createArray(wanted, kind) : parent.createInput(wanted, kind);
                    where = path(parent);
                }
                trace("%s on %s \"%s\" type %d -> %s", array ? "createArray" : "createInput", where.c_str(),
                      shown(wanted).c_str(), int(kind), path(made).c_str());
                break;
            }
            case 5: {
                Input array = input();
                if (array && array.isArray()) {
                    const uint64_t n = number(3);
                    for (uint64_t i = 0; i <= n; ++i) {
                        Input element = array.appendElement();
                        trace("appendElement %s -> %s", path(array).c_str(), path(element).c_str());
                        write(element);
                    }
                }
                break;
            }
            case 6: {
                // A name the node lacks: an untyped input of its own.
                Node owner = node();
                const String wanted = name();
                if (owner) trace("input %s \"%s\" -> %s", named(owner).c_str(), shown(wanted).c_str(), path(owner.input(wanted)).c_str());
                break;
            }
            case 7: {
                Input target = input();
                const Node from = node();
                if (target && from && from.outputCount() > 0) {
                    const Output output = from.output(number(from.outputCount() - 1));
                    const bool ok = target.connect(output);
                    trace("connect %s |= %s.%s -> %s", path(target).c_str(), named(from).c_str(), shown(output.name()).c_str(),
                          ok ? "true" : "false");
                }
                break;
            }
            case 8: {
                Input target = input();
                if (target) {
                    target.disconnect();
                    trace("disconnect %s", path(target).c_str());
                }
                break;
            }
            case 9: {
                Input target = input();
                // Only arrays: clearing an object removes its members, and a removed member of a
                // node type's description has no file syntax.
                if (!target || !target.isArray()) break;
                trace("clearInputs %s -> %s", path(target).c_str(), target.clearInputs() ? "true" : "false");
                break;
            }
            case 10: {
                Input target = input();
                // Only elements: a removed member of a node type's description has no file syntax.
                if (!target || !target.isArray()) break;
                if (target && target.inputCount() > 0) {
                    if (byte() & 1) {
                        trace("removeLastInput %s -> %s", path(target).c_str(), target.removeLastInput() ? "true" : "false");
                    } else {
                        const uint64_t at = number(target.inputCount() - 1);
                        trace("removeInput %s %d -> %s", path(target).c_str(), int(at), target.removeInput(at) ? "true" : "false");
                    }
                }
                break;
            }
            case 11: {
                const Node gone = node();
                if (gone) trace("removeNode %s -> %s", named(gone).c_str(), m_scene.removeNode(gone) ? "true" : "false");
                break;
            }
            case 12: {
                const uint64_t n = 1 + number(3);
                trace("undo %d -> %s", int(n), m_scene.undo(n) ? "true" : "false");
                break;
            }
            case 13: {
                const uint64_t n = 1 + number(3);
                trace("redo %d -> %s", int(n), m_scene.redo(n) ? "true" : "false");
                break;
            }
            case 14: {
                // The nodes every scene may have.
                const uint64_t which = number(3);
                remember(which == 0   ? m_scene.global(true)
                         : which == 1 ? m_scene.state(true)
                         : which == 2 ? m_scene.world(true)
                                      : m_scene.settings(true));
                trace("well-known node -> %s", named(m_made).c_str());
                break;
            }
            default: {
                Node child = node();
                const Node parent = node();
                if (child && parent) trace("parentTo %s %s -> %s", named(child).c_str(), named(parent).c_str(), child.parentTo(parent) ? "true" : "false");
                break;
            }
        }
    }

    void remember(const Node& made) {
        m_made = made;
        if (made && m_nodes.size() < 64) m_nodes.push_back(made);
    }

    zr::fuzz::Input m_in;
    Scene& m_scene;
    const std::vector<std::string>* m_builtIns = nullptr;
    std::vector<Node> m_nodes;  // every node made, removed ones too
    Node m_made;                // the latest
};

Scene freshScene() { return Program::prototype().clone(); }

[[noreturn]] void lost(const char* form, const std::string& what) {
    std::fprintf(stderr, "round trip through %s: %s\n", form, what.c_str());
    KESTO_FUZZ_CHECK(!"the scene read back differs");
    std::abort();
}

void compare(const char* form, const Scene& scene, const Scene& copy, const zr::fuzz::CompareRules& rules = {}) {
    const std::string difference = zr::fuzz::sceneDifference(scene, copy, rules);
    if (!difference.empty()) lost(form, difference);
}

std::string text(const String& s) { return std::string(s.buf(), s.len()); }

/// Saves `scene` to `path`, reads it into a new scene and compares.
void throughFile(Scene& scene, const std::string& path, const char* form, const zr::fuzz::CompareRules& rules = {}) {
    KESTO_FUZZ_CHECK(scene.write(String(path.c_str())));
    Scene copy = freshScene();
    KESTO_FUZZ_CHECK(copy.read(String(path.c_str())));
    KESTO_FUZZ_CHECK(copy.lastReadSucceeded());
    compare(form, scene, copy, rules);
}

/// Serializes `scene`, parses the text into a new scene, compares, and serializes that again.
void throughText(const Scene& scene, bool writeDefaults) {
    const char* form = writeDefaults ? "serialize(true)" : "serialize";
    const std::string first = text(scene.serialize(writeDefaults));
    Scene copy = freshScene();
    if (!copy.parse(String(first.data(), first.size()))) lost(form, "the text does not read back:\n" + first);
    compare(form, scene, copy);
    const std::string again = text(copy.serialize(writeDefaults));
    if (zr::fuzz::withoutTimeLine(again) != zr::fuzz::withoutTimeLine(first))
        lost(form, "the text read back writes another text:\n" + first + "\n----\n" + again);
}

void check(Scene& scene) {
    const std::string dir = zr::fuzz::scratchDir() + "/roundtrip";
    zr::fuzz::removeTree(dir);
    zr::fuzz::makeDirs(dir);

    // A read answers the world node, making it (and the global and state nodes above it) when the
    // file has none: the scene gets them too before it is saved.
    scene.world(true);
    trace("-- saving");
    throughText(scene, false);
    throughText(scene, true);

    const std::string ksa = dir + "/scene.ksa";
    throughFile(scene, ksa, ".ksa");
    const std::string first = zr::fuzz::withoutTimeLine(zr::fuzz::readFile(ksa));
    {
        // The text read back writes the same text, and so does the scene saved again.
        Scene copy = freshScene();
        KESTO_FUZZ_CHECK(copy.read(String(ksa.c_str())));
        const std::string again = dir + "/again.ksa";
        KESTO_FUZZ_CHECK(copy.write(String(again.c_str())));
        if (zr::fuzz::withoutTimeLine(zr::fuzz::readFile(again)) != first)
            lost(".ksa", "the text read back writes another text:\n" + first + "\n----\n" +
                             zr::fuzz::withoutTimeLine(zr::fuzz::readFile(again)));
        KESTO_FUZZ_CHECK(scene.write(String(ksa.c_str())));
        if (zr::fuzz::withoutTimeLine(zr::fuzz::readFile(ksa)) != first)
            lost(".ksa", "a second save writes another text:\n" + first + "\n----\n" +
                             zr::fuzz::withoutTimeLine(zr::fuzz::readFile(ksa)));
    }
    throughFile(scene, dir + "/scene.ksx", ".ksx");
    // An archive refers to resources by file name alone.
    zr::fuzz::CompareRules archive;
    archive.ignoredInputs = {"inputPath.dir"};
    zr::fuzz::makeDirs(dir + "/ksz");
    throughFile(scene, dir + "/ksz/scene.ksz", ".ksz", archive);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zr::fuzz::begin();
    static const bool printing = [] {
        static int token;
        if (tracing()) zr::subscribeLog(&token, &printMessage);
        return true;
    }();
    (void)printing;
    Program::prototype();  // the process's prototype scene lives on: made before the counts
    const int64_t nodes = impl_nodeInstanceCount();
    const int64_t inputs = impl_inputInstanceCount();
    {
        Scene scene = freshScene();
        scene.enableUndo();
        Program(data, size, scene).run();
        check(scene);
    }
    KESTO_FUZZ_CHECK(impl_nodeInstanceCount() == nodes);
    KESTO_FUZZ_CHECK(impl_inputInstanceCount() == inputs);
    return 0;
}
