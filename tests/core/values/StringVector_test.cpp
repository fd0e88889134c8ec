/*
 * Exercises StringVector, the list of shared String handles: how its capacity grows and shrinks,
 * how elements are removed, and how plain copies alias one list while dup() builds an independent
 * one. It also covers the element reference counts, sorting, lookup, equality, join, hash and
 * split. itemsOf turns a list into std::string items, so each expectation compares against a plain
 * Items literal. refs reads the count on a String's body, so the tests can check that every handle
 * the list takes is released again.
 */
#include "core/values/StringVector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zr::String;
using zr::StringVector;

// Copies each element by buf() and len(), so a byte is kept whenever it lies within the element's
// length.
std::vector<std::string> itemsOf(const StringVector& v) {
    std::vector<std::string> out;
    for (const String& s : v) out.push_back(std::string(s.buf(), s.len()));
    return out;
}

using Items = std::vector<std::string>;

// Reads the count through the RefCounted base of the body; 1 means only s itself holds it.
int32_t refs(const String& s) { return static_cast<zr::RefCounted*>(s.impl())->refCount(); }

TEST(StringVector, Construction) {
    StringVector none;
    EXPECT_EQ(none.size(), 0u);
    // A default list allocates nothing: capacity is 0 and begin() is null rather than an empty
    // buffer.
    EXPECT_EQ(none.capacity(), 0u);
    EXPECT_EQ(none.begin(), nullptr);
    EXPECT_TRUE(none.empty());

    // The uint64_t cast selects the count constructor over the initializer list, giving three
    // empty Strings and capacity exactly 3.
    StringVector three(uint64_t(3));
    EXPECT_EQ(itemsOf(three), (Items{"", "", ""}));
    EXPECT_EQ(three.capacity(), 3u);

    StringVector listed{"a", "b", "c"};
    EXPECT_EQ(itemsOf(listed), (Items{"a", "b", "c"}));
    EXPECT_EQ(listed.capacity(), 3u);

    zr::ds::Vector<String> plain{"x", "y", "z"};
    // Elements from a plain Vector are appended one at a time, so capacity follows the 2, 2, 4
    // growth steps and ends at 4 for three items, while each element shares its body with the
    // source.
    StringVector fromPlain(plain);
    EXPECT_EQ(itemsOf(fromPlain), (Items{"x", "y", "z"}));
    EXPECT_EQ(fromPlain.capacity(), 4u);  // appended one by one
    EXPECT_EQ(fromPlain[0].impl(), plain[0].impl());
}

TEST(StringVector, GrowthAndCapacity) {
    StringVector v;
    // Capacity after each append: the first allocates 2, the third doubles to 4, the fifth doubles
    // to 8.
    const uint64_t expected[] = {2, 2, 4, 4, 8};
    for (uint64_t i = 0; i < 5; ++i) {
        v.push_back(String(int(i)));
        EXPECT_EQ(v.capacity(), expected[i]) << "after " << i + 1 << " appends";
    }
    // dup() keeps the source's capacity of 8 rather than shrinking to the size of 5.
    EXPECT_EQ(v.dup().capacity(), 8u);
    // Appending an element of the vector itself while it grows.
    StringVector w{"only"};
    // w[0] lives in the buffer that this push_back reallocates from capacity 1 to 2, so the
    // expected items show that the argument still reads "only" after the move.
    w.push_back(w[0]);
    EXPECT_EQ(itemsOf(w), (Items{"only", "only"}));
    // The same holds for insert when it grows capacity from 2 to 4.
    w.insert(0, w[1]);
    EXPECT_EQ(itemsOf(w), (Items{"only", "only", "only"}));
}

