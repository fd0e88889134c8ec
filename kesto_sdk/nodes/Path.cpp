#include "kesto_sdk/nodes/Path.h"

#include <atomic>
#include <cstring>
#include <string>

#include "core/platform/Log.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/nodes/NodeIterator.h"
#include "kesto_sdk/nodes/NodeTypeTests.h"

namespace zr::kesto_sdk::impl {

using interfaces::IInput;
using interfaces::IInputContainer;
using interfaces::INode;

namespace {

std::atomic<int32_t> g_livePaths{0};

// The names this file looks for, made once: the walks ask for them per node.
struct Words {
    String xform{"xform"};
    String instancer{"instancer"};
    String steps{"steps"};
    String time{"time"};
    String instances{"instances"};
    String children{"children"};
    String visibility{"visibility"};
    String hidden{"hidden"};
    String visible{"visible"};
};

const Words& words() {
    static const Words w;
    return w;
}

// The input `name` of a node or input, or null; unlike input(name) it never creates one.
IInput* findMember(IInputContainer* owner, const String& name, AttrType type = AttrType::Null) {
    return owner && owner->hasInput(name, type) ? owner->input(name) : nullptr;
}

// The element `i` of a "steps" array (i below its count).
IInput* stepAt(IInput* steps, uint64_t i) { return steps->input(i); }

// A step's time, read with evaluation; 0 when the member is missing or unreadable.
double stepTime(IInput* step) {
    double time = 0.0;
    IInput* member = findMember(step, words().time);
    if (!member || !member->asReal(time, true, nullptr)) return 0.0;
    return time;
}

// A step's transform, read with evaluation; the identity when missing or unreadable.
math::Mat4 stepMatrix(IInput* step) {
    math::Mat4 m = math::Mat4::identity();
    IInput* member = findMember(step, words().xform);
    if (!member || !member->asMat4(m, true, nullptr)) return math::Mat4::identity();
    return m;
}

enum class InstanceRead { Found, Beyond, Unsupported };

// Matrix `index` of an instance buffer, read by its element type: Mat4f, Mat4d, or Float taken
// sixteen at a time. Elements are copied out, so the buffer needs no particular alignment.
InstanceRead readInstance(const BufRef& buffer, uint64_t index, math::Mat4& out) {
    if (!buffer.ptr) return InstanceRead::Beyond;
    switch (buffer.type) {
        case DataType::Mat4f: {
            if (index >= buffer.count) return InstanceRead::Beyond;
            float m[16];
            std::memcpy(m, buffer.element(index), sizeof m);
            for (int k = 0; k < 16; ++k) out.m[k / 4][k % 4] = m[k];
            return InstanceRead::Found;
        }
        case DataType::Mat4d: {
            if (index >= buffer.count) return InstanceRead::Beyond;
            std::memcpy(&out.m[0][0], buffer.element(index), sizeof out.m);
            return InstanceRead::Found;
        }
        case DataType::Float: {
            if (index >= buffer.count / 16) return InstanceRead::Beyond;
            for (int k = 0; k < 16; ++k) {
                float f;
                std::memcpy(&f, buffer.element(index * 16 + k), sizeof f);
                out.m[k / 4][k % 4] = f;
            }
            return InstanceRead::Found;
        }
        default: return InstanceRead::Unsupported;
    }
}

// A step's instance matrix `index`; the identity when the member is missing, unreadable, too
// short, or of an element type that holds no matrices (warned about).
math::Mat4 stepInstance(IInput* step, uint64_t index, INode* instancer) {
    math::Mat4 m = math::Mat4::identity();
    IInput* member = findMember(step, words().instances);
    BufRef buffer;
    if (!member || !member->asBuffer(buffer, true, nullptr)) return m;
    switch (readInstance(buffer, index, m)) {
        case InstanceRead::Found: return m;
        case InstanceRead::Beyond: return math::Mat4::identity();
        case InstanceRead::Unsupported: break;
    }
    logWarning("Ignoring instances of '%s' node '%s': %s elements are not matrices (Mat4f, Mat4d or Float).",
               instancer->type().buf(), instancer->name().buf(), dataTypeName(buffer.type));
    return math::Mat4::identity();
}

// The transform of the picked steps, each step's matrix given by `matrixOf`.
template <class MatrixOf>
math::Mat4 pickedMatrix(IInput* steps, const StepPick& pick, MatrixOf&& matrixOf) {
    const math::Mat4 lo = matrixOf(stepAt(steps, pick.lo));
    if (pick.lo == pick.hi) return lo;
    return math::interpolate(lo, matrixOf(stepAt(steps, pick.hi)), pick.fraction);
}

// Built in one buffer: a deep path must not copy its text once per node.
String joinIds(const RefList<INode>& nodes) {
    std::string text;
    for (uint64_t i = 0; i < nodes.size(); ++i) {
        if (i) text += '|';
        const String id = nodes[i]->id();
        text.append(id.buf(), id.len());
    }
    return String(text.c_str(), text.size());
}

}  // namespace

bool isXform(INode* node) { return isOfType(node, words().xform); }

Visibility ownVisibility(INode* node) {
    if (!node || !isXform(node)) return Visibility::Inherit;
    IInput* input = findMember(node, words().visibility);
    String say;
    if (!input || !input->asString(say, true, nullptr) || say.isEmpty()) return Visibility::Inherit;
    if (say.compareNoCase(words().hidden) == 0) return Visibility::Hidden;
    if (say.compareNoCase(words().visible) == 0) return Visibility::Visible;
    return Visibility::Inherit;
}

std::vector<INode*> xformChildren(INode* xform) {
    std::vector<INode*> children;
    IInput* list = findMember(xform, words().children, AttrType::Array);
    if (!list || !list->isArray(AttrType::Node)) return children;
    const uint64_t count = list->inputCount();
    children.reserve(count);
    for (uint64_t i = 0; i < count; ++i) {
        IInput* element = list->input(i);
        INode* child = nullptr;
        if (element && element->asNode(child, false, nullptr) && child) children.push_back(child);
    }
    return children;
}

// ---- Path -----------------------------------------------------------------------------------

Path::Path() {
    g_livePaths.fetch_add(1);
    incRef();
}

Path::Path(std::span<INode* const> nodes) {
    m_nodes.reserve(nodes.size());
    for (INode* node : nodes) m_nodes.push(node);
    rebuildText();
    g_livePaths.fetch_add(1);
    incRef();
}

Path::~Path() { g_livePaths.fetch_sub(1); }

int64_t Path::liveCount() { return g_livePaths.load(); }

void Path::append(INode* node) {
    m_nodes.push(node);
    rebuildText();
}

Path* Path::clone() const {
    std::vector<INode*> nodes(m_nodes.begin(), m_nodes.end());
    return new Path(nodes);
}

void Path::rebuildText() { m_text = joinIds(m_nodes); }

String Path::path() const { return m_text; }

uint64_t Path::hash() const { return m_text.hash(); }

bool Path::dirty() const {
    // The root is the scene's world: its flag says nothing about this placement.
    for (uint64_t i = 1; i < m_nodes.size(); ++i)
        if (m_nodes[i]->dirty(false)) return true;
    return false;
}

interfaces::INodeIterator* Path::nodes() const {
    NodePtrs nodes;
    nodes.reserve(m_nodes.size());
    for (INode* node : m_nodes) nodes.push_back(node);
    return new NodeIterator(nodes, false, false);
}

uint64_t Path::count() const { return m_nodes.size(); }

bool Path::contains(INode* node) const { return node && m_nodes.contains(node); }

INode* Path::root() const { return m_nodes.empty() ? nullptr : m_nodes.front(); }

INode* Path::leaf() const { return m_nodes.empty() ? nullptr : m_nodes.back(); }

INode* Path::parent(uint64_t level) const {
    const uint64_t n = m_nodes.size();
    if (n < 2 || level > n - 2) return nullptr;
    return m_nodes[n - 2 - level];
}

math::Mat4 Path::transform(double time, uint64_t instance) const {
    math::Mat4 accumulated = math::Mat4::identity();
    for (INode* node : m_nodes) {
        const bool placed = isXform(node);
        const bool instances = instance != kNoInstance && isOfType(node, words().instancer);
        if (!placed && !instances) continue;
        IInput* steps = findMember(node, words().steps);
        if (!steps) continue;
        // Each step is one element: its time once, then only the picked steps' matrices.
        const auto pick =
            pickSteps(steps->inputCount(), time, [&](uint64_t i) { return stepTime(stepAt(steps, i)); });
        if (!pick) continue;
        // Leaf-most first for row vectors: each node's matrix goes on the left of its parent's,
        // and an instance's on the left of its instancer's.
        if (placed) accumulated = math::multiply(accumulated, pickedMatrix(steps, *pick, stepMatrix));
        if (instances)
            accumulated = math::multiply(accumulated, pickedMatrix(steps, *pick, [&](IInput* step) {
                                             return stepInstance(step, instance, node);
                                         }));
    }
    return accumulated;
}

bool Path::visible() const {
    // The leaf-most xform that has a say decides.
    for (uint64_t i = m_nodes.size(); i-- > 0;) {
        const Visibility v = ownVisibility(m_nodes[i]);
        if (v != Visibility::Inherit) return v == Visibility::Visible;
    }
    return true;
}

INode* Path::assignment(const char* input) const {
    INode* result = nullptr;
    const String type(input);
    for (INode* node : m_nodes) {
        if (!isXform(node)) break;
        IInput* slot = findMember(node, type, AttrType::Node);
        if (!slot) {
            logWarning("Missing '%s' input on '%s' node '%s'.", input, node->type().buf(),
                       node->name().buf());
            continue;
        }
        INode* assigned = nullptr;
        if (!slot->asNode(assigned, false, nullptr) || !assigned) continue;
        if (assigned->isTypeOf(type)) {
            result = assigned;  // a deeper assignment replaces a shallower one
            continue;
        }
        logWarning("Ignoring '%s' node '%s' assigned to '%s' input on '%s' node '%s'.",
                   assigned->type().buf(), assigned->name().buf(), input, node->type().buf(),
                   node->name().buf());
    }
    return result;
}

INode* Path::material() const { return assignment("material"); }

INode* Path::subdivision() const { return assignment("subdivision"); }

}  // namespace zr::kesto_sdk::impl

extern "C" ZR_API int64_t impl_pathInstanceCount() { return zr::kesto_sdk::impl::Path::liveCount(); }
