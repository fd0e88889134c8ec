#pragma once

// The words of the node-definition text that name attribute types and buffer element types,
// each with its value; made once, on first use, and shared by every thread.

#include <cstdint>

#include "core/Api.h"
#include "core/values/HashMap.h"
#include "core/values/String.h"

namespace zr::kesto_sdk::impl {

/// The attribute type words ("null" 0 ... "object" 18) with their AttrType values. Keys match
/// byte for byte: "Real" is not a word.
ZR_API const ds::HashMap<String, int32_t>& attrTypeByName();
/// The scalar buffer element words ("char" 2 ... "double" 11) with their DataType values.
ZR_API const ds::HashMap<String, int32_t>& scalarDataTypeByName();
/// The 36 vector, colour and matrix element words ("vec2f" 13 ... "hsld" 57) with their
/// DataType values. The transform, box and packed colour types have no word.
ZR_API const ds::HashMap<String, int32_t>& vectorDataTypeByName();

}  // namespace zr::kesto_sdk::impl
