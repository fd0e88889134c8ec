#pragma once

// The messages and type words of the node-definition reader. Every section reader reports
// through kndError and kndWarning, and names value types through the word lookups below, which
// read the start-up word maps (TypeWords.h).

#include "core/Api.h"
#include "core/values/DataType.h"
#include "core/values/String.h"
#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk::impl {

/// Logs the Error "KND: <text>." and answers false, so that a failing reader step ends with
/// `return kndError(...)`.
ZR_API bool kndError(const String& text);
/// Logs `text` unchanged as a Warning ('%' included); the reader goes on.
ZR_API void kndWarning(const String& text);

/// True when `word` is an attribute type word ("real", "node", "object" ...), exact case.
ZR_API bool isAttrTypeWord(const String& word);
/// True when `word` is a vector, colour or matrix element word ("vec3f", "rgba8" ...).
ZR_API bool isBufferElementWord(const String& word);
/// True when `word` is a buffer element word or a scalar element word ("float", "uint32" ...).
ZR_API bool isDataTypeWord(const String& word);
/// The attribute type of `word`; Null when it is no attribute type word.
ZR_API AttrType attrTypeOf(const String& word);
/// The element type of `word`; Null when it is no element word.
ZR_API DataType dataTypeOf(const String& word);

/// What the "type" word of an input or output names.
struct TypeWord {
    enum Kind {
        Invalid,
        Plain,   ///< an attribute type word: "real", "node"
        Array,   ///< an attribute type word with "[]": "real[]", "object[]"
        Buffer,  ///< an element word with "[]": "float[]", "vec3f[]"
    };
    Kind kind = Invalid;
    /// Plain: the type; Array: the element type.
    AttrType type = AttrType::Null;
    /// Buffer: the element type.
    DataType element = DataType::Null;
};
/// Classifies `word`; the part before the last '[' of a word ending in "[]" is the element word.
ZR_API TypeWord typeWordOf(const String& word);

}  // namespace zr::kesto_sdk::impl
