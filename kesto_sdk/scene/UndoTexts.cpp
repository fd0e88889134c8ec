#include "kesto_sdk/scene/UndoTexts.h"

#include <string_view>

#include <fmt/format.h>

#include "kesto_sdk/api/EnumItem.h"
#include "kesto_sdk/attrs/AttrInfo.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/scene/UndoActions.h"

namespace zr::kesto_sdk::impl {

using interfaces::IInput;
using interfaces::INode;
using interfaces::IOutput;

namespace {

const String kAuto("auto");

// Texts are put together in one stack buffer and become one String: undo records a text pair
// for every change, so each piece costs no allocation of its own.
using TextBuffer = fmt::memory_buffer;

void append(TextBuffer& out, const String& text) { out.append(text.buf(), text.buf() + text.len()); }
void append(TextBuffer& out, const char* text) { out.append(std::string_view(text)); }

String textOf(const TextBuffer& out) { return out.size() ? String(out.data(), out.size()) : noUndoText(); }

// The node's label, or no text for an input without node.
String nodeLabelOf(IInput* input) {
    INode* node = input->node();
    return node ? node->label(kAuto) : noUndoText();
}

// The array that holds `input` as an element, or null.
IInput* arrayOf(IInput* input) {
    IInput* parent = input->parent();
    return parent && input->isArrayElement(AttrType::Null) ? parent : nullptr;
}

// An input of this library whose description (none, or one of this library) labels it.
bool ownLabel(IInput* input) {
    const Input* own = Input::fromInterface(input);
    if (!own) return false;
    interfaces::IAttrInfo* info = own->attrInfo();
    return !info || dynamic_cast<AttrInfo*>(info);
}

void appendLabels(TextBuffer& out, const ChangeLabels& labels) {
    append(out, labels.node);
    append(out, " : ");
    append(out, labels.input);
    if (labels.element) append(out, *labels.element);
}

// "<node label> : <input label>" (see inputLabelForUndo).
void appendInputLabel(TextBuffer& out, IInput* input) {
    if (!input) {
        append(out, " : ");
        return;
    }
    appendLabels(out, ChangeLabels(input));
}

}  // namespace

// The empty text that a group starts with, shared: every change opens a group.
const String& noUndoText() {
    static const String* const text = new String();
    return *text;
}

String orNoDescription(const String& text) { return text.isEmpty() ? String("(no description)") : text; }

// The label of the enumeration item that `text` names, or `text` itself.
String enumLabelOr(interfaces::IAttrInfo* info, const String& text) {
    interfaces::IEnumItem* item = info->findEnumItem(text);
    if (!item) return text;
    const String label = item->label(kAuto);
    return label.isEmpty() ? text : label;
}

// Labels of `input` that change only with what the label count follows: this library's own
// input (or array) and node, whose label is not evaluated. From then on the node has every
// change of them counted. (An input without node names no node: a node it joins later fails
// the check of the node.)
bool labelsFollowCount(IInput* input) {
    IInput* array = arrayOf(input);
    if (!ownLabel(input) || (array && !ownLabel(array))) return false;
    INode* node = input->node();
    if (!node) return true;
    Node* own = Node::fromInterface(node);
    if (!own || !own->labelIsStored()) return false;
    own->keepLabels();
    return true;
}

// "<labels> = <text>".
String assignmentText(const ChangeLabels& labels, const String& text) {
    TextBuffer out;
    appendLabels(out, labels);
    append(out, " = ");
    append(out, text);
    return textOf(out);
}

// "Restore mesh 'Ground'" and the like.
String nodeText(const char* verb, INode* node) {
    return String::format("%s %s '%s'", verb, node->type().buf(), node->displayName().buf());
}

String connectText(const String& inputLabel, IOutput* output) {
    return output ? String::format("%s -> %s", inputLabel.buf(), outputLabelForUndo(output).buf())
                  : String::format("Disconnect %s", inputLabel.buf());
}

String inputLabelForUndo(IInput* input) {
    TextBuffer out;
    appendInputLabel(out, input);
    return textOf(out);
}

String outputLabelForUndo(IOutput* output) {
    if (!output) return String(" : ");
    INode* node = output->node();
    return (node ? node->label(kAuto) : String()) + " : " + output->label(kAuto);
}

// ---- Labels and texts of changes ----

ChangeLabels::ChangeLabels(IInput* input) : ChangeLabels(input, arrayOf(input)) {}

// An element of an array shows its array's label, then its own name.
ChangeLabels::ChangeLabels(IInput* input, IInput* array)
    : node(nodeLabelOf(input)), input(array ? array->label(kAuto) : input->label(kAuto)) {
    if (array) element.emplace(input->name());
}

bool ChangeLabels::operator==(const ChangeLabels& other) const {
    return node == other.node && input == other.input && element.has_value() == other.element.has_value() &&
           (!element || *element == *other.element);
}

UndoText UndoText::of(const AttrChangeAction* change, bool before) {
    UndoText out;
    out.m_change = change;
    out.m_before = before;
    return out;
}

String UndoText::text() const {
    if (m_change)
        return assignmentText(m_change->labels(), (m_before ? m_change->oldValue() : m_change->newValue()).toString());
    return m_text ? *m_text : noUndoText();
}

}  // namespace zr::kesto_sdk::impl
