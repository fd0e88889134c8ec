// The scene hash (what a render of the scene depends on, compared with the hash kept in resume
// files) and the scene's dirty state. Both are cached and dropped by every change notification.

#include <vector>

#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/api/Iterators.h"
#include "kesto_sdk/api/Node.h"
#include "kesto_sdk/attrs/internal/ValueKinds.h"
#include "kesto_sdk/nodes/Node.h"
#include "kesto_sdk/nodes/NodeHashSession.h"
#include "kesto_sdk/scene/Scene.h"

namespace zr::kesto_sdk::impl {

namespace {

// Node types and input names that only change what happens to the image after rendering, so a
// render may resume across changes to them.
const char* const kRenderOnly[] = {"settings",    "renderPass",   "tonemapping",
                                   "lensFilter",  "colorSpace",   "iprDenoise",
                                   "denoise",     "denoiseImage", "denoiserTextureStrength",
                                   "bloom",       "diffraction",  "iso",
                                   "ev",          "exposureMode", "sharpness",
                                   "filters"};

// The settings inputs that the hash takes in on their own: the settings node itself is
// render-only, but what these name is rendered.
const char* const kHashedSettings[] = {"camera", "environment", "defaultMaterial", "overrideMaterial"};

}  // namespace

// Every change calls this: a flag already in place is only read, so a run of changes does not
// write the same cache lines over and over.
void Scene::markDirty() {
    if (m_hash.load() != kNoHash) m_hash.store(kNoHash);
    if (!m_dirty.load()) m_dirty.store(true);
    if (m_dirtyValid.load()) m_dirtyValid.store(false);
}

bool Scene::dirtyStateValid() const { return m_dirtyValid.load(); }

uint64_t Scene::hash(StringVector ignore) const {
    const uint64_t listHash = ignore.hash();
    if (listHash != m_ignoreHash.load()) m_hash.store(kNoHash);
    if (const uint64_t cached = m_hash.load(); cached != kNoHash) return cached;
    m_ignoreHash.store(listHash);

    // The caller's list is shared with us: the render-only names go into a copy.
    StringVector skip = ignore.dup();
    for (const char* name : kRenderOnly)
        if (!skip.contains(name, true)) skip.push_back(name);

    auto* self = const_cast<Scene*>(this);  // neither lookup creates a node
    NodeHashSession session(skip);             // each node is hashed once, however often reached
    uint64_t h = 0;
    // Each node after the nodes it refers to. The list holds every node, so the walk goes over
    // plain pointers and leaves the nodes' counts alone.
    const kesto_sdk::Node st(self->state(false));
    if (interfaces::INodeIterator* nodes = st ? st.impl()->dependencies(true, false) : nullptr) {
        // The order is known ahead: what hashing reads of the nodes a few places on is asked for
        // early, in stages a level deeper each (node, input list, inputs, texts), so that in a
        // scene larger than the cache the misses of several nodes overlap.
        std::vector<interfaces::INode*> list;
        std::vector<impl::Node*> own;  // null for a node of another implementation
        list.reserve(nodes->count());
        own.reserve(nodes->count());
        for (interfaces::INode* node = nodes->first(); node; node = nodes->next()) {
            list.push_back(node);
            own.push_back(impl::Node::fromInterface(node));
        }
        constexpr size_t kStep = 2;
        for (size_t i = 0; i < list.size(); ++i) {
            for (int stage = 0; stage < 4; ++stage)
                if (const size_t ahead = i + size_t(4 - stage) * kStep; ahead < list.size() && own[ahead])
                    own[ahead]->prefetchForHash(stage);
            interfaces::INode* node = list[i];
            if (node->isAbstract() || node->isInternal()) continue;
            if (const uint64_t nodeHash = node->hash(skip)) h = combineHashes(h, nodeHash);
        }
        nodes->decRef();
    }
    if (kesto_sdk::Node s{self->settings(false)}) {
        for (const char* name : kHashedSettings)
            h = combineHashes(h, s.hasInput(name) ? s[name].hash(skip) : 0);
    }
    // Published whole, so a reader never takes a partial value for the answer.
    m_hash.store(h);
    return h;
}

bool Scene::isDirty() const {
    if (m_dirtyValid.load()) return m_dirty.load();
    bool dirty = false;
    if (interfaces::INodeIterator* nodes = stateDependencies(StringVector(), false)) {
        // Every node is asked, with no early stop: a deep test brings each node's own flag up
        // to date.
        for (interfaces::INode* node = nodes->first(); node; node = nodes->next())
            if (node->dirty(true)) dirty = true;
        nodes->decRef();
    }
    m_dirty.store(dirty);
    // The cache then holds the hash of the state just examined.
    m_hash.store(kNoHash);
    hash(StringVector());
    m_dirtyValid.store(true);
    return dirty;
}

}  // namespace zr::kesto_sdk::impl
