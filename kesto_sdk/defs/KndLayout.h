#pragma once

// The "layout" member of a node type in node-definition text: the tree of layout items under a
// definition's root item, with separators, inputs and input paths, object groups and headers,
// and references to a header or an object group that a base type of the same document lays
// out. Errors are logged through kndError; each enclosing level adds its own message as it
// fails in turn. Items made before an error stay in the tree.

#include <nlohmann/json_fwd.hpp>

#include "core/Api.h"
#include "core/values/String.h"
#include "core/values/StringVector.h"
#include "kesto_sdk/api/Types.h"
#include "kesto_sdk/nodes/Layout.h"

namespace zr::kesto_sdk::impl {

/// Layout arrays nested deeper than this (headers and groups inside one another, references
/// included) are refused, so that no document can exhaust the stack.
inline constexpr int kMaxLayoutDepth = 64;
/// A type's layout holds at most this many items: references expand a base's groups again in
/// every type that names them, so a few lines of text could otherwise ask for millions.
inline constexpr int kMaxLayoutItems = 16384;

/// Reads the layout array `layout` into items appended to `parent`; names refer to the inputs of
/// `context` (the definition at the top level and inside headers) and input paths to those of
/// `definition`. `document` is the whole document, searched for the layouts of the `bases` that
/// references name. False after a reported error.
ZR_API bool parseLayout(interfaces::INode* definition, interfaces::INode* context, Layout* parent,
                        const nlohmann::json& layout, const nlohmann::json& document, StringVector bases);
/// The same with an object input as the context (the members of an object group).
ZR_API bool parseLayout(interfaces::INode* definition, interfaces::IInput* context, Layout* parent,
                        const nlohmann::json& layout, const nlohmann::json& document, StringVector bases);

/// Reads a header object (language code to title) into `labels`, adding "en" from its first
/// entry when missing; `context` names the place in messages. False after a reported error.
ZR_API bool parseLayoutHeader(const nlohmann::json& header, const String& context, LayoutLabels& labels);

/// Searches the layout `baseLayout` of the type `base`, nested headers and groups included, for
/// the header whose English title is `title`: its titles go to `labels` and its layout array to
/// `nested`; each candidate visited with a boolean "expand" sets `expand`. False when not found.
ZR_API bool resolveLayoutHeaderRef(const String& base, const String& title, const nlohmann::json& baseLayout,
                                   const String& context, LayoutLabels& labels, bool& expand, nlohmann::json& nested);

/// Searches the top level of `baseLayout` for the object group of the input `name`; its layout
/// array goes to `nested`. False when not found or when an earlier item is no complete group.
ZR_API bool resolveLayoutObjectRef(const String& base, const String& name, const nlohmann::json& baseLayout,
                                   const String& context, nlohmann::json& nested);

/// The text that names a layout context in messages: the node's name, else the input's path,
/// else "(null)".
ZR_API String contextName(interfaces::INode* node, interfaces::IInput* input);

}  // namespace zr::kesto_sdk::impl
