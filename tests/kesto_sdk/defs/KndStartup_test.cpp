/*
 * Checks the process-wide tables and constants the definition reader starts from. It covers the
 * word-to-type maps for attribute and element types, the version, key and extension constants,
 * caches that hold nothing yet, and accessors that hand every thread the same objects. Only one
 * test changes anything, and that is its own copy of an extension list.
 */
#include "kesto_sdk/defs/TypeWords.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/values/DataType.h"
#include "kesto_sdk/api/Types.h"
#include "kesto_sdk/import/ImportHelpers.h"
#include "kesto_sdk/nodes/LibInfo.h"
#include "kesto_sdk/scene/FileTypes.h"
#include "kesto_sdk/utils/ColorConfigCaches.h"
#include "kesto_sdk/utils/OrientedBox.h"
#include "kesto_sdk/utils/PbrTextureSet.h"

namespace zr::kesto_sdk::impl {
namespace {

// The words stand in value order, so each word's position is its number: "null" gives 0 and
// "object" 18. Lookup is case-sensitive, which is why "String" and "Real" miss.
TEST(KndStartup, AttributeTypeWordsMapToTheirTypes) {
    const auto& map = attrTypeByName();
    EXPECT_EQ(map.size(), 19u);
    const char* words[] = {"null", "bool", "int",  "uint", "real", "vec2",   "vec3", "vec4",   "pos2", "pos3",
                           "quat", "rgba", "mat3", "mat4", "string", "node", "buffer", "array", "object"};
    for (int i = 0; i < 19; ++i) {
        const auto* entry = map.findEntry(String(words[i]));
        ASSERT_NE(entry, nullptr) << words[i];
        EXPECT_EQ(entry->value, i) << words[i];
    }
    EXPECT_FALSE(map.contains(String("String")));
    EXPECT_FALSE(map.contains(String("Real")));
}

TEST(KndStartup, ElementWordsAreInTheirOwnTablesOnly) {
    const auto& scalars = scalarDataTypeByName();
    const auto& vectors = vectorDataTypeByName();
    EXPECT_EQ(scalars.size(), 10u);
    EXPECT_EQ(vectors.size(), 36u);

    // Every word is the lower-case name of its DataType.
    for (const auto* map : {&scalars, &vectors})
        for (const auto& entry : *map)
            EXPECT_EQ(String(dataTypeName(DataType(entry.value))).toLower(true), entry.key) << entry.key.buf();

    // Expected numbers are compared as plain int32 values: "char" must give 2 and "rgba8" must
    // give 38, whatever the names of those DataType members.
    EXPECT_EQ(scalars.findEntry(String("float"))->value, int32_t(DataType::Float));
    EXPECT_EQ(scalars.findEntry(String("char"))->value, 2);
    EXPECT_EQ(vectors.findEntry(String("vec3f"))->value, int32_t(DataType::Vec3f));
    EXPECT_EQ(vectors.findEntry(String("rgba8"))->value, 38);
    EXPECT_EQ(vectors.findEntry(String("hsld"))->value, 57);
    EXPECT_FALSE(scalars.contains(String("vec3f")));
    EXPECT_FALSE(vectors.contains(String("float")));
    // Each of these words must be absent from both tables, not merely from one.
    for (const char* none : {"xformf", "obbd", "argb8", "aabbf", "colorref", "bool", "ptr", "null"})
        EXPECT_TRUE(!scalars.contains(String(none)) && !vectors.contains(String(none))) << none;
}

TEST(KndStartup, ConstantsHoldTheirValues) {
    EXPECT_EQ(sdkVersion().toString(true), String("26.4.0.0"));
    EXPECT_EQ(aiNameKey(), String("aiName"));

    const math::Obbd& box = defaultObb();
    EXPECT_EQ(box.frame, math::Mat4d::identity());
    EXPECT_EQ(box.extents, (math::Vec3d{0.0, 0.0, 0.0}));

    EXPECT_EQ(importExtensions().join(String(" ")), String(".3ds .blend .dae .fbx .obj .stl"));
    EXPECT_EQ(sceneExtensions().join(String(" ")), String(".ksa .ksx .ksz"));
    EXPECT_EQ(usdExtensions().join(String(" ")), String(".usd .usda .usdc .usdz .abc"));
    // With true as the second argument, ".KSZ" matches the stored ".ksz", so that lookup ignores
    // case.
    EXPECT_TRUE(sceneExtensions().contains(String(".KSZ"), true));
}

TEST(KndStartup, ExtensionListsCannotBeChangedByTheirUsers) {
    // The list is a copy: growing it and overwriting its first item leaves the next
    // sceneExtensions() answer as it was.
    StringVector list = sceneExtensions();
    list.push_back(String(".txt"));
    list[0] = String(".changed");
    EXPECT_EQ(sceneExtensions().join(String(" ")), String(".ksa .ksx .ksz"));
}

TEST(KndStartup, CachesStartEmpty) {
    {
        // Each cache is read under its own mutex, the same lock any other user of it takes.
        std::lock_guard<std::mutex> lock(libInitCountsMutex());
        EXPECT_TRUE(libInitCounts().empty());
    }
    ColorConfigCaches& colors = colorConfigCaches();
    std::lock_guard<std::mutex> lock(colors.mutex);
    EXPECT_TRUE(colors.colorSpaces.empty() && colors.displays.empty() && colors.views.empty() &&
                colors.looks.empty() && colors.aliases.empty());
    TextureSetCaches& textures = textureSetCaches();
    std::lock_guard<std::mutex> texLock(textures.extensionsMutex);
    EXPECT_TRUE(textures.extensions.empty());
}

TEST(KndStartup, EveryThreadSeesTheSameItems) {
    // Eight threads store four addresses each, thread t at slots t*4 to t*4+3; thread 2's fourth
    // address goes to slot 11. Thread 0's four slots are the reference every other thread is
    // compared with.
    std::vector<const void*> seen(8 * 4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&seen, t] {
            seen[t * 4 + 0] = &attrTypeByName();
            seen[t * 4 + 1] = &vectorDataTypeByName();
            seen[t * 4 + 2] = &libInitCountsMutex();
            seen[t * 4 + 3] = &colorConfigCaches();
        });
    for (auto& th : threads) th.join();
    for (int t = 1; t < 8; ++t)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(seen[t * 4 + i], seen[i]);
}

}  // namespace
}  // namespace zr::kesto_sdk::impl
