/*
 * Exercises the zr::ds typed vector classes with GoogleTest. A typed suite runs the same growth,
 * removal, search, sharing and view checks over ten representative element families. It uses
 * sample() for distinct, non-zero elements and allZeroBytes() to prove that freed or unset slots
 * hold zeros. Plain tests then cover NaN, tolerance matching of math elements, the undecorated
 * classes and the null and bool element types. The last test instantiates every class from the two
 * type-list macros and counts them.
 */
#include "core/values/TypedVector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <type_traits>

namespace {

using namespace zr::ds;
using zr::DataType;

// A distinct, recognisable element for each k.
template <class T>
T sample(int k) {
    // bool has only two values: even k gives false and odd k gives true, so its samples repeat
    // every two.
    if constexpr (std::is_same_v<T, bool>) {
        return k % 2 != 0;
    } else if constexpr (std::is_pointer_v<T>) {
        // The pointers are never dereferenced; 16 * (k + 1) gives a non-null address that differs
        // for each k, e.g. 16 for k = 0 and 32 for k = 1.
        return reinterpret_cast<T>(static_cast<uintptr_t>(16 * (k + 1)));
    } else if constexpr (std::is_arithmetic_v<T>) {
        // k + 1 keeps s(0) non-zero, so a sample is never mistaken for a zeroed slot.
        return static_cast<T>(k + 1);
    } else {
        T v{};
        auto* c = zr::math::components(v);
        // Component i is k * 7 + i + 1, so the first component (k * 7 + 1) differs for each k and
        // no component is zero; for k = 1 a three-component element gets 8, 9, 10.
        for (int i = 0; i < T::kComponents; ++i) c[i] = static_cast<typename T::Component>(k * 7 + i + 1);
        return v;
    }
}

template <class T>
bool allZeroBytes(const T& v) {
    // Compares the whole object representation, so padding bytes must be zero as well as the
    // members.
    unsigned char zero[sizeof(T)] = {};
    return std::memcmp(&v, zero, sizeof(T)) == 0;
}

template <class V>
V filledWith(int n) {
    V v;
    // Built by push_back, so the capacity follows the doubling rule: 3 elements give capacity 4,
    // and 5 give 8.
    for (int k = 0; k < n; ++k) v.push_back(sample<typename V::value_type>(k));
    return v;
}

// One representative per element family; every class is compiled and linked further below.
template <class V>
class TypedVectorTest : public ::testing::Test {
protected:
    using T = typename V::value_type;
    static T s(int k) { return sample<T>(k); }
};
using Representatives = ::testing::Types<CharVector, Int32Vector, DoubleVector, PtrVector, Vec3fVector,
                                         Mat4dVector, ObbfVector, Rgba8Vector, ColorRefVector, Vec3Vector>;
TYPED_TEST_SUITE(TypedVectorTest, Representatives);

TYPED_TEST(TypedVectorTest, AppendsDoubleTheCapacityFromTwo) {
    TypeParam v;
    EXPECT_EQ(v.data(), nullptr);
    EXPECT_EQ(v.size(), 0u);
    EXPECT_EQ(v.capacity(), 0u);
    EXPECT_TRUE(v.empty());
    // Capacity goes from 0 to 2 on the first push, then doubles only when a push finds the array
    // full: the 3rd push makes 4, the 5th 8, the 9th 16.
    const uint64_t expected[] = {2, 2, 4, 4, 8, 8, 8, 8, 16};
    for (int k = 0; k < 9; ++k) {
        v.push_back(this->s(k));
        EXPECT_EQ(v.capacity(), expected[k]) << "after push " << k + 1;
    }
    for (int k = 0; k < 9; ++k) EXPECT_EQ(v[k], this->s(k)) << k;
    EXPECT_EQ(v.end() - v.begin(), 9);
}

TYPED_TEST(TypedVectorTest, ListConstructorIsExactThenDoubles) {
    // The initializer list allocates exactly its length, so the first extra element doubles 3 to 6
    // and the 7th doubles 6 to 12.
    TypeParam v{this->s(0), this->s(1), this->s(2)};
    EXPECT_EQ(v.size(), 3u);
    EXPECT_EQ(v.capacity(), 3u);
    v << this->s(3);
    EXPECT_EQ(v.capacity(), 6u);
    v << this->s(4) << this->s(5) << this->s(6);
    EXPECT_EQ(v.capacity(), 12u);
    EXPECT_EQ(v.back(), this->s(6));
    EXPECT_EQ(v.front(), this->s(0));
}

TYPED_TEST(TypedVectorTest, CountConstructorFillsOrZeroes) {
    // The middle argument chooses filling: with false the value is ignored and every slot is zero
    // bytes.
    TypeParam unset(4, false, this->s(5));
    EXPECT_EQ(unset.size(), 4u);
    EXPECT_EQ(unset.capacity(), 4u);
    for (uint64_t i = 0; i < 4; ++i) EXPECT_TRUE(allZeroBytes(unset[i])) << i;  // never heap garbage

    TypeParam filled(4, true, this->s(5));
    for (uint64_t i = 0; i < 4; ++i) EXPECT_EQ(filled[i], this->s(5)) << i;
}

TYPED_TEST(TypedVectorTest, ReserveSetsTheCapacityExactlyAndCanShrink) {
    TypeParam v = filledWith<TypeParam>(5);
    // Reserving below the size truncates: the first two elements survive and the capacity is
    // exactly 2.
    v.reserve(2);
    EXPECT_EQ(v.size(), 2u);
    EXPECT_EQ(v.capacity(), 2u);
    EXPECT_EQ(v[1], this->s(1));

    TypeParam w = filledWith<TypeParam>(3);  // capacity 4
    w.reserve(8);
    EXPECT_EQ(w.capacity(), 8u);
    // Reserve sets the capacity exactly even when it is smaller than the current one, as long as
    // it still holds the size.
    w.reserve(6);
    EXPECT_EQ(w.capacity(), 6u);
    EXPECT_EQ(w.size(), 3u);
    EXPECT_EQ(w[2], this->s(2));

    // Zero capacity frees the array, so data() is null, as in a default-constructed vector.
    w.reserve(0);
    EXPECT_EQ(w.data(), nullptr);
    EXPECT_EQ(w.size(), 0u);
    EXPECT_EQ(w.capacity(), 0u);
}

TYPED_TEST(TypedVectorTest, ResizeChangesNothingAtTheSameSize) {
    TypeParam v = filledWith<TypeParam>(5);  // capacity 8
    ASSERT_EQ(v.capacity(), 8u);
    // At the same size neither the capacity nor the elements change, and the fill value is not
    // written.
    v.resize(5, true, this->s(9));
    EXPECT_EQ(v.capacity(), 8u);
    EXPECT_EQ(v[4], this->s(4));

    // Growing by resize allocates exactly the new size (6), not a doubled capacity, and fills only
    // the new slot.
    v.resize(6, true, this->s(9));
    EXPECT_EQ(v.size(), 6u);
    EXPECT_EQ(v.capacity(), 6u);
    EXPECT_EQ(v[4], this->s(4));
    EXPECT_EQ(v[5], this->s(9));

    // With fill false, the three new slots are zeroed rather than filled.
    v.resize(9, false, this->s(9));
    for (uint64_t i = 6; i < 9; ++i) EXPECT_TRUE(allZeroBytes(v[i])) << i;

    // Shrinking by resize also shrinks the capacity to the new size.
    v.resize(2, true, this->s(9));
    EXPECT_EQ(v.size(), 2u);
    EXPECT_EQ(v.capacity(), 2u);

    v.resize(0, false, this->s(9));
    EXPECT_EQ(v.data(), nullptr);
    EXPECT_EQ(v.capacity(), 0u);
}

TYPED_TEST(TypedVectorTest, RemovalsKeepTheCapacityAndClearTheVacatedSlot) {
    TypeParam one{this->s(0)};
    // An index at or past the size is refused and changes nothing.
    EXPECT_FALSE(one.erase_at(1));
    EXPECT_EQ(one.size(), 1u);
    EXPECT_TRUE(one.erase_at(0));
    EXPECT_TRUE(one.empty());
    EXPECT_EQ(one.capacity(), 1u);
    // data()[0] is still inside the capacity of 1 after the size drops to 0; the removed slot must
    // have been zeroed.
    EXPECT_TRUE(allZeroBytes(one.data()[0]));

    TypeParam v = filledWith<TypeParam>(4);
    // Later elements shift down one place in order; the slot at the old end (index 3) is zeroed.
    EXPECT_TRUE(v.erase_at(1));
    EXPECT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0], this->s(0));
    EXPECT_EQ(v[1], this->s(2));
    EXPECT_EQ(v[2], this->s(3));
    EXPECT_TRUE(allZeroBytes(v.data()[3]));

    v.pop_back();
    EXPECT_EQ(v.size(), 2u);
    EXPECT_EQ(v.capacity(), 4u);
    EXPECT_TRUE(allZeroBytes(v.data()[2]));

    TypeParam empty;
    // pop_back on an empty vector does nothing.
    empty.pop_back();
    EXPECT_EQ(empty.size(), 0u);
}

