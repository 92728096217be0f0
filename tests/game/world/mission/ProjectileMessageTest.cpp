// The server's message of a partner's shot, built byte by byte: three handles, the weapon number
// and the elapsed seconds, exactly fourteen bytes.

#include "game/world/mission/ProjectileMessage.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/support/ByteBuilder.h"

namespace projectile_message_test {

namespace {

using halvorn::test::ByteBuilder;

// Writes the fields in the order Read takes them: three 16-bit handles, a 32-bit weapon and a
// 32-bit float, 2+2+2+4+4 = 14 bytes.
ByteBuilder Message(std::uint16_t shot, std::uint16_t shooter, std::uint16_t target, std::int32_t weapon,
                    float elapsed) {
    ByteBuilder bytes;
    bytes.U16(shot).U16(shooter).U16(target).I32(weapon).F32(elapsed);
    return bytes;
}

TEST(ProjectileMessageTest, ReadsAWholeMessage) {
    // The shooter 0x0102 has two different bytes, so a handle read in the wrong byte order would
    // come back as 0x0201.
    const std::optional<ProjectileMessage> message = ProjectileMessage::Read(Message(300, 0x0102, 9, 3, 0.25f).Span());
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->projectile, 300);
    EXPECT_EQ(message->shooter, 0x0102);
    EXPECT_EQ(message->target, 9);
    EXPECT_EQ(message->weapon, 3);
    EXPECT_EQ(message->elapsed, 0.25f);
    // Weapon 0 and elapsed 0.0 are accepted, so with weapon 3 above, the weapons 0 to 3 all read.
    EXPECT_TRUE(ProjectileMessage::Read(Message(1, 2, 3, 0, 0.0f).Span()).has_value());
}

// Each case spoils one field of the valid message 1, 2, 3, 0, 0.0; the short one is 6+4+2+1 = 13
// bytes.
TEST(ProjectileMessageTest, AnyOtherContentRefusesIt) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        ByteBuilder bytes;
    } cases[] = {
        {"no projectile handle", Message(0, 2, 3, 0, 0.0f)},
        {"no shooter", Message(1, 0, 3, 0, 0.0f)},
        {"no target", Message(1, 2, 0, 0, 0.0f)},
        {"weapon 4", Message(1, 2, 3, 4, 0.0f)},
        {"weapon -1", Message(1, 2, 3, -1, 0.0f)},
        {"time before the shot", Message(1, 2, 3, 0, -0.5f)},
        {"time that is no number", Message(1, 2, 3, 0, nan)},
        {"endless time", Message(1, 2, 3, 0, inf)},
        {"a byte too many", Message(1, 2, 3, 0, 0.0f).U8(0)},
        {"a byte too few", ByteBuilder().U16(1).U16(2).U16(3).I32(0).U16(0).U8(0)},
    };
    for (const Case& c : cases) {
        // The case's name goes with a failure, so the broken field shows.
        EXPECT_FALSE(ProjectileMessage::Read(c.bytes.Span()).has_value()) << c.name;
    }
}

}  // namespace

}  // namespace projectile_message_test
