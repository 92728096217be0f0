/*
 * Tests the bit layout that NetPlayerObject's packUpdate writes, the state that unpackUpdate
 * restores from it, the setters' range and dirty-mark rules, and the byte form sent to a recording
 * stream. Packed runs packUpdate on a fresh BitStream. The tests compare its bytes and exact bit
 * count with a BitWriter built field by field. On the wire there is a 16-bit game time, then one
 * flag for each group (axes, first switch, second switch, difficulty), and each set flag is
 * followed by that group's data. collapseDirtyList must run before each dirty-mask check so that
 * earlier changes do not show up in it.
 */
#include "net/game/NetPlayerObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "framework/files/TGBufferStream.h"
#include "net/BitStream.h"
#include "tests/support/NetLoopback.h"

namespace net_player_object_test {

namespace {

using halvorn::test::BitWriter;
using HNet::RefPtr;

// Returns the written bytes and reports the exact bit count through bits, because the bytes alone
// cannot show how much of the last byte was used. packUpdate must return 0 here.
std::vector<std::uint8_t> Packed(NetPlayerObject& object, std::uint32_t mask, std::uint32_t* bits) {
    HNet::BitStream stream;
    EXPECT_EQ(object.packUpdate(nullptr, mask, &stream), 0u);
    *bits = stream.getBitPosition();
    return {stream.getBuffer(), stream.getBuffer() + stream.getBytePosition()};
}

TEST(PlayerObjectUpdates, AnUpdateWithNothingChangedIsTheTimeAndFourClearFlags) {
    RefPtr<NetPlayerObject> object = new NetPlayerObject();
    object->setGameTime(240.0f);
    std::uint32_t bits = 0;
    const std::vector<std::uint8_t> bytes = Packed(*object, 0, &bits);
    BitWriter expected;
    // 240 s out of the clamped 0..480 range, quantized to 16 bits, is 240 / 480 * 65535 = 32767.5,
    // stored as 32767. With mask 0 all four group flags are clear, so the update is 16 + 4 = 20
    // bits.
    expected.Bits(32767, 16).Flag(false).Flag(false).Flag(false).Flag(false);
    EXPECT_EQ(bits, 20u);
    EXPECT_EQ(bytes, expected.bytes());
}

TEST(PlayerObjectUpdates, EveryGroupFollowsItsFlagInOrder) {
    RefPtr<NetPlayerObject> object = new NetPlayerObject();
    object->setGameTime(480.0f);
    object->setInputAxes(1.0f, -1.0f);
    object->setFirstSwitch(true);
    object->setDifficulty(2);
    std::uint32_t bits = 0;
    const std::vector<std::uint8_t> bytes = Packed(*object, 0xF, &bits);
    BitWriter expected;
    // 480 is the top of the range, so it fills all 16 bits.
    expected.Bits(65535, 16);
    // Signed unit floats: a sign flag, then 15 bits of magnitude.
    expected.Flag(true).Flag(false).Bits(32767, 15).Flag(true).Bits(32767, 15);
    expected.Flag(true).Flag(true);   // first switch on
    expected.Flag(true).Flag(false);  // second switch off
    // Difficulty takes 2 bits, so 2 goes out as binary 10.
    expected.Flag(true).Bits(2, 2);
    EXPECT_EQ(bits, expected.bitCount());
    EXPECT_EQ(bytes, expected.bytes());
}

TEST(PlayerObjectUpdates, UnpackRestoresTheStateAndRecordsTheGroupsThatCame) {
    RefPtr<NetPlayerObject> sent = new NetPlayerObject();
    sent->setGameTime(240.0f);
    sent->setInputAxes(0.5f, -0.25f);
    sent->setSecondSwitch(true);
    sent->setDifficulty(3);
    HNet::BitStream stream;
    sent->packUpdate(nullptr, NetPlayerObject::AxesMask | NetPlayerObject::SecondSwitchMask, &stream);
    const std::uint32_t length = stream.getBitPosition();
    // Rewinds and caps reads at the written length, so isValid below fails if unpacking reads past
    // what was packed.
    stream.setBitPosition(0);
    stream.setMaxSizes(length, length);
    RefPtr<NetPlayerObject> ghost = new NetPlayerObject();
    ghost->unpackUpdate(nullptr, &stream);
    EXPECT_TRUE(stream.isValid());
    // The 16-bit time comes back as 32767 / 65535 * 480 ≈ 239.996, not 240.
    EXPECT_NEAR(ghost->getGameTime(), 239.996f, 0.001f);
    EXPECT_NEAR(ghost->getAxisX(), 0.5f, 1e-4f);
    EXPECT_NEAR(ghost->getAxisY(), -0.25f, 1e-4f);
    EXPECT_TRUE(ghost->getSecondSwitch());
    EXPECT_EQ(ghost->getDifficulty(), 0);  // not sent
    // Only groups whose flags arrived are recorded, even though difficulty was also set on the
    // sender.
    EXPECT_EQ(ghost->getReceivedGroups(), NetPlayerObject::AxesMask | NetPlayerObject::SecondSwitchMask);
}

TEST(PlayerObjectState, SettersMarkOnlyRealChangesAndKeepValuesInRange) {
    RefPtr<NetPlayerObject> object = new NetPlayerObject();
    EXPECT_TRUE(object->isGhostable());
    // Clears what the constructor marked dirty, so the next mask shows only the setter's own
    // change.
    HNet::NetObject::collapseDirtyList(nullptr);

    object->setInputAxes(0.5f, 0.5f);
    EXPECT_EQ(object->getDirtyMask(), NetPlayerObject::AxesMask);
    HNet::NetObject::collapseDirtyList(nullptr);
    object->setInputAxes(0.5f, 0.5f);
    EXPECT_EQ(object->getDirtyMask(), 0u) << "the same axes again send nothing new";

    // 7 is clamped to the top of the unit range, and NaN is replaced by 0.
    object->setInputAxes(7.0f, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(object->getAxisX(), 1.0f);
    EXPECT_EQ(object->getAxisY(), 0.0f);
    HNet::NetObject::collapseDirtyList(nullptr);

    // 4, -1 and 0 are refused, and a refused value changes neither the stored difficulty nor the
    // dirty mask.
    for (const std::int32_t refused : {4, -1, 0}) {
        object->setDifficulty(refused);
        EXPECT_EQ(object->getDirtyMask(), 0u) << refused;
        EXPECT_EQ(object->getDifficulty(), 0);
    }
    object->setDifficulty(3);
    EXPECT_EQ(object->getDirtyMask(), NetPlayerObject::DifficultyMask);
    HNet::NetObject::collapseDirtyList(nullptr);

    // Game time is clamped to 0..480 at both ends.
    object->setGameTime(-5.0f);
    EXPECT_EQ(object->getGameTime(), 0.0f);
    object->setGameTime(1000.0f);
    EXPECT_EQ(object->getGameTime(), 480.0f);
}

TEST(PlayerObjectState, ARecordingStreamGetsEachSentStateInItsByteForm) {
    RefPtr<NetPlayerObject> object = new NetPlayerObject();
    std::uint8_t memory[64] = {};
    // The stream writes into the local array, so the bytes can be checked after recording is
    // switched off.
    object->setRecordingStream(std::make_unique<TGBufferStream>(64, memory, TGBufferStream::DIRECTION_WRITE, false));
    object->setGameTime(12.5f);
    object->setInputAxes(-0.5f, 0.25f);
    object->setFirstSwitch(true);
    object->setDifficulty(2);
    std::uint32_t bits = 0;
    // Mask 0 puts no groups on the wire, yet the recording still gets the whole state.
    Packed(*object, 0, &bits);
    object->setRecordingStream(nullptr);
    halvorn::test::BitWriter expected;  // little-endian bytes, laid out field by field
    const auto f32 = [&](float v) {
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        expected.Bits(u, 32);
    };
    f32(12.5f);
    f32(-0.5f);
    f32(0.25f);
    // First switch as byte 1, second switch as byte 0, then difficulty 2 in 32 bits.
    expected.Bits(1, 8).Bits(0, 8).Bits(2, 32);
    // Three 4-byte floats, two 1-byte switches and a 4-byte difficulty make 18 bytes.
    EXPECT_EQ(std::vector<std::uint8_t>(memory, memory + 18), expected.bytes());
}

}  // namespace

}  // namespace net_player_object_test
