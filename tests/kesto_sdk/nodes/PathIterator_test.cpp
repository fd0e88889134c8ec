/*
 * Tests a depth-first walker that lists every route from a root node down to matching nodes, each
 * route as a path object. Each test builds a small SceneTree of xform, leaf or group nodes wired
 * together by tree.parent. It then wraps a newly built iterator in Created and compares the path
 * texts that pathTexts gathers through first and next. The tests cover filtering by type or by a
 * target node, the visibleOnly and firstOnly flags, cycle reports in the process log, the
 * references held on nodes, and a chain deeper than recursion could walk.
 */
#include "kesto_sdk/nodes/PathIterator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/platform/LogCapture.h"
#include "tests/kesto_sdk/nodes/PathTest.h"

namespace zr::kesto_sdk::test {
namespace {

using impl::PathIterator;
using Texts = std::vector<std::string>;

// Adds nothing to PathTest, so every test below also gets its teardown check that no path or
// iterator is left alive.
class PathIteratorTests : public PathTest {};

// Lists routes to nodes whose type is in types; the empty default lists every node below the root,
// as DepthFirstPreOrder shows. Each test hands the raw pointer straight to Created.
PathIterator* byTypes(INode* root, StringVector types = StringVector(), bool visibleOnly = false,
                      bool firstOnly = false) {
    return new PathIterator(root, types, visibleOnly, firstOnly);
}

// Lists only routes that end at target; the flags mean the same as in byTypes.
PathIterator* toTarget(INode* root, INode* target, bool visibleOnly = false, bool firstOnly = false) {
    return new PathIterator(root, target, visibleOnly, firstOnly);
}

TEST_F(PathIteratorTests, DepthFirstPreOrder) {
    SceneTree tree;
    TreeNode* root = tree.xform("root");
    TreeNode* geometry = tree.leaf("geometry");
    TreeNode* xform = tree.xform("xform");
    TreeNode* light = tree.leaf("light", "light", StringVector());
    tree.parent(root, {geometry, xform});
    tree.parent(xform, {light});
    Created<PathIterator> all(byTypes(root));
    // Pre-order: xform's own path comes before light's path below it, and siblings keep their
    // order in the children list. The root itself is not listed, so there are three paths.
    EXPECT_EQ(pathTexts(all.get()), (Texts{"root|geometry", "root|xform", "root|xform|light"}));
    EXPECT_EQ(all->count(), 3u);
}

TEST_F(PathIteratorTests, OnePathPerRoute) {
    SceneTree tree;
    TreeNode* root = tree.xform("root");
    TreeNode* a = tree.xform("a");
    TreeNode* b = tree.xform("b");
    TreeNode* geo = tree.leaf("geo");
    tree.parent(root, {a, b});
    tree.parent(a, {geo});
    tree.parent(b, {geo, geo});
    Created<PathIterator> meshes(byTypes(root, StringVector({"geometry"})));
    // b holds geo twice, and each entry gives its own path, so duplicate children are not merged;
    // a and b are walked but not listed under the geometry filter.
    EXPECT_EQ(pathTexts(meshes.get()), (Texts{"root|a|geo", "root|b|geo", "root|b|geo"}));
}

TEST_F(PathIteratorTests, TypeFilterListsXformsAndStillDescends) {
    SceneTree tree;
    TreeNode* root = tree.xform("root");
    TreeNode* outer = tree.xform("outer");
    TreeNode* inner = tree.xform("inner");
    TreeNode* geo = tree.leaf("geo");
    tree.parent(root, {outer, geo});
    tree.parent(outer, {inner});
    // inner is only found because a listed xform is still walked into; geo is a leaf, so the xform
    // filter drops it.
    Created<PathIterator> xforms(byTypes(root, StringVector({"xform"})));
    EXPECT_EQ(pathTexts(xforms.get()), (Texts{"root|outer", "root|outer|inner"}));
    Created<PathIterator> lights(byTypes(root, StringVector({"light"})));
    EXPECT_EQ(lights->count(), 0u);
}

TEST_F(PathIteratorTests, PathsToATarget) {
    SceneTree tree;
    TreeNode* root = tree.xform("root");
    TreeNode* a = tree.xform("a");
    TreeNode* b = tree.xform("b");
    TreeNode* geo = tree.leaf("geo");
    TreeNode* elsewhere = tree.leaf("elsewhere");
    tree.parent(root, {a, b});
    tree.parent(a, {geo});
    tree.parent(b, {geo});
    Created<PathIterator> toGeo(toTarget(root, geo));
    EXPECT_EQ(pathTexts(toGeo.get()), (Texts{"root|a|geo", "root|b|geo"}));
    // firstOnly stops after the first route in walk order, and a's subtree is walked before b's.
    Created<PathIterator> firstToGeo(toTarget(root, geo, false, true));
    EXPECT_EQ(pathTexts(firstToGeo.get()), (Texts{"root|a|geo"}));
    // elsewhere has no parent in this tree, so no route reaches it.
    Created<PathIterator> none(toTarget(root, elsewhere));
    EXPECT_EQ(none->count(), 0u);
    Created<PathIterator> toNull(toTarget(root, nullptr));
    EXPECT_EQ(toNull->count(), 0u);
    // A listed xform is walked into as well, so the target is found again below itself.
    tree.parent(a, {b});
    Created<PathIterator> toB(toTarget(root, b));
    // root|a|b comes first because a precedes b among root's children.
    EXPECT_EQ(pathTexts(toB.get()), (Texts{"root|a|b", "root|b"}));
}

TEST_F(PathIteratorTests, TheRootIsNeverListed) {
    SceneTree tree;
    TreeNode* root = tree.xform("root");
    TreeNode* geo = tree.leaf("geo");
    tree.parent(root, {geo});
    // Asking for the root as target gives nothing, because the root never starts a path of its
    // own.
    Created<PathIterator> toRoot(toTarget(root, root));
    EXPECT_EQ(toRoot->count(), 0u);
    Created<PathIterator> xforms(byTypes(root, StringVector({"xform"})));
    // root is the only xform here, and it is excluded, so the count is 0 even though root matches
    // the type.
    EXPECT_EQ(xforms->count(), 0u);
}

TEST_F(PathIteratorTests, RootsThatAreNoXformGiveNothing) {
    SceneTree tree;
    TreeNode* geo = tree.leaf("geo");
    Created<PathIterator> fromLeaf(byTypes(geo));
    EXPECT_EQ(fromLeaf->count(), 0u);
    Created<PathIterator> fromNull(byTypes(nullptr));
    EXPECT_EQ(fromNull->count(), 0u);
    // An empty iterator answers null from both first and next, rather than failing.
    EXPECT_EQ(fromNull->first(), nullptr);
    EXPECT_EQ(fromNull->next(), nullptr);
}

TEST_F(PathIteratorTests, ChildrenOnlyFromANodeArray) {
    SceneTree tree;
    TreeNode* root = tree.xform("root");
    TreeNode* geo = tree.leaf("geo");
    tree.parent(root, {geo, nullptr, geo});  // an empty element is skipped
    Created<PathIterator> paths(byTypes(root));
    EXPECT_EQ(pathTexts(paths.get()), (Texts{"root|geo", "root|geo"}));

    // odd's children input is an array of strings, not of nodes, so the walk finds no children
    // under it.
    TreeNode* odd = tree.bareXform("odd");
    odd->add(new TreeInput("children", AttrType::Array, AttrType::String));
    Created<PathIterator> fromOdd(byTypes(odd));
    EXPECT_EQ(fromOdd->count(), 0u);
    // Element 0 of root's children array is checked for how it was read.
    TreeInput* element = root->member("children")->member("0");
    ASSERT_NE(element, nullptr);
    // The children elements were read with plain reads only, never with evaluating reads.
    EXPECT_GT(element->plainReads, 0);
    EXPECT_EQ(element->evaluatingReads, 0);
}

TEST_F(PathIteratorTests, ContainsPathsAndNodesAlongThem) {
    SceneTree tree;
    TreeNode* root = tree.xform("root");
    TreeNode* mid = tree.xform("mid");
    TreeNode* geo = tree.leaf("geo");
    TreeNode* stray = tree.leaf("stray");
    tree.parent(root, {mid});
    tree.parent(mid, {geo});
    Created<PathIterator> meshes(byTypes(root, StringVector({"geometry"})));
    ASSERT_EQ(meshes->count(), 1u);
    // containsNode is true for any node along any listed path, the root and the leaf included.
    EXPECT_TRUE(meshes->containsNode(mid));
    EXPECT_TRUE(meshes->containsNode(root));
    EXPECT_TRUE(meshes->containsNode(geo));
    EXPECT_FALSE(meshes->containsNode(stray));
    EXPECT_FALSE(meshes->containsNode(nullptr));
    // contains goes by path object, not by content: the same node list built separately below is
    // not found.
    EXPECT_TRUE(meshes->contains(meshes->first()));
    EXPECT_FALSE(meshes->contains(nullptr));
    Created<impl::Path> lookalike(new impl::Path(std::vector<INode*>{root, mid, geo}));
    EXPECT_FALSE(meshes->contains(lookalike.get()));
}

TEST_F(PathIteratorTests, CursorWalk) {
    SceneTree tree;
    TreeNode* root = tree.xform("root");
    TreeNode* a = tree.leaf("a");
    TreeNode* b = tree.leaf("b");
    tree.parent(root, {a, b});
    Created<PathIterator> it(byTypes(root));
    interfaces::IPath* first = it->next();  // from a new iterator: the first path
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->path().buf(), "root|a");
    EXPECT_STREQ(it->next()->path().buf(), "root|b");
    EXPECT_EQ(it->next(), nullptr);
    // Past the end, next returns null once and then starts over from the first path.
    EXPECT_EQ(it->next(), first) << "after the end, next starts over";
    // first hands back the same path object that the earlier next returned.
    EXPECT_EQ(it->first(), first);
}

// A hierarchy that loops back on itself ends, and says where.
TEST_F(PathIteratorTests, CycleTerminates) {
    SceneTree tree;
    TreeNode* root = tree.xform("root");
    TreeNode* a = tree.xform("a");
    TreeNode* b = tree.xform("b");
    TreeNode* geo = tree.leaf("geo");
    // root lists itself, and b lists a, which is above it; both form loops.
    tree.parent(root, {a, root});
    tree.parent(a, {b});
    tree.parent(b, {a, geo});
    zr::test::ProcessLogCapture log;
    Created<PathIterator> all(byTypes(root));
    // Trace: under a, then b, the child a is already on the route, so it is skipped and logged
    // first; geo is then listed. Back at root, its second child root is on the route too, so it is
    // logged second.
    EXPECT_EQ(pathTexts(all.get()), (Texts{"root|a", "root|a|b", "root|a|b|geo"}));
    ASSERT_EQ(log.texts().size(), 2u);
    EXPECT_NE(log.texts()[0].find("'xform' node 'a'"), std::string::npos) << log.texts()[0];
    EXPECT_NE(log.texts()[1].find("'xform' node 'root'"), std::string::npos) << log.texts()[1];
}

// A node reached by two routes is no cycle: both routes are walked.
TEST_F(PathIteratorTests, SharedXformIsNoCycle) {
    SceneTree tree;
    TreeNode* root = tree.xform("root");
    TreeNode* a = tree.xform("a");
    TreeNode* shared = tree.xform("shared");
    TreeNode* geo = tree.leaf("geo");
    tree.parent(root, {a, shared});
    tree.parent(a, {shared});
    tree.parent(shared, {geo});
    Created<PathIterator> meshes(byTypes(root, StringVector({"geometry"})));
    // shared appears on two routes, but never twice on one route, so both routes are walked and
    // listed.
    EXPECT_EQ(pathTexts(meshes.get()), (Texts{"root|a|shared|geo", "root|shared|geo"}));
}

TEST_F(PathIteratorTests, VisibleOnlyKeepsWhatPathVisibleKeeps) {
    SceneTree tree;
    TreeNode* root = tree.xform("root");
    TreeNode* hidden = tree.xform("hidden");
    TreeNode* shown = tree.xform("shown");
    TreeNode* plain = tree.xform("plain");
    TreeNode* geo = tree.leaf("geo");
    // The upper-case "HIDDEN" still hides, matching the case-insensitive reading in Path_test.
    SceneTree::say(hidden, "HIDDEN");
    SceneTree::say(shown, "visible");
    tree.parent(root, {hidden, plain, geo});
    tree.parent(hidden, {geo, shown, plain});
    tree.parent(shown, {geo});
    tree.parent(plain, {geo});

    Created<PathIterator> all(byTypes(root));
    Texts expected;
    // The expected list is the unfiltered walk, kept only where each path's own visible() is true.
    for (interfaces::IPath* p = all->first(); p; p = all->next())
        if (p->visible()) expected.push_back(p->path().buf());
    Created<PathIterator> visible(byTypes(root, StringVector(), true));
    EXPECT_EQ(pathTexts(visible.get()), expected);
    // root|hidden and its geo and plain routes are dropped, because hidden is the leaf-most xform
    // that says anything on them. shown's routes stay, because shown says visible below hidden.
    EXPECT_EQ(expected, (Texts{"root|hidden|shown", "root|hidden|shown|geo", "root|plain", "root|plain|geo",
                               "root|geo"}));
}

// The first path found is hidden: the first visible one is the answer.
TEST_F(PathIteratorTests, FirstOnlyWithVisibleOnlyFindsTheFirstVisiblePath) {
    SceneTree tree;
    TreeNode* root = tree.xform("root");
    TreeNode* off = tree.xform("off");
    TreeNode* on = tree.xform("on");
    TreeNode* geo = tree.leaf("geo");
    SceneTree::say(off, "hidden");
    tree.parent(root, {off, on});
    tree.parent(off, {geo});
    tree.parent(on, {geo});
    // The first route, through off, is hidden, so with both flags set the walk goes on to the
    // route through on.
    Created<PathIterator> first(toTarget(root, geo, true, true));
    EXPECT_EQ(pathTexts(first.get()), (Texts{"root|on|geo"}));
    // Without visibleOnly, firstOnly simply takes the first route in walk order, which passes
    // through off.
    Created<PathIterator> firstAny(toTarget(root, geo, false, true));
    EXPECT_EQ(pathTexts(firstAny.get()), (Texts{"root|off|geo"}));
    // A type filter with both flags set picks the same visible route as the target search.
    Created<PathIterator> firstMesh(byTypes(root, StringVector({"geometry"}), true, true));
    EXPECT_EQ(pathTexts(firstMesh.get()), (Texts{"root|on|geo"}));
}

TEST_F(PathIteratorTests, HoldsRootAndTargetOnlyWhileWalking) {
    SceneTree tree;
    TreeNode* root = tree.xform("root");
    TreeNode* geo = tree.leaf("geo");
    tree.parent(root, {geo});
    // The count of iterator instances is taken before the scope, so the check does not depend on
    // other tests.
    const int64_t before = impl_pathiteratorInstanceCount();
    {
        Created<PathIterator> it(toTarget(root, geo));
        EXPECT_EQ(impl_pathiteratorInstanceCount(), before + 1);
        // Created holds the only reference to the iterator.
        EXPECT_EQ(it->refCount(), 1);
        EXPECT_EQ(root->refs(), 2) << "the tree's and the path's";
        EXPECT_EQ(geo->refs(), 2);
    }
    // Leaving the scope drops the iterator and its paths, and the extra node references go with
    // them.
    EXPECT_EQ(impl_pathiteratorInstanceCount(), before);
    EXPECT_EQ(root->refs(), 1);
    EXPECT_EQ(geo->refs(), 1);
}

// The walk keeps its own stack: a hierarchy deeper than any call stack is walked.
TEST_F(PathIteratorTests, DeepChain) {
    constexpr int kDepth = 100000;
    SceneTree tree;
    // Group nodes form the chain here, so a node need not be an xform to be walked through.
    TreeNode* root = tree.group("root");
    TreeNode* above = root;
    for (int i = 0; i < kDepth; ++i) {
        TreeNode* x = tree.group("x");
        tree.parent(above, {x});
        above = x;
    }
    TreeNode* geo = tree.leaf("geo");
    tree.parent(above, {geo});
    Created<PathIterator> it(toTarget(root, geo));
    ASSERT_EQ(it->count(), 1u);
    // The single path holds the root, the 100000 x groups and geo: 100000 + 2 = 100002 nodes.
    EXPECT_EQ(it->first()->count(), uint64_t(kDepth) + 2);
}

}  // namespace
}  // namespace zr::kesto_sdk::test