TEST(StringVector, ReserveAndResize) {
    StringVector five{"1", "2", "3", "4", "5"};
    // reserve below the size truncates: only the first 2 items stay, and capacity becomes exactly
    // 2.
    five.reserve(2);
    EXPECT_EQ(itemsOf(five), (Items{"1", "2"}));
    EXPECT_EQ(five.capacity(), 2u);

    StringVector v;
    for (const char* s : {"a", "b", "c", "d", "e"}) v << s;
    v.reserve(8);
    v.pop_back();
    v.pop_back();
    ASSERT_EQ(v.size(), 3u);
    // With 3 items in a buffer of 8, reserve(6) shrinks the buffer but keeps all 3 items.
    v.reserve(6);
    EXPECT_EQ(v.size(), 3u);
    EXPECT_EQ(v.capacity(), 6u);
    // reserve(0) drops every item and frees the buffer, so begin() is null again.
    v.reserve(0);
    EXPECT_EQ(v.size(), 0u);
    EXPECT_EQ(v.capacity(), 0u);
    EXPECT_EQ(v.begin(), nullptr);

    StringVector x{"x"};
    // resize pads with empty Strings to exactly 4; resize(0) then frees the buffer.
    x.resize(4);
    EXPECT_EQ(itemsOf(x), (Items{"x", "", "", ""}));
    EXPECT_EQ(x.capacity(), 4u);
    x.resize(0);
    EXPECT_EQ(x.capacity(), 0u);

    StringVector filled;
    filled.assign(3, "v");
    EXPECT_EQ(itemsOf(filled), (Items{"v", "v", "v"}));
    EXPECT_EQ(filled.capacity(), 3u);
    // assign fills every slot with a handle to one body instead of three copies.
    EXPECT_EQ(filled[0].impl(), filled[2].impl());
}

TEST(StringVector, RemovingElements) {
    StringVector v{"a", "A", "b", "a"};
    // With true the match ignores case, so "a", "A" and the last "a" all go (3); the default is
    // case-sensitive and removes only "A".
    EXPECT_EQ(v.erase("A", true), 3u);
    EXPECT_EQ(itemsOf(v), (Items{"b"}));

    StringVector w{"a", "A", "b"};
    EXPECT_EQ(w.erase("A"), 1u);
    EXPECT_EQ(itemsOf(w), (Items{"a", "b"}));
    EXPECT_EQ(w.erase(w[0]), 1u);  // the argument is one of the elements that go
    EXPECT_EQ(itemsOf(w), (Items{"b"}));

    StringVector five{"0", "1", "2", "3", "4"};
    // An index equal to the size is out of range: erase_at returns false and changes nothing.
    EXPECT_FALSE(five.erase_at(5));
    EXPECT_EQ(five.size(), 5u);
    EXPECT_TRUE(five.erase_at(1));
    // extract returns the removed element; the buffer keeps capacity 5 while the size drops to 3.
    EXPECT_EQ(five.extract(0), "0");
    EXPECT_EQ(itemsOf(five), (Items{"2", "3", "4"}));
    EXPECT_EQ(five.capacity(), 5u);
    EXPECT_EQ(five.begin()[3], "");  // vacated slots hold empty Strings

    StringVector empty;
    // pop_back on an empty list does nothing; clear() frees the buffer.
    empty.pop_back();
    EXPECT_TRUE(empty.empty());
    five.clear();
    EXPECT_EQ(five.capacity(), 0u);
}

TEST(StringVector, CopiesShareTheListAndDupDoesNot) {
    StringVector a{"x"};
    // b = a makes b an alias of the same list, so the push through b and the assignment through a
    // show in both; the dup() snapshot keeps "x".
    StringVector b = a;
    StringVector copy = a.dup();
    b.push_back("y");
    a[0] = "changed";
    EXPECT_EQ(itemsOf(a), (Items{"changed", "y"}));
    EXPECT_EQ(itemsOf(b), (Items{"changed", "y"}));
    EXPECT_EQ(itemsOf(copy), (Items{"x"}));
    EXPECT_TRUE(a.equalTo(b));

    StringVector c{"1", "2", "3"}, cView = c;
    StringVector d{"9"}, dView = d;
    // swap exchanges the contents behind c and d, so the aliases taken earlier see the other
    // list's items.
    c.swap(d);
    EXPECT_EQ(itemsOf(cView), (Items{"9"}));
    EXPECT_EQ(itemsOf(dView), (Items{"1", "2", "3"}));
}

TEST(StringVector, ElementCountsBalance) {
    String s("element");
    {
        StringVector v;
        for (int i = 0; i < 5; ++i) v << s;  // growth copies handles, not texts
        // s plus five handles held by v gives 6.
        EXPECT_EQ(refs(s), 6);
        StringVector copy = v.dup();
        // dup() adds another handle for each of the five elements, giving 11.
        EXPECT_EQ(refs(s), 11);
        v.pop_back();
        v.reserve(2);
        // pop_back drops one handle (10) and reserve(2) drops two more of v's (8).
        EXPECT_EQ(refs(s), 8);
    }
    // Both lists release every handle when they leave scope, so only s holds the body.
    EXPECT_EQ(refs(s), 1);
}

