/*
 * Checks that an RGB colour loads and saves as three floats in red, green, blue order, each
 * through its own 4-byte call, and that the default colour is all zeros.
 */
#include "engine/core/math/SgRGB.h"

#include "tests/engine/core/object/MemoryByteStream.h"

#include <gtest/gtest.h>

namespace sg_rgb_test {

namespace {

using halvorn::test::LittleEndianWords;
using halvorn::test::MemoryByteStream;

TEST(SgRGBTest, BinaryFormIsRedGreenBlue) {
    const std::string bytes = LittleEndianWords({0x3F800000, 0x3F000000, 0x00000000});  // 1, 0.5, 0
    MemoryByteStream in(bytes);
    // Starting at 9s shows that LoadBinary overwrites every channel.
    SgRGB colour(9, 9, 9);
    EXPECT_TRUE(colour.LoadBinary(in));
    EXPECT_EQ(colour, SgRGB(1.0f, 0.5f, 0.0f));
    MemoryByteStream out;
    EXPECT_TRUE(colour.SaveBinary(out));
    EXPECT_EQ(out.output, bytes);
    EXPECT_EQ(out.writeCalls, (std::vector<std::uint32_t>{4, 4, 4}));
    EXPECT_NE(colour, SgRGB(1.0f, 0.5f, 0.25f));
    EXPECT_EQ(SgRGB(), SgRGB(0, 0, 0));
}

}  // namespace

}  // namespace sg_rgb_test
