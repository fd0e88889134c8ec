// The scene first, as its headers name the public handles that the library's classes share
// names with; then the library class before the reader's header, which only declares it.
#include "kesto_sdk/scene/Scene.h"
#include "kesto_sdk/nodes/LibInfo.h"

#include "kesto_sdk/defs/KndReader.h"

#include <algorithm>
#include <exception>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kesto_sdk/attrs/AttrInfo.h"
#include "kesto_sdk/attrs/AttrValue.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/Output.h"
#include "kesto_sdk/defs/BuiltInKnd.h"
#include "kesto_sdk/defs/KndInputs.h"
#include "kesto_sdk/defs/KndLayout.h"
#include "kesto_sdk/defs/KndMessages.h"
#include "kesto_sdk/defs/KndOutputs.h"
#include "kesto_sdk/defs/internal/KndJson.h"
#include "kesto_sdk/nodes/Layout.h"
#include "kesto_sdk/nodes/Node.h"

namespace zr::kesto_sdk::impl {

namespace {

using knd::Json;
using knd::kindName;
using knd::member;

std::string key(const String& s) { return std::string(s.buf(), s.len()); }
String keyText(const std::string& s) { return String(s.c_str(), s.size()); }


// One type taking part in a document's ordering.
struct KndTypeEntry {
    String name;
    std::vector<size_t> baseAt;  // the entries of its bases, in the order they were named
    int32_t state = 0;           // 0 not visited, 1 being visited, 2 done
};

// The types of a document and of the scene, with the bases named for each. Names compare exactly.
class KndTypeList {
public:
    size_t size() const { return m_entries.size(); }
    KndTypeEntry& operator[](size_t i) { return m_entries[i]; }

    // The position of `name`, or npos.
    size_t find(const String& name) const {
        const auto it = m_index.find(key(name));
        return it == m_index.end() ? npos : it->second;
    }

    size_t addType(const String& name) {
        const size_t at = find(name);
        if (at != npos) return at;
        m_index.emplace(key(name), m_entries.size());
        m_entries.push_back(KndTypeEntry{name, {}, 0});
        return m_entries.size() - 1;
    }

    // False when `base` is the type itself or already one of its bases.
    bool addBase(const String& type, const String& base) {
        const size_t t = addType(type);
        const size_t b = addType(base);
        KndTypeEntry& entry = m_entries[t];
        if (t == b || std::find(entry.baseAt.begin(), entry.baseAt.end(), b) != entry.baseAt.end()) return false;
        entry.baseAt.push_back(b);
        return true;
    }

    // The entries of the bases of `at`, in list order.
    std::vector<size_t> baseEntries(size_t at) const {
        std::vector<size_t> out = m_entries[at].baseAt;
        std::sort(out.begin(), out.end());
        return out;
    }

    // Each base of `at` in its order followed by that base's own ancestors, depth first, each once.
    StringVector ancestors(size_t at) const {
        StringVector out;
        std::vector<bool> seen(m_entries.size(), false);
        std::vector<std::pair<size_t, size_t>> stack{{at, 0}};  // entry, next base
        while (!stack.empty()) {
            auto& [entry, next] = stack.back();
            const std::vector<size_t>& bases = m_entries[entry].baseAt;
            if (next == bases.size()) {
                stack.pop_back();
                continue;
            }
            const size_t base = bases[next++];
            if (seen[base]) continue;
            seen[base] = true;
            out.push_back(m_entries[base].name);
            stack.emplace_back(base, 0);
        }
        return out;
    }

