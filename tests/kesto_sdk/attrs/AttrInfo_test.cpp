/*
 * Tests AttrInfo, the description of an attribute: its type, default, hard and soft range values,
 * display settings, per-language labels and help, enum items and accepted node types. Typed
 * setters turn their argument into the description's type through AttrValue's store conversions,
 * and typed getters turn a stored value into the caller's variable through the read conversions.
 * Both fail when no conversion exists, and a failed getter still overwrites its output with a
 * neutral value. Each description is held by a RefersTo, and the fixture compares the live counts
 * of AttrInfo and AttrValue at teardown with the counts it captured at construction.
 */
#include "kesto_sdk/attrs/AttrInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "TestText.h"
#include "kesto_sdk/attrs/Fakes.h"
#include "kesto_sdk/attrs/PinnedLanguage.h"
#include "kesto_sdk/attrs/ValueChecks.h"

namespace {

using zr::BufRef;
using zr::DataType;
using zr::RefersTo;
using zr::String;
using zr::StringVector;
using zr::kesto_sdk::AttrType;
using zr::kesto_sdk::attrTypeName;
using zr::kesto_sdk::impl::AttrInfo;
using zr::kesto_sdk::impl::AttrValue;
using zr::kesto_sdk::interfaces::INode;
using zr::kesto_sdk::test::describe;
using zr::kesto_sdk::fakes::NamedNode;
using zr::kesto_sdk::test::PinnedLanguage;
using zr::kesto_sdk::test::sameValue;
using zr::test::bytesOf;
namespace math = zr::math;

// Every test ends with as many live descriptions, values and fakes as it began with.
class AttrInfoTest : public zr::kesto_sdk::fakes::LeakCheckedTest {
protected:
    // The counts are compared with those captured by the member initialisers when the fixture was
    // built; the base TearDown runs last so its own checks still apply.
    void TearDown() override {
        EXPECT_EQ(AttrInfo::liveCount(), m_infos);
        EXPECT_EQ(AttrValue::liveCount(), m_values);
        LeakCheckedTest::TearDown();
    }

private:
    // Captured when the fixture is constructed, before the test body runs, so a description the
    // body creates and releases leaves the count where it was.
    int64_t m_infos = AttrInfo::liveCount();
    int64_t m_values = AttrValue::liveCount();
};

// The variable a typed getter fills and a typed setter reads, per kind.
template <class T>
struct Arg {
    using type = T;
};
// The Node kind's getters and setters take an INode pointer rather than a Node handle, so
// ZR_CHECK_KIND declares its variable through Arg instead of using T directly.
template <>
struct Arg<zr::kesto_sdk::Node> {
    using type = INode*;
};

TEST_F(AttrInfoTest, DefaultConstructedDescription) {
    RefersTo<AttrInfo> info(new AttrInfo());
    // A description made with no type is Null in all three type queries. Its precision starts at
    // 3, its step at 0 and realtime at true.
    EXPECT_EQ(info->type(), AttrType::Null);
    EXPECT_EQ(info->arrayType(), AttrType::Null);
    EXPECT_EQ(info->bufferType(), DataType::Null);
    EXPECT_EQ(info->precision(), 3u);
    EXPECT_EQ(info->step(), 0.0);
    EXPECT_TRUE(info->realtime());
    EXPECT_FALSE(info->isEnum());
    EXPECT_TRUE(info->units().isEmpty());
    EXPECT_TRUE(info->label(String("en")).isEmpty());

    // Every typed getter and setter of every group fails on Null values.
#define ZR_CHECK_KIND(Name, T)                            \
    {                                                     \
        SCOPED_TRACE(#Name);                              \
        typename Arg<T>::type v{};                        \
        EXPECT_FALSE(info->getDefault(v));                \
        EXPECT_FALSE(info->getMin(v));                    \
        EXPECT_FALSE(info->getMax(v));                    \
        EXPECT_FALSE(info->getSoftMin(v));                \
        EXPECT_FALSE(info->getSoftMax(v));                \
        EXPECT_FALSE(info->setDefault(v));                \
        EXPECT_FALSE(info->setMin(v));                    \
        EXPECT_FALSE(info->setMax(v));                    \
        EXPECT_FALSE(info->setSoftMin(v));                \
        EXPECT_FALSE(info->setSoftMax(v));                \
    }
    // ZR_T16 applies ZR_CHECK_KIND to its (Name, T) pairs; each expansion gets its own scope and a
    // SCOPED_TRACE, so a failure names the kind. The variable is value-initialised through Arg,
    // which makes the Node case a null INode pointer.
    ZR_T16(ZR_CHECK_KIND)
#undef ZR_CHECK_KIND

    // The settings that are not values all store.
    EXPECT_TRUE(info->setPrecision(5));
    EXPECT_TRUE(info->setStep(0.25));
    EXPECT_TRUE(info->setRealtime(false));
    EXPECT_TRUE(info->setUnits(String("cm")));
    // An empty language String stores the label in the fallback slot that
    // LabelsAndHelpFallBackByLanguage reads for English.
    EXPECT_TRUE(info->setLabel(String("Size"), String()));
    EXPECT_TRUE(info->setHelp(String("How big"), String()));
    EXPECT_TRUE(info->setAccepted(StringVector{String("mesh")}));
    EXPECT_EQ(info->precision(), 5u);
    EXPECT_EQ(info->step(), 0.25);
    EXPECT_FALSE(info->realtime());
    EXPECT_EQ(bytesOf(info->units()), "cm");
}

// One typed write into a description of a given type, and the stored value it leaves.
struct SetterRow {
    // Shown by SCOPED_TRACE, so a failing row can be found in the output.
    const char* what;
    AttrType type;
    // Performs the typed write on the given description and returns what the setter reported.
    std::function<bool(AttrInfo&)> write;
    // The const accessor (defaultValue, maxValue, softMinValue and so on) whose AttrValue the
    // write should have changed, called through a member pointer.
    const AttrValue& (AttrInfo::*stored)() const;
    // What that accessor must hold afterwards; for a refused write it is the empty value of the
    // description's type, which shows the write left nothing behind.
    AttrValue expected;
    bool ok;
};

// Each row writes one typed value into a fresh description of the row's type and checks the
// setter's result and the stored value.
TEST_F(AttrInfoTest, TypedSettersStoreThroughTheStoreConversions) {
    const math::Mat4 m4 = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}};
    const math::Mat3 upperLeft = {{{1, 2, 3}, {5, 6, 7}, {9, 10, 11}}};
    // 2.6 rounds to 3 in an Int. true stores as 1.0. Real into Bool is refused. A Vec3 stores into
    // Rgba with alpha 0, not 1. A Mat4 keeps its upper-left 3x3. -1 stored in a UInt keeps all its
    // bits set. 0.5 fills both components of a Vec2. NaN stores as 0 in an Int. Text into Real is
    // refused. The typed Node and Buffer setters refuse even a null node and an empty BufRef.
    const std::vector<SetterRow> rows = {
        {"2.6 into Int", AttrType::Int, [](AttrInfo& i) { return i.setDefault(2.6); }, &AttrInfo::defaultValue,
         AttrValue(int64_t(3)), true},
        {"true into Real", AttrType::Real, [](AttrInfo& i) { return i.setDefault(true); }, &AttrInfo::defaultValue,
         AttrValue(1.0), true},
        {"Real into Bool", AttrType::Bool, [](AttrInfo& i) { return i.setDefault(1.0); }, &AttrInfo::defaultValue,
         AttrValue(false), false},
        {"Vec3 into Rgba max", AttrType::Rgba, [](AttrInfo& i) { return i.setMax(math::Vec3{0.1, 0.2, 0.3}); },
         &AttrInfo::maxValue, AttrValue(math::Rgba{0.1, 0.2, 0.3, 0}), true},
        {"Mat4 into Mat3", AttrType::Mat3, [&](AttrInfo& i) { return i.setDefault(m4); }, &AttrInfo::defaultValue,
         AttrValue(upperLeft), true},
        {"Int into soft min of UInt", AttrType::UInt, [](AttrInfo& i) { return i.setSoftMin(int64_t(-1)); },
         &AttrInfo::softMinValue, AttrValue(~uint64_t(0)), true},
        {"Real into soft max of Vec2", AttrType::Vec2, [](AttrInfo& i) { return i.setSoftMax(0.5); },
         &AttrInfo::softMaxValue, AttrValue(math::Vec2{0.5, 0.5}), true},
        {"NaN into Int", AttrType::Int, [](AttrInfo& i) { return i.setMin(std::nan("")); }, &AttrInfo::minValue,
         AttrValue(int64_t(0)), true},
        {"text into String", AttrType::String, [](AttrInfo& i) { return i.setDefault(String("abc")); },
         &AttrInfo::defaultValue, AttrValue(String("abc")), true},
        {"text into Real", AttrType::Real, [](AttrInfo& i) { return i.setDefault(String("1")); },
         &AttrInfo::defaultValue, AttrValue(AttrType::Real), false},
        {"node into Node", AttrType::Node, [](AttrInfo& i) { return i.setDefault(static_cast<INode*>(nullptr)); },
         &AttrInfo::defaultValue, AttrValue(AttrType::Node), false},
        {"buffer into Buffer", AttrType::Buffer, [](AttrInfo& i) { return i.setDefault(BufRef{}); },
         &AttrInfo::defaultValue, AttrValue(AttrType::Buffer), false},
    };
    for (const SetterRow& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh description per row keeps one row's write from reaching the next.
        RefersTo<AttrInfo> info(new AttrInfo(row.type));
        EXPECT_EQ(info->type(), row.type);
        // info.impl() reaches the AttrInfo behind the handle, which the row's lambda and member
        // pointer need.
        EXPECT_EQ(row.write(*info.impl()), row.ok);
        const AttrValue& stored = (info.impl()->*row.stored)();
        EXPECT_TRUE(sameValue(stored, row.expected)) << describe(stored);
    }
}