TYPED_TEST(TypedVectorTest, ExtractRemovesAndReturnsOrGivesZeroOutOfRange) {
    TypeParam v = filledWith<TypeParam>(3);
    EXPECT_EQ(v.extract(0), this->s(0));
    EXPECT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], this->s(1));
    // Index 2 is past the new size of 2, so extract returns a zero-valued element and removes
    // nothing.
    EXPECT_TRUE(allZeroBytes(v.extract(2)));
    EXPECT_EQ(v.size(), 2u);
}

TYPED_TEST(TypedVectorTest, InsertBeforeAPositionOrAppends) {
    TypeParam v{this->s(0), this->s(1)};
    // Inserting into a full vector doubles 2 to 4 before shifting s(1) up.
    v.insert(1, this->s(7));  // full: grows to 4
    EXPECT_EQ(v.capacity(), 4u);
    v.insert(0, this->s(8));
    v.insert(4, this->s(9));      // at size: appends
    v.insert(100, this->s(10));   // past size: appends, never writes out of bounds
    // Trace: {0,1} becomes {0,7,1}, then {8,0,7,1}, then 9 and 10 are appended.
    const int expected[] = {8, 0, 7, 1, 9, 10};
    ASSERT_EQ(v.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(v[i], this->s(expected[i])) << i;
}

// Each call takes a reference into the vector it changes; the result must equal the value as it
// was when the call began, even when the array is reallocated or shifted.
TYPED_TEST(TypedVectorTest, ValueArgumentMayBeAnElementOfTheSameVector) {
    TypeParam v{this->s(0), this->s(1)};
    v.push_back(v[0]);  // full: the array is replaced while the value is read
    EXPECT_EQ(v.size(), 3u);
    EXPECT_EQ(v[2], this->s(0));

    TypeParam w{this->s(0), this->s(1)};
    // w[1] is s(1); after it is inserted at 0, the old elements s(0), s(1) follow it.
    w.insert(0, w[1]);
    EXPECT_EQ(w[0], this->s(1));
    EXPECT_EQ(w[1], this->s(0));
    EXPECT_EQ(w[2], this->s(1));

    TypeParam x{this->s(3), this->s(4)};
    x.resize(5, true, x[1]);
    for (uint64_t i = 2; i < 5; ++i) EXPECT_EQ(x[i], this->s(4)) << i;

    TypeParam y{this->s(3), this->s(4)};
    // assign replaces all contents with three copies and sets the capacity to exactly 3, although
    // its argument referred to the old y[0].
    y.assign(3, y[0]);
    EXPECT_EQ(y.size(), 3u);
    EXPECT_EQ(y.capacity(), 3u);
    for (uint64_t i = 0; i < 3; ++i) EXPECT_EQ(y[i], this->s(3)) << i;

    TypeParam z{this->s(3), this->s(4), this->s(3)};
    // Removes every element equal to s(3), including z[0], which the argument refers to, so the
    // count is 2.
    EXPECT_EQ(z.erase(z[0]), 2u);
    ASSERT_EQ(z.size(), 1u);
    EXPECT_EQ(z[0], this->s(4));
}

TYPED_TEST(TypedVectorTest, FindContainsAndEraseByValue) {
    TypeParam none;
    // find returns the index of the first match, or -1 when there is none, also on a vector that
    // has never allocated.
    EXPECT_EQ(none.find(this->s(0)), -1);
    TypeParam v{this->s(1), this->s(2), this->s(1), this->s(3), this->s(1)};
    EXPECT_EQ(v.find(this->s(3)), 3);
    EXPECT_TRUE(v.contains(this->s(2)));
    EXPECT_FALSE(v.contains(this->s(4)));
    // Erasing by value removes all three equal elements, keeps the order of the rest and keeps the
    // capacity of 5.
    EXPECT_EQ(v.erase(this->s(1)), 3u);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], this->s(2));
    EXPECT_EQ(v[1], this->s(3));
    EXPECT_EQ(v.capacity(), 5u);
    EXPECT_EQ(v.erase(this->s(9)), 0u);
}

