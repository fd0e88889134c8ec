/*
 * Checks the DataType lookups (name, component type, component size, component count and total
 * size) against a table written out by hand. The table covers every value from 0 to 59 and three
 * values past the end. Each value is cast from its raw integer, so the lookups also receive
 * numbers with no enumerator, which must give "<unknown>", Null and zeros. A second test checks
 * that a name is returned as static text rather than built per call.
 */
#include "core/values/DataType.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zr::DataType;

// One expected row. The size is the component size times the component count, as in Obbd's 8 × 19
// = 152. Null is the exception: its size is 8 while its component size and count are 0.
struct Row {
    uint32_t value;
    const char* name;
    DataType elemType;
    uint64_t elemSize;
    uint64_t elemCount;
    uint64_t size;
};

// The published table, written out by hand so that a slip in the list shows up here.
const Row kTable[] = {
    {0, "Null", DataType::Null, 0, 0, 8},
    {1, "Bool", DataType::Bool, 1, 1, 1},
    {2, "Char", DataType::Char, 1, 1, 1},
    {3, "Byte", DataType::Byte, 1, 1, 1},
    {4, "Int16", DataType::Int16, 2, 1, 2},
    {5, "Int32", DataType::Int32, 4, 1, 4},
    {6, "Int64", DataType::Int64, 8, 1, 8},
    {7, "UInt16", DataType::UInt16, 2, 1, 2},
    {8, "UInt32", DataType::UInt32, 4, 1, 4},
    {9, "UInt64", DataType::UInt64, 8, 1, 8},
    {10, "Float", DataType::Float, 4, 1, 4},
    {11, "Double", DataType::Double, 8, 1, 8},
    {12, "Ptr", DataType::Ptr, 8, 1, 8},
    {13, "Vec2f", DataType::Float, 4, 2, 8},
    {14, "Vec2d", DataType::Double, 8, 2, 16},
    {15, "Vec2i", DataType::Int32, 4, 2, 8},
    {16, "Vec2u", DataType::UInt32, 4, 2, 8},
    {17, "Vec3f", DataType::Float, 4, 3, 12},
    {18, "Vec3d", DataType::Double, 8, 3, 24},
    {19, "Vec3i", DataType::Int32, 4, 3, 12},
    {20, "Vec3u", DataType::UInt32, 4, 3, 12},
    {21, "Vec4f", DataType::Float, 4, 4, 16},
    {22, "Vec4d", DataType::Double, 8, 4, 32},
    {23, "Vec4i", DataType::Int32, 4, 4, 16},
    {24, "Vec4u", DataType::UInt32, 4, 4, 16},
    {25, "Pos2f", DataType::Float, 4, 2, 8},
    {26, "Pos2d", DataType::Double, 8, 2, 16},
    {27, "Pos2i", DataType::Int32, 4, 2, 8},
    {28, "Pos3f", DataType::Float, 4, 3, 12},
    {29, "Pos3d", DataType::Double, 8, 3, 24},
    {30, "Pos3i", DataType::Int32, 4, 3, 12},
    {31, "Quatf", DataType::Float, 4, 4, 16},
    {32, "Quatd", DataType::Double, 8, 4, 32},
    {33, "Rgbf", DataType::Float, 4, 3, 12},
    {34, "Rgbd", DataType::Double, 8, 3, 24},
    {35, "Rgb8", DataType::Byte, 1, 3, 3},
    {36, "Rgbaf", DataType::Float, 4, 4, 16},
    {37, "Rgbad", DataType::Double, 8, 4, 32},
    {38, "Rgba8", DataType::Byte, 1, 4, 4},
    {39, "Mat3f", DataType::Float, 4, 9, 36},
    {40, "Mat3d", DataType::Double, 8, 9, 72},
    {41, "Mat3i", DataType::Int32, 4, 9, 36},
    {42, "Mat4f", DataType::Float, 4, 16, 64},
    {43, "Mat4d", DataType::Double, 8, 16, 128},
    {44, "Mat4i", DataType::Int32, 4, 16, 64},
    {45, "Xformf", DataType::Float, 4, 10, 40},
    {46, "Xformd", DataType::Double, 8, 10, 80},
    {47, "Xformi", DataType::Int32, 4, 10, 40},
    {48, "Aabbf", DataType::Float, 4, 6, 24},
    {49, "Aabbd", DataType::Double, 8, 6, 48},
    {50, "Aabbi", DataType::Int32, 4, 6, 24},
    {51, "Obbf", DataType::Float, 4, 19, 76},
    {52, "Obbd", DataType::Double, 8, 19, 152},
    {53, "Obbi", DataType::Int32, 4, 19, 76},
    {54, "Hsvf", DataType::Float, 4, 3, 12},
    {55, "Hsvd", DataType::Double, 8, 3, 24},
    {56, "Hslf", DataType::Float, 4, 3, 12},
    {57, "Hsld", DataType::Double, 8, 3, 24},
    {58, "Argb8", DataType::Byte, 1, 4, 4},
    {59, "ColorRef", DataType::Byte, 1, 4, 4},
    // Outside the range: no name, no size, component type Null.
    {60, "<unknown>", DataType::Null, 0, 0, 0},
    {1000, "<unknown>", DataType::Null, 0, 0, 0},
    {4294967295u, "<unknown>", DataType::Null, 0, 0, 0},
};

TEST(DataType, EveryValueReportsTheTablesNameAndSizes) {
    // Ties the count to the table: adding a type stops this from compiling until a row is written
    // for it. It also keeps 60 as the first value outside the range.
    static_assert(zr::kDataTypeCount == 60);
    for (const Row& r : kTable) {
        const DataType t = static_cast<DataType>(r.value);
        EXPECT_STREQ(zr::dataTypeName(t), r.name) << "value " << r.value;
        EXPECT_EQ(zr::dataTypeElemType(t), r.elemType) << r.name << " (" << r.value << ")";
        EXPECT_EQ(zr::dataTypeElemSize(t), r.elemSize) << r.name << " (" << r.value << ")";
        EXPECT_EQ(zr::dataTypeElemCount(t), r.elemCount) << r.name << " (" << r.value << ")";
        EXPECT_EQ(zr::dataTypeSize(t), r.size) << r.name << " (" << r.value << ")";
    }
}

TEST(DataType, NamesAreStaticText) {
    // Comparing the two pointers, not the texts, shows that each call hands back the same stored
    // string.
    EXPECT_EQ(zr::dataTypeName(DataType::Vec3f), zr::dataTypeName(DataType::Vec3f));
    // ColorRef is the last known value, 59, so this reads the end of the name list.
    EXPECT_EQ(std::string(zr::dataTypeName(DataType::ColorRef)), "ColorRef");
}

}  // namespace
