#pragma once

// One stage in three forms for the side-by-side USD benchmarks: `prims` prims, half of them
// transforms below /World with a translation, each holding a cube mesh. The same stage as USDA
// text, as a crate file (written the way a crate writer lays one out: deduplicated fields and
// values, compressed structural lists) and as JSON of the same structure for a JSON parser.
// The cubes either share their points and indices, which the crate file then stores once, or
// each has points and an extent of its own, as the meshes of a real stage do.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "bench/BenchScratch.h"
#include "tests/usd/CrateWriter.h"
#include "usd/crate/CrateValues.h"

namespace kesto_bench {

/// The number of transform-and-cube pairs of a stage of `prims` prims.
inline int cubePairs(int prims) { return prims / 2; }

/// The translation of pair `i`, exact in both binary and decimal form.
inline double cubeX(int i) { return double(i % 1000) * 1.5; }
inline double cubeY(int i) { return double(i / 1000) * 0.5; }

inline std::string cubeNumber(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

inline const std::vector<int32_t>& cubeCounts() {
    static const std::vector<int32_t> counts{4, 4, 4, 4, 4, 4};
    return counts;
}
inline const std::vector<int32_t>& cubeIndices() {
    static const std::vector<int32_t> indices{0, 1, 3, 2, 2, 3, 5, 4, 4, 5, 7, 6, 6, 7, 1, 0, 1, 7, 5, 3, 6, 0, 2, 4};
    return indices;
}
inline const std::vector<float>& unitCubePoints() {
    static const std::vector<float> points{-0.5f, -0.5f, 0.5f,  0.5f, -0.5f, 0.5f,  -0.5f, 0.5f, 0.5f,  0.5f, 0.5f, 0.5f,
                                           -0.5f, 0.5f,  -0.5f, 0.5f, 0.5f,  -0.5f, -0.5f, -0.5f, -0.5f, 0.5f, -0.5f, -0.5f};
    return points;
}

/// Whether the cubes of a stage share their values.
enum class CubeValues {
    Shared,  ///< every cube the unit cube's points and no extent
    Unique,  ///< each cube its own size: points and an extent of its own (120 bytes a cube)
};

/// The half size of cube `i` along x, y and z when the cubes have values of their own: unique for
/// each cube of a stage, exact in both binary and decimal form.
inline std::vector<float> cubeHalfSize(int i) {
    return {0.5f + float(i % 1000) * 0.25f, 0.5f + float(i / 1000) * 0.25f, 0.5f};
}

/// The points of cube `i`.
inline std::vector<float> cubePoints(int i, CubeValues values) {
    std::vector<float> points = unitCubePoints();
    if (values == CubeValues::Unique) {
        const std::vector<float> half = cubeHalfSize(i);
        for (size_t k = 0; k < points.size(); ++k) points[k] *= 2.0f * half[k % 3];
    }
    return points;
}

/// The extent of cube `i` with values of its own: its lower and upper corners.
inline std::vector<float> cubeExtent(int i) {
    const std::vector<float> half = cubeHalfSize(i);
    return {-half[0], -half[1], -half[2], half[0], half[1], half[2]};
}

// "[a, b, c]", or with `group` > 1 the values in groups: "[(a, b, c), ...]" ("[[a, b, c], ...]" for JSON).
template <class T>
std::string cubeList(const std::vector<T>& values, size_t group = 1, bool json = false) {
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) out += ", ";
        if (group > 1 && i % group == 0) out += json ? "[" : "(";
        out += cubeNumber(double(values[i]));
        if (group > 1 && i % group == group - 1) out += json ? "]" : ")";
    }
    return out + "]";
}

inline std::string cubeStageText(int prims, CubeValues values) {
    const std::string counts = cubeList(cubeCounts());
    const std::string indices = cubeList(cubeIndices());
    const std::string sharedPoints = cubeList(unitCubePoints(), 3);
    std::string out = "#usda 1.0\n(\n    defaultPrim = \"World\"\n    upAxis = \"Z\"\n)\n\ndef Xform \"World\"\n{\n";
    for (int i = 0; i < cubePairs(prims); ++i) {
        out += "    def Xform \"xf" + std::to_string(i) + "\"\n    {\n";
        out += "        double3 xformOp:translate = (" + cubeNumber(cubeX(i)) + ", " + cubeNumber(cubeY(i)) + ", 0)\n";
        out += "        uniform token[] xformOpOrder = [\"xformOp:translate\"]\n\n";
        out += "        def Mesh \"cube\"\n        {\n";
        if (values == CubeValues::Unique) out += "            float3[] extent = " + cubeList(cubeExtent(i), 3) + "\n";
        out += "            int[] faceVertexCounts = " + counts + "\n";
        out += "            int[] faceVertexIndices = " + indices + "\n";
        const std::string points = values == CubeValues::Unique ? cubeList(cubePoints(i, values), 3) : sharedPoints;
        out += "            point3f[] points = " + points + "\n";
        out += "        }\n    }\n";
    }
    return out + "}\n";
}

