#pragma once

// What the binary scene file tests share: a builder of ".ksx" bytes by hand (the layout written
// out field by field, independent of the codec), scratch files, and a fixture with the built-in
// node types plus a test type that has an input of every kind.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/platform/File.h"
#include "core/platform/LogCapture.h"
#include "kesto_sdk/api/kesto_sdk.h"
#include "kesto_sdk/attrs/AttrValue.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/formats/KsxFormat.h"
#include "kesto_sdk/formats/KsxReader.h"
#include "kesto_sdk/formats/KsxWriter.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/scene/Scene.h"

namespace zr::kesto_sdk::ksxtest {

using Bytes = std::vector<unsigned char>;

/// ".ksx" bytes written field by field as the file layout gives them.
class KsxBytes {
public:
    KsxBytes& u8(unsigned char v) {
        bytes.push_back(v);
        return *this;
    }
    KsxBytes& u32(uint32_t v) { return little(v, 4); }
    KsxBytes& u64(uint64_t v) { return little(v, 8); }
    KsxBytes& i64(int64_t v) { return little(static_cast<uint64_t>(v), 8); }
    KsxBytes& f32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return little(bits, 4);
    }
    KsxBytes& f64(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        return little(bits, 8);
    }
    KsxBytes& str(const std::string& s) {
        u64(s.size());
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    KsxBytes& raw(const void* data, size_t n) {
        auto* p = static_cast<const unsigned char*>(data);
        bytes.insert(bytes.end(), p, p + n);
        return *this;
    }
    KsxBytes& reserved(size_t n, unsigned char fill = 0xFF) {
        bytes.insert(bytes.end(), n, fill);
        return *this;
    }
    /// Magic, version, time and the 256-byte block (first byte `layout`).
    KsxBytes& header(const std::string& time = "2026-04-24T10:00:00+0000", unsigned char layout = 0xFF,
                     uint64_t version = 20260424) {
        u8('K').u8('S').u8('X').u64(version).str(time);
        u8(layout);
        return reserved(255);
    }
    KsxBytes& create(const std::string& type, const std::string& name) {
        return u32(1).str(type).str(name).reserved(32);
    }
    /// An assign record without its value.
    KsxBytes& assign(uint32_t type, const std::string& path) { return u32(2).u32(type).str(path).reserved(32); }
    /// The assign record of an array: its element type in the first reserved byte.
    KsxBytes& assignArray(const std::string& path, uint32_t elementType) {
        return u32(2).u32(17).str(path).u8(static_cast<unsigned char>(elementType)).reserved(31);
    }
    KsxBytes& connect(const std::string& in, const std::string& out) { return u32(3).str(in).str(out).reserved(32); }
    KsxBytes& remove(const std::string& name) { return u32(4).str(name).reserved(32); }
    KsxBytes& end() { return u32(255); }
    size_t size() const { return bytes.size(); }

    Bytes bytes;

private:
    KsxBytes& little(uint64_t v, int n) {
        for (int i = 0; i < n; ++i) bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
        return *this;
    }
};

/// Empty when the two byte runs are equal; else the first offset where they differ, with the
/// printable bytes around it on both sides.
inline std::string firstDifference(const Bytes& a, const Bytes& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    if (i == a.size() && i == b.size()) return std::string();
    auto around = [&](const Bytes& v) {
        std::string out;
        for (size_t k = i < 16 ? 0 : i - 16; k < v.size() && k < i + 24; ++k)
            out += (v[k] >= 32 && v[k] < 127) ? char(v[k]) : '.';
        return out;
    };
    return "offset " + std::to_string(i) + " (sizes " + std::to_string(a.size()) + ", " + std::to_string(b.size()) +
           "): [" + around(a) + "] vs [" + around(b) + "]";
}

/// The records of a ".ksx" file as short lines: "create type name", "assign type path",
/// "connect in out"; values are skipped by the layout's sizes. Stops at the first record it
/// cannot decode, with a "?" line.
inline std::vector<std::string> recordLines(const Bytes& d) {
    size_t p = 3 + 8;
    auto u32 = [&] {
        uint32_t v = 0;
        std::memcpy(&v, &d[p], 4);
        p += 4;
        return v;
    };
    auto u64 = [&] {
        uint64_t v = 0;
        std::memcpy(&v, &d[p], 8);
        p += 8;
        return v;
    };
    auto str = [&] {
        const uint64_t n = u64();
        std::string v(d.begin() + long(p), d.begin() + long(p + n));
        p += n;
        return v;
    };
    std::vector<std::string> out;
    str();
    p += 256;
    static const size_t sizes[] = {0, 1, 8, 8, 8, 16, 24, 32, 16, 24, 32, 32, 72, 128};
    while (p + 4 <= d.size()) {
        const uint32_t command = u32();
        if (command == 1) {
            const std::string type = str();
            out.push_back("create " + type + " " + str());
            p += 32;
        } else if (command == 2) {
            const uint32_t type = u32();
            out.push_back("assign " + std::to_string(type) + " " + str());
            p += 32;
            if (type <= 13) {
                p += sizes[type];
            } else if (type == 14 || type == 15) {
                str();
            } else if (type == 16) {
                const auto element = static_cast<DataType>(u32());
                const uint64_t count = u64();
                p += 8;
                if (count == 0) continue;
                if (dataTypeElemSize(element) == 1) {
                    p += 3 + 8 + 1;
                    const uint64_t stored = u64();
                    p += 1 + stored;
                } else {
                    p += count * dataTypeSize(element);
                }
            }
        } else if (command == 3) {
            const std::string in = str();
            out.push_back("connect " + in + " " + str());
            p += 32;
        } else {
            out.push_back("?");
            break;
        }
    }
    return out;
}

/// A file in a scratch directory of the running test (removed with the build tree); tests run
/// in parallel processes, so each has a directory of its own.
inline std::string scratchPath(const std::string& name) {
    const char* base = std::getenv("KESTO_TEST_TMP");
    std::string test = "ksx";
    if (const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info())
        test += std::string("/") + info->test_suite_name() + "." + info->name();
    std::filesystem::path dir = std::filesystem::path(base ? base : "/tmp") / test;
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

inline void writeBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/// A test type with an input of every kind, defaults that differ from the neutral values,
/// arrays that start with elements, an object and an object array.
inline const char* kTestDefs = R"({
  "ksxAll": {
    "inputs": {
      "b":     { "type": "bool", "value": true },
      "i":     { "type": "int", "value": 3 },
      "u":     { "type": "uint", "value": 4 },
      "r":     { "type": "real", "value": 0.5 },
      "v2":    { "type": "vec2", "value": { "x": 1, "y": 2 } },
      "v3":    { "type": "vec3", "value": { "x": 1, "y": 2, "z": 3 } },
      "v4":    { "type": "vec4" },
      "p2":    { "type": "pos2" },
      "p3":    { "type": "pos3" },
      "q":     { "type": "quat" },
      "c":     { "type": "rgba", "value": { "r": 0.5, "g": 0.5, "b": 0.5 } },
      "m3":    { "type": "mat3" },
      "m4":    { "type": "mat4" },
      "s":     { "type": "string", "value": "abc" },
      "n":     { "type": "node" },
      "pts":   { "type": "vec3f[]" },
      "reals": { "type": "real[]" },
      "names": { "type": "string[]" },
      "refs":  { "type": "node[]" },
      "obj":   { "type": "object", "inputs": { "w": { "type": "real", "value": 1 }, "t": { "type": "string" } } },
      "items": { "type": "object[]", "inputs": { "k": { "type": "int" }, "label": { "type": "string", "value": "x" } } }
    },
    "outputs": {
      "outReal": { "type": "real" },
      "outColor": { "type": "rgba" }
    }
  }
})";

