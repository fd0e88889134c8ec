// The help section of a node type, read through the node's interface and the handles of its
// inputs, outputs, enumeration items and layout items. Rows are filled from fixed templates in
// one pass, so a text that happens to read like a placeholder stays as it is.

#include "kesto_sdk/help/NodeHtmlHelp.h"

#include <charconv>

#include "core/platform/File.h"
#include "core/platform/Log.h"
#include "core/platform/Path.h"
#include "kesto_sdk/api/EnumItem.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/help/HtmlPieces.h"
#include "kesto_sdk/icons/NodeIcons.h"

namespace zr::kesto_sdk::impl {

using interfaces::INode;

namespace {

const String kAuto("auto");

const String& inputRowTemplate() {
    static const String text(
        "<tr><td class=kesto-td-name><div style='padding-left:[INDENT]em'>[LABEL]<br /><span>([NAME])</span></div></td>"
        "<td class=kesto-td-info>[HELP]</td><td class=kesto-td-type>[TYPE]</td>"
        "<td class=kesto-td-def title=\"[DEF]\">[DEF]</td></tr>");
    return text;
}

const String& outputRowTemplate() {
    static const String text(
        "<tr><td class=kesto-td-name><div>[LABEL]<br /><span>([NAME])</span></div></td>"
        "<td class=kesto-td-info>[HELP]</td><td class=kesto-td-type>[TYPE]</td>"
        "<td class=kesto-td-def title=\"[DEF]\">[DEF]</td></tr>");
    return text;
}

const String& enumRowTemplate() {
    static const String text(
        "<tr class=kesto-tr-enum-row><td class=kesto-td-enum-name><div style='padding-left:[INDENT]em'>[LABEL]</div></td>"
        "<td class=kesto-td-enum-info>[HELP]</td>"
        "<td class=kesto-td-enum-value title=\"[VALUE]\">value = &quot;[VALUE]&quot;</td></tr>");
    return text;
}

const String& inputHeadingTemplate() {
    static const String text(
        "<tr><th class=kesto-th-name>[TYPE]</th><th class=kesto-th-info>Info</th><th class=kesto-th-type>Type</th>"
        "<th class=kesto-th-def>Default</th></tr>");
    return text;
}

/// The indent of a nesting depth in em, with six decimals ("1.500000"), whatever the locale.
String indentOf(uint64_t depth) {
    char digits[64];
    auto [end, ec] = std::to_chars(digits, digits + sizeof(digits), static_cast<double>(depth) * 1.5,
                                   std::chars_format::fixed, 6);
    return ec == std::errc() ? String(digits, static_cast<uint64_t>(end - digits)) : String("0.000000");
}

/// The text of a help cell: "TODO" for no help, escaped, line breaks kept as breaks; a help that
/// reads "todo" in any case is marked as such.
String helpCell(String help) {
    if (help.isEmpty()) help = String("TODO");
    String text = htmlEscape(help).replace(String("\n"), String("<br />"));
    if (text.compareNoCase(String("todo")) == 0) text = String("<span class=kesto-todo>") + text + "</span>";
    return text;
}

/// An input's row at `depth`. An object array is described by its first element: `described`
/// becomes that element, and the help comes from it. A missing input gives empty cells.
String inputRow(const Input& input, uint64_t depth, Input& described) {
    described = input;
    if (!input) {
        return fillHtmlTemplate(inputRowTemplate(), {{"INDENT", indentOf(depth)}, {"LABEL", String()}, {"NAME", String()},
                                                     {"HELP", helpCell(String())}, {"TYPE", String()}, {"DEF", String()}});
    }
    String help = input.help(kAuto);
    if (input.isObjectArray()) {
        described = input.input(uint64_t(0));
        help = described ? described.help(kAuto) : String();
    }
    return fillHtmlTemplate(inputRowTemplate(), {{"INDENT", indentOf(depth)},
                                                 {"LABEL", htmlEscape(input.label(kAuto))},
                                                 {"NAME", htmlEscape(input.name())},
                                                 {"HELP", helpCell(help)},
                                                 {"TYPE", htmlEscape(input.typeString().toLower(true))},
                                                 {"DEF", htmlEscape(input.defaultToString())}});
}

bool hasMembers(const Input& input) { return input && (input.isObject() || input.isObjectArray()); }

/// The rows of the enumeration items of `input` that carry help, at `depth`.
void writeEnumRows(StringIO& out, const Input& input, uint64_t depth) {
    if (!input) return;
    const uint64_t count = input.enumItemCount();
    for (uint64_t i = 0; i < count; ++i) {
        const EnumItem item = input.enumItem(i);
        const String help = item.help(kAuto);
        if (help.isEmpty()) continue;
        out << fillHtmlTemplate(enumRowTemplate(), {{"INDENT", indentOf(depth)},
                                                    {"LABEL", htmlEscape(item.label(kAuto))},
                                                    {"HELP", htmlEscape(help)},
                                                    {"VALUE", htmlEscape(item.strValue())}});
    }
}

// ---- The icon ----

/// The icon file of the type kept beside its node library ("<dir>/<library name>/<type>.svg",
/// else one named after a base), or empty.
String iconBesideLibrary(const INode* node) {
    const String libPath = node->libPath();
    if (libPath.isEmpty() || !zr::Path::isFile(libPath, true)) return String();
    const String folder = zr::Path::join(zr::Path::dir(libPath, false), zr::Path::file(libPath, false, false));
    if (!zr::Path::isDir(folder, true)) return String();
    StringVector names;
    names.push_back(node->type());
    const StringVector bases = node->bases();
    for (uint64_t i = 0; i < bases.size(); ++i) names.push_back(bases[i]);
    for (uint64_t i = 0; i < names.size(); ++i) {
        const String candidate = zr::Path::join(folder, names[i] + ".svg");
        if (!zr::Path::isFile(candidate, true)) continue;
        File file;
        if (!file.openReadText(candidate)) return String();
        return file.read();
    }
    return String();
}

/// True when `icon` is one of the library's own drawings of the type or of a base: only those
/// are written into the page as they are.
bool isLibraryArtwork(const String& icon, const INode* node) {
    const String bare = icon.removeUtf8Bom().trim();
    if (bare == findSvg(node->type()).removeUtf8Bom().trim()) return true;
    const StringVector bases = node->bases();
    for (uint64_t i = 0; i < bases.size(); ++i)
        if (bare == findSvg(bases[i]).removeUtf8Bom().trim()) return true;
    return false;
}

String base64(const String& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.buf());
    const uint64_t n = bytes.len();
    StringIO out;
    for (uint64_t i = 0; i < n; i += 3) {
        const uint32_t a = s[i];
        const uint32_t b = i + 1 < n ? s[i + 1] : 0;
        const uint32_t c = i + 2 < n ? s[i + 2] : 0;
        const uint32_t triple = (a << 16) | (b << 8) | c;
        out << digits[(triple >> 18) & 63] << digits[(triple >> 12) & 63];
        out << (i + 1 < n ? digits[(triple >> 6) & 63] : '=');
        out << (i + 2 < n ? digits[triple & 63] : '=');
    }
    return out.str();
}

/// The icon as the section shows it. The library's own drawings go in as inline SVG, their
/// "SVGID_" element ids made distinct per type and anything before the root dropped; any other
/// icon text (from a definition or a file beside a library) becomes an image, where it can
/// neither run script nor add elements to the page.
String sectionIcon(const INode* node) {
    String icon = node->svgIcon(true);
    if (icon.isEmpty()) icon = iconBesideLibrary(node);
    if (icon.isEmpty()) return String("<svg><use xlink:href=#kesto-missing-mat-svg /></svg>");
    if (!isLibraryArtwork(icon, node)) {
        return String("<img class=kesto-node-icon alt=\"\" src=\"data:image/svg+xml;base64,") +
               base64(icon.removeUtf8Bom()) + "\">";
    }
    icon = icon.replace(String("SVGID_"), String::format("SVGID_%s", node->id().buf()));
    const int start = icon.find(String("<svg"));
    if (start > 0) icon = icon.substring(static_cast<uint64_t>(start));
    return icon;
}

/// The help paragraph: the node's help (escaped, line breaks kept), or a TODO sentence for a
/// type that shows the root type's help.
String helpParagraph(const INode* node) {
    const String help = node->help(kAuto);
    if (help.startsWith(String("Node is")) && node->type() != "node")
        return String("<strong class=kesto-todo>TODO:</strong> there is not yet help for this node.");
    return htmlEscape(help).replace(String("\n"), String("<br />"));
}

void writeHeader(StringIO& page, const INode* node) {
    const String type = htmlEscape(node->type());
    page << "<div class=kesto-node-header id=" << type << ">\n";
    page << sectionIcon(node) << "\n";
    page << "<div class=kesto-node-info>";
    if (node->isAbstract()) page << "[<span class=kesto-abstract>abstract</span>]";
    if (node->isInternal()) page << "[<span class=kesto-internal>internal</span>]";
    const StringVector bases = node->bases();
    page << "[";
    for (uint64_t i = 0; i < bases.size(); ++i) page << (i ? ", " : "") << htmlEscape(bases[i]);
    page << "]</div>\n";
    page << "<div class='kesto-node-label'>" << htmlEscape(node->type().titleCased(true)) << "</div><br />\n";
    page << "<div class=kesto-node-name>(" << type << ")</div>\n";
    page << "</div>\n";
    page << "<p class=kesto-node-help>" << helpParagraph(node) << "</p>\n";
}

/// The input a layout item names, or a null handle.
Input layoutInput(INode* node, const Layout& item) { return Input(node->parseInputPath(item.path())); }

void writeLayoutInputs(StringIO& page, INode* node, const Layout& root) {
    ds::Vector<Layout> headers;
    ds::Vector<Layout> others;
    const uint64_t count = root.layoutCount();
    // The first item is the node's "name" input, which is not listed.
    for (uint64_t i = 1; i < count; ++i) {
        Layout item = root.layout(i);
        (item.type() == LayoutType::Header ? headers : others).push_back(item);
    }
    page << "<table>";
    if (others.size != 0) {
        page << "<tr><th class=kesto-layout-header colspan=2>" << htmlEscape(node->label(kAuto)) << "</th>"
             << "<th class=kesto-layout-header-type>Type</th><th class=kesto-layout-header-def>Default</th></tr>";
        for (const Layout& item : others) {
            if (item.type() == LayoutType::Separator || item.name() == "name") continue;
            htmlLayoutTable(page, node, layoutInput(node, item), item, 0);
        }
    }
    for (const Layout& item : headers) htmlLayoutTable(page, node, layoutInput(node, item), item, 0);
    page << "</table>";
}

void writeListedInputs(StringIO& page, INode* node) {
    const uint64_t count = node->inputCount();
    if (count == 0) return;
    page << "<table>" << fillHtmlTemplate(inputHeadingTemplate(), {{"TYPE", String("Input")}});
    for (uint64_t i = 0; i < count; ++i) htmlInputEntry(page, Input(node->input(i)), true, 0);
    page << "</table>";
}

void writeOutputs(StringIO& page, INode* node) {
    const uint64_t count = node->outputCount();
    if (count == 0) return;
    page << "<table><tr><th class=kesto-layout-header colspan=2>Outputs</th>"
            "<th class=kesto-layout-header-type>Type</th></tr>";
    for (uint64_t i = 0; i < count; ++i) page << htmlOutputRows(Output(node->output(i))) << "\n";
    page << "</table>";
}

}  // namespace

