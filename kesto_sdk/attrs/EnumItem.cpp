/*
 * Makes enumeration items: the constructor stores the label (or the string value when the label is
 * empty) and any help under the normalized language key. Construction and destruction raise and
 * lower a process-wide live count. label and help look their text up by language through the
 * locale helper, and only the label is sentence-cased.
 */
#include "kesto_sdk/attrs/EnumItem.h"
#include "kesto_sdk/attrs/PinnedCounts.h"

#include <atomic>
#include <utility>

#include "core/platform/Locale.h"
#include "kesto_sdk/attrs/LiveCount.h"

namespace zr::kesto_sdk::impl {

namespace {
LiveCount<int64_t> g_liveEnumItems{0};
}  // namespace

String storedLanguage(const String& language) {
    if (language.isEmpty() || language.compareNoCase(String("auto")) == 0) return String("en");
    return language;
}

EnumItem::EnumItem(int64_t index, int64_t intValue, double realValue, String strValue, const String& label,
                   const String& help, const String& language)
    : m_index(index), m_intValue(intValue), m_realValue(realValue), m_strValue(std::move(strValue)) {
    const String key = storedLanguage(language);
    m_labels.set(key, label.isEmpty() ? m_strValue : label);
    if (!help.isEmpty()) m_help.set(key, help);
    g_liveEnumItems.fetch_add(1, std::memory_order_relaxed);
}

EnumItem::~EnumItem() { g_liveEnumItems.fetch_sub(1, std::memory_order_relaxed); }

// Items counted as pinned are subtracted, so a leak check sees only the rest.
int64_t EnumItem::liveCount() { return g_liveEnumItems.load(std::memory_order_relaxed) - pinnedCount(PinnedKind::EnumItem); }

String EnumItem::label(String language) const {
    return os::localizedItem(m_labels, std::move(language)).sentenceCased(true);
}

String EnumItem::help(String language) const { return os::localizedItem(m_help, std::move(language)); }

}  // namespace zr::kesto_sdk::impl