TYPED_TEST(TypedVectorTest, CopiesShareOneBody) {
    TypeParam a = filledWith<TypeParam>(2);
    // Copy construction shares the body, not the elements, so the reference count becomes 2 and
    // b's push_back is seen through a.
    TypeParam b(a);
    EXPECT_EQ(a.impl()->refCount(), 2);
    b.push_back(this->s(5));
    EXPECT_EQ(a.size(), 3u);
    EXPECT_EQ(a[2], this->s(5));
    // == compares bodies: a and b are equal because they are one body.
    EXPECT_TRUE(a == b);

    TypeParam moved(std::move(b));
    EXPECT_TRUE(moved == a);
    EXPECT_FALSE(b.isNull());  // a move shares too; the source keeps its body
    // a, b and moved now share the body, hence the count of 3.
    EXPECT_EQ(a.impl()->refCount(), 3);

    TypeParam separate = filledWith<TypeParam>(3);
    separate[2] = this->s(5);
    EXPECT_FALSE(separate == a);  // identity, never contents

    separate = a;
    EXPECT_TRUE(separate == a);
    // Self-assignment leaves the count at 4: a, b, moved and separate.
    separate = separate;
    EXPECT_EQ(a.impl()->refCount(), 4);
}

TYPED_TEST(TypedVectorTest, SwapIsSeenThroughEveryHandleOfEitherBody) {
    TypeParam a{this->s(0)};
    TypeParam b{this->s(1), this->s(2)};
    TypeParam third = a;
    // swap exchanges the contents of the two bodies, not which body each handle holds, so third,
    // still on a's body, sees b's old elements.
    a.swap(b);
    ASSERT_EQ(third.size(), 2u);
    EXPECT_EQ(third[0], this->s(1));
    EXPECT_EQ(b[0], this->s(0));
    // a and b still hold different bodies, so they compare unequal whatever their contents.
    EXPECT_FALSE(a == b);
}

