// The shared pieces of the help pages. The constant pieces are built once per process; the
// header, side bar and footer are built on every call from the current version, definitions and
// year.

#include "kesto_sdk/help/HtmlPieces.h"

#include <cstring>

#include "core/platform/internal/CoreIconArt.h"
#include "core/values/StringIO.h"
#include "core/values/Time.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/nodes/LibInfo.h"

namespace zr::kesto_sdk::impl {

namespace {

// Addresses of the maker's documentation; the page links to them, the library never loads them.
constexpr const char* kSiteAddress = "https://kesto.example/";
constexpr const char* kSdkAddress = "https://kesto.example/sdk/";

// One option of the side bar's jump-to list: the value the page navigates to and the text shown
// for it.
struct JumpTarget {
    const char* address;
    const char* title;
};
// The documentation sets of the jump-to list; the last stands for these pages.
constexpr JumpTarget kJumpTargets[] = {
    {"https://kesto.example/docs/manual/", "User Manual"},
    {"https://kesto.example/docs/sdk/", "SDK Reference"},
    {"https://kesto.example/docs/nodes/", "Node Definitions"},
};

// One hidden symbol block: a line break, the hidden svg element, the symbol and the closing tags.
String symbolBlock(const char* id, const char* viewBox, const String& content) {
    StringIO out;
    // The svg wrapper is hidden with display:none, so the symbol draws nothing where the block
    // sits and appears only where a use element refers to its id.
    out << "\n<svg style=\"display:none\">\n<symbol id=\"" << id << "\" viewBox=\"" << viewBox << "\">\n"
        << content << "</symbol>\n</svg>";
    return out.str();
}

}  // namespace

// Escapes the five characters handled below and returns all other text unchanged; a tab becomes a
// non-breaking space entity rather than an entity of its own.
String htmlEscape(String text) {
    // One pass; the result equals the five whole-text replacements in their order (ampersands
    // first, so no entity written here is escaped again).
    const char* s = text.buf();
    // With none of the five characters present, the text comes back as it was and no StringIO pass
    // is made.
    if (std::strpbrk(s, "&<>\t\"") == nullptr) return text;
    StringIO out;
    for (uint64_t i = 0; i < text.len(); ++i) {
        switch (s[i]) {
            case '&': out << "&amp;"; break;
            case '<': out << "&lt;"; break;
            case '>': out << "&gt;"; break;
            // Example: "a\tb" becomes "a&nbsp;b", so a tab shows in the page as one space.
            case '\t': out << "&nbsp;"; break;
            case '"': out << "&quot;"; break;
            default: out << s[i]; break;
        }
    }
    return out.str();
}

// Replaces each [key] in the pattern with that key's text in a single left-to-right scan; inserted
// text is not scanned again, and brackets that match no key are copied as they stand.
String fillHtmlTemplate(const String& pattern, std::initializer_list<std::pair<const char*, String>> values) {
    StringIO out;
    const char* s = pattern.buf();
    const uint64_t n = pattern.len();
    uint64_t i = 0;
    while (i < n) {
        bool replaced = false;
        if (s[i] == '[') {
            for (const auto& [key, text] : values) {
                const uint64_t keyLen = std::strlen(key);
                // Example: in "x[name]y" (length 8), key "name" (length 4) at i=1 needs 1+4+2=7 <=
                // 8, matches "name" at 2..5 and ']' at 6, and the scan resumes at i=7 with "y".
                // With duplicate keys, the first in the list wins.
                if (i + keyLen + 2 <= n && std::strncmp(s + i + 1, key, keyLen) == 0 && s[i + keyLen + 1] == ']') {
                    out << text;
                    i += keyLen + 2;
                    replaced = true;
                    break;
                }
            }
        }
        // Any character that does not start a replaced key is copied one at a time, so text such
        // as "[unknown]" survives whole.
        if (!replaced) out << s[i++];
    }
    return out.str();
}

// The jump-to box is 280px wide plus 20px of left padding, 300px in all, which matches the side
// bar's width and the help pane's left edge, so the three line up.
String htmlStyle() {
    static const String style(R"css(
<style type="text/css">
html,body { margin: 0; padding: 0; height: 100%; }
body { background-color: #111; color: #ccc; font-family: 'Segoe UI', Tahoma, Geneva, Verdana, sans-serif; font-size: 14px; }
.kesto-italic { font-style: italic; }
.kesto-todo { color: goldenrod; font-weight: bold; }
.kesto-internal { color: slateblue; }
.kesto-abstract { color: goldenrod; }
a,a:visited { color: #8ab4d8; text-decoration: none; }
a:hover { color: #1d80c7; }
a:active { color: #ffffff; }
#kesto-header { position: fixed; left: 0; top: 0; right: 0; height: 3em; font-size: 1.5em; background-color: #222; padding: 0.5em 1em 1em 1em; border-bottom: 0.3em solid #333; z-index: 1000; }
#kesto-logo { float: left; height: 100%; }
#kesto-logo svg { height: 100%; width: 7em; }
#kesto-app-info { float: right; font-size: 0.6em; padding-top: 1.5em; }
#kesto-footer { position: fixed; bottom: 0; left: 0; right: 0; font-size: 0.7em; color: #888; background-color: #222; padding: 0.7em 1em 1em 1em; border-top: 0.3em solid #333; z-index: 1000; }
#kesto-toc-header { font-size: 1.3em; font-weight: bold; padding: 0.5em 0 0.5em 0.8em; }
.kesto-toc-cat-header { color: #1d80c7; font-weight: bold; padding: 0.6em 0 0.2em 0.8em; }
.kesto-toc-cat-list { list-style: none; margin: 0; padding: 0 0 0 1.6em; }
.kesto-layout-header { color: #1d80c7; text-align: left; padding-top: 1em; }
.kesto-layout-header-type, .kesto-layout-header-def { text-align: left; padding-top: 1em; }
.kesto-node-header { background: #333; height: 4em; padding: 0.8em 0.6em 0.75em 1em; margin-top: 1.5em; }
.kesto-node-header svg, .kesto-node-header img { width: 3em; height: 3em; float: left; margin-right: 1em; }
.kesto-node-label { display: inline-block; font-size: 1.4em; font-weight: bold; }
.kesto-node-name { display: inline-block; color: #999; }
.kesto-node-info { float: right; color: #999; }
.kesto-up-arrow { float: right; }
.kesto-up-arrow svg { width: 1.2em; height: 1em; }
.kesto-up-arrow svg:hover { opacity: 0.8; }
.kesto-up-arrow svg:active { opacity: 0.5; }
.kesto-node-help { padding: 0.5em 1em; line-height: 1.4em; }
table { width: 100%; border-collapse: collapse; margin-bottom: 1em; }
th { text-align: left; padding: 0.3em 0.5em; background-color: #1a1a1a; }
td { padding: 0.3em 0.5em; vertical-align: top; border-bottom: 1px solid #222; }
.kesto-th-info { width: 99%; }
.kesto-td-name { white-space: nowrap; padding-right: 2em; }
.kesto-td-name div span { color: #888; font-size: 0.85em; }
.kesto-td-info { width: 99%; }
.kesto-td-type { width: 4em; max-width: 4em; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
.kesto-td-def { width: 6em; max-width: 6em; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
.kesto-tr-enum-row { color: #999; }
.kesto-tr-enum-row td { border-bottom: none; padding-top: 0.1em; padding-bottom: 0.1em; }
.kesto-td-enum-name { font-style: italic; }
.kesto-td-enum-info { width: 99%; }
.kesto-td-enum-value { max-width: 10em; white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
#jump-to { position: absolute; left: 0; top: 7em; width: 280px; height: 2.5em; background-color: #333; z-index: 1000; padding-left: 20px; line-height: 2.5em; }
#jump-to span { color: #aaa; }
#jump-to select { background-color: #222; color: #ccc; border: 1px solid #444; }
#side-bar { position: absolute; left: 0; top: 10em; bottom: 2.4em; width: 300px; overflow: auto; }
#help-pane { position: fixed; left: 300px; right: 0; top: 7em; bottom: 1em; overflow: auto; padding: 0 1em 2em 1em; }
::-webkit-scrollbar { width: 0; height: 0; }
::-webkit-scrollbar-thumb { background: transparent; }
#side-bar, #help-pane { scrollbar-width: none; -ms-overflow-style: none; }
</style>)css");
    return style;
}

// The id kesto-logo-svg is what the header's use element points at, so changing one means changing
// the other.
String htmlLogoSymbol() {
    // A stem and a chevron, then a bar beneath: two filled paths on a wide canvas.
    static const String block = symbolBlock("kesto-logo-svg", "0 0 171.20 64.00",
                                            String("<path fill=\"#007ED8\" d=\"M4,4h12v56H4z"
                                                   "M16,32L40,4h14L30,32l24,28H40z\"/>\n"
                                                   "<path fill=\"#cccccc\" d=\"M64,26h103.2v12H64z\"/>\n"));
    return block;
}

String htmlMissingMaterialSymbol() {
    // The drawing of the fallback node icon.
    static const String block = [] {
        String content;
        // Null entries of the art table are skipped; the rest are joined in order into one
        // drawing.
        for (const char* part : zr::impl::kFallbackIconArt.body)
            if (part) content << part;
        return symbolBlock("kesto-missing-mat-svg", "0 0 288.00 288.00", content);
    }();
    return block;
}

// One triangle with its apex at the top centre of a 160 by 128 box.
String htmlUpArrowSymbol() {
    static const String block =
        symbolBlock("kesto-up-arrow-svg", "0 0 160.00 128.00", String("<polygon fill=\"#AAAAAA\" points=\"80,0 0,128 160,128\"/>\n"));
    return block;
}

// The three hidden symbol blocks are written before any other markup, so the logo's use element
// just below finds kesto-logo-svg; the logo and the version link float left and right through the
// kesto-logo and kesto-app-info rules.
String htmlHeader() {
    StringIO out;
    out.writeLn(htmlLogoSymbol());
    out.writeLn(htmlMissingMaterialSymbol());
    out.writeLn(htmlUpArrowSymbol());
    out.writeLn("<div id=kesto-header>");
    out << "<div id=kesto-logo><a href='" << kSiteAddress << "'><svg><use xlink:href=#kesto-logo-svg /></svg>";
    out.writeLn("</a></div>");
    out << "<div id=kesto-app-info><a href='" << kSdkAddress << "'>\n";
    // The version text goes into the page unescaped, unlike the category and node text of the side
    // bar.
    out << "Kesto " << sdkVersion().toString(true) << "\n";
    out.writeLn("</a></div>");
    out.writeLn("</div>");
    return out.str();
}

// Lists the categories in the order given, skipping names absent from `nodes`, categories with no
// nodes and null nodes inside a category; each entry links to an anchor named by the node's type.
String htmlSideBar(const StringVector& categories, const HelpNodesByCategory& nodes) {
    StringIO out;
    out.writeLn("<div id=jump-to>");
    out.writeLn("    <span>Jump to: </span>");
    out.writeLn("    <select onchange=\"window.location.href=this.value\">");
    // The count comes from the array's size at compile time, so adding a target to kJumpTargets
    // needs no change here.
    const uint64_t targets = sizeof(kJumpTargets) / sizeof(kJumpTargets[0]);
    for (uint64_t i = 0; i < targets; ++i) {
        out << "        <option value=\"" << kJumpTargets[i].address << "\"";
        // The last target is preselected because it stands for these pages; the change handler
        // sends the browser to the chosen option's address.
        if (i + 1 == targets) out << " selected=selected";
        out << ">" << kJumpTargets[i].title << "</option>\n";
    }
    out.writeLn("    </select>");
    out.writeLn("</div>");
    out.writeLn("<div id=side-bar>");
    out.writeLn("<div id=kesto-toc-header>Node Definitions</div>");
    for (const String& category : categories) {
        const auto* entry = nodes.findEntry(category);
        if (!entry || entry->value.size == 0) continue;
        out << "<div class=kesto-toc-cat-header>" << htmlEscape(category.titleCased(true)) << "</div>\n";
        out.writeLn("<ul class=kesto-toc-cat-list>");
        for (interfaces::INode* node : entry->value) {
            if (!node) continue;
            // The link target is the escaped node type, while the visible text is the escaped
            // label asked for with "auto".
            out << "<li><a href=#" << htmlEscape(node->type()) << ">" << htmlEscape(node->label(String("auto")))
                << "</a></li>\n";
        }
        out.writeLn("</ul>");
    }
    out.writeLn("</div>");
    return out.str();
}

String htmlFooter() {
    StringIO out;
    // The year is widened to unsigned long long to match the %llu conversion.
    out.print("<div id=kesto-footer>Copyright &copy; %llu Kesto. All rights reserved.</div>\n",
              static_cast<unsigned long long>(sys::Time::year()));
    return out.str();
}

}  // namespace zr::kesto_sdk::impl
