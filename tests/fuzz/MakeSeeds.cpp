// Writes the seed corpora of the fuzz targets with the library's own writers:
// fuzz_make_seeds <folder> puts seeds/<target>/<name> files below <folder>. A file target's
// seed is a script of reads (its length byte, then its bytes; see FileReads.h) followed by a
// file that File wrote; a codec seed is a codec byte followed by what the writers made.

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/platform/Compression.h"
#include "core/platform/File.h"
#include "core/platform/Path.h"
#include "core/platform/Zip.h"
#include "core/values/BufRef.h"
#include "core/values/String.h"
#include "core/values/StringIO.h"
#include "core/values/Version.h"
#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/defs/BuiltInKnd.h"
#include "KsxScenes.h"
#include "../usd/CrateSample.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Output.h"
#include "kesto_sdk/formats/KsxWriter.h"
#include "kesto_sdk/formats/BufferText.h"
#include "kesto_sdk/formats/KsaReader.h"
#include "kesto_sdk/formats/KsaWriter.h"
#include "kesto_sdk/scene/Scene.h"

namespace {

using namespace zr;
using fuzz::readFile;

// The corpus folder from the command line; seed() writes every file below it, so main must set it
// before any seed function runs.
std::string g_root;
// The process's scratch directory; fileBytes, zipSeeds, ksxSeeds and nothing else write temporary
// files here, reusing fixed names, so each written file is read back before the next write
// replaces it.
std::string g_work;

// Writes one seed as <g_root>/<target>/<name>, creating the target folder first; a failed write is
// only reported on stderr, so the run still goes on and exits 0.
void seed(const std::string& target, const std::string& name, const std::string& bytes) {
    fuzz::makeDirs(g_root + "/" + target);
    if (!fuzz::writeFile(g_root + "/" + target + "/" + name, bytes)) std::fprintf(stderr, "cannot write %s\n", name.c_str());
}

// Builds a read script: one count byte, then one byte per read. For {0, 1, 2} the result is the
// three-byte-plus-count string "\x03\x00\x01\x02". Both the count and each op are truncated to a
// char, so a script longer than 255 ops or an op above 255 would wrap.
std::string script(std::initializer_list<int> ops) {
    std::string s(1, char(ops.size()));
    for (int op : ops) s += char(op);
    return s;
}

// A DataType as an int, so that buffer element types can sit among the ops of a script.
int type(DataType t) { return int(t); }

// The bytes of a file that `write` fills, opened in `format`.
template <class Write>
std::string fileBytes(File::Format format, Write&& write) {
    // Every call writes to the same path, so the bytes are read back before returning and the next
    // call overwrites them.
    const std::string path = g_work + "/written";
    File f;
    f.open(path.c_str(), File::Write, format);
    // The caller's writer fills the file; closing it before the read makes sure all of its output
    // is on disk.
    write(f);
    f.close();
    return readFile(path);
}

// Element data shared by the buffer seeds; it is only wrapped in views, never copied.
const math::Vec3f kPoints[2] = {{1, 2, 3}, {4, 5.5f, 6}};
const unsigned char kColors[8] = {255, 0, 0, 9, 0, 128, 255, 9};  // two Rgb8 in a stride of 4
const unsigned char kFlags[3] = {1, 0, 1};

// Wraps static memory in a BufRef. The const_cast only lets the constant tables above fit the
// non-const pointer field. Calls here pass stride 0, except kColors as Rgb8, which uses stride 4
// to match its padding.
BufRef view(const void* memory, DataType t, uint64_t count, uint64_t stride) {
    BufRef v;
    v.ptr = const_cast<void*>(memory);
    v.type = t;
    v.count = count;
    v.stride = stride;
    return v;
}

// One value of each scalar type the File stream takes, several at or past the edge of a smaller
// type (65535, 4000000000u, a 64-bit value above 32 bits), so a reader's widths and signs get
// tested.
void writeValues(File& f) {
    f << true << 'x' << (signed char)-5 << (unsigned char)200 << (short)-2 << (unsigned short)65535 << 1
      << 4000000000u << int64_t(-1) << uint64_t(1099511627781ULL) << 1.5f << -2.25;
}

// One value of each math type, with fractional and negative components so that a text reader has
// to parse more than integers.
void writeMath(File& f) {
    f << math::Mat3d::identity() << math::Mat4d::identity() << math::Pos2d{-1.5, 4} << math::Pos3d{0.25, 0, -8}
      << math::Quatd{0, 0, 0, 1} << math::Rgbad{1, 0.5, 0.25, 1} << math::Vec2d{1, 2} << math::Vec3d{1, 2.5, 0}
      << math::Vec4d{1, -2, 3, 0.5};
}

// Covers a non-empty String, an empty String, a raw C string with UTF-8 bytes, and a StringIO.
void writeTexts(File& f) { f << String("ab") << String() << "h\xc3\xa9llo" << StringIO("buffer"); }

// Forty similar lines (mesh0 to mesh39). They repeat enough to compress well and are long enough
// for a block reader to see real compressed data.
std::string sceneText() {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "node mesh" + std::to_string(i) + " { pos 0.5 1.25 " + std::to_string(i) + " }\n";
    return text;
}

// A compressed block, then an empty compressed block from a null pointer with size 0, then an
// uncompressed block: the three block cases a reader must handle in a row.
void writeBlocks(File& f) {
    const std::string text = sceneText();
    f.write(text.data(), text.size(), Compression::Zlib);
    f.write(nullptr, 0, Compression::Zlib);
    f.write("plain", 5, Compression::None);
}

// Three buffers separated by single space characters. The middle one is written with the second
// argument true, unlike the other two, and uses a stride of 4 for 3-byte Rgb8 elements.
void writeBuffers(File& f) {
    f.write(view(kPoints, DataType::Vec3f, 2, 0), false);
    f << ' ';
    f.write(view(kColors, DataType::Rgb8, 2, 4), true);
    f << ' ';
    f.write(view(kFlags, DataType::Bool, 3, 0), false);
}

// The same scripts are paired once with a binary file and once with a text file (main calls this
// with each format), so one set of reads covers both readers. Each script's ops come before the
// bytes the matching writer produced.
void fileSeeds(const char* target, File::Format format) {
    const int vec3f = type(DataType::Vec3f), rgb8 = type(DataType::Rgb8), boolean = type(DataType::Bool);
    seed(target, "values", script({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 29, 11}) + fileBytes(format, writeValues));
    seed(target, "math", script({12, 13, 14, 15, 16, 17, 18, 19, 20, 30, 0, 0, 20}) + fileBytes(format, writeMath));
    seed(target, "texts", script({21, 21, 22, 31, 22, 29}) + fileBytes(format, writeTexts));
    seed(target, "blocks", script({24, 25, 23, 5, 29, 24}) + fileBytes(format, writeBlocks));
    // Here the ops are followed by arguments, such as the element type and the count 2 or 3, that
    // match the buffers writeBuffers wrote.
    seed(target, "buffers", script({26, vec3f, 2, 0, 0, 28, rgb8, 2, 2, 1, 27, boolean, 3, 0, 0, 31}) +
                                fileBytes(format, writeBuffers));
    // A file written with an inline lambda: CRLF and LF line ends, an empty line, and a real and
    // an int after the text.
    seed(target, "whole", script({31, 23, 0, 30, 1, 40, 21}) + fileBytes(format, [](File& f) {
                              f << "line one\r\nline two\n\n" << 3.25 << ' ' << -7;
                          }));
}

// Copies exactly size bytes from the vector's data into a std::string, so embedded zero bytes are
// kept.
std::string bytesOf(const ds::Vector<unsigned char>& v) { return std::string(reinterpret_cast<const char*>(v.data), v.size); }

// Each codec seed starts with one selector byte, 0 to 5, that picks the codec; the rest is that
// codec's input. The zlib pair differs only in the third argument of compress, false and then
// true, matching the "zlib" and "zlib-hex" names.
void codecSeeds() {
    const std::string text = sceneText();
    const auto* raw = reinterpret_cast<const unsigned char*>(text.data());
    // Only the first 300 bytes of the scene text, which keeps this seed short.
    seed("codecs", "roundtrip", std::string(1, '\0') + text.substr(0, 300));
    seed("codecs", "zlib", std::string(1, '\1') + bytesOf(compress(raw, text.size(), false, Compression::Zlib)));
    seed("codecs", "zlib-hex", std::string(1, '\2') + bytesOf(compress(raw, text.size(), true, Compression::Zlib)));
    // The two Rgba8 colours as the text that StringIO makes from a buffer view.
    seed("codecs", "text-block", std::string(1, '\3') + StringIO(view(kColors, DataType::Rgba8, 2, 0), true).buf());
    seed("codecs", "binary-block", std::string(1, '\4') + fileBytes(File::Binary, writeBlocks));
    seed("codecs", "hex", std::string(1, '\5') + bytesOf(encodeHex(raw, 64)));
}

void zipSeeds() {
    // Builds a small input tree: a scene, a texture in a subfolder, a png named like the scene,
    // and a text file.
    const std::string in = g_work + "/in";
    fuzz::makeDirs(in + "/tex");
    fuzz::writeFile(in + "/shot.ksx", fileBytes(File::Binary, writeBlocks));
    fuzz::writeFile(in + "/tex/wood.png", "wood pixels");
    fuzz::writeFile(in + "/shot.png", "a thumbnail named like the scene");
    fuzz::writeFile(in + "/notes.txt", sceneText().substr(0, 200));
    const std::string scene = in + "/shot.ksx", wood = in + "/tex/wood.png", thumb = in + "/shot.png",
                      notes = in + "/notes.txt";
    // Writes an archive of `inputs` to one fixed path per extension and stores its bytes as a
    // seed. Since the path is reused, each seed is read before the next archive replaces it.
    auto archive = [&](const char* target, const char* name, StringVector inputs, bool ksz) {
        const std::string path = g_work + "/shot." + (ksz ? "ksz" : "zip");
        ksz ? fs::writeKsz(path.c_str(), inputs, {}) : fs::writeZip(path.c_str(), inputs, {});
        seed(target, name, readFile(path));
    };
    archive("zip", "scene", {scene.c_str(), wood.c_str(), thumb.c_str()}, false);
    archive("zip", "resources", {wood.c_str(), notes.c_str()}, false);
    // An archive with no entries gives the reader its smallest valid input.
    archive("zip", "empty", {}, false);
    archive("ksz", "scene", {scene.c_str(), wood.c_str(), thumb.c_str()}, true);
    // A ksz holding only the scene, without the png that shares its name.
    archive("ksz", "scene-only", {scene.c_str()}, true);
    archive("ksz", "resources", {wood.c_str(), notes.c_str()}, true);
}

void textSeeds() {
    // Number texts from the library's own formatter, covering the extremes of int8 and uint64,
    // hex, a small exponent and a bool, followed by hand-written texts with overflow, NaN,
    // infinity, suffixes and a non-number.
    std::vector<std::string> numbers = {String::format(-128).buf(), String::format(uint64_t(18446744073709551615ULL)).buf(),
                                        String::format(int64_t(-42), String::Hex).buf(),
                                        String::format(65535u, String::Hex).buf(), String::format(1.5e-7).buf(),
                                        String::format(-2.25f).buf(), String::format(true).buf(), "1e308", "-nan",
                                        "inf", ".5f", "0xFF8000", "12L", "x"};
    // Seeds are named n0, n1, and so on by their position in the list.
    for (size_t i = 0; i < numbers.size(); ++i) seed("numbers", "n" + std::to_string(i), numbers[i]);

    // Each version seed holds several lines separated by '\n'. The dotted one mixes formatter
    // output with a malformed line.
    seed("versions", "dotted", std::string(Version(26, 4, 0, 1).toString().buf()) + "\n" + Version(3, 1).toString(false).buf() +
                                   "\n1..2.x.9.9");
    // A first part equal to the uint64 maximum, then a short version.
    seed("versions", "large", "18446744073709551615.0.1\n26.4\n");

    // Each paths seed has a first line and a second line. The seeds mix a joined path, a Windows
    // drive path, a UNC path, dot segments with spaces, and a quoted path.
    seed("paths", "joined", std::string(Path::join("scenes/shot", "res/wood.png").buf()) + "\nkb");
    seed("paths", "windows", "C:\\Users\\x\\..\\scene.ksx\n.ksz");
    seed("paths", "unc", "\\\\server\\share\\dir\\file.tar.gz\ntxt");
    seed("paths", "dots", " /a/./b/../c//d/ \n");
    seed("paths", "quoted", std::string(Path::quote("with space/x.ksx").buf()) + "\n\"");

    // Argument lists, one per line with the tool name first, mixing '-', '--' and '/' prefixes,
    // ':' values and a differently cased option.
    seed("args", "options", "tool\n-v\n--input:scene.ksx\n/o:out.png\n-x:1\n/?\n--HELP");
    seed("args", "paths", "tool\nscene.ksx\n/abs/path\n-q");
    // A NUL byte separates the argument lines from the tab-separated pairs that follow.
    seed("args", "redefine", std::string("tool\n-v\n--version") + '\0' + "v\thelp\nin\tinput\nx\tx");

    // Escaped text from the library's escape and escapeHex, then raw escapes, one of them with a
    // non-hex digit.
    seed("text", "escapes", std::string(String("say \"hi\" \\ there").escape().buf()) + "\n" +
                                String("tab\tline\nquote\"").escapeHex(true).buf() + "\n\\x4g\\x41");
    // Valid UTF-8, a doubled byte order mark, and invalid sequences.
    seed("text", "utf8", "h\xc3\xa9llo\n\xef\xbb\xbf\xef\xbb\xbf" "bom\n\xc3\x28\xed\xa0\x80");
    seed("text", "natural", "file10\nfile2\n  FILE2 ");
    seed("text", "comments", "{\"a\": 1, // note\n/* block */ \"b\": \"x // y\"}\nname012");
}

}  // namespace

