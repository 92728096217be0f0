#pragma once
// The six crafts a player can fly, shared by the mission world (the player's model) and the
// screens (the craft selection's button, scene node and icon).

#include <cstdint>

struct ShipType {
    const char* button;
    const char* sceneNode;
    const char* icon;
    // The craft's model, which is also the name of its object type.
    const char* playerModel;
    std::int32_t number;
};

inline constexpr std::int32_t kShipTypeCount = 6;
// The crafts of a world whose ship types are not given, or not 0 to 5: the local player's and the
// second player's.
inline constexpr std::int32_t kDefaultLocalShipType = 1;
inline constexpr std::int32_t kDefaultSecondShipType = 2;

// The row of ship type 0 to 5; null for any other number.
const ShipType* FindShipType(std::int32_t type);
