// Snippets are outside input: a stage may bring nodes and set their inputs, but what the scene
// writes to disk and how the scene is configured stay the host's. The guard parses a snippet
// into a copy of the scene first when its text names one of the guarded nodes, and compares.

#include "kesto_sdk/import/UsdSnippets.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/platform/Log.h"
#include "core/values/StringVector.h"
#include "kesto_sdk/import/UsdNaming.h"
#include "kesto_sdk/import/UsdImporter.h"
#include "kesto_sdk/scene/HandleInputs.h"
#include "usd/Diagnostics.h"
#include "usd/Text.h"

namespace zr::kesto_sdk::impl {

namespace {

// The word in the name of the attribute that holds a prim's snippet.
constexpr const char* kKsaAttributeWord = "kesto_ksa";

String textInput(const Node& node, const char* name) {
    const Input input = inputNamed(node, name);
    return input ? input.asString(false) : String();
}

// What a snippet may not change, as texts that can be compared: the global and state nodes
// whole, the output folder and name, and each pass's own output inputs.
struct GuardedState {
    String global, state, output;
    StringVector names;  // the nodes a snippet has to name to change any of it
};

GuardedState guardedState(Scene scene) {
    GuardedState s;
    const Node global = scene.global(false);
    const Node state = scene.state(false);
    const Node settings = scene.settings(false);
    s.global = global ? global.serialize(false, true) : String("-");
    s.state = state ? state.serialize(false, true) : String("-");
    s.output = textInput(settings, "outputDir") + String("\n") + textInput(settings, "outputName") + "\n";
    for (const Node& node : {global, state, settings})
        if (node) s.names.push_back(node.name());
    // Every pass node, linked or not (linking one later needs no output input), by name: the
    // order of a scene's node list is not the order of its copy's.
    std::vector<std::string> passes;
    for (const Node& pass : scene.nodes(String("renderPass"), false)) {
        s.names.push_back(pass.name());
        String own = textInput(pass, "outputName") + String(":") + textInput(pass, "outputExt");
        if (const Node link = inputNamed(pass, "overridePath").asNode(false)) {
            s.names.push_back(link.name());
            own = own + String(":") + link.name() + String(":") + textInput(link, "dir") + String(":") +
                  textInput(link, "file") + String(":") + textInput(link, "ext");
        }
        // A pass with the default outputs writes where the scene's settings say.
        if (own != ":") passes.emplace_back((pass.name() + String(":") + own).buf());
    }
    std::sort(passes.begin(), passes.end());
    for (const std::string& line : passes) s.output = s.output + String(line.c_str()) + String("\n");
    return s;
}

bool isIdentChar(char c) { return usd::isIdentChar(c); }

// True when `word` occurs in `text` as a whole identifier.
bool namesWord(const String& text, const String& word) {
    if (word.isEmpty()) return false;
    for (int at = text.find(word); at >= 0; at = text.find(word, false, uint64_t(at) + 1)) {
        const uint64_t end = uint64_t(at) + word.len();
        const bool before = at > 0 && isIdentChar(text[uint64_t(at) - 1]);
        const bool after = end < text.len() && isIdentChar(text[end]);
        if (!before && !after) return true;
    }
    return false;
}

// A snippet changes a guarded node only by naming it, and gives a new pass an output path only
// through the output inputs' names.
bool mayChangeGuarded(const String& text, const GuardedState& state) {
    if (text.contains("output", true) || text.contains("overridePath", true)) return true;
    for (const String& name : state.names)
        if (namesWord(text, name)) return true;
    return false;
}

}  // namespace

String unescapeSnippetLineBreaks(const String& text) {
    enum class Mode { Plain, Literal, Comment } mode = Mode::Plain;
    std::string out;
    out.reserve(text.len());
    const uint64_t n = text.len();
    for (uint64_t i = 0; i < n; ++i) {
        const char c = text[i];
        const bool escapedBreak = c == '\\' && i + 1 < n && text[i + 1] == 'n';
        switch (mode) {
            case Mode::Plain:
                if (escapedBreak) {
                    out.push_back('\n');
                    ++i;
                    continue;
                }
                if (c == '"') mode = Mode::Literal;
                else if (c == '#') mode = Mode::Comment;
                break;
            case Mode::Literal:
                if (c == '\\' && i + 1 < n && (text[i + 1] == '"' || text[i + 1] == '\\')) {
                    out.push_back(c);
                    out.push_back(text[++i]);
                    continue;
                }
                if (c == '"') mode = Mode::Plain;
                break;
            case Mode::Comment:
                if (escapedBreak) {
                    out.push_back('\n');
                    ++i;
                    mode = Mode::Plain;
                    continue;
                }
                if (c == '\n') mode = Mode::Plain;
                break;
        }
        out.push_back(c);
    }
    return usd::toString(out);
}

String readKsaAttribute(const usd::Prim& prim) {
    // Most prims hold no snippet: they share one empty text instead of a new one each.
    static const String* const kNoSnippet = new String();
    if (!isImportablePrim(prim)) return *kNoSnippet;
    auto mayHold = [](std::string_view name) { return containsNoCase(name, kKsaAttributeWord); };
    // The word is this library's own: no schema defines an attribute that holds it, so a prim
    // whose layers author none has no snippet (most prims).
    if (!usd::authorsPropertyNamed(prim, mayHold)) return *kNoSnippet;
    for (const usd::Attr& attr : prim.attributes(mayHold)) {
        if (!attr.valid() || !usdObjectName(attr).contains(kKsaAttributeWord, true)) continue;
        String text;
        if (!attr.get(text, usd::Time::earliest()) || text.isEmpty()) return String();
        return unescapeSnippetLineBreaks(text);
    }
    return String();
}

bool replaceScenePlaceholders(String& text, const String& word, const Node& node) {
    if (!node || node.name() == word) return false;
    if (!text.contains(word)) return false;
    text = text.replace(word, node.name());
    if (usd::isUsdDebug()) logCustomTs("pre/post: replaced '%s' with '%s'", word.buf(), node.name().buf());
    return true;
}

bool parseStageSnippet(Scene scene, const String& text, const String& what, bool* refused) {
    if (refused) *refused = false;
    if (!scene) return false;
    const GuardedState before = guardedState(scene);
    if (mayChangeGuarded(text, before)) {
        Scene trial = scene.clone();
        if (trial) {
            trial.disableUndo();
            trial.disableEvents();
            trial.parse(text);
            const GuardedState after = guardedState(trial);
            const char* changed = nullptr;
            if (after.global != before.global) changed = "the global node";
            else if (after.state != before.state) changed = "the state node";
            else if (after.output != before.output) changed = "output paths";
            if (changed) {
                logError("USD: Refused %s: a stage's snippet may not change %s.", what.buf(), changed);
                if (refused) *refused = true;
                return false;
            }
        }
    }
    return scene.parse(text);
}

bool UsdImporter::parseSnippet(Scene scene, const String& text, const String& what, bool* refused) {
    // A snippet's nodes may refer to any node by name: every holder joins its parent first.
    joinPendingHolders();
    ++snippetsParsed;
    return parseStageSnippet(std::move(scene), text, what, refused);
}

// ---- Snippets of the read ----

// Where a prim's snippet is parsed: the target scene, or when merging a scene of its own.
Scene UsdImporter::snippetScene() { return merge ? scratchScene.clone() : scene; }

Node UsdImporter::readKsaNode(const usd::Prim& prim, const String& type) {
    const String text = readKsaAttribute(prim);
    if (text.isEmpty()) return Node(nullptr);
    Scene parsed = snippetScene();
    if (!parsed) return Node(nullptr);
    bool refused = false;
    parseSnippet(parsed, text, String("the snippet of ") + primPathKey(rootName, prim), &refused);
    if (refused) return Node(nullptr);
    const NodeVector candidates = parsed.nodes(type, false);
    // A fresh parse tells the snippet's own nodes from those the scene had.
    Scene own = definitionScene().clone();
    own.parse(text);
    for (const Node& node : candidates) {
        if (!own.findNode(node.name())) continue;
        return merge ? Node(scene.cloneNode(node, true, true)) : node;
    }
    return Node(nullptr);
}

KsaSnippetResult UsdImporter::readKsaNodes(const usd::Prim& prim, const StringVector& types) {
    return readKsaNodes(prim, types, readKsaAttribute(prim));
}

KsaSnippetResult UsdImporter::readKsaNodes(const usd::Prim& prim, const StringVector& types, const String& text) {
    KsaSnippetResult result;
    if (text.isEmpty()) return result;
    Scene parsed = snippetScene();
    if (!parsed) return result;
    bool refused = false;
    parseSnippet(parsed, text, String("the snippet of ") + primPathKey(rootName, prim), &refused);
    if (refused) {
        result.text = text;
        return result;
    }
    const NodeVector candidates = parsed.nodes(types, true);
    Scene own = definitionScene().clone();
    own.parse(text);
    NodeVector defined;
    for (const Node& node : candidates) {
        if (!own.findNode(node.name())) continue;
        defined.push_back(merge ? Node(scene.cloneNode(node, true, true)) : node);
    }
    result.applyOverrides(defined);
    result.text = text;
    return result;
}

void UsdImporter::applyProcessData(Scene target, bool pre, const StringVector& texts) {
    if (!target || texts.empty()) return;
    const char* kind = pre ? "pre" : "post";
    for (String text : texts) {
        if (text.isEmpty()) continue;
        const Node camera = target.camera();
        const Path cameraPath = target.cameraPath();
        const Node placeholders[] = {
            target.state(true), target.world(true), target.settings(true), target.beautyPass(),
            cameraPath ? cameraPath.parent(0) : Node(nullptr), camera,
            camera ? inputNamed(camera, "lens").asNode(false) : Node(nullptr),
            camera ? inputNamed(camera, "sensor").asNode(false) : Node(nullptr),
            camera ? inputNamed(camera, "region").asNode(false) : Node(nullptr),
            target.environment(), target.sun(), target.groundPlane()};
        const char* const words[] = {"nnstate",  "nnworld", "nnsettings", "nnbeautyPass",
                                     "nncameraXform", "nncamera", "nnlens", "nnsensor",
                                     "nnregion", "nnenvironment", "nnsun", "nngroundPlane"};
        for (size_t i = 0; i < std::size(words); ++i) replaceScenePlaceholders(text, words[i], placeholders[i]);
        bool refused = false;
        const String what = String::format("kesto_%sprocess_data", kind);
        if (!parseSnippet(target, text, what, &refused) && !refused)
            logError("USD: Failed to parse kesto_%sprocess_data.", kind);
    }
}

}  // namespace zr::kesto_sdk::impl
