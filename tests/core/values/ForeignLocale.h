#pragma once

#include <clocale>
#include <locale>
#include <string>

namespace kesto_test {

// A numpunct that writes ',' for the decimal point and groups thousands with '.'.
struct CommaNumpunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// Installs a host locale that uses ',' for decimals, as a German desktop would: the global
// C++ locale gets a ',' numpunct, and the C locale becomes de_DE (or another ','-decimal
// locale) when one is installed. Restores both on destruction.
class ForeignLocale {
public:
    ForeignLocale() : m_previousCpp(std::locale()) {
        const char* previous = std::setlocale(LC_ALL, nullptr);
        m_previousC = previous ? previous : "C";
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "nl_NL.UTF-8"}) {
            if (std::setlocale(LC_ALL, name) && *std::localeconv()->decimal_point == ',') {
                m_cName = std::setlocale(LC_ALL, nullptr);
                break;
            }
            std::setlocale(LC_ALL, m_previousC.c_str());
        }
        std::locale::global(std::locale(std::locale::classic(), new CommaNumpunct));
    }
    ~ForeignLocale() {
        std::locale::global(m_previousCpp);
        std::setlocale(LC_ALL, m_previousC.c_str());
    }

    /// The C locale switched to, or empty when no ','-decimal locale is installed.
    const std::string& cLocaleName() const { return m_cName; }

    /// True while both the C and the C++ global locale are still the foreign ones.
    bool stillInForce() const {
        bool cpp = std::use_facet<std::numpunct<char>>(std::locale()).decimal_point() == ',';
        if (m_cName.empty()) return cpp;
        const char* now = std::setlocale(LC_ALL, nullptr);
        return cpp && now && m_cName == now && *std::localeconv()->decimal_point == ',';
    }

private:
    std::locale m_previousCpp;
    std::string m_previousC;
    std::string m_cName;
};

}  // namespace kesto_test
