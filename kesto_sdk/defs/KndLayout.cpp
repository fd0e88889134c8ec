/*
 * Builds a tree of Layout items under a given parent from a node type's "layout" array, matching
 * each string to an input of the current context or to an input path of the definition.
 * parseLayout puts the definition, the document and the allowed bases into a Walk. readArray,
 * readItem, readObjectGroup and readHeaderGroup then recurse through the nested arrays, and every
 * nested read passes through readNested, so the Walk's depth stays within kMaxLayoutDepth while
 * its item count is checked against kMaxLayoutItems. findHeader and findObjectGroup look up
 * references to a base type's header or object group in the document. The Walk's active list, kept
 * by ActiveRef, refuses a reference met again inside its own expansion.
 */
#include "kesto_sdk/defs/KndLayout.h"

#include <string>
#include <vector>

#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/defs/KndMessages.h"
#include "kesto_sdk/defs/internal/KndJson.h"
#include "kesto_sdk/nodes/Node.h"

namespace zr::kesto_sdk::impl {

namespace {

using knd::Json;
using knd::kindName;
using knd::member;

// The inputs whose names a layout array refers to: the definition's, or an object input's members.
struct Context {
    // The public entry points set only one of node and input; when both are set, find and name use
    // node.
    Node* node = nullptr;
    Input* input = nullptr;