// Node definitions: the built-in text, and small documents with every kind of input, output and
// enumeration, the redefinitions of derived types, and faults the reader reports.
void kndSeeds() {
    // The built-in definitions text, so the reader gets a large, valid document.
    seed("knd", "builtin", kesto_sdk::impl::builtInKndText().buf());
    // Covers limits, localised labels and help, a key starting with '$', partial vector and colour
    // values, node references, arrays, an object and an object array. Type b then redefines inputs
    // of the same names.
    seed("knd", "inputs", R"({"libInfo": {"name": "seed"},
  "a": {"inputs": {
    "count": {"type": "int", "value": 3, "minex": 0, "maxex": 10, "step": 2, "prec": 1},
    "size": {"type": "uint", "min": -5, "max": 4294967295},
    "gain": {"type": "real", "value": 0.5, "smin": 0, "smax": 100, "rt": false, "units": "dB",
             "label": {"en": "Gain", "de": "Verstaerkung"}, "help": {"en": "How loud."}, "$note": "comment"},
    "dir": {"type": "vec3", "value": {"x": 1}}, "tint": {"type": "rgba", "value": {"r": 255, "g": 128, "b": 0}},
    "xf": {"type": "mat4", "value": 1}, "name": {"type": "string", "value": "n"}, "on": {"type": "bool", "value": true},
    "ref": {"type": "node", "accepts": ["material", "texture"]},
    "names": {"type": "string[]"}, "pts": {"type": "vec3f[]"}, "ids": {"type": "uint32[]"},
    "obj": {"type": "object", "inputs": {"k": {"type": "real"}}},
    "items": {"type": "object[]", "inputs": {"w": {"type": "int", "value": 2}}}}},
  "b": {"inputs": {"Gain": {"type": "real", "max": 2}, "pts": {"type": "vec3f[]"}, "count": {"type": "int"}}}})");
    // Enumeration values of mixed kinds, labels given as an array and as an object, a value list
    // given as a string, and a type with more labels than values.
    seed("knd", "enums", R"({"a": {"inputs": {
    "mode": {"type": "int", "enum": {"values": ["add", "subtract", 4, 0.1],
             "labels": {"es": ["sumar", "restar"], "en": {"x": "Add"}}, "help": {"en": ["Adds."]}}},
    "city": {"type": "string", "enum": {"values": "city_enumValues"}}}},
  "b": {"inputs": {"mode": {"type": "int", "enum": {"values": ["one"], "labels": {"en": ["One", "Two"]}}}}}})");
    seed("knd", "outputs", R"({"a": {"outputs": {"outValue": {"type": "real", "value": 2, "units": "m"},
    "outColor": {"type": "rgba", "value": {"r": 1}, "label": {"es": "Color"}, "count": 3, "note$": 1},
    "points": {"type": "vec2d[]"}, "bad": {"type": "node"}}},
  "b": {"outputs": {"outValue": {"type": "vec3", "help": {"en": "Kept as real."}}}}})");
    // Each type in this seed carries one deliberate fault, such as a name starting with a digit, a
    // negative uint, or an enum value of the wrong kind.
    seed("knd", "faults", R"({"a": {"inputs": {"gain": {"type": "real"}}},
  "b": {"inputs": {"gain": {"type": "string"}}},
  "c": {"inputs": {"9x": {"type": "real"}}},
  "d": {"inputs": {"v": {"type": "uint", "value": -1}}},
  "e": {"inputs": {"o": {"type": "object", "inputs": {"o": {"type": "object", "inputs": {"r": {"type": "rgba", "value": [1]}}}}}}},
  "f": {"outputs": {"o": {"type": "real[]"}}},
  "g": {"inputs": {"e": {"type": "int", "enum": {"values": [true]}}}}})");
}

