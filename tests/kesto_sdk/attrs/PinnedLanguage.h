#pragma once

// Pins the user's language for one test: LC_ALL is set (it wins over LC_MESSAGES and LANG) and
// restored afterwards.

#include "core/platform/Environment.h"
#include "core/values/String.h"

namespace zr::kesto_sdk::test {

class PinnedLanguage {
public:
    /// `locale` such as "de_DE.UTF-8".
    explicit PinnedLanguage(const char* locale) : m_previous(os::getEnv(String("LC_ALL"))) {
        os::setEnv(String("LC_ALL"), String(locale), true);
    }
    ~PinnedLanguage() {
        if (m_previous.isEmpty())
            os::unsetEnv(String("LC_ALL"));
        else
            os::setEnv(String("LC_ALL"), m_previous, true);
    }
    PinnedLanguage(const PinnedLanguage&) = delete;
    PinnedLanguage& operator=(const PinnedLanguage&) = delete;

private:
    String m_previous;
};

}  // namespace zr::kesto_sdk::test
