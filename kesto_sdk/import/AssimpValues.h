#pragma once

// Assimp's values as the library's: texts and matrices. Assimp here is built with
// single-precision reals; they are widened on the way in.

#include <assimp/scene.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/values/MathMat.h"
#include "core/values/String.h"

namespace zr::kesto_sdk::impl {

/// The text of an Assimp string (at most its buffer's length).
inline String textOf(const aiString& text) {
    return String(text.data, std::min<uint64_t>(text.length, MAXLEN - 1));
}

/// The text, or `fallback` when it is empty.
inline String nameOr(const aiString& text, const char* fallback) {
    const String s = textOf(text);
    return s.isEmpty() ? String(fallback) : s;
}

/// The text made a simple identifier; `fallback` when nothing usable remains.
inline String simpleName(const aiString& text, const char* fallback) { return textOf(text).toSimpleCID(fallback); }

/// An Assimp matrix (column vectors, translation in the last column) as it is stored: row by row.
inline math::Mat4 toMat4(const aiMatrix4x4& m) {
    return math::Mat4{{{m.a1, m.a2, m.a3, m.a4}, {m.b1, m.b2, m.b3, m.b4}, {m.c1, m.c2, m.c3, m.c4}, {m.d1, m.d2, m.d3, m.d4}}};
}

/// The value of the entry `key` of `metadata` when it has Assimp's type `type`; null when the
/// block, the key or a value of that type is missing.
inline const void* metadataValue(const aiMetadata* metadata, const char* key, aiMetadataType type) {
    if (!metadata || !metadata->mKeys || !metadata->mValues) return nullptr;
    const size_t keyLength = std::strlen(key);
    for (unsigned int i = 0; i < metadata->mNumProperties; ++i) {
        const aiString& name = metadata->mKeys[i];
        if (name.length != keyLength || std::memcmp(name.data, key, keyLength) != 0) continue;
        const aiMetadataEntry& entry = metadata->mValues[i];
        return entry.mType == type ? entry.mData : nullptr;
    }
    return nullptr;
}

/// The float `key` of `metadata` into `out`; false when it has none.
inline bool metadataFloat(const aiMetadata* metadata, const char* key, float& out) {
    const void* value = metadataValue(metadata, key, AI_FLOAT);
    if (value) std::memcpy(&out, value, sizeof out);
    return value != nullptr;
}

/// The 32-bit integer `key` of `metadata` into `out`; false when it has none.
inline bool metadataInt(const aiMetadata* metadata, const char* key, int32_t& out) {
    const void* value = metadataValue(metadata, key, AI_INT32);
    if (value) std::memcpy(&out, value, sizeof out);
    return value != nullptr;
}

}  // namespace zr::kesto_sdk::impl
