/*
 * Implements the attribute description. The type and default live in the object itself, while
 * ranges, accepted node types, labels, help, units and enumeration items sit in an Extras block
 * that extras() creates on first use and made() only peeks at. Const reads through made() never
 * create that block; when it is missing they fall back to shared empty range values, an empty text
 * map, or accepting every node type. One macro stamps out the typed getters and setters, which go
 * through the readValue overloads and writeValue. A process-wide live count, minus pinned objects,
 * serves leak checks.
 */
#include "kesto_sdk/attrs/AttrInfo.h"
#include "kesto_sdk/attrs/PinnedCounts.h"

#include <atomic>
#include <cmath>
#include <utility>
#include <vector>

#include "core/platform/Locale.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/attrs/LabelEpoch.h"
#include "kesto_sdk/attrs/LiveCount.h"

namespace zr::kesto_sdk::impl {

namespace {

// Raised in the constructors and lowered in the destructor; liveCount() reports it less the pinned
// descriptions.
LiveCount<int64_t> g_liveAttrInfos{0};

// The typed reads of a stored value, one overload per kind.
bool readValue(const AttrValue& v, bool& out) { return v.readBool(out); }
bool readValue(const AttrValue& v, int64_t& out) { return v.readInt(out); }
bool readValue(const AttrValue& v, uint64_t& out) { return v.readUInt(out); }
bool readValue(const AttrValue& v, double& out) { return v.readReal(out); }
bool readValue(const AttrValue& v, math::Vec2& out) { return v.readVec2(out); }
bool readValue(const AttrValue& v, math::Vec3& out) { return v.readVec3(out); }
bool readValue(const AttrValue& v, math::Vec4& out) { return v.readVec4(out); }
bool readValue(const AttrValue& v, math::Pos2& out) { return v.readPos2(out); }
bool readValue(const AttrValue& v, math::Pos3& out) { return v.readPos3(out); }
bool readValue(const AttrValue& v, math::Quat& out) { return v.readQuat(out); }
bool readValue(const AttrValue& v, math::Rgba& out) { return v.readRgba(out); }
bool readValue(const AttrValue& v, math::Mat3& out) { return v.readMat3(out); }
bool readValue(const AttrValue& v, math::Mat4& out) { return v.readMat4(out); }
bool readValue(const AttrValue& v, String& out) { return v.readString(out); }
/// The stored node, borrowed (no reference is added).
bool readValue(const AttrValue& v, interfaces::INode*& out) {
    // The node is handed out whatever the type, but the answer is true only for a Node value.
    out = v.node();
    return v.type() == AttrType::Node;
}
/// A view borrowing the stored data.
bool readValue(const AttrValue& v, BufRef& out) {
    out = v.bufferView();
    return v.type() == AttrType::Buffer;
}

// An empty value of `type`, as a range never written reads. Made once for the process and
// pinned, so that leak checks do not count them.
const AttrValue& emptyValueOf(AttrType type) {
    // One empty value for each type from 0 through Object.
    constexpr uint32_t kTypes = static_cast<uint32_t>(AttrType::Object) + 1;
    // The vector is never deleted. pinObjects records its values so that AttrValue::liveCount does
    // not report them as leaks.
    static const std::vector<AttrValue>* const values = [] {
        auto* made = new std::vector<AttrValue>();
        made->reserve(kTypes);
        for (uint32_t t = 0; t < kTypes; ++t) made->emplace_back(static_cast<AttrType>(t));
        pinObjects(PinnedKind::AttrValue, kTypes);
        return made;
    }();
    const uint32_t at = static_cast<uint32_t>(type);
    // A type outside the table falls back to the empty value at index 0.
    return (*values)[at < kTypes ? at : 0];
}

/// A temporary value of the argument's own kind, stored into `target` by the store conversions.
template <class T>
bool writeValue(AttrValue& target, const T& value) {
    // The answer is whatever convertTo answers; the target keeps its own type.
    return AttrValue(value).convertTo(target);
}
// Node and buffer values are not written through a description.
bool writeValue(AttrValue&, interfaces::INode*) { return false; }
bool writeValue(AttrValue&, const BufRef&) { return false; }

// The texts by language of a description that was given none.
const ds::HashMap<String, String>& noTexts() {
    static const ds::HashMap<String, String> kNone;
    return kNone;
}

}  // namespace

AttrInfo::AttrInfo() : AttrInfo(AttrType::Null) {}

AttrInfo::AttrInfo(AttrType type) : m_default(type), m_rangeType(type) {
    // Relaxed ordering: the count orders no other data and is only read as a total.
    g_liveAttrInfos.fetch_add(1, std::memory_order_relaxed);
}

AttrInfo::~AttrInfo() {
    // Items are released while Extras still exists, because clearEnumItems reads the list through
    // m_extras.
    clearEnumItems();
    delete m_extras.load(std::memory_order_acquire);
    g_liveAttrInfos.fetch_sub(1, std::memory_order_relaxed);
}

AttrInfo::Extras& AttrInfo::extras() const {
    // Made by the first caller; a reader of accepted() may be another thread than a writer.
    Extras* have = m_extras.load(std::memory_order_acquire);
    if (have) return *have;
    // Range values are made with m_rangeType, so they match the type the description was created
    // with.
    auto* fresh = new Extras(m_rangeType);
    // If another thread installed its block first, the exchange fails and writes that block's
    // pointer into `have`; this thread deletes its own block and both callers use the winner's.
    if (m_extras.compare_exchange_strong(have, fresh, std::memory_order_acq_rel, std::memory_order_acquire))
        return *fresh;
    delete fresh;
    return *have;
}

const AttrValue& AttrInfo::range(AttrValue Extras::*field) const {
    const Extras* extras = made();
    // A const read never creates Extras, so reading a range of an untouched description costs no
    // allocation.
    return extras ? extras->*field : emptyValueOf(m_rangeType);
}

const ds::HashMap<String, String>& AttrInfo::labels() const {
    const Extras* extras = made();
    return extras ? extras->labels : noTexts();
}

// Pinned descriptions are subtracted so that process-lifetime objects do not count as leaks.
int64_t AttrInfo::liveCount() { return g_liveAttrInfos.load(std::memory_order_relaxed) - pinnedCount(PinnedKind::AttrInfo); }

// ---- Type ----

AttrType AttrInfo::type() const { return m_default.type(); }
AttrType AttrInfo::arrayType() const { return m_default.arrayType(); }
DataType AttrInfo::bufferType() const { return m_default.bufferType(); }

// ---- Accepted node types ----

bool AttrInfo::accepts(String typeName) const {
    const Extras* extras = made();
    // With no Extras or an empty list every type name is accepted; otherwise the name must be
    // found in the list.
    return !extras || extras->accepted.empty() || extras->accepted.find(typeName, true) >= 0;
}

bool AttrInfo::accepts(interfaces::INode* node) const {
    const Extras* extras = made();
    // An empty list accepts anything, even a null node; a non-empty list rejects null and needs
    // isTypeOf to match one listed name.
    if (!extras || extras->accepted.empty()) return true;
    if (!node) return false;
    for (const String& name : extras->accepted)
        if (node->isTypeOf(name)) return true;
    return false;
}

// The list itself, which a caller may write through: made here when no write made it yet.
StringVector AttrInfo::accepted() const { return extras().accepted; }

bool AttrInfo::setAccepted(StringVector types) {
    extras().accepted = types.dup();
    return true;
}

// ---- Labels, help, display settings ----

String AttrInfo::label(String language) const { return os::localizedItem(labels(), std::move(language)); }

bool AttrInfo::setLabel(String text, String language) {
    // Called before the map changes, so the label change is announced before the new text is
    // stored.
    labelsMayChange();
    // The language is mapped by storedLanguage before it is used as the key; a second write under
    // the same key replaces the text.
    extras().labels.set(storedLanguage(language), text);
    return true;
}

String AttrInfo::help(String language) const {
    const Extras* extras = made();
    return os::localizedItem(extras ? extras->help : noTexts(), std::move(language));
}

bool AttrInfo::setHelp(String text, String language) {
    extras().help.set(storedLanguage(language), text);
    return true;
}

uint64_t AttrInfo::precision() const { return m_prec; }
bool AttrInfo::setPrecision(uint64_t precision) {
    m_prec = precision;
    return true;
}

double AttrInfo::step() const { return m_step; }
bool AttrInfo::setStep(double step) {
    m_step = step;
    return true;
}

bool AttrInfo::realtime() const { return m_realtime; }
bool AttrInfo::setRealtime(bool realtime) {
    m_realtime = realtime;
    return true;
}

String AttrInfo::units() const {
    const Extras* extras = made();
    // Unset units and missing Extras both read as an empty String.
    return extras && extras->units ? *extras->units : String();
}
bool AttrInfo::setUnits(String units) {
    extras().units = std::move(units);
    return true;
}

// ---- Enumeration ----

bool AttrInfo::isEnum() const { return enumItemCount() != 0; }
uint64_t AttrInfo::enumItemCount() const {
    const Extras* extras = made();
    return extras ? extras->items.size : 0;
}

interfaces::IEnumItem* AttrInfo::enumItem(uint64_t index) const {
    // A non-zero count implies Extras exists, so made() is not null here.
    return index < enumItemCount() ? made()->items[index] : nullptr;
}

interfaces::IEnumItem* AttrInfo::findEnumItem(int64_t value) const {
    const Extras* extras = made();
    if (!extras) return nullptr;
    for (EnumItem* item : extras->items)
        if (item->intValue() == value) return item;
    return nullptr;
}

interfaces::IEnumItem* AttrInfo::findEnumItem(double value) const {
    const Extras* extras = made();
    if (!extras) return nullptr;
    for (EnumItem* item : extras->items)
        if (std::fabs(value - item->realValue()) < 1e-12) return item;  // NaN matches nothing
    return nullptr;
}

interfaces::IEnumItem* AttrInfo::findEnumItem(String value) const {
    const Extras* extras = made();
    if (!extras) return nullptr;
    for (EnumItem* item : extras->items)
        if (item->strValue().compareNoCase(value) == 0) return item;
    return nullptr;
}

interfaces::IEnumItem* AttrInfo::addEnumItem(int64_t value, String label, String help, String language) {
    // All three values come from one number: adding 5 gives int 5, real 5.0 and the decimal text
    // of 5.
    return addEnumItemImpl(value, static_cast<double>(value), String(value), std::move(label),
                           std::move(help), std::move(language));
}

interfaces::IEnumItem* AttrInfo::addEnumItem(double value, String label, String help, String language) {
    // The int value comes from truncToInt64 and the text from String(value), while the real keeps
    // the given double.
    return addEnumItemImpl(truncToInt64(value), value, String(value), std::move(label), std::move(help),
                           std::move(language));
}

interfaces::IEnumItem* AttrInfo::addEnumItem(String value, String label, String help, String language) {
    // A string item's int and real values are its position: the third string item added to an
    // empty list gets 2 and 2.0.
    const uint64_t count = enumItemCount();
    return addEnumItemImpl(static_cast<int64_t>(count), static_cast<double>(count), std::move(value),
                           std::move(label), std::move(help), std::move(language));
}

interfaces::IEnumItem* AttrInfo::addEnumItemImpl(int64_t intValue, double realValue, String strValue,
                                                 String label, String help, String language) {
    ds::Vector<EnumItem*>& items = extras().items;
    // The index is the list size before the push, so indices run 0, 1, 2 in insertion order.
    auto* item = new EnumItem(static_cast<int64_t>(items.size), intValue, realValue, std::move(strValue),
                              label, help, language);
    // The returned pointer is borrowed; only the list holds a reference.
    item->incRef();  // the list's reference
    try {
        items.push_back(item);
    } catch (...) {
        // If push_back throws, the reference taken above is dropped before the exception goes on.
        item->decRef();
        throw;
    }
    return item;
}

void AttrInfo::clearEnumItems() {
    Extras* extras = m_extras.load(std::memory_order_acquire);
    if (!extras) return;
    // The items are moved out and the list is reset before any reference is released.
    ds::Vector<EnumItem*> items = std::move(extras->items);
    extras->items = ds::Vector<EnumItem*>();
    for (EnumItem* item : items) item->decRef();
}

// ---- Typed getters and setters ----

#define ZR_ATTRINFO_ACCESSORS(Name, T)                                                                   \
    bool AttrInfo::getDefault(ValueOut<T> out) const { return readValue(m_default, out); }               \
    bool AttrInfo::getMin(ValueOut<T> out) const { return readValue(range(&Extras::min), out); }         \
    bool AttrInfo::getMax(ValueOut<T> out) const { return readValue(range(&Extras::max), out); }         \
    bool AttrInfo::getSoftMin(ValueOut<T> out) const { return readValue(range(&Extras::softMin), out); } \
    bool AttrInfo::getSoftMax(ValueOut<T> out) const { return readValue(range(&Extras::softMax), out); } \
    bool AttrInfo::setDefault(ValueIn<T> value) { return writeValue(m_default, value); }                 \
    bool AttrInfo::setMin(ValueIn<T> value) { return writeValue(extras().min, value); }                  \
    bool AttrInfo::setMax(ValueIn<T> value) { return writeValue(extras().max, value); }                  \
    bool AttrInfo::setSoftMin(ValueIn<T> value) { return writeValue(extras().softMin, value); }          \
    bool AttrInfo::setSoftMax(ValueIn<T> value) { return writeValue(extras().softMax, value); }
// Expands the ten accessors for each kind listed by ZR_T16. Range setters go through extras() and
// create Extras; range getters go through range() and never do.
ZR_T16(ZR_ATTRINFO_ACCESSORS)
#undef ZR_ATTRINFO_ACCESSORS

}  // namespace zr::kesto_sdk::impl
