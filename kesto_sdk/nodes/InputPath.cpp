#include "kesto_sdk/nodes/InputPath.h"

#include "core/platform/Log.h"

namespace zr::kesto_sdk::impl {

namespace {

using Element = InputPathElement;

// The index that a bracketed text stands for; logs once for a text that is not a number.
int64_t indexOf(const String& bracketed, const String& path) {
    const String inner = bracketed.trimCharsStart("[").trimCharsEnd("]");
    if (inner == "*") return Element::kAppend;
    int64_t value = 0;
    if (!String::parse(inner, value, String::Dec)) {
        logError("Invalid element index in path: %s", path.buf());
        return Element::kInvalidIndex;
    }
    // -1 marks a name element; a written "[-1]" appends like every other negative index.
    return value == Element::kName ? Element::kAppend : value;
}

}  // namespace

InputPathElements splitInputPath(String path) {
    InputPathElements out;
    const char* p = path.buf();
    const uint64_t n = path.len();
    // Every element but the first begins at a '.' or '[': room for all of them at once.
    uint64_t most = 1;
    for (uint64_t i = 0; i < n; ++i) most += p[i] == '.' || p[i] == '[';
    out.reserve(most);
    uint64_t s = 0;  // where the current token starts
    for (uint64_t i = 0; i < n; ++i) {
        const char c = p[i];
        if ((c == '.' || c == '[') && i != s) {
            const Element::Kind kind = out.empty() ? Element::First
                                       : c == '.'  ? Element::BeforeMember
                                                   : Element::BeforeIndex;
            out.push_back(Element{path.substring(s, i - s), kind, Element::kName});
            s = i + 1;
        } else if (c == ']') {
            // The "[" that opened this index ended the name before it (at s - 1), or stands at
            // the token start right after an earlier index. A path that begins with "[" and a
            // "]" that closes nothing have no opener: empty text, invalid index.
            String text;
            if (s > 0 && p[s - 1] == '[')
                text = path.substring(s - 1, i - s + 2);
            else if (s > 0 && p[s] == '[')
                text = path.substring(s, i - s + 1);
            const int64_t index = indexOf(text, path);
            Element::Kind kind = Element::Last;
            if (i + 1 < n && p[i + 1] == '.') {
                kind = Element::BeforeMember;
                ++i;  // the "." is consumed
            }
            s = i + 1;
            out.push_back(Element{text, kind, index});
        }
        // Any other byte, and a "." or "[" at the token start, joins the next token.
    }
    if (s < n) out.push_back(Element{path.substring(s), Element::Last, Element::kName});
    return out;
}

}  // namespace zr::kesto_sdk::impl
