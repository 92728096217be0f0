#pragma once
// ProjectileMessage: the server's message that a partner's object fired: the 16-bit handles of the
// new projectile, of the shooter and of its target, the 32-bit number of the shooter's weapon and
// the seconds since the shot (a float), little-endian, 14 bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

struct ProjectileMessage {
    static constexpr std::size_t kSize = 14;
    static constexpr std::int32_t kWeaponSlots = 4;

    // Nothing unless the message is exactly kSize bytes, every handle is non-zero, the weapon is
    // 0 to 3 and the elapsed time is a finite number, 0 or more.
    static std::optional<ProjectileMessage> Read(std::span<const std::uint8_t> bytes);

    std::uint16_t projectile = 0;
    std::uint16_t shooter = 0;
    std::uint16_t target = 0;
    std::int32_t weapon = 0;
    float elapsed = 0.0f;
};
