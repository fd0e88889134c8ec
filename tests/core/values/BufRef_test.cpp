/*
 * Exercises BufRef, a typed view over memory given by a pointer, a DataType, an element count and
 * an optional byte stride and offset. Only the first failing rule's message is reported, so the
 * validity test pins the order in which the rules are checked. The other tests show that type
 * queries read the DataType table. They also show that an element's address is the offset plus the
 * index times the effective stride.
 */
#include "core/values/BufRef.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/values/Math.h"

namespace {

using zr::BufRef;
using zr::DataType;

// Sets only ptr, type and count; stride and offset keep their defaults, which the stride test
// shows behave as packed elements with no offset.
BufRef view(void* ptr, DataType type, uint64_t count) {
    BufRef b;
    b.ptr = ptr;
    b.type = type;
    b.count = count;
    return b;
}

TEST(BufRef, ValidityTestStopsAtTheFirstFailureWithItsMessage) {
    int storage[4] = {};
    struct Row {
        const char* what;
        BufRef ref;
        const char* message;  // null: valid
    };
    // Checks run as pointer, count, type size, component size. A null pointer with a zero count
    // reports the pointer. Value 60, which is kDataTypeCount, fails on its zero size. Null fails
    // last, because its size is 8 but its component size is 0.
    const Row rows[] = {
        {"null ptr", view(nullptr, DataType::Int32, 1), "BufRef 'ptr' is null."},
        {"null ptr and zero count", view(nullptr, DataType::Int32, 0), "BufRef 'ptr' is null."},
        {"zero count", view(storage, DataType::Int32, 0), "BufRef 'count' is zero."},
        {"unknown type", view(storage, static_cast<DataType>(60), 1), "BufRef typeSize is zero."},
        {"largest value", view(storage, static_cast<DataType>(0xFFFFFFFFu), 1),
         "BufRef typeSize is zero."},
        {"Null type", view(storage, DataType::Null, 1), "BufRef typeElemSize is zero."},
        {"Int32", view(storage, DataType::Int32, 4), nullptr},
        {"ColorRef", view(storage, DataType::ColorRef, 1), nullptr},
        {"Obbd", view(storage, DataType::Obbd, 1), nullptr},
    };
    for (const Row& r : rows) {
        const char* got = r.ref.validityError();
        if (r.message) {
            ASSERT_NE(got, nullptr) << r.what;
            EXPECT_STREQ(got, r.message) << r.what;
            EXPECT_FALSE(r.ref.isValid()) << r.what;
        } else {
            EXPECT_EQ(got, nullptr) << r.what << ": " << got;
            EXPECT_TRUE(r.ref.isValid()) << r.what;
        }
    }
}

// Starts at 1 to skip Null. One byte of storage passes even for the largest types, so validity
// does not compare count times size with the memory behind ptr.
TEST(BufRef, EveryKnownTypeExceptNullPassesWithAPointerAndACount) {
    char byte = 0;
    for (uint32_t t = 1; t < zr::kDataTypeCount; ++t)
        EXPECT_TRUE(view(&byte, static_cast<DataType>(t), 1).isValid()) << zr::dataTypeName(DataType(t));
}

TEST(BufRef, TypeQueriesFollowTheTable) {
    BufRef b = view(nullptr, DataType::Obbd, 0);
    EXPECT_EQ(b.typeSize(), 152u);
    EXPECT_EQ(b.typeElemSize(), 8u);
    EXPECT_EQ(b.typeElemCount(), 19u);
    EXPECT_EQ(b.typeElemType(), DataType::Double);
    b.type = DataType::Xformf;
    EXPECT_EQ(b.typeSize() / b.typeElemSize(), 10u);
    EXPECT_EQ(b.typeElemType(), DataType::Float);
}

TEST(BufRef, ZeroStrideStepsOneElementOtherwiseTheStride) {
    // Four Vec3f laid out 16 bytes apart, as in a padded vertex array.
    alignas(16) unsigned char memory[64] = {};
    for (int i = 0; i < 4; ++i) {
        const zr::math::Vec3f v{float(i), float(i) + 0.5f, float(i) + 0.25f};
        std::memcpy(memory + 16 * i, &v, sizeof v);
    }
    BufRef packed = view(memory, DataType::Vec3f, 4);
    // A zero stride falls back to the type size, 12 for Vec3f, so element 2 sits at 2 × 12 = 24
    // bytes.
    EXPECT_EQ(packed.effectiveStride(), 12u);
    EXPECT_EQ(static_cast<unsigned char*>(packed.element(2)) - memory, 24);

    BufRef strided = view(memory, DataType::Vec3f, 4);
    strided.stride = 16;
    EXPECT_EQ(strided.effectiveStride(), 16u);
    for (int i = 0; i < 4; ++i) {
        zr::math::Vec3f v;
        std::memcpy(&v, strided.element(i), sizeof v);  // reads 12 of the 16 bytes
        EXPECT_EQ(v, (zr::math::Vec3f{float(i), float(i) + 0.5f, float(i) + 0.25f})) << i;
    }

    BufRef shifted = strided;
    // The offset is added to the strided position: 4 + 1 × 16 = 20.
    shifted.offset = 4;
    EXPECT_EQ(static_cast<unsigned char*>(shifted.element(1)) - memory, 20);
}

}  // namespace