// Node library headers: complete, with comments and padding, and each way one fails.
void libInfoSeeds() {
    seed("libinfo", "builtin", kesto_sdk::impl::builtInKndText().buf());
    // Leading comments, a block comment, and padded name and prefix strings in an otherwise
    // complete header.
    seed("libinfo", "full", R"(// a library
{"libInfo": {"name": " Lib ", "author": "A", "description": "D", "url": "U", /* padded */ "prefix": " fx ",
  "version": "1.2", "sdkVersion": "26.4", "svgIcon": "<svg/>"}, "nodes": {}})");
    // The header variants cover wrong member types, a null or string libInfo, a prefix starting
    // with a digit, a newer sdkVersion, a top-level array, and a truncated document.
    seed("libinfo", "missing", R"({"libInfo": {"prefix": 5, "version": null}})");
    seed("libinfo", "null", R"({"libInfo": null})");
    seed("libinfo", "string", R"({"libInfo": "fx"})");
    seed("libinfo", "prefix", R"({"libInfo": {"prefix": "1abc", "version": "1", "sdkVersion": "26"}})");
    seed("libinfo", "newer", R"({"libInfo": {"prefix": "fx", "version": "1", "sdkVersion": "26.4.0.1"}})");
    seed("libinfo", "array", "[1, 2]");
    seed("libinfo", "broken", R"({"libInfo": {"prefix": "fx", )");
}