    String name() const { return contextName(node, input); }
    // Looked up without creating anything: a layout never adds inputs to its type.
    Input* find(const String& name) const {
        if (node) return node->findInputNamed(name);
        return input ? input->findChild(name) : nullptr;
    }
};

// What one layout read carries through its nested arrays.
struct Walk {
    Node* definition;
    // Held by reference: a Walk lives only inside parseWith, while the caller's document and bases
    // are alive.
    const Json& document;
    const StringVector& bases;
    // Nesting of the array being read below the top-level one; readNested raises it only for the
    // time of one nested read.
    int depth = 0;
    // Items read so far in the whole walk, nested and referenced ones included; it is never
    // lowered.
    int items = 0;
    // References being expanded ("kind:base:name"); one met again is a cycle between bases.
    std::vector<std::string> active;
};

// One reference expanded for the duration of a scope.
class ActiveRef {
public:
    // The key is pushed on construction and popped on destruction, so any failing return inside
    // the guarded read still leaves the list as it was.
    ActiveRef(Walk& walk, std::string key) : m_walk(walk) { m_walk.active.push_back(std::move(key)); }
    ~ActiveRef() { m_walk.active.pop_back(); }
    // A copy would pop the same key a second time.
    ActiveRef(const ActiveRef&) = delete;
    ActiveRef& operator=(const ActiveRef&) = delete;

private:
    Walk& m_walk;
};

// Linear scan; the list grows by one per guarded nested read, so readNested's depth limit keeps it
// short.
bool isActive(const Walk& walk, const std::string& key) {
    for (const std::string& k : walk.active)
        if (k == key) return true;
    return false;
}

// Example: kind 'h', base "Blur" and name "Main" give "h:Blur:Main". The kind keeps a header and
// an object group of the same name apart.
std::string refKey(char kind, const String& base, const String& name) {
    std::string key(1, kind);
    key += ':';
    key.append(base.buf(), base.len());
    key += ':';
    key.append(name.buf(), name.len());
    return key;
}


// A shared null value lets memberOrNull return a reference for a missing member; the
// function-local static is built once, on first use.
const Json& nullJson() {
    static const Json none;
    return none;
}

const Json& memberOrNull(const Json& value, const char* key) {
    const Json* found = member(value, key);
    return found ? *found : nullJson();
}

// The "layout" of the document's type `base`; null when it has none.
const Json* baseLayoutOf(const Json& document, const String& base) {
    // The base is a top-level member of the document, and its "layout" member is returned whatever
    // its kind; the callers check that it is an array.
    const Json* type = member(document, base.buf());
    return type ? member(*type, "layout") : nullptr;
}

// The input that a layout string names: an input of the context, else an input path of the
// definition. The path is resolved without growing arrays: a layout only points at inputs.
Input* layoutInput(const Walk& walk, const Context& context, const String& text) {
    // Context names come first, so a context input shadows a definition path with the same text.
    if (Input* input = context.find(text)) return input;
    Node* def = walk.definition;
    String path = text;
    const int dot = path.find('.');
    const String head = dot < 0 ? path : path.left(static_cast<uint64_t>(dot));
    // The type name, or one of its bases, stands for the definition itself.
    if (dot >= 0 && (head == def->type() || def->bases().contains(head, true)))
        path = def->name() + path.substring(head.len());
    // A path with no dot, or whose head names neither the type nor a base, is looked up unchanged.
    // Example: for type "Blur", "Blur.radius" becomes the definition's name followed by ".radius".
    return static_cast<Input*>(def->findInput(path));
}

// The layout array of the object group of `name` at the top level of `baseLayout`.
bool findObjectGroup(const String& base, const String& name, const Json& baseLayout, const String& context,
                     const Json*& nested) {
    // Only the top level is searched; unlike findHeader, the nested layouts of items are not
    // entered.
    if (!baseLayout.is_array())
        return kndError(String::format("expected 'layout' to be array, found %s in '%s' object '%s', referenced from '%s'",
                                       kindName(baseLayout).buf(), base.buf(), name.buf(), context.buf()));
    for (const Json& item : baseLayout) {
        // Strings are passed over. Every object item before the match must carry "object" and an
        // array "layout", so a header item met first ends the search with an error.
        if (!item.is_object()) continue;
        const Json* object = member(item, "object");
        if (!object)
            return kndError(String::format(
                "missing 'object' or 'header' element in layout for '%s' header '%s', referenced from '%s'",
                base.buf(), name.buf(), context.buf()));
        const Json* layout = member(item, "layout");
        if (!layout)
            return kndError(String::format("missing 'layout' for '%s' header '%s', referenced from '%s'", base.buf(),
                                           name.buf(), context.buf()));
        if (!layout->is_array())
            return kndError(
                String::format("expected 'layout' to be array, found %s in '%s' header '%s', referenced from '%s'",
                               kindName(*layout).buf(), base.buf(), name.buf(), context.buf()));
        // Items whose "object" is no string are passed over; the first item with a matching name
        // wins.
        if (object->is_string() && knd::text(*object) == name) {
            nested = layout;
            return true;
        }
    }
    return false;
}

// The layout array of the header titled `title` in `baseLayout`, searched depth first; the found
// array stays in the document (it may hold deep values under keys no one reads).
bool findHeader(const String& base, const String& title, const Json& baseLayout, const String& context,
                LayoutLabels& labels, bool& expand, const Json*& nested, int depth) {
    // In the recursive call, an item without "layout" arrives here as null. It is reported, and
    // the caller's loop goes on to the next item.
    if (!baseLayout.is_array())
        return kndError(String::format("expected 'layout' to be array, found %s in '%s' header '%s', referenced from '%s'",
                                       kindName(baseLayout).buf(), base.buf(), title.buf(), context.buf()));
    // Deeper than any layout that could be read: the header cannot be used from there.
    if (depth >= kMaxLayoutDepth) return false;
    // Depth first in document order: an item's own header is tested before its nested layout, and
    // that layout before the next sibling.
    for (const Json& item : baseLayout) {
        if (!item.is_object()) continue;
        if (!member(item, "object") && !member(item, "header"))
            return kndError(String::format(
                "missing 'object' or 'header' element in layout for '%s' header '%s', referenced from '%s'",
                base.buf(), title.buf(), context.buf()));
        // Every visited item with a boolean "expand" overwrites `expand`. On success it holds the
        // value of the last such item, which is the match only when the match carries one.
        if (const Json* flag = member(item, "expand"); flag && flag->is_boolean()) expand = flag->get<bool>();
        // labels is rewritten by each header object that is read. An item with only "object" hands
        // a null value to parseLayoutHeader, which reports it, and the search goes on.
        if (parseLayoutHeader(memberOrNull(item, "header"), context, labels)) {
            const auto* en = labels.findEntry(String("en"));
            // Matching is by English title, which parseLayoutHeader copies from the entry at
            // labels.begin() when "en" is absent.
            if (en && en->value == title) {
                const Json* layout = member(item, "layout");
                if (!layout)
                    return kndError(String::format("missing 'layout' for '%s' header '%s', referenced from '%s'",
                                                   base.buf(), title.buf(), context.buf()));
                if (!layout->is_array())
                    return kndError(String::format(
                        "expected 'layout' to be array, found %s in '%s' header '%s', referenced from '%s'",
                        kindName(*layout).buf(), base.buf(), title.buf(), context.buf()));
                nested = layout;
                return true;
            }
        }
        if (findHeader(base, title, memberOrNull(item, "layout"), context, labels, expand, nested, depth + 1))
            return true;
    }
    return false;
}

bool readArray(Walk& walk, const Context& context, Layout* parent, const Json& layout);

// The check comes before the increment, so arrays nest at most kMaxLayoutDepth levels below the
// top one. The decrement runs even when the read fails.
bool readNested(Walk& walk, const Context& context, Layout* parent, const Json& layout) {
    if (walk.depth >= kMaxLayoutDepth)
        return kndError(String::format("layout nested more than %d levels deep at '%s'", kMaxLayoutDepth,
                                       context.name().buf()));
    ++walk.depth;
    const bool ok = readArray(walk, context, parent, layout);
    --walk.depth;
    return ok;
}

// Two forms. An inline "layout" array lays out the members of the named input here. Otherwise a
// "base" string names a base type, and that type's top-level object group of the same name is laid
// out on this context's input.
bool readObjectGroup(Walk& walk, const Context& context, Layout* parent, const Json& item, bool expand) {
    const String where = context.name();
    const Json& object = memberOrNull(item, "object");
    if (!object.is_string())
        return kndError(String::format("expected string at '%s', found %s", where.buf(), kindName(object).buf()));
    const String name = knd::text(object);
    const Json& nested = memberOrNull(item, "layout");

    if (nested.is_array()) {
        // The name is looked up in the context only, not as a definition path as plain strings
        // are.
        Input* input = context.find(name);
        if (!input)
            return kndError(
                String::format("could not find attribute '%s' for layout in '%s'", name.buf(), where.buf()));
        Layout* group = Layout::createForInput(parent, input);
        if (!group)
            return kndError(String::format("failed to add layout header '%s' in '%s'", name.buf(), where.buf()));
        group->setExpand(expand);
        // The members of an object array are laid out on its first element.
        if (input->isObjectArray()) {
            input = input->child(0);
            if (!input) return false;
        }
        // Inside the group, names resolve against the members of the object input.
        if (!readNested(walk, Context{nullptr, input}, group, nested))
            return kndError(String::format("failed to parse 'object' layout at '%s'", where.buf()));
        return true;
    }

    const Json& baseValue = memberOrNull(item, "base");
    if (!baseValue.is_string()) {
        // The "layout" value is shown when present but no array; otherwise the "base" value is
        // shown.
        const Json& shown = nested.is_null() ? baseValue : nested;
        return kndError(String::format("expected array 'layout' or string 'base' at '%s', found %s", where.buf(),
                                       kindName(shown).buf()));
    }
    const String base = knd::text(baseValue);
    // Only names listed in walk.bases may be referenced.
    if (walk.bases.find(base) < 0)
        return kndError(String::format(
            "attempting to reference layout object for '%s' from '%s', but that is not a base node", base.buf(),
            where.buf()));
    Input* input = context.find(name);
    if (!input)
        return kndError(String::format("could not find attribute '%s' for layout in '%s'", name.buf(), where.buf()));
    const Json* baseLayout = baseLayoutOf(walk.document, base);
    if (!baseLayout)
        return kndError(String::format("cannot reference layout object '%s' for '%s' from '%s', as it has no layout",
                                       name.buf(), base.buf(), where.buf()));
    const std::string key = refKey('o', base, name);
    const Json* resolved = nullptr;
    // A reference met again while it is being expanded would expand forever.
    if (isActive(walk, key) || !findObjectGroup(base, name, *baseLayout, where, resolved))
        return kndError(String::format("failed to find layout object reference '%s' for '%s' in '%s'", name.buf(),
                                       base.buf(), where.buf()));
    // The group is made before the guard, so the key is active only while the base's array is
    // read. Names in that array resolve against this context's input.
    Layout* group = Layout::createForInput(parent, input);
    if (!group) return kndError(String::format("failed to add object '%s' in '%s'", name.buf(), where.buf()));
    group->setExpand(expand);
    ActiveRef guard(walk, key);
    if (!readNested(walk, Context{nullptr, input}, group, *resolved))
        return kndError(String::format("failed to parse base layout at '%s'", where.buf()));
    return true;
}

// A string "header" refers to a base type's header by its English title and brings that header's
// titles, expand flag and layout array. An object "header" is read here with the item's own
// "layout". Either way the nested items resolve against this item's context, so a referenced base
// header lays out the current type's inputs.
bool readHeaderGroup(Walk& walk, const Context& context, Layout* parent, const Json& item, bool expand) {
    const String where = context.name();
    const Json& header = memberOrNull(item, "header");
    LayoutLabels labels;
    // Points into the document. A reference replaces it with the base's array, which lives as long
    // as the document.
    const Json* nested = &memberOrNull(item, "layout");
    // Stays empty for an inline header, so no guard is pushed for one.
    std::string key;

    if (header.is_string()) {
        const String title = knd::text(header);
        const Json& baseValue = memberOrNull(item, "base");
        if (!baseValue.is_string())
            return kndError(String::format("expected string 'base' at layout header reference '%s', found '%s'",
                                           where.buf(), kindName(baseValue).buf()));
        const String base = knd::text(baseValue);
        if (walk.bases.find(base) < 0)
            return kndError(String::format(
                "attempting to reference layout header for '%s' from '%s', but that is not a base node", base.buf(),
                where.buf()));
        const Json* baseLayout = baseLayoutOf(walk.document, base);
        if (!baseLayout)
            return kndError(String::format(
                "cannot reference layout header '%s' for '%s' from '%s', as it has no layout", title.buf(),
                base.buf(), where.buf()));
        key = refKey('h', base, title);
        if (isActive(walk, key) || !findHeader(base, title, *baseLayout, where, labels, expand, nested, 0))
            return kndError(String::format("failed to find layout header reference '%s' for '%s' in '%s'",
                                           title.buf(), base.buf(), where.buf()));
    } else if (header.is_object()) {
        if (!parseLayoutHeader(header, where, labels))
            return kndError(String::format("failed to parse layout header at '%s'", where.buf()));
    } else {
        return kndError(
            String::format("expected object or string at '%s', found %s", where.buf(), kindName(header).buf()));
    }

    // Both branches above leave an "en" entry in labels when they succeed.
    const auto* en = labels.findEntry(String("en"));
    const String title = en ? en->value : String();
    Layout* group = Layout::createItem(parent, title, labels);
    if (!group) return kndError(String::format("failed to add header '%s' in '%s'", title.buf(), where.buf()));
    group->setExpand(expand);
    // Two calls, because a guard object cannot be made conditionally within one scope; only
    // references get one.
    if (key.empty()) {
        if (!readNested(walk, context, group, *nested))
            return kndError(String::format("failed to parse layout at '%s'", where.buf()));
        return true;
    }
    ActiveRef guard(walk, key);
    if (!readNested(walk, context, group, *nested))
        return kndError(String::format("failed to parse layout at '%s'", where.buf()));
    return true;
}

// The count rises before the item is examined, so separators, failing items and groups all count,
// and a group counts once in addition to its members.
bool readItem(Walk& walk, const Context& context, Layout* parent, const Json& item) {
    const String where = context.name();
    if (++walk.items > kMaxLayoutItems)
        return kndError(String::format("layout of '%s' has more than %d items", walk.definition->type().buf(),
                                       kMaxLayoutItems));
    if (item.is_string()) {
        const String text = knd::text(item);
        // Any string that begins with '-' is a separator, whatever follows.
        if (text.startsWith(String("-"))) {
            Layout::createEmpty(parent);
            return true;
        }
        Input* input = layoutInput(walk, context, text);
        if (!input)
            return kndError(
                String::format("could not find attribute '%s' for layout in '%s'", text.buf(), where.buf()));
        if (!Layout::createForInput(parent, input))
            return kndError(String::format("failed to add input '%s' in '%s'", text.buf(), where.buf()));
        return true;
    }
    if (!item.is_object())
        return kndError(String::format("expected 'layout' item to be string or object in '%s', found %s", where.buf(),
                                       kindName(item).buf()));
    const bool hasObject = member(item, "object") != nullptr;
    // An item carrying both keys is read as an object group.
    if (!hasObject && !member(item, "header"))
        return kndError(String::format("missing 'object' or 'header' element in layout for '%s'", where.buf()));
    // Defaults to true; a non-boolean "expand" is ignored. A header reference may still overwrite
    // it during findHeader.
    bool expand = true;
    if (const Json* flag = member(item, "expand"); flag && flag->is_boolean()) expand = flag->get<bool>();
    return hasObject ? readObjectGroup(walk, context, parent, item, expand)
                     : readHeaderGroup(walk, context, parent, item, expand);
}

// Stops at the first failing item; items already made stay under parent.
bool readArray(Walk& walk, const Context& context, Layout* parent, const Json& layout) {
    if (!layout.is_array())
        return kndError(String::format("expected 'layout' to be array, found %s in '%s'", kindName(layout).buf(),
                                       context.name().buf()));
    for (const Json& item : layout)
        if (!readItem(walk, context, parent, item)) return false;
    return true;
}

bool parseWith(interfaces::INode* definition, const Context& context, Layout* parent, const Json& layout,
               const Json& document, const StringVector& bases) {
    Node* def = Node::fromInterface(definition);
    // Fails before any item is made when the definition is no Node, parent is null, or the context
    // pointer came out null.
    if (!def || !parent || (!context.node && !context.input)) return kndError(String("layout without a node type"));
    Walk walk{def, document, bases, 0, 0, {}};
    return readArray(walk, context, parent, layout);
}

}  // namespace

String contextName(interfaces::INode* node, interfaces::IInput* input) {
    if (node) return node->name();
    if (input) return input->path();
    return String("(null)");
}

bool parseLayout(interfaces::INode* definition, interfaces::INode* context, Layout* parent, const Json& layout,
                 const Json& document, StringVector bases) {
    return parseWith(definition, Context{Node::fromInterface(context), nullptr}, parent, layout, document, bases);
}

bool parseLayout(interfaces::INode* definition, interfaces::IInput* context, Layout* parent, const Json& layout,
                 const Json& document, StringVector bases) {
    // dynamic_cast yields null for an IInput that is no Input, and parseWith then reports it.
    return parseWith(definition, Context{nullptr, dynamic_cast<Input*>(context)}, parent, layout, document, bases);
}

// A non-object or empty header fails before labels is touched, so labels keeps its old contents. A
// non-string value fails after the entries before it were set.
bool parseLayoutHeader(const Json& header, const String& context, LayoutLabels& labels) {
    if (!header.is_object())
        return kndError(String::format("expected 'header' to be an object at '%s', found %s", context.buf(),
                                       kindName(header).buf()));
    if (header.empty()) return kndError(String::format("'header' cannot be empty at '%s'", context.buf()));
    labels = LayoutLabels();
    for (auto it = header.begin(); it != header.end(); ++it) {
        if (!it->is_string())
            return kndError(String::format("expected string in header at '%s', found %s", context.buf(),
                                           kindName(*it).buf()));
        labels.set(String(it.key().c_str(), it.key().size()), knd::text(*it));
    }
    const String en("en");
    if (!labels.contains(en)) {
        // labels holds at least one entry because the header did; the title copied is the one at
        // labels.begin().
        const String first = labels.begin()->value;
        labels.set(en, first);
    }
    return true;
}

bool resolveLayoutHeaderRef(const String& base, const String& title, const Json& baseLayout, const String& context,
                            LayoutLabels& labels, bool& expand, Json& nested) {
    const Json* found = nullptr;
    if (!findHeader(base, title, baseLayout, context, labels, expand, found, 0)) return false;
    // The array is copied into nested, so the result does not depend on baseLayout staying alive;
    // on failure nested is left unchanged.
    nested = *found;
    return true;
}

bool resolveLayoutObjectRef(const String& base, const String& name, const Json& baseLayout, const String& context,
                            Json& nested) {
    const Json* found = nullptr;
    if (!findObjectGroup(base, name, baseLayout, context, found)) return false;
    nested = *found;
    return true;
}

}  // namespace zr::kesto_sdk::impl
