// The model importer's passes over the Assimp node tree: the check of every mesh reference,
// one "mesh" node per usable aiMesh with its geometry buffers, and the hierarchy of "xform"
// instances that places the meshes and carries their materials.

#include <assimp/scene.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "core/platform/Log.h"
#include "core/values/BufRef.h"
#include "core/values/MathVec.h"
#include "kesto_sdk/api/Input.h"
#include "kesto_sdk/import/AssimpValues.h"
#include "kesto_sdk/import/ImportHelpers.h"
#include "kesto_sdk/import/AssimpImporter.h"
#include "kesto_sdk/scene/HandleInputs.h"

namespace zr::kesto_sdk::impl {

namespace {

using math::Mat4;

bool hasMeshesOrChildren(const aiNode* node) { return node && (node->mNumMeshes > 0 || node->mNumChildren > 0); }

const aiNode* childAt(const aiNode* node, unsigned int i) { return node->mChildren ? node->mChildren[i] : nullptr; }

// Visits `root` and every node below it in pre-order, children in their order, without
// recursion: a hostile file may nest nodes deeper than the stack reaches. `visit(node, value)`
// gets the value its parent's visit returned (`rootValue` for the root) and returns the value
// for the node's children. Nodes with neither meshes nor children are not visited.
template <class T, class Visit>
void walkTree(const aiNode* root, T rootValue, Visit visit) {
    std::vector<std::pair<const aiNode*, T>> stack;
    stack.emplace_back(root, std::move(rootValue));
    while (!stack.empty()) {
        std::pair<const aiNode*, T> top = std::move(stack.back());
        stack.pop_back();
        const aiNode* node = top.first;
        if (!hasMeshesOrChildren(node)) continue;
        T forChildren = visit(node, top.second);
        for (unsigned int i = node->mNumChildren; i-- > 0;) stack.emplace_back(childAt(node, i), forChildren);
    }
}

bool isUsable(const aiMesh* mesh) {
    return mesh && mesh->mFaces && mesh->mNumFaces > 0 && mesh->mVertices && mesh->mNumVertices > 0 &&
           (mesh->mPrimitiveTypes & (aiPrimitiveType_TRIANGLE | aiPrimitiveType_POLYGON)) != 0;
}

bool isTriOrQuad(const aiFace& face) { return face.mNumIndices == 3 || face.mNumIndices == 4; }

// A face whose corners all name vertices of the mesh.
bool indicesInRange(const aiFace& face, unsigned int vertexCount) {
    if (!face.mIndices) return false;
    for (unsigned int i = 0; i < face.mNumIndices; ++i)
        if (face.mIndices[i] >= vertexCount) return false;
    return true;
}

// The input `name` of `node`, created with `type` when the node's type has none.
Input inputOrCreate(Node& node, const char* name, AttrType type) {
    return node.hasInput(name, AttrType::Null) ? node[name] : node.createInput(name, type);
}

String matrixText(const aiMatrix4x4& m) {
    const Mat4 t = transposeMat4(toMat4(m));
    String text;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) text += String(r || c ? " " : "") + String::format(t[r][c]);
    return text;
}

}  // namespace

// ---- Checks ----

String AssimpImporter::describeMeshProblem(const aiMesh* mesh, const String& label) {
    if (!mesh) return "Mesh is null.";
    const String prefix = String::format("Mesh '%s'", label.buf());
    if ((mesh->mPrimitiveTypes & (aiPrimitiveType_TRIANGLE | aiPrimitiveType_POLYGON)) == 0)
        return prefix + " is something other than a mesh";
    if (!mesh->mFaces || mesh->mNumFaces == 0) return prefix + " has no faces";
    if (!mesh->mVertices || mesh->mNumVertices == 0) return prefix + " has no vertices";
    if (!mesh->mNormals) return prefix + " has no normals";
    for (unsigned int f = 0; f < mesh->mNumFaces; ++f)
        if (!isTriOrQuad(mesh->mFaces[f])) return prefix + " contains non-tri/quad ngons";
    return String();
}

