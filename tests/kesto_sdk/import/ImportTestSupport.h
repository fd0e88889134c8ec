#pragma once

// What the import tests share: a scene with the built-in node types, a scratch folder for
// model files the tests write, the log of the import, and short ways to read what it made.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kesto_sdk/import/ImportDispatcher.h"
#include "kesto_sdk/scene/HandleInputs.h"
#include "tests/core/platform/LexicalPath.h"
#include "tests/core/platform/LogCapture.h"
#include "tests/kesto_sdk/BuiltInScene.h"

namespace zr::kesto_sdk::test {

using zr::test::lexicalPath;

class ImportTest : public BuiltInScene {
protected:
    void SetUp() override {
        BuiltInScene::SetUp();
        const char* base = std::getenv("KESTO_TEST_TMP");
        m_dir = std::filesystem::path(base && *base ? base : "/tmp") /
                ("import_" + std::to_string(::getpid()) + "_" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override {
        result = Node();
        std::filesystem::remove_all(m_dir);
        BuiltInScene::TearDown();
    }

    /// Writes `text` to `name` in the scratch folder (its folders made); the file's path.
    std::string write(const std::string& name, const std::string& text) {
        const std::filesystem::path path = m_dir / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    std::string dir() const { return m_dir.string(); }

    /// importFile on the test's scene; the code it answers (the root lands in `result`).
    int import(const std::string& path, bool merge = false) {
        return impl::importFile(String(path.c_str()), scene, result, nullptr, merge);
    }

    /// The first node of `type` whose display name is `label`; null when there is none.
    Node labelled(const char* type, const char* label) {
        for (const Node& node : scene.nodes(String(type), false))
            if (node.displayName() == label) return node;
        return Node();
    }

    uint64_t count(const char* type) { return scene.nodes(String(type), false).size(); }

    static Input member(const Node& node, const char* name) { return impl::inputNamed(node, name); }
    static Input step(const Node& node, const char* name) { return impl::firstStepInput(node, name); }

    Node result;
    zr::test::ProcessLogCapture log;

private:
    std::filesystem::path m_dir;
};

/// True when some message of `type` contains `text`.
inline bool logged(const zr::test::LogCapture& log, LogType type, const std::string& text) {
    for (const std::string& line : log.texts(type))
        if (line.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace zr::kesto_sdk::test
