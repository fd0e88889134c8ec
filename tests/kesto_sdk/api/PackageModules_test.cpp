#include "kesto_sdk/modules/PackageModules.h"

#include <gtest/gtest.h>

#include "kesto_sdk/modules/ColorModule.h"
#include "kesto_sdk/modules/HullModule.h"
#include "kesto_sdk/modules/ModelModule.h"
#include "kesto_sdk/modules/SvgModule.h"

namespace zr::kesto_sdk {
namespace {

// Built beside the library, every module opens and hands over a table of this build; asking
// again answers the same table.
TEST(PackageModules, EveryModuleGivesItsTable) {
    ASSERT_NE(impl::svgModule(), nullptr);
    ASSERT_NE(impl::colorModule(), nullptr);
    ASSERT_NE(impl::modelModule(), nullptr);
    ASSERT_NE(impl::hullModule(), nullptr);
    for (const impl::ModuleHeader* header : {&impl::svgModule()->header, &impl::colorModule()->header,
                                             &impl::modelModule()->header, &impl::hullModule()->header})
        EXPECT_EQ(header->version, impl::kModuleVersion);
    EXPECT_EQ(impl::svgModule()->header.tableSize, sizeof(impl::SvgModule));
    EXPECT_EQ(impl::colorModule()->header.tableSize, sizeof(impl::ColorModule));
    EXPECT_EQ(impl::modelModule()->header.tableSize, sizeof(impl::ModelModule));
    EXPECT_EQ(impl::hullModule()->header.tableSize, sizeof(impl::HullModule));
    EXPECT_EQ(impl::svgModule(), impl::svgModule());
}

}  // namespace
}  // namespace zr::kesto_sdk