bool AssimpImporter::hasNonTriQuadFaces(const aiScene* scene, const aiNode* node) {
    if (!scene) return false;
    bool found = false;
    walkTree(node, 0, [&](const aiNode* n, int) {
        for (unsigned int k = 0; n->mMeshes && k < n->mNumMeshes && !found; ++k) {
            const unsigned int index = n->mMeshes[k];
            const aiMesh* mesh = scene->mMeshes && index < scene->mNumMeshes ? scene->mMeshes[index] : nullptr;
            if (!isUsable(mesh)) continue;
            for (unsigned int f = 0; f < mesh->mNumFaces && !found; ++f) found = !isTriOrQuad(mesh->mFaces[f]);
        }
        return 0;
    });
    return found;
}

// The mesh that the node's k-th mesh reference names; null for an index outside the scene's
// meshes.
const aiMesh* AssimpImporter::meshAt(const aiNode* node, unsigned int k) const {
    if (!node->mMeshes) return nullptr;
    const unsigned int index = node->mMeshes[k];
    return m_ai->mMeshes && index < m_ai->mNumMeshes ? m_ai->mMeshes[index] : nullptr;
}

bool AssimpImporter::isPlaced(const aiMesh* mesh) const {
    return isUsable(mesh) && !m_skippedMeshes.count(mesh) && m_meshNodes.count(mesh);
}

// Counts and warnings go per reference: a mesh that three nodes use counts three times.
void AssimpImporter::analyze(const aiNode* root) {
    walkTree(root, 0, [&](const aiNode* node, int) {
        ++m_nodeCount;
        for (unsigned int k = 0; k < node->mNumMeshes; ++k) {
            const aiMesh* mesh = meshAt(node, k);
            const String problem = describeMeshProblem(mesh, mesh ? simpleName(mesh->mName, "aiMesh") : String());
            if (problem.isEmpty()) {
                ++m_meshCount;
            } else {
                logWarning("%s, skipping it.", problem.buf());
                m_skippedMeshes.insert(mesh);
            }
        }
        return 0;
    });
}

// ---- Meshes ----

String AssimpImporter::meshContentHash(const aiMesh* mesh) const {
    uint64_t h = combineHash(0, textOf(mesh->mName).hash());
    h = combineHash(h, String::format(mesh->mPrimitiveTypes, String::Dec).hash());
    h = combineHash(h, String::format(mesh->mNumVertices, String::Dec).hash());
    h = combineHash(h, String::format(mesh->mNumFaces, String::Dec).hash());
    return hashText(h);
}

void AssimpImporter::importMeshes(const aiNode* root) {
    uint32_t made = 0;
    walkTree(root, 0, [&](const aiNode* node, int) {
        for (unsigned int k = 0; k < node->mNumMeshes; ++k) {
            const aiMesh* mesh = meshAt(node, k);
            if (!isUsable(mesh) || m_skippedMeshes.count(mesh) || m_meshNodes.count(mesh)) continue;
            importMesh(mesh, made);
        }
        return 0;
    });
}

