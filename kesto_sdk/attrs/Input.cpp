#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/PinnedCounts.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "core/platform/Log.h"
#include "kesto_sdk/attrs/AttrInfo.h"
#include "kesto_sdk/attrs/LabelEpoch.h"
#include "kesto_sdk/attrs/Output.h"
#include "kesto_sdk/attrs/internal/ValueKinds.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/nodes/SceneSeam.h"

namespace zr::kesto_sdk::impl {

namespace {

std::atomic<int32_t> g_liveInputs{0};

Input* asInput(interfaces::IInput* input) { return static_cast<Input*>(input); }

const char* typeName(AttrType type) { return attrTypeName(type); }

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

String elementName(uint64_t index) {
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

template <class T>
void setNeutral(T& out) {
    out = neutral<T>();
}
void setNeutral(interfaces::INode*& out) { out = nullptr; }

// Two values that a typed write would treat as equal: same type and payload, vectors and
// matrices within 1e-12 per component.
bool sameValue(const AttrValue& a, const AttrValue& b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case AttrType::Null: return true;
        case AttrType::Bool: return a.boolValue() == b.boolValue();
        case AttrType::Int: return a.intValue() == b.intValue();
        case AttrType::UInt: return a.uintValue() == b.uintValue();
        case AttrType::String: return std::strcmp(a.text(), b.text()) == 0;
        case AttrType::Node: return a.node() == b.node();
        case AttrType::Buffer: {
            const AttrValue::Buffer x = a.buffer();
            const AttrValue::Buffer y = b.buffer();
            return x.type == y.type && x.count == y.count && x.bytes == y.bytes &&
                   (x.bytes == 0 || std::memcmp(x.data, y.data, x.bytes) == 0);
        }
        case AttrType::Array:
        case AttrType::Object: return false;
        default: {
            // Reals, vectors and matrices (components past the type's own are zero on both).
            const double* x = a.components();
            const double* y = b.components();
            for (int i = componentCount(a.type()); i-- > 0;) {
                const double d = x[i] - y[i];
                if (d > 1e-12 || d < -1e-12) return false;
            }
            return true;
        }
    }
}

// The part of a path after the node's name, made an identifier that no other such text maps to:
// a text that already is an identifier (and does not begin with "__") stays as it is, so the
// common keys read as before; any other text becomes "__" followed by an escaped form in which
// '_' is "_u", '.' is "_d", '[' is "_o", ']' is "_c" and any other byte "_x" and two hex digits.
String metaKeyOf(const String& tail) {
    if (tail.isSimpleCID() && !tail.startsWith(String("__"))) return tail;
    std::string out = "__";
    for (uint64_t i = 0; i < tail.len(); ++i) {
        const char c = tail[i];
        if (String::isLetter(c) || String::isDigit(c)) {
            out += c;
        } else if (c == '_') {
            out += "_u";
        } else if (c == '.') {
            out += "_d";
        } else if (c == '[') {
            out += "_o";
        } else if (c == ']') {
            out += "_c";
        } else {
            out += "_x";
            out += String::toHex(static_cast<unsigned char>(c)).buf();
        }
    }
    return String(out.c_str(), out.size());
}

}  // namespace

// ---- Construction, copying, destruction ----

Input::Input(Node* node, Input* parent, String name, AttrType type, AttrType elementType)
    : m_name(std::move(name)), m_node(node), m_parent(parent), m_value(type) {
    m_value.setOwnedByInput(true);
    if (type == AttrType::Array) m_value.setArrayType(elementType);
    static const String kTexform("texform");
    m_texform = node && node->isTypeOf(kTexform);
    m_uvCoord = m_name == "uvCoord";
    m_nameInput = isNameInputName(m_name);
    incRef();
    updateOwnPath();
    applyValueAsDefault();
    g_liveInputs.fetch_add(1);
}

Input::Input(CloneTag, const Input* source, Node* node, Input* parent)
    : m_info(source->m_info),
      m_name(source->m_name),
      m_node(node),
      m_parent(parent),
      m_value(source->m_value.type()),
      m_isMeta(source->m_isMeta),
      m_texform(source->m_texform),
      m_uvCoord(source->m_uvCoord),
      m_nameInput(source->m_nameInput) {
    m_value.setOwnedByInput(true);
    if (m_info) m_info->incRef();
    incRef();
    g_liveInputs.fetch_add(1);
}

Input* Input::clone(const Input* source, Node* node, Input* parent) {
    return source ? cloneAs(source, node, parent, source->m_name) : nullptr;
}

Input* Input::cloneAs(const Input* source, Node* node, Input* parent, const String& name) {
    Input* in = new Input(CloneTag{}, source, node, parent);
    in->m_name = name;
    in->m_nameInput = isNameInputName(name);
    try {
        in->updateOwnPath();
        const AttrValue& from = source->m_value;
        if (from.type() == AttrType::Array || from.type() == AttrType::Object) {
            const AttrValue::List list = from.list();
            in->m_value.setArrayType(list.elemType);
            if (list.count) {
                auto* items = static_cast<interfaces::IInput**>(std::malloc(list.count * sizeof(interfaces::IInput*)));
                if (!items) throw std::bad_alloc();
                in->m_value.adoptList(items, 0, list.count, list.elemType);
                for (uint64_t i = 0; i < list.count; ++i) {
                    if (!list.items[i]) continue;
                    in->appendChild(clone(asInput(list.items[i]), node, in));  // within the capacity just made
                }
            }
        } else {
            // Texts and data are copied, and a node reference is taken now, so a clone released
            // before relinkClone() gives back exactly what it holds. Scene content never turns
            // this copy into a move.
            in->m_value = from;
            // A buffer without storage copies as an empty buffer of its element type.
            if (from.type() == AttrType::Buffer && !from.buffer().data) in->m_value.adoptBuffer(nullptr, 0, from.bufferType());
        }
    } catch (...) {
        in->decRef();
        throw;
    }

    // The connection: to the same-named output of the same-named node when cloning into another
    // scene, else to the same output.
    Output* sourceOutput = source->m_output;
    Node* outputNode = sourceOutput ? sourceOutput->nodeImpl() : nullptr;
    if (node && outputNode) {
        SceneLink* scene = node->sceneLink();
        if (!scene) {
            logError("Trying to clone node '%s' which has no scene.", node->id().buf());
        } else if (outputNode->sceneLink() != scene) {
            const String id = outputNode->id();
            interfaces::INode* found = scene->nodeNamed(id);
            if (!found) {
                logError("Failed to find node '%s' in cloned scene.", id.buf());
            } else if (auto* target = dynamic_cast<Output*>(found->output(sourceOutput->name()))) {
                in->attachTo(target);
            }
        }
    }
    if (outputNode && !in->m_output && in->m_node && outputNode->sceneLink() == in->m_node->sceneLink())
        in->attachTo(sourceOutput);
    return in;
}

void Input::relinkClone() {
    const AttrType type = m_value.type();
    if (type == AttrType::Array || type == AttrType::Object) {
        const AttrValue::List list = m_value.list();
        for (uint64_t i = 0; i < list.count; ++i)
            if (list.items[i]) asInput(list.items[i])->relinkClone();
        return;
    }
    if (type != AttrType::Node || !m_node) return;
    interfaces::INode* held = m_value.node();
    if (!held) return;
    SceneLink* scene = m_node->sceneLink();
    interfaces::IScene* heldScene = held->scene(false);
    if (!scene) {
        logError("Trying to clone node '%s' which has no scene.", m_node->id().buf());
        // A node without a scene may refer only to nodes without one.
        if (heldScene) m_value.setNode(nullptr);
        return;
    }
    if (heldScene == scene->sceneInterface()) return;
    const String id = held->id();
    if (interfaces::INode* found = scene->nodeNamed(id)) {
        m_value.setNode(found);
    } else {
        logError("Failed to find node '%s' in cloned scene.", id.buf());
        m_value.setNode(nullptr);
    }
}

Input::~Input() {
    m_value.setOwnedByInput(false);  // its holds end here
    m_node = nullptr;
    m_parent = nullptr;
    releaseList();
    m_value.clear();
    if (m_info) m_info->decRef();
    dropPath();
    g_liveInputs.fetch_sub(1);
}

bool Input::isNameInputName(const String& name) {
    static const String* const kName = new String("name");
    return name.len() == 4 && name.compare(*kName, true) == 0;
}

// Only a node's own "name" input makes its display name.
void Input::textOrLinkChanged() const {
    if (!m_parent && m_node) m_node->displayNameMayChange();
}

int64_t Input::liveCount() { return g_liveInputs.load() - pinnedCount(PinnedKind::Input); }

// Releases the element or member list. A child that outlives it (held by a handle or an output)
// is detached first, so it never reaches this input or its node again.
void Input::releaseList() {
    if (!isContainer()) return;
    namesChanged();
    const AttrValue::List list = m_value.releaseList();
    for (uint64_t i = 0; i < list.count; ++i) {
        Input* child = asInput(list.items[i]);
        if (!child) continue;
        if (child->refCount() > 1 && child->m_parent == this) child->detach();
        child->decRef();
    }
    std::free(list.items);
}

void Input::detach() {
    keepLivePaths();
    m_parent = nullptr;
    // Held for the walk: a disconnection releases the output's reference.
    incRef();
    m_node = nullptr;
    if (m_output) {
        Output* output = m_output;
        m_output = nullptr;
        graphChanged();
        output->disconnect(this);
    }
    const AttrValue::List list = m_value.list();
    for (uint64_t i = 0; i < list.count; ++i) {
        Input* child = asInput(list.items[i]);
        if (!child) continue;
        child->detach();
        child->m_parent = this;
    }
    decRef();
}

// ---- Paths ----

namespace {

// Whether "._meta" (ASCII case ignored) occurs in `a` followed by `b` and `c`.
bool hasMetaMark(std::string_view a, std::string_view b, std::string_view c) {
    static constexpr std::string_view kMark = "._meta";
    const size_t total = a.size() + b.size() + c.size();
    const auto at = [&](size_t i) {
        if (i < a.size()) return a[i];
        i -= a.size();
        return i < b.size() ? b[i] : c[i - b.size()];
    };
    for (size_t start = 0; start + kMark.size() <= total; ++start) {
        size_t k = 0;
        while (k < kMark.size() && String::toLower(at(start + k)) == kMark[k]) ++k;
        if (k == kMark.size()) return true;
    }
    return false;
}

}  // namespace

// The path is the base (the parent's path, or the node's name), a dot unless the parent is an
// Array (whose element names bring their brackets), and the name. The mark lies either wholly
// inside the base, which the parent's own flag tells, or reaches into the last five bytes of it.
bool Input::computeIsMeta() const {
    const std::string_view name(m_name.buf(), m_name.len());
    const std::string_view separator = m_parent && m_parent->m_value.type() == AttrType::Array ? "" : ".";
    if (!m_parent) {
        const String id = m_node ? m_node->id() : String();
        return hasMetaMark(std::string_view(id.buf(), id.len()), separator, name);
    }
    if (m_parent->m_isMeta) return true;
    const String base = m_parent->path();
    const std::string_view tail = std::string_view(base.buf(), base.len()).substr(base.len() > 5 ? base.len() - 5 : 0);
    return hasMetaMark(tail, separator, name);
}

String Input::path() const {
    if (::zr::impl::String* body = m_path.load(std::memory_order_acquire)) return ::zr::impl::String::share(body);
    return keepPath();
}

String Input::keepPath() const {
    String made;
    if (m_parent && m_parent->m_value.type() == AttrType::Array) {
        made = m_parent->path() + m_name;
    } else {
        const String base = m_parent ? m_parent->path() : (m_node ? m_node->id() : String());
        made = base + "." + m_name;
    }
    auto* body = static_cast<::zr::impl::String*>(made.impl());
    body->incRef();
    ::zr::impl::String* kept = nullptr;
    if (m_path.compare_exchange_strong(kept, body, std::memory_order_acq_rel, std::memory_order_acquire)) return made;
    body->decRef();  // another reader was first: both answer its text
    return ::zr::impl::String::share(kept);
}

void Input::dropPath() {
    if (::zr::impl::String* body = m_path.exchange(nullptr, std::memory_order_acq_rel)) body->decRef();
}

void Input::keepLivePaths() const {
    if (refCount() > 1) keepPath();
    const AttrValue::List list = m_value.list();
    for (uint64_t i = 0; i < list.count; ++i)
        if (list.items[i]) asInput(list.items[i])->keepLivePaths();
}

void Input::updateOwnPath() {
    dropPath();
    m_isMeta = computeIsMeta();
}

void Input::updatePath() {
    if (m_node) m_node->labelsMayChangeHere();  // a name or parent changed: so may the label
    updateOwnPath();
    const AttrValue::List list = m_value.list();
    for (uint64_t i = 0; i < list.count; ++i)
        if (list.items[i]) asInput(list.items[i])->updatePath();
}

String Input::metaKey() const {
    const String path = this->path();
    const int dot = path.find('.');
    return metaKeyOf(dot < 0 ? path : path.substring(static_cast<uint64_t>(dot) + 1));
}

// ---- IAttr ----

String Input::typeString() const {
    switch (m_value.type()) {
        case AttrType::Buffer: {
            BufRef defaultView;
            getDefault(defaultView);
            return String(dataTypeName(defaultView.type)) + "[]";
        }
        case AttrType::Array: return String(typeName(m_value.arrayType())) + "[]";
        default: return String(typeName(m_value.type()));
    }
}

interfaces::INode* Input::node() const { return m_node; }

uint64_t Input::index() const {
    if (m_parent) {
        const int64_t at = m_parent->childPosition(m_name, NameMatch::ExactFirst);
        if (at >= 0 && m_parent->child(static_cast<uint64_t>(at)) == this) return static_cast<uint64_t>(at);
        const AttrValue::List list = m_parent->m_value.list();
        for (uint64_t i = 0; i < list.count; ++i)
            if (list.items[i] == this) return i;
    } else if (m_node) {
        const int64_t at = m_node->inputPosition(this);
        if (at >= 0) return static_cast<uint64_t>(at);
    }
    logError("Input::index() called on orphan input '%s', returning 0.", path().buf());
    return 0;
}

bool Input::isBuffer(DataType element) const {
    return m_value.type() == AttrType::Buffer && (element == DataType::Null || m_value.bufferType() == element);
}

bool Input::setAttrInfo(interfaces::IAttrInfo* info) {
    if (m_node) m_node->labelsMayChangeHere();
    holdInstead(m_info, info);
    return true;
}

// ---- Children ----

bool Input::isContainer() const {
    return m_value.type() == AttrType::Array || m_value.type() == AttrType::Object;
}

Input* Input::child(uint64_t index) const {
    const AttrValue::List list = m_value.list();
    return index < list.count ? asInput(list.items[index]) : nullptr;
}

void Input::namesChanged() const {
    if (m_names) m_names->invalidate();
}

int64_t Input::childPosition(const String& name, NameMatch match) const {
    const AttrValue::List list = m_value.list();
    if (list.count == 0) return -1;
    static const String kNoName;
    auto nameAt = [&list](uint64_t i) -> const String& {
        return list.items[i] ? asInput(list.items[i])->m_name : kNoName;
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
            logCannotCreate(typeName(AttrType::Null), name);
            return nullptr;
        }
        default:
            logError("Cannot retrieve '%s' from (non-array, non-object) %s '%s'.", name.buf(),
                     typeName(m_value.type()), m_name.buf());
            return nullptr;
    }
}

