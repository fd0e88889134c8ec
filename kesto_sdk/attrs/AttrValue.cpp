#include "kesto_sdk/attrs/AttrValue.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/attrs/InputStorage.h"
#include "kesto_sdk/attrs/PinnedCounts.h"
#include "kesto_sdk/nodes/GraphVersion.h"

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "core/values/ByteEscapes.h"
#include "core/values/Hash.h"
#include "core/values/StringIO.h"
#include "core/values/internal/NumberText.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/attrs/internal/ValueKinds.h"
#include "kesto_sdk/nodes/Node.h"

namespace zr::math {

namespace {

/// Room for the component text of sixteen doubles, NUL included.
constexpr size_t kComponentTextMax = 16 * (impl::kFixedTextMax + 1);

/// Writes the component text of `count` doubles into `out`, `separator` between components;
/// NUL-terminated; returns its length. Display texts and hashes take 12 decimals; scene text
/// (`exact`) takes them only when they read back to the same double.
size_t componentText(const double* c, int count, char separator, char* out, bool exact = false) {
    size_t len = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0) out[len++] = separator;
        len += exact ? impl::exactRealText(c[i], 12, out + len) : impl::fixedText(c[i], 12, out + len);
    }
    out[len] = '\0';
    return len;
}

}  // namespace

String toString(const double* components, int count) {
    if (count <= 0) return String();
    if (count > 16) count = 16;  // the text buffer holds sixteen components
    char text[kComponentTextMax];
    return String(text, componentText(components, count, ' ', text));
}

}  // namespace zr::math

