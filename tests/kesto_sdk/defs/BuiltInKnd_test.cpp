/*
 * Checks the embedded built-in definition text: that every call returns one shared buffer, that
 * its bytes keep to the comment stripper's rules, and that once stripped it parses as a JSON
 * object of node types plus libInfo. The Resolver rebuilds what a type looks like after its bases
 * are applied: the ordered bases list, and inputs (with nested members) and outputs merged by
 * lower-cased name. Tests then compare resolved types against reliedOnTypes, tables of enumeration
 * items and lists of superseded input names. builtInDocument parses once and every test reads the
 * same static value; findInput turns a dotted path into a walk down the resolved member maps.
 */
#include "kesto_sdk/defs/BuiltInKnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kesto_sdk/defs/BuiltInInventory.h"

namespace zr::kesto_sdk {
namespace {

using nlohmann::json;
using kesto_test::defs::reliedOnTypes;

// Takes exactly len() bytes from buf(), so the copy does not depend on a terminating NUL.
std::string textOf(const String& s) { return std::string(s.buf(), s.len()); }

std::string lower(std::string s) {
    // The cast to unsigned char keeps bytes from 0x80 up out of undefined behaviour in tolower; in
    // the default C locale only ASCII letters change.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

/// The built-in document as the definition reader sees it: comments stripped, then JSON.
const json& builtInDocument() {
    // Parsed once, with thread-safe static initialisation; with exceptions off, bad JSON gives a
    // discarded value, which is why tests check is_object() before indexing.
    static const json doc = json::parse(textOf(impl::builtInKndText().stripComments()), nullptr, false);
    return doc;
}

/// One input of a type once its bases of the same document have been applied: the last
/// enumeration given for it and its members, matched by name ignoring ASCII case as the reader does.
struct ResolvedInput {
    // The type word of the first declaration seen; a later declaration with a different word
    // leaves this unchanged and only fills the type's conflict text.
    std::string word;
    // Points into the static document, so it stays valid; each later declaration carrying "enum"
    // replaces it, so a derived type's enumeration wins over its base's.
    const json* enumeration = nullptr;
    // Nested inputs, merged by the same rules as top-level ones.
    std::map<std::string, ResolvedInput> members;  // by lower-case name
};

struct ResolvedType {
    std::vector<std::string> bases;
    std::map<std::string, ResolvedInput> inputs;  // by lower-case name
    std::map<std::string, std::string> outputs;   // by lower-case name: the first word given wins
    // Only the first mismatch is kept, written as "path.name: firstWord then laterWord"; empty
    // means no conflict.
    std::string conflict;                         // an input redeclared with another type word
};

/// What the reader builds for a type: the bases list ("node", then the reversed ancestors), and
/// the sections of every base of the document applied in that order before the type's own.
class Resolver {
public:
    explicit Resolver(const json& doc) : doc_(doc) {}

    // Example: T declares bases ["B"], B declares ["A"], A declares none. collectAncestors gives
    // [B, A, node], reversed to node, A, B; "node" is already first, so bases becomes [node, A, B]
    // and sections are applied in that order, then T's own.
    ResolvedType resolve(const std::string& type) const {
        ResolvedType r;
        r.bases.push_back("node");
        std::vector<std::string> ancestors;
        collectAncestors(type, ancestors);
        for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
            if (std::find(r.bases.begin(), r.bases.end(), *it) == r.bases.end()) r.bases.push_back(*it);
        // The type itself is skipped here so that its own section is applied exactly once and
        // last, letting it override everything it inherits; resolving "node" applies the root
        // once.
        for (const std::string& base : r.bases)
            if (base != type) apply(doc_.at(base), r);
        apply(doc_.at(type), r);
        return r;
    }

private:
    std::vector<std::string> declaredBases(const std::string& type) const {
        const json& body = doc_.at(type);
        // A missing or null "bases" means "node" for every type except the root. An explicit list
        // is taken as written minus empty strings, and resolve still puts "node" first.
        if (!body.contains("bases") || body["bases"].is_null())
            return type == "node" ? std::vector<std::string>{} : std::vector<std::string>{"node"};
        std::vector<std::string> bases;
        for (const json& b : body["bases"])
            if (!b.get<std::string>().empty()) bases.push_back(b.get<std::string>());
        return bases;
    }

    void collectAncestors(const std::string& type, std::vector<std::string>& out) const {
        for (const std::string& base : declaredBases(type)) {
            // Already-collected bases are skipped, which stops diamond inheritance from repeating
            // a base and keeps a cycle from recursing forever; the order is depth-first.
            if (std::find(out.begin(), out.end(), base) != out.end()) continue;
            out.push_back(base);
            collectAncestors(base, out);
        }
    }

    static void applyInputs(const json& inputs, std::map<std::string, ResolvedInput>& into, const std::string& path,
                            std::string& conflict) {
        for (const auto& [name, decl] : inputs.items()) {
            const std::string word = decl.at("type").get<std::string>();
            // Keys are lower-cased so "Radius" and "radius" merge into one input, while the
            // conflict path keeps the declared spelling.
            auto [it, added] = into.try_emplace(lower(name));
            if (added) it->second.word = word;
            else if (it->second.word != word && conflict.empty())
                conflict = path + name + ": " + it->second.word + " then " + word;
            if (decl.contains("enum")) it->second.enumeration = &decl["enum"];
            // Members are merged recursively, with the dotted path extended so a nested conflict
            // names its full input path.
            if (decl.contains("inputs")) applyInputs(decl["inputs"], it->second.members, path + name + ".", conflict);
        }
    }

    static void apply(const json& body, ResolvedType& r) {
        if (body.contains("inputs")) applyInputs(body["inputs"], r.inputs, "", r.conflict);
        // Unlike inputs, outputs are never merged or checked: try_emplace keeps the word from the
        // earliest section, so a base's output word wins over a derived type's.
        if (body.contains("outputs"))
            for (const auto& [name, decl] : body["outputs"].items())
                r.outputs.try_emplace(lower(name), decl.at("type").get<std::string>());
    }

    const json& doc_;
};

/// The input at "a" or "a.b" of a resolved type, or null.
const ResolvedInput* findInput(const ResolvedType& t, const std::string& path) {
    // Example: "subdivision.scheme" finds "subdivision" in the type's inputs, then "scheme" among
    // its members. Each segment is lower-cased, and any missing segment gives null.
    const std::map<std::string, ResolvedInput>* level = &t.inputs;
    const ResolvedInput* found = nullptr;
    size_t start = 0;
    while (true) {
        const size_t dot = path.find('.', start);
        // When no dot remains, npos as the length takes the rest of the path as the last segment.
        auto it = level->find(lower(path.substr(start, dot == std::string::npos ? std::string::npos : dot - start)));
        if (it == level->end()) return nullptr;
        found = &it->second;
        if (dot == std::string::npos) return found;
        level = &found->members;
        start = dot + 1;
    }
}

// Every top-level object except libInfo counts as a node type; top-level values that are not
// objects are skipped.
std::vector<std::string> typeNames(const json& doc) {
    std::vector<std::string> names;
    for (const auto& [key, value] : doc.items())
        if (key != "libInfo" && value.is_object()) names.push_back(key);
    return names;
}

/// The text values of an enumeration, or the function name of one filled by a function.
std::vector<std::string> enumValues(const json& enumeration) {
    // A string "values" names a function that fills the list, and it comes back as a one-item
    // list. Items that are not strings come back as their JSON text, so a number 3 becomes "3".
    const json& values = enumeration.at("values");
    if (values.is_string()) return {values.get<std::string>()};
    std::vector<std::string> texts;
    for (const json& v : values) texts.push_back(v.is_string() ? v.get<std::string>() : v.dump());
    return texts;
}

// ---- The embedded text ----

TEST(BuiltInKndText, IsOneSharedTextOnEveryCall) {
    const String first = impl::builtInKndText();
    ASSERT_GT(first.len(), 0u);
    const String second = impl::builtInKndText();
    // Equal buf() pointers show both calls share storage rather than holding two equal copies.
    EXPECT_EQ(first.buf(), second.buf()) << "inflated once, then shared";
    EXPECT_EQ(textOf(first), textOf(second));
}

TEST(BuiltInKndText, ConcurrentCallersAllSeeTheSameText) {
    constexpr int kThreads = 8;
    std::vector<String> seen(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&seen, i] {
            // Eight threads race on the first call. Each later result must point at the same
            // buffer as a call made after all threads joined.
            for (int k = 0; k < 100; ++k) seen[i] = impl::builtInKndText();
        });
    for (std::thread& t : threads) t.join();
    const String reference = impl::builtInKndText();
    for (const String& s : seen) {
        EXPECT_EQ(s.buf(), reference.buf());
        EXPECT_EQ(s.len(), reference.len());
    }
}

TEST(BuiltInKndText, KeepsToTheAuthoringRulesOfTheCommentStripper) {
    // The stripper blanks bytes from 0x7F up and ends a string at any quote, escaped or not.
    const std::string text = textOf(impl::builtInKndText());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Only newline and printable ASCII pass, so tabs, carriage returns and UTF-8 bytes all
        // fail.
        ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "byte " << int(c) << " at offset " << i;
    }
    EXPECT_EQ(text.find("\\\""), std::string::npos) << "a backslash-quote inside a string";
}

TEST(BuiltInKndText, IsAJsonObjectAfterCommentsAreStripped) {
    const json& doc = builtInDocument();
    ASSERT_FALSE(doc.is_discarded()) << "the built-in text does not parse as JSON";
    ASSERT_TRUE(doc.is_object());
    // Includes libInfo, so every top-level entry must be an object.
    for (const auto& [key, value] : doc.items()) EXPECT_TRUE(value.is_object()) << key;
}

TEST(BuiltInKndText, LibInfoHasAnEmptyPrefixAndTheSdkVersion) {
    const json& doc = builtInDocument();
    ASSERT_TRUE(doc.is_object() && doc.contains("libInfo"));
    const json& info = doc["libInfo"];
    // The "?" fallback makes a missing prefix fail instead of passing as empty.
    EXPECT_EQ(info.value("prefix", "?"), "");
    EXPECT_EQ(info.value("version", ""), "26.4.0.0");
    EXPECT_EQ(info.value("sdkVersion", ""), "26.4.0.0");
    for (const char* absent : {"name", "author", "description", "url", "svgIcon"}) EXPECT_FALSE(info.contains(absent)) << absent;
}

// ---- The node types ----

TEST(BuiltInKndTypes, TheRootCarriesNameAndLibraryStamp) {
    const json& doc = builtInDocument();
    ASSERT_TRUE(doc.is_object() && doc.contains("node"));
    const json& root = doc["node"];
    EXPECT_FALSE(root.contains("bases"));
    EXPECT_TRUE(root.value("abstract", false));
    // rfind with position 0 is a starts-with test: it returns 0 only when the text begins with
    // "Node is".
    EXPECT_EQ(root["help"].value("en", "").rfind("Node is", 0), 0u) << "the root's help begins with 'Node is'";
    for (const char* name : {"name", "_libID", "_libPrefix"}) {
        ASSERT_TRUE(root["inputs"].contains(name)) << name;
        EXPECT_EQ(root["inputs"][name]["type"], "string") << name;
        EXPECT_EQ(root["inputs"][name].value("value", "?"), "") << name;
    }
}

TEST(BuiltInKndTypes, EveryTypeHasHelpOfItsOwn) {
    // A type without help inherits its base's; the help page flags the root's inherited text.
    const json& doc = builtInDocument();
    ASSERT_TRUE(doc.is_object());
    for (const std::string& type : typeNames(doc)) {
        // Help that is missing, or that lacks an "en" entry, counts as empty.
        const std::string help = doc[type].contains("help") ? doc[type]["help"].value("en", "") : "";
        EXPECT_FALSE(help.empty()) << type;
        if (type != "node") {
            // The type's own help must not start like the root's, which would look like inherited
            // root text.
            EXPECT_NE(help.rfind("Node is", 0), 0u) << type;
        }
    }
}

TEST(BuiltInKndTypes, EveryReliedOnTypeHasItsBasesInputsMembersAndOutputs) {
    const json& doc = builtInDocument();
    ASSERT_TRUE(doc.is_object());
    const Resolver resolver(doc);
    for (const auto& row : reliedOnTypes()) {
        SCOPED_TRACE(row.type);
        ASSERT_TRUE(doc.contains(row.type));
        const ResolvedType t = resolver.resolve(row.type);
        // An empty conflict means no input of this type was redeclared with a different type word
        // anywhere in its bases.
        EXPECT_EQ(t.conflict, "");
        // Compared as whole ordered lists, so an extra, missing or reordered base fails.
        EXPECT_EQ(t.bases, std::vector<std::string>(row.bases.begin(), row.bases.end()));
        for (const char* name : {"name", "_libID", "_libPrefix"}) {
            const ResolvedInput* in = findInput(t, name);
            ASSERT_NE(in, nullptr) << name;
            EXPECT_EQ(in->word, "string") << name;
        }
        for (const auto& port : row.inputs) {
            const ResolvedInput* in = findInput(t, port.name);
            ASSERT_NE(in, nullptr) << "input " << port.name;
            EXPECT_EQ(in->word, port.word) << "input " << port.name;
        }
        for (const auto& port : row.outputs) {
            // Output names are looked up lower-cased, as the Resolver stores them.
            auto it = t.outputs.find(lower(port.name));
            ASSERT_NE(it, t.outputs.end()) << "output " << port.name;
            EXPECT_EQ(it->second, port.word) << "output " << port.name;
        }
    }
}

TEST(BuiltInKndTypes, NoDerivedTypeRedeclaresAnInputWithAnotherTypeWord) {
    const json& doc = builtInDocument();
    ASSERT_TRUE(doc.is_object());
    const Resolver resolver(doc);
    // Runs the conflict check on every type in the document, not only the relied-on ones.
    for (const std::string& type : typeNames(doc)) EXPECT_EQ(resolver.resolve(type).conflict, "") << type;
}

TEST(BuiltInKndTypes, OnlyPureBasesAreAbstract) {
    // Abstract nodes fall out of the scene hash and the help pages: every type the library
    // creates by name must stay concrete.
    const std::set<std::string> pureBases = {"node", "material", "texture", "texture3d", "light", "geometry", "lens",
                                             "tonemapping", "lensFilter", "renderPass", "solarContext", "maths",
                                             "modifier", "scattering"};
    const json& doc = builtInDocument();
    ASSERT_TRUE(doc.is_object());
    std::set<std::string> abstract;
    for (const std::string& type : typeNames(doc))
        if (doc[type].value("abstract", false)) abstract.insert(type);
    // Set equality fails both on an abstract type missing from the list and on a listed pure base
    // that is not abstract.
    EXPECT_EQ(abstract, pureBases);
}

TEST(BuiltInKndTypes, TypeNamesDoNotDifferOnlyByCase) {
    const json& doc = builtInDocument();
    ASSERT_TRUE(doc.is_object());
    std::set<std::string> folded;
    // insert reports false on the second name that folds to the same lower-case text, and that
    // name is the one printed.
    for (const std::string& type : typeNames(doc)) EXPECT_TRUE(folded.insert(lower(type)).second) << type;
}

// ---- Enumerations ----

struct EnumRow {
    const char* type;
    const char* input;
    std::vector<std::string> holds;    ///< values the library writes into the input
    std::vector<std::string> lacks;    ///< superseded values that older files carry
    bool ordered = false;              ///< `holds` is the whole list in item order
};

TEST(BuiltInKndEnums, HoldEveryValueTheLibraryWritesAndNoSupersededOne) {
    // Rows marked ordered compare the whole list in order. A function-filled enumeration becomes
    // the one-item list holding the function's name, so those rows check which function fills each
    // input.
    const std::vector<EnumRow> rows = {
        {"quickMaterial", "type", {"diffuse", "plastic", "metal", "archGlass", "emitter"}, {}},
        {"quickMaterial", "emitterUnit", {"lumen"}, {}},
        {"texform", "mode", {"usd"}, {}},
        {"mayaTexform", "mode", {"usd"}, {}},
        {"areaLight", "shape", {"disk", "rectangle"}, {}},
        {"emitter", "unit", {"watts"}, {}},
        {"fileTexture", "interpolation", {"bicubic"}, {}},
        {"normalMap", "interpolation", {"bicubic"}, {}},
        {"bumpMap", "interpolation", {"bicubic"}, {}},
        {"pbr", "interpolation", {"bicubic"}, {}},
        {"scalarOp", "operation", {"thresholdValue"}, {}},
        {"spd", "type", {"data"}, {}},
        {"complexIor", "type", {"data"}, {}},
        {"uber", "thinMedium.substrate", {"disabled"}, {}},
        {"uber", "thinFilm.applyTo", {"both"}, {}},
        {"mesh", "subdivision.scheme", {"catmark", "bilinear", "none"}, {}},
        {"mesh", "subdivision.vtxBoundaryInterp", {"none", "edgesOnly", "edgesAndCorners"}, {}},
        {"mesh", "subdivision.triSubdiv", {"catmark", "smooth"}, {}},
        {"mesh", "subdivision.fvarLinearInterp", {"none", "cornersOnly", "cornersPlus1", "cornersPlus2", "boundaries", "all"}, {}},
        {"camera", "exposureMode", {"aperture", "shutter", "both", "manual"}, {}},
        {"camera", "projection", {"perspective", "parallel"}, {}},
        {"sensor", "filmFit", {"horizontal", "vertical", "fill", "overscan"}, {}, true},
        {"texture3d", "projection", {"uv", "cubic", "planar", "spherical", "cylindrical", "screen", "screenFit"}, {}, true},
        {"noise", "space", {"object", "uniform", "world"}, {"static"}},
        {"voronoi", "space", {"object", "uniform", "world"}, {"static"}},
        {"triplanar", "space", {"surface", "uniform", "world"}, {"object", "static"}},
        {"renderFlags", "boolean", {"subtract"}, {"subtractKeepUVs"}},
        {"beautyPass", "denoiseImage", {"atEnd"}, {}},
        {"beautyPass", "solver", {"atlas", "zephra"}, {"apollo", "ares"}},
        {"beautyPass", "resume", {"disabled", "byName"}, {}},
        {"skyDome", "lowerDome", {"extend"}, {"ground"}},
        {"imageDome", "projection", {"screenFit", "screen"}, {"cameraFit", "cameraStretch"}},
        {"settings", "priority", {"low"}, {"idle"}},
        {"xform", "visibility", {"inherit", "visible", "hidden"}, {}},
        {"instancer", "visibility", {"inherit", "visible", "hidden"}, {}},
        {"dateTime", "month", {"january", "february", "march", "april", "may", "june", "july", "august", "september",
                               "october", "november", "december"}, {}, true},
        {"pbr", "ext", {".png", ".jpg", ".jpeg", ".bmp", ".tga", ".tif", ".tiff", ".iff", ".dpx", ".exr", ".hdr", ".zip", "*"}, {}, true},
        {"settings", "colorSpace", {"settings_colorSpace_enumValues"}, {}, true},
        {"fileTexture", "colorSpace", {"fileTexture_colorSpace_enumValues"}, {}, true},
        {"normalMap", "colorSpace", {"fileTexture_colorSpace_enumValues"}, {}, true},
        {"beautyPass", "colorSpace", {"renderPass_colorSpace_enumValues"}, {}, true},
        {"location", "city", {"city_enumValues"}, {}, true},
    };
    const json& doc = builtInDocument();
    ASSERT_TRUE(doc.is_object());
    const Resolver resolver(doc);
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.type) + "." + row.input);
        const ResolvedType t = resolver.resolve(row.type);
        // Dotted inputs such as "thinFilm.applyTo" resolve through members that may have been
        // merged from bases.
        const ResolvedInput* in = findInput(t, row.input);
        ASSERT_NE(in, nullptr);
        ASSERT_NE(in->enumeration, nullptr);
        const std::vector<std::string> values = enumValues(*in->enumeration);
        if (row.ordered) {
            EXPECT_EQ(values, row.holds);
        }
        // Also runs for ordered rows, so a failure names the specific missing item as well as the
        // list mismatch.
        for (const std::string& v : row.holds) EXPECT_NE(std::find(values.begin(), values.end(), v), values.end()) << v;
        for (const std::string& v : row.lacks) EXPECT_EQ(std::find(values.begin(), values.end(), v), values.end()) << v;
    }
}

