/*
 * Tests the enum items of an Int attribute description: items are added by text, integer or real
 * value, then checked for their values, lookups, per-language labels and help, and their lifetime.
 * The fixture reads the live counts of items and descriptions, then creates one description held
 * by a RefersTo handle. TearDown drops that handle before comparing, so every test must give back
 * each item and description it made. Items outlive a cleared list or a freed description while an
 * EnumItem handle holds them, and a null handle answers neutral values. A last test covers how
 * storedLanguage maps the requested language.
 */
#include "kesto_sdk/attrs/EnumItem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "TestText.h"
#include "kesto_sdk/attrs/AttrInfo.h"
#include "kesto_sdk/attrs/PinnedLanguage.h"
#include "kesto_sdk/attrs/ValueChecks.h"

namespace {

using zr::RefersTo;
using zr::String;
using zr::kesto_sdk::EnumItem;
using zr::kesto_sdk::interfaces::IEnumItem;
using zr::kesto_sdk::test::PinnedLanguage;
using zr::kesto_sdk::test::sameDouble;
using zr::test::bytesOf;
using Info = zr::kesto_sdk::impl::AttrInfo;
using Item = zr::kesto_sdk::impl::EnumItem;

// Every test ends with as many live items and descriptions as it began with.
class EnumItemTest : public ::testing::Test {
protected:
    // Releasing the handle first lets the description, and with it its items, be freed; compared
    // before that, the description count would stay one above its start.
    void TearDown() override {
        info = nullptr;
        EXPECT_EQ(Item::liveCount(), m_items);
        EXPECT_EQ(Info::liveCount(), m_infos);
    }