    static constexpr size_t npos = ~size_t(0);

private:
    std::vector<KndTypeEntry> m_entries;
    std::unordered_map<std::string, size_t> m_index;
};

// One step of the ordering: appends `start` to `ordered` after its bases, depth first, without
// recursion (chains of bases may be long); sets `cycle` on meeting an entry being visited.
void visitNodeTypeBases(KndTypeList& list, size_t start, StringVector& ordered, bool& cycle) {
    if (list[start].state == 2) return;
    if (list[start].state == 1) {
        cycle = true;
        return;
    }
    struct Frame {
        size_t entry;
        std::vector<size_t> bases;
        size_t next;
    };
    std::vector<Frame> stack;
    list[start].state = 1;
    stack.push_back(Frame{start, list.baseEntries(start), 0});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next < frame.bases.size()) {
            const size_t base = frame.bases[frame.next++];
            if (list[base].state == 2) continue;
            if (list[base].state == 1) {
                cycle = true;
                return;
            }
            list[base].state = 1;
            stack.push_back(Frame{base, list.baseEntries(base), 0});
            continue;
        }
        list[frame.entry].state = 2;
        ordered.push_back(list[frame.entry].name);
        stack.pop_back();
    }
}

// What a document's read needs beyond the document itself.
struct Reading {
    Scene* scene = nullptr;
    LibInfo* library = nullptr;
    bool builtIn = false;
    String libPath;
    // Definitions this read made, taken out again when it fails.
    std::vector<interfaces::INode*> created;
};

Node* findDefinition(Scene* scene, const String& name) { return Node::fromInterface(scene->findDef(name)); }

// Applies the language map `value` through `store`; members read before a bad one stay.
template <class Store>
bool applyTextMap(const Json& value, Store&& store) {
    ds::HashMap<String, String> map;
    const bool ok = parseTextMap(map, value);
    for (const auto& entry : map) store(entry.key, entry.value);
    return ok;
}

// Applies one node type object to a definition.
bool parseNodeType(Node* def, const Json& object, HINSTANCE__* module) {
    if (!object.is_object())
        return kndError(String::format("malformed json, expected object, found %s", kindName(object).buf()));
    const String type = def->type();
    if (const Json* inputs = member(object, "inputs")) {
        if (!inputs->is_object())
            return kndError(String::format("'inputs' must be an obejct, not %s", kindName(*inputs).buf()));
        if (!parseInputs(static_cast<interfaces::INode*>(def), *inputs, module))
            return kndError(String::format("failed to parse 'inputs' for node type '%s'", type.buf()));
    }
    if (const Json* outputs = member(object, "outputs")) {
        if (!outputs->is_object())
            return kndError(String::format("'outputs' must be an obejct, not %s", kindName(*outputs).buf()));
        if (!parseOutputs(def, *outputs))
            return kndError(String::format("failed to parse 'outputs' for node type '%s'", type.buf()));
    }
    if (const Json* icon = member(object, "svgIcon")) {
        if (!icon->is_string())
            return kndError(String::format("'svgIcon' must be a string, not %s", kindName(*icon).buf()));
        def->setIcon(knd::text(*icon).trim());
    }
    // The English label is the type's own name on every application, never a base's.
    def->setLabelText(String("en"), type.titleCased());
    if (const Json* label = member(object, "label")) {
        if (!applyTextMap(*label, [def](const String& l, const String& t) { def->setLabelText(l, t); }))
            return kndError(String::format("failed to parse ''label' for node type '%s'", type.buf()));
    }
    if (const Json* help = member(object, "help")) {
        if (!applyTextMap(*help, [def](const String& l, const String& t) { def->setHelpText(l, t); }))
            return kndError(String::format("failed to parse 'help' for node type '%s'", type.buf()));
    }
    return true;
}

