/*
 * Tests impl::Layout, a tree of layout items made of a root, headers, input items and separators.
 * The builders createRoot, createItem, createForInput and createEmpty attach each new child to its
 * parent, and the parent then holds the child's one reference. The root starts unowned, and the
 * first zr::kesto_sdk::Layout handle to wrap it takes it. The fixture notes how many Layout
 * objects are alive before each test and checks at teardown that the count has returned to that
 * number. LayoutInput supplies just the name, path, types and attribute description that
 * createForInput reads.
 */
#include "kesto_sdk/nodes/Layout.h"

#include <gtest/gtest.h>

#include "kesto_sdk/attrs/AttrInfo.h"
#include "tests/kesto_sdk/nodes/FakeGraph.h"

namespace zr::kesto_sdk {
namespace {

using impl::Layout;
using impl::LayoutLabels;

// An input as a layout item sees it: name, path, types and description.
class LayoutInput final : public fakes::StubInput {
public:
    // info is stored without incRef, so the input borrows it; the fixture's own reference keeps it
    // alive for the whole test.
    LayoutInput(const char* name, const char* path, AttrType type, AttrType arrayType, interfaces::IAttrInfo* info)
        : m_name(name), m_path(path), m_type(type), m_arrayType(arrayType), m_info(info) {}
    String name() const override { return m_name; }
    String path() const override { return m_path; }
    AttrType type() const override { return m_type; }
    AttrType arrayType() const override { return m_arrayType; }
    // isObject and isObjectArray derive from the two types, so they agree with the Object and
    // ObjectArray cases in the tests below.
    bool isObject() const override { return m_type == AttrType::Object; }
    bool isObjectArray() const override { return m_type == AttrType::Array && m_arrayType == AttrType::Object; }
    interfaces::IAttrInfo* attrInfo() const override { return m_info; }

private:
    String m_name;
    String m_path;
    AttrType m_type;
    AttrType m_arrayType;
    interfaces::IAttrInfo* m_info;
};

class LayoutTest : public fakes::LeakCheckedTest {
protected:
    void SetUp() override {
        LeakCheckedTest::SetUp();
        // Layouts still alive from earlier tests are counted first, so that only this test's own
        // layouts have to be freed by TearDown.
        m_layoutsBefore = Layout::liveCount();
        // One Real description shared by every input in a test; the fixture's reference keeps it
        // alive until TearDown releases it.
        m_info = new impl::AttrInfo(AttrType::Real);
        m_info->incRef();
    }
    void TearDown() override {
        m_info->decRef();
        // Every layout tree built in the test must be gone once its handles have left scope.
        EXPECT_EQ(Layout::liveCount(), m_layoutsBefore);
        LeakCheckedTest::TearDown();
    }

