#pragma once

// A small working model of a definition node behind the SDK interfaces, for the tests and the
// fuzz target of the definition reader: inputs and outputs found by name ignoring ASCII case,
// object members and array elements, typed writes that keep the value, descriptions held by
// reference, and switches that make creation fail. Paths read "node.input", "node.obj.member"
// and "node.array[0]". Every object counts itself while alive (model::alive()).

#include <atomic>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/platform/Log.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/api/Output.h"
#include "kesto_sdk/attrs/AttrValue.h"

namespace zr::kesto_sdk::model {

using impl::AttrValue;

/// Model objects alive.
inline std::atomic<int>& alive() {
    static std::atomic<int> count{0};
    return count;
}

template <class R>
R stubResult() {
    if constexpr (!std::is_void_v<R>) return R{};
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define ZR_MODEL_STUB(Kind, HandleResult, InterfaceResult, name, HandleParams, InterfaceParams, CallArgs, Neutral) \
    InterfaceResult name InterfaceParams override { return stubResult<InterfaceResult>(); }

class InputStub : public interfaces::IInput {
public:
#define ZR_OP ZR_MODEL_STUB
#include "kesto_sdk/api/ops/IAttr.def"
#include "kesto_sdk/api/ops/IInput.def"
#include "kesto_sdk/api/ops/IInputContainer.def"
#undef ZR_OP
};

class OutputStub : public interfaces::IOutput {
public:
#define ZR_OP ZR_MODEL_STUB
#include "kesto_sdk/api/ops/IAttr.def"
#include "kesto_sdk/api/ops/IOutput.def"
#undef ZR_OP
};

class NodeStub : public interfaces::INode {
public:
#define ZR_OP ZR_MODEL_STUB
#include "kesto_sdk/api/ops/IInputContainer.def"
#include "kesto_sdk/api/ops/INode.def"
#undef ZR_OP
};

#undef ZR_MODEL_STUB
#pragma GCC diagnostic pop

/// Reference counting from 0, with the live count.
template <class Base>
class Counted : public Base {
public:
    Counted() { ++alive(); }
    void incRef() override { ++m_refs; }
    void decRef() override {
        if (--m_refs == 0) delete this;
    }

protected:
    ~Counted() override { --alive(); }

private:
    std::atomic<int> m_refs{0};
};

/// What makes creation fail, shared by a node and everything below it.
struct Failures {
    bool createInput = false;
    bool appendElement = false;
    bool createOutput = false;
    bool typedWrites = false;
    /// When not negative: how many more times descriptions are handed out before every input and
    /// output answers that it has none.
    mutable int infoReads = -1;

    interfaces::IAttrInfo* handOut(interfaces::IAttrInfo* info) const {
        if (infoReads < 0) return info;
        if (infoReads == 0) return nullptr;
        --infoReads;
        return info;
    }
};

inline String typeText(AttrType type, AttrType element, DataType buffer) {
    if (type == AttrType::Array) return String(attrTypeName(element)) + "[]";
    if (type == AttrType::Buffer) return String(dataTypeName(buffer)) + "[]";
    return String(attrTypeName(type));
}

/// Holds one reference of each object in a list and gives them back at the end.
template <class T>
class OwnedList {
public:
    OwnedList() = default;
    OwnedList(const OwnedList&) = delete;
    OwnedList& operator=(const OwnedList&) = delete;
    ~OwnedList() {
        for (T* item : m_items) item->decRef();
    }
    T* add(T* item) {
        item->incRef();
        m_items.push_back(item);
        return item;
    }
    uint64_t size() const { return m_items.size(); }
    T* at(uint64_t i) const { return i < m_items.size() ? m_items[i] : nullptr; }
    /// Whether an item is named `name` (ignoring ASCII case) and has `type` (Null: any).
    bool has(const String& name, AttrType type) const {
        const T* item = find(name);
        return item && (type == AttrType::Null || item->type() == type);
    }
    /// The first item named `name`, exactly or else ignoring ASCII case.
    T* find(const String& name) const {
        for (T* item : m_items)
            if (item->name() == name) return item;
        for (T* item : m_items)
            if (item->name().compareNoCase(name) == 0) return item;
        return nullptr;
    }

private:
    std::vector<T*> m_items;
};

/// An input: a value of one type, a description, and members or elements for objects and arrays.
class Input final : public Counted<InputStub> {
public:
    Input(const Failures* failures, String path, String name, AttrType type, AttrType element = AttrType::Null)
        : m_failures(failures), m_path(std::move(path)), m_name(std::move(name)), m_type(type), m_element(element),
          m_value(type) {}

    String name() const override { return m_name; }
    AttrType type() const override { return m_type; }
    String typeString() const override { return typeText(m_type, m_element, m_buffer); }
    String path() const override { return m_path; }
    interfaces::IAttrInfo* attrInfo() const override { return m_failures->handOut(m_info); }
    bool setAttrInfo(interfaces::IAttrInfo* info) override {
        if (info) info->incRef();
        if (m_info) m_info->decRef();
        m_info = info;
        return true;
    }
    AttrType arrayType() const override { return m_type == AttrType::Array ? m_element : AttrType::Null; }
    DataType bufferType() const override { return m_type == AttrType::Buffer ? m_buffer : DataType::Null; }
    bool isArray(AttrType element) const override {
        return m_type == AttrType::Array && (element == AttrType::Null || element == m_element);
    }
    bool isObject() const override { return m_type == AttrType::Object; }
    bool isObjectArray() const override { return isArray(AttrType::Object); }

    // Members of an object.
    interfaces::IInput* createInput(String name, AttrType type) override { return createMember(name, type, AttrType::Null); }
    interfaces::IInput* createArray(String name, AttrType element) override {
        return createMember(name, AttrType::Array, element);
    }
    bool hasInput(String name, AttrType type) const override { return m_children.has(name, type); }
    uint64_t inputCount() const override { return m_children.size(); }
    interfaces::IInput* input(String name) override {
        if (Input* in = m_children.find(name)) return in;
        return m_type == AttrType::Object ? createMember(name, AttrType::Null, AttrType::Null) : nullptr;
    }
    interfaces::IInput* input(uint64_t index) override { return m_children.at(index); }
    interfaces::IInput* appendElement() override {
        if (m_type != AttrType::Array || m_failures->appendElement) return nullptr;
        const String name = String::format("[%llu]", static_cast<unsigned long long>(m_children.size()));
        return m_children.add(new Input(m_failures, m_path + name, name, m_element));
    }

    // Typed writes keep a value of the input's type.
    using InputStub::set;
#define ZR_MODEL_SET(Name, T) \
    bool set(ValueIn<T> value) override { return store(AttrValue(value)); }
    ZR_T16(ZR_MODEL_SET)
#undef ZR_MODEL_SET

    /// The value the last accepted typed write left.
    const AttrValue& value() const { return m_value; }

private:
    ~Input() override {
        if (m_info) m_info->decRef();
    }

    Input* createMember(const String& name, AttrType type, AttrType element) {
        if (m_type != AttrType::Object || !name.isSimpleCID() || m_failures->createInput) return nullptr;
        return m_children.add(new Input(m_failures, m_path + "." + name, name, type, element));
    }

    bool store(AttrValue value) {
        if (m_failures->typedWrites || value.type() != m_type) return false;
        if (m_type == AttrType::Buffer) m_buffer = value.bufferType();
        m_value = std::move(value);
        return true;
    }

    const Failures* m_failures;
    String m_path;
    String m_name;
    AttrType m_type;
    AttrType m_element;
    DataType m_buffer = DataType::Null;
    AttrValue m_value;
    interfaces::IAttrInfo* m_info = nullptr;
    OwnedList<Input> m_children;
};

/// An output: a name, a type and a description.
class Output final : public Counted<OutputStub> {
public:
    Output(const Failures* failures, String path, String name, AttrType type, DataType buffer)
        : m_failures(failures), m_path(std::move(path)), m_name(std::move(name)), m_type(type), m_buffer(buffer) {}

    String name() const override { return m_name; }
    AttrType type() const override { return m_type; }
    String typeString() const override { return typeText(m_type, AttrType::Null, m_buffer); }
    String path() const override { return m_path; }
    DataType bufferType() const override { return m_buffer; }
    interfaces::IAttrInfo* attrInfo() const override { return m_failures->handOut(m_info); }
    bool setAttrInfo(interfaces::IAttrInfo* info) override {
        if (info) info->incRef();
        if (m_info) m_info->decRef();
        m_info = info;
        return true;
    }

private:
    ~Output() override {
        if (m_info) m_info->decRef();
    }

    const Failures* m_failures;
    String m_path;
    String m_name;
    AttrType m_type;
    DataType m_buffer;
    interfaces::IAttrInfo* m_info = nullptr;
};

/// A definition node named `name`.
class Node final : public Counted<NodeStub> {
public:
    explicit Node(String name = String("def")) : m_name(std::move(name)) {}

    Failures failures;

    String name() const override { return m_name; }
    String type() const override { return m_name; }

    interfaces::IInput* createInput(String name, AttrType type) override { return create(name, type, AttrType::Null); }
    interfaces::IInput* createArray(String name, AttrType element) override {
        return create(name, AttrType::Array, element);
    }
    bool hasInput(String name, AttrType type) const override { return m_inputs.has(name, type); }
    uint64_t inputCount() const override { return m_inputs.size(); }
    /// An input that does not exist is made with the Null type, as a node does.
    interfaces::IInput* input(String name) override {
        if (Input* in = m_inputs.find(name)) return in;
        return create(name, AttrType::Null, AttrType::Null);
    }
    interfaces::IInput* input(uint64_t index) override { return m_inputs.at(index); }

    interfaces::IOutput* createOutput(String name, AttrType type) override {
        if (type == AttrType::Node || type == AttrType::Buffer || type == AttrType::Array || type == AttrType::Object) {
            logError("Cannot create output %s '%s' (type not supported for output).", attrTypeName(type), name.buf());
            return nullptr;
        }
        return addOutput(name, type, DataType::Null);
    }
    interfaces::IOutput* createBufferOutput(String name, DataType element) override {
        return addOutput(name, AttrType::Buffer, element);
    }
    bool hasOutput(String name, AttrType type) const override { return m_outputs.has(name, type); }
    uint64_t outputCount() const override { return m_outputs.size(); }
    interfaces::IOutput* output(String name) const override { return m_outputs.find(name); }
    interfaces::IOutput* output(uint64_t index) const override { return m_outputs.at(index); }

    /// The model input at `index`, for reading back its value.
    Input* modelInput(uint64_t index) const { return m_inputs.at(index); }

private:
    ~Node() override = default;

    Input* create(const String& name, AttrType type, AttrType element) {
        if (!name.isSimpleCID() || failures.createInput) return nullptr;
        return m_inputs.add(new Input(&failures, m_name + "." + name, name, type, element));
    }

    Output* addOutput(const String& name, AttrType type, DataType buffer) {
        if (failures.createOutput) return nullptr;
        return m_outputs.add(new Output(&failures, m_name + "." + name, name, type, buffer));
    }

    String m_name;
    OwnedList<Input> m_inputs;
    OwnedList<Output> m_outputs;
};

/// Holds one reference of a new model node for a scope.
class Held {
public:
    explicit Held(String name = String("def")) : m_node(new Node(std::move(name))) { m_node->incRef(); }
    ~Held() { m_node->decRef(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    Node* operator->() const { return m_node; }
    Node* get() const { return m_node; }

private:
    Node* m_node;
};

}  // namespace zr::kesto_sdk::model