TYPED_TEST(TypedVectorTest, BufRefViewsTheElements) {
    using T = typename TypeParam::value_type;
    TypeParam v = filledWith<TypeParam>(3);
    // The conversion gives a non-owning, tightly packed view of the elements: the stride equals
    // the element size and the offset is 0.
    const zr::BufRef ref = v;
    EXPECT_EQ(ref.ptr, static_cast<void*>(v.data()));
    EXPECT_EQ(ref.type, TypeParam::kDataType);
    EXPECT_EQ(ref.count, 3u);
    EXPECT_EQ(ref.stride, sizeof(T));
    EXPECT_EQ(ref.stride, ref.typeSize());
    EXPECT_EQ(ref.offset, 0u);
    EXPECT_FALSE(ref.takeOwnership);
    EXPECT_TRUE(ref.isValid());
    EXPECT_EQ(std::memcmp(ref.element(2), &v[2], sizeof(T)), 0);
}

TYPED_TEST(TypedVectorTest, AnAllocationThatCannotBeMetChangesNothing) {
    TypeParam v = filledWith<TypeParam>(3);
    const uint64_t huge = std::numeric_limits<uint64_t>::max();  // more than any address space
    // Each request below must fail; v keeps size 3, capacity 4 and its elements, and the
    // constructor leaves an empty vector with no array.
    v.reserve(huge);
    v.resize(huge, true, this->s(1));
    v.assign(huge, this->s(1));
    TypeParam big(huge, false, this->s(1));
    EXPECT_EQ(v.size(), 3u);
    EXPECT_EQ(v.capacity(), 4u);
    EXPECT_EQ(v[2], this->s(2));
    EXPECT_EQ(big.size(), 0u);
    EXPECT_EQ(big.data(), nullptr);
}

TEST(TypedVector, EraseRemovesEveryEqualIntegerInOrder) {
    Int32Vector v{1, 2, 1, 3, 1};
    // All three 1s are removed; 2 and 3 keep their order.
    EXPECT_EQ(v.erase(1), 3u);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], 2);
    EXPECT_EQ(v[1], 3);
}

// NaN equals nothing: searching for it finds nothing and erasing it removes nothing, so an
// ordinary vector is never emptied by a stray NaN.
TEST(TypedVector, NaNIsNeverFoundNorErased) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    DoubleVector v{1.0, 2.0};
    EXPECT_EQ(v.find(nan), -1);
    EXPECT_EQ(v.erase(nan), 0u);
    EXPECT_EQ(v.size(), 2u);
    v.push_back(nan);
    EXPECT_EQ(v.find(nan), -1);
    EXPECT_FALSE(v.contains(nan));

    // A NaN component makes the element equal to nothing, but the search still goes past it to
    // match index 1.
    Vec3dVector p{{nan, 0, 0}, {1, 2, 3}};
    EXPECT_EQ(p.find({1, 2, 3}), 1);
    EXPECT_EQ(p.erase({nan, 0, 0}), 0u);
}