namespace zr::kesto_sdk {

const char* attrTypeName(AttrType type) {
    static const char* const kNames[] = {"Null", "Bool", "Int",  "UInt", "Real",   "Vec2", "Vec3",
                                         "Vec4", "Pos2", "Pos3", "Quat", "Rgba",   "Mat3", "Mat4",
                                         "String", "Node", "Buffer", "Array", "Object"};
    const auto i = static_cast<uint32_t>(type);
    return i < std::size(kNames) ? kNames[i] : "<unknown>";
}

namespace impl {

namespace {

using interfaces::IInput;
using interfaces::INode;



/// The String hash of the decimal text of `value`.
template <class Int>
uint64_t decimalHash(Int value) {
    char text[zr::impl::kIntegerTextMax];
    *std::to_chars(text, text + sizeof(text) - 1, value).ptr = '\0';
    return String::hash(text);
}

/// The String hash of String::format(x).
uint64_t realHash(double x) {
    char text[zr::impl::kFixedTextMax + 1];
    text[zr::impl::fixedText(x, 12, text)] = '\0';
    return String::hash(text);
}

/// Appends the scene-text form of a real: 12 decimals when they read back exactly, else the
/// shortest text that does; then 'f' for finite values. Non-finite values stand signed and bare
/// ("+inf", "-nan"): "nanf" would read as no number.
void appendRealLiteral(StringIO& out, double x) {
    char text[zr::impl::kFixedTextMax + 2];
    size_t len = zr::impl::exactRealText(x, 12, text);
    if (std::isfinite(x)) text[len++] = 'f';
    out.append(text, len);
}

/// Appends the decimal text of `value`.
template <class Int>
void appendDecimal(StringIO& out, Int value) {
    char text[zr::impl::kIntegerTextMax];
    out.append(text, uint64_t(std::to_chars(text, text + sizeof text, value).ptr - text));
}

/// Appends the name of `type` in lower case ("vec3", "mat4", "rgba8").
void appendLowerName(StringIO& out, const char* name) {
    char lower[16];
    while (*name) {
        uint64_t n = 0;
        for (; name[n] && n < sizeof lower; ++n) lower[n] = String::toLower(name[n]);
        out.append(lower, n);
        name += n;
    }
}

/// The components of a matrix without storage.
constexpr double kZeroDoubles[kMatrixDoubles] = {};

/// Malloc storage of `bytes` bytes; throws std::bad_alloc when there is none.
void* allocate(uint64_t bytes) {
    void* p = std::malloc(bytes);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

// ---- Construction and ownership ----

LiveCount<int64_t> AttrValue::s_live{0};
int64_t AttrValue::liveCount() { return s_live.load(std::memory_order_relaxed) - pinnedCount(PinnedKind::AttrValue); }

AttrValue::AttrValue(bool value) : m_type(AttrType::Bool) {
    countLive(1);
    m_p.b = value ? 1 : 0;
}
AttrValue::AttrValue(int64_t value) : m_type(AttrType::Int) {
    countLive(1);
    m_p.i = value;
}
AttrValue::AttrValue(uint64_t value) : m_type(AttrType::UInt) {
    countLive(1);
    m_p.u = value;
}
AttrValue::AttrValue(double value) : m_type(AttrType::Real) {
    countLive(1);
    m_p.d[0] = value;
}

#define ZR_ATTR_VALUE_FROM_MATH(Name)                                                        \
    AttrValue::AttrValue(const math::Name& value) : m_type(AttrType::Name) {                  \
        double* d = isMatrix() ? writableMatrix() : m_p.d;                                    \
        std::memcpy(d, math::components(value), sizeof(double) * math::Name::kComponents);    \
        countLive(1); /* after the storage: a constructor that throws leaves no record */     \
    }
ZR_ATTR_VALUE_FROM_MATH(Vec2)
ZR_ATTR_VALUE_FROM_MATH(Vec3)
ZR_ATTR_VALUE_FROM_MATH(Vec4)
ZR_ATTR_VALUE_FROM_MATH(Pos2)
ZR_ATTR_VALUE_FROM_MATH(Pos3)
ZR_ATTR_VALUE_FROM_MATH(Quat)
ZR_ATTR_VALUE_FROM_MATH(Rgba)
ZR_ATTR_VALUE_FROM_MATH(Mat3)
ZR_ATTR_VALUE_FROM_MATH(Mat4)
#undef ZR_ATTR_VALUE_FROM_MATH

AttrValue::AttrValue(const String& value) : m_type(AttrType::String) {
    countLive(1);
    setString(value);
}

AttrValue::AttrValue(INode* node) : m_type(AttrType::Node) {
    countLive(1);
    setNode(node);
}

AttrValue::AttrValue(const BufRef& view) : m_type(AttrType::Buffer) {
    countLive(1);
    setBuffer(view);
}

AttrValue::AttrValue(const AttrValue& other) : m_type(other.m_type) {
    copyPayload(other);
    countLive(1);  // after the copy: a copy that throws leaves no record behind
}

namespace {
// The input whose own value `value` is, found from the value's place; only for a value that
// ownedByInput() says is one. Callers test that flag, never the pointer: an address made from the
// value's own is never null, and a null test of it has the optimiser consider a value at the
// address of the offset itself (and warn of reading outside it).
Input* owner(const AttrValue* value) { return Input::holding(value); }
// Types whose payload makes dependencies: a node, or element and member inputs. Only the values
// of inputs make the node graph, so only their changes move its version.
bool linksNodes(AttrType type) { return type == AttrType::Node || type == AttrType::Array || type == AttrType::Object; }
}  // namespace

AttrValue::AttrValue(AttrValue&& other) noexcept : m_type(other.m_type), m_p(other.m_p) {
    countLive(1);
    if (other.m_ownedByInput && linksNodes(m_type)) graphChanged();  // an input's value loses its payload
    other.handOverNode();
    other.zeroPayload();
    if (other.m_type == AttrType::String) other.tellOwner();
}

AttrValue& AttrValue::operator=(const AttrValue& other) {
    AttrValue copy(other);  // complete before anything here changes
    *this = std::move(copy);
    return *this;
}

AttrValue& AttrValue::operator=(AttrValue&& other) noexcept {
    if (this == &other) return *this;
    // The old payload is released only after the new one is in place: releasing a node or an
    // element input may end objects that own `other`.
    AttrValue old(std::move(*this));
    if (m_ownedByInput && linksNodes(other.m_type)) graphChanged();
    m_type = other.m_type;
    m_p = other.m_p;
    other.handOverNode();
    other.zeroPayload();
    if (m_type == AttrType::Node && m_p.node && m_ownedByInput) Node::noteReferrer(m_p.node, owner(this), true);
    tellOwner();
    if (other.m_type == AttrType::String) other.tellOwner();
    return *this;
}

void AttrValue::copyOwnedIntoEmpty(const AttrValue& other) {
    // The payload is empty (nothing to release) and of the same type: only the copy's own
    // storage and references are made, and the owner hears of them once.
    m_type = other.m_type;
    copyPayload(other);
    if (m_ownedByInput && linksNodes(m_type)) graphChanged();
    tellOwner();
}

AttrValue::~AttrValue() {
    // A plain number or vector owns nothing, and nobody reads it any more: no clearing.
    if (ownsPayload(m_type)) clear();
    countLive(-1);
}

void AttrValue::zeroPayload() { std::memset(&m_p, 0, sizeof(m_p)); }

void AttrValue::setOwnedByInput(bool owned) {
    if (owned == m_ownedByInput) return;
    // An empty value links nothing, whoever owns it: a new input's does not move the graph.
    const bool links = m_type == AttrType::Node ? m_p.node != nullptr : isList() && m_p.list.count != 0;
    if (links) graphChanged();
    INode* held = node();
    if (held && m_ownedByInput) Node::noteReferrer(held, owner(this), false);
    m_ownedByInput = owned;
    if (held && m_ownedByInput) Node::noteReferrer(held, owner(this), true);
}

void AttrValue::countHolder(INode* node, int delta) const {
    Node::countValueHolder(node, delta);
    if (m_ownedByInput) Node::noteReferrer(node, owner(this), delta > 0);
}

void AttrValue::tellOwner() const {
    if (m_ownedByInput) owner(this)->ownValueChanged();
}

void AttrValue::handOverNode() const {
    if (m_type == AttrType::Node && m_p.node && m_ownedByInput) Node::noteReferrer(m_p.node, owner(this), false);
}

bool AttrValue::overwriteComponents(const void* bytes) {
    const int count = componentCount(m_type);
    if (count == 0) return false;
    std::memcpy(isMatrix() ? writableMatrix() : m_p.d, bytes, sizeof(double) * static_cast<size_t>(count));
    // A move-assigned number tells the owner of the change the same way.
    tellOwner();
    return true;
}

void AttrValue::reset(AttrType type) {
    if (m_ownedByInput && linksNodes(type)) graphChanged();
    clear();
    m_type = type;
    tellOwner();
}

void AttrValue::clear() {
    switch (m_type) {
        case AttrType::String:
            std::free(m_p.text);
            m_p.text = nullptr;
            tellOwner();
            break;
        case AttrType::Node:
            if (m_ownedByInput) graphChanged();
            if (m_p.node) {
                countHolder(m_p.node, -1);
                m_p.node->decRef();
            }
            break;
        case AttrType::Buffer: std::free(m_p.buf.data); break;
        case AttrType::Mat3:
        case AttrType::Mat4: std::free(m_p.m); break;
        case AttrType::Array:
        case AttrType::Object: {
            if (m_ownedByInput) graphChanged();
            // Taken out first, so that an element whose release reaches back here sees an
            // empty list.
            List list = m_p.list;
            zeroPayload();
            for (uint64_t i = 0; i < list.count; ++i)
                if (list.items[i]) list.items[i]->decRef();
            freeListStorage(list);
            break;
        }
        default: break;
    }
    zeroPayload();
}

void AttrValue::copyPayload(const AttrValue& other) {
    switch (other.m_type) {
        case AttrType::String: {
            if (!other.m_p.text) break;
            const size_t n = std::strlen(other.m_p.text) + 1;
            m_p.text = static_cast<char*>(allocate(n));
            std::memcpy(m_p.text, other.m_p.text, n);
            break;
        }
        case AttrType::Node:
            m_p.node = other.m_p.node;
            if (m_p.node) {
                m_p.node->incRef();
                countHolder(m_p.node, 1);
            }
            break;
        case AttrType::Buffer:
            m_p.buf = other.m_p.buf;
            m_p.buf.data = nullptr;
            if (other.m_p.buf.data && other.m_p.buf.bytes) {
                m_p.buf.data = allocate(other.m_p.buf.bytes);
                std::memcpy(m_p.buf.data, other.m_p.buf.data, other.m_p.buf.bytes);
            } else {
                m_p.buf.bytes = 0;
            }
            break;
        case AttrType::Array:
        case AttrType::Object: {
            const List& from = other.m_p.list;
            m_p.list = List{nullptr, 0, 0, from.elemType, 0};
            if (from.count == 0) break;
            const uint64_t bytes = from.count * sizeof(IInput*);
            m_p.list.items = static_cast<IInput**>(allocate(bytes));
            std::memcpy(m_p.list.items, from.items, bytes);
            m_p.list.count = from.count;
            m_p.list.bytes = bytes;
            for (uint64_t i = 0; i < from.count; ++i)
                if (from.items[i]) from.items[i]->incRef();
            break;
        }
        case AttrType::Mat3:
        case AttrType::Mat4:
            if (other.m_p.m) std::memcpy(writableMatrix(), other.m_p.m, sizeof(double) * kMatrixDoubles);
            break;
        default: m_p = other.m_p; break;
    }
}

const double* AttrValue::matrixComponents() const { return m_p.m ? m_p.m : kZeroDoubles; }

double* AttrValue::writableMatrix() {
    if (!m_p.m) {
        m_p.m = static_cast<double*>(allocate(sizeof(double) * kMatrixDoubles));
        std::memset(m_p.m, 0, sizeof(double) * kMatrixDoubles);
    }
    return m_p.m;
}

const double* AttrValue::doubles() const {
    if (isMatrix()) return matrixComponents();
    // A few copies per thread, so that two values can be compared component by component.
    static thread_local double copies[16][kMatrixDoubles];
    static thread_local unsigned next = 0;
    double* copy = copies[next++ % 16];
    std::memset(copy, 0, sizeof(copies[0]));
    std::memcpy(copy, &m_p, sizeof(m_p));
    return copy;
}

// ---- Texts, nodes, buffers, lists ----

bool AttrValue::setString(const String& text) { return setText(std::string_view(text.buf(), text.len())); }

bool AttrValue::setText(std::string_view text) {
    if (m_type != AttrType::String) return false;
    char* copy = nullptr;
    if (!text.empty()) {
        copy = static_cast<char*>(allocate(text.size() + 1));
        std::memcpy(copy, text.data(), text.size());
        copy[text.size()] = '\0';
    }
    std::free(m_p.text);
    m_p.text = copy;
    tellOwner();
    return true;
}

bool AttrValue::freeString() {
    if (m_type != AttrType::String) return false;
    std::free(m_p.text);
    m_p.text = nullptr;
    tellOwner();
    return true;
}

bool AttrValue::setNode(INode* node) {
    if (m_type != AttrType::Node) return false;
    if (m_ownedByInput) graphChanged();
    if (node) {
        node->incRef();
        countHolder(node, 1);
    }
    INode* old = m_p.node;
    m_p.node = node;
    if (old) {
        countHolder(old, -1);
        old->decRef();
    }
    return true;
}

bool AttrValue::adoptNode(INode* node) {
    if (m_type != AttrType::Node) return false;
    if (m_ownedByInput) graphChanged();
    if (node) countHolder(node, 1);
    INode* old = m_p.node;
    m_p.node = node;
    if (old) {
        countHolder(old, -1);
        old->decRef();
    }
    return true;
}

INode* AttrValue::releaseNode() {
    if (m_type != AttrType::Node) return nullptr;
    if (m_ownedByInput) graphChanged();
    INode* node = m_p.node;
    m_p.node = nullptr;
    if (node) countHolder(node, -1);
    return node;
}

BufRef AttrValue::bufferView() const {
    BufRef view;
    if (m_type != AttrType::Buffer) return view;
    view.ptr = m_p.buf.data;
    view.type = m_p.buf.type;
    view.count = m_p.buf.count;
    view.stride = dataTypeSize(m_p.buf.type);
    return view;
}

bool AttrValue::setBuffer(const BufRef& view) {
    if (m_type != AttrType::Buffer) return false;
    const uint64_t size = view.typeSize();
    void* data = nullptr;
    uint64_t count = 0;
    if (view.isValid() && view.count <= UINT64_MAX / size) {
        data = allocate(view.count * size);
        count = view.count;
        const uint64_t stride = view.effectiveStride();
        if (stride == size) {
            std::memcpy(data, view.element(0), count * size);
        } else {
            for (uint64_t i = 0; i < count; ++i)
                std::memcpy(static_cast<char*>(data) + i * size, view.element(i), size);
        }
    }
    return adoptBuffer(data, count, view.type);
}

bool AttrValue::adoptBuffer(void* data, uint64_t count, DataType type, uint64_t offset) {
    if (m_type != AttrType::Buffer) return false;
    void* old = m_p.buf.data;
    const uint64_t size = dataTypeSize(type);
    const bool fits = size == 0 || count <= UINT64_MAX / size;
    m_p.buf = Buffer{data, data ? count : 0, data && fits ? count * size : 0, type, offset};
    if (old != data) std::free(old);
    return true;
}

AttrValue::Buffer AttrValue::releaseBuffer() {
    if (m_type != AttrType::Buffer) return Buffer{};
    Buffer taken = m_p.buf;
    m_p.buf = Buffer{nullptr, 0, 0, taken.type, 0};
    return taken;
}

bool AttrValue::adoptList(IInput** items, uint64_t count, uint64_t capacity, AttrType elemType, uint16_t roomSlot) {
    if (!isList()) return false;
    if (m_ownedByInput) graphChanged();
    if (capacity < count) capacity = count;
    List old = m_p.list;
    m_p.list = List{items, items ? count : 0, items ? capacity * sizeof(IInput*) : 0,
                    m_type == AttrType::Array ? elemType : AttrType::Null, items ? roomSlot : uint16_t(0)};
    if (old.items != items) {
        for (uint64_t i = 0; i < old.count; ++i)
            if (old.items[i]) old.items[i]->decRef();
        freeListStorage(old);
    }
    return true;
}

// A node's lists are short and made with its inputs: beside them they cost no allocation of
// their own, and a read of a container finds its list on the lines it already reads.
IInput** AttrValue::listStorage(uint64_t count, uint16_t& roomSlot) {
    roomSlot = 0;
    const uint64_t bytes = count * sizeof(IInput*);
    if (count < (uint64_t(1) << 20))
        if (void* room = InputStorage::take(bytes, roomSlot)) return static_cast<IInput**>(room);
    return static_cast<IInput**>(allocate(bytes));
}

void AttrValue::freeListStorage(const List& list) {
    if (list.roomSlot)
        InputStorage::release(list.items, list.roomSlot, list.bytes);
    else
        std::free(list.items);
}

bool AttrValue::appendToList(IInput* item) {
    if (!isList()) return false;
    List& list = m_p.list;
    uint64_t capacity = list.bytes / sizeof(IInput*);
    if (list.count >= capacity) {
        const uint64_t wanted = capacity < 4 ? 4 : capacity * 2;
        if (wanted >= (uint64_t(1) << 60)) return false;
        void* grown = nullptr;
        if (!list.items) {
            // A list's first storage lies beside the inputs, as a cloned list's does: a reader
            // that fills many arrays of one element or a few then makes no allocation for them.
            grown = listStorage(wanted, list.roomSlot);
        } else if (!list.roomSlot) {
            grown = std::realloc(list.items, wanted * sizeof(IInput*));
        } else if ((grown = std::malloc(wanted * sizeof(IInput*)))) {
            // A list outgrowing its room moves to storage of its own.
            std::memcpy(grown, list.items, list.count * sizeof(IInput*));
            freeListStorage(list);
            list.roomSlot = 0;
        }
        if (!grown) return false;
        list.items = static_cast<IInput**>(grown);
        list.bytes = wanted * sizeof(IInput*);
    }
    list.items[list.count++] = item;
    // Once, after the change: a graph read before it is then seen as stale.
    if (m_ownedByInput) graphChanged();
    return true;
}

AttrValue::List AttrValue::releaseList() {
    if (!isList()) return List{};
    if (m_ownedByInput) graphChanged();
    List taken = m_p.list;
    m_p.list = List{nullptr, 0, 0, taken.elemType, 0};
    return taken;
}

bool AttrValue::setArrayType(AttrType elemType) {
    if (m_type != AttrType::Array) return false;
    m_p.list.elemType = elemType;
    return true;
}

// ---- Text forms ----

String AttrValue::toString() const {
    char components[math::kComponentTextMax];
    switch (m_type) {
        case AttrType::Null: return String("null");
        case AttrType::Bool: return String(m_p.b ? "true" : "false");
        case AttrType::Int: return String(m_p.i);
        case AttrType::UInt: return String(m_p.u);
        case AttrType::Real: return String::format(m_p.d[0]);
        case AttrType::Vec2:
        case AttrType::Vec3:
        case AttrType::Vec4:
        case AttrType::Pos2:
        case AttrType::Pos3:
        case AttrType::Quat:
        case AttrType::Mat3:
        case AttrType::Mat4:
            return String(components, math::componentText(this->components(), componentCount(m_type), ',', components));
        case AttrType::Rgba: {
            StringIO out;
            for (int i = 0; i < 3; ++i) {
                if (i > 0) out << ',';
                out << unsigned(uint64_t(roundToInt64(m_p.d[i] * 255.0)) & 0xFF);
            }
            return out.str();
        }
        case AttrType::String: return String(text());
        case AttrType::Node: return m_p.node ? m_p.node->id() : String("null");
        case AttrType::Buffer:
            return String::format("Buffer(type=%s, count=%llu)", dataTypeName(m_p.buf.type),
                                  static_cast<unsigned long long>(m_p.buf.count));
        case AttrType::Array:
            return String::format("Array(type=%s, count=%llu)", attrTypeName(m_p.list.elemType),
                                  static_cast<unsigned long long>(m_p.list.count));
        case AttrType::Object:
            return String::format("Object(inputs=%llu)", static_cast<unsigned long long>(m_p.list.count));
        default: return String("Unknown attr type");
    }
}

String AttrValue::toLiteral() const {
    if (m_type == AttrType::Node && m_p.node) return m_p.node->id();  // shared, not copied
    StringIO out;
    appendLiteral(out);
    return out.str();
}

void AttrValue::appendLiteral(StringIO& out) const {
    switch (m_type) {
        case AttrType::Null: out.append("null", 4); break;
        case AttrType::Bool: m_p.b ? out.append("true", 4) : out.append("false", 5); break;
        case AttrType::Int: appendDecimal(out, m_p.i); break;
        case AttrType::UInt:
            appendDecimal(out, m_p.u);
            out << 'u';
            break;
        case AttrType::Real: appendRealLiteral(out, m_p.d[0]); break;
        case AttrType::Vec2:
        case AttrType::Vec3:
        case AttrType::Vec4:
        case AttrType::Pos2:
        case AttrType::Pos3:
        case AttrType::Quat:
        case AttrType::Rgba:
        case AttrType::Mat3:
        case AttrType::Mat4: {
            char components[math::kComponentTextMax];
            const size_t len = math::componentText(this->components(), componentCount(m_type), ' ', components, true);
            appendLowerName(out, attrTypeName(m_type));
            out << '(';
            out.append(components, len);
            out << ')';
            break;
        }
        case AttrType::String:
            out << '"';
            appendEscapedBytes(out, text());
            out << '"';
            break;
        case AttrType::Node:
            if (m_p.node) {
                out << m_p.node->id();
            } else {
                out.append("null", 4);
            }
            break;
        case AttrType::Buffer:
            appendLowerName(out, dataTypeName(m_p.buf.type));
            out << '[' << m_p.buf.count << ']' << '{' << StringIO(bufferView(), true) << '}';
            break;
        default: break;
    }
}

uint64_t AttrValue::hash(const StringVector& skip) const {
    uint64_t h = decimalHash(static_cast<uint32_t>(m_type));
    switch (m_type) {
        case AttrType::Bool: return combineHashes(h, String::hash(m_p.b ? "true" : "false"));
        case AttrType::Int: return combineHashes(h, decimalHash(m_p.i));
        case AttrType::UInt: return combineHashes(h, decimalHash(m_p.u));
        case AttrType::Real: return combineHashes(h, realHash(m_p.d[0]));
        case AttrType::Vec2:
        case AttrType::Vec3:
        case AttrType::Vec4:
        case AttrType::Pos2:
        case AttrType::Pos3:
        case AttrType::Quat:
        case AttrType::Rgba:
        case AttrType::Mat3:
        case AttrType::Mat4: {
            char components[math::kComponentTextMax];
            math::componentText(this->components(), componentCount(m_type), ' ', components);
            return combineHashes(h, String::hash(components));
        }
        case AttrType::String: return combineHashes(h, String::hash(m_p.text));
        case AttrType::Node:
            if (!m_p.node) return h;
            return combineHashes(h, skip.empty() ? m_p.node->id().hash() : m_p.node->hash(skip));
        case AttrType::Buffer: {
            const Buffer& b = m_p.buf;
            h = combineHashes(h, decimalHash(b.count));
            h = combineHashes(h, decimalHash(b.bytes));
            h = combineHashes(h, decimalHash(static_cast<uint32_t>(b.type)));
            h = combineHashes(h, decimalHash(b.offset));
            return combineHashes(h, zr::hash(static_cast<const char*>(b.data), b.bytes));
        }
        case AttrType::Array:
        case AttrType::Object:
            for (uint64_t i = 0; i < m_p.list.count; ++i) {
                IInput* item = m_p.list.items[i];
                if (!item) continue;
                if (const uint64_t x = item->hash(skip)) h = combineHashes(h, x);
            }
            return h;
        default: return h;
    }
}

}  // namespace impl

}  // namespace zr::kesto_sdk