TEST(BuiltInKndEnums, StringDefaultsAreItemsOfTheirEnumeration) {
    // Setting a text that is not an item logs a warning, so no default may provoke one.
    const json& doc = builtInDocument();
    ASSERT_TRUE(doc.is_object());
    const Resolver resolver(doc);
    // Walks each type's own declarations, not resolved types, recursing into members first, so
    // each default is checked against the enumeration declared beside it.
    std::function<void(const std::string&, const json&)> walk = [&](const std::string& where, const json& inputs) {
        for (const auto& [name, decl] : inputs.items()) {
            if (decl.contains("inputs")) walk(where + "." + name, decl["inputs"]);
            if (!decl.contains("enum") || !decl.contains("value") || !decl["value"].is_string()) continue;
            const std::string value = decl["value"].get<std::string>();
            // Empty defaults are allowed, and function-filled enumerations are skipped because
            // their items are not in the document.
            if (value.empty() || decl["enum"]["values"].is_string()) continue;
            const std::vector<std::string> values = enumValues(decl["enum"]);
            EXPECT_NE(std::find(values.begin(), values.end(), value), values.end()) << where << "." << name << " = " << value;
        }
    };
    for (const std::string& type : typeNames(doc))
        if (doc[type].contains("inputs")) walk(type, doc[type]["inputs"]);
}

