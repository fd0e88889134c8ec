// The child list of an input: members found and made by name, elements by position and named
// "[n]", appends that copy the element a type describes, and removal.

#include "kesto_sdk/attrs/Input.h"

#include "core/platform/Log.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/nodes/SceneSeam.h"

namespace zr::kesto_sdk::impl {

namespace {

// The position an element name such as "[12]" stands for; false for any other text, including
// "[012]", which is no element's name.
bool parseElementName(const String& name, uint64_t& index) {
    const char* s = name.buf();
    const uint64_t len = name.len();
    if (len < 3 || len > 22 || s[0] != '[' || s[len - 1] != ']') return false;
    if (s[1] == '0' && len != 3) return false;
    uint64_t v = 0;
    for (uint64_t i = 1; i + 1 < len; ++i) {
        if (!String::isDigit(s[i])) return false;
        const uint64_t d = static_cast<uint64_t>(s[i] - '0');
        if (v > (~uint64_t(0) - d) / 10) return false;
        v = v * 10 + d;
    }
    index = v;
    return true;
}

String elementText(uint64_t index) {
    char text[24];
    char* end = text + sizeof(text);
    char* p = end;
    *--p = ']';
    do {
        *--p = static_cast<char>('0' + index % 10);
        index /= 10;
    } while (index);
    *--p = '[';
    return String(p, static_cast<uint64_t>(end - p));
}

// The name of the element at `index`. Every array names its elements from "[0]" up, so the
// names of the first positions are made once and shared (never freed: static destruction order
// would otherwise decide who may still ask).
String elementName(uint64_t index) {
    constexpr uint64_t kShared = 1024;
    if (index >= kShared) return elementText(index);
    static KeptPath* const shared = new KeptPath[kShared];
    return shared[index].get([index] { return elementText(index); });
}

}  // namespace

bool Input::isContainer() const {
    return m_value.type() == AttrType::Array || m_value.type() == AttrType::Object;
}

Input* Input::child(uint64_t index) const {
    const AttrValue::List list = m_value.list();
    return index < list.count ? static_cast<Input*>(list.items[index]) : nullptr;
}

void Input::namesChanged() const {
    if (m_names) m_names->invalidate();
}

int64_t Input::childPosition(const String& name, NameMatch match) const {
    const AttrValue::List list = m_value.list();
    if (list.count == 0) return -1;
    static const String kNoName;
    auto nameAt = [&list](uint64_t i) -> const String& {
        return list.items[i] ? static_cast<Input*>(list.items[i])->m_name : kNoName;
    };
    if (m_value.type() == AttrType::Array) {
        // Elements are named by their positions, so the name says where to look.
        uint64_t at = 0;
        if (parseElementName(name, at) && at < list.count && nameAt(at) == name) return static_cast<int64_t>(at);
        return NameIndex::scan(name, list.count, nameAt, match);
    }
    if (!m_names) {
        if (list.count < NameIndex::kDirectLimit) return NameIndex::scan(name, list.count, nameAt, match);
        m_names = std::make_unique<NameIndex>();
    }
    return m_names->find(name, list.count, nameAt, match);
}

Input* Input::findChild(const String& name) const {
    if (!isContainer()) return nullptr;
    const int64_t at = childPosition(name, NameMatch::ExactFirst);
    return at < 0 ? nullptr : child(static_cast<uint64_t>(at));
}

Input* Input::findOrCreateChild(const String& name, bool create) {
    switch (m_value.type()) {
        case AttrType::Array:
        case AttrType::Object: {
            if (Input* found = findChild(name)) return found;
            if (!create) return nullptr;
            logInfo("Creating ad hoc input '%s'.", name.buf());
            if (m_value.type() == AttrType::Object) return createChild(name, AttrType::Null, AttrType::Null);
            logCannotCreate(attrTypeName(AttrType::Null), name);
            return nullptr;
        }
        default:
            logError("Cannot retrieve '%s' from (non-array, non-object) %s '%s'.", name.buf(),
                     attrTypeName(m_value.type()), m_name.buf());
            return nullptr;
    }
}

void Input::logCannotCreate(const char* typeText, const String& name) const {
    logError("Cannot create %s '%s' in (non-object) %s '%s'.", typeText, name.buf(), attrTypeName(m_value.type()),
             m_name.buf());
}

interfaces::IInput* Input::input(String name) {
    // A node-valued input stands for its node's inputs.
    if (m_value.type() == AttrType::Node) {
        interfaces::INode* node = m_value.node();
        return node ? node->input(name) : nullptr;
    }
    return findOrCreateChild(name, true);
}

interfaces::IInput* Input::input(uint64_t index) {
    if (index == ~uint64_t(0)) return nullptr;
    switch (m_value.type()) {
        case AttrType::Node: {
            interfaces::INode* node = m_value.node();
            return node ? node->input(index) : nullptr;
        }
        case AttrType::Array:
        case AttrType::Object: {
            const uint64_t count = inputCount();
            if (index < count) return child(index);
            logError("Index %s out of range for %s '%s' (count=%s).", String(index).buf(), attrTypeName(m_value.type()),
                     m_name.buf(), String(count).buf());
            return nullptr;
        }
        default:
            logError("Cannot retrieve index %s from (non-array, non-object) %s '%s'.", String(index).buf(),
                     attrTypeName(m_value.type()), m_name.buf());
            return nullptr;
    }
}

bool Input::hasInput(String name, AttrType type) const {
    interfaces::IInput* found = nullptr;
    if (m_value.type() == AttrType::Node) {
        // Asked of the referenced node without creating anything there.
        interfaces::INode* node = m_value.node();
        if (node && node->hasInput(name, AttrType::Null)) found = node->input(name);
    } else {
        found = const_cast<Input*>(this)->findOrCreateChild(name, false);
    }
    return found && (type == AttrType::Null || found->type() == type);
}

bool Input::hasInput(uint64_t index, AttrType type) const {
    interfaces::IInput* found = const_cast<Input*>(this)->input(index);
    return found && (type == AttrType::Null || found->type() == type);
}

interfaces::IInput* Input::createInput(String name, AttrType type) {
    if (m_value.type() != AttrType::Object) {
        logCannotCreate(attrTypeName(type), name);
        return nullptr;
    }
    return createChild(name, type, AttrType::Null);
}

interfaces::IInput* Input::createArray(String name, AttrType elementType) {
    if (m_value.type() != AttrType::Object) {
        logError("Cannot create array<%s> '%s' in (non-object) %s '%s'.", attrTypeName(elementType), name.buf(),
                 attrTypeName(m_value.type()), m_name.buf());
        return nullptr;
    }
    return createChild(name, AttrType::Array, elementType);
}

Input* Input::createChild(const String& name, AttrType type, AttrType arrayType) {
    if (name[0] != '[' && !name.isSimpleCID()) {
        logError("Cannot create illegally-named Input '%s' at %s.", name.buf(), path().buf());
        return nullptr;
    }
    if (Input* existing = findExistingChild(name, type, arrayType)) return existing;
    return addChild(name, type, arrayType);
}

Input* Input::addChild(const String& name, AttrType type, AttrType arrayType) {
    // Elements come in numbers too (every array a reader fills): they share storage chunks.
    uint16_t slot = 0;
    void* room = InputStorage::take(sizeof(Input), slot);
    Input* child = makeIn(room, slot, m_node, this, name, type, arrayType);
    if (!appendChild(child)) {
        logError("failed to allocate space to store input '%s' on '%s'.", child->m_name.buf(), path().buf());
        child->decRef();
        return nullptr;
    }
    if (type != AttrType::Null && m_node) return m_node->announceNewInput(child);
    return child;
}

Input* Input::findExistingChild(const String& name, AttrType type, AttrType arrayType) {
    Input* child = findChild(name);
    if (!child) return nullptr;
    if (type == AttrType::Array) {
        if (!child->isArray(arrayType))
            logWarning("Cannot re-create %s input %s as %s[].", child->typeString().buf(), child->path().buf(),
                       attrTypeName(arrayType));
    } else if (type == AttrType::Buffer) {
        if (!child->isBuffer(DataType::Null))
            logWarning("Cannot re-create %s input %s as %s[].", child->typeString().buf(), child->path().buf(),
                       dataTypeName(DataType::Null));
    } else if (child->type() != type) {
        logWarning("Cannot re-create %s input %s as %s.", child->typeString().buf(), child->path().buf(),
                   attrTypeName(type));
    }
    return child;
}

// The list grows geometrically: a long run of appends costs amortised constant time each.
bool Input::appendChild(Input* child) {
    if (!m_value.appendToList(child)) return false;
    if (m_names) m_names->appended(child->m_name, m_value.list().count);
    return true;
}

Input* Input::takeChild(uint64_t index) {
    AttrValue::List list = m_value.releaseList();
    uint64_t capacity = list.bytes / sizeof(interfaces::IInput*);
    Input* child = static_cast<Input*>(list.items[index]);
    std::memmove(list.items + index, list.items + index + 1, (list.count - index - 1) * sizeof(interfaces::IInput*));
    --list.count;
    if (list.count == 0) {
        AttrValue::freeListStorage(list);
        list.items = nullptr;
        capacity = 0;
    } else if (capacity > 16 && list.count * 4 <= capacity && !list.roomSlot) {
        if (void* smaller = std::realloc(list.items, list.count * 2 * sizeof(interfaces::IInput*))) {
            list.items = static_cast<interfaces::IInput**>(smaller);
            capacity = list.count * 2;
        }
    }
    m_value.adoptList(list.items, list.count, capacity, list.elemType, list.roomSlot);
    namesChanged();
    return child;
}

// Only the elements after a removed one change their names; the others keep name and path.
void Input::renameElementsFrom(uint64_t index) {
    const AttrValue::List list = m_value.list();
    for (uint64_t i = index; i < list.count; ++i) {
        Input* element = static_cast<Input*>(list.items[i]);
        if (!element) continue;
        element->m_name = elementName(i);
        element->m_nameInput = isNameInputName(element->m_name);
        element->updatePath();
    }
}

bool Input::removeInput(uint64_t index) {
    if (!isContainer()) {
        input(index);  // reports why there is nothing to remove
        return false;
    }
    if (!input(index)) return false;
    Input* child = takeChild(index);
    if (m_value.type() == AttrType::Array) renameElementsFrom(index);
    if (m_node) m_node->notifyInputRemoved(child);
    // A removed child that lives on (in a handle) is disconnected and forgets this node.
    child->detach();
    child->decRef();
    return true;
}

bool Input::removeInput(String name) {
    if (!isContainer()) {
        logError("Cannot remove '%s' from (non-array, non-object) %s '%s'.", name.buf(), attrTypeName(m_value.type()),
                 m_name.buf());
        return false;
    }
    const int64_t at = childPosition(name, NameMatch::ExactFirst);
    return at >= 0 && removeInput(static_cast<uint64_t>(at));
}

bool Input::removeLastInput() {
    const uint64_t count = inputCount();
    return count != 0 && removeInput(count - 1);
}

bool Input::clearInputs() {
    const AttrType type = m_value.type();
    if (type == AttrType::Object || (type == AttrType::Array && m_value.arrayType() != AttrType::Object)) {
        while (uint64_t count = inputCount()) removeInput(count - 1);
        return true;
    }
    if (type == AttrType::Array) {
        while (inputCount() > 1) removeInput(inputCount() - 1);
        if (Input* first = child(0)) first->resetDescribedMembers();
        return true;
    }
    logError("Cannot clear (non-array, non-object) %s '%s'.", attrTypeName(type), m_name.buf());
    return false;
}

// The members of an object element that have a description of their own go back to its
// default; the others keep their values.
void Input::resetDescribedMembers() {
    const AttrValue::List list = m_value.list();
    for (uint64_t i = 0; i < list.count; ++i) {
        Input* member = static_cast<Input*>(list.items[i]);
        if (!member || !member->m_info) continue;
        switch (member->m_value.type()) {
            case AttrType::Node: member->storeValue(AttrValue(static_cast<interfaces::INode*>(nullptr))); break;
            case AttrType::Buffer: {
                // Empty, of the element type its description gives (else the one it holds), as a
                // new element of a read file has it.
                BufRef described;
                const bool typed = member->m_info->getDefault(described) && described.type != DataType::Null;
                AttrValue empty(AttrType::Buffer);
                empty.setBuffer(BufRef{nullptr, typed ? described.type : member->m_value.bufferType(), 0});
                member->storeValue(std::move(empty));
                break;
            }
            case AttrType::Array:
            case AttrType::Object: member->clearInputs(); break;
            case AttrType::Null: break;
            default: member->storeValue(member->defaultValue(member->m_info)); break;
        }
    }
}

namespace {

// The first element of the array at `array`'s place in its node type's prototype (elements on the
// way stand for the first of theirs); null when the type describes none there.
const Input* describedElement(const Input* array) {
    const Node* node = array->nodeImpl();
    if (!node || !array->isArray(AttrType::Object)) return nullptr;
    interfaces::IScene* scene = node ? node->scene(false) : nullptr;
    const Node* prototype = scene ? Node::fromInterface(scene->findDef(node->type())) : nullptr;
    if (!prototype || prototype == node) return nullptr;
    std::vector<const Input*> chain;
    for (const Input* at = array; at; at = at->parentImpl()) chain.push_back(at);
    const Input* counterpart = nullptr;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!counterpart)
            counterpart = prototype->findInputNamed((*it)->nameRef());
        else
            counterpart = counterpart->isArray(AttrType::Null) ? counterpart->child(0)
                                                               : counterpart->findChild((*it)->nameRef());
        if (!counterpart) return nullptr;
    }
    return counterpart->isArray(AttrType::Object) ? counterpart->child(0) : nullptr;
}

}  // namespace

