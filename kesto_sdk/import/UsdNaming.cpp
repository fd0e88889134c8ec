#include "kesto_sdk/import/UsdNaming.h"

#include "core/values/StringVector.h"
#include "usd/Text.h"
#include "usd/schema/Shading.h"

namespace zr::kesto_sdk::impl {

namespace {

String hashedPiece(const String& piece) { return String("_") + String::format(piece.hash(), String::Dec); }

// The prim's name as stages name it: "/" for the pseudo-root.
String nameOf(const usd::Prim& prim) { return prim.isPseudoRoot() ? String("/") : prim.name(); }

// True when the text is prim names joined by single slashes (a leading one allowed), each a simple
// identifier: the path key then keeps the text as it is, and most prim paths are such.
bool isSimpleElementPath(const String& text) {
    const char* p = text.buf();
    if (*p == '/') ++p;
    while (true) {
        if (!(String::isLetter(*p) || *p == '_')) return false;
        while (String::isLetter(*p) || String::isDigit(*p) || *p == '_') ++p;
        if (*p == 0) return uint64_t(p - text.buf()) == text.len();
        if (*p++ != '/') return false;
    }
}

// `candidate` ends with `wanted` ignoring ASCII case once trailing blanks are cut.
bool endsWithNameNoCase(std::string_view candidate, std::string_view wanted) {
    while (!candidate.empty() && String::isWhitespace(candidate.back())) candidate.remove_suffix(1);
    return candidate.size() >= wanted.size() && standsAtNoCase(candidate, candidate.size() - wanted.size(), wanted);
}

}  // namespace

bool isImportablePrim(const usd::Prim& prim) {
    return prim.valid() && prim.defined() && !prim.abstract() && prim.active() && prim.loaded();
}

String primDisplayName(const usd::Prim& prim) {
    if (!prim.valid()) return String();
    const String name = nameOf(prim);
    if (name.len() <= 30) return name;
    return name.substring(0, 15) + String("...") + name.substring(name.len() - 15);
}

String primNodeName(const usd::Prim& prim) {
    if (!prim.valid()) return String();
    const String name = nameOf(prim);
    return name.isSimpleCID() ? name : hashedPiece(name);
}

String primTypeIdentifier(const usd::Prim& prim) {
    if (!prim.valid()) return String();
    return prim.typeName().toSimpleCID("unnamed");
}

String primPathKey(const String& prefix, const usd::Path& path) {
    String text = path.primPath().text();
    if (text.len() > 1 && text.contains('/') && !text.isSimpleCID() && !isSimpleElementPath(text)) {
        const bool rooted = text[0] == '/';
        String joined;
        for (const String& piece : text.split('/', true)) {
            if (!joined.isEmpty()) joined = joined + "/";
            joined = joined + (piece.isSimpleCID() ? piece : hashedPiece(piece));
        }
        text = rooted ? String("/") + joined : joined;
    }
    if (text.isEmpty()) return String();
    if (prefix.isEmpty()) return text;
    return text[0] == '/' ? prefix + text : prefix + String("/") + text;
}

String primPathKey(const String& prefix, const usd::Prim& prim) {
    return prim.valid() ? primPathKey(prefix, prim.path()) : String();
}

String usdObjectName(const usd::Prim& prim) { return prim.valid() ? nameOf(prim) : String(); }

String usdObjectName(const usd::Attr& attr) { return attr.valid() ? attr.name() : String(); }

bool attributeNameMatches(const String& candidate, const String& wanted) {
    if (candidate.compareNoCase(wanted) == 0) return true;
    return candidate.endsWith(String(":") + wanted, true);
}

bool standsAtNoCase(std::string_view text, size_t at, std::string_view needle) {
    if (at > text.size() || needle.size() > text.size() - at) return false;
    for (size_t i = 0; i < needle.size(); ++i)
        if (String::compare(text[at + i], needle[i], true) != 0) return false;
    return true;
}

bool containsNoCase(std::string_view text, std::string_view needle) {
    if (needle.empty()) return true;
    const char first = needle[0];
    const bool letter = String::isLetter(first);
    for (size_t at = 0; at + needle.size() <= text.size(); ++at) {
        // Most positions fail on their first byte: the full comparison runs only where it matches.
        const char c = text[at];
        if (c != first && !(letter && (c | 0x20) == (first | 0x20))) continue;
        if (standsAtNoCase(text, at, needle)) return true;
    }
    return false;
}

usd::Attr findAttributeByName(const usd::Prim& prim, const String& name) {
    if (!prim.valid()) return usd::Attr();
    // Every name that matches ends with `name` once trailing blanks are cut: only those are
    // gathered, and the exact test below picks among them in the stage's order.
    const std::string_view wanted = usd::view(name);
    auto mayMatch = [wanted](std::string_view candidate) { return endsWithNameNoCase(candidate, wanted); };
    for (const usd::Attr& attr : prim.attributes(mayMatch))
        if (attributeNameMatches(attr.name().trim(), name)) return attr;
    return usd::Attr();
}

usd::Attr findCustomAttributeByName(const usd::Prim& prim, const String& name) {
    const std::string_view wanted = usd::view(name);
    const auto named = [wanted](std::string_view candidate) { return endsWithNameNoCase(candidate, wanted); };
    if (!usd::authorsPropertyNamed(prim, named)) return usd::Attr();
    return findAttributeByName(prim, name);
}

usd::Prim connectedShaderSource(const usd::Prim& shader, const String& name, String& sourceName,
                                int32_t& sourceType) {
    sourceName = String();
    sourceType = 0;
    if (!shader.valid() || name.isEmpty()) return usd::Prim();
    const usd::Attr input = usd::shadeInput(shader, usd::view(name));
    if (!input.valid() || !usd::isShadeInput(input)) return usd::Prim();
    const usd::ShadeSource source = usd::connectedSource(input);
    if (!source.valid()) return usd::Prim();
    sourceName = source.name;
    sourceType = source.kind;
    return source.prim;
}

}  // namespace zr::kesto_sdk::impl
