// The icon of a node type that has none of its own nor of its bases: the core icon set's
// fallback drawing (a grey question mark on a 288 by 288 canvas), the one text that also stands
// for every name the core set does not hold.

#include "kesto_sdk/icons/FallbackNodeSvg.h"

#include "core/platform/CoreIcons.h"

namespace zr::kesto_sdk::impl {

String fallbackNodeSvg() {
    // The core set answers its fallback for a name it does not hold, and "" is never a name.
    static const String text = icons::svgIcon(String());
    return text;
}

}  // namespace zr::kesto_sdk::impl