// Scenes written by the binary writer, with and without defaults, one with the header of files
// that keep only changed elements, and one with remove and end records appended.
void ksxSeeds() {
    using namespace kesto_sdk;
    // The scene takes the shared fuzz definitions, so the seeds use the same node types as the
    // target.
    Scene scene;
    scene.parseDefs(String(fuzz::kKsxFuzzDefs));
    // Writes the scene to one fixed file in binary and returns its bytes. It is called again after
    // each change, so each seed shows the scene as it is at that point.
    auto write = [&](bool writeDefaults) {
        const std::string path = g_work + "/scene.ksx";
        File f;
        f.open(path.c_str(), File::Write, File::Binary);
        kesto_sdk::impl::writeKsx(static_cast<kesto_sdk::impl::Scene*>(scene.impl()), f, writeDefaults, nullptr);
        return readFile(path);
    };
    // Written before any node exists.
    seed("ksx", "empty", write(false));
    // Node a sets every input of "thing" to a value other than its default; b serves as a
    // reference and connection source.
    Node a = scene.createNode("thing", "a", "");
    Node b = scene.createNode("thing", "b", "");
    a["b"] = false;
    a["i"] = int64_t(-3);
    a["u"] = uint64_t(7);
    a["r"] = 0.25;
    a["v2"] = math::Vec2{1, 2};
    a["v3"] = math::Vec3{1, 2, 3};
    a["v4"] = math::Vec4{1, 2, 3, 4};
    a["p2"] = math::Pos2{1, 2};
    a["p3"] = math::Pos3{1, 2, 3};
    a["q"] = math::Quat{0, 0, 0.6, 0.8};
    a["c"] = math::Rgba{1, 0.5, 0.25, 1};
    a["m3"] = math::Mat3::identity();
    math::Mat4 m = math::Mat4::identity();
    m[3][0] = 5;
    a["m4"] = m;
    a["s"] = "text";
    a["n"] = b;
    a["pts"].setBuffer(view(kPoints, DataType::Vec3f, 2, 0));
    // An input that is not in the definitions is created on the node, carrying a buffer.
    a.createInput("colors", AttrType::Buffer).setBuffer(view(kColors, DataType::Rgba8, 2, 0));
    a["reals"].appendElement() = 1.0;
    // An appended element with no value assigned, next to one that has a value.
    a["reals"].appendElement();
    a["refs"].appendElement() = b;
    a["refs"].appendElement();
    a["items"].appendElement();
    // Only element 1 gets a label; element 0, appended here, keeps its defaults.
    a["items"][uint64_t(1)]["label"] = "second";
    a["obj"]["w"] = 2.0;
    a.createInput("extra", AttrType::Real) = 0.0;
    a["r"].meta("note", AttrType::String) = "meta";
    // Two connections: one to a plain input, and one to an array element.
    a["v3"] |= b.output("outColor");
    a["reals"].appendElement() |= b.output("outReal");
    seed("ksx", "values", write(false));
    // The bytes written with defaults are kept in a variable because the old-layout seed is made
    // from them.
    const std::string all = write(true);
    seed("ksx", "defaults", all);
    // The same file marked as one that keeps only changed elements (reserved byte 0xFF).
    std::string old = all;
    uint64_t n = 0;
    // Reads the 64-bit length stored at offset 11. Its 8 bytes end at offset 19, so 19 + n is the
    // first byte after the n bytes that follow the length.
    std::memcpy(&n, old.data() + 11, 8);
    old[19 + n] = '\xff';
    seed("ksx", "old-layout", old);
    // A remove record, then an end record with a record after it.
    std::string more = write(false);
    // Helpers that append raw records. u32 writes 4 bytes and text writes an 8-byte length before
    // the bytes, both in the host's byte order.
    auto u32 = [&](uint32_t v) { more.append(reinterpret_cast<const char*>(&v), 4); };
    auto text = [&](const std::string& t) {
        const uint64_t len = t.size();
        more.append(reinterpret_cast<const char*>(&len), 8);
        more += t;
    };
    u32(4);
    text("b");
    more.append(32, '\xff');
    u32(255);
    u32(1);
    text("thing");
    text("c");
    more.append(32, '\xff');
    seed("ksx", "commands", more);
}