/// A scene with the built-in node types and ksxAll; every log message is captured, and every
/// node and input made in the test is gone at its end.
class KsxSceneTest : public testing::Test {
protected:
    void SetUp() override {
        scene = newScene();
        for (const std::string& line : log.texts(LogType::Error)) ADD_FAILURE() << line;
        log.clear();
    }
    void TearDown() override {
        scene = Scene(nullptr);
        EXPECT_EQ(impl::Node::liveCount(), m_nodes);
        EXPECT_EQ(impl::Input::liveCount(), m_inputs);
    }

    static Scene newScene() {
        Scene s;
        EXPECT_TRUE(s.loadDefs("load-core-nodes-only"));
        EXPECT_TRUE(s.parseDefs(kTestDefs));
        return s;
    }
    static impl::Scene* implOf(const Scene& s) { return static_cast<impl::Scene*>(s.impl()); }

    /// Writes `s` to `path` with the binary writer.
    static bool writeScene(const Scene& s, const std::string& path, bool writeDefaults = false,
                           SceneProgress* progress = nullptr) {
        File file;
        if (!file.open(String(path.c_str()), File::Write, File::Binary)) return false;
        return impl::writeKsx(implOf(s), file, writeDefaults, progress);
    }
    /// Reads `path` into `s` as the scene's read does: the magic, then the reader.
    static bool readScene(const Scene& s, const std::string& path, SceneProgress* progress = nullptr) {
        File file;
        if (!file.open(String(path.c_str()), File::Read, File::Binary)) return false;
        if (!impl::readKsxMagic(file)) return false;
        implOf(s)->loading = true;
        const bool ok = impl::readKsx(implOf(s), file, progress);
        implOf(s)->loading = false;
        return ok;
    }
    /// Reads bytes built by hand into the test's scene.
    bool readBytesIntoScene(const KsxBytes& b, const std::string& name = "hand.ksx") {
        const std::string path = scratchPath(name);
        writeBytes(path, b.bytes);
        return readScene(scene, path);
    }
    std::vector<std::string> errors() const { return log.texts(LogType::Error); }
    std::vector<std::string> warnings() const { return log.texts(LogType::Warning); }

    zr::test::ProcessLogCapture log;
    Scene scene{nullptr};

private:
    int64_t m_nodes = impl::Node::liveCount();
    int64_t m_inputs = impl::Input::liveCount();
};

}  // namespace zr::kesto_sdk::ksxtest
