#pragma once

// What the section readers of node definitions share: JSON values as library texts, the kind
// words quoted in messages, and the attribute descriptions of the inputs and outputs they fill.

#include <nlohmann/json.hpp>

#include <string>

#include "core/values/String.h"
#include "kesto_sdk/api/Attr.h"
#include "kesto_sdk/attrs/AttrInfo.h"

namespace zr::kesto_sdk::impl::knd {

using Json = nlohmann::json;

/// The text of a JSON string (up to a NUL it may hold).
inline String text(const Json& value) {
    const std::string& s = value.get_ref<const std::string&>();
    return String(s.c_str(), s.size());
}

/// The JSON library's word for the kind of `value`: "null", "object", "array", "string",
/// "boolean", "number" or "discarded".
inline String kindName(const Json& value) { return String(value.type_name()); }

/// The member `key` of an object that is present and not null; null otherwise (or for a
/// value that is no object).
inline const Json* member(const Json& object, const std::string& key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

/// The library's description behind `attr`, or null when it has none (or a foreign one).
inline AttrInfo* attrInfoOf(const interfaces::IAttr* attr) {
    return attr ? dynamic_cast<AttrInfo*>(attr->attrInfo()) : nullptr;
}

/// Gives `attr` a new description `info` (count 0); the description lives only as long as
/// something holds it, so it is released here when `attr` does not take it.
inline void attachNewInfo(interfaces::IAttr* attr, AttrInfo* info) {
    info->incRef();
    attr->setAttrInfo(info);
    info->decRef();
}

/// Without an English label, an input or output is labelled with its name in title case.
inline void defaultEnglishLabel(AttrInfo& info, const String& name) {
    const String en("en");
    if (!info.labelMap().contains(en)) info.labelMap().set(en, name.titleCased(true));
}

/// What applyTextKey did with a key.
enum class KeyResult { NotMine, Applied, Failed };

/// Applies the keys that inputs and outputs share: "units", "label" and "help"; `path` names
/// the attribute in messages. Failed after an error (logged); NotMine for any other key.
KeyResult applyTextKey(AttrInfo& info, const String& path, const std::string& key, const Json& value);

/// Reads `json` ("value") as a new default of `info`, a value of its default's type; types
/// without a JSON form keep their default. False after an error (logged, the last line
/// "failed to parse value for '<path>'").
bool readDefault(AttrInfo& info, const String& path, const Json& json);

}  // namespace zr::kesto_sdk::impl::knd
