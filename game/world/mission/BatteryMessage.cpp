/*
 * Parses the server's battery release message. Read checks the 24-byte header, decodes six floats
 * into position and velocity, and rejects any that are not finite. It then collects three-byte
 * entries up to kMaxEntries.
 */
#include "game/world/mission/BatteryMessage.h"

#include <bit>
#include <cmath>

namespace {

float FloatAt(std::span<const std::uint8_t> bytes, std::size_t at) {
    // Assembles the four bytes least significant first, so the float reads as little-endian
    // whatever the host's byte order; bytes 0x01 0x02 0x03 0x04 give the bits 0x04030201.
    const std::uint32_t bits = std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
                               std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
    return std::bit_cast<float>(bits);
}

bool IsFiniteBatteryVector(const SgVector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

std::optional<BatteryMessage> BatteryMessage::Read(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kHeaderSize) {
        return std::nullopt;
    }
    BatteryMessage message;
    message.position = {FloatAt(bytes, 0), FloatAt(bytes, 4), FloatAt(bytes, 8)};
    message.velocity = {FloatAt(bytes, 12), FloatAt(bytes, 16), FloatAt(bytes, 20)};
    if (!IsFiniteBatteryVector(message.position) || !IsFiniteBatteryVector(message.velocity)) {
        return std::nullopt;
    }
    // Stops before an entry that would run past the end; a 31-byte message holds two entries (24 +
    // 3 + 3 = 30), and its last byte is ignored.
    for (std::size_t at = kHeaderSize; at + kEntrySize <= bytes.size() && message.entries.size() < kMaxEntries;
         at += kEntrySize) {
        message.entries.push_back(
            {static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8), static_cast<std::uint8_t>(bytes[at + 2])});
    }
    return message;
}
