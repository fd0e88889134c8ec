#pragma once

#include <array>
#include <cmath>

#include "CrateWriter.h"

// A small crate layer of our own that touches most value forms: layer metadata, a prim with
// kind and applied schemas, inline and out-of-line scalars, a plain array, a compressed int
// array, a table-coded float array, time samples, a relationship, a reference and a child.
//
//   ( upAxis = "Z"  metersPerUnit = 0.01  customLayerData = { string creator = "tests" } )
//   def Xform "World" ( kind = "component"  prepend apiSchemas = ["MaterialBindingAPI"] )
//   {
//       uniform double size = 2
//       point3f[] points = [(1, 2, 3), (4, 5, 6), (-1, 0.5, 8)]
//       int[] ids = [0, 3, 6, ... 57]                           (20 values, compressed)
//       float[] widths = [0.5, 1.5, 0.5, 1.5, ...]              (20 values, table-coded)
//       quatf orient = (1, 0, 0, 0)
//       quatf orient.timeSamples = { 0: (1, 0, 0, 0), 10: (0, 0, 0, 1) }
//       rel mat = </World/Child>
//       over "Child" ( prepend references = @./other.usda@</Root> ) {}
//   }
//   (path /Root exists only as the reference's target)

namespace zr::usd::test {

inline CrateWriter sampleCrate() {
    CrateWriter w;
    using R = CrateWriter;
    auto tokenVector = [&](const std::vector<std::string>& names) {
        uint64_t at = w.put(uint64_t(names.size()));
        for (const std::string& n : names) w.put(w.token(n));
        return at;
    };
    // Paths: 0 /, 1 /World, 2 .size, 3 .points, 4 .ids, 5 .widths, 6 .orient, 7 .mat, 8 /World/Child, 9 /Root.
    uint32_t world = w.token("World"), child = w.token("Child"), root = w.token("Root");
    w.pathNodes = {{0, 0, -1},
                   {1, int32_t(world), 8},
                   {2, -int32_t(w.token("size")), 0},
                   {3, -int32_t(w.token("points")), 0},
                   {4, -int32_t(w.token("ids")), 0},
                   {5, -int32_t(w.token("widths")), 0},
                   {6, -int32_t(w.token("orient")), 0},
                   {7, -int32_t(w.token("mat")), 0},
                   {8, int32_t(child), -2},
                   {9, int32_t(root), -2}};

    // Layer metadata.
    uint64_t rootChildren = tokenVector({"World"});
    uint64_t meters = w.put(0.01);
    uint64_t dict = w.put(uint64_t(1));
    w.put(w.string("creator"));
    w.put(int64_t(8));
    w.put(R::rep(10, w.string("tests"), false, true));
    uint32_t rootSet = w.fieldSet({w.field("primChildren", R::rep(41, rootChildren)),
                                   w.field("upAxis", R::rep(11, w.token("Z"), false, true)),
                                   w.field("metersPerUnit", R::rep(9, meters)),
                                   w.field("customLayerData", R::rep(31, dict))});

    // /World.
    uint64_t worldChildren = tokenVector({"Child"});
    uint64_t worldProperties = tokenVector({"size", "points", "ids", "widths", "orient", "mat"});
    uint64_t schemas = w.put(uint8_t(0x20));
    w.put(uint64_t(1));
    w.put(w.token("MaterialBindingAPI"));
    uint32_t worldSet = w.fieldSet({w.field("specifier", R::rep(42, 0, false, true)),
                                    w.field("typeName", R::rep(11, w.token("Xform"), false, true)),
                                    w.field("kind", R::rep(11, w.token("component"), false, true)),
                                    w.field("apiSchemas", R::rep(32, schemas)),
                                    w.field("primChildren", R::rep(41, worldChildren)),
                                    w.field("properties", R::rep(41, worldProperties))});

    float two = 2.0f;
    uint32_t twoBits;
    std::memcpy(&twoBits, &two, 4);
    uint32_t sizeSet = w.fieldSet({w.field("typeName", R::rep(11, w.token("double"), false, true)),
                                   w.field("variability", R::rep(44, 1, false, true)),
                                   w.field("default", R::rep(9, twoBits, false, true))});

    uint64_t points = w.put(uint64_t(3));
    for (float f : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, -1.0f, 0.5f, 8.0f}) w.put(f);
    uint32_t pointsSet = w.fieldSet({w.field("typeName", R::rep(11, w.token("point3f[]"), false, true)),
                                     w.field("default", R::rep(24, points, true))});

    std::vector<int32_t> idValues;
    for (int i = 0; i < 20; ++i) idValues.push_back(3 * i);
    uint64_t ids = w.put(uint64_t(20));
    w.putBytes(CrateWriter::compressedInts(idValues));
    uint32_t idsSet = w.fieldSet({w.field("typeName", R::rep(11, w.token("int[]"), false, true)),
                                  w.field("default", R::rep(3, ids, true, false, true))});

    uint64_t widths = w.put(uint64_t(20));
    w.put('t');
    w.put(uint32_t(2));
    w.put(0.5f);
    w.put(1.5f);
    std::vector<uint32_t> widthIndices;
    for (int i = 0; i < 20; ++i) widthIndices.push_back(uint32_t(i % 2));
    w.putBytes(CrateWriter::compressedInts(widthIndices));
    uint32_t widthsSet = w.fieldSet({w.field("typeName", R::rep(11, w.token("float[]"), false, true)),
                                     w.field("default", R::rep(8, widths, true, false, true))});

    uint64_t identity = w.put(std::array<float, 4>{0, 0, 0, 1});
    uint64_t quarter = w.put(std::array<float, 4>{0, 0, 1, 0});
    uint64_t times = w.put(uint64_t(2));
    w.put(0.0);
    w.put(10.0);
    uint64_t samples = w.put(int64_t(16));  // J1: the times rep sits 16 bytes on
    w.put(int64_t(0));                      // padding
    w.put(R::rep(48, times));
    w.put(int64_t(8));
    w.put(uint64_t(2));
    w.put(R::rep(17, identity));
    w.put(R::rep(17, quarter));
    uint32_t orientSet = w.fieldSet({w.field("typeName", R::rep(11, w.token("quatf"), false, true)),
                                     w.field("default", R::rep(17, identity)),
                                     w.field("timeSamples", R::rep(46, samples))});

    uint64_t targets = w.put(uint8_t(0x03));
    w.put(uint64_t(1));
    w.put(uint32_t(8));
    uint32_t matSet = w.fieldSet({w.field("targetPaths", R::rep(34, targets))});

    uint64_t refs = w.put(uint8_t(0x20));
    w.put(uint64_t(1));
    w.put(w.string("./other.usda"));
    w.put(uint32_t(9));
    w.put(0.0);
    w.put(1.0);
    w.put(uint64_t(0));  // no custom data
    uint32_t childSet = w.fieldSet({w.field("specifier", R::rep(42, 1, false, true)),
                                    w.field("references", R::rep(35, refs))});

    w.specs = {{0, rootSet, 7},   {1, worldSet, 6},  {2, sizeSet, 1},   {3, pointsSet, 1}, {4, idsSet, 1},
               {5, widthsSet, 1}, {6, orientSet, 1}, {7, matSet, 8},    {8, childSet, 6}};
    return w;
}

}  // namespace zr::usd::test
