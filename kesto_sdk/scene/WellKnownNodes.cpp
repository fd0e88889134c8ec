// The nodes that give a scene its shape: the global node, its current state, the state's
// settings and world nodes, and the nodes the settings refer to. The scene keeps no pointer to
// any of them: every getter finds its node afresh through the nodes' inputs, so a host that
// rewires them by hand (or a file that names them differently) is always seen as it stands.

#include <unordered_set>

#include "core/platform/Log.h"
#include "core/values/MathTransform.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/attrs/StateIndex.h"
#include "kesto_sdk/nodes/NodeIterator.h"
#include "kesto_sdk/scene/HandleInputs.h"
#include "kesto_sdk/scene/Scene.h"

namespace zr::kesto_sdk::impl {

using interfaces::INode;
using interfaces::INodeIterator;

namespace {

bool listed(const Scene::NodePtrs& nodes, INode* node) {
    for (INode* n : nodes)
        if (n == node) return true;
    return false;
}

// `node` first, unless it is null or already in the list.
void putFirst(Scene::NodePtrs& nodes, INode* node) {
    if (node && !listed(nodes, node)) nodes.insert(0, node);
}

// The node `holder[input]` refers to, read without evaluation.
template <class Owner>
Node heldBy(const Owner& holder, const char* input) {
    return inputNamed(holder, input).asNode(false);
}

// The node named `name` when it is of `type`, else a new node of `type` asking for `newName`.
INode* reuseOrCreate(Scene& scene, const char* name, const char* type, const char* newName) {
    Node named(scene.findNode(name));
    if (named.isTypeOf(type)) return named.impl();
    return scene.createNode(type, newName, String());
}

}  // namespace

// ---- The chain global -> state -> settings / world ----

INode* Scene::global(bool create) {
    if (INode* named = findNode("global")) return named;
    {
        std::lock_guard<std::recursive_mutex> lock(m_nodeMutex);
        if (!m_globalNodes.empty()) return *m_globalNodes.begin();
    }
    // An empty name becomes "global" when that name is free.
    return create ? createNode("global", String(), String()) : nullptr;
}

INode* Scene::state(bool create) {
    Node g(global(create));
    if (!g) return nullptr;
    Input states = inputNamed(g, "states");
    if (!states.isArray(AttrType::Node)) {
        INode* named = findNode("state");
        if (named) return named;
        logError("Invalid core node defs: there is no global[\"states\"] array.");
        return create ? createNode("state", String(), String()) : nullptr;
    }

    const uint64_t current = inputNamed(g, "currentState").asUInt(false);
    const uint64_t count = states.inputCount();
    if (!stateIndexFits(current, count)) {
        logError("Cannot select state %llu: the scene has %llu states.", static_cast<unsigned long long>(current),
                 static_cast<unsigned long long>(count));
        return nullptr;
    }
    // The current element always exists afterwards, whether creating or not.
    while (states.inputCount() <= current)
        if (!states.appendElement()) return nullptr;
    Input element = states[current];
    Node node = element.asNode(false);
    if (node || !create) return node.impl();

    const Node made(reuseOrCreate(*this, "state", "state", ""));
    if (made) element.setNode(made);
    return stillListed(made.impl());  // observers of the write may have taken it out
}

namespace {

// The node the state holds in `input`; when there is none and `create` is set, the node named
// `name` of `type`, or a new one asking for `newName`, stored there first.
INode* stateMember(Scene& scene, bool create, const char* input, const char* name, const char* type,
                   const char* newName) {
    Node st(scene.state(create));
    if (!st) return nullptr;
    Node node = heldBy(st, input);
    if (node || !create) return node.impl();
    const Node made(reuseOrCreate(scene, name, type, newName));
    if (made) inputNamed(st, input).setNode(made);
    return scene.stillListed(made.impl());  // observers of the write may have taken it out
}

}  // namespace

INode* Scene::settings(bool create) { return stateMember(*this, create, "settings", "settings", "settings", ""); }

INode* Scene::world(bool create) { return stateMember(*this, create, "world", "world", "xform", "world"); }

// ---- What the settings refer to ----

namespace {

Node settingsOf(const Scene& scene) { return Node(const_cast<Scene&>(scene).settings(false)); }

// The node the settings hold in `input` when it is of `type`.
INode* typedSetting(const Scene& scene, const char* input, const char* type) {
    Node node = heldBy(settingsOf(scene), input);
    return node.isTypeOf(type) ? node.impl() : nullptr;
}

}  // namespace

INode* Scene::camera() const { return typedSetting(*this, "camera", "camera"); }
INode* Scene::environment() const { return typedSetting(*this, "environment", "environment"); }
INode* Scene::sun() const { return typedSetting(*this, "sun", "sun"); }
INode* Scene::groundPlane() const { return typedSetting(*this, "groundPlane", "groundPlane"); }
INode* Scene::beautyPass() const { return typedSetting(*this, "beautyPass", "beautyPass"); }
INode* Scene::defaultMaterial() const { return heldBy(settingsOf(*this), "defaultMaterial").impl(); }
INode* Scene::overrideMaterial() const { return heldBy(settingsOf(*this), "overrideMaterial").impl(); }

INode* Scene::solarContext() const {
    Node sun = heldBy(settingsOf(*this), "sun");
    if (sun.isTypeOf("sun")) return sun.impl();
    // Image domes may hand the illumination on to another dome; a chain that comes back to a
    // dome already seen has no sky at its end.
    NodePtrs seen;
    for (Node dome(environment()); dome; dome = heldBy(inputNamed(dome, "overrides"), "illumination")) {
        if (dome.isTypeOf("skyDome")) return dome.impl();
        if (!dome.isTypeOf("imageDome") || listed(seen, dome.impl())) return nullptr;
        seen.push_back(dome.impl());
    }
    return nullptr;
}

// ---- Passes ----

Scene::NodePtrs Scene::extraPassNodes() const {
    NodePtrs out;
    Node s = settingsOf(*this);
    if (!s.hasInput("extraPasses", AttrType::Array)) return out;
    Input passes = inputNamed(s, "extraPasses");
    if (!passes.isArray(AttrType::Node)) return out;
    const uint64_t count = passes.inputCount();
    for (uint64_t i = 0; i < count; ++i) {
        Input element = passes[i];
        if (element.type() != AttrType::Node) continue;
        if (Node pass = element.asNode(false)) out.push_back(pass.impl());
    }
    return out;
}

INodeIterator* Scene::extraPasses() const { return new NodeIterator(extraPassNodes(), false, false); }

INodeIterator* Scene::allPasses() const {
    NodePtrs passes = extraPassNodes();
    putFirst(passes, beautyPass());
    return new NodeIterator(passes, false, false);
}

INodeIterator* Scene::beautyPasses() const {
    NodePtrs passes;
    for (INode* pass : extraPassNodes())
        if (pass->isTypeOf("beautyPass")) passes.push_back(pass);
    putFirst(passes, beautyPass());
    return new NodeIterator(passes, false, false);
}

// ---- Scene-wide values ----

math::Mat4 Scene::axisSystem() const {
    Node w(const_cast<Scene*>(this)->world(false));
    if (!w) return math::Mat4::identity();
    return firstStepXform(w).asMat4(false);
}

math::Vec3 Scene::scale() const { return math::matrixScale(axisSystem()); }

String Scene::colorSpace() const {
    Node s = settingsOf(*this);
    return s ? inputNamed(s, "colorSpace").asString(false) : String("sRGB");
}

String Scene::ocioConfig() const {
    Node s = settingsOf(*this);
    return s ? inputNamed(s, "ocioConfig").asString(true) : String("OCIO");
}

uint64_t Scene::numThreads(bool interactive) const {
    const int64_t requested = inputNamed(settingsOf(*this), interactive ? "iprThreads" : "threads").asInt(true);
    return kesto_sdk::Scene::computeNumThreads(requested);
}

// ---- The state's dependencies ----

INodeIterator* Scene::stateDependencies(StringVector types, bool ordered) const {
    auto* self = const_cast<Scene*>(this);
    Node st(self->state(false));
    NodePtrs out;
    if (st) {
        for (const Node& node : st.dependencies(ordered, false))
            if (types.size() == 0 || node.isTypeOf(types)) out.push_back(node.impl());
        // A state is always reached from a global node, so none is created here.
        if (types.size() == 0 || types.contains("global")) {
            INode* g = self->global(false);
            if (g && !listed(out, g)) out.push_back(g);
        }
        if (types.size() == 0 || types.contains("state"))
            if (!listed(out, st.impl())) out.push_back(st.impl());
    }
    return new NodeIterator(out, false, false);
}

INodeIterator* Scene::unreferencedNodes(StringVector types) const {
    NodePtrs reached;
    if (INodeIterator* deps = stateDependencies(StringVector(), false)) {
        for (INode* node = deps->first(); node; node = deps->next()) reached.push_back(node);
        deps->decRef();
    }
    // A set of the reached nodes keeps this linear in big scenes.
    std::unordered_set<INode*> referenced(reached.begin(), reached.end());
    NodePtrs out;
    for (INode* node : nodesOfTypes(types))
        if (!referenced.count(node)) out.push_back(node);
    return new NodeIterator(out, false, false);
}

}  // namespace zr::kesto_sdk::impl
