/*
 * Tests the vectors of handles on three fronts. Capacity is 2 on the first append and then
 * doubles, while reserve, resize, fill and list construction set it exactly. Edits refuse indexes
 * past the size. Reference counts show each object held exactly by the list slots and handles that
 * name it. Objects makes four counted fakes named a, b, x and y, and table cases write each edit
 * as letters before and after. Copies of a vector share one list while dup makes a new one, and a
 * handle whose default constructor makes an object shows that empty slots never construct one.
 */
#include "kesto_sdk/api/HandleVectors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <utility>

#include "tests/kesto_sdk/api/Fakes.h"

namespace zr::kesto_sdk {
namespace {

using fakes::StubEnumItem;

using HandleVectors = fakes::LeakCheckedTest;

// Converts nullptr to the type impl() answers, so the handle's pointer constructor runs; a default
// constructor may make an object, as MadeSvg's does.
template <class H>
H nullOf() {
    return H(static_cast<decltype(std::declval<const H&>().impl())>(nullptr));
}

// Four distinct objects named by letters; '-' stands for a null handle. The test holds one
// reference to each, so an object's count minus one is the number of other holders.
class Objects {
public:
    Objects() {
        // Each object starts with one reference, held by its handle in the map.
        for (char c : std::string("abxy")) m_items.emplace(c, fakes::held<StubEnumItem, EnumItem>());
    }
    // '-' gives a default EnumItem, which the cases treat as null.
    EnumItem operator()(char c) const { return c == '-' ? EnumItem() : m_items.at(c).second; }
    EnumItemVector list(const std::string& letters) const {
        EnumItemVector v;
        for (char c : letters) v.push_back((*this)(c));
        return v;
    }
    std::string letters(const EnumItemVector& v) const {
        std::string out;
        for (const EnumItem& e : v) out += name(e);
        return out;
    }
    // Matches by handle equality; a handle that names none of the four, including null, reads as
    // '-'.
    char name(const EnumItem& e) const {
        for (const auto& [c, item] : m_items)
            if (item.second == e) return c;
        return '-';
    }
    // The map's own handle accounts for the one reference taken off.
    int holders(char c) const { return m_items.at(c).first->refs() - 1; }

private:
    std::map<char, std::pair<StubEnumItem*, EnumItem>> m_items;
};

struct Outcome {
    // The implicit constructor lets a case answer Outcome{index} or Outcome{bool} directly; a true
    // from insert reads as 1.
    Outcome(int64_t v = 0, EnumItem h = EnumItem()) : value(v), held(h) {}
    int64_t value;
    EnumItem held;  // a handle the operation answered, if any
};

struct Case {
    const char* name;
    std::string start;  // built by appends from empty, so its capacity follows the growth rule
    std::function<Outcome(EnumItemVector&, const Objects&)> op;
    int64_t value;
    char held;  // the object the answered handle refers to ('-': null)
    std::string after;
    uint64_t capacity;
};

TEST_F(HandleVectors, EditCases) {
    // Starts of three appends hold capacity 4 and of two hold 2. Traces: "fifth append" doubles 4
    // to 8; "resize grows exactly" gives 3, not 4; "reserve below drops" cuts abx to ab and
    // releases x; "contains" answers 1 + 2*0 = 1 for x present and a absent.
    const Case cases[] = {
        {"three appends", "", [](auto& v, auto& o) { v << o('a') << o('b') << o('x'); return Outcome{}; },
         0, '-', "abx", 4},
        {"fourth append", "abx", [](auto& v, auto& o) { v.push_back(o('y')); return Outcome{}; }, 0, '-', "abxy", 4},
        {"fifth append", "abxy", [](auto& v, auto& o) { v.push_back(o('a')); return Outcome{}; }, 0, '-', "abxya", 8},
        {"reserve above", "abx", [](auto& v, auto&) { v.reserve(10); return Outcome{}; }, 0, '-', "abx", 10},
        {"reserve below drops", "abx", [](auto& v, auto&) { v.reserve(2); return Outcome{}; }, 0, '-', "ab", 2},
        {"reserve zero frees", "abx", [](auto& v, auto&) { v.reserve(0); return Outcome{}; }, 0, '-', "", 0},
        {"resize grows exactly", "ab", [](auto& v, auto& o) { v.resize(3, o('x')); return Outcome{}; },
         0, '-', "abx", 3},
        {"resize shrinks", "abxy", [](auto& v, auto& o) { v.resize(1, o('x')); return Outcome{}; }, 0, '-', "a", 1},
        {"resize same size", "abx", [](auto& v, auto& o) { v.resize(3, o('y')); return Outcome{}; },
         0, '-', "abx", 4},
        {"erase all occurrences", "xyxx", [](auto& v, auto& o) { return Outcome{int64_t(v.erase(o('x')))}; },
         3, '-', "y", 4},
        {"erase absent", "ab", [](auto& v, auto& o) { return Outcome{int64_t(v.erase(o('x')))}; }, 0, '-', "ab", 2},
        {"erase null", "a-b-", [](auto& v, auto&) { return Outcome{int64_t(v.erase(EnumItem()))}; },
         2, '-', "ab", 4},
        {"find in empty", "", [](auto& v, auto& o) { return Outcome{v.find(o('x'))}; }, -1, '-', "", 0},
        {"find first", "yxx", [](auto& v, auto& o) { return Outcome{v.find(o('x'))}; }, 1, '-', "yxx", 4},
        {"contains", "yxx", [](auto& v, auto& o) { return Outcome{v.contains(o('x')) + 2 * v.contains(o('a'))}; },
         1, '-', "yxx", 4},
        {"insert at size appends", "ab", [](auto& v, auto& o) { return Outcome{v.insert(v.size(), o('x'))}; },
         1, '-', "abx", 4},
        {"insert at front", "ab", [](auto& v, auto& o) { return Outcome{v.insert(0, o('x'))}; }, 1, '-', "xab", 4},
        {"insert in the middle", "abx", [](auto& v, auto& o) { return Outcome{v.insert(1, o('y'))}; },
         1, '-', "aybx", 4},
        {"insert past size refused", "ab", [](auto& v, auto& o) { return Outcome{v.insert(3, o('x'))}; },
         0, '-', "ab", 2},
        {"extract", "ab", [](auto& v, auto&) { return Outcome{0, v.extract(0)}; }, 0, 'a', "b", 2},
        {"extract past size", "ab", [](auto& v, auto&) { return Outcome{0, v.extract(2)}; }, 0, '-', "ab", 2},
        {"erase_at", "abx", [](auto& v, auto&) { return Outcome{v.erase_at(1)}; }, 1, '-', "ax", 4},
        {"erase_at past size", "ab", [](auto& v, auto&) { return Outcome{v.erase_at(2)}; }, 0, '-', "ab", 2},
        {"pop_back", "abx", [](auto& v, auto&) { v.pop_back(); return Outcome{}; }, 0, '-', "ab", 4},
        {"pop_back on empty", "", [](auto& v, auto&) { v.pop_back(); return Outcome{}; }, 0, '-', "", 0},
        {"clear", "abx", [](auto& v, auto&) { v.clear(); return Outcome{}; }, 0, '-', "", 0},
        {"index", "abx", [](auto& v, auto&) { return Outcome{0, v[1]}; }, 0, 'b', "abx", 4},
        {"index past size", "ab", [](auto& v, auto&) { return Outcome{0, v[2]}; }, 0, '-', "ab", 2},
        {"front", "ab", [](auto& v, auto&) { return Outcome{0, v.front()}; }, 0, 'a', "ab", 2},
        {"back", "abx", [](auto& v, auto&) { return Outcome{0, v.back()}; }, 0, 'x', "abx", 4},
        {"front of empty", "", [](auto& v, auto&) { return Outcome{0, v.front()}; }, 0, '-', "", 0},
        {"back of empty", "", [](auto& v, auto&) { return Outcome{0, v.back()}; }, 0, '-', "", 0},
        {"index answers a copy", "ab", [](auto& v, auto& o) { EnumItem e = v[0]; e = o('y'); return Outcome{}; },
         0, '-', "ab", 2},
        {"push an element of the list", "ab", [](auto& v, auto&) { v.push_back(v.front()); return Outcome{}; },
         0, '-', "aba", 4},
    };
    // Each case builds new objects, so every count starts at one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Objects o;
        EnumItemVector v = o.list(c.start);
        Outcome outcome = c.op(v, o);
        EXPECT_EQ(outcome.value, c.value);
        EXPECT_EQ(o.name(outcome.held), c.held);
        EXPECT_EQ(outcome.held.isNull(), c.held == '-');
        EXPECT_EQ(o.letters(v), c.after);
        EXPECT_EQ(v.size(), c.after.size());
        EXPECT_EQ(v.capacity(), c.capacity);
        // Every object is held exactly by the list's elements and the answered handle: a
        // removed element was released, and nothing else leaked a reference.
        for (char letter : std::string("abxy")) {
            SCOPED_TRACE(std::string("object ") + letter);
            const auto inList = std::count(c.after.begin(), c.after.end(), letter);
            // For "extract" on ab: after is "b" and the answered handle is a, so a has 0 + 1 = 1
            // holder and x has none.
            EXPECT_EQ(o.holders(letter), inList + (c.held == letter));
        }
    }
}

TEST_F(HandleVectors, CopiesShareOneListAndDupMakesAnIndependentOne) {
    Objects o;
    EnumItemVector a = o.list("xy");
    // Copying a vector shares its list: the append through b shows in a, and the two compare
    // equal.
    EnumItemVector b = a;
    b.push_back(o('a'));
    EXPECT_EQ(o.letters(a), "xya");
    EXPECT_EQ(a, b);

    EnumItemVector source = o.list("xy");
    // dup makes a separate list with capacity exactly its size, 2, holding the same object
    // handles.
    EnumItemVector copy = source.dup();
    EXPECT_NE(copy, source);
    EXPECT_EQ(o.letters(copy), "xy");
    EXPECT_EQ(copy.capacity(), 2u);
    EXPECT_EQ(copy[0], source[0]);
    EXPECT_EQ(o.holders('x'), 3);  // a, source and copy
    copy.push_back(o('b'));
    EXPECT_EQ(source.size(), 2u);
    // Clearing the duplicate leaves the source list intact.
    copy.clear();
    EXPECT_EQ(o.letters(source), "xy");
}

TEST_F(HandleVectors, ConstructionForms) {
    Objects o;
    EnumItemVector empty;
    EXPECT_TRUE(empty.empty());
    // An empty vector has no storage, so begin and end are null.
    EXPECT_EQ(empty.begin(), nullptr);
    EXPECT_EQ(empty.end(), nullptr);

    EnumItemVector filled(3, o('x'));
    EXPECT_EQ(o.letters(filled), "xxx");
    EXPECT_EQ(filled.capacity(), 3u);

    // List construction keeps a null element in place and sets capacity to the count, 3.
    EnumItemVector listed{o('b'), o('a'), EnumItem()};
    EXPECT_EQ(o.letters(listed), "ba-");
    EXPECT_EQ(listed.capacity(), 3u);
    EXPECT_EQ(listed.data(), listed.begin());
    EXPECT_EQ(listed.cdata() + 3, listed.end());
}

TEST_F(HandleVectors, AnExtractedObjectOutlivesTheList) {
    EnumItem kept;
    StubEnumItem* first = nullptr;
    {
        auto a = fakes::held<StubEnumItem, EnumItem>();
        auto b = fakes::held<StubEnumItem, EnumItem>();
        first = a.first;
        // At the block's end the list and both handles go; b dies with them, while a lives on in
        // kept.
        EnumItemVector v{a.second, b.second};
        kept = v.extract(0);
    }
    EXPECT_EQ(first->refs(), 1);  // the extracted handle holds the only reference
    EXPECT_EQ(ownFakesAlive(), 1);
}

// A handle like Svg, whose default constructor makes a new object; here through a factory that
// counts what it makes.
int g_made = 0;

// Inherits RefersTo's constructors, so MadeSvg(nullptr) is a null handle, while the default
// constructor calls make and is counted.
class MadeSvg : public RefersTo<interfaces::ISvg> {
public:
    using RefersTo::RefersTo;
    MadeSvg() : RefersTo(make()) {}

private:
    static interfaces::ISvg* make() {
        ++g_made;
        return new fakes::StubSvg;
    }
};

}  // namespace
}  // namespace zr::kesto_sdk

