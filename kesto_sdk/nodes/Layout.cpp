/*
 * Each item of the layout tree is made and owned here. The constructor turns every "[0]" in the
 * path into "[*]", gives the item an "en" label when it has none, and counts the item as live. The
 * create* builders make a new item and hand it to adopt, so the parent's child list holds the
 * item's first reference, and the caller gets the item back borrowed. The destructor drops one
 * reference on each child, so releasing a root releases the whole tree. Apart from setExpand, the
 * accessors only read what the constructor stored.
 */
#include "kesto_sdk/nodes/Layout.h"
#include "kesto_sdk/attrs/PinnedCounts.h"

#include <atomic>
#include <utility>

#include "core/platform/Locale.h"
#include "kesto_sdk/attrs/AttrInfo.h"
#include "kesto_sdk/attrs/LiveCount.h"

namespace zr::kesto_sdk::impl {

namespace {
// Goes up in each constructor and down in each destructor; liveCount reports it less the
// PinnedKind::Layout count.
LiveCount<int64_t> g_liveLayouts{0};
}  // namespace

Layout::Layout(LayoutType kind, String name, String path, LayoutLabels labels, AttrType attrType,
               AttrType arrayType)
    : m_kind(kind),
      m_name(std::move(name)),
      m_path(path.replace(String("[0]"), String("[*]"))),
      m_labels(std::move(labels)),
      m_attrType(attrType),
      m_arrayType(arrayType) {
    // An "en" entry holding empty text counts as missing, so an item always leaves the constructor
    // with a non-empty "en" label derived from its name.
    const auto* en = m_labels.findEntry(String("en"));
    if (!en || en->value.isEmpty()) m_labels.set(String("en"), m_name.titleCased(true));
    // Relaxed order is enough: the counter only feeds leak checks and orders no other memory.
    g_liveLayouts.fetch_add(1, std::memory_order_relaxed);
}

Layout::~Layout() {
    // Each child carries the one reference adopt took for this list, so this drops exactly that
    // one.
    for (Layout* child : m_children) child->decRef();
    g_liveLayouts.fetch_sub(1, std::memory_order_relaxed);
}

int64_t Layout::liveCount() { return g_liveLayouts.load(std::memory_order_relaxed) - pinnedCount(PinnedKind::Layout); }

Layout* Layout::createRoot() {
    // The root has no parent to adopt it, so it leaves with no reference and its first holder must
    // take one.
    return new Layout(LayoutType::Layout, String("layout"), String(), LayoutLabels(), AttrType::Null, AttrType::Null);
}

Layout* Layout::adopt(Layout* child) {
    // A new item starts without references, so this incRef gives the list the first one; the
    // returned pointer is borrowed from the list.
    child->incRef();
    m_children.push_back(child);
    return child;
}

Layout* Layout::createItem(Layout* parent, String name, LayoutLabels labels) {
    // The null check comes before the allocation, so a null parent allocates nothing.
    if (!parent) return nullptr;
    return parent->adopt(
        new Layout(LayoutType::Header, std::move(name), String(), std::move(labels), AttrType::Null, AttrType::Null));
}

Layout* Layout::createForInput(Layout* parent, interfaces::IInput* input) {
    if (!parent || !input) return nullptr;
    interfaces::IAttrInfo* info = input->attrInfo();
    // An input without a description produces no item at all, rather than one lacking types.
    if (!info) return nullptr;
    LayoutType kind = LayoutType::Input;
    // The object test runs first, then object array; anything else becomes a plain input item.
    if (input->isObject())
        kind = LayoutType::Object;
    else if (input->isObjectArray())
        kind = LayoutType::ObjectArray;
    LayoutLabels labels;
    // Only the library's own AttrInfo carries labels; with any other description the labels stay
    // empty and the constructor supplies "en".
    if (const auto* own = dynamic_cast<const AttrInfo*>(info)) labels = own->labels();
    return parent->adopt(
        new Layout(kind, input->name(), input->path(), std::move(labels), input->type(), input->arrayType()));
}

Layout* Layout::createEmpty(Layout* parent) {
    if (!parent) return nullptr;
    return parent->adopt(
        new Layout(LayoutType::Separator, String(), String(), LayoutLabels(), AttrType::Null, AttrType::Null));
}

LayoutType Layout::type() const { return m_kind; }
String Layout::name() const { return m_name; }
String Layout::path() const { return m_path; }
String Layout::label(String language) const { return os::localizedItem(m_labels, std::move(language)); }
bool Layout::expand() const { return m_expand; }
AttrType Layout::attrType() const { return m_attrType; }
AttrType Layout::arrayType() const { return m_arrayType; }
uint64_t Layout::layoutCount() const { return m_children.size; }
interfaces::ILayout* Layout::layout(uint64_t index) const {
    // An index past the last child gives null, so callers can walk until null without checking
    // layoutCount.
    return index < m_children.size ? m_children[index] : nullptr;
}
bool Layout::isInvalid() const { return m_kind == LayoutType::Invalid; }
bool Layout::isLayout() const { return m_kind == LayoutType::Layout; }
bool Layout::isHeader() const { return m_kind == LayoutType::Header; }
bool Layout::isInput() const { return m_kind == LayoutType::Input; }
bool Layout::isObject() const { return m_kind == LayoutType::Object; }
bool Layout::isObjectArray() const { return m_kind == LayoutType::ObjectArray; }
bool Layout::isSeparator() const { return m_kind == LayoutType::Separator; }

}  // namespace zr::kesto_sdk::impl
