/*
 * Checks the shared reader helpers. These are the red and blue swaps for 3- and 4-byte pixels, the
 * allowed range of image sides, and TargetFor. TargetFor returns the pixel data handed in when its
 * size, layout and level count fit, and new pixel data otherwise.
 */
#include "engine/geometry/image/SgReaderSupport.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/EngineTest.h"

namespace sg_reader_support_test {

namespace {

class SgReaderSupportTest : public halvorn::test::EngineTest {};

// Every length from 0 to 40 pixels, so that each way through the word and vector steps and their
// tails is taken; the byte after the last pixel must stay untouched.
TEST_F(SgReaderSupportTest, SwappingRedAndBlueKeepsGreenAndAlphaAndStaysInside) {
    for (const std::size_t bytes : {3u, 4u}) {
        for (std::size_t count = 0; count <= 40; ++count) {
            SCOPED_TRACE(std::to_string(bytes) + " bytes, " + std::to_string(count) + " pixels");
            // One byte past the last pixel acts as a guard. It is filled with 0xEE in the target
            // and must survive the swap.
            std::vector<std::uint8_t> from(count * bytes + 1), to(count * bytes + 1, 0xEE);
            for (std::size_t i = 0; i < from.size(); ++i) {
                // Values i * 7 + 1 stay under 256 for these lengths and differ byte to byte, so a
                // byte taken from the wrong place is caught.
                from[i] = static_cast<std::uint8_t>(i * 7 + 1);
            }
            if (bytes == 3) {
                SgReaderSupport::SwapRedAndBlue24(from.data(), to.data(), count);
            } else {
                SgReaderSupport::SwapRedAndBlue32(from.data(), to.data(), count);
            }
            for (std::size_t p = 0; p < count; ++p) {
                const std::uint8_t* f = &from[p * bytes];
                const std::uint8_t* t = &to[p * bytes];
                ASSERT_EQ(t[0], f[2]) << p;
                ASSERT_EQ(t[1], f[1]) << p;
                ASSERT_EQ(t[2], f[0]) << p;
                if (bytes == 4) {
                    ASSERT_EQ(t[3], f[3]) << p;
                }
            }
            EXPECT_EQ(to.back(), 0xEE);
        }
    }
}

TEST_F(SgReaderSupportTest, SidesRunFromOneToTheLimit) {
    EXPECT_TRUE(SgReaderSupport::SidesAllowed(1, 1));
    EXPECT_TRUE(SgReaderSupport::SidesAllowed(SgPixelData::kMaxSide, SgPixelData::kMaxSide));
    EXPECT_FALSE(SgReaderSupport::SidesAllowed(0, 5));
    EXPECT_FALSE(SgReaderSupport::SidesAllowed(5, 0));
    EXPECT_FALSE(SgReaderSupport::SidesAllowed(SgPixelData::kMaxSide + 1, 1));
    // A height of 2^40 must be refused, not truncated to a small side.
    EXPECT_FALSE(SgReaderSupport::SidesAllowed(1, std::uint64_t{1} << 40));
}

TEST_F(SgReaderSupportTest, TargetIsTheHandedInPixelDataOnlyWhenItsShapeMatches) {
    const auto reuse = SgPixelData::Create(8, 4, SgPixelLayout::RGB24, 3);
    const std::uint32_t revision = reuse->GetRevision();
    // A level count of 0 accepts the handed-in data whatever its level count, here 3.
    EXPECT_EQ(SgReaderSupport::TargetFor(reuse, 8, 4, SgPixelLayout::RGB24, 0).Get(), reuse.Get());
    EXPECT_EQ(SgReaderSupport::TargetFor(reuse, 8, 4, SgPixelLayout::RGB24, 3).Get(), reuse.Get());
    // Reusing the data raises its revision, so holders of it can notice the change.
    EXPECT_GT(reuse->GetRevision(), revision);
    const struct {
        std::uint32_t width, height;
        const SgPixelLayout& layout;
        std::uint32_t levels;
    } others[] = {{8, 4, SgPixelLayout::RGB24, 1}, {4, 8, SgPixelLayout::RGB24, 0}, {8, 4, SgPixelLayout::RGBA32, 0}};
    for (const auto& o : others) {
        const auto target = SgReaderSupport::TargetFor(reuse, o.width, o.height, o.layout, o.levels);
        ASSERT_NE(target, nullptr);
        EXPECT_NE(target.Get(), reuse.Get());
        // A request for 0 levels gives new data with 1 level.
        EXPECT_EQ(target->GetLevelCount(), std::max<std::uint32_t>(o.levels, 1));
    }
    // With nothing handed in and a side of 0 there is no target.
    EXPECT_EQ(SgReaderSupport::TargetFor(nullptr, 0, 4, SgPixelLayout::RGB24, 1), nullptr);
}

}  // namespace

}  // namespace sg_reader_support_test
