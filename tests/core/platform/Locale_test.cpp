/*
 * Checks how zr::os::currentLocale derives a language code from LC_ALL, LC_MESSAGES and LANG, and
 * how localizedItem picks an entry from a language-keyed map. Each table row gets its own
 * ScopedEnv, and pin fixes all three variables through it, so the test runner's own locale
 * settings cannot decide a row.
 */
#include "core/platform/Locale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform/ScopedEnv.h"

namespace {

using zr::String;
using Map = zr::ds::HashMap<String, String>;

// LC_ALL, LC_MESSAGES, LANG; null leaves the variable unset.
struct LocaleVars {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
};

// Unsets a null variable rather than skipping it, so a LANG left in the host environment cannot
// change the rows that expect the default "en".
void pin(zr::test::ScopedEnv& env, const LocaleVars& vars) {
    const std::pair<const char*, const char*> all[] = {
        {"LC_ALL", vars.lcAll}, {"LC_MESSAGES", vars.lcMessages}, {"LANG", vars.lang}};
    for (const auto& [name, value] : all) {
        if (value)
            env.set(name, value);
        else
            env.unset(name);
    }
}

// The rows show the lookup. The first non-empty variable of LC_ALL, LC_MESSAGES and LANG wins, so
// an empty LC_ALL falls through to "fr_FR.UTF-8". "C", "C.UTF-8" and "POSIX" give "en" even when
// LANG names another language. The code ends at '_' or '@' and is lowercased, so "DE_de" gives
// "de". An empty code such as "_x" gives "en".
TEST(Locale, CurrentLocaleFromTheEnvironment) {
    struct Row {
        LocaleVars vars;
        const char* expected;
    } table[] = {
        {{nullptr, nullptr, nullptr}, "en"},
        {{"de_DE.UTF-8", "fr_FR", "it_IT"}, "de"},
        {{"", "fr_FR.UTF-8", "it_IT"}, "fr"},
        {{nullptr, nullptr, "pt_BR"}, "pt"},
        {{nullptr, nullptr, "C"}, "en"},
        {{"C.UTF-8", nullptr, "de_DE"}, "en"},
        {{"POSIX", nullptr, nullptr}, "en"},
        {{nullptr, nullptr, "sr@latin"}, "sr"},
        {{nullptr, nullptr, "DE_de"}, "de"},
        {{nullptr, nullptr, "_x"}, "en"},
    };
    for (const Row& row : table) {
        zr::test::ScopedEnv env;
        pin(env, row.vars);
        EXPECT_STREQ(zr::os::currentLocale().buf(), row.expected)
            << (row.vars.lcAll ? row.vars.lcAll : "-") << " " << (row.vars.lcMessages ? row.vars.lcMessages : "-")
            << " " << (row.vars.lang ? row.vars.lang : "-");
    }
}

TEST(Locale, LocalizedItemFallsBack) {
    const Map onlyDe{{"de", "Hallo"}};
    const Map enAndDe{{"en", "Hello"}, {"de", "Hallo"}};
    const Map three{{"en", "Hello"}, {"de", "Hallo"}, {"fr", "Salut"}};
    struct Row {
        const Map* items;
        const char* language;
        const char* lang;  // LANG, with LC_ALL and LC_MESSAGES unset
        const char* expected;
    } table[] = {
        {&three, "fr", "C", "Salut"},          // the language asked for
        {&enAndDe, "fr", "de_DE.UTF-8", "Hallo"},  // then the user's language
        {&enAndDe, "fr", "C", "Hello"},        // then English
        {&onlyDe, "fr", "C", ""},              // then nothing
        {&onlyDe, "", "C", ""},
        {&three, "FR", "C", "Hello"},          // keys match exactly
    };
    for (const Row& row : table) {
        zr::test::ScopedEnv env;
        pin(env, {nullptr, nullptr, row.lang});
        EXPECT_STREQ(zr::os::localizedItem(*row.items, row.language).buf(), row.expected)
            << row.language << " under LANG=" << row.lang;
    }
    // An empty map gives an empty string, even when "en" is asked for and no variable is set.
    zr::test::ScopedEnv env;
    pin(env, {nullptr, nullptr, nullptr});
    EXPECT_STREQ(zr::os::localizedItem(Map(), "en").buf(), "");
}

}  // namespace
