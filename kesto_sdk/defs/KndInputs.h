#pragma once

// The "inputs" section of a node type in node-definition text: inputs of a definition node (or
// members of an object input) with their descriptions, and the value and text-map readers that
// the outputs and node-type readers share. Errors are logged through kndError and end the
// section at once; nothing made before an error is undone.

#include <nlohmann/json_fwd.hpp>

#include "core/Api.h"
#include "core/values/HashMap.h"
#include "core/values/String.h"
#include "kesto_sdk/api/Types.h"

struct HINSTANCE__;

namespace zr::kesto_sdk::impl {

class AttrValue;

/// Reads an "inputs" object onto a definition node: creates each input (names in byte order),
/// applies its keys in key order and completes it. `module` is the node library's module, or
/// null, for enumerations whose values come from a library function. False after the first
/// error (logged).
ZR_API bool parseInputs(interfaces::INode* node, const nlohmann::json& inputs, HINSTANCE__* module);
/// The same for the members of an object input.
ZR_API bool parseInputs(interfaces::IInput* object, const nlohmann::json& inputs, HINSTANCE__* module);

/// Stores each member of a language-to-text object in `map` under its language, as written.
/// False (no message) when `value` is no object or a member is no string; members read
/// before that stay.
ZR_API bool parseTextMap(ds::HashMap<String, String>& map, const nlohmann::json& value);

/// Fills `value`, whose type is set, from `json`; `path` names the attribute in messages. Types
/// without a JSON form (Null, Mat3, Mat4, Node, Buffer, Array, Object) only draw a warning.
ZR_API bool parseJsonValue(AttrValue& value, const String& path, const nlohmann::json& json);
/// `out` := the number under `key` of `object` and true; `fallback` and false when there is no
/// such member or it is no number.
ZR_API bool readComponent(const nlohmann::json& object, const char* key, double& out, double fallback);

/// Applies the "value" key of an input: the new default of its description and its value.
ZR_API bool parseValue(interfaces::IInput* input, const nlohmann::json& json);

/// Gives `range` the type that a range key takes for attributes of `type` (Int, UInt or Real;
/// Real for Vec2 to Mat4); false with an error for other types. Keys other than the eight range
/// keys change nothing and answer true.
ZR_API bool setRangeKey(AttrType type, AttrValue& range, const String& key);
/// Stores a JSON number in the typed `range`; `direction` +1 (or -1) makes it an exclusive lower
/// (or upper) bound. False, without a message, when `json` is no number.
ZR_API bool parseRangeValue(AttrValue& range, const nlohmann::json& json, int direction);

/// Completes an input after its keys: range and soft range around the default, the step, the
/// precision of integers, the value set to the default and the English label.
ZR_API bool finishInputInfo(interfaces::IInput* input);

/// Leaves a step of at least 1e-12 in magnitude as it is; otherwise `step` becomes the step
/// for the span |hi - lo| (0.0001 up to a span of 0.01 ... 1000 up to 100000, 1% above).
ZR_API void autoStep(double& step, double lo, double hi);

/// True for Vec2, Vec3, Vec4, Pos2, Pos3, Quat and Rgba.
ZR_API bool isVectorType(AttrType type);

/// Gives `value` the type `type` and its neutral payload: false, 0, zero vectors, the identity
/// quaternion and matrices, opaque black; other types get the type only.
ZR_API void initDefaultValue(AttrValue& value, AttrType type);

}  // namespace zr::kesto_sdk::impl
