// The icon of a node type that has none of its own: a grey question mark on the 288 canvas of
// the node icons. Solid colours, no text, no style sheet, no script and no external reference.

#include "kesto_sdk/api/internal/FallbackNodeSvg.h"

namespace zr::kesto_sdk::impl {

namespace {

const char kFallbackNodeSvg[] = R"svg(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="288" height="288" viewBox="0 0 288 288">
<path fill="none" stroke="#8C8C8C" stroke-width="32" stroke-linecap="round" stroke-linejoin="round" d="M92,100c0-34,24-56,54-56s52,20,52,50c0,38-52,42-52,86v14"/>
<path fill="#8C8C8C" d="M126,240a20,20 0 1,0 40,0a20,20 0 1,0 -40,0z"/>
</svg>
)svg";

}  // namespace

String fallbackNodeSvg() {
    // Built once; every caller shares the one text body.
    static const String text(kFallbackNodeSvg, sizeof(kFallbackNodeSvg) - 1);
    return text;
}

}  // namespace zr::kesto_sdk::impl