// Gives `def` every input and output of the definitions of its bases (and theirs, depth first)
// that it does not have under the same name and type.
void inheritFromBases(Scene* scene, Node* def) {
    std::vector<Node*> collected;
    std::unordered_set<Node*> seen;
    std::vector<std::pair<StringVector, uint64_t>> stack;
    stack.emplace_back(def->bases(), 0);
    while (!stack.empty()) {
        auto& [bases, next] = stack.back();
        if (next == bases.size()) {
            stack.pop_back();
            continue;
        }
        Node* base = findDefinition(scene, bases[next++]);
        if (!base || !seen.insert(base).second) continue;
        collected.push_back(base);
        stack.emplace_back(base->bases(), 0);
    }

    for (Node* base : collected) {
        const uint64_t inputs = base->inputCount();
        for (uint64_t i = 0; i < inputs; ++i) {
            Input* input = base->inputAt(i);
            if (def->hasInput(input->name(), input->type())) continue;
            Input* copy = Input::clone(input, def, nullptr);
            copy->relinkClone();
            def->adoptInput(copy);
        }
        const uint64_t outputs = base->outputCount();
        for (uint64_t i = 0; i < outputs; ++i) {
            Output* output = base->outputAt(i);
            // A node holds one output per name: one of another type stays as the type made it.
            if (def->hasOutput(output->name(), AttrType::Null)) continue;
            interfaces::IOutput* made = output->type() == AttrType::Buffer
                                            ? def->createBufferOutput(output->name(), output->bufferType())
                                            : def->createOutput(output->name(), output->type());
            const AttrInfo* baseInfo = knd::attrInfoOf(output);
            if (!made || !baseInfo) continue;
            auto* info = new AttrInfo();
            info->defaultValue() = baseInfo->defaultValue();
            knd::attachNewInfo(made, info);
        }
    }
}

// Writes the library's `value` into the String input `name` of `def`; false on a mismatch with
// a value the input already holds.
bool stamp(Node* def, const char* name, const String& value, const char* what) {
    const String inputName(name);
    Input* input = def->findInputNamed(inputName);
    if (!input) input = static_cast<Input*>(def->createInput(inputName, AttrType::Null));
    if (!input) return kndError(String::format("failed to add '%s' to node type %s", name, def->type().buf()));
    const String current(input->valueRef().text());
    if (!value.isEmpty() && !current.isEmpty() && value != current)
        return kndError(String::format("%s mismatch (lib=%s node=%s) in node type %s.", what, value.buf(),
                                       current.buf(), def->type().buf()));
    if (!value.isEmpty()) input->assignValue(AttrValue(value));
    return true;
}

// Ordering and type level: defines, fills, extends, stamps and lays out the document's types.
bool parseNodeTypes(Reading& reading, KndTypeList& list, const Json& document) {
    Scene* scene = reading.scene;
    LibInfo* library = reading.library;

    StringVector ordered;
    bool cycle = false;
    for (size_t i = 0; i < list.size() && !cycle; ++i)
        if (list[i].state == 0) visitNodeTypeBases(list, i, ordered, cycle);
    for (size_t i = 0; i < list.size(); ++i) list[i].state = 0;
    if (cycle) return kndError(String("dependency cycle detected"));

    HINSTANCE__* module = library ? library->module() : nullptr;
    StringVector defined;
    for (const String& name : ordered) {
        const Json* object = member(document, key(name));
        if (!object) continue;  // a type of an earlier document
        if (!name.isSimpleCID()) return kndError(String::format("'%s' is not a valid node type name", name.buf()));
        defined.push_back(name);
        Node* def = findDefinition(scene, name);
        if (!def) {
            interfaces::INode* made = scene->defineNode(name);
            if (made) reading.created.push_back(made);
            def = Node::fromInterface(made);
        }
        if (!def) return kndError(String::format("failed to find or define node type '%s'", name.buf()));
        if (!parseNodeType(def, *object, module))
            return kndError(String::format("failed to parse node type '%s'", name.buf()));
        if (const Json* flag = member(*object, "abstract")) def->setAbstract(flag->get<bool>());
        if (const Json* flag = member(*object, "internal")) def->setInternal(flag->get<bool>());
        StringVector bases = def->bases();
        std::unordered_set<std::string> held;
        for (const String& base : bases) held.insert(key(base));
        const StringVector ancestors = list.ancestors(list.find(name));
        for (uint64_t i = ancestors.size(); i-- > 0;)
            if (held.insert(key(ancestors[i])).second) bases.push_back(ancestors[i]);
        def->setBases(bases);
    }

    // Bases of the same document first, in the order of the bases list, then the type itself.
    for (const String& name : defined) {
        Node* def = findDefinition(scene, name);
        if (!def) return kndError(String::format("failed to find or define node type '%s'", name.buf()));
        for (const String& base : def->bases()) {
            if (base == name) continue;
            const Json* object = member(document, key(base));
            if (object && !parseNodeType(def, *object, module))
                return kndError(
                    String::format("failed to extend def '%s' with definition '%s'", def->type().buf(), base.buf()));
        }
        if (!parseNodeType(def, *member(document, key(name)), module))
            return kndError(String("failed final round parsing"));
    }

    // Bases of earlier documents, and the identity of the library.
    const String libID = library && !reading.builtIn ? library->id() : String();
    const String libPrefix = library && !reading.builtIn ? library->prefix() : String();
    for (const String& name : defined) {
        Node* def = findDefinition(scene, name);
        if (!def) return kndError(String::format("failed extending third party node type '%s'", name.buf()));
        inheritFromBases(scene, def);
        if (!stamp(def, "_libID", libID, "libID")) return false;
        if (!stamp(def, "_libPrefix", libPrefix, "libPrefix")) return false;
    }

    for (const String& name : defined) {
        const Json* layout = member(*member(document, key(name)), "layout");
        if (!layout) continue;
        Node* def = findDefinition(scene, name);
        if (!def) return kndError(String::format("failed to find or define node type '%s'", name.buf()));
        Layout* root = Layout::createRoot();
        def->setLayout(root);
        if (!Layout::createForInput(root, def->findInput(String("name"))))
            return kndError(String::format("failed to find 'name' for node type '%s'", def->type().buf()));
        if (!parseLayout(def, static_cast<interfaces::INode*>(def), root, *layout, document, def->bases()))
            return kndError(String::format("failed to parse 'layout' for node type '%s'", def->type().buf()));
        def->sortByName();
    }

    // A type without a layout shows the layout of its last base that has one (the same object).
    for (const String& name : ordered) {
        Node* def = findDefinition(scene, name);
        if (!def || def->layout()) continue;
        interfaces::ILayout* inherited = nullptr;
        for (const String& base : def->bases())
            if (Node* baseDef = findDefinition(scene, base); baseDef && baseDef->layout()) inherited = baseDef->layout();
        if (inherited) def->setLayout(inherited);
    }
    return true;
}