void htmlInputEntry(StringIO& page, const Input& input, bool withMembers, int depth) {
    if (input && input.name().startsWith(String("_"))) return;
    const uint64_t level = depth > 0 ? static_cast<uint64_t>(depth) : 0;
    Input described;
    StringIO rows;
    rows << inputRow(input, level, described);
    writeEnumRows(rows, described, level + 1);
    if (withMembers && hasMembers(described)) {
        const uint64_t members = described.inputCount();
        for (uint64_t i = 0; i < members; ++i) rows << htmlInputRows(described.input(i), level + 1);
    }
    page << rows;
}

String htmlInputRows(const Input& input, uint64_t depth) {
    Input described;
    StringIO rows;
    rows << inputRow(input, depth, described);
    if (hasMembers(described)) {
        const uint64_t members = described.inputCount();
        for (uint64_t i = 0; i < members; ++i) rows << htmlInputRows(described.input(i), depth + 1);
    }
    return rows.str();
}

String htmlOutputRows(const Output& output) {
    return fillHtmlTemplate(outputRowTemplate(), {{"LABEL", htmlEscape(output.label(kAuto))},
                                                  {"NAME", htmlEscape(output.name())},
                                                  {"HELP", helpCell(output.help(kAuto))},
                                                  {"TYPE", htmlEscape(output.typeString().toLower(true))},
                                                  {"DEF", String("<span class=kesto-italic>n/a</span>")}});
}