// Its empty element is the null handle, as for the library's handles.
template <>
struct zr::ds::EmptyElement<zr::kesto_sdk::MadeSvg> {
    // The vector fills spare and emptied slots with this value, so a null handle stands there and
    // no object is made.
    static zr::kesto_sdk::MadeSvg value() { return zr::kesto_sdk::MadeSvg(nullptr); }
};

namespace zr::kesto_sdk {
namespace {

TEST_F(HandleVectors, SlotsWithoutElementsMakeNoObjects) {
    g_made = 0;
    {
        const MadeSvg one;
        ds::Vector<MadeSvg> v;
        // Push, reserve, insert, pop_back and erase_at all move or drop elements; none of them may
        // default-construct a MadeSvg.
        for (int i = 0; i < 5; ++i) v.push_back(one);
        v.reserve(20);
        v.insert(0, one);
        v.pop_back();
        v.erase_at(0);
        EXPECT_TRUE(v.extract(100).isNull());
        v.resize(30, false, one);
        const ds::Vector<MadeSvg> copy(v);
        // Four elements of one remain after the edits (5 + 1 - 1 - 1), and every slot from 4 up to
        // the capacity holds null.
        for (uint64_t i = 0; i < v.capacity; ++i) EXPECT_EQ(v[i].isNull(), i >= 4) << i;
        EXPECT_EQ(v.erase(one), 4u);
        v.clear();
        EXPECT_EQ(g_made, 1);  // `one` only
    }
    // Leaving the block released every copy of one, so its object is gone.
    EXPECT_EQ(ownFakesAlive(), 0);
}

// Every vector class: the same growth and the same refusals, with null elements.
template <class V>
class EveryHandleVector : public testing::Test {};
using HandleVectorClasses =
    testing::Types<NodeVector, InputVector, OutputVector, LayoutVector, EnumItemVector, PathVector, SvgVector>;
// The same checks run for each of the seven handle vector classes.
TYPED_TEST_SUITE(EveryHandleVector, HandleVectorClasses);

TYPED_TEST(EveryHandleVector, GrowsByDoublingAndRefusesIndexesPastTheSize) {
    using V = TypeParam;
    using H = typename V::value_type;
    // instanceCount counts the live lists of this class: one for v, one more for its dup, none
    // left after the block.
    const int64_t before = V::instanceCount();
    {
        V v;
        EXPECT_EQ(V::instanceCount(), before + 1);
        std::string capacities;
        for (int i = 0; i < 9; ++i) {
            v.push_back(nullOf<H>());
            capacities += std::to_string(v.capacity()) + " ";
        }
        // The first append gives capacity 2 and each full list doubles: appends 3, 5 and 9 raise
        // it to 4, 8 and 16.
        EXPECT_EQ(capacities, "2 2 4 4 8 8 8 8 16 ");
        // Index 9 equals the size and answers a null handle rather than failing.
        EXPECT_TRUE(v[9].isNull());
        // Spare slots hold null handles: no element class makes an object there.
        for (const H* spare = v.end(); spare != v.begin() + v.capacity(); ++spare) EXPECT_TRUE(spare->isNull());
        EXPECT_TRUE(ds::EmptyElement<H>::value().isNull());
        EXPECT_TRUE(v.extract(100).isNull());
        // Inserting at 10, one past the size of 9, and erasing at 9 are both refused, leaving nine
        // elements.
        EXPECT_FALSE(v.insert(10, nullOf<H>()));
        EXPECT_FALSE(v.erase_at(9));
        EXPECT_EQ(v.size(), 9u);
        // Every element is null, so find answers 0 and erase removes all nine.
        EXPECT_EQ(v.find(nullOf<H>()), 0);
        EXPECT_EQ(v.erase(nullOf<H>()), 9u);
        EXPECT_TRUE(v.empty());
        EXPECT_TRUE(v.front().isNull());
        EXPECT_TRUE(v.back().isNull());
        // Even an empty vector's dup is a new list, counted as a second instance.
        V copy = v.dup();
        EXPECT_EQ(V::instanceCount(), before + 2);
    }
    EXPECT_EQ(V::instanceCount(), before);
}

}  // namespace
}  // namespace zr::kesto_sdk
