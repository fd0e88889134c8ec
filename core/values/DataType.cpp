/*
 * Answers size and type questions about DataType values from one table built from
 * ZR_DATA_TYPE_LIST and indexed by the enum value. Any value past the table gets a row with no
 * name, size or components.
 */
#include "core/values/DataType.h"

namespace zr {
namespace {

struct DataTypeInfo {
    const char* name;
    DataType componentType;
    uint64_t componentBytes;
    uint64_t elementBytes;
};

constexpr DataTypeInfo kInfo[] = {
#define ZR_DATA_TYPE_INFO(Name, ComponentType, ComponentBytes, ElementBytes, CppType) \
    {#Name, DataType::ComponentType, ComponentBytes, ElementBytes},
    ZR_DATA_TYPE_LIST(ZR_DATA_TYPE_INFO)
#undef ZR_DATA_TYPE_INFO
};
// Keeps one table row per enum value, so the index check in info() is all that guards kInfo.
static_assert(sizeof(kInfo) / sizeof(kInfo[0]) == kDataTypeCount);

constexpr DataTypeInfo kUnknown = {"<unknown>", DataType::Null, 0, 0};

const DataTypeInfo& info(DataType type) {
    uint32_t i = static_cast<uint32_t>(type);
    return i < kDataTypeCount ? kInfo[i] : kUnknown;
}

}  // namespace

const char* dataTypeName(DataType type) { return info(type).name; }
uint64_t dataTypeSize(DataType type) { return info(type).elementBytes; }
uint64_t dataTypeElemSize(DataType type) { return info(type).componentBytes; }
DataType dataTypeElemType(DataType type) { return info(type).componentType; }

uint64_t dataTypeElemCount(DataType type) {
    const DataTypeInfo& i = info(type);
    // Vec3f gives 12 / 4 = 3; Null and unknown types have 0 component bytes and give 0 without
    // dividing.
    return i.componentBytes ? i.elementBytes / i.componentBytes : 0;
}

}  // namespace zr
