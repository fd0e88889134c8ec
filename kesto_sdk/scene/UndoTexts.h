#pragma once

// The wording of the undo and redo lists: the labels that name a change as they were when it was
// recorded, the texts of value, connection and node changes, and the list texts that a value
// change keeps as the change itself until a list asks for them.

#include <optional>

#include "core/Api.h"
#include "core/values/String.h"
#include "kesto_sdk/api/AttrInfo.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Output.h"
#include "kesto_sdk/attrs/AttrValue.h"

namespace zr::kesto_sdk::impl {

class AttrChangeAction;

/// The labels that name a value change in the undo lists, as they were when it was recorded:
/// "<node> : <input><element>".
struct ZR_API ChangeLabels {
    explicit ChangeLabels(interfaces::IInput* input);
    /// `array`: the array that holds `input` as an element, else null.
    ChangeLabels(interfaces::IInput* input, interfaces::IInput* array);
    /// The same texts.
    bool operator==(const ChangeLabels& other) const;

    String node;   // the node's label
    String input;  // the input's label; for an element of an array, its array's label
    std::optional<String> element;  // an element's own name ("[2]")
};

/// A text of the undo or redo list. The text of a value change is kept as the change itself
/// (its labels as they were when it was recorded, and the value it keeps) and put together
/// when a list asks for it, byte for byte as it would have been made at once.
class ZR_API UndoText {
public:
    /// No text.
    UndoText() = default;
    UndoText(const String& text) : m_text(text) {}  // NOLINT
    /// "<labels> = <display text of the value>", the change's value before it (`before`) or
    /// after it; `change` must outlive this text and keep values whose display text depends on
    /// nothing but themselves (not a node, array or object).
    static UndoText of(const AttrChangeAction* change, bool before);
    bool isEmpty() const { return !m_change && (!m_text || m_text->isEmpty()); }
    /// The text.
    String text() const;
    /// The change whose value this text shows; null for a plain text.
    const AttrChangeAction* change() const { return m_change; }

private:
    std::optional<String> m_text;  // no String at all for most texts: each has a body
    const AttrChangeAction* m_change = nullptr;
    bool m_before = false;
};

/// "<node label> : <input label>" with labels in the user's language; an element of an array
/// takes its parent's label followed by its own name ("[2]"). Empty parts for missing objects.
ZR_API String inputLabelForUndo(interfaces::IInput* input);
/// "<node label> : <output label>".
ZR_API String outputLabelForUndo(interfaces::IOutput* output);

/// The empty text, shared: every change opens a group that starts with it.
const String& noUndoText();
/// "(no description)" for an empty text, else the text.
String orNoDescription(const String& text);
/// True for a value whose display text depends on nothing but the value itself (not a node,
/// array or object): its list texts may be made later, when a list asks.
inline bool lazyText(const AttrValue& value) {
    switch (value.type()) {
        case AttrType::Node:
        case AttrType::Array:
        case AttrType::Object: return false;
        default: return true;
    }
}
/// The label of the enumeration item of `info` that `text` names, or `text` itself.
String enumLabelOr(interfaces::IAttrInfo* info, const String& text);
/// True when the labels of `input` change only with what the label count follows (this
/// library's own input, array and node, whose labels are not evaluated); the node then has
/// every change of them counted.
bool labelsFollowCount(interfaces::IInput* input);
/// "<labels> = <text>".
String assignmentText(const ChangeLabels& labels, const String& text);
/// "Restore mesh 'Ground'" and the like.
String nodeText(const char* verb, interfaces::INode* node);
/// "<input label> -> <output label>", or "Disconnect <input label>" without output.
String connectText(const String& inputLabel, interfaces::IOutput* output);

}  // namespace zr::kesto_sdk::impl