TEST_F(AttrInfoTest, TypedGettersApplyTheReadConversions) {
    RefersTo<AttrInfo> info(new AttrInfo(AttrType::Rgba));
    ASSERT_TRUE(info->setMax(math::Vec3{0.1, 0.2, 0.3}));
    math::Rgba colour{};
    EXPECT_TRUE(info->getMax(colour));
    // The Vec3 was stored into the Rgba maximum with alpha 0, and reading it back as a colour
    // keeps that 0.
    EXPECT_EQ(colour, (math::Rgba{0.1, 0.2, 0.3, 0}));
    math::Quat q{};
    EXPECT_TRUE(info->getMax(q));
    // Reading the same Rgba as a quaternion drops the stored alpha 0 and sets w to 1, as every
    // colour-to-quaternion read does.
    EXPECT_EQ(q, (math::Quat{0.1, 0.2, 0.3, 1}));
    double x = 7;
    // Rgba has no read conversion to Real, so the getter fails and writes the neutral 0 over x's
    // 7; callers cannot count on an output keeping its value after a failure.
    EXPECT_FALSE(info->getMax(x));
    EXPECT_EQ(x, 0.0);

    // Range values are data: a minimum above the maximum is stored as given.
    RefersTo<AttrInfo> real(new AttrInfo(AttrType::Real));
    EXPECT_TRUE(real->setMax(1.0));
    EXPECT_TRUE(real->setMin(5.0));
    EXPECT_TRUE(real->getMin(x));
    EXPECT_EQ(x, 5.0);
    int64_t i = 0;
    // The stored Real 5.0 reads into an integer as 5.
    EXPECT_TRUE(real->getMin(i));
    EXPECT_EQ(i, 5);
    bool b = true;
    // Real to Bool is refused on reads too, and b is set to false rather than left true.
    EXPECT_FALSE(real->getMin(b));
    EXPECT_FALSE(b);
    math::Mat4 m = {};
    EXPECT_FALSE(real->getMin(m));
    // A failed matrix read leaves the identity, the neutral matrix, rather than the zeros m
    // started with.
    EXPECT_EQ(m, math::Mat4::identity());

    // A String value keeps its own text, replaced by the next write.
    RefersTo<AttrInfo> text(new AttrInfo(AttrType::String));
    String first("first");
    EXPECT_TRUE(text->setDefault(first));
    // The text is copied into the value's own storage, so the caller's String may change or go
    // away afterwards.
    EXPECT_NE(text->defaultValue().text(), first.buf());
    EXPECT_TRUE(text->setDefault(String("second")));
    String out;
    EXPECT_TRUE(text->getDefault(out));
    // The second write replaces the first text entirely.
    EXPECT_EQ(bytesOf(out), "second");
}

