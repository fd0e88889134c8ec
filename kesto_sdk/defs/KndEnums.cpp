/*
 * Fills an input's description from the "enum" and "accepts" sections of a parsed definition.
 * parseEnum clears the enumeration items, makes new ones from a "values" array or from a function
 * named by a "values" string in a loaded library, and then gives them English labels and any
 * per-language labels and help. parseAccepts stores the list of accepted names. Each check that
 * fails reports through kndError and returns its result, leaving whatever was set before that
 * point.
 */
#include "kesto_sdk/defs/KndEnums.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/platform/DynamicLibrary.h"
#include "core/platform/OsError.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/attrs/AttrInfo.h"
#include "kesto_sdk/attrs/AttrValue.h"
#include "kesto_sdk/attrs/EnumItem.h"
#include "kesto_sdk/defs/KndMessages.h"
#include "kesto_sdk/defs/internal/KndJson.h"
#include "kesto_sdk/scene/CoreNodes.h"

namespace zr::kesto_sdk::impl {

using knd::Json;
using knd::kindName;

namespace {

// The items of a description are all made by addEnumItemImpl, so each is the library's own.
EnumItem* itemAt(AttrInfo& info, uint64_t index) { return static_cast<EnumItem*>(info.enumItem(index)); }

// Each item gets the integer, real and string values passed in; the three empty strings and "auto"
// are the same for every item.
void addItem(AttrInfo& info, int64_t intValue, double realValue, const String& strValue) {
    info.addEnumItemImpl(intValue, realValue, strValue, String(), String(), String("auto"));
}

// One element of "values" at position `index` as an item; false for a kind that is no value.
bool addValueItem(AttrInfo& info, uint64_t index, const Json& element) {
    // A string element takes its position as both its integer and its real value, so ["low",
    // "high"] gives the items 0 and 1.
    if (element.is_string()) {
        addItem(info, int64_t(index), double(index), knd::text(element));
    } else if (element.is_number_unsigned()) {
        const uint64_t n = element.get<uint64_t>();
        // An unsigned value above INT64_MAX clamps only the integer value: 18446744073709551615
        // gets the integer 9223372036854775807, but its real and string keep the full number.
        const int64_t i = n > uint64_t(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                             : int64_t(n);
        addItem(info, i, double(n), String(n));
    } else if (element.is_number_integer()) {
        const int64_t n = element.get<int64_t>();
        addItem(info, n, double(n), String(n));
    } else if (element.is_number_float()) {
        // Enumeration reals are single precision: 0.1 is the float nearest to it. A real past the
        // float range stays as written.
        double x = element.get<double>();
        // Rounding through float would turn a value past FLT_MAX into infinity, so such values
        // skip it. The string is then made from the rounded value.
        if (std::fabs(x) <= double(FLT_MAX)) x = double(float(x));
        addItem(info, truncToInt64(x), x, String(x));
    } else {
        return false;
    }
    return true;
}

// Calls the list `fn` of a list value: an array's elements, an object's member values in key
// order, nothing for null and any other value once. Stops at the first false.
template <class F>
bool forEachElement(const Json& list, F fn) {
    // A null list counts as empty and as success, so a language given as null sets no texts.
    if (list.is_null()) return true;
    // A lone scalar counts as element 0, so "en": "Low" labels only the first item.
    if (!list.is_array() && !list.is_object()) return fn(uint64_t(0), list);
    uint64_t j = 0;
    for (const Json& element : list)
        if (!fn(j++, element)) return false;
    return true;
}

// Applies the "labels" or "help" object: each language's list, matched to the items by
// position.
bool applyTexts(AttrInfo& info, const String& path, const Json& texts, bool labels) {
    const char* section = labels ? "labels" : "help";
    for (auto language = texts.begin(); language != texts.end(); ++language) {
        const String lang(language.key().c_str(), language.key().size());
        const bool ok = forEachElement(language.value(), [&](uint64_t j, const Json& element) {
            if (!element.is_string())
                return kndError(String::format("expected string at %s.enum.%s[%s], found %s", path.buf(), section,
                                               String(j).buf(), kindName(element).buf()));
            // Texts beyond the item count are an error. Fewer texts than items leave the later
            // items without that language.
            if (j >= info.enumItemCount())
                return kndError(String::format(labels ? "too many labels for language '%s' in enum %s"
                                                      : "too many help items for language '%s' in enum %s",
                                               lang.buf(), path.buf()));
            EnumItem* item = itemAt(info, j);
            (labels ? item->labelMap() : item->helpMap()).set(lang, knd::text(element));
            return true;
        });
        if (!ok) return false;
    }
    return true;
}

// The values from the library function `name`; false when the module has no such function
// (or the name is no enumeration function name), with the failure text in `error`.
bool valuesFromFunction(AttrInfo& info, const String& name, HINSTANCE__* module, const String& path,
                        bool& failed, String& error) {
    failed = false;
    // The suffix is checked before the symbol lookup, so a name that lacks it never reaches the
    // library.
    if (!name.endsWith(kEnumValuesSuffix)) {
        error = String::format("an enumeration function name ends with '%s'", kEnumValuesSuffix);
        return false;
    }
    auto proc = reinterpret_cast<EnumValuesProc>(os::dlSym(name, module));
    if (!proc) {
        error = os::currentErrorMessage();
        return false;
    }
    StringVector values;
    // A throwing function sets `failed`, which makes parseEnum stop instead of falling back to
    // using the name as the one value.
    try {
        proc(values);
    } catch (...) {
        failed = true;
        return kndError(String::format("enumeration function '%s' failed for %s.enum.values", name.buf(), path.buf()));
    }
    for (uint64_t i = 0; i < values.size(); ++i) addItem(info, int64_t(i), double(i), values[i]);
    return true;
}

}  // namespace

bool hasMember(const Json& json, const char* key) {
    // A member set to null counts as absent, so "labels": null behaves as if there were no labels.
    if (!json.is_object()) return false;
    const auto member = json.find(key);
    return member != json.end() && !member->is_null();
}

bool parseEnum(interfaces::IInput* input, const Json& json, HINSTANCE__* module) {
    if (!input) return kndError("input null at parseEnum");
    const String path = input->path();
    if (!json.is_object())
        return kndError(String::format("expected object at %s.enum, found %s", path.buf(), kindName(json).buf()));
    if (!hasMember(json, "values"))
        return kndError(String::format("missing expected 'values' array at %s.enum", path.buf()));
    AttrInfo* info = knd::attrInfoOf(input);
    if (!info) return kndError(String::format("inputInfo is null for '%s'", path.buf()));

    // The items are cleared first, so a second parse replaces the earlier list instead of adding
    // to it.
    info->clearEnumItems();
    const Json& values = *json.find("values");
    if (values.is_string()) {
        const String name = knd::text(values);
        if (module) {
            bool failed = false;
            String error;
            // When the function supplies the values, parseEnum returns here, and the labels and
            // help in `json` are not applied to those items.
            if (valuesFromFunction(*info, name, module, path, failed, error)) return true;
            // Only a throwing function ends the parse. A missing function falls through to using
            // the name itself as the one value.
            if (failed) return false;
            // Only a library that links the core node implementations is expected to have it.
            if (coreNodesLinked())
                kndWarning(String::format("no '%s' function found in the nodelib, cannot define %s.enum.values [err: %s]",
                                          name.buf(), path.buf(), error.buf()));
        } else {
            kndWarning(String::format("no nodelib module found, cannot use '%s' to define %s.enum.values", name.buf(),
                                      path.buf()));
        }
        // The name stands in as the one value.
        addItem(*info, 0, 0.0, name);
    } else if (!values.is_array()) {
        return kndError(
            String::format("expected array at %s.enum.values, found %s", path.buf(), kindName(values).buf()));
    } else {
        uint64_t index = 0;
        for (const Json& element : values) {
            // `index` counts every element, and items added before a bad element stay in the
            // description.
            if (!addValueItem(*info, index++, element))
                return kndError(String::format("expected string or number at %s.enum.values, found %s", path.buf(),
                                               kindName(element).buf()));
        }
    }

    const String en("en");
    const uint64_t count = info->enumItemCount();
    if (!hasMember(json, "labels")) {
        // Without "labels", each item's English label is its string value title-cased.
        for (uint64_t i = 0; i < count; ++i) {
            EnumItem* item = itemAt(*info, i);
            item->labelMap().set(en, item->strValue().titleCased(true));
        }
    } else {
        const Json& labels = *json.find("labels");
        if (!labels.is_object())
            return kndError(
                String::format("expected object at %s.enum.labels, found %s", path.buf(), kindName(labels).buf()));
        // When "labels" has no "en" list, English labels are filled from the values first, and
        // only for items that lack one. The other languages are then applied on top.
        if (labels.find("en") == labels.end()) {
            for (uint64_t i = 0; i < count; ++i) {
                EnumItem* item = itemAt(*info, i);
                if (!item->labelMap().contains(en)) item->labelMap().set(en, item->strValue().titleCased(true));
            }
        }
        // Texts go to items by position, so the Nth string of each language labels the Nth item.
        if (!applyTexts(*info, path, labels, true)) return false;
    }

    if (hasMember(json, "help")) {
        const Json& help = *json.find("help");
        if (!help.is_object())
            return kndError(
                String::format("expected object at %s.enum.help, found %s", path.buf(), kindName(help).buf()));
        if (!applyTexts(*info, path, help, false)) return false;
    }
    return true;
}

bool parseAccepts(interfaces::IInput* input, const Json& json) {
    if (!input) return kndError("input null at parseAccepts");
    const String path = input->path();
    if (!json.is_array())
        return kndError(String::format("expected array at %s.accepts, found %s", path.buf(), kindName(json).buf()));
    AttrInfo* info = knd::attrInfoOf(input);
    if (!info) return kndError(String::format("inputInfo is null for '%s'", path.buf()));

    StringVector accepted;
    uint64_t index = 0;
    for (const Json& element : json) {
        if (!element.is_string()) {
            // The names read before the bad element are stored, so a failed parse still leaves a
            // partial accepted list.
            info->setAccepted(accepted);  // the names before the bad one stay
            return kndError(String::format("expected string at %s.accepts[%s], found %s", path.buf(),
                                           String(index).buf(), kindName(element).buf()));
        }
        accepted.push_back(knd::text(element));
        ++index;
    }
    // The accepted list is replaced as a whole; an empty array stores an empty list.
    info->setAccepted(accepted);
    return true;
}

}  // namespace zr::kesto_sdk::impl