// Resume-state headers in the engine's layout (the library reads them and writes none): with a
// preview, of versions 5 and 4, and without a preview.
void ksiSeeds() {
    // Lays out a header field by field in host byte order. The preview part is added only when px
    // and py are both non-zero; it holds px*py*4 bytes of 0x40, stored zlib-compressed with the
    // raw and packed sizes between '.' marks. Version 5 and up adds one uint32, and version 6 and
    // up also adds a hash.
    auto header = [](uint64_t version, uint32_t px, uint32_t py) {
        std::string out = "KSI";
        auto put = [&](const auto& v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); };
        put(version);
        put(uint64_t(0x1234));
        put(uint64_t(64));
        put(px);
        put(py);
        if (px && py) {
            std::vector<unsigned char> pixels(size_t(px) * py * 4, 0x40);
            ds::Vector<unsigned char> packed = compress(pixels.data(), pixels.size(), false, Compression::Zlib);
            out += ".1.";
            put(uint64_t(pixels.size()));
            out += '.';
            put(uint64_t(packed.size));
            out += '.';
            out.append(reinterpret_cast<const char*>(packed.data), packed.size);
        }
        put(uint32_t(1920));
        put(uint32_t(1080));
        put(1.0f);
        put(0.5f);
        put(uint32_t(0));
        if (version >= 5) put(uint32_t(1));
        if (version >= 6) put(uint64_t(String("atlas").hash()));
        return out;
    };
    // The 4x3 preview gives 48 raw bytes, and version 7 gets both extra fields.
    seed("ksi", "v7-preview", header(7, 4, 3));
    // px is 0, so py 480 alone adds no preview.
    seed("ksi", "v5", header(5, 0, 480));
    seed("ksi", "v4", header(4, 0, 0));
}