TEST_F(AttrInfoTest, NodeAndBufferGettersBorrow) {
    RefersTo<AttrInfo> nodeInfo(new AttrInfo(AttrType::Node));
    // A non-null sentinel shows that the getter really writes the out pointer.
    INode* node = reinterpret_cast<INode*>(1);
    EXPECT_TRUE(nodeInfo->getDefault(node));  // a Node default without a node
    EXPECT_EQ(node, nullptr);

    auto* fake = new NamedNode(String("tex"));
    // The fake starts with no references, and setNode takes the single one; the description gives
    // it up when it goes, so the fake count balances at teardown.
    ASSERT_TRUE(nodeInfo->defaultValue().setNode(fake));
    EXPECT_EQ(fake->refs(), 1);
    EXPECT_TRUE(nodeInfo->getDefault(node));
    EXPECT_EQ(node, fake);
    // The getter hands out the pointer without adding a reference; the caller borrows the node for
    // as long as the description holds it.
    EXPECT_EQ(fake->refs(), 1);  // borrowed
    RefersTo<AttrInfo> realInfo(new AttrInfo(AttrType::Real));
    // A Real description cannot answer with a node: the getter fails and sets the pointer to
    // nullptr.
    EXPECT_FALSE(realInfo->getDefault(node));
    EXPECT_EQ(node, nullptr);

    RefersTo<AttrInfo> bufferInfo(new AttrInfo(AttrType::Buffer));
    float data[3] = {1, 2, 3};
    // setBuffer copies the floats into the value's own packed storage, and bufferType reports
    // Float from then on.
    ASSERT_TRUE(bufferInfo->defaultValue().setBuffer(BufRef{data, DataType::Float, 3}));
    EXPECT_EQ(bufferInfo->bufferType(), DataType::Float);
    // Every field is filled with something wrong, takeOwnership included, to show the getter
    // overwrites all of them.
    BufRef view{data, DataType::Byte, 9, 1, 1, true};
    EXPECT_TRUE(bufferInfo->getDefault(view));
    EXPECT_EQ(view.ptr, bufferInfo->defaultValue().buffer().data);
    EXPECT_EQ(view.type, DataType::Float);
    EXPECT_EQ(view.count, 3u);
    // The stride is 4, the size of a float, because the stored copy is packed. takeOwnership is
    // false because the description keeps the storage.
    EXPECT_EQ(view.stride, 4u);
    EXPECT_EQ(view.offset, 0u);
    EXPECT_FALSE(view.takeOwnership);
    // The maximum of a Buffer description was never written, so it reads as an empty buffer and
    // the getter still succeeds.
    EXPECT_TRUE(bufferInfo->getMax(view));  // a Buffer maximum without data
    EXPECT_EQ(view.ptr, nullptr);
    EXPECT_EQ(view.count, 0u);
    view.ptr = data;
    // A Node description refuses a BufRef read and clears the pointer the caller had set.
    EXPECT_FALSE(nodeInfo->getDefault(view));
    EXPECT_EQ(view.ptr, nullptr);

    RefersTo<AttrInfo> arrayInfo(new AttrInfo(AttrType::Array));
    // The element type set on the default value is what arrayType reports; descriptions of other
    // types report Null.
    arrayInfo->defaultValue().setArrayType(AttrType::Vec3);
    EXPECT_EQ(arrayInfo->arrayType(), AttrType::Vec3);
    EXPECT_EQ(bufferInfo->arrayType(), AttrType::Null);
}

