#pragma once

// The description of one attribute: its type, default and range values, precision, step, realtime
// flag, units, labels and help by language, accepted node types and enumeration items. Inputs share
// one description by reference; a write through any of them is seen by all.

#include <atomic>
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
    /// A range never written reads as an empty value of the description's type.
    AttrValue& defaultValue() { return m_default; }
    AttrValue& minValue() { return extras().min; }
    AttrValue& maxValue() { return extras().max; }
    AttrValue& softMinValue() { return extras().softMin; }
    AttrValue& softMaxValue() { return extras().softMax; }
    const AttrValue& defaultValue() const { return m_default; }
    const AttrValue& minValue() const { return range(&Extras::min); }
    const AttrValue& maxValue() const { return range(&Extras::max); }
    const AttrValue& softMinValue() const { return range(&Extras::softMin); }
    const AttrValue& softMaxValue() const { return range(&Extras::softMax); }
    /// The labels by language as stored, for copies such as a layout item's.
    const ds::HashMap<String, String>& labels() const;
    /// The label and help texts under their language keys exactly as stored (no "auto" or
    /// fallback handling), for the definition reader.
    ds::HashMap<String, String>& labelMap() {
        labelsMayChange();  // the reader writes through it
        return extras().labels;
    }
    ds::HashMap<String, String>& helpMap() { return extras().help; }

    /// Live descriptions in the process; for leak checks.
    static int64_t liveCount();

private:
    // What few descriptions carry beside their type and default. Made on the first write: most
    // descriptions are an input's own, made to hold its default (each first element of a node
    // array has one), and a scene holds one per array.
    struct Extras {
        explicit Extras(AttrType type) : min(type), max(type), softMin(type), softMax(type) {}
        ds::Vector<EnumItem*> items;
        StringVector accepted;
        AttrValue min;
        AttrValue max;
        AttrValue softMin;
        AttrValue softMax;
        // Made when set: most descriptions have no units, and an empty text costs a body.
        std::optional<String> units;
        ds::HashMap<String, String> labels;
        ds::HashMap<String, String> help;
    };

    ~AttrInfo() override;
    Extras& extras() const;
    const Extras* made() const { return m_extras.load(std::memory_order_acquire); }
    /// The range value at `field`, or an empty value of the description's type.
    const AttrValue& range(AttrValue Extras::*field) const;

    AttrValue m_default;
    mutable std::atomic<Extras*> m_extras{nullptr};
    uint64_t m_prec = 3;
    double m_step = 0.0;
    // The type the range values are made with.
    AttrType m_rangeType;
    bool m_realtime = true;
};

}  // namespace zr::kesto_sdk::impl
