#include "core/platform/Locale.h"

#include "core/platform/Environment.h"

namespace zr::os {

String currentLocale() {
    // The same order the C library consults for message texts; an empty value counts as unset.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        String value = getEnv(name);
        if (value.isEmpty()) continue;
        // "de_DE.UTF-8@euro" -> "de"
        uint64_t end = 0;
        while (end < value.len() && String::isLetter(value[end])) ++end;
        String language = value.left(end).toLower(true);
        if (language.isEmpty() || language == "c" || language == "posix") return String("en");
        return language;
    }
    return String("en");
}

String localizedItem(const ds::HashMap<String, String>& items, String language) {
    for (const String& key : {language, currentLocale(), String("en")})
        if (const auto* entry = items.findEntry(key)) return entry->value;
    return String();
}

}  // namespace zr::os