    impl::AttrInfo* m_info = nullptr;

private:
    int64_t m_layoutsBefore = 0;
};

// createRoot answers refCount 0 because nothing holds the root until a handle wraps it. label
// ignores the language and answers Layout for all four, the empty string and auto included.
TEST_F(LayoutTest, ANewRootIsUnownedAndLabelledLayout) {
    Layout* root = Layout::createRoot();
    EXPECT_EQ(root->refCount(), 0);
    EXPECT_EQ(root->type(), LayoutType::Layout);
    EXPECT_EQ(root->name(), "layout");
    EXPECT_TRUE(root->path().isEmpty());
    for (const char* language : {"", "en", "de", "auto"}) EXPECT_EQ(root->label(String(language)), "Layout");
    EXPECT_EQ(root->layoutCount(), 0u);
    EXPECT_EQ(root->layout(0), nullptr);
    EXPECT_TRUE(root->expand());
    EXPECT_EQ(root->attrType(), AttrType::Null);
    const zr::kesto_sdk::Layout handle(root);  // the first holder owns it
    EXPECT_EQ(root->refCount(), 1);
}

// The title-case fallback works per language. An empty English label counts as missing, an English
// label also shows for German when German has none, and a German label is used only for de, so
// colorSpace reads Color Space in English and Farbraum in German.
TEST_F(LayoutTest, HeadersWithoutAnEnglishLabelShowTheirNameInTitleCase) {
    const Layout* root = Layout::createRoot();
    const zr::kesto_sdk::Layout handle(const_cast<Layout*>(root));
    const struct {
        LayoutLabels labels;
        const char* en;
        const char* de;
    } cases[] = {
        {LayoutLabels(), "Color Space", "Color Space"},
        {LayoutLabels{{String("en"), String("")}}, "Color Space", "Color Space"},
        {LayoutLabels{{String("en"), String("Colours")}}, "Colours", "Colours"},
        {LayoutLabels{{String("de"), String("Farbraum")}}, "Color Space", "Farbraum"},
    };
    for (const auto& c : cases) {
        // Four headers with the same name are added and none replaces another, so the root ends
        // with four children.
        Layout* header = Layout::createItem(const_cast<Layout*>(root), String("colorSpace"), c.labels);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->type(), LayoutType::Header);
        EXPECT_EQ(header->name(), "colorSpace");
        EXPECT_EQ(header->label(String("en")), c.en);
        EXPECT_EQ(header->label(String("de")), c.de);
        EXPECT_TRUE(header->path().isEmpty());
        EXPECT_EQ(header->refCount(), 1);  // the parent's
    }
    EXPECT_EQ(root->layoutCount(), 4u);
    // Asking past the last child answers null instead of failing.
    EXPECT_EQ(root->layout(4), nullptr);
}

// createForInput builds the item's path from the input's path by writing every [0] as [*], so one
// item stands for that member of every element: steps[0].time becomes steps[*].time. Any other
// number, as in a[10], is kept.
TEST_F(LayoutTest, InputItemsStandForTheSameMemberOfEveryElement) {
    m_info->setLabel(String("Start Time"), String("en"));
    m_info->setLabel(String("Startzeit"), String("de"));
    Layout* root = Layout::createRoot();
    const zr::kesto_sdk::Layout handle(root);
    const struct {
        const char* name;
        const char* path;
        AttrType type;
        AttrType arrayType;
        LayoutType kind;
        const char* itemPath;
    } cases[] = {
        {"time", "steps[0].time", AttrType::Real, AttrType::Null, LayoutType::Input, "steps[*].time"},
        {"w", "a[0].b[0].w", AttrType::Real, AttrType::Null, LayoutType::Input, "a[*].b[*].w"},
        {"x", "a[10].x", AttrType::Real, AttrType::Null, LayoutType::Input, "a[10].x"},
        {"coat", "coat", AttrType::Object, AttrType::Null, LayoutType::Object, "coat"},
        {"steps", "steps", AttrType::Array, AttrType::Object, LayoutType::ObjectArray, "steps"},
        {"weights", "weights", AttrType::Array, AttrType::Real, LayoutType::Input, "weights"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto* input = new LayoutInput(c.name, c.path, c.type, c.arrayType, m_info);
        input->incRef();
        Layout* item = Layout::createForInput(root, input);
        // The test's reference is dropped before the item is checked, so the checks below read
        // only what the item took from the input.
        input->decRef();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->type(), c.kind);
        EXPECT_EQ(item->name(), c.name);
        EXPECT_EQ(item->path(), c.itemPath);
        EXPECT_EQ(item->attrType(), c.type);
        EXPECT_EQ(item->arrayType(), c.arrayType);
        // Every item kind, Object and ObjectArray included, takes its labels from the shared
        // description.
        EXPECT_EQ(item->label(String("en")), "Start Time");
        EXPECT_EQ(item->label(String("de")), "Startzeit");
    }
    // A copy: later label changes of the description are not seen.
    m_info->setLabel(String("Later"), String("en"));
    EXPECT_EQ(root->layout(0)->label(String("en")), "Start Time");
}

// Each refused call answers null and adds no child: an input without a description, a missing
// input, and a missing parent for each of the three child builders.
TEST_F(LayoutTest, BuildersRefuseMissingParentsInputsAndDescriptions) {
    Layout* root = Layout::createRoot();
    const zr::kesto_sdk::Layout handle(root);
    auto* described = new LayoutInput("x", "x", AttrType::Real, AttrType::Null, m_info);
    auto* bare = new LayoutInput("y", "y", AttrType::Real, AttrType::Null, nullptr);
    described->incRef();
    bare->incRef();
    EXPECT_EQ(Layout::createForInput(root, bare), nullptr);
    EXPECT_EQ(Layout::createForInput(root, nullptr), nullptr);
    EXPECT_EQ(Layout::createForInput(nullptr, described), nullptr);
    EXPECT_EQ(Layout::createItem(nullptr, String("h"), LayoutLabels()), nullptr);
    EXPECT_EQ(Layout::createEmpty(nullptr), nullptr);
    EXPECT_EQ(root->layoutCount(), 0u);
    described->decRef();
    bare->decRef();
}

TEST_F(LayoutTest, SeparatorsAreBlankAndEveryKindAnswersOneTest) {
    Layout* root = Layout::createRoot();
    const zr::kesto_sdk::Layout handle(root);
    // createEmpty makes a Separator that has no name, no path and no label.
    Layout* separator = Layout::createEmpty(root);
    EXPECT_TRUE(separator->name().isEmpty());
    EXPECT_TRUE(separator->path().isEmpty());
    EXPECT_TRUE(separator->label(String("en")).isEmpty());

    // The kinds are listed in enum order, so int(kind) matches the position of the predicate that
    // must answer true in answers.
    const LayoutType kinds[] = {LayoutType::Invalid, LayoutType::Layout,      LayoutType::Header,   LayoutType::Input,
                                LayoutType::Object,  LayoutType::ObjectArray, LayoutType::Separator};
    for (LayoutType kind : kinds) {
        // Built with the constructor, the item has no parent; the handle is its only holder and
        // frees it at the end of each pass.
        const zr::kesto_sdk::Layout item(
            new Layout(kind, String("n"), String(), LayoutLabels(), AttrType::Null, AttrType::Null));
        const bool answers[] = {item.isInvalid(), item.isLayout(), item.isHeader(),   item.isInput(),
                                item.isObject(),  item.isObjectArray(), item.isSeparator()};
        for (int k = 0; k < 7; ++k) EXPECT_EQ(answers[k], k == int(kind)) << int(kind) << " " << k;
    }
}

// Four layouts come into being here: root, header, separator and inner. The header is collapsed,
// children keep the order in which they were added, and handle[2], past the end, is a null handle.
TEST_F(LayoutTest, ATreeGoesWithItsLastHolderAndKeepsItsOrder) {
    const int64_t before = Layout::liveCount();
    {
        Layout* root = Layout::createRoot();
        const zr::kesto_sdk::Layout handle(root);
        Layout* header = Layout::createItem(root, String("general"), LayoutLabels());
        Layout::createEmpty(root);
        Layout::createItem(header, String("inner"), LayoutLabels());
        header->setExpand(false);
        EXPECT_EQ(Layout::liveCount(), before + 4);
        ASSERT_EQ(handle.layoutCount(), 2u);
        EXPECT_EQ(handle[0].name(), "general");
        EXPECT_FALSE(handle[0].expand());
        EXPECT_TRUE(handle[1].isSeparator());
        EXPECT_EQ(handle[0][0].name(), "inner");
        EXPECT_TRUE(handle[2].isNull());
    }
    // Dropping the only handle of the root frees the whole tree, because each child's only
    // reference was held by its parent.
    EXPECT_EQ(Layout::liveCount(), before);
}

}  // namespace
}  // namespace zr::kesto_sdk
