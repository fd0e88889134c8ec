#include "core/platform/Locale.h"

#include <mutex>

#include "core/platform/Environment.h"

namespace zr::os {

namespace {

// The language as the environment gives it now.
String readLocale() {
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

// Labels ask for the language on every lookup: it is read again only after the environment
// changed. Never destroyed, so lookups made while the process ends still find it.
struct LocaleCache {
    std::mutex lock;
    uint64_t generation = ~uint64_t(0);
    String language;
};

LocaleCache& localeCache() {
    static LocaleCache* cache = new LocaleCache();
    return *cache;
}

}  // namespace

String currentLocale() {
    LocaleCache& cache = localeCache();
    const uint64_t generation = envGeneration();
    {
        std::lock_guard<std::mutex> guard(cache.lock);
        if (cache.generation == generation) return cache.language;
    }
    // Read outside the cache's lock: getEnv takes the environment's own.
    String language = readLocale();
    std::lock_guard<std::mutex> guard(cache.lock);
    if (envGeneration() == generation) {
        cache.generation = generation;
        cache.language = language;
    }
    return language;
}

String localizedItem(const ds::HashMap<String, String>& items, String language) {
    static const String* const none = new String();  // shared: most items have no texts
    // No text at all needs no language.
    if (items.empty()) return *none;
    if (const auto* entry = items.findEntry(language)) return entry->value;
    if (const auto* entry = items.findEntry(currentLocale())) return entry->value;
    static const String* english = new String("en");
    if (const auto* entry = items.findEntry(*english)) return entry->value;
    return *none;
}

}  // namespace zr::os
