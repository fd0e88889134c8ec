/*
 * Parses a command line into a body that the Args object refers to. buildBody registers the
 * built-in version, help, input and output options, trims each argument, and keeps the list with a
 * char pointer view for argc/argv. It also records help and version requests and the input and
 * output paths. An option is matched through its forms "-short", "--long", "/short" and "/long"
 * (plus "/?" for help): they are compared with the text before an argument's first ':', and the
 * text after the colon is its value. The query methods rescan the stored arguments through
 * selects, while input and output come from what was recorded at construction.
 */
#include "core/platform/Args.h"

#include "core/platform/Log.h"
#include "core/values/Time.h"

namespace zr {

namespace {

// '/' counts as an option start, so an absolute path also reads as option text here.
bool isOptionText(const String& arg) { return arg[0] == '-' || arg[0] == '/'; }

// The part of an option text before its first ':'; empty for any other argument.
String keyOf(const String& arg) {
    // For example, "--output:/tmp/a" gives "--output", and "-v" is returned whole.
    if (!isOptionText(arg)) return String();
    int colon = arg.find(':');
    return colon < 0 ? arg : arg.left(uint64_t(colon));
}

// The part of an option text after its first ':'; empty when there is none.
String valueOf(const String& arg) {
    if (!isOptionText(arg)) return String();
    int colon = arg.find(':');
    // Only the first colon splits, so "-i:C:/x" gives "C:/x".
    return colon < 0 ? String() : arg.substring(uint64_t(colon) + 1);
}

// The order of the forms matters: usage() prints forms[0], help() prints forms[0..3], and forms[4]
// exists only for help. For ("o", "output") the forms are "-o", "--output", "/o" and "/output".
StringVector formsOf(const String& shortName, const String& longName) {
    StringVector forms{String("-") + shortName.toLower(true), String("--") + longName.toLower(true),
                       String("/") + shortName.toLower(true), String("/") + longName.toLower(true)};
    if (longName == "help") forms.push_back(String("/?"));
    return forms;
}

// Returns the first option, in registration order, whose short or long name equals the bare name,
// ignoring case.
const impl::ArgOption* findOption(const impl::Args& body, const String& name) {
    // Strips '-' at both ends, then '/' at both ends: "--o", "/o" and "o" name one option.
    String bare = name.trimChars(String("-")).trimChars(String("/"));
    for (const impl::ArgOption& option : body.options)
        if (option.shortName.compareNoCase(bare) == 0 || option.longName.compareNoCase(bare) == 0)
            return &option;
    return nullptr;
}

// An argument that is not option text, or a name that matches no option, never selects.
bool selects(const impl::Args& body, const String& arg, const String& name) {
    String key = keyOf(arg);
    if (key.isEmpty()) return false;
    const impl::ArgOption* option = findOption(body, name);
    return option && option->forms.contains(key, true);
}

bool isInputName(const String& name) { return name == "i" || name == "input"; }
bool isOutputName(const String& name) { return name == "o" || name == "output"; }

String joined(const ds::Vector<String>& parts, const char* separator) {
    String text;
    for (uint64_t i = 0; i < parts.size; ++i) {
        if (i) text += separator;
        text += parts[i];
    }
    return text;
}

// Defines or redefines an option; a redefined one keeps its place. The long name is matched
// over all options before the short name is: ("v", "help") redefines help, not version.
void addOption(impl::Args& body, const String& shortName, const String& longName,
               const String& argName, const String& help) {
    // Searches the long names over every option first, so a long-name match wins over an earlier
    // short-name match.
    impl::ArgOption* target = nullptr;
    for (impl::ArgOption& option : body.options) {
        if (option.longName == longName) {
            logWarning("Redefining arg with long form: '%s'", longName.buf());
            target = &option;
            break;
        }
    }
    // This pass runs only when no long name matched, and it stops at the first option whose short
    // name matches.
    for (impl::ArgOption& option : body.options) {
        if (target) break;
        if (option.shortName == shortName) {
            logWarning("Redefining arg with short form: '%s'", shortName.buf());
            target = &option;
        }
    }
    // The new option is appended last, and usage and help list options in this order.
    if (!target) {
        body.options.push_back(impl::ArgOption());
        target = &body.options.back();
    }
    target->shortName = shortName;
    target->longName = longName;
    target->argName = argName;
    target->help = help;
    // The forms are rebuilt, so a redefined option matches its new names only.
    target->forms = formsOf(shortName, longName);
}

// A complete body: the built-in options, then `list` trimmed and parsed. `list` is the body's
// own list from here on.
impl::Args* buildBody(StringVector list) {
    impl::Args* body = new impl::Args();
    addOption(*body, "v", "version", "", "Print application version to the console.");
    addOption(*body, "h", "help", "", "Print this help text.");
    addOption(*body, "i", "input", "path", "Input file path.");
    addOption(*body, "o", "output", "path", "Output file path.");

