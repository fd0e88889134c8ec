// An input's path in its node ("mesh.steps[0].time"), kept while someone reads it, and the meta
// key made of it.

#include "kesto_sdk/attrs/Input.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "kesto_sdk/nodes/Node.h"

namespace zr::kesto_sdk::impl {

namespace {

// The part of a path after the node's name, made an identifier that no other such text maps to:
// a text that already is an identifier (and does not begin with "__") stays as it is, so the
// common keys read as before; any other text becomes "__" followed by an escaped form in which
// '_' is "_u", '.' is "_d", '[' is "_o", ']' is "_c" and any other byte "_x" and two hex digits.
String metaKeyOf(const String& tail) {
    if (tail.isSimpleCID() && !tail.startsWith(String("__"))) return tail;
    std::string out = "__";
    for (uint64_t i = 0; i < tail.len(); ++i) {
        const char c = tail[i];
        if (String::isLetter(c) || String::isDigit(c)) {
            out += c;
        } else if (c == '_') {
            out += "_u";
        } else if (c == '.') {
            out += "_d";
        } else if (c == '[') {
            out += "_o";
        } else if (c == ']') {
            out += "_c";
        } else {
            out += "_x";
            out += String::toHex(static_cast<unsigned char>(c)).buf();
        }
    }
    return String(out.c_str(), out.size());
}

}  // namespace

namespace {

// Whether "._meta" (ASCII case ignored) occurs in `a` followed by `b` and `c`.
bool hasMetaMark(std::string_view a, std::string_view b, std::string_view c) {
    static constexpr std::string_view kMark = "._meta";
    const size_t total = a.size() + b.size() + c.size();
    const auto at = [&](size_t i) {
        if (i < a.size()) return a[i];
        i -= a.size();
        return i < b.size() ? b[i] : c[i - b.size()];
    };
    // Only a '.' begins the mark, and most names hold none: the search visits the dots alone.
    size_t base = 0;
    for (const std::string_view piece : {a, b, c}) {
        for (size_t dot = piece.find('.'); dot != std::string_view::npos; dot = piece.find('.', dot + 1)) {
            const size_t start = base + dot;
            if (start + kMark.size() > total) return false;
            size_t k = 1;
            while (k < kMark.size() && String::toLower(at(start + k)) == kMark[k]) ++k;
            if (k == kMark.size()) return true;
        }
        base += piece.size();
    }
    return false;
}

}  // namespace

namespace {

// The bytes of `text`, read from its body: a meta flag is made for every new input.
std::string_view viewOf(const String& text) {
    const auto* body = static_cast<const ::zr::impl::String*>(text.impl());
    return body ? std::string_view(body->data, body->len) : std::string_view();
}

// Whether `name` begins with the mark's letters after its dot ("_meta", ASCII case ignored).
bool beginsMetaMark(std::string_view name) {
    static constexpr std::string_view kLetters = "_meta";
    if (name.size() < kLetters.size() || name[0] != '_') return false;
    for (size_t i = 1; i < kLetters.size(); ++i)
        if (String::toLower(name[i]) != kLetters[i]) return false;
    return true;
}

// Whether `text` holds a dot. Names are short: a plain loop beats a library search.
bool holdsDot(std::string_view text) {
    for (const char c : text)
        if (c == '.') return true;
    return false;
}

// Whether `text` holds the mark after one of its dots.
bool holdsMetaMark(std::string_view text) {
    for (size_t dot = text.find('.'); dot != std::string_view::npos; dot = text.find('.', dot + 1))
        if (beginsMetaMark(text.substr(dot + 1))) return true;
    return false;
}

// Whether `c` may continue the mark begun before it (a letter of "_meta", ASCII case ignored).
bool continuesMetaMark(char c) {
    const char lower = String::toLower(c);
    return lower == '_' || lower == 'm' || lower == 'e' || lower == 't' || lower == 'a';
}

}  // namespace

// The path is the base (the parent's path, or the node's name), a dot unless the parent is an
// Array (whose element names bring their brackets), and the name. The mark lies either wholly
// inside the base, which the parent's own flag tells, or reaches into the last five bytes of it.
// A mark that reaches back over a dot separator would need that dot among its letters, so after
// a dot only the name can hold it; the node's name is searched only when it holds a dot.
bool Input::computeIsMeta() const {
    const std::string_view name = viewOf(m_name);
    if (!m_parent) {
        const std::string_view id = m_node ? viewOf(m_node->nameRef()) : std::string_view();
        if (holdsDot(id)) return hasMetaMark(id, ".", name);
        return beginsMetaMark(name) || holdsMetaMark(name);
    }
    if (m_parent->m_isMeta) return true;
    if (m_parent->m_value.type() != AttrType::Array) return beginsMetaMark(name) || holdsMetaMark(name);
    // An element ("[2]") cannot continue a mark begun in the array's path.
    if (name.empty() || !continuesMetaMark(name[0])) return holdsMetaMark(name);
    // The last five bytes of the parent's path, gathered from the end without making the path:
    // a kept path where there is one, else names and separators up to the node's name.
    constexpr size_t kTail = 5;
    char tail[kTail];
    size_t have = 0;
    const auto prepend = [&](std::string_view piece) {
        const size_t take = std::min(piece.size(), kTail - have);
        if (take == 0) return;
        std::memcpy(tail + kTail - have - take, piece.data() + piece.size() - take, take);
        have += take;
    };
    for (const Input* at = m_parent; have < kTail;) {
        if (::zr::impl::String* kept = at->m_path.peek()) {
            prepend(std::string_view(kept->data ? kept->data : "", kept->len));
            break;
        }
        prepend(std::string_view(at->m_name.buf(), at->m_name.len()));
        const Input* up = at->m_parent;
        if (!up || up->m_value.type() != AttrType::Array) prepend(".");
        if (!up) {
            if (at->m_node) prepend(std::string_view(at->m_node->nameRef().buf(), at->m_node->nameRef().len()));
            break;
        }
        at = up;
    }
    return hasMetaMark(std::string_view(tail + kTail - have, have), std::string_view(), name);
}

String Input::path() const { return keepPath(); }

String Input::keepPath() const {
    return m_path.get([this] {
        if (m_parent && m_parent->m_value.type() == AttrType::Array) return m_parent->path() + m_name;
        const String base = m_parent ? m_parent->path() : (m_node ? m_node->id() : String());
        return base + "." + m_name;
    });
}

void Input::dropPath() { m_path.drop(); }

void Input::keepLivePaths() const {
    if (refCount() > 1) keepPath();
    const AttrValue::List list = m_value.list();
    for (uint64_t i = 0; i < list.count; ++i)
        if (list.items[i]) static_cast<Input*>(list.items[i])->keepLivePaths();
}

void Input::updateOwnPath() {
    dropPath();
    m_isMeta = computeIsMeta();
}

void Input::updatePath() {
    if (m_node) m_node->labelsMayChangeHere();  // a name or parent changed: so may the label
    updateOwnPath();
    const AttrValue::List list = m_value.list();
    for (uint64_t i = 0; i < list.count; ++i)
        if (list.items[i]) static_cast<Input*>(list.items[i])->updatePath();
}

String Input::metaKey() const {
    const String path = this->path();
    const int dot = path.find('.');
    return metaKeyOf(dot < 0 ? path : path.substring(static_cast<uint64_t>(dot) + 1));
}

}  // namespace zr::kesto_sdk::impl