inline std::string cubeStageJson(int prims, CubeValues values) {
    const std::string counts = cubeList(cubeCounts());
    const std::string indices = cubeList(cubeIndices());
    const std::string sharedPoints = cubeList(unitCubePoints(), 3, true);
    std::string out = "{\"defaultPrim\": \"World\", \"upAxis\": \"Z\", \"prims\": [\n"
                      "{\"name\": \"World\", \"type\": \"Xform\", \"children\": [\n";
    for (int i = 0; i < cubePairs(prims); ++i) {
        if (i) out += ",\n";
        out += "  {\"name\": \"xf" + std::to_string(i) + "\", \"type\": \"Xform\",\n";
        out += "   \"xformOp:translate\": [" + cubeNumber(cubeX(i)) + ", " + cubeNumber(cubeY(i)) + ", 0],\n";
        out += "   \"xformOpOrder\": [\"xformOp:translate\"],\n";
        out += "   \"children\": [{\"name\": \"cube\", \"type\": \"Mesh\",\n";
        if (values == CubeValues::Unique) out += "     \"extent\": " + cubeList(cubeExtent(i), 3, true) + ",\n";
        out += "     \"faceVertexCounts\": " + counts + ",\n";
        out += "     \"faceVertexIndices\": " + indices + ",\n";
        const std::string points =
            values == CubeValues::Unique ? cubeList(cubePoints(i, values), 3, true) : sharedPoints;
        out += "     \"points\": " + points + "}]}";
    }
    return out + "]}]}\n";
}