TEST_F(AttrInfoTest, LabelsAndHelpFallBackByLanguage) {
    // The user's language is held at French for the whole test, so the fallback rows below show
    // where French is looked for.
    PinnedLanguage french("fr_FR.UTF-8");
    RefersTo<AttrInfo> info(new AttrInfo(AttrType::Real));
    EXPECT_TRUE(info->label(String("en")).isEmpty());
    EXPECT_TRUE(info->setLabel(String("Colour"), String()));
    EXPECT_TRUE(info->setLabel(String("Farbe"), String("de")));
    EXPECT_TRUE(info->setHelp(String("The colour"), String("Auto")));

    struct Row {
        const char* language;
        const char* label;
        const char* help;
    };
    // Each language falls back to the text stored under the empty language or "Auto", because the
    // description holds no French text yet. The help stored under "Auto" answers every language,
    // German included, since only the label has a German text.
    const Row rows[] = {
        {"en", "Colour", "The colour"},
        {"de", "Farbe", "The colour"},
        {"ja", "Colour", "The colour"},  // neither it nor French: English
        {"", "Colour", "The colour"},    // readers do not map "" to English, the fallback does
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.language);
        EXPECT_EQ(bytesOf(info->label(String(row.language))), row.label);
        EXPECT_EQ(bytesOf(info->help(String(row.language))), row.help);
    }

    // The user's language comes before English; an empty text is stored like any other.
    EXPECT_TRUE(info->setLabel(String("Couleur"), String("fr")));
    // Once a French label exists, "ja" gets the user's language ahead of the English fallback.
    EXPECT_EQ(bytesOf(info->label(String("ja"))), "Couleur");
    // The empty label stored under "AUTO" is the one an English read now gets: an empty text
    // counts as present and is not skipped for the French one.
    EXPECT_TRUE(info->setLabel(String(), String("AUTO")));
    EXPECT_EQ(bytesOf(info->label(String("en"))), "");
    {
        PinnedLanguage german("de_DE.UTF-8");
        // While German is pinned, the user's language for "ja" is German, so the earlier German
        // label answers.
        EXPECT_EQ(bytesOf(info->label(String("ja"))), "Farbe");
    }
    RefersTo<AttrInfo> germanOnly(new AttrInfo(AttrType::Real));
    germanOnly->setLabel(String("Farbe"), String("de"));
    // With only a German label stored, an English read gets empty text; the lookup does not fall
    // through to whatever label exists.
    EXPECT_EQ(bytesOf(germanOnly->label(String("en"))), "");
}