    // The arguments are trimmed in this private copy before it is stored, so each stored argument
    // has no surrounding whitespace.
    for (String& arg : list) arg = arg.trim(true, true);
    body->args = list;
    // The pointers stay valid: the list is never changed and hands out only copies.
    for (const String& arg : list) body->argvStore.push_back(arg.buf());
    body->argc = int32_t(list.size());
    body->argv = body->argvStore.data;

    // A later occurrence of input or output replaces an earlier one: "-i:a -i:b" leaves input "b".
    for (const String& arg : list) {
        if (selects(*body, arg, "version")) body->versionRequested = true;
        if (selects(*body, arg, "help")) body->helpRequested = true;
        if (selects(*body, arg, "input")) body->input = valueOf(arg).orElse(arg);
        if (selects(*body, arg, "output")) body->output = valueOf(arg).orElse(arg);
    }
    // When no input option was given, the first argument after the program name is used as input
    // unless it starts with '-': "tool scene.ksx" gives input "scene.ksx".
    if (body->input.isEmpty() && list.size() >= 2 && list[1][0] != '-') body->input = list[1];
    return body;
}

StringVector fromTexts(int argc, char** argv) {
    StringVector list;
    // A null argv yields an empty list.
    for (int i = 0; argv && i < argc; ++i) list.push_back(String(argv[i]));
    return list;
}

StringVector fromWideTexts(int argc, wchar_t** argv) {
    // wchar_t holds UTF-32 code points here.
    static_assert(sizeof(wchar_t) == sizeof(unsigned int));
    StringVector list;
    for (int i = 0; argv && i < argc; ++i)
        list.push_back(argv[i] ? String(reinterpret_cast<const unsigned int*>(argv[i])) : String());
    return list;
}

}  // namespace

Args::Args(int argc, char** argv) : RefersTo(buildBody(fromTexts(argc, argv))) {}
Args::Args(int argc, wchar_t** argv) : RefersTo(buildBody(fromWideTexts(argc, argv))) {}
// A list of our own: parsing trims the arguments, and the caller's list must not change.
Args::Args(StringVector args) : RefersTo(buildBody(args.dup())) {}

void Args::add(String shortName, String longName, String argName, String help) {
    addOption(*body(), shortName, longName, argName, help);
}

bool Args::have(String name) const {
    for (const String& arg : body()->args)
        if (selects(*body(), arg, name)) return true;
    return false;
}

// For input or output, the recorded path is returned even when it is empty, and defaultValue is
// ignored. Other options are scanned from the end, so "-x:a -x:b" gives "b", and an occurrence
// with an empty value falls back to an earlier one.
String Args::value(String name, String defaultValue) const {
    if (isInputName(name)) return body()->input;
    if (isOutputName(name)) return body()->output;
    const StringVector& args = body()->args;
    for (uint64_t i = args.size(); i-- > 0;) {
        if (!selects(*body(), args[i], name)) continue;
        String value = valueOf(args[i]).trim(true, true);
        if (!value.isEmpty()) return value;
    }
    return defaultValue;
}

// Values are collected first to last. For input or output, the recorded path goes first.
StringVector Args::values(String name) const {
    StringVector list;
    if (isInputName(name)) list.push_back(body()->input);
    if (isOutputName(name)) list.push_back(body()->output);
    for (const String& arg : body()->args) {
        if (!selects(*body(), arg, name)) continue;
        String value = valueOf(arg).trim(true, true);
        if (!value.isEmpty()) list.push_back(value);
    }
    return list;
}

bool Args::helpRequested() const { return body()->helpRequested; }
bool Args::versionReqested() const { return body()->versionRequested; }
Path Args::iPath() const { return Path(body()->input, true); }
Path Args::oPath() const { return Path(body()->output, true); }

StringVector Args::unknown() const {
    StringVector list;
    const StringVector& args = body()->args;
    // The scan starts at 1, which skips the program name.
    for (uint64_t i = 1; i < args.size(); ++i) {
        // '/' also starts every absolute path: such a text that names no option is a path.
        if (args[i][0] != '-') continue;
        String key = keyOf(args[i]);
        bool known = false;
        for (const impl::ArgOption& option : body()->options)
            if ((known = option.forms.contains(key, true))) break;
        if (!known) list.push_back(args[i]);
    }
    return list;
}

// ok() is true only when no argument starting with '-' is unknown.
bool Args::ok() const { return unknown().empty(); }

// An independent list: argv() points into the body's own list, which must never change.
const StringVector Args::sArgs() const { return body()->args.dup(); }

String Args::rawArguments() const { return body()->args.join(" "); }
int Args::argc() const { return body()->argc; }
const char** Args::argv() const { return body()->argv; }

String Args::usage() const {
    ds::Vector<String> first;
    // With only the built-in options this gives "[-v|-h|-i|-o]".
    for (const impl::ArgOption& option : body()->options) first.push_back(option.forms[0]);
    return String("[") + joined(first, "|") + "]";
}

String Args::help(String title, String command, String version, String arguments, String example,
                  String notice) const {
    // The leading space separates the arguments from the command in the USAGE line; it is added
    // only when there are arguments.
    if (!arguments.isEmpty()) arguments = String(" ") + arguments;
    String text;
    text << "\n" << title << " " << version;
    if (!notice.isEmpty())
        text << ", " << notice << "\n";
    else
        text << ", (c) " << sys::Time::year() << " kesto_sdk contributors\n";
    text << "\nUSAGE\n\n    " << command << arguments << " " << usage() << "\n";
    if (!example.isEmpty()) text << "\nEXAMPLE\n\n    " << command << " " << example << "\n";
    text << "\nOPTIONS\n";
    for (const impl::ArgOption& option : body()->options) {
        String a = option.argName.isEmpty() ? String() : String(":<") + option.argName + ">";
        const StringVector& f = option.forms;
        text << "\n    " << option.longName << "\n";
        // Forms are printed in pairs with the value placeholder, for example "-i:<path> [
        // --input:<path> ]".
        text << "\n        " << f[0] << a << " [ " << f[1] << a << " ]";
        text << "\n        " << f[2] << a << " [  " << f[3] << a << " ]";
        // Only help has a fifth form, "/?", so f[4] is read for it alone.
        if (option.longName == "help") text << "\n        " << f[4];
        text << "\n\n        NOTES: " << option.help << "\n";
    }
    text << "\n\n";
    return text;
}

void Args::report() const {
    StringVector unknownArgs = unknown();
    // Nothing is logged when every argument is known.
    if (unknownArgs.empty()) return;
    logInfo("Received arguments: %s", rawArguments().buf());
    ds::Vector<String> parts;
    for (const String& arg : unknownArgs) parts.push_back(arg);
    logError("Unknown argument%s: %s", unknownArgs.size() > 1 ? "s" : "", joined(parts, ", ").buf());
}

}  // namespace zr