void htmlLayoutTable(StringIO& page, INode* node, const Input& input, const Layout& item, int depth) {
    switch (item.type()) {
        case LayoutType::Header: {
            page << "<tr>\n<th class=kesto-layout-header colspan=4>" << htmlEscape(item.label(kAuto)) << "</th>\n</tr>\n";
            const uint64_t count = item.layoutCount();
            for (uint64_t i = 0; i < count; ++i) {
                const Layout child = item.layout(i);
                if (child.type() == LayoutType::Separator) continue;
                htmlLayoutTable(page, node, layoutInput(node, child), child, depth);
            }
            return;
        }
        case LayoutType::Input: htmlInputEntry(page, input, false, depth); return;
        case LayoutType::Object:
        case LayoutType::ObjectArray: {
            htmlInputEntry(page, input, false, depth);
            const Input holder = input && input.isArray() ? input.input(uint64_t(0)) : input;
            const uint64_t count = item.layoutCount();
            for (uint64_t i = 0; i < count; ++i) {
                const Layout child = item.layout(i);
                if (child.type() == LayoutType::Separator) continue;
                // Only an existing member is described: reading help never adds one.
                const Input member = holder && holder.hasInput(child.name()) ? holder.input(child.name()) : Input();
                htmlLayoutTable(page, node, member, child, depth + 1);
            }
            return;
        }
        case LayoutType::Separator: return;
        case LayoutType::Invalid:
        case LayoutType::Layout:
        default: logError("Invalid layout type."); return;
    }
}

String nodeHtmlHelp(const INode* constNode, bool fullPage) {
    if (!constNode) return String();
    // Looking inputs up by path is not const on the interface; it changes nothing here.
    INode* node = const_cast<INode*>(constNode);
    StringIO page;
    if (fullPage) {
        page << "<html><head>" << htmlStyle() << "\n</head><body>";
        page << htmlLogoSymbol() << "\n" << htmlMissingMaterialSymbol() << "\n" << htmlUpArrowSymbol() << "\n";
    }
    writeHeader(page, node);
    const Layout root(node->layout());
    if (root && root.layoutCount() > 0)
        writeLayoutInputs(page, node, root);
    else
        writeListedInputs(page, node);
    writeOutputs(page, node);
    if (fullPage) page << "</body></html>";
    return page.str();
}

}  // namespace zr::kesto_sdk::impl