// The library's own value of a libInfo member, trimmed; empty when absent or not a string.
String libInfoText(const Json& info, const char* name) {
    if (info.is_null()) return String();
    // Anything but an object here is read as one, which the JSON library refuses with its own error.
    if (!info.is_object()) (void)info.at(name);
    const auto it = info.find(name);
    return it != info.end() && it->is_string() ? knd::text(*it).trim() : String();
}

bool checkLibInfo(const Reading& reading, Json& document) {
    LibInfo* library = reading.library;
    const String& path = reading.libPath;
    const auto it = document.find("libInfo");
    if (it == document.end())
        return kndError(String::format("Node library must provide a libInfo object: %s", path.buf()));
    const String prefix = libInfoText(*it, "prefix");
    const String version = libInfoText(*it, "version");
    const String sdkVersion = libInfoText(*it, "sdkVersion");
    if (prefix.isEmpty() && !reading.builtIn)
        return kndError(String::format("libInfo missing required prefix attr: %s", path.buf()));
    if (version.isEmpty()) return kndError(String::format("libInfo missing required version attr: %s", path.buf()));
    if (sdkVersion.isEmpty())
        return kndError(String::format("libInfo missing required sdkVersion attr: %s", path.buf()));
    const struct {
        String own;
        const String& doc;
        const char* what;
    } checks[] = {{library->prefix(), prefix, "prefix"},
                  {library->version(), version, "version"},
                  {library->sdkVersion(), sdkVersion, "sdkVersion"}};
    for (const auto& check : checks)
        if (!check.own.isEmpty() && check.own != check.doc)
            return kndError(String::format("libInfo %s mismatch (lib=%s knd=%s): %s", check.what, check.own.buf(),
                                           check.doc.buf(), path.buf()));
    return true;
}