TEST_F(AttrInfoTest, AcceptedNodeTypes) {
    RefersTo<AttrInfo> info(new AttrInfo(AttrType::Node));
    // An empty accepted list accepts every type name and even a null node.
    EXPECT_TRUE(info->accepts(String("anything")));
    EXPECT_TRUE(info->accepts(static_cast<INode*>(nullptr)));

    StringVector types{String("fileTexture")};
    EXPECT_TRUE(info->setAccepted(types));
    types.push_back(String("mesh"));  // the description keeps its own copy
    // setAccepted copied the vector, so the caller's later push_back leaves the description with
    // one type.
    EXPECT_EQ(info->accepted().size(), 1u);
    info->accepted().push_back(String("shared"));  // the list itself, not a copy
    EXPECT_EQ(info->accepted().size(), 2u);

    // Type names compare without regard to case.
    EXPECT_TRUE(info->accepts(String("FILETEXTURE")));
    EXPECT_FALSE(info->accepts(String("mesh")));
    // Once the list is non-empty, a null node is refused.
    EXPECT_FALSE(info->accepts(static_cast<INode*>(nullptr)));

    // A node is accepted when it is of a listed type or derives from one.
    using zr::kesto_sdk::fakes::Owned;
    // The fake is built from a name, a number and the type names it reports; the derived fake
    // lists "fileTexture" after its own type, which is enough for acceptance.
    Owned<NamedNode> derived(String("t1"), 0, StringVector{String("myTexture"), String("fileTexture")});
    Owned<NamedNode> mesh(String("m1"), 0, StringVector{String("mesh")});
    EXPECT_TRUE(info->accepts(derived.get()));
    EXPECT_FALSE(info->accepts(mesh.get()));
    // setAccepted replaces the whole list: "fileTexture" is gone, and the mesh is now accepted
    // through "MESH".
    info->setAccepted(StringVector{String("light"), String("MESH")});
    EXPECT_TRUE(info->accepts(mesh.get()));
}

