#pragma once

// One choice of an enumerated attribute: made only by its description (AttrInfo), which holds one
// reference of every item it lists.

#include <cstdint>

#include "core/Api.h"
#include "core/values/HashMap.h"
#include "core/values/String.h"
#include "kesto_sdk/api/EnumItem.h"
#include "kesto_sdk/api/RefCounted.h"

namespace zr::kesto_sdk::impl {

/// The language a label or help text is stored under: "en" for the empty language and for
/// "auto" in any letter case, else `language` as it is.
ZR_API String storedLanguage(const String& language);

/// An enumeration item: its position in its description's list, its int, real and string values,
/// and its labels and help texts by language (one of each from the language it was added with;
/// the definition reader adds the others). Nothing changes its values after it is made.
class ZR_API EnumItem final : public Counted<interfaces::IEnumItem> {
public:
    /// A valid item at `index` whose label is `label`, or `strValue` when `label` is empty, and
    /// whose help is `help` when it is not empty; both under storedLanguage(`language`). The count
    /// starts at 0: the description takes the list's reference.
    EnumItem(int64_t index, int64_t intValue, double realValue, String strValue, const String& label,
             const String& help, const String& language);

    int64_t index() const override { return m_index; }
    bool isValid() const override { return m_index >= 0; }
    int64_t intValue() const override { return m_intValue; }
    double realValue() const override { return m_realValue; }
    String strValue() const override { return m_strValue; }
    /// The label for `language` (else the user's language, else "en", else empty), sentence-cased
    /// for display ("fileTexture" gives "File Texture").
    String label(String language) const override;
    /// The help text for `language` with the same fallback, unchanged.
    String help(String language) const override;

    /// The label and help texts under their language keys exactly as stored, for the
    /// definition reader.
    ds::HashMap<String, String>& labelMap() { return m_labels; }
    ds::HashMap<String, String>& helpMap() { return m_help; }

    /// Live items in the process; for leak checks.
    static int64_t liveCount();

private:
    ~EnumItem() override;

    int64_t m_index;
    int64_t m_intValue;
    double m_realValue;
    String m_strValue;
    ds::HashMap<String, String> m_labels;
    ds::HashMap<String, String> m_help;
};

}  // namespace zr::kesto_sdk::impl