    // Counted before the test's description exists.
    int64_t m_items = Item::liveCount();
    int64_t m_infos = Info::liveCount();
    // Declared after the two counters, so member initialization order reads them before this
    // description exists; each test starts with one Int description and no items.
    RefersTo<Info> info{new Info(zr::kesto_sdk::AttrType::Int)};
};

// Items are numbered 0 to 7 in the order they are added. A text item takes its index as its int
// and real value, so "second" gives 1 and 1.0. An integer item keeps its own value, so it gives 7
// and "7" at index 3. A real item truncates toward zero for its int value, so 2.75 gives 2 and
// -2.75 gives -2.
TEST_F(EnumItemTest, ValuesOfEachKindOfItem) {
    struct Row {
        const char* what;
        IEnumItem* item;
        int64_t index, intValue;
        double realValue;
        const char* strValue;
    };
    auto* a = info->addEnumItem(String("first"), String(), String(), String());
    auto* b = info->addEnumItem(String("second"), String(), String(), String());
    auto* c = info->addEnumItem(String("third"), String(), String(), String());
    auto* seven = info->addEnumItem(int64_t(7), String(), String(), String());
    auto* real = info->addEnumItem(2.75, String(), String(), String());
    auto* negative = info->addEnumItem(-2.75, String(), String(), String());
    // Reals past the integer range and NaN give saturated integer values, not undefined ones.
    auto* huge = info->addEnumItem(1e300, String(), String(), String());
    auto* nan = info->addEnumItem(std::numeric_limits<double>::quiet_NaN(), String(), String(), String());
    // A null strValue skips the text check for the two rows whose text form the test does not fix.
    const Row rows[] = {
        {"first", a, 0, 0, 0.0, "first"},
        {"second", b, 1, 1, 1.0, "second"},
        {"third", c, 2, 2, 2.0, "third"},
        {"int 7", seven, 3, 7, 7.0, "7"},
        {"real 2.75", real, 4, 2, 2.75, "2.75"},
        {"real -2.75", negative, 5, -2, -2.75, "-2.75"},
        {"real 1e300", huge, 6, std::numeric_limits<int64_t>::max(), 1e300, nullptr},
        {"NaN", nan, 7, 0, std::numeric_limits<double>::quiet_NaN(), nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NE(row.item, nullptr);
        EXPECT_EQ(row.item->index(), row.index);
        EXPECT_TRUE(row.item->isValid());
        EXPECT_EQ(row.item->intValue(), row.intValue);
        // sameDouble lets the NaN row pass, which a plain == could not, since NaN never equals
        // itself.
        EXPECT_TRUE(sameDouble(row.item->realValue(), row.realValue)) << row.item->realValue();
        if (row.strValue) {
            EXPECT_EQ(bytesOf(row.item->strValue()), row.strValue);
        }
        // Looking an item up by index gives back the very pointer that addEnumItem returned.
        EXPECT_EQ(info->enumItem(uint64_t(row.index)), row.item);
    }
    EXPECT_TRUE(info->isEnum());
    EXPECT_EQ(info->enumItemCount(), 8u);
    // Index 8 is one past the last of the eight items, so the lookup gives null.
    EXPECT_EQ(info->enumItem(8), nullptr);
}

// Finding by integer or real matches an item's value, not its text, and finding by text ignores
// case and needs the whole text.
TEST_F(EnumItemTest, FindByIntRealAndText) {
    info->addEnumItem(String("first"), String(), String(), String());
    auto* second = info->addEnumItem(String("second"), String(), String(), String());
    auto* real = info->addEnumItem(2.75, String(), String(), String());
    auto* duplicate = info->addEnumItem(String("Second"), String(), String(), String());

    EXPECT_EQ(info->findEnumItem(int64_t(1)), second);
    // "Second" was added fourth, so its value is its index 3, even though its text equals an
    // earlier item's text when case is ignored.
    EXPECT_EQ(info->findEnumItem(int64_t(3)), duplicate);
    EXPECT_EQ(info->findEnumItem(int64_t(99)), nullptr);
    EXPECT_EQ(info->findEnumItem(String("SECOND")), second);  // the first of two equal texts
    EXPECT_EQ(info->findEnumItem(String("secon")), nullptr);
    // A real lookup allows for a small difference: 1e-13 off still finds 2.75, while 1e-11 off
    // (next line) finds nothing.
    EXPECT_EQ(info->findEnumItem(2.75 + 1e-13), real);
    EXPECT_EQ(info->findEnumItem(2.75 + 1e-11), nullptr);
    // 1.0 finds the text item "second", whose real value is its index 1.
    EXPECT_EQ(info->findEnumItem(1.0), second);
    EXPECT_EQ(info->findEnumItem(std::numeric_limits<double>::quiet_NaN()), nullptr);
}

TEST_F(EnumItemTest, LabelsAndHelpByLanguage) {
    // French is the user's language for the rows below, so the user's language is never the
    // fallback that answers them.
    PinnedLanguage french("fr_FR.UTF-8");
    auto* plain = info->addEnumItem(int64_t(7), String(), String(), String());
    // "AUTO" is stored as English, and the camelCase label comes back split and title-cased as
    // "Auto Label".
    auto* automatic = info->addEnumItem(int64_t(8), String("autoLabel"), String("Some help"), String("AUTO"));
    auto* german = info->addEnumItem(int64_t(9), String("Farbe"), String("Hilfe"), String("de"));
    // Asked in French, this English-only item falls back to English; only the label is
    // title-cased, and the help keeps "asIs".
    auto* camel = info->addEnumItem(int64_t(10), String("fileTexture"), String("keep asIs"), String("en"));

    struct Row {
        IEnumItem* item;
        const char* language;
        const char* label;
        const char* help;
    };
    const Row rows[] = {
        // Without a label the string value is the only label, found for any language.
        {plain, "en", "7", ""},
        {plain, "ja", "7", ""},
        {automatic, "en", "Auto Label", "Some help"},
        {automatic, "", "Auto Label", "Some help"},
        {german, "de", "Farbe", "Hilfe"},
        {german, "en", "", ""},  // neither the requested, the user's nor English
        {camel, "fr", "File Texture", "keep asIs"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(bytesOf(row.item->strValue()) + " in " + row.language);
        EXPECT_EQ(bytesOf(row.item->label(String(row.language))), row.label);
        EXPECT_EQ(bytesOf(row.item->help(String(row.language))), row.help);
    }

    // With German as the user's language the German item answers any request.
    PinnedLanguage germanUser("de_DE.UTF-8");
    // English is requested and there is none, so the German label answers as the user's language.
    EXPECT_EQ(bytesOf(german->label(String("en"))), "Farbe");
    EXPECT_EQ(bytesOf(german->help(String("it"))), "Hilfe");
}

TEST_F(EnumItemTest, ClearReleasesTheListButHandlesKeepTheirItems) {
    info->addEnumItem(String("a"), String(), String(), String());
    // The handle adds a reference of its own, so the item has two: one from the description's list
    // and one from the handle.
    EnumItem kept(info->addEnumItem(String("b"), String("Bee"), String(), String()));
    EXPECT_EQ(static_cast<Item*>(kept.impl())->refCount(), 2);

    // Clearing drops only the list's reference, so the count falls to 1 and the item keeps its
    // index, value, text and label.
    info->clearEnumItems();
    EXPECT_FALSE(info->isEnum());
    EXPECT_EQ(info->enumItemCount(), 0u);
    EXPECT_EQ(static_cast<Item*>(kept.impl())->refCount(), 1);
    EXPECT_TRUE(kept.isValid());
    EXPECT_EQ(kept.index(), 1);
    EXPECT_EQ(kept.intValue(), 1);
    EXPECT_EQ(bytesOf(kept.strValue()), "b");
    EXPECT_EQ(bytesOf(kept.label(String("en"))), "Bee");

    // After a clear, numbering starts again at 0, so the new item's index and int value are both
    // 0.
    auto* next = info->addEnumItem(String("c"), String(), String(), String());
    EXPECT_EQ(next->index(), 0);
    EXPECT_EQ(next->intValue(), 0);

    // A handle outliving its description keeps the item.
    info = nullptr;
    // kept is destroyed when the test body ends, before TearDown counts, so the item is gone by
    // then.
    EXPECT_EQ(bytesOf(kept.strValue()), "b");
}

TEST_F(EnumItemTest, NullHandleAnswersNeutralValues) {
    const EnumItem none;
    // A handle with no item answers -1 for its index and its int and real values, is not valid,
    // and has an empty label.
    EXPECT_EQ(none.index(), -1);
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(none.intValue(), -1);
    EXPECT_EQ(none.realValue(), -1.0);
    EXPECT_TRUE(none.label().isEmpty());
}

// Only the whole word "auto", in any case, and an empty language become "en"; "automatic" and
// other codes are kept as given.
TEST(StoredLanguage, EmptyAndAutoMeanEnglish) {
    using zr::kesto_sdk::impl::storedLanguage;
    EXPECT_EQ(bytesOf(storedLanguage(String())), "en");
    EXPECT_EQ(bytesOf(storedLanguage(String("auto"))), "en");
    EXPECT_EQ(bytesOf(storedLanguage(String("AuTo"))), "en");
    EXPECT_EQ(bytesOf(storedLanguage(String("de"))), "de");
    EXPECT_EQ(bytesOf(storedLanguage(String("automatic"))), "automatic");
}

}  // namespace
