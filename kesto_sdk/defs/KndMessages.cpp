/*
 * Logs reader messages and looks up type words in the start-up word maps. typeWordOf combines the
 * lookups to sort a word into a plain attribute type, an array of an attribute type or a buffer of
 * an element type.
 */
#include "kesto_sdk/defs/KndMessages.h"

#include "core/platform/Log.h"
#include "kesto_sdk/defs/TypeWords.h"

namespace zr::kesto_sdk::impl {

bool kndError(const String& text) {
    logError("KND: %s.", text.buf());
    return false;
}

// The text is passed as an argument, not as the format, so a '%' in it is printed as written.
void kndWarning(const String& text) { logWarning("%s", text.buf()); }

bool isAttrTypeWord(const String& word) { return attrTypeByName().contains(word); }

bool isBufferElementWord(const String& word) { return vectorDataTypeByName().contains(word); }

bool isDataTypeWord(const String& word) {
    return isBufferElementWord(word) || scalarDataTypeByName().contains(word);
}

AttrType attrTypeOf(const String& word) {
    const auto* entry = attrTypeByName().findEntry(word);
    return entry ? static_cast<AttrType>(entry->value) : AttrType::Null;
}

DataType dataTypeOf(const String& word) {
    const auto* entry = vectorDataTypeByName().findEntry(word);
    // The vector map is tried before the scalar map.
    if (!entry) entry = scalarDataTypeByName().findEntry(word);
    return entry ? static_cast<DataType>(entry->value) : DataType::Null;
}

TypeWord typeWordOf(const String& word) {
    TypeWord out;
    if (!word.endsWith("[]")) {
        if (isAttrTypeWord(word)) out = {TypeWord::Plain, attrTypeOf(word), DataType::Null};
        return out;
    }
    const String element = word.toLast('[');
    // Example: "vec3f[]" gives "vec3f", a buffer element word, so Buffer; "real[]" gives Array.
    // Because the attribute map is tried first, a word found in both maps makes an Array.
    if (isAttrTypeWord(element))
        out = {TypeWord::Array, attrTypeOf(element), DataType::Null};
    else if (isDataTypeWord(element))
        out = {TypeWord::Buffer, AttrType::Buffer, dataTypeOf(element)};
    return out;
}

}  // namespace zr::kesto_sdk::impl
