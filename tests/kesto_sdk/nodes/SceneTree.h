#pragma once

// A small instancing hierarchy made of fake nodes and inputs, for the path tests and the path
// benchmark: xforms with "steps", "children", "material", "subdivision" and "visibility" inputs,
// instancers, and leaf nodes. Fakes hold node values borrowed (a hierarchy may loop); the tree
// owns every node. Every operation a fake does not define answers an empty value (tests/kesto_sdk/api/Fakes.h).

#include <initializer_list>
#include <vector>

#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"
#include "tests/kesto_sdk/api/Fakes.h"

namespace zr::kesto_sdk::test {

using interfaces::IInput;
using interfaces::INode;

class TreeInput;

/// The input container part of a fake: the inputs it owns, found by name ignoring case.
/// Looking up a missing name is counted, since the library's own lookup would create an input.
template <class Base>
class WithInputs : public Base {
public:
    ~WithInputs() override;

    /// Adds an input (a member or element, for an input) that this fake owns; answers it.
    TreeInput* add(TreeInput* input);
    /// The input of that name, or null.
    TreeInput* member(const String& name) const;

    uint64_t inputCount() const override { return m_inputs.size(); }
    IInput* input(uint64_t index) override;
    bool hasInput(String name, AttrType type) const override;
    IInput* input(String name) override;

    int creatingLookups = 0;

private:
    std::vector<TreeInput*> m_inputs;
};

/// An input holding one value, or the element and member inputs of an array or object. Reads
/// answer false for another type, or for every read while `failReads` is set; each read is
/// counted by whether it asked for evaluation.
class TreeInput : public WithInputs<fakes::StubInput> {
public:
    TreeInput(String name, AttrType type, AttrType elementType = AttrType::Null)
        : m_name(name), m_type(type), m_elementType(elementType) {}

    String name() const override { return m_name; }
    AttrType type() const override { return m_type; }
    bool isArray(AttrType elementType) const override {
        return m_type == AttrType::Array && (elementType == AttrType::Null || elementType == m_elementType);
    }

    bool asReal(double& out, bool evaluate, EvalCtx*) const override {
        return read(AttrType::Real, evaluate, real, out);
    }
    bool asMat4(math::Mat4& out, bool evaluate, EvalCtx*) const override {
        return read(AttrType::Mat4, evaluate, matrix, out);
    }
    bool asString(String& out, bool evaluate, EvalCtx*) const override {
        return read(AttrType::String, evaluate, text, out);
    }
    bool asNode(INode*& out, bool evaluate, EvalCtx*) const override {
        return read(AttrType::Node, evaluate, node, out);
    }
    bool asBuffer(BufRef& out, bool evaluate, EvalCtx*) const override {
        return read(AttrType::Buffer, evaluate, buffer, out);
    }

    double real = 0.0;
    math::Mat4 matrix = math::Mat4::identity();
    String text;
    INode* node = nullptr;
    BufRef buffer;
    bool failReads = false;
    mutable int evaluatingReads = 0;
    mutable int plainReads = 0;

private:
    template <class T>
    bool read(AttrType type, bool evaluate, const T& value, T& out) const {
        ++(evaluate ? evaluatingReads : plainReads);
        if (failReads || m_type != type) return false;
        out = value;
        return true;
    }

    String m_name;
    AttrType m_type;
    AttrType m_elementType;
};

template <class Base>
WithInputs<Base>::~WithInputs() {
    for (TreeInput* input : m_inputs) input->decRef();
}

template <class Base>
TreeInput* WithInputs<Base>::add(TreeInput* input) {
    input->incRef();
    m_inputs.push_back(input);
    return input;
}

template <class Base>
TreeInput* WithInputs<Base>::member(const String& name) const {
    for (TreeInput* input : m_inputs)
        if (input->name().compareNoCase(name) == 0) return input;
    return nullptr;
}

template <class Base>
IInput* WithInputs<Base>::input(uint64_t index) {
    return index < m_inputs.size() ? m_inputs[index] : nullptr;
}

template <class Base>
bool WithInputs<Base>::hasInput(String name, AttrType type) const {
    const TreeInput* input = member(name);
    return input && (type == AttrType::Null || input->type() == type);
}

template <class Base>
IInput* WithInputs<Base>::input(String name) {
    TreeInput* input = member(name);
    if (!input) ++creatingLookups;
    return input;
}

/// A node of a type with bases, owning its inputs; its id is its name.
class TreeNode : public WithInputs<fakes::StubNode> {
public:
    TreeNode(String type, String name, StringVector bases) : m_type(type), m_name(name), m_bases(bases) {}