// The text scene writer's own output for a scene of every kind of content, with and without
// defaults, and texts that end in each kind of error.
void ksaSeeds() {
    kesto_sdk::Scene scene;
    scene.loadDefs("load-core-nodes-only");
    auto* raw = static_cast<kesto_sdk::impl::Scene*>(scene.impl());
    // Statements covering connections, appended and null array elements, sparse steps, special
    // reals, math values, escaped strings, members and a connection from a node that does not
    // exist.
    std::string text =
        "number n;\nnumber n2;\nn2.value |= n.outValue;\nn.value = 2.5f;\nxform x;\nxform y;\n"
        "x.children[*] = y;\nx.children[*] = null;\nx.steps[1].time = 0.5f;\nx.extra = 3;\n"
        "x.visibility = \"hidden\";\nmesh m;\nm.steps[0].points = pos3f[2]{0 0 0 1 0.1 1e-20};\n"
        "holder h;\nh.b = true;\nh.u = 7u;\nh.r = 0.30000000000000004f;\nh.ninf = -inf;\nh.pinf = +inf;\n"
        "h.nan = +nan;\nh.v = vec3(1 2 3);\nh.c = rgba(1 0 0);\nh.m = mat3(1 0 0 0 1 0 0 0 1);\n"
        "h.s = \"q \\\" b \\\\\";\nh.o.m = 5;\nh.o.e = {};\nh.l[1] = 2;\nh.g[1][0] = 1;\nh.q |= nowhere.out;\n";
    // Adds one buffer statement for each data type that has a word. Each gets 2 elements of
    // alternating 0 and 1 components, so a type with 3 components gets "0 1 0 1 0 1 ".
    for (uint32_t t = 1; t < kDataTypeCount; ++t) {
        const String word = kesto_sdk::impl::bufferElementWord(static_cast<DataType>(t));
        if (word.isEmpty()) continue;
        std::string values;
        for (uint64_t i = 0; i < 2 * dataTypeElemCount(static_cast<DataType>(t)); ++i) values += std::to_string(i % 2) + " ";
        text += std::string("h.b") + word.buf() + " = " + word.buf() + "[2]{" + values + "};\n";
    }
    // The parsed scene is written back twice, without and with defaults, so the ksa seeds are the
    // writer's own output.
    kesto_sdk::impl::parseKsa(raw, String(text.c_str()));
    for (bool defaults : {false, true}) {
        StringIO io;
        kesto_sdk::impl::serializeKsa(raw, io, defaults);
        seed("ksa", defaults ? "scene-defaults" : "scene", std::string(io.buf(), io.len()));
    }
    // Hand-written texts: header comment lines, keyword statements in several cases, a buffer with
    // more values than its count, and very large indices and counts.
    seed("ksa", "headers", "# kesto scene - 2019-11-22T10:00:00\n# 22-11-2019 10:00\n# sketchup 2017\n# time:\n");
    seed("ksa", "statements", "define T;\nwith T;\n.x = 1;\nT t:\n.y[2].z = 1.5f;\nREMOVE t;\nremove c:\n");
    seed("ksa", "errors", "xform a;\na.b = vec3f[1]{1,2,3,4};\n");
    seed("ksa", "sizes", "xform a;\na.l[70000] = 1;\na.b = vec3f[99999999999]{};\n");
}

