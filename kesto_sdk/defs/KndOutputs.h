#pragma once

// The "outputs" section of a node type in node-definition text: outputs of a definition node
// with their descriptions (type, default, units, labels and help). Errors are logged through
// kndError and end the section at once; outputs made before an error stay.

#include <nlohmann/json_fwd.hpp>

#include "core/Api.h"
#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk::impl {

/// Reads an "outputs" object onto a definition node: creates each output (names in byte order)
/// and applies its keys in key order. An output that exists keeps its type (a warning tells when
/// the text names another one). False after the first error (logged).
ZR_API bool parseOutputs(interfaces::INode* node, const nlohmann::json& outputs);

/// Applies the "value" key of an output: the new default of its description.
ZR_API bool parseValue(interfaces::IOutput* output, const nlohmann::json& json);

/// Completes an output's description: without an English label it gets its name in title case.
ZR_API bool finishOutputInfo(interfaces::IOutput* output);

}  // namespace zr::kesto_sdk::impl
