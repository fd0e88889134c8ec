// importFile's routes by extension, and the model importer's failures.

#include "tests/kesto_sdk/import/ImportTestSupport.h"

namespace zr::kesto_sdk::test {
namespace {

using ImportDispatcher = ImportTest;

TEST_F(ImportDispatcher, NativeFilesGoToTheSceneReader) {
    // Damaged scene files fail in the scene's own readers, never in Assimp.
    const struct {
        const char* name;
        const char* message;
    } rows[] = {{"scene.ksa", "PARSE ERROR"}, {"Model.KSX", "PARSE ERROR"}, {"archive.ksz", "KSZ archive"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        log.clear();
        logNewLine();  // the same message twice in a row would be dropped
        EXPECT_EQ(import(write(row.name, "sphere ;")), impl::kImportFailed);
        EXPECT_TRUE(logged(log, LogType::Error, row.message));
        EXPECT_FALSE(logged(log, LogType::Error, "Assimp"));
    }
    // A whole scene file reads, and its world node stands for it under the file's name.
    EXPECT_EQ(import(write("good.ksa", "global global:\n.states[0] = state;\nstate state:\n.world = world;\n"
                                       "xform world;\nsphere ball;\n")),
              impl::kImportOk);
    ASSERT_TRUE(result);
    EXPECT_EQ(result.displayName(), "good.ksa");
}

TEST_F(ImportDispatcher, UsdFilesGoToTheUsdImporter) {
    // Whatever the USD importer makes of them, Assimp never sees these files.
    for (const char* name : {"scene.usdz", "scene.ABC", "a.usda", "b.usdc", "c.usd"}) {
        SCOPED_TRACE(name);
        log.clear();
        logNewLine();  // the same message twice in a row would be dropped
        import(write(name, "#usda 1.0\n"));
        EXPECT_FALSE(logged(log, LogType::Error, "Assimp"));
        EXPECT_FALSE(logged(log, LogType::Error, "not available yet"));
        EXPECT_TRUE(logged(log, LogType::Info, "USD: ") || logged(log, LogType::Error, "USD: "));
    }
}

TEST_F(ImportDispatcher, EverythingElseGoesToTheModelImporter) {
    // Missing files of any extension, or none, reach the model importer's check.
    for (const char* name : {"model.fbx", "model.obj", "model.xyz", "model"}) {
        SCOPED_TRACE(name);
        log.clear();
        logNewLine();  // the same message twice in a row would be dropped
        EXPECT_EQ(import(dir() + "/" + name), impl::kImportFailed);
        EXPECT_EQ(log.texts(LogType::Error), std::vector<std::string>{"path does not exist."});
    }
    log.clear();
    logNewLine();
    EXPECT_EQ(import(""), impl::kImportFailed);
    EXPECT_EQ(log.texts(LogType::Error), std::vector<std::string>{"path is empty."});
    // A directory is no file.
    log.clear();
    logNewLine();
    EXPECT_EQ(import(dir()), impl::kImportFailed);
    EXPECT_EQ(log.texts(LogType::Error), std::vector<std::string>{"path does not exist."});
    EXPECT_FALSE(result);
}

TEST_F(ImportDispatcher, FileAssimpRefusesGivesItsErrorAndChangesNothing) {
    const uint64_t nodes = scene.nodes(StringVector(), false).size();
    const std::string path = write("garbage.3ds", std::string("MM\x10\x00\x00\x00garbage", 13));
    EXPECT_EQ(import(path), impl::kImportFailed);
    EXPECT_TRUE(logged(log, LogType::Error, "Assimp failed to read '"));
    EXPECT_EQ(scene.nodes(StringVector(), false).size(), nodes);
    EXPECT_FALSE(result);
}

}  // namespace
}  // namespace zr::kesto_sdk::test