// ---- Superseded names ----

TEST(BuiltInKndTypes, DefinesNoSupersededName) {
    // Older files carry these; reading them upgrades the value into its current input and then
    // removes the old one, which would take a current input of that name with it.
    struct Legacy {
        const char* base;  ///< applies to this type and every type derived from it
        std::vector<const char*> inputs;
    };
    // Each name is checked as a path through resolved inputs, so "preview.xform" fails only when
    // that member is reachable under "preview".
    const std::vector<Legacy> legacy = {
        {"material", {"layers", "preview.xform", "preview.focusDist"}},
        {"layer", {"surface", "medium"}},
        {"surface", {"coating"}},
        {"lens", {"diaphragm"}},
        {"imageDome", {"heading", "elevation", "bank", "path"}},
        {"environment", {"ground"}},
        {"fileTexture", {"path"}},
        {"complexIor", {"path"}},
        {"texform", {"repeatUV", "rotateUV"}},
        {"beautyPass", {"stopAt", "targetTime"}},
        {"mesh", {"triangles"}},
        {"camera", {"parallel"}},
        {"noise", {"frequency"}},
        {"flakes", {"scale", "sizeVariation", "normalStrength"}},
        {"scratches", {"frequency", "thickness"}},
        {"renderPass", {"denoise"}},
    };
    const json& doc = builtInDocument();
    ASSERT_TRUE(doc.is_object());
    const Resolver resolver(doc);
    // These names must not appear as top-level entries at all.
    for (const char* type : {"filmic", "__cli__shared__scene__"}) EXPECT_FALSE(doc.contains(type)) << type;
    for (const std::string& type : typeNames(doc)) {
        const ResolvedType t = resolver.resolve(type);
        for (const Legacy& l : legacy) {
            // A row applies to its own base type and to every type whose resolved bases list
            // contains that base.
            if (type != l.base && std::find(t.bases.begin(), t.bases.end(), l.base) == t.bases.end()) continue;
            for (const char* input : l.inputs) EXPECT_EQ(findInput(t, input), nullptr) << type << "." << input;
        }
    }
    // A layer moves its old "opacity" into "surfaceOpacity"; a sheet keeps "opacity".
    EXPECT_EQ(findInput(resolver.resolve("layer"), "opacity"), nullptr);
    EXPECT_NE(findInput(resolver.resolve("sheet"), "opacity"), nullptr);
}

}  // namespace
}  // namespace zr::kesto_sdk
