/*
 * Text rules for paths, worked on byte views without touching the disk. trimBlanks is applied
 * first by most of the other functions. normalizePath produces the '/'-only form that joinPathPair
 * and lexicalCanonical expect. pathRoot finds the "/", drive or UNC root that lexicalCanonical
 * holds fixed while it resolves ".." parts. pathIsUnc and pathIsRel trim their input first, while
 * pathIsRoot and pathRoot read the text as given.
 */
#include "core/platform/internal/PathText.h"

#include <algorithm>
#include <vector>

namespace zr::impl {

std::string_view trimBlanks(std::string_view text) {
    // Both ends move inward on the view, so nothing is copied; an all-blank text meets at one
    // index and yields an empty view.
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

bool pathIsUnc(std::string_view text) {
    std::string_view t = trimBlanks(text);
    return t.size() >= 2 && isSeparator(t[0]) && isSeparator(t[1]);
}

std::string normalizePath(std::string_view text) {
    std::string_view t = trimBlanks(text);
    std::string out;
    out.reserve(t.size() + 1);
    // Each '\' becomes '/', and a separator is dropped when the output already ends in '/', so
    // "a\\/b//c" becomes "a/b/c".
    for (char c : t) {
        if (!isSeparator(c))
            out.push_back(c);
        else if (out.empty() || out.back() != '/')
            out.push_back('/');
    }
    // The leading pair of a UNC name was folded into one separator above; put it back.
    if (t.size() >= 2 && isSeparator(t[0]) && isSeparator(t[1])) out.insert(out.begin(), '/');
    return out;
}

bool pathIsRel(std::string_view text) {
    std::string_view t = trimBlanks(text);
    if (t.empty()) return false;
    // Empty or blank-only text is not relative, and neither is "C:foo", because it starts with a
    // drive designator.
    return !isSeparator(t[0]) && !hasDrive(t);
}

bool pathIsRoot(std::string_view text) {
    if (text.empty()) return false;
    if (isSeparator(text[0])) {
        if (text.size() == 1) return true;
        // A single separator followed by a name, as in "/usr", is not a root.
        if (!isSeparator(text[1])) return false;
        // A UNC start is a root up to its share: at most one more separator.
        bool seen = false;
        // For example, "//srv/share" has one separator after the pair and is a root, while
        // "//srv/share/x" has two and is not.
        for (size_t i = 2; i < text.size(); ++i) {
            if (!isSeparator(text[i])) continue;
            if (seen) return false;
            seen = true;
        }
        return true;
    }
    // Only the exact three-character form passes: "E:/" does, but "E:" and "E:/x" do not.
    return text.size() == 3 && hasDrive(text) && isSeparator(text[2]);
}

std::string pathRoot(std::string_view text) {
    if (text.empty()) return {};
    if (isSeparator(text[0])) {
        // A lone separator, or one followed by a name, gives the plain root "/".
        if (text.size() < 2 || !isSeparator(text[1])) return "/";
        // Separators after the leading pair are skipped, so "///srv" names the server "srv".
        size_t i = 2;
        while (i < text.size() && isSeparator(text[i])) ++i;
        // component moves the shared index i past one name and returns it, so two calls read the
        // server and then the share in turn.
        auto component = [&]() {
            size_t start = i;
            while (i < text.size() && !isSeparator(text[i])) ++i;
            return text.substr(start, i - start);
        };
        std::string root(kUncStart);
        std::string_view server = component();
        root += server;
        // i stops on the separator after the server, so stepping over it reaches the share. For
        // example, "\\srv\share\dir" gives "//srv/share", while "//srv" gives "//srv".
        if (i < text.size()) {
            ++i;
            std::string_view share = component();
            if (!share.empty()) {
                root += '/';
                root += share;
            }
        }
        return root;
    }
    // A drive root is rebuilt with '/' whatever separator the input used: "e:\x" gives "e:/". A
    // bare "E:" or "E:x" has no root.
    if (text.size() >= 3 && hasDrive(text) && isSeparator(text[2])) return {text[0], ':', '/'};
    return {};
}

std::string joinPathPair(std::string_view a, std::string_view b) {
    std::string left = normalizePath(a);
    std::string right = normalizePath(b);
    // When either side is empty after normalising, the other is returned as it is.
    if (left.empty()) return right;
    if (right.empty()) return left;
    // Leading separators of the right side are dropped, so joining "a" with "/b" appends it and
    // gives "a/b".
    size_t skip = 0;
    while (skip < right.size() && right[skip] == '/') ++skip;
    std::string_view rest = std::string_view(right).substr(skip);
    // When the left side is only one of these prefixes, it already ends in '/'. Trimming it below
    // would turn "//" into an empty text and lose the prefix.
    if (left == kUncStart || left == kLongPrefix || left == kLongUncPrefix || left == kDevicePrefix)
        return left + std::string(rest);
    while (!left.empty() && left.back() == '/') left.pop_back();
    // Exactly one separator joins the two sides: "a/" with "b" gives "a/b", and "/" with "b" gives
    // "/b".
    left += '/';
    left += rest;
    return left;
}

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// Splits `text` at '/' and resolves "." and ".." as text; ".." never climbs above the root.
void resolveComponents(std::string_view text, std::vector<std::string_view>& parts) {
    size_t i = 0;
    while (i < text.size()) {
        size_t next = text.find('/', i);
        if (next == std::string_view::npos) next = text.size();
        std::string_view part = text.substr(i, next - i);
        i = next + 1;
        // Doubled or trailing slashes produce empty parts, and these add nothing, just like ".".
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // At the root, ".." is dropped, so "/../a" resolves to the single part "a".
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
}

}  // namespace

std::string lexicalCanonical(std::string_view normalized, std::string_view cwd) {
    std::string_view text = normalized;
    std::string unc;
    // The long-UNC prefix is tested first because it also starts with the long prefix.
    // "//?/UNC/srv/sh" is rebuilt as "//srv/sh" in unc, which keeps that text alive for the view.
    if (startsWith(text, kLongUncPrefix)) {
        unc = std::string(kUncStart) + std::string(text.substr(kLongUncPrefix.size()));
        text = unc;
    } else if (startsWith(text, kLongPrefix)) {
        text = text.substr(kLongPrefix.size());
    }
    // A text that was only a prefix has nothing to resolve, so the result is empty.
    if (text.empty()) return {};

    std::string root;
    std::string relative;
    std::string_view rest;
    if (startsWith(text, kUncStart)) {
        root = pathRoot(text);
        // Only what follows the server and share is resolved, so ".." can never climb into or
        // above the share.
        rest = text.substr(std::min(text.size(), root.size()));
    } else if (text[0] == '/') {
        root = "/";
        rest = text.substr(1);
    } else if (hasDrive(text)) {
        root = {text[0], ':', '/'};
        // The rest keeps the separator after "C:" when there is one, so "C:x" resolves like
        // "C:/x".
        rest = text.substr(2);
    } else {
        // A relative text needs an absolute cwd, and without one the result is empty. For example,
        // cwd "/home/u" with "../x" gives "/home/u/../x", which resolves to "/home/x".
        if (cwd.empty() || cwd[0] != '/') return {};
        root = "/";
        relative.reserve(cwd.size() + text.size() + 1);
        relative.append(cwd);
        relative += '/';
        relative.append(text);
        rest = relative;
    }

    std::vector<std::string_view> parts;
    resolveComponents(rest, parts);
    std::string out = root;
    for (size_t i = 0; i < parts.size(); ++i) {
        // The output starts as the root, and a separator is added only when it does not already
        // end in one: "/" gets "a", but "//srv/sh" gets "/a".
        if (out.back() != '/') out += '/';
        out.append(parts[i]);
    }
    // A trailing separator says "directory"; it survives, as on the system this form comes from.
    if (!parts.empty() && text.back() == '/') out += '/';
    return out;
}

bool isQueryable(std::string_view canonical) {
    // Only texts that start with a single '/' pass. Drive forms such as "C:/x" fail the first
    // test, and UNC forms such as "//srv" fail the second.
    return !canonical.empty() && canonical[0] == '/' && !(canonical.size() >= 2 && canonical[1] == '/');
}

}  // namespace zr::impl
