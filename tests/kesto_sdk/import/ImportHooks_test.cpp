// What an import tells its host: progress messages, and the host's mesh optimiser, which this
// test program exports the way a host does ("EngineOptimizeMeshes", found in the global scope).

#include <atomic>

#include "tests/kesto_sdk/import/ImportTestSupport.h"

namespace {
std::atomic<int> optimizerCalls{0};
std::atomic<unsigned int> optimizerMeshes{0};
std::atomic<bool> optimizerAnswer{true};
}  // namespace

extern "C" __attribute__((visibility("default"))) bool EngineOptimizeMeshes(void** nodes, unsigned int count) {
    ++optimizerCalls;
    optimizerMeshes = count;
    for (unsigned int i = 0; i < count; ++i)
        if (!nodes[i]) return false;
    return optimizerAnswer.load();
}

namespace zr::kesto_sdk::test {
namespace {

struct RecordingProgress : SceneProgress {
    void onProgress(String message, double) override { messages.emplace_back(message.buf()); }
    std::vector<std::string> messages;
};

using ImportHooks = ImportTest;

const char* kTwoObjects = "v 0 0 0\nv 1 0 0\nv 0 1 0\no a\nf 1 2 3\no b\nf 3 2 1\n";

TEST_F(ImportHooks, ProgressFollowsTheSteps) {
    RecordingProgress progress;
    ASSERT_EQ(impl::importFile(String(write("two.obj", kTwoObjects).c_str()), scene, result, &progress, false), 0);
    const std::vector<std::string> steps = {"Analyze model...", "Import cameras...", "Import meshes...",
                                            "Optimize meshes...", "Import instances..."};
    std::vector<std::string> seen;
    for (const std::string& m : progress.messages)
        if (m.find("...") != std::string::npos) seen.push_back(m);
    EXPECT_EQ(seen, steps);
    // The first mesh and the first instance are reported with their counts.
    bool mesh = false, instance = false;
    for (const std::string& m : progress.messages) {
        mesh = mesh || m.rfind("Mesh: ", 0) == 0;
        instance = instance || m.rfind("Instance: ", 0) == 0;
    }
    EXPECT_TRUE(mesh);
    EXPECT_TRUE(instance);
}

TEST_F(ImportHooks, TheHostsOptimiserGetsEveryMeshOnce) {
    optimizerCalls = 0;
    optimizerAnswer = true;
    ASSERT_EQ(import(write("two.obj", kTwoObjects)), 0);
    EXPECT_EQ(optimizerCalls.load(), 1);
    EXPECT_EQ(optimizerMeshes.load(), count("mesh"));

    // A refusal is reported and the import goes on.
    optimizerAnswer = false;
    ASSERT_EQ(import(write("again.obj", kTwoObjects)), 0);
    optimizerAnswer = true;
    EXPECT_TRUE(logged(log, LogType::Error, "Failed to optimize meshes"));
    EXPECT_TRUE(result);
}

}  // namespace
}  // namespace zr::kesto_sdk::test
