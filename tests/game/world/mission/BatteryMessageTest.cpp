// The server's battery message, built byte by byte: the six floats of place and velocity, the
// three-byte entries, a cut entry, too many entries, and coordinates that are not numbers.

#include "game/world/mission/BatteryMessage.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/support/ByteBuilder.h"

namespace battery_message_test {

namespace {

using halvorn::test::ByteBuilder;

ByteBuilder Header(float px, float vx) {
    ByteBuilder bytes;
    bytes.F32(px).F32(2.0f).F32(3.0f).F32(vx).F32(0.5f).F32(-0.25f);
    return bytes;
}

TEST(BatteryMessageTest, ReadsThePlaceTheVelocityAndEveryWholeEntry) {
    // Two entries, then two bytes of a third that never came.
    ByteBuilder bytes = Header(1.0f, 10.0f);
    bytes.U16(0x0102).U8(3).U16(7).U8(4).U8(9).U8(9);
    const std::optional<BatteryMessage> message = BatteryMessage::Read(bytes.Span());
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->position, SgVector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(message->velocity, SgVector3(10.0f, 0.5f, -0.25f));
    ASSERT_EQ(message->entries.size(), 2u);
    EXPECT_EQ(message->entries[0].handle, 0x0102);
    EXPECT_EQ(message->entries[0].kind, 3);
    EXPECT_EQ(message->entries[1].handle, 7);
    EXPECT_EQ(message->entries[1].kind, 4);
    // The entries' values are the world's to judge: handle 0 and kind 6 read as given.
    ByteBuilder odd = Header(1.0f, 10.0f);
    odd.U16(0).U8(1).U16(5).U8(6);
    ASSERT_EQ(BatteryMessage::Read(odd.Span())->entries.size(), 2u);
    // A header alone releases nothing.
    EXPECT_TRUE(BatteryMessage::Read(Header(0.0f, 0.0f).Span())->entries.empty());
}

TEST(BatteryMessageTest, AShortHeaderOrACoordinateThatIsNoNumberRefusesTheMessage) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(BatteryMessage::Read({}).has_value());
    ByteBuilder shortHeader;
    shortHeader.F32(1).F32(2).F32(3).F32(4).F32(5).U16(0);
    EXPECT_FALSE(BatteryMessage::Read(shortHeader.Span()).has_value());
    ByteBuilder badPlace = Header(nan, 1.0f);
    badPlace.U16(1).U8(3);
    EXPECT_FALSE(BatteryMessage::Read(badPlace.Span()).has_value());
    ByteBuilder badVelocity = Header(1.0f, nan);
    badVelocity.U16(1).U8(3);
    EXPECT_FALSE(BatteryMessage::Read(badVelocity.Span()).has_value());
    EXPECT_FALSE(BatteryMessage::Read(Header(1.0f, inf).Span()).has_value());
}

TEST(BatteryMessageTest, AtMostSixtyFourEntriesAreRead) {
    ByteBuilder bytes = Header(0.0f, 0.0f);
    for (int i = 1; i <= 70; ++i) {
        bytes.U16(static_cast<std::uint16_t>(i)).U8(3);
    }
    const std::optional<BatteryMessage> message = BatteryMessage::Read(bytes.Span());
    ASSERT_TRUE(message.has_value());
    ASSERT_EQ(message->entries.size(), BatteryMessage::kMaxEntries);
    EXPECT_EQ(message->entries.back().handle, 64);
}

}  // namespace

}  // namespace battery_message_test
