/*
 * Decodes the 14-byte message at fixed offsets: handles at bytes 0, 2 and 4, the weapon at 6 and
 * the elapsed time's bits at 10, all least significant byte first. A wrong size or any
 * out-of-range field gives no message.
 */
#include "game/world/mission/ProjectileMessage.h"

#include <bit>
#include <cmath>

namespace {

std::uint16_t U16At(std::span<const std::uint8_t> bytes, std::size_t at) {
    // Bytes 0x34 then 0x12 give 0x1234.
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t U32At(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}

}  // namespace

std::optional<ProjectileMessage> ProjectileMessage::Read(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kSize) {
        return std::nullopt;
    }
    ProjectileMessage message;
    message.projectile = U16At(bytes, 0);
    message.shooter = U16At(bytes, 2);
    message.target = U16At(bytes, 4);
    message.weapon = static_cast<std::int32_t>(U32At(bytes, 6));
    // bit_cast reuses the 32 bits as a float without converting them, so NaN and infinity can
    // arrive and are refused below.
    message.elapsed = std::bit_cast<float>(U32At(bytes, 10));
    if (message.projectile == 0 || message.shooter == 0 || message.target == 0 || message.weapon < 0 ||
        message.weapon >= kWeaponSlots || !std::isfinite(message.elapsed) || message.elapsed < 0.0f) {
        return std::nullopt;
    }
    return message;
}
