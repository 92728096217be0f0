/*
 * Checks the basic vector value: a zero default, exact componentwise comparison where even a tiny
 * difference in one component counts, scaling and +=, and a binary record of three 4-byte floats
 * in x, y, z order.
 */
#include "engine/core/math/SgVector3.h"

#include "tests/engine/core/object/MemoryByteStream.h"

#include <gtest/gtest.h>

namespace sg_vector3_test {

namespace {

using halvorn::test::LittleEndianWords;
using halvorn::test::MemoryByteStream;

TEST(SgVector3Test, DefaultIsZeroAndComparisonIsExact) {
    const SgVector3 v;
    EXPECT_EQ(v, SgVector3::ZERO);
    EXPECT_EQ(v.x, 0.0f);
    // 3.0000002f is a different float from 3, so operator== compares bit values with no tolerance.
    EXPECT_NE(SgVector3(1, 2, 3), SgVector3(1, 2, 3.0000002f));
    EXPECT_NE(SgVector3(1, 2, 3), SgVector3(0, 2, 3));
    EXPECT_EQ(SgVector3(1, 2, 3) * 2.0f, SgVector3(2, 4, 6));
    SgVector3 sum(1, 2, 3);
    sum += SgVector3(0.5f, -2, 1);
    EXPECT_EQ(sum, SgVector3(1.5f, 0, 4));
}

TEST(SgVector3Test, BinaryFormIsThreeLittleEndianFloatsXFirst) {
    const std::string bytes = LittleEndianWords({0x3F800000, 0xC0000000, 0x3F000000});  // 1, -2, 0.5
    MemoryByteStream in(bytes);
    SgVector3 v;
    EXPECT_TRUE(v.LoadBinary(in));
    EXPECT_EQ(v, SgVector3(1.0f, -2.0f, 0.5f));
    EXPECT_EQ(in.readCalls, (std::vector<std::uint32_t>{4, 4, 4}));

    MemoryByteStream out;
    EXPECT_TRUE(v.SaveBinary(out));
    EXPECT_EQ(out.output, bytes);
    EXPECT_EQ(out.writeCalls, (std::vector<std::uint32_t>{4, 4, 4}));

    // Ten bytes cover x, y and two bytes of z. x and y load, z ends up 0 rather than keeping 7,
    // and LoadBinary returns false.
    MemoryByteStream shortInput(bytes.substr(0, 10));
    SgVector3 partial(7, 7, 7);
    EXPECT_FALSE(partial.LoadBinary(shortInput));
    EXPECT_EQ(partial, SgVector3(1.0f, -2.0f, 0.0f));
}

}  // namespace

}  // namespace sg_vector3_test