    String type() const override { return m_type; }
    String name() const override { return m_name; }
    String id() const override { return m_name; }
    bool isTypeOf(String type) const override { return type == m_type || m_bases.contains(type); }
    bool isTypeOf(StringVector types) const override {
        for (uint64_t i = 0; i < types.size(); ++i)
            if (isTypeOf(types[i])) return true;
        return false;
    }
    bool dirty(bool) override { return isDirty; }
    void setDirty(bool dirty) override { isDirty = dirty; }

    bool isDirty = false;

private:
    String m_type;
    String m_name;
    StringVector m_bases;
};

/// Owns the nodes of one test's hierarchy and builds it.
class SceneTree {
public:
    SceneTree() = default;
    SceneTree(const SceneTree&) = delete;
    SceneTree& operator=(const SceneTree&) = delete;
    ~SceneTree() {
        for (TreeNode* node : m_nodes) node->decRef();
    }

    /// A node of `type` that is none of the hierarchy's kinds (a geometry, a light ...).
    TreeNode* leaf(const char* name, const char* type = "mesh",
                   StringVector bases = StringVector({"geometry"})) {
        return keep(new TreeNode(type, name, bases));
    }
    /// An xform with the inputs of its definition, all empty.
    TreeNode* xform(const char* name) {
        return withXformInputs(keep(new TreeNode("xform", name, StringVector())));
    }
    /// An instancer: an xform whose steps may also hold instance matrices.
    TreeNode* instancer(const char* name) {
        return withXformInputs(keep(new TreeNode("instancer", name, StringVector({"xform"}))));
    }
    /// An xform node without any input.
    TreeNode* bareXform(const char* name) { return keep(new TreeNode("xform", name, StringVector())); }
    /// An xform node with "children" alone.
    TreeNode* group(const char* name) {
        TreeNode* node = bareXform(name);
        node->add(new TreeInput("children", AttrType::Array, AttrType::Node));
        return node;
    }

    /// Appends `children` to the "children" of `parent`.
    void parent(TreeNode* parent, std::initializer_list<INode*> children) {
        TreeInput* list = parent->member("children");
        for (INode* child : children) {
            TreeInput* element = list->add(new TreeInput(String(list->inputCount()), AttrType::Node));
            element->node = child;
        }
    }

    /// Appends a motion step to the "steps" of `node`; answers the step.
    TreeInput* step(TreeNode* node, double time, const math::Mat4& matrix) {
        TreeInput* steps = node->member("steps");
        TreeInput* s = steps->add(new TreeInput(String(steps->inputCount()), AttrType::Object));
        s->add(new TreeInput("time", AttrType::Real))->real = time;
        s->add(new TreeInput("xform", AttrType::Mat4))->matrix = matrix;
        return s;
    }
    /// As step(), with the instance buffer `instances`.
    TreeInput* instanceStep(TreeNode* node, double time, const math::Mat4& matrix, BufRef instances) {
        TreeInput* s = step(node, time, matrix);
        s->add(new TreeInput("instances", AttrType::Buffer))->buffer = instances;
        return s;
    }

    static void say(TreeNode* node, const char* visibility) { node->member("visibility")->text = visibility; }
    static void assign(TreeNode* node, const char* input, INode* value) { node->member(input)->node = value; }

private:
    TreeNode* keep(TreeNode* node) {
        node->incRef();
        m_nodes.push_back(node);
        return node;
    }
    static TreeNode* withXformInputs(TreeNode* node) {
        node->add(new TreeInput("steps", AttrType::Array, AttrType::Object));
        node->add(new TreeInput("children", AttrType::Array, AttrType::Node));
        node->add(new TreeInput("material", AttrType::Node));
        node->add(new TreeInput("subdivision", AttrType::Node));
        node->add(new TreeInput("visibility", AttrType::String));
        return node;
    }

    std::vector<TreeNode*> m_nodes;
};

/// Gives back the reference a new path or iterator holds for its creator.
template <class T>
class Created {
public:
    explicit Created(T* object) : m_object(object) {}
    Created(const Created&) = delete;
    Created& operator=(const Created&) = delete;
    ~Created() {
        if (m_object) m_object->decRef();
    }
    T* operator->() const { return m_object; }
    T* get() const { return m_object; }

private:
    T* m_object;
};

}  // namespace zr::kesto_sdk::test
