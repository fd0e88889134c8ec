/*
 * Tests the metadata of inputs on the node that defineMat makes in a fake scene: labels and help,
 * descriptions that setters create on demand, array elements that fall back to their array's
 * description, and the text forms of types, defaults and values. Nodes created from that node
 * share its input descriptions, so metadata set through one node shows through the others.
 * member() adds a child input of the node's "coat" input for tests that need inputs of their own.
 * LiveCounts is declared before the scene and the node, so it is destroyed after them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestText.h"
#include "kesto_sdk/attrs/AttrInfo.h"
#include "kesto_sdk/attrs/Input.h"
#include "kesto_sdk/nodes/NodeFixtures.h"

namespace {

using zr::String;
using zr::StringVector;
using zr::kesto_sdk::AttrType;
using zr::kesto_sdk::impl::AttrInfo;
using zr::kesto_sdk::impl::Input;
using zr::kesto_sdk::impl::Node;
using zr::kesto_sdk::test::defineMat;
using zr::kesto_sdk::test::FakeScene;
using zr::kesto_sdk::test::in;
using zr::kesto_sdk::test::LiveCounts;
using zr::test::bytesOf;
namespace math = zr::math;

// Builds a StringVector from literals; tests that name a local "list" reach it as ::list.
StringVector list(std::initializer_list<const char*> items) {
    StringVector out;
    for (const char* s : items) out.push_back(String(s));
    return out;
}

class InputMetaTest : public ::testing::Test {
protected:
    // scene is already built when the body runs, because it is declared before mat.
    InputMetaTest() { mat = defineMat(scene); }

    // Adds a child of the given type under the node's "coat" input and returns it.
    Input* member(const char* name, AttrType type) {
        return in(mat->findInputNamed(String("coat"))->createInput(String(name), type));
    }

    LiveCounts live;  // first: checked after everything below has gone
    FakeScene scene;
    Node* mat = nullptr;
};

// a and b are created from the same node, so a label or help set through a's coat.weight is what
// b's and the node's own coat.weight answer.
TEST_F(InputMetaTest, DescriptionsAreSharedSoALabelSetThroughOneNodeShowsInAnother) {
    Node* a = scene.create(mat, "a");
    Node* b = scene.create(mat, "b");
    Input* ax = a->findInputNamed(String("coat"))->findChild(String("weight"));
    Input* bx = b->findInputNamed(String("coat"))->findChild(String("weight"));
    EXPECT_EQ(bytesOf(bx->label(String())), "Weight");  // no label: the title-cased name
    // The empty language is used for both setting and reading.
    EXPECT_TRUE(ax->setLabel(String("Amount"), String()));
    EXPECT_EQ(bytesOf(bx->label(String())), "Amount");
    EXPECT_EQ(bytesOf(mat->findInputNamed(String("coat"))->findChild(String("weight"))->label(String())), "Amount");
    EXPECT_TRUE(ax->setHelp(String("How much."), String()));
    EXPECT_EQ(bytesOf(bx->help(String())), "How much.");
}

// An input of type Null starts with no description; its label is then its plain name and its help
// is empty.
TEST_F(InputMetaTest, InputsWithoutADescriptionGetOneOfTheirTypeOrOfTheSettersType) {
    Input* a = member("a", AttrType::Null);
    Input* b = member("b", AttrType::Null);
    EXPECT_EQ(a->attrInfo(), nullptr);
    EXPECT_EQ(bytesOf(a->label(String())), "a");
    EXPECT_EQ(bytesOf(a->help(String())), "");
    // Setting a real minimum creates a Real description, whatever the input's type.
    EXPECT_TRUE(a->setMin(2.5));
    ASSERT_NE(a->attrInfo(), nullptr);
    EXPECT_EQ(a->attrInfo()->type(), AttrType::Real);
    // A label does not fix a value type, so the description created here keeps the input's own
    // type, Null.
    EXPECT_TRUE(b->setLabel(String("Bee"), String()));
    EXPECT_EQ(b->attrInfo()->type(), AttrType::Null);

    Input* c = member("c", AttrType::Null);
    // Setting a buffer default returns false, yet it still leaves a Buffer description behind.
    EXPECT_FALSE(c->setDefault(zr::BufRef{}));
    ASSERT_NE(c->attrInfo(), nullptr);
    EXPECT_EQ(c->attrInfo()->type(), AttrType::Buffer);
}

TEST_F(InputMetaTest, ArrayElementsFallBackToTheirArraysDescription) {
    Input* list = in(mat->createArray(String("weights"), AttrType::Real));
    // The test's reference is dropped after setAttrInfo, so from then on the array's reference
    // alone keeps the description alive.
    auto* shared = new AttrInfo(AttrType::Real);
    shared->incRef();
    shared->setDefault(0.75);
    list->setAttrInfo(shared);
    shared->decRef();
    // With a local named list in scope, the helper is reached as ::list.
    EXPECT_TRUE(list->setAccepted(::list({"texture"})));
    Input* element = in(list->appendElement());
    // With its own description cleared, the element answers the array's default of 0.75 and its
    // accepted list.
    element->setAttrInfo(nullptr);
    double value = 0;
    EXPECT_TRUE(element->getDefault(value));
    EXPECT_EQ(value, 0.75);
    // An element's label is its position in brackets.
    EXPECT_EQ(bytesOf(element->label(String())), "[0]");
    EXPECT_EQ(element->accepted().size(), 1u);
    EXPECT_TRUE(element->accepts(String("texture")));
    EXPECT_FALSE(element->accepts(String("mesh")));

    // With a description of its own the element answers its own (its label stays its name).
    auto* own = new AttrInfo(AttrType::Real);
    own->incRef();
    own->setDefault(0.5);
    own->setLabel(String("Own"), String());
    // The same reference steps as for the array's description: the element's own reference keeps
    // this one alive.
    element->setAttrInfo(own);
    own->decRef();
    EXPECT_TRUE(element->getDefault(value));
    EXPECT_EQ(value, 0.5);
    EXPECT_EQ(bytesOf(element->label(String())), "[0]");
    EXPECT_TRUE(element->accepts(String("texture")));  // its own list is empty: the array's
    element->setAccepted(::list({"mesh"}));
    EXPECT_TRUE(element->accepts(String("mesh")));
    EXPECT_FALSE(element->accepts(String("texture")));
}

// Each row gives a type, a default to set, and the expected text of the type and the default.
// Unsigned values end in "u", reals in "f", and vectors read "vec3(1 2 3)". Strings are quoted
// with inner quotes escaped. Node, Object and Buffer have no default, so it shows as "null", and a
// Buffer's type shows as "Null[]".
TEST_F(InputMetaTest, TextFormsOfTheTypeTheValueAndTheDefault) {
    struct Case {
        const char* what;
        AttrType type;
        void (*describe)(Input*);
        const char* typeText;
        const char* defaultText;
    };
    const Case cases[] = {
        {"uint", AttrType::UInt, [](Input* i) { i->setDefault(uint64_t(3)); }, "UInt", "3u"},
        {"real", AttrType::Real, [](Input* i) { i->setDefault(0.5); }, "Real", "0.5f"},
        {"vec3", AttrType::Vec3, [](Input* i) { i->setDefault(math::Vec3{1, 2, 3}); }, "Vec3", "vec3(1 2 3)"},
        {"bool", AttrType::Bool, [](Input* i) { i->setDefault(true); }, "Bool", "true"},
        {"int", AttrType::Int, [](Input* i) { i->setDefault(int64_t(-4)); }, "Int", "-4"},
        {"string", AttrType::String, [](Input* i) { i->setDefault(String("a\"b")); }, "String", "\"a\\\"b\""},
        {"node", AttrType::Node, [](Input*) {}, "Node", "null"},
        {"object", AttrType::Object, [](Input*) {}, "Object", "null"},
        {"buffer", AttrType::Buffer, [](Input*) {}, "Null[]", "null"},
    };
    for (const Case& c : cases) {
        Input* input = member(c.what, c.type);
        c.describe(input);
        EXPECT_EQ(bytesOf(input->typeString()), c.typeText) << c.what;
        EXPECT_EQ(bytesOf(input->defaultToString()), c.defaultText) << c.what;
    }
    Input* reals = in(mat->createArray(String("reals"), AttrType::Real));
    // An array's type text is its element type followed by "[]".
    EXPECT_EQ(bytesOf(reals->typeString()), "Real[]");
    // x is an input that defineMat gives the node; its value's text form uses the same "f" suffix
    // as real defaults.
    Input* x = mat->findInputNamed(String("x"));
    x->set(1.5);
    EXPECT_EQ(bytesOf(x->valueToString()), "1.5f");
}

}  // namespace