void AssimpImporter::importMesh(const aiMesh* mesh, uint32_t& made) {
    const String label = nameOr(mesh->mName, "aiMesh");
    Node node = m_scene.createNode("mesh", nodeName(m_shortId, meshContentHash(mesh), "aiMesh"), label);
    if (made % 10 == 0)
        reportProgress(String::format("Mesh: %s of %u", node.name().buf(), m_meshCount),
                       double(made + 1) / double(std::max<uint32_t>(m_meshCount, 1)));
    ++made;

    const unsigned int vertexCount = mesh->mNumVertices;
    const aiVector3D* uvSource = mesh->mTextureCoords[0];
    std::vector<math::Vec4u> polygons;
    polygons.reserve(mesh->mNumFaces);
    std::vector<math::Pos3f> points(vertexCount, math::Pos3f{0.0f, 0.0f, 0.0f});
    std::vector<math::Vec3f> normals(vertexCount, math::Vec3f{0.0f, 0.0f, 0.0f});
    std::vector<math::Vec2f> uvs(uvSource ? vertexCount : 0, math::Vec2f{0.0f, 0.0f});
    math::Pos3 lo{0.0, 0.0, 0.0};
    math::Pos3 hi{0.0, 0.0, 0.0};
    bool boxStarted = false;
    unsigned int badFaces = 0;

    for (unsigned int f = 0; f < mesh->mNumFaces; ++f) {
        const aiFace& face = mesh->mFaces[f];
        // Every corner is checked before any buffer is indexed with it.
        if (!isTriOrQuad(face) || !indicesInRange(face, vertexCount)) {
            ++badFaces;
            continue;
        }
        const unsigned int* i = face.mIndices;
        polygons.push_back({i[0], i[1], i[2], face.mNumIndices == 4 ? i[3] : i[2]});
        for (unsigned int c = 0; c < face.mNumIndices; ++c) {
            const unsigned int v = i[c];
            const aiVector3D& p = mesh->mVertices[v];
            const aiVector3D& n = mesh->mNormals[v];
            points[v] = {float(p.x), float(p.y), float(p.z)};
            normals[v] = {float(n.x), float(n.y), float(n.z)};
            if (uvSource) uvs[v] = {float(uvSource[v].x), float(uvSource[v].y)};
            // The box of the points the faces use, from the first of them on.
            for (int a = 0; a < 3; ++a) {
                const double x = points[v][a];
                if (!boxStarted || x < lo[a]) lo[a] = x;
                if (!boxStarted || x > hi[a]) hi[a] = x;
            }
            boxStarted = true;
        }
    }
    if (badFaces > 0)
        logWarning("Mesh '%s' has %u faces whose vertex indices are out of range, skipping them.",
                   simpleName(mesh->mName, "aiMesh").buf(), badFaces);

    inputOrCreate(node, "bboxMin", AttrType::Pos3) = lo;
    inputOrCreate(node, "bboxMax", AttrType::Pos3) = hi;
    inputNamed(node, "polygons").setBuffer(bufferOf(polygons, DataType::Vec4u));
    firstStepInput(node, "points").setBuffer(bufferOf(points, DataType::Pos3f));
    firstStepInput(node, "normals").setBuffer(bufferOf(normals, DataType::Vec3f));
    firstStepInput(node, "uvs").setBuffer(bufferOf(uvs, DataType::Vec2f));
    m_meshNodes[mesh] = node;
    m_meshOrder.push_back(mesh);
}

// ---- Instances ----

String AssimpImporter::nodeContentHash(const aiNode* node) const {
    uint64_t h = combineHash(0, textOf(node->mName).hash());
    h = combineHash(h, matrixText(node->mTransformation).hash());
    h = combineHash(h, String::format(node->mNumChildren, String::Dec).hash());
    h = combineHash(h, String::format(node->mNumMeshes, String::Dec).hash());
    return hashText(h);
}

void AssimpImporter::importInstances(const aiNode* root, int& counter) {
    walkTree(root, Node(), [&](const aiNode* node, const Node& parent) { return importInstance(node, parent, counter); });
}

// The group of one Assimp node under `parent` (the model group for the root's children): its
// transform, its meshes and their materials. The group its children go under.
Node AssimpImporter::importInstance(const aiNode* node, const Node& parent, int& counter) {
    const String label = nameOr(node->mName, "aiNode");
    const String base = nodeName(m_shortId, nodeContentHash(node), "aiNode");
    Node current = m_model;
    if (node != m_ai->mRootNode) {
        current = m_scene.createNode("xform", base, label);
        current.parentTo(parent ? parent : m_model);
    }
    const int e = counter++;
    if (e % 10 == 0)
        reportProgress(String::format("Instance: %s of %u", current.displayName().buf(), m_nodeCount),
                       double(e + 1) / double(std::max<uint32_t>(m_nodeCount, 1)));
    if (node != m_ai->mRootNode) firstStepXform(current) = transposeMat4(toMat4(node->mTransformation));

    for (unsigned int k = 0; k < node->mNumMeshes; ++k) {
        const aiMesh* mesh = meshAt(node, k);
        if (!isPlaced(mesh)) continue;
        const Node material = importMaterial(mesh);
        Node meshNode = m_meshNodes[mesh];
        if (node->mNumMeshes == 1) {
            if (material) inputNamed(current, "material") = material;
            meshNode.parentTo(current);
        } else {
            bool found = false;
            Node sub = findOrCreateNode(m_scene, found, "xform", base + String::format(k), label + String::format(k));
            if (material) inputNamed(sub, "material") = material;
            sub.parentTo(current);
            meshNode.parentTo(sub);
        }
    }
    return current;
}

}  // namespace zr::kesto_sdk::impl
