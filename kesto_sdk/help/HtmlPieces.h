#pragma once

// The shared pieces of the node-type help pages: the escaping every outside text goes through,
// the style sheet, the hidden SVG symbols the sections refer to, and the page's header, side bar
// and footer. Each piece is a text; nothing here writes a file.

#include <initializer_list>
#include <utility>

#include "core/Api.h"
#include "core/values/HashMap.h"
#include "core/values/String.h"
#include "core/values/StringVector.h"
#include "core/values/Vector.h"
#include "kesto_sdk/api/Types.h"

namespace zr::kesto_sdk::impl {

/// Node-type definitions of one category, borrowed from their scene.
using HelpNodeList = ds::Vector<interfaces::INode*>;
/// The listed definitions of each category, by category name.
using HelpNodesByCategory = ds::HashMap<String, HelpNodeList>;

/// `text` safe for element text and double-quoted attribute values: "&", "<", ">" and the
/// double quote become entities and a tab becomes "&nbsp;"; single quotes and line breaks stay.
ZR_API String htmlEscape(String text);

/// `pattern` with every "[KEY]" placeholder of `values` replaced by its text, in one pass over
/// the pattern: a replacement text is never searched again, so a label that reads "[DEF]" stays
/// a label. A placeholder may occur several times.
ZR_API String fillHtmlTemplate(const String& pattern, std::initializer_list<std::pair<const char*, String>> values);

/// The style element (after a line break) with the page's dark theme.
ZR_API String htmlStyle();
/// The hidden symbol block of the logo ("kesto-logo-svg").
ZR_API String htmlLogoSymbol();
/// The hidden symbol block of the missing-icon question mark ("kesto-missing-mat-svg").
ZR_API String htmlMissingMaterialSymbol();
/// The hidden symbol block of the grey up arrow ("kesto-up-arrow-svg").
ZR_API String htmlUpArrowSymbol();
/// The three symbol blocks, each followed by a line break, then the page header with the logo
/// and the SDK version.
ZR_API String htmlHeader();
/// The jump-to block and the table of contents: for each category of `categories` whose entry
/// in `nodes` holds a definition, a heading and one link per definition to its section.
ZR_API String htmlSideBar(const StringVector& categories, const HelpNodesByCategory& nodes);
/// The page footer with the rights notice of the current year.
ZR_API String htmlFooter();

}  // namespace zr::kesto_sdk::impl
