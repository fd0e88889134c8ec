#include "usd/Path.h"

#include <cstring>
#include <string>

#include "usd/Text.h"

namespace zr::usd {

namespace {

// The length of the identifier at `at`; 0 when none starts there.
size_t identifierLength(std::string_view text, size_t at) {
    if (at >= text.size() || !isIdentStart(text[at])) return 0;
    size_t end = at + 1;
    while (end < text.size() && isIdentChar(text[end])) ++end;
    return end - at;
}

// The length of the property name (identifiers joined by ':') at `at`; 0 when none.
size_t propertyNameLength(std::string_view text, size_t at) {
    size_t end = at;
    for (;;) {
        size_t n = identifierLength(text, end);
        if (!n) return 0;
        end += n;
        if (end < text.size() && text[end] == ':') {
            ++end;
            continue;
        }
        return end - at;
    }
}

// The position of the '.' that starts the property part, or npos. Variant selections may hold
// dots in no form we accept, so the first '.' after the last '}' or '/' that is not part of a
// ".." component is it.
size_t propertyDot(std::string_view text) {
    for (size_t i = text.size(); i-- > 0;) {
        char c = text[i];
        if (c == '/' || c == '}') return std::string_view::npos;
        if (c == '.') {
            bool dotDot = (i + 1 < text.size() && text[i + 1] == '.') || (i > 0 && text[i - 1] == '.');
            return dotDot ? std::string_view::npos : i;
        }
    }
    return std::string_view::npos;
}

}  // namespace

String joined(std::initializer_list<std::string_view> pieces) {
    size_t size = 0;
    for (std::string_view piece : pieces) size += piece.size();
    if (size == 0) return emptyString();
    // Built in place and made a String once: one body and one hash, where joining Strings
    // pair by pair makes a body (and hashes it) at every step.
    char small[256];
    std::string large;
    char* out = small;
    if (size > sizeof small) {
        large.resize(size);
        out = large.data();
    }
    char* at = out;
    for (std::string_view piece : pieces) {
        std::memcpy(at, piece.data(), piece.size());
        at += piece.size();
    }
    return String(out, size);
}

const String& emptyString() {
    static const String* const empty = new String();  // never destroyed: held past static destruction
    return *empty;
}

bool Path::isValidPrimName(std::string_view name) { return !name.empty() && identifierLength(name, 0) == name.size(); }

bool Path::isValidPropertyName(std::string_view name) {
    return !name.empty() && propertyNameLength(name, 0) == name.size();
}

bool Path::isValidText(std::string_view text) {
    if (text.empty()) return false;
    if (text == "/") return true;
    size_t at = 0;
    bool absolute = text[0] == '/';
    if (absolute) at = 1;
    bool needElement = true;  // after a separator, a prim element must follow
    bool leadingDots = !absolute;
    while (at < text.size()) {
        char c = text[at];
        if (c == '.' && text.substr(at, 2) == ".." && leadingDots && needElement) {
            at += 2;
            if (at < text.size() && text[at] != '/') return false;
            if (at < text.size()) ++at;
            needElement = at < text.size();
            if (!needElement) return true;
            continue;
        }
        leadingDots = false;
        if (c == '.') {
            // The property part ends the path.
            if (needElement && at > 0 && text[at - 1] == '/') return false;
            size_t n = propertyNameLength(text, at + 1);
            return n && at + 1 + n == text.size();
        }
        if (c == '{') {
            size_t close = text.find('}', at);
            if (close == std::string_view::npos) return false;
            std::string_view inside = text.substr(at + 1, close - at - 1);
            size_t eq = inside.find('=');
            if (eq == std::string_view::npos) return false;
            std::string_view set = inside.substr(0, eq), variant = inside.substr(eq + 1);
            if (!isValidPrimName(set)) return false;
            for (char v : variant)
                if (!isIdentChar(v) && v != '-' && v != '|' && v != '.') return false;
            at = close + 1;
            needElement = false;
            continue;
        }
        if (c == '/') {
            if (needElement) return false;
            needElement = true;
            ++at;
            continue;
        }
        size_t n = identifierLength(text, at);
        if (!n) return false;
        // A prim element follows a separator, the start, or a variant selection.
        if (!needElement && text[at - 1] != '}') return false;
        at += n;
        needElement = false;
    }
    return !needElement;
}

Path Path::parse(const String& text) { return isValidText(view(text)) ? Path(text) : Path(); }

Path Path::root() {
    static const Path* const root = new Path(String("/"));  // shared by every root path, never destroyed
    return *root;
}

bool Path::isPropertyPath() const { return propertyDot(view(text_)) != std::string_view::npos; }

String Path::name() const {
    std::string_view text = view(text_);
    size_t dot = propertyDot(text);
    if (dot != std::string_view::npos) return toString(text.substr(dot + 1));
    if (isRoot() || empty()) return String();
    size_t cut = text.find_last_of("/}");
    return toString(cut == std::string_view::npos ? text : text.substr(cut + 1));
}

Path Path::primPath() const {
    std::string_view text = view(text_);
    size_t dot = propertyDot(text);
    return dot == std::string_view::npos ? *this : Path(toString(text.substr(0, dot)));
}

Path Path::parent() const {
    if (empty() || isRoot()) return Path();
    std::string_view text = view(text_);
    size_t dot = propertyDot(text);
    if (dot != std::string_view::npos) return Path(toString(text.substr(0, dot)));
    if (text.back() == '}') {
        size_t open = text.rfind('{');
        return Path(toString(text.substr(0, open)));
    }
    size_t cut = text.find_last_of("/}");
    if (cut == std::string_view::npos) return Path();
    if (text[cut] == '}') return Path(toString(text.substr(0, cut + 1)));
    return cut == 0 ? root() : Path(toString(text.substr(0, cut)));
}

Path Path::child(const String& name) const { return childNamed(view(name)); }

Path Path::childNamed(std::string_view name) const {
    if (isRoot()) return Path(joined({"/", name}));
    if (isVariantSelectionPath()) return Path(joined({view(text_), name}));
    return Path(joined({view(text_), "/", name}));
}

Path Path::property(const String& name) const { return Path(joined({view(text_), ".", view(name)})); }

Path Path::variantSelection(const String& set, const String& variant) const {
    return Path(joined({view(text_), "{", view(set), "=", view(variant), "}"}));
}

Path Path::stripVariantSelections() const {
    std::string_view text = view(text_);
    if (text.find('{') == std::string_view::npos) return *this;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '{') {
            out += text[i];
            continue;
        }
        size_t close = text.find('}', i);
        i = close;
        if (i + 1 < text.size() && text[i + 1] != '.') out += '/';
    }
    return Path(toString(out));
}

}  // namespace zr::usd