TEST(StringVector, SortTable) {
    // Without natural order, bytes decide, so "A" precedes "b" and "file10" precedes "file2";
    // natural order compares digit runs by value and puts "file" before "File2".
    const struct {
        Items input;
        bool ascending, natural;
        Items expected;
    } rows[] = {
        {{"b", "A", "c"}, true, false, {"A", "b", "c"}},
        {{"b", "A", "c"}, false, false, {"c", "b", "A"}},
        {{"file10", "file2"}, true, true, {"file2", "file10"}},
        {{"file10", "file2"}, true, false, {"file10", "file2"}},
        {{"file10", "file", "File2"}, true, true, {"file", "File2", "file10"}},
        {{"file10", "file", "File2"}, false, true, {"file10", "File2", "file"}},
        {{}, true, true, {}},
    };
    for (const auto& row : rows) {
        StringVector v;
        for (const std::string& s : row.input) v << String(s.c_str());
        // sorted() returns a new list, while sort() reorders in place; both must agree on every
        // row.
        StringVector sorted = v.sorted(row.ascending, row.natural);
        EXPECT_EQ(itemsOf(sorted), row.expected);
        EXPECT_EQ(itemsOf(v), row.input);  // sorted() leaves the list alone
        v.sort(row.ascending, row.natural);
        EXPECT_EQ(itemsOf(v), row.expected);
    }
}

TEST(StringVector, LookupsAndEquality) {
    StringVector v{"Alpha", "beta"};
    // find returns the index or -1; a true second argument makes the match ignore case.
    EXPECT_EQ(v.find("beta"), 1);
    EXPECT_EQ(v.find("ALPHA"), -1);
    EXPECT_EQ(v.find("ALPHA", true), 0);
    EXPECT_TRUE(v.contains("BETA", true));
    EXPECT_FALSE(v.contains("gamma", true));

    StringVector aab{"a", "a", "b"}, abb{"a", "b", "b"};
    // With false, these rows pass when the sizes match and each item appears in the other list, so
    // aab equals abb, and ba equals ab; with true, position by position counts.
    EXPECT_TRUE(aab.equalTo(abb, false));
    EXPECT_FALSE(aab.equalTo(abb, true));
    // The third argument ignores case.
    EXPECT_TRUE(StringVector{"A"}.equalTo(StringVector{"a"}, true, true));
    EXPECT_FALSE(StringVector{"A"}.equalTo(StringVector{"a"}, true, false));
    EXPECT_FALSE(StringVector{"a"}.equalTo(StringVector{"a", "a"}, false));
    StringVector ba{"b", "a"}, ab{"a", "b"};
    EXPECT_TRUE(ba.equalTo(ab, false));
    EXPECT_TRUE(aab.equalTo(aab));
}

TEST(StringVector, JoinTable) {
    // An empty item after the first is skipped along with its separator, while an empty first item
    // still leaves the separator before the next one.
    const struct {
        Items items;
        const char* expected;
    } rows[] = {
        {{"a", "", "b"}, "a,b"},
        {{"", "a"}, ",a"},
        {{"a", ""}, "a"},
        {{}, ""},
        {{""}, ""},
        {{"x", "y", "z"}, "x,y,z"},
    };
    for (const auto& row : rows) {
        StringVector v;
        for (const std::string& s : row.items) v << String(s.c_str());
        EXPECT_EQ(v.join(","), row.expected) << row.expected;
    }
    StringVector one{"solo"};
    // A single element joins to that element's own body rather than to a new text.
    EXPECT_EQ(one.join(",").impl(), one[0].impl());
    // An empty separator simply concatenates.
    EXPECT_EQ(StringVector({"a", "b"}).join(String()), "ab");
}

TEST(StringVector, HashDependsOnOrder) {
    // An empty list hashes to 0, and the hash mixes in position, so "a,b" and "b,a" differ.
    EXPECT_EQ(StringVector().hash(), 0u);
    StringVector ab{"a", "b"}, ba{"b", "a"};
    EXPECT_NE(ab.hash(), ba.hash());
    EXPECT_EQ(ab.hash(), StringVector({"a", "b"}).hash());
    // h = 0 ^ ((0 << 6) + hash("a") + 0x9E3779B9 + 0) for one element.
    EXPECT_EQ(StringVector{"a"}.hash(), String("a").hash() + 0x9E3779B9ull);
}

TEST(StringVector, SplitHandsBackAVector) {
    // split returns a StringVector, and join with the same separator rebuilds the text.
    StringVector parts = String("x/y/z").split('/');
    EXPECT_EQ(itemsOf(parts), (Items{"x", "y", "z"}));
    EXPECT_EQ(parts.join("/"), "x/y/z");
}

}  // namespace
