/*
 * Checks the colour's binary record: four floats read and written one call each in red, green,
 * blue, alpha order, and what a load leaves behind when the input is one byte short.
 */
#include "engine/core/math/SgRGBA.h"

#include "tests/engine/core/object/MemoryByteStream.h"

#include <gtest/gtest.h>

namespace sg_rgba_test {

namespace {

using halvorn::test::LittleEndianWords;
using halvorn::test::MemoryByteStream;

TEST(SgRGBATest, BinaryFormIsRedGreenBlueAlpha) {
    const std::string bytes = LittleEndianWords({0x3F000000, 0x00000000, 0x3F800000, 0x3E800000});  // .5 0 1 .25
    MemoryByteStream in(bytes);
    SgRGBA colour;
    EXPECT_TRUE(colour.LoadBinary(in));
    EXPECT_EQ(colour, SgRGBA(0.5f, 0.0f, 1.0f, 0.25f));
    EXPECT_EQ(in.readCalls, (std::vector<std::uint32_t>{4, 4, 4, 4}));
    MemoryByteStream out;
    EXPECT_TRUE(colour.SaveBinary(out));
    EXPECT_EQ(out.output, bytes);

    // With 15 bytes, red, green and blue load, but alpha gets only three bytes. LoadBinary reports
    // failure and alpha ends up 0 rather than keeping its earlier 0.25.
    MemoryByteStream shortInput(bytes.substr(0, 15));
    EXPECT_FALSE(colour.LoadBinary(shortInput));
    EXPECT_EQ(colour, SgRGBA(0.5f, 0.0f, 1.0f, 0.0f));
    EXPECT_NE(colour, SgRGBA(0.5f, 0.0f, 1.0f, 1.0f));
}

}  // namespace

}  // namespace sg_rgba_test
