#pragma once

// Scenes that a scene file form must store without loss, and the forms under test. A round trip
// writes a scene, reads it into a new scene and writes that again: both files must be equal
// (apart from the time they were written) and both scenes must hash alike. The cases are plain
// functions over a scene, so that every form (binary now, text when it is read) runs the same
// table, and the forms can be chained (text -> binary -> text).

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "kesto_sdk/api/kesto_sdk.h"

namespace zr::kesto_sdk::ksxtest {

/// One scene to store: a name for failure messages and the steps that build it.
struct RoundTripCase {
    const char* name;
    std::function<void(Scene&)> build;
};

/// A scene file form: writes a scene to a path, reads a path into a scene, and tells which bytes
/// of a file say when it was written (masked before files are compared).
struct SceneForm {
    const char* name;
    std::function<bool(const Scene&, const std::string& path, bool writeDefaults)> write;
    std::function<bool(const Scene&, const std::string& path)> read;
    std::function<void(std::vector<unsigned char>& bytes)> maskTime;
};

/// The cases: every attribute type, every buffer element type, objects, object arrays, node
/// references with null elements and cycles, connections, ad hoc inputs, metadata, arrays with
/// trailing defaults and emptied arrays, built-in node types. The scene holds the built-in
/// types and the test type "ksxAll" (KsxTestSupport.h).
inline std::vector<RoundTripCase> roundTripCases() {
    using math::Mat3;
    using math::Mat4;
    std::vector<RoundTripCase> cases;
    cases.push_back({"empty scene", [](Scene&) {}});
    cases.push_back({"every attribute type", [](Scene& s) {
                         Node a = s.createNode("ksxAll", "a", "");
                         Node b = s.createNode("ksxAll", "b", "Shown Name");
                         a["b"] = false;
                         a["i"] = int64_t(-5);
                         a["u"] = uint64_t(1) << 63;
                         a["r"] = 0.1 + 0.2;
                         a["v2"] = math::Vec2{-0.0, 1e300};
                         a["v3"] = math::Vec3{1e-300, 2, 3};
                         a["v4"] = math::Vec4{1, 2, 3, 4};
                         a["p2"] = math::Pos2{5, 6};
                         a["p3"] = math::Pos3{7, 8, 9};
                         a["q"] = math::Quat{0, 0.6, 0, 0.8};
                         a["c"] = math::Rgba{0.1, 0.2, 0.3, 0.4};
                         Mat3 m3{};
                         Mat4 m4 = Mat4::identity();
                         for (int r = 0; r < 3; ++r)
                             for (int c = 0; c < 3; ++c) m3[r][c] = r * 3 + c + 0.5;
                         m4[3][0] = 10;
                         m4[3][2] = -4.25;
                         a["m3"] = m3;
                         a["m4"] = m4;
                         a["s"] = "quote \" and \\ backslash, tab\t, utf-8 \xc3\xa9";
                         a["n"] = b;
                         b["s"] = "";
                         b["r"] = std::numeric_limits<double>::infinity();
                     }});
    cases.push_back({"every buffer element type", [](Scene& s) {
                         Node a = s.createNode("ksxAll", "a", "");
                         for (uint32_t t = 1; t < kDataTypeCount; ++t) {
                             const DataType type = static_cast<DataType>(t);
                             if (type == DataType::Ptr) continue;  // addresses: no file holds them
                             const uint64_t size = dataTypeSize(type);
                             std::vector<unsigned char> bytes(size * 3);
                             for (size_t k = 0; k < bytes.size(); ++k)
                                 bytes[k] = type == DataType::Bool ? (k % 2) : static_cast<unsigned char>(k * 7 + t);
                             BufRef view;
                             view.ptr = bytes.data();
                             view.type = type;
                             view.count = 3;
                             Input input = a.createInput(String("buf") + dataTypeName(type), AttrType::Buffer);
                             input.setBuffer(view);
                         }
                         std::vector<float> pts = {1, 2, 3, 4, 5, 6};
                         BufRef view;
                         view.ptr = pts.data();
                         view.type = DataType::Vec3f;
                         view.count = 2;
                         a["pts"].setBuffer(view);
                     }});
    cases.push_back({"objects", [](Scene& s) {
                         Node a = s.createNode("ksxAll", "a", "");
                         a["obj"]["w"] = 2.0;
                         a["obj"]["t"] = "member";
                         a["obj"].createInput("extra", AttrType::Vec3) = math::Vec3{1, 2, 3};
                         Input inner = a["obj"].createInput("inner", AttrType::Object);
                         inner.createInput("deep", AttrType::Int) = int64_t(9);
                     }});
    cases.push_back({"object arrays", [](Scene& s) {
                         Node a = s.createNode("ksxAll", "a", "");
                         Input items = a["items"];
                         items.appendElement();
                         items.appendElement();
                         items[uint64_t(0)]["k"] = int64_t(1);
                         items[uint64_t(2)]["label"] = "third";
                         Node x = s.createNode("xform", "x", "");
                         x["steps"].appendElement();
                         x["steps"][uint64_t(1)]["time"] = 1.0;
                         x["steps"].appendElement();  // a last element that holds its defaults
                     }});
    cases.push_back({"node references with null elements", [](Scene& s) {
                         Node a = s.createNode("ksxAll", "a", "");
                         Node b = s.createNode("ksxAll", "b", "");
                         Node c = s.createNode("ksxAll", "c", "");
                         a["n"] = b;
                         b["n"] = c;
                         Input refs = a["refs"];
                         refs.appendElement() = b;
                         refs.appendElement();  // null
                         refs.appendElement() = c;
                         refs.appendElement();  // a null last element
                         b["refs"].appendElement();  // only a null element
                     }});
    cases.push_back({"connections", [](Scene& s) {
                         Node a = s.createNode("ksxAll", "a", "");
                         Node b = s.createNode("ksxAll", "b", "");
                         a["r"] |= b.output("outReal");
                         a["c"] |= b.output("outColor");
                         a["reals"].appendElement();
                         a["reals"].appendElement() |= b.output("outReal");
                         a["obj"]["w"] |= b.output("outReal");
                         a.createInput("adhocIn", AttrType::Real) |= b.output("outReal");
                     }});
    cases.push_back({"ad hoc inputs", [](Scene& s) {
                         Node a = s.createNode("ksxAll", "a", "");
                         a.createInput("extraReal", AttrType::Real) = 2.5;
                         a.createInput("extraZero", AttrType::Real) = 0.0;
                         a.createInput("extraText", AttrType::String) = "t";
                         Input list = a.createArray("extraList", AttrType::Int);
                         list.appendElement() = int64_t(1);
                         list.appendElement();
                         list.appendElement();
                         a.createArray("extraEmpty", AttrType::Real);
                         a.createInput("extraNode", AttrType::Node) = s.createNode("ksxAll", "b", "");
                     }});
    cases.push_back({"metadata", [](Scene& s) {
                         Node a = s.createNode("ksxAll", "a", "");
                         a["r"].meta("pos", AttrType::Vec3) = math::Vec3{1, 2, 3};
                         a["r"].meta("note", AttrType::String) = "hi";
                         a["items"][uint64_t(0)]["k"].meta("flag", AttrType::Bool) = true;
                     }});
    cases.push_back({"arrays with trailing defaults and emptied arrays", [](Scene& s) {
                         Node a = s.createNode("ksxAll", "a", "");
                         Input reals = a["reals"];
                         reals.appendElement() = 1.0;
                         reals.appendElement();
                         reals.appendElement();
                         Input names = a["names"];
                         names.appendElement() = "x";
                         names.appendElement();
                         names.appendElement() = "z";
                         a["items"].removeInput(uint64_t(0));  // the object array emptied
                         Node x = s.createNode("xform", "x", "");
                         x["steps"].removeInput(uint64_t(0));
                     }});
    cases.push_back({"built-in node types", [](Scene& s) {
                         Node cam = s.createNode("camera", "cam", "");
                         Node x = s.createNode("xform", "x", "");
                         Node world = s.world(true);
                         x.parentTo(world);
                         cam.parentTo(x);
                         cam["resolution"] = math::Vec2{640, 480};
                         s.settings(true);
                     }});
    return cases;
}

}  // namespace zr::kesto_sdk::ksxtest