TEST(TypedVector, MathElementsAreFoundWithinTolerance) {
    Vec3fVector v{{0, 0, 0}, {1, 2, 3}};
    // The match tolerance lies between the two offsets used here, about 9e-6 and 2e-5 on the first
    // component.
    EXPECT_EQ(v.find({1.000009f, 2, 3}), 1);
    EXPECT_EQ(v.find({1.00002f, 2, 3}), -1);
    FloatVector f{1.0f};
    EXPECT_EQ(f.find(1.000009f), -1);  // plain reals compare exactly
}

TEST(TypedVector, DefaultUndecoratedVectorViewsAsItsDoubleForm) {
    // A default Vec3Vector views as Vec3d with a stride of 24 bytes (three 8-byte doubles) even
    // without an array; the null ptr makes the view invalid.
    const zr::BufRef ref = Vec3Vector();
    EXPECT_EQ(ref.ptr, nullptr);
    EXPECT_EQ(ref.type, DataType::Vec3d);
    EXPECT_EQ(ref.count, 0u);
    EXPECT_EQ(ref.stride, 24u);
    EXPECT_STREQ(ref.validityError(), "BufRef 'ptr' is null.");
}

TEST(TypedVector, UndecoratedClassesAreTypesOfTheirOwn) {
    // Checked at compile time: Vec3Vector holds Vec3d elements but is neither the same class as
    // Vec3dVector nor convertible to or from it.
    static_assert(!std::is_same_v<Vec3Vector, Vec3dVector>);
    static_assert(!std::is_convertible_v<Vec3Vector, Vec3dVector>);
    static_assert(!std::is_convertible_v<Vec3dVector, Vec3Vector>);
    static_assert(std::is_same_v<Vec3Vector::value_type, zr::math::Vec3d>);
    static_assert(std::is_same_v<RgbVector::value_type, zr::math::Rgbd>);
    static_assert(RgbVector::kDataType == DataType::Rgbd);
}

TEST(TypedVector, NullAndBoolElements) {
    // Three null elements, so find(nullptr) matches index 0; the view reports a stride of 8 but a
    // zero element size, and that, not a null ptr, makes it invalid.
    NullVector n(3, true, nullptr);
    EXPECT_EQ(n.find(nullptr), 0);
    EXPECT_EQ(static_cast<zr::BufRef>(n).stride, 8u);
    EXPECT_STREQ(static_cast<zr::BufRef>(n).validityError(), "BufRef typeElemSize is zero.");

    BoolVector b{true, false, true};
    // Erasing true removes both true elements, leaving the single false.
    EXPECT_EQ(b.erase(true), 2u);
    EXPECT_EQ(b.size(), 1u);
    EXPECT_FALSE(b[0]);
}

// Every one of the 73 classes is exported, reports its own data type and element size.
template <class V>
void checkClass(DataType type, uint64_t bytes, const char* name) {
    using T = typename V::value_type;
    // The count constructor allocates exactly 2, so the third element doubles the capacity to 4.
    V v(2, true, T{});
    v << T{};
    const zr::BufRef ref = v;
    EXPECT_EQ(ref.type, type) << name;
    EXPECT_EQ(ref.stride, bytes) << name;
    EXPECT_EQ(ref.count, 3u) << name;
    EXPECT_EQ(v.capacity(), 4u) << name;
    V copy = v;
    // clear() through a copy empties the shared body, so v sees it too.
    copy.clear();
    EXPECT_TRUE(v.empty()) << name;
}

TEST(TypedVector, AllSeventyThreeClasses) {
    // Each expansion below bumps this counter, so the final check proves the two lists together
    // name 73 classes.
    int classes = 0;
#define ZR_CHECK_CLASS(Name, ComponentType, ComponentBytes, ElementBytes, CppType) \
    checkClass<Name##Vector>(DataType::Name, ElementBytes, #Name "Vector");        \
    ++classes;
    ZR_DATA_TYPE_LIST(ZR_CHECK_CLASS)
#undef ZR_CHECK_CLASS
#define ZR_CHECK_UNDECORATED(Name, DForm)                                                   \
    checkClass<Name##Vector>(DataType::DForm, zr::dataTypeSize(DataType::DForm), #Name "Vector"); \
    ++classes;
    ZR_UNDECORATED_VECTOR_LIST(ZR_CHECK_UNDECORATED)
#undef ZR_CHECK_UNDECORATED
    EXPECT_EQ(classes, 73);
}

}  // namespace