inline std::string cubeStageCrate(int prims, CubeValues values) {
    using zr::usd::crate::RepType;
    using zr::usd::test::CrateWriter;
    CrateWriter w;
    std::unordered_map<std::string, uint32_t> tokens{{w.tokens[0], 0}};
    auto token = [&](const std::string& text) {
        auto [it, added] = tokens.emplace(text, uint32_t(w.tokens.size()));
        if (added) w.tokens.push_back(text);
        return it->second;
    };
    std::map<std::pair<uint32_t, uint64_t>, uint32_t> fields;
    auto field = [&](const char* name, uint64_t rep) {
        auto [it, added] = fields.emplace(std::make_pair(token(name), rep), uint32_t(w.fields.size()));
        if (added) w.fields.emplace_back(token(name), rep);
        return it->second;
    };
    auto rep = [](RepType type, uint64_t payload, bool array = false, bool inlined = false, bool compressed = false) {
        return CrateWriter::rep(uint8_t(type), payload, array, inlined, compressed);
    };
    auto tokenVector = [&](const std::vector<std::string>& names) {
        uint64_t at = w.put(uint64_t(names.size()));
        for (const std::string& n : names) w.put(token(n));
        return rep(RepType::TokenVector, at);
    };
    auto tokenRep = [&](const char* text) { return rep(RepType::Token, token(text), false, true); };
    auto vec3fArray = [&](const std::vector<float>& coordinates) {
        const uint64_t at = w.put(uint64_t(coordinates.size() / 3));
        for (float v : coordinates) w.put(v);
        return rep(RepType::Vec3f, at, true);
    };
    const uint64_t def = rep(RepType::Specifier, 0, false, true);
    const bool unique = values == CubeValues::Unique;

    // Values every pair shares, stored once.
    const uint64_t xfProps = tokenVector({"xformOp:translate", "xformOpOrder"});
    const uint64_t xfChildren = tokenVector({"cube"});
    const uint64_t cubeProps = unique ? tokenVector({"extent", "faceVertexCounts", "faceVertexIndices", "points"})
                                      : tokenVector({"faceVertexCounts", "faceVertexIndices", "points"});
    uint64_t at = w.put(uint64_t(1));
    w.put(token("xformOp:translate"));
    const uint64_t order = rep(RepType::Token, at, true);
    at = w.put(uint64_t(cubeCounts().size()));
    for (int32_t v : cubeCounts()) w.put(v);
    const uint64_t counts = rep(RepType::Int, at, true);
    at = w.put(uint64_t(cubeIndices().size()));
    w.putBytes(CrateWriter::compressedInts(cubeIndices()));
    const uint64_t indices = rep(RepType::Int, at, true, false, true);
    const uint64_t sharedPoints = unique ? 0 : vec3fArray(unitCubePoints());

    const int pairs = cubePairs(prims);
    std::vector<std::string> names;
    for (int i = 0; i < pairs; ++i) names.push_back("xf" + std::to_string(i));
    const uint64_t worldChildren = tokenVector(names);

    enum : uint32_t { Attribute = 1, Prim = 6, PseudoRoot = 7 };
    auto node = [&](int32_t element, int32_t jump, uint32_t type, std::vector<uint32_t> members) {
        uint32_t slot = uint32_t(w.pathNodes.size());
        w.pathNodes.push_back({slot, element, jump});
        w.specs.push_back({slot, w.fieldSet(members), type});
    };
    node(0, -1, PseudoRoot,
         {field("defaultPrim", tokenRep("World")), field("upAxis", tokenRep("Z")),
          field("primChildren", tokenVector({"World"}))});
    node(int32_t(token("World")), -1, Prim,
         {field("specifier", def), field("typeName", tokenRep("Xform")), field("primChildren", worldChildren)});
    const uint32_t xfFields = w.fieldSet({field("specifier", def), field("typeName", tokenRep("Xform")),
                                          field("primChildren", xfChildren), field("properties", xfProps)});
    // The path nodes of a pair: the transform, its two attributes, the cube and the cube's.
    const int32_t pairNodes = unique ? 8 : 7;
    for (int i = 0; i < pairs; ++i) {
        uint64_t translate = w.put(cubeX(i));
        w.put(cubeY(i));
        w.put(0.0);
        uint32_t slot = uint32_t(w.pathNodes.size());
        w.pathNodes.push_back({slot, int32_t(token(names[size_t(i)])), i + 1 < pairs ? pairNodes : -1});
        w.specs.push_back({slot, xfFields, Prim});
        node(-int32_t(token("xformOp:translate")), 0, Attribute,
             {field("typeName", tokenRep("double3")), field("default", rep(RepType::Vec3d, translate))});
        node(-int32_t(token("xformOpOrder")), 0, Attribute,
             {field("typeName", tokenRep("token[]")), field("variability", rep(RepType::Variability, 1, false, true)),
              field("default", order)});
        node(int32_t(token("cube")), -1, Prim,
             {field("specifier", def), field("typeName", tokenRep("Mesh")), field("properties", cubeProps)});
        if (unique)
            node(-int32_t(token("extent")), 0, Attribute,
                 {field("typeName", tokenRep("float3[]")), field("default", vec3fArray(cubeExtent(i)))});
        node(-int32_t(token("faceVertexCounts")), 0, Attribute,
             {field("typeName", tokenRep("int[]")), field("default", counts)});
        node(-int32_t(token("faceVertexIndices")), 0, Attribute,
             {field("typeName", tokenRep("int[]")), field("default", indices)});
        node(-int32_t(token("points")), -2, Attribute,
             {field("typeName", tokenRep("point3f[]")),
              field("default", unique ? vec3fArray(cubePoints(i, values)) : sharedPoints)});
    }
    return w.bytes();
}

/// The stage of `prims` prims written once to the scratch directory as ".usda", ".usdc" or
/// ".json".
inline const std::string& cubeStageFile(int prims, const std::string& extension,
                                        CubeValues values = CubeValues::Shared) {
    static std::map<std::tuple<int, std::string, CubeValues>, std::string> files;
    std::string& path = files[{prims, extension, values}];
    if (path.empty()) {
        const char* kind = values == CubeValues::Unique ? "/unique-cubes" : "/cubes";
        path = scratch() + kind + std::to_string(prims) + extension;
        std::ofstream(path, std::ios::binary) << (extension == ".usdc"  ? cubeStageCrate(prims, values)
                                                  : extension == ".json" ? cubeStageJson(prims, values)
                                                                         : cubeStageText(prims, values));
    }
    return path;
}

}  // namespace kesto_bench
