/*
 * Builds three lookup tables from type words to the integer values of their enums: attribute
 * types, scalar buffer element types, and vector, colour and matrix element types. One shared
 * template turns a list of word and enum pairs into a hash map keyed by String. Each table is a
 * function-local static, built on the first call and returned by const reference, so every caller
 * shares the same map for the rest of the program. C++ makes that first-call construction
 * thread-safe.
 */
#include "kesto_sdk/defs/TypeWords.h"

#include <initializer_list>
#include <utility>

#include "core/values/DataType.h"
#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk::impl {

namespace {

using WordMap = ds::HashMap<String, int32_t>;

// E may be AttrType or DataType. Casting each value to int32_t gives all three tables the same map
// type, so callers look up any of them the same way.
template <class E>
WordMap wordMap(std::initializer_list<std::pair<const char*, E>> words) {
    WordMap map;
    for (const auto& [word, value] : words) map.set(String(word), static_cast<int32_t>(value));
    return map;
}

}  // namespace

const WordMap& attrTypeByName() {
    // Built only on the first call; later calls skip the initialiser and return the same map.
    static const WordMap map = wordMap<AttrType>({
        {"null", AttrType::Null},     {"bool", AttrType::Bool},     {"int", AttrType::Int},
        {"uint", AttrType::UInt},     {"real", AttrType::Real},     {"vec2", AttrType::Vec2},
        {"vec3", AttrType::Vec3},     {"vec4", AttrType::Vec4},     {"pos2", AttrType::Pos2},
        {"pos3", AttrType::Pos3},     {"quat", AttrType::Quat},     {"rgba", AttrType::Rgba},
        {"mat3", AttrType::Mat3},     {"mat4", AttrType::Mat4},     {"string", AttrType::String},
        {"node", AttrType::Node},     {"buffer", AttrType::Buffer}, {"array", AttrType::Array},
        {"object", AttrType::Object},
    });
    return map;
}

const WordMap& scalarDataTypeByName() {
    // Same pattern as attrTypeByName, over DataType, so the stored numbers are DataType values,
    // not AttrType values.
    static const WordMap map = wordMap<DataType>({
        {"char", DataType::Char},     {"byte", DataType::Byte},     {"int16", DataType::Int16},
        {"int32", DataType::Int32},   {"int64", DataType::Int64},   {"uint16", DataType::UInt16},
        {"uint32", DataType::UInt32}, {"uint64", DataType::UInt64}, {"float", DataType::Float},
        {"double", DataType::Double},
    });
    return map;
}

const WordMap& vectorDataTypeByName() {
    // Only these words resolve; a DataType listed nowhere here has no word in this table.
    static const WordMap map = wordMap<DataType>({
        {"vec2f", DataType::Vec2f}, {"vec2d", DataType::Vec2d}, {"vec2i", DataType::Vec2i},
        {"vec2u", DataType::Vec2u}, {"vec3f", DataType::Vec3f}, {"vec3d", DataType::Vec3d},
        {"vec3i", DataType::Vec3i}, {"vec3u", DataType::Vec3u}, {"vec4f", DataType::Vec4f},
        {"vec4d", DataType::Vec4d}, {"vec4i", DataType::Vec4i}, {"vec4u", DataType::Vec4u},
        {"pos2f", DataType::Pos2f}, {"pos2d", DataType::Pos2d}, {"pos2i", DataType::Pos2i},
        {"pos3f", DataType::Pos3f}, {"pos3d", DataType::Pos3d}, {"pos3i", DataType::Pos3i},
        {"quatf", DataType::Quatf}, {"quatd", DataType::Quatd}, {"rgbf", DataType::Rgbf},
        {"rgbd", DataType::Rgbd},   {"rgb8", DataType::Rgb8},   {"rgbaf", DataType::Rgbaf},
        {"rgbad", DataType::Rgbad}, {"rgba8", DataType::Rgba8}, {"mat3f", DataType::Mat3f},
        {"mat3d", DataType::Mat3d}, {"mat3i", DataType::Mat3i}, {"mat4f", DataType::Mat4f},
        {"mat4d", DataType::Mat4d}, {"mat4i", DataType::Mat4i}, {"hsvf", DataType::Hsvf},
        {"hsvd", DataType::Hsvd},   {"hslf", DataType::Hslf},   {"hsld", DataType::Hsld},
    });
    return map;
}

}  // namespace zr::kesto_sdk::impl