// Crate layers made by the tests' own crate writer: a layer touching most value forms, in the
// oldest and newest versions read, an empty one, and a few damaged ones.
void usdcSeeds() {
    using zr::usd::test::CrateWriter;
    CrateWriter sample = zr::usd::test::sampleCrate();
    // The sample layer, then the same bytes cut in half.
    seed("usdc", "sample_0_8_0.usdc", sample.bytes());
    std::string bytes = sample.bytes();
    seed("usdc", "sample_cut.usdc", bytes.substr(0, bytes.size() / 2));
    // Changing minor before each bytes() call writes the same layer again with a different minor
    // version, as the file names show.
    sample.minor = 11;
    seed("usdc", "sample_0_11_0.usdc", sample.bytes());
    sample.minor = 4;
    seed("usdc", "sample_0_4_0.usdc", sample.bytes());
    // A minimal layer: one path node and one spec with an empty field set.
    CrateWriter empty;
    empty.pathNodes = {{0, 0, -2}};
    empty.specs = {{0, empty.fieldSet({}), 7}};
    seed("usdc", "empty.usdc", empty.bytes());
    CrateWriter loop = zr::usd::test::sampleCrate();
    // Puts values into a copy of the sample and points field 3 at a rep built from the offset of
    // the first of them, matching the seed's name.
    uint64_t dict = loop.put(uint64_t(1));
    loop.put(loop.string("self"));
    loop.put(int64_t(8));
    loop.put(CrateWriter::rep(31, dict));
    loop.fields[3].second = CrateWriter::rep(31, dict);
    seed("usdc", "self_dictionary.usdc", loop.bytes());
}

// Needs exactly one argument, the corpus folder; any other count prints usage and returns 2.
// g_root and g_work are set before the seed functions run, since each of them writes through these
// two.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds <corpus folder>\n");
        return 2;
    }
    g_root = argv[1];
    g_work = fuzz::scratchDir();
    fileSeeds("file_binary", File::Binary);
    fileSeeds("file_text", File::Text);
    codecSeeds();
    zipSeeds();
    textSeeds();
    kndSeeds();
    libInfoSeeds();
    ksxSeeds();
    ksiSeeds();
    ksaSeeds();
    usdcSeeds();
    return 0;
}
