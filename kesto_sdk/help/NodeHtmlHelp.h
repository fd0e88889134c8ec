#pragma once

// The help section of one node type: its icon, marks, bases, label and help text, then tables of
// its inputs (driven by the type's layout when it has one) and of its outputs. Every text that
// comes from a definition or a node library is escaped, enumeration texts and labels included,
// so a definition cannot put markup or script into the page; an icon that is not one of the
// library's own drawings is shown as an image, in which a browser runs no script.

#include <cstdint>

#include "core/Api.h"
#include "core/values/String.h"
#include "core/values/StringIO.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Layout.h"
#include "kesto_sdk/api/Output.h"
#include "kesto_sdk/api/Types.h"
#include "kesto_sdk/nodes/SceneSeam.h"  // nodeHtmlHelp: declared where nodes reach it

namespace zr::kesto_sdk::impl {

/// Appends the rows of one listed input to `page`: its row, the rows of its enumeration items
/// that have help, and with `withMembers` the rows of its members. Inputs whose name begins
/// with "_" are left out.
ZR_API void htmlInputEntry(StringIO& page, const Input& input, bool withMembers, int depth);
/// The row of an object member at `depth`, then the rows of its own members one level deeper.
ZR_API String htmlInputRows(const Input& input, uint64_t depth);
/// The row of one output; its default cell reads "n/a" in italics.
ZR_API String htmlOutputRows(const Output& output);
/// Appends the rows of the layout item `item` to `page`; `input` is the input the item names.
ZR_API void htmlLayoutTable(StringIO& page, interfaces::INode* node, const Input& input, const Layout& item, int depth);

}  // namespace zr::kesto_sdk::impl
