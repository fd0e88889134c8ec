#pragma once

#include <functional>

#include "core/values/String.h"
#include "usd/Text.h"

// Paths of a layer's objects: "/" (the pseudo-root), prims "/World/Cube", prims inside a
// variant "/World/Sphere{size=large}Ball", properties "/World/Cube.xformOp:translate", and
// relative paths ("Child", "../Sibling.attr") as connections and targets may author them.

namespace zr::usd {

class Path {
public:
    /// The empty path (not valid).
    Path() : text_(emptyString()) {}

    /// The path `text` when it is well formed; the empty path otherwise.
    static Path parse(const String& text);
    /// True when `text` is a well-formed path.
    static bool isValidText(std::string_view text);
    /// True when `name` is a valid prim name (an identifier).
    static bool isValidPrimName(std::string_view name);
    /// True when `name` is a valid property name (identifiers joined by ':').
    static bool isValidPropertyName(std::string_view name);

    /// "/".
    static Path root();

    bool empty() const { return text_.len() == 0; }
    bool isAbsolute() const { return text_[0] == '/'; }
    bool isRoot() const { return text_.len() == 1 && text_[0] == '/'; }
    bool isPropertyPath() const;
    bool isPrimPath() const { return !empty() && !isPropertyPath(); }
    /// True when the last element is a variant selection ("/A{v=x}").
    bool isVariantSelectionPath() const { return !empty() && text_[text_.len() - 1] == '}'; }

    const String& text() const { return text_; }
    /// The last element: a prim or property name; empty for the root.
    String name() const;
    /// The prim part of a property path; the path itself for a prim path.
    Path primPath() const;
    /// The path one element up ("/A/B" → "/A", "/A.p" → "/A", "/A{v=x}" → "/A", "/A" → "/").
    Path parent() const;
    /// This prim path with child `name` appended.
    Path child(const String& name) const;
    /// The same, for a name not held as a String.
    Path childNamed(std::string_view name) const;
    /// This prim path with property `name` appended.
    Path property(const String& name) const;
    /// This prim path with the variant selection {set=variant} appended.
    Path variantSelection(const String& set, const String& variant) const;
    /// This path with every variant selection removed ("/A{v=x}B" → "/A/B").
    Path stripVariantSelections() const;

    bool operator==(const Path& other) const { return text_ == other.text_; }
    bool operator!=(const Path& other) const { return !(text_ == other.text_); }
    bool operator<(const Path& other) const { return text_ < other.text_; }

private:
    explicit Path(String text) : text_(std::move(text)) {}
    String text_;
};

}  // namespace zr::usd

template <>
struct std::hash<zr::usd::Path> {
    size_t operator()(const zr::usd::Path& path) const noexcept { return size_t(path.text().hash()); }
};
