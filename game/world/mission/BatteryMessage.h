#pragma once
// BatteryMessage: the server's message that releases batteries (pick-ups): the place and velocity
// they start from (six little-endian floats), then one entry per battery: its 16-bit handle and
// its 8-bit kind, until the message ends.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/math/SgVector3.h"

struct BatteryMessage {
    struct Entry {
        std::uint16_t handle = 0;
        std::uint8_t kind = 0;
    };

    static constexpr std::size_t kHeaderSize = 24;
    static constexpr std::size_t kEntrySize = 3;
    // More batteries than any message of the game releases; further entries are ignored.
    static constexpr std::size_t kMaxEntries = 64;

    // Nothing for a message shorter than the header or with a position or velocity coordinate
    // that is not a finite number. A last entry cut short is ignored, as are entries beyond
    // kMaxEntries; the entries' values are left for the world to judge.
    static std::optional<BatteryMessage> Read(std::span<const std::uint8_t> bytes);

    SgVector3 position;
    SgVector3 velocity;
    std::vector<Entry> entries;
};
