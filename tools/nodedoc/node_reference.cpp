// Build-time tool: writes the "Node types" section of the API reference from the built-in node
// definitions, read through a scene exactly as the help pages read them.
//
//   kesto_node_reference OUTPUT_DIR
//
// writes into OUTPUT_DIR, for doxygen:
//   nodetypes.md             the section page: every type by category, with a link to its page
//   node_<type>.md           one page per type: icon, marks, category, bases, help, inputs (type,
//                            default, range, units, accepted node types, every enumeration value
//                            with its label) and outputs
//   buffer_inputs.md         every buffer input of the built-in types with its element layout
//   icons/nodeicon_<type>.svg  the icon each page shows
// Texts from the definitions go into the pages as escaped HTML, so no definition text is read
// as doxygen markup. Exits with 1 when the definitions do not load or a file cannot be written.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/platform/Log.h"
#include "core/values/DataType.h"
#include "kesto_sdk/api/EnumItem.h"
#include "kesto_sdk/api/Scene.h"
#include "kesto_sdk/defs/KndEnums.h"
#include "kesto_sdk/help/HtmlPieces.h"

using namespace zr::kesto_sdk;
using zr::String;
using zr::StringVector;

namespace {

namespace fs = std::filesystem;

const String kAuto("auto");
int errors = 0;

void onLog(void*, zr::LogType type, const char* text) {
    if (type != zr::LogType::Error) return;
    std::fprintf(stderr, "kesto_node_reference: %s\n", text);
    ++errors;
}

String esc(const String& text) { return impl::htmlEscape(text).replace(String("\n"), String("<br>")); }

/// `x` as plain digits when it is a whole number ("100000"), else the shortest text that reads
/// back as it ("0.5", "1e-05"), whatever the locale.
String number(double x) {
    if (x == static_cast<double>(static_cast<int64_t>(x)) && x > -1e15 && x < 1e15)
        return String::format(static_cast<int64_t>(x));
    char digits[64];
    auto [end, ec] = std::to_chars(digits, digits + sizeof(digits), x);
    return ec == std::errc() ? String(digits, static_cast<uint64_t>(end - digits)) : String("?");
}

bool write(const fs::path& path, const String& text) {
    std::ofstream out(path, std::ios::binary);
    out.write(text.buf(), static_cast<std::streamsize>(text.len()));
    out.close();
    if (out) return true;
    std::fprintf(stderr, "kesto_node_reference: cannot write %s\n", path.c_str());
    return false;
}

/// "min – max" of a numeric input, with the slider range after it when the definition gives one;
/// empty for inputs without bounds.
String rangeOf(const Input& input) {
    const AttrType type = input.type();
    if (type != AttrType::Int && type != AttrType::UInt && type != AttrType::Real) return String();
    interfaces::IInput* raw = input.impl();
    double lo = 0, hi = 0, softLo = 0, softHi = 0;
    const bool hasLo = raw->getMin(lo), hasHi = raw->getMax(hi);
    const bool hasSoftLo = raw->getSoftMin(softLo), hasSoftHi = raw->getSoftMax(softHi);
    String range;
    if (hasLo || hasHi) range = (hasLo ? number(lo) : String()) + " to " + (hasHi ? number(hi) : String());
    if (hasSoftLo || hasSoftHi) {
        const String slider = String("slider ") + (hasSoftLo ? number(softLo) : String("min")) + " to " +
                              (hasSoftHi ? number(softHi) : String("max"));
        range = range.isEmpty() ? slider : range + " (" + slider + ")";
    }
    return range;
}

/// The value an enumeration item stands for, as a host writes it.
String enumValue(const Input& input, const EnumItem& item) {
    switch (input.type()) {
        case AttrType::Int:
        case AttrType::UInt: return String::format(item.intValue());
        case AttrType::Real: return number(item.realValue());
        default: return String("\"") + item.strValue() + "\"";
    }
}

/// The node-library function that lists the values of `input` when its definition names one in
/// place of a list; empty otherwise. Without the function the definitions keep its name as the
/// one value, which is no value a host writes.
String listFunction(const Input& input) {
    if (input.enumItemCount() != 1) return String();
    const String value = input.enumItem(0).strValue();
    return value.endsWith(impl::kEnumValuesSuffix) ? value : String();
}

/// What the values of an input listed by `function` are, in place of its one stand-in value.
String listedValues(const Input& input, const String& function) {
    const String filled = String("filled by the core node implementations (their function ") + function +
                          ") when they are linked, as the definitions load";
    const String without = " Without them the input's only enumeration value is the function's name.";
    if (input.name() != "colorSpace") return String("Values ") + filled + "." + without;
    return String("The colour spaces of the loaded colour configuration, ") + filled +
           " and again at each Scene::applyOcioConfig()." + without + " Any name is stored, without a warning.";
}

/// The rows of `input` (at `depth`) and of its members: one row per input, then one row per
/// enumeration item (every item, with or without help; a list that a node library fills is told
/// in one row), then the members of an object or of the first element of an object array, one
/// level deeper.
void inputRows(String& out, const Input& input, const String& path, int depth) {
    StringVector notes;
    const String units = input.units();
    if (!units.isEmpty()) notes.push_back(String("units: ") + esc(units));
    if (input.type() == AttrType::Node || input.arrayType() == AttrType::Node) {
        const StringVector accepted = input.accepted();
        if (accepted.size() != 0) notes.push_back(String("accepts: ") + esc(accepted.join(", ")));
    }
    // An object array is described by its first element, as the help pages do.
    const Input holder = input.isObjectArray() ? input.input(uint64_t(0)) : input;
    String help = esc(input.help(kAuto).isEmpty() && holder ? holder.help(kAuto) : input.help(kAuto));
    if (notes.size() != 0) help += String(help.isEmpty() ? "" : "<br>") + "<i>" + notes.join("; ") + "</i>";
    out += String("<tr><td style=\"padding-left:") + String::format(depth * 16 + 4) + "px\"><code>" + esc(path) +
           "</code></td><td>" + esc(input.label(kAuto)) + "</td><td><code>" + esc(input.typeString().toLower(true)) +
           "</code></td><td><code>" + esc(input.defaultToString()) + "</code></td><td>" + esc(rangeOf(input)) +
           "</td><td>" + help + "</td></tr>\n";
    const String function = listFunction(input);
    const uint64_t items = function.isEmpty() ? input.enumItemCount() : 0;
    if (!function.isEmpty())
        out += String("<tr class=\"kesto-enum\"><td style=\"padding-left:") + String::format(depth * 16 + 20) +
               "px\">values</td><td></td><td></td><td></td><td></td><td>" + esc(listedValues(input, function)) +
               "</td></tr>\n";
    for (uint64_t i = 0; i < items; ++i) {
        const EnumItem item = input.enumItem(i);
        out += String("<tr class=\"kesto-enum\"><td style=\"padding-left:") + String::format(depth * 16 + 20) +
               "px\">value <code>" + esc(enumValue(input, item)) + "</code></td><td>" + esc(item.label(kAuto)) +
               "</td><td></td><td></td><td></td><td>" + esc(item.help(kAuto)) + "</td></tr>\n";
    }
    if (!holder || !(holder.isObject() || input.isObjectArray())) return;
    const String prefix = path + (input.isObjectArray() ? "[i]." : ".");
    for (uint64_t i = 0; i < holder.inputCount(); ++i) {
        const Input member = holder.input(i);
        inputRows(out, member, prefix + member.name(), depth + 1);
    }
}

const char* kInputHead =
    "<table class=\"kesto-ref\"><tr><th>Input</th><th>Label</th><th>Type</th><th>Default</th><th>Range</th>"
    "<th>Help</th></tr>\n";

String typePage(const Node& def, const String& category) {
    const String type = def.type();
    String page = String("# ") + type + " {#node_" + type + "}\n\n";
    page += String("\\image html nodeicon_") + type + ".svg width=48px\n\n";
    StringVector marks;
    if (def.isAbstract()) marks.push_back("abstract (no node of this type is made; its inputs pass to the types derived from it)");
    if (def.isInternal()) marks.push_back("internal (made and kept by the scene itself)");
    page += String("- Label: ") + "\\htmlonly " + esc(def.label(kAuto)) + " \\endhtmlonly\n";
    page += String("- Category: \"") + category + "\"\n";
    const StringVector bases = def.bases();
    page += "- Bases: ";
    for (uint64_t i = 0; i < bases.size(); ++i) page += String(i ? ", " : "") + "\\ref node_" + bases[i] + " \"" + bases[i] + "\"";
    if (bases.size() == 0) page += "none";
    page += "\n";
    for (const String& mark : marks) page += String("- ") + mark + "\n";
    page += String("\n\\htmlonly[block]\n<p>") + esc(def.help(kAuto)) + "</p>\n";

    String rows;
    const uint64_t count = def.inputCount();
    for (uint64_t i = 0; i < count; ++i) {
        const Input input = def.input(i);
        // "_" inputs are the library's bookkeeping: listed once, on the root type.
        if (input.name().startsWith(String("_")) && type != "node") continue;
        inputRows(rows, input, input.name(), 0);
    }
    page += "<h2>Inputs</h2>\n";
    page += rows.isEmpty() ? String("<p>None.</p>\n") : String(kInputHead) + rows + "</table>\n";
    page += "<h2>Outputs</h2>\n";
    if (def.outputCount() == 0) {
        page += "<p>None.</p>\n";
    } else {
        page += "<table class=\"kesto-ref\"><tr><th>Output</th><th>Label</th><th>Type</th><th>Help</th></tr>\n";
        for (uint64_t i = 0; i < def.outputCount(); ++i) {
            const Output output = def.output(i);
            page += String("<tr><td><code>") + esc(output.name()) + "</code></td><td>" + esc(output.label(kAuto)) +
                    "</td><td><code>" + esc(output.typeString().toLower(true)) + "</code></td><td>" +
                    esc(output.help(kAuto)) + "</td></tr>\n";
        }
        page += "</table>\n";
    }
    page += "\\endhtmlonly\n";
    return page;
}

/// Every buffer input below `input` (members of objects and object arrays included).
void bufferRows(String& out, const String& type, const Input& input, const String& path) {
    if (input.type() == AttrType::Buffer) {
        const String element = input.typeString().toLower(true);
        const String elementName = element.left(element.len() - 2);
        zr::DataType dataType = zr::DataType::Null;
        for (uint32_t t = 0; t < 60; ++t)
            if (String(zr::dataTypeName(static_cast<zr::DataType>(t))).toLower(true) == elementName)
                dataType = static_cast<zr::DataType>(t);
        out += String("<tr><td><a href=\"node_") + type + ".html\">" + type + "</a></td><td><code>" +
               esc(path) + "</code></td><td><code>" + esc(elementName) + "</code></td><td>" +
               String::format(zr::dataTypeSize(dataType)) + "</td><td>" + esc(input.help(kAuto)) + "</td></tr>\n";
        return;
    }
    const Input holder = input.isObjectArray() ? input.input(uint64_t(0)) : input;
    if (!holder || !(holder.isObject() || input.isObjectArray())) return;
    const String prefix = path + (input.isObjectArray() ? "[i]." : ".");
    for (uint64_t i = 0; i < holder.inputCount(); ++i) {
        const Input member = holder.input(i);
        bufferRows(out, type, member, prefix + member.name());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kesto_node_reference OUTPUT_DIR\n");
        return 2;
    }
    static int logContext;
    zr::subscribeLog(&logContext, onLog);
    zr::flushStartupMessages();

    const fs::path out(argv[1]);
    std::error_code error;
    fs::create_directories(out / "icons", error);
    Scene scene;
    if (!scene.loadDefs("load-core-nodes-only") || scene.defCount() == 0) {
        std::fprintf(stderr, "kesto_node_reference: the built-in definitions did not load\n");
        return 1;
    }

    String index(
        "# Node types {#nodetypes}\n\n"
        "Every node type of the built-in definitions (\"kesto_nodes.knd\", loaded by Scene::loadDefs()), "
        "written from those definitions when the reference is built. Types fall into the categories of "
        "Scene::defCategories(), by their bases. Each page lists the type's inputs (inherited ones "
        "included) with their value type, default, range, units, the node types a node input accepts (advice "
        "that no write checks, see \\ref hostguide) and, for enumerations, every value with its label; then "
        "its outputs. Defaults are written as scene text writes them (a real ends in "
        "\"f\", see \\ref hostguide). A value type ending in \"[]\" is an array of that type, or for an "
        "element type such as \"pos3f\" a buffer (see \\ref buffers). An input path with \"[i]\" stands "
        "for every element of an object array.\n\n");
    String buffers(
        "# Buffer inputs of the built-in types {#buffer_inputs}\n\n"
        "Every buffer input of the built-in node types: its path, element type and element size in "
        "bytes. \\ref buffers explains how the mesh buffers fit together.\n\n"
        "\\htmlonly[block]\n<table class=\"kesto-ref\"><tr><th>Type</th><th>Input</th><th>Element</th>"
        "<th>Bytes</th><th>Help</th></tr>\n");
    uint64_t pages = 0;
    bool ok = true;
    const StringVector categories = scene.defCategories();
    for (const String& category : categories) {
        const NodeVector defs = scene.defs(category);
        if (defs.size() == 0) continue;
        index += String("## ") + category + "\n\n";
        for (const Node& def : defs) {
            const String type = def.type();
            index += String("- \\subpage node_") + type + " \"" + type + "\"" + (def.isAbstract() ? " (abstract)" : "") +
                     (def.isInternal() ? " (internal)" : "") + "\n";
            ok = write(out / ("node_" + std::string(type.buf()) + ".md"), typePage(def, category)) && ok;
            ok = write(out / "icons" / ("nodeicon_" + std::string(type.buf()) + ".svg"), def.svgIcon(false)) && ok;
            for (uint64_t i = 0; i < def.inputCount(); ++i) {
                const Input input = def.input(i);
                String rows;
                bufferRows(rows, type, input, input.name());
                buffers += rows;
            }
            ++pages;
        }
        index += "\n";
    }
    index += "\\subpage buffer_inputs lists every buffer input of these types.\n";
    buffers += "</table>\n\\endhtmlonly\n";
    ok = write(out / "nodetypes.md", index) && ok;
    ok = write(out / "buffer_inputs.md", buffers) && ok;
    std::printf("kesto_node_reference: %llu node types of %llu definitions written to %s\n",
                static_cast<unsigned long long>(pages), static_cast<unsigned long long>(scene.defCount()), out.c_str());
    zr::unsubscribeLog(&logContext);
    if (pages != scene.defCount()) {
        std::fprintf(stderr, "kesto_node_reference: some definitions belong to no category\n");
        return 1;
    }
    return ok && errors == 0 ? 0 : 1;
}