void Input::logCannotCreate(const char* typeText, const String& name) const {
    logError("Cannot create %s '%s' in (non-object) %s '%s'.", typeText, name.buf(), typeName(m_value.type()),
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
            logError("Index %s out of range for %s '%s' (count=%s).", String(index).buf(), typeName(m_value.type()),
                     m_name.buf(), String(count).buf());
            return nullptr;
        }
        default:
            logError("Cannot retrieve index %s from (non-array, non-object) %s '%s'.", String(index).buf(),
                     typeName(m_value.type()), m_name.buf());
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
        logCannotCreate(typeName(type), name);
        return nullptr;
    }
    return createChild(name, type, AttrType::Null);
}

interfaces::IInput* Input::createArray(String name, AttrType elementType) {
    if (m_value.type() != AttrType::Object) {
        logError("Cannot create array<%s> '%s' in (non-object) %s '%s'.", typeName(elementType), name.buf(),
                 typeName(m_value.type()), m_name.buf());
        return nullptr;
    }
    return createChild(name, AttrType::Array, elementType);
}

Input* Input::createChild(const String& name, AttrType type, AttrType arrayType) {
    if (!name.isSimpleCID() && name[0] != '[') {
        logError("Cannot create illegally-named Input '%s' at %s.", name.buf(), path().buf());
        return nullptr;
    }
    if (Input* existing = findExistingChild(name, type, arrayType)) return existing;
    Input* child = new Input(m_node, this, name, type, arrayType);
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
                       typeName(arrayType));
    } else if (type == AttrType::Buffer) {
        if (!child->isBuffer(DataType::Null))
            logWarning("Cannot re-create %s input %s as %s[].", child->typeString().buf(), child->path().buf(),
                       dataTypeName(DataType::Null));
    } else if (child->type() != type) {
        logWarning("Cannot re-create %s input %s as %s.", child->typeString().buf(), child->path().buf(),
                   typeName(type));
    }
    return child;
}

