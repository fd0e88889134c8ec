#pragma once

// Text-scene snippets that USD stages carry: the text of a prim's snippet attribute, the
// placeholder words of the scene-wide snippets, and the guard that keeps a stage's snippet away
// from the scene's global and state nodes and its output paths.

#include "core/Api.h"
#include "core/values/String.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Scene.h"
#include "usd/stage/Stage.h"

namespace zr::kesto_sdk::impl {

/// The snippet of an importable prim: the string value of its first attribute whose name
/// contains "kesto_ksa" (any case), line breaks unescaped; empty when it has none.
ZR_API String readKsaAttribute(const usd::Prim& prim);

/// `text` with every backslash-"n" pair outside the text scene's string literals turned into a
/// line break (also inside comments, which the line break then ends); string literals keep
/// their escapes.
ZR_API String unescapeSnippetLineBreaks(const String& text);

/// Replaces every occurrence of `word` in `text` by the node's name; false when the node is
/// null, named `word`, or the word does not occur.
ZR_API bool replaceScenePlaceholders(String& text, const String& word, const Node& node);

/// Parses a stage's snippet into `scene` unless it would change the scene's global or state
/// node or an output path (the output folder and name, and the output inputs of the render
/// passes): then nothing is parsed and the refusal is logged with "USD: Refused %s: ..." and
/// `what`. True when the parse succeeded; false when it failed or was refused (`refused` then
/// true).
ZR_API bool parseStageSnippet(Scene scene, const String& text, const String& what, bool* refused = nullptr);

}  // namespace zr::kesto_sdk::impl