interfaces::IInput* Input::appendElement() {
    if (m_value.type() != AttrType::Array) {
        logError("Cannot append to (non-array) %s '%s'.", attrTypeName(m_value.type()), m_name.buf());
        return nullptr;
    }
    const uint64_t count = inputCount();
    // An emptied array of objects that the node type describes starts again from the element
    // the type gives it, members and all; any other empty array from a new element.
    const Input* first = count ? child(0) : describedElement(this);
    if (count == 0 && !first) return addChild(elementName(0), m_value.arrayType(), AttrType::Null);

    // The copy is made, placed and reset with the node's events off, so that adding it raises
    // exactly one event.
    if (!first) return nullptr;
    Node* node = m_node;
    const bool switchedOff = node && !node->eventsOff();
    if (switchedOff) node->setEventsOff(true);
    // Named for its place from the start, so that its path is computed once.
    Input* copy = cloneAs(first, node, this, elementName(count));
    copy->relinkClone();
    if (!appendChild(copy)) {
        if (switchedOff) node->setEventsOff(false);
        logError("failed to allocate space to store input '%s' on '%s'.", copy->m_name.buf(), path().buf());
        copy->detach();
        copy->decRef();
        return nullptr;
    }
    copy->m_node = nullptr;
    copy->resetToDefault();
    copy->m_node = node;
    if (switchedOff) node->setEventsOff(false);
    return node ? node->announceNewInput(copy) : copy;
}

bool Input::containsElement(interfaces::IInput* element) const {
    if (m_value.type() != AttrType::Array || !element) return false;
    const AttrValue::List list = m_value.list();
    uint64_t at = 0;
    if (parseElementName(element->name(), at) && at < list.count && list.items[at] == element) return true;
    for (uint64_t i = 0; i < list.count; ++i)
        if (list.items[i] == element) return true;
    return false;
}

bool Input::isArray(AttrType elementType) const {
    return m_value.type() == AttrType::Array && (elementType == AttrType::Null || m_value.arrayType() == elementType);
}

bool Input::isArrayElement(AttrType elementType) const { return m_parent && m_parent->isArray(elementType); }

}  // namespace zr::kesto_sdk::impl