// The list grows geometrically: a long run of appends costs amortised constant time each.
bool Input::appendChild(Input* child) {
    AttrValue::List list = m_value.releaseList();
    uint64_t capacity = list.bytes / sizeof(interfaces::IInput*);
    if (list.count >= capacity) {
        const uint64_t wanted = capacity < 4 ? 4 : capacity * 2;
        void* grown = wanted < (uint64_t(1) << 60) ? std::realloc(list.items, wanted * sizeof(interfaces::IInput*))
                                                   : nullptr;
        if (!grown) {
            m_value.adoptList(list.items, list.count, capacity, list.elemType);
            return false;
        }
        list.items = static_cast<interfaces::IInput**>(grown);
        capacity = wanted;
    }
    list.items[list.count++] = child;
    m_value.adoptList(list.items, list.count, capacity, list.elemType);
    if (m_names) m_names->appended(child->m_name, list.count);
    return true;
}

Input* Input::takeChild(uint64_t index) {
    AttrValue::List list = m_value.releaseList();
    uint64_t capacity = list.bytes / sizeof(interfaces::IInput*);
    Input* child = asInput(list.items[index]);
    std::memmove(list.items + index, list.items + index + 1, (list.count - index - 1) * sizeof(interfaces::IInput*));
    --list.count;
    if (list.count == 0) {
        std::free(list.items);
        list.items = nullptr;
        capacity = 0;
    } else if (capacity > 16 && list.count * 4 <= capacity) {
        if (void* smaller = std::realloc(list.items, list.count * 2 * sizeof(interfaces::IInput*))) {
            list.items = static_cast<interfaces::IInput**>(smaller);
            capacity = list.count * 2;
        }
    }
    m_value.adoptList(list.items, list.count, capacity, list.elemType);
    namesChanged();
    return child;
}