// Document level: the text, the library checks, the types and their bases.
bool parseDocument(Reading& reading, const String& argument) {
    Scene* scene = reading.scene;
    LibInfo* library = reading.library;
    // A library is read from its own text. The built-in one's text is the one it was loaded
    // with, which its loader hands in; without one it is the embedded text.
    String text = argument;
    if (library) text = reading.builtIn ? (argument.isEmpty() ? builtInKndText() : argument) : library->kndText();

    Json document;
    if (std::unique_ptr<Json> loaded = library ? library->takeDocument(text) : nullptr) {
        document = std::move(*loaded);  // parsed by the library's load
    } else {
        const String stripped = text.stripComments();
        document = Json::parse(stripped.buf(), stripped.buf() + stripped.len());
    }
    if (!document.is_object()) return kndError(String("input invalid (not a JSON object)"));

    if (library && !checkLibInfo(reading, document)) return false;
    document.erase("libInfo");

    const StringVector existing = scene->nodeTypes();
    std::unordered_set<std::string> existingNames;
    for (const String& name : existing) existingNames.insert(key(name));
    const String prefix = library ? library->prefix() : String();

    KndTypeList list;
    std::unordered_set<std::string> known = existingNames;
    for (auto it = document.begin(); it != document.end(); ++it) {
        if (!it->is_object()) continue;
        const String name = keyText(it.key());
        if (!prefix.isEmpty() && !name.startsWith(prefix))
            return kndError(String::format("node type '%s' must have prefix '%s' in %s", name.buf(), prefix.buf(),
                                           reading.libPath.buf()));
        if (existingNames.count(it.key())) {
            interfaces::INode* earlier = scene->findDef(name);
            const String where = earlier ? earlier->libPath() : String("unknown");
            return kndError(String::format("duplicate definition of type '%s' in %s, already defined in %s",
                                           name.buf(), reading.libPath.buf(), where.buf()));
        }
        list.addType(name);
        known.insert(it.key());
    }
    for (const String& name : existing)
        if (interfaces::INode* def = scene->findDef(name)) {
            for (const String& base : def->bases()) list.addBase(name, base);
        }

    for (auto it = document.begin(); it != document.end(); ++it) {
        if (!it->is_object()) continue;
        const String name = keyText(it.key());
        // Without "bases" a type derives from the root type; the root type itself from nothing.
        static const Json none = Json::array();
        static const Json root = Json::array({"node"});
        const Json* bases = member(*it, "bases");
        if (!bases) bases = name == "node" ? &none : &root;
        if (!bases->is_array())
            return kndError(String::format("expected array for bases element, found %s", kindName(*bases).buf()));
        for (const Json& element : *bases) {
            if (!element.is_string())
                return kndError(
                    String::format("expected string for bases child-element, found %s", kindName(element).buf()));
            const String base = knd::text(element);
            if (base.isEmpty()) continue;
            if (base == name) return kndError(String::format("type '%s' cannot have itself as a base", base.buf()));
            if (!known.count(element.get_ref<const std::string&>()))
                return kndError(String::format("unknown base node type '%s'", base.buf()));
            if (!list.addBase(name, base))
                return kndError(String::format("node base '%s' specified more than once", base.buf()));
        }
    }
    return parseNodeTypes(reading, list, document);
}

}  // namespace

bool readKnd(Scene* scene, String text, LibInfo* library) { return parseKnd(scene, std::move(text), library); }

bool parseKnd(Scene* scene, String text, LibInfo* library) {
    if (!scene) return kndError(String("input scene is null"));
    Reading reading;
    reading.scene = scene;
    reading.library = library;
    reading.libPath = library ? library->libPath() : String();
    reading.builtIn = library && reading.libPath == kBuiltInLibName;
    bool ok = false;
    try {
        ok = parseDocument(reading, text);
    } catch (const std::exception& e) {
        // Syntax errors and values of the wrong kind, in the JSON library's own words.
        ok = kndError(String(e.what()));
    } catch (...) {
        ok = kndError(String("unknown error"));
    }
    // A document that failed takes back the types it defined, so that no later document or node
    // finds a type filled only part of the way.
    if (!ok)
        for (auto it = reading.created.rbegin(); it != reading.created.rend(); ++it) scene->retireDef(*it);
    return ok;
}

}  // namespace zr::kesto_sdk::impl
