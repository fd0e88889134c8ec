#pragma once

// The description of one attribute: its type, default and range values, precision, step, realtime
// flag, units, labels and help by language, accepted node types and enumeration items. Inputs share
// one description by reference; a write through any of them is seen by all.

#include <cstdint>
#include <optional>

#include "core/Api.h"
#include "core/values/HashMap.h"
#include "core/values/String.h"
#include "core/values/StringVector.h"
#include "core/values/Vector.h"
#include "kesto_sdk/api/AttrInfo.h"
#include "kesto_sdk/attrs/AttrValue.h"
#include "kesto_sdk/api/RefCounted.h"
#include "kesto_sdk/attrs/EnumItem.h"
#include "kesto_sdk/attrs/LabelEpoch.h"

namespace zr::kesto_sdk::impl {

/// An attribute description. Range values are stored data only: no setter compares against them.
/// Typed getters apply the read conversions of AttrValue; typed setters store through its store
/// conversions into the value's fixed type (the node and buffer setters always answer false).
class ZR_API AttrInfo final : public Counted<interfaces::IAttrInfo> {
public:
    /// All five values of type Null; the definition reader fills the fields itself.
    AttrInfo();
    /// All five values of `type` with empty payloads; precision 3, step 0, realtime.
    explicit AttrInfo(AttrType type);

#define ZR_OP(Kind, HandleResult, InterfaceResult, name, HandleParams, InterfaceParams, CallArgs, Neutral) \
    InterfaceResult name InterfaceParams override;
#include "kesto_sdk/api/ops/IAttrInfo.def"
#undef ZR_OP

    /// Appends an item {index = the item count, the three values, label, help, language} and
    /// returns it borrowed; equal items are not looked for.
    interfaces::IEnumItem* addEnumItemImpl(int64_t intValue, double realValue, String strValue, String label,
                                           String help, String language);
    /// Releases the list's reference of every item and empties the list; the next item gets index 0.
    void clearEnumItems();

    /// The stored values, for the definition reader and the inputs that share this description.
    AttrValue& defaultValue() { return m_default; }
    AttrValue& minValue() { return m_min; }
    AttrValue& maxValue() { return m_max; }
    AttrValue& softMinValue() { return m_smin; }
    AttrValue& softMaxValue() { return m_smax; }
    const AttrValue& defaultValue() const { return m_default; }
    const AttrValue& minValue() const { return m_min; }
    const AttrValue& maxValue() const { return m_max; }
    const AttrValue& softMinValue() const { return m_smin; }
    const AttrValue& softMaxValue() const { return m_smax; }
    /// The labels by language as stored, for copies such as a layout item's.
    const ds::HashMap<String, String>& labels() const { return m_labels; }
    /// The label and help texts under their language keys exactly as stored (no "auto" or
    /// fallback handling), for the definition reader.
    ds::HashMap<String, String>& labelMap() {
        labelsMayChange();  // the reader writes through it
        return m_labels;
    }
    ds::HashMap<String, String>& helpMap() { return m_help; }

    /// Live descriptions in the process; for leak checks.
    static int64_t liveCount();

private:
    ~AttrInfo() override;

    AttrValue m_default;
    ds::Vector<EnumItem*> m_items;
    StringVector m_accepted;
    AttrValue m_min;
    AttrValue m_max;
    AttrValue m_smin;
    AttrValue m_smax;
    uint64_t m_prec = 3;
    double m_step = 0.0;
    bool m_realtime = true;
    // Made when set: most descriptions have no units, and an empty text costs a body.
    std::optional<String> m_units;
    ds::HashMap<String, String> m_labels;
    ds::HashMap<String, String> m_help;
};

}  // namespace zr::kesto_sdk::impl