// A description that was never given a range, units, labels, items or accepted types reads them
// as one of its type would hold them empty, before and after a write to any other of them.
TEST_F(AttrInfoTest, UnwrittenSettingsReadEmptyOfTheDescriptionsType) {
    using Range = const AttrValue& (AttrInfo::*)() const;
    // The four range accessors are taken as member pointers, so each type and each write is
    // checked against all of them in one loop.
    const Range ranges[] = {&AttrInfo::minValue, &AttrInfo::maxValue, &AttrInfo::softMinValue,
                            &AttrInfo::softMaxValue};
    // Eight types times four writes make 32 fresh descriptions, covering scalar, colour, text,
    // reference and list types as well as Null.
    const AttrType types[] = {AttrType::Null, AttrType::Int,  AttrType::Real,   AttrType::Rgba,
                              AttrType::String, AttrType::Node, AttrType::Buffer, AttrType::Array};
    const std::vector<std::pair<const char*, std::function<void(AttrInfo&)>>> writes = {
        {"nothing", [](AttrInfo&) {}},
        {"units", [](AttrInfo& i) { i.setUnits(String("cm")); }},
        {"label", [](AttrInfo& i) { i.setLabel(String("Size"), String()); }},
        {"accepted", [](AttrInfo& i) { i.setAccepted(StringVector{String("mesh")}); }},
    };
    for (const AttrType type : types) {
        for (const auto& [what, write] : writes) {
            SCOPED_TRACE(std::string(attrTypeName(type)) + " after " + what);
            RefersTo<AttrInfo> info(new AttrInfo(type));
            write(*info.impl());
            const AttrInfo& read = *info.impl();
            for (const Range range : ranges) {
                // An unwritten range is a value of the description's own type, not a Null value,
                // and it compares equal to an empty value of that type.
                EXPECT_EQ((read.*range)().type(), type);
                EXPECT_TRUE(sameValue((read.*range)(), AttrValue(type))) << describe((read.*range)());
            }
            EXPECT_FALSE(info->isEnum());
            EXPECT_EQ(info->enumItemCount(), 0u);
            // With no enum items, an index of 0 and a lookup by value both answer nullptr instead
            // of reading past the list.
            EXPECT_EQ(info->enumItem(0), nullptr);
            EXPECT_EQ(info->findEnumItem(int64_t(0)), nullptr);
            EXPECT_TRUE(info->help(String("en")).isEmpty());
        }
    }
}

// One range written leaves the others empty; the list of accepted types that a new description
// hands out is its own, so a write through it reaches the description.
TEST_F(AttrInfoTest, OneWrittenSettingLeavesTheOthersAsTheyWere) {
    RefersTo<AttrInfo> info(new AttrInfo(AttrType::Int));
    EXPECT_TRUE(info->setMax(int64_t(5)));
    const AttrInfo& read = *info.impl();
    // Writing the maximum leaves the minimum and the soft maximum as empty Int values, and the
    // units and labels empty.
    EXPECT_TRUE(sameValue(read.maxValue(), AttrValue(int64_t(5))));
    EXPECT_TRUE(sameValue(read.minValue(), AttrValue(AttrType::Int)));
    EXPECT_TRUE(sameValue(read.softMaxValue(), AttrValue(AttrType::Int)));
    EXPECT_TRUE(info->units().isEmpty());
    EXPECT_TRUE(read.labels().empty());

    RefersTo<AttrInfo> fresh(new AttrInfo(AttrType::Node));
    // A fresh Node description starts with an empty accepted list, so it accepts "mesh".
    EXPECT_TRUE(fresh->accepts(String("mesh")));
    fresh->accepted().push_back(String("light"));
    // A push through accepted() changes the description itself, so after "light" is added "mesh"
    // is refused and "LIGHT" matches without regard to case.
    EXPECT_FALSE(fresh->accepts(String("mesh")));
    EXPECT_TRUE(fresh->accepts(String("LIGHT")));
}

}  // namespace
