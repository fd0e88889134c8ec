#pragma once

// The "enum" and "accepts" keys of an input definition: enumeration items from the definition
// text or from a function of the node library, and the node types a node input accepts.

#include <nlohmann/json_fwd.hpp>

#include "core/Api.h"
#include "core/values/StringVector.h"
#include "kesto_sdk/api/Types.h"

struct HINSTANCE__;

namespace zr::kesto_sdk::impl {

/// The function a node library exports to list the values of an enumeration: it appends them
/// to the empty list it is given.
using EnumValuesProc = void (*)(StringVector& values);

/// The ending every enumeration function name must have; other names are never looked up, so
/// that a definition cannot have an unrelated export called with this signature.
inline constexpr const char* kEnumValuesSuffix = "_enumValues";

/// Replaces the enumeration items of `input`'s description with those of an "enum" object:
/// "values" (a list of strings and numbers, or the name of a function of `module`), then
/// "labels" and "help" by language. False after the first error (logged); items added before
/// it stay.
ZR_API bool parseEnum(interfaces::IInput* input, const nlohmann::json& json, HINSTANCE__* module);

/// Replaces the accepted node types of `input`'s description with the strings of an array.
/// False after the first error (logged); names read before it stay.
ZR_API bool parseAccepts(interfaces::IInput* input, const nlohmann::json& json);

/// True when `json` is an object with a member `key` that is not null.
ZR_API bool hasMember(const nlohmann::json& json, const char* key);

}  // namespace zr::kesto_sdk::impl
