#pragma once

// The layout tree of a node type: how a user interface presents the type's inputs (which ones,
// in which order, under which headers, with separators; objects and object arrays with members
// of their own). The definition reader builds it top-down with the builders below; nothing
// changes it afterwards but the expand flag.

#include <cstdint>

#include "core/Api.h"
#include "core/values/HashMap.h"
#include "core/values/RefCounted.h"
#include "core/values/String.h"
#include "core/values/Vector.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Layout.h"

namespace zr::kesto_sdk::impl {

/// Labels by language code.
using LayoutLabels = ds::HashMap<String, String>;

/// One item of a layout tree. A parent holds one reference on each child.
class ZR_API Layout final : public Counted<interfaces::ILayout> {
public:
    /// An item of `kind` without references: the parent it is given to, or its first handle,
    /// takes the first one. `path` is stored with every "[0]" made "[*]", so an item inside an
    /// object array stands for that member of every element. Without a non-empty "en" label,
    /// "en" is `name` in title case.
    Layout(LayoutType kind, String name, String path, LayoutLabels labels, AttrType attrType, AttrType arrayType);

    /// A new root item ("layout", labelled "Layout") without references: its first holder owns it.
    static Layout* createRoot();
    /// A header item named `name` appended to `parent`; borrowed (the parent holds it). Null
    /// when `parent` is null.
    static Layout* createItem(Layout* parent, String name, LayoutLabels labels);
    /// An item for `input` appended to `parent` (kind object, object array or input; the
    /// input's name, path, types and a copy of its description's labels); borrowed. Null when
    /// `parent` or `input` is null or the input has no description.
    static Layout* createForInput(Layout* parent, interfaces::IInput* input);
    /// A separator appended to `parent`; borrowed. Null when `parent` is null.
    static Layout* createEmpty(Layout* parent);

#define ZR_OP(Kind, HandleResult, InterfaceResult, name, HandleParams, InterfaceParams, CallArgs, Neutral) \
    InterfaceResult name InterfaceParams override;
#include "kesto_sdk/api/ops/ILayout.def"
#undef ZR_OP

    /// Sets whether the item's group starts expanded.
    void setExpand(bool expand) { m_expand = expand; }

    /// Live layout items in the process; for leak checks.
    static int64_t liveCount();

private:
    ~Layout() override;

    /// Appends `child`, taking the list's reference on it, and returns it.
    Layout* adopt(Layout* child);

    LayoutType m_kind;
    String m_name;
    String m_path;
    LayoutLabels m_labels;
    bool m_expand = true;
    AttrType m_attrType;
    AttrType m_arrayType;
    ds::Vector<Layout*> m_children;
};

}  // namespace zr::kesto_sdk::impl