// Only the elements after a removed one change their names; the others keep name and path.
void Input::renameElementsFrom(uint64_t index) {
    const AttrValue::List list = m_value.list();
    for (uint64_t i = index; i < list.count; ++i) {
        Input* element = asInput(list.items[i]);
        if (!element) continue;
        element->m_name = elementName(i);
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
        logError("Cannot remove '%s' from (non-array, non-object) %s '%s'.", name.buf(), typeName(m_value.type()),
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
    logError("Cannot clear (non-array, non-object) %s '%s'.", typeName(type), m_name.buf());
    return false;
}

// The members of an object element that have a description of their own go back to its
// default; the others keep their values.
void Input::resetDescribedMembers() {
    const AttrValue::List list = m_value.list();
    for (uint64_t i = 0; i < list.count; ++i) {
        Input* member = asInput(list.items[i]);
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

interfaces::IInput* Input::appendElement() {
    if (m_value.type() != AttrType::Array) {
        logError("Cannot append to (non-array) %s '%s'.", typeName(m_value.type()), m_name.buf());
        return nullptr;
    }
    const uint64_t count = inputCount();
    if (count == 0) return createChild(elementName(0), m_value.arrayType(), AttrType::Null);

    // The copy is made, placed and reset with the node's events off, so that adding it raises
    // exactly one event.
    Input* first = child(0);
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

// ---- Hash ----

uint64_t Input::hash(StringVector skip) const {
    if (m_isMeta || m_name[0] == '_' || skip.find(m_name, true) >= 0) return 0;
    if (m_parent && m_node && m_parent->m_name == "preview" && m_node->isTypeOf(String("material"))) return 0;
    uint64_t h = m_name.hash();
    if (const uint64_t v = m_value.hash(skip)) h = combineHashes(h, v);
    if (m_output)
        if (const uint64_t v = m_output->hash(skip)) h = combineHashes(h, v);
    return h;
}

// ---- Meta inputs ----

interfaces::IInput* Input::meta(String name, AttrType type) {
    if (!m_node) return nullptr;
    Input* metaObject = m_node->metaObject();
    if (!metaObject) return nullptr;
    interfaces::IInput* own = metaObject->createInput(metaKey(), AttrType::Object);
    if (!own || name.isEmpty() || type == AttrType::Null) return own;
    return own->createInput(name, type);
}

Input* Input::findMeta(const String& name, AttrType type) const {
    if (!m_node) return nullptr;
    Input* metaObject = m_node->metaInput();
    Input* own = metaObject ? metaObject->findChild(metaKey()) : nullptr;
    if (!own || name.isEmpty() || type == AttrType::Null) return own;
    return own->findChild(name);
}

// ---- Connection (the structure; connecting with checks and undo is the connection's own) ----

interfaces::IOutput* Input::output() const { return m_output; }

bool Input::attachTo(Output* output) {
    if (!output) return false;
    Output* previous = m_output;
    if (previous == output) return true;
    if (previous) previous->dropInput(this);
    output->addInput(this);
    m_output = output;
    graphChanged();
    linkChanged();
    if (m_node) m_node->notifyInputConnected(this, output, previous);
    if (previous) decRef();  // the reference the previous output's list held
    return true;
}

// ---- Raw value access ----

bool Input::assignValue(const AttrValue& value) { return assignValue(AttrValue(value)); }

bool Input::assignValue(AttrValue&& value) {
    const AttrType type = m_value.type();
    if (type != AttrType::Null && type != value.type()) {
        logWarning("Cannot assign %s %s to %s %s.", typeName(value.type()), value.toLiteral().buf(), typeName(type),
                   path().buf());
        return false;
    }
    releaseList();
    m_value = std::move(value);
    // The elements or members handed over become this input's: their links and paths follow.
    // One that still belongs to another container is copied instead of taken from it.
    const AttrValue::List list = m_value.list();
    for (uint64_t i = 0; i < list.count; ++i) {
        Input* child = asInput(list.items[i]);
        if (!child) continue;
        if (child->m_parent && child->m_parent != this) {
            Input* copy = clone(child, m_node, this);
            copy->relinkClone();
            list.items[i] = copy;
            child->decRef();
            child = copy;
        }
        child->m_parent = this;
        child->m_node = m_node;
        child->updatePath();
    }
    namesChanged();
    if (m_node) m_node->setDirty(true);
    return true;
}

AttrValue* Input::value() {
    namesChanged();  // the caller may change the members
    return &m_value;
}

// Stores `value` and reports a change to the node, as a typed write does: nothing when the value
// is the same.
void Input::storeValue(AttrValue&& value) {
    if (sameValue(m_value, value)) return;
    AttrValue previous(std::move(m_value));
    m_value = std::move(value);
    if (m_node) m_node->notifyInputChanged(this, previous);
}

// ---- Defaults ----

void Input::applyValueAsDefault() {
    switch (m_value.type()) {
        case AttrType::Bool: setDefault(m_value.boolValue()); break;
        case AttrType::Int: setDefault(m_value.intValue()); break;
        case AttrType::UInt: setDefault(m_value.uintValue()); break;
        case AttrType::Real: setDefault(m_value.realValue()); break;
#define ZR_DEFAULT_FROM_VALUE(Name)         \
    case AttrType::Name: {                  \
        math::Name v;                       \
        m_value.read##Name(v);              \
        setDefault(v);                      \
        break;                              \
    }
            ZR_DEFAULT_FROM_VALUE(Vec2)
            ZR_DEFAULT_FROM_VALUE(Vec3)
            ZR_DEFAULT_FROM_VALUE(Vec4)
            ZR_DEFAULT_FROM_VALUE(Pos2)
            ZR_DEFAULT_FROM_VALUE(Pos3)
            ZR_DEFAULT_FROM_VALUE(Quat)
            ZR_DEFAULT_FROM_VALUE(Rgba)
            ZR_DEFAULT_FROM_VALUE(Mat3)
            ZR_DEFAULT_FROM_VALUE(Mat4)
#undef ZR_DEFAULT_FROM_VALUE
        case AttrType::Node: setDefault(m_value.node()); break;
        default: break;  // String, Buffer, Null, Array and Object write nothing
    }
}

// The default of this input's type as `info` gives it (the neutral value when it gives none).
AttrValue Input::defaultValue(interfaces::IAttrInfo* info) const {
    switch (m_value.type()) {
#define ZR_DEFAULT_OF(Name, T)               \
    case AttrType::Name: {                   \
        T v = neutral<T>();                  \
        if (info) info->getDefault(v);       \
        return AttrValue(v);                 \
    }
        ZR_DEFAULT_OF(Bool, bool)
        ZR_DEFAULT_OF(Int, int64_t)
        ZR_DEFAULT_OF(UInt, uint64_t)
        ZR_DEFAULT_OF(Real, double)
        ZR_DEFAULT_OF(Vec2, math::Vec2)
        ZR_DEFAULT_OF(Vec3, math::Vec3)
        ZR_DEFAULT_OF(Vec4, math::Vec4)
        ZR_DEFAULT_OF(Pos2, math::Pos2)
        ZR_DEFAULT_OF(Pos3, math::Pos3)
        ZR_DEFAULT_OF(Quat, math::Quat)
        ZR_DEFAULT_OF(Rgba, math::Rgba)
        ZR_DEFAULT_OF(Mat3, math::Mat3)
        ZR_DEFAULT_OF(Mat4, math::Mat4)
        ZR_DEFAULT_OF(String, String)
#undef ZR_DEFAULT_OF
        case AttrType::Node: {
            interfaces::INode* node = nullptr;
            if (info) info->getDefault(node);
            return AttrValue(node);
        }
        case AttrType::Buffer: {
            BufRef view;
            if (info) info->getDefault(view);
            AttrValue v(AttrType::Buffer);
            v.setBuffer(view);
            return v;
        }
        default: return AttrValue(m_value.type());
    }
}

void Input::clearContents() {
    switch (m_value.type()) {
        case AttrType::Buffer: std::free(m_value.releaseBuffer().data); break;  // the element type stays
        case AttrType::Array: releaseList(); break;
        case AttrType::Object: {
            const AttrValue::List list = m_value.list();
            for (uint64_t i = 0; i < list.count; ++i)
                if (list.items[i]) asInput(list.items[i])->clearContents();
            break;
        }
        default: break;
    }
}

// ---- Description access ----

interfaces::IAttrInfo* Input::ownInfo(AttrType setterType) {
    if (!m_info) {
        // An input without description is labelled by its name as it stands.
        if (m_node) m_node->labelsMayChangeHere();
        auto* info = new AttrInfo(m_value.type() == AttrType::Null ? setterType : m_value.type());
        info->incRef();
        m_info = info;
    }
    return m_info;
}

interfaces::IAttrInfo* Input::readableInfo() const {
    if (m_info) return m_info;
    if (m_parent && m_parent->isArray(AttrType::Null)) return m_parent->m_info;
    return nullptr;
}

#define ZR_INPUT_META_GETTER(group, T)                  \
    bool Input::group(ValueOut<T> out) const {          \
        setNeutral(out);                                \
        interfaces::IAttrInfo* info = readableInfo();   \
        return info && info->group(out);                \
    }
#define ZR_INPUT_META_SETTER(group, Name, T) \
    bool Input::group(ValueIn<T> value) { return ownInfo(AttrType::Name)->group(value); }
#define ZR_INPUT_META_ACCESS(Name, T)               \
    ZR_INPUT_META_GETTER(getDefault, T)             \
    ZR_INPUT_META_GETTER(getMin, T)                 \
    ZR_INPUT_META_GETTER(getMax, T)                 \
    ZR_INPUT_META_GETTER(getSoftMin, T)             \
    ZR_INPUT_META_GETTER(getSoftMax, T)             \
    ZR_INPUT_META_SETTER(setDefault, Name, T)       \
    ZR_INPUT_META_SETTER(setMin, Name, T)           \
    ZR_INPUT_META_SETTER(setMax, Name, T)           \
    ZR_INPUT_META_SETTER(setSoftMin, Name, T)       \
    ZR_INPUT_META_SETTER(setSoftMax, Name, T)
ZR_T16(ZR_INPUT_META_ACCESS)
#undef ZR_INPUT_META_ACCESS
#undef ZR_INPUT_META_SETTER
#undef ZR_INPUT_META_GETTER

}  // namespace zr::kesto_sdk::impl

extern "C" int64_t impl_inputInstanceCount() { return zr::kesto_sdk::impl::Input::liveCount(); }
