/*
 * Holds the six craft rows in a fixed table and hands out pointers into it by ship type.
 */
#include "game/world/ShipTypes.h"

namespace {

// In every row the number equals its index, so the number stored in a row matches the type that
// finds it.
constexpr ShipType kShipTypes[kShipTypeCount] = {
    {"LightShipButton", "scLightShip", "LightShipIcon", "PlayerLight", 0},
    {"MediumShipButton", "scMediumShip", "MediumShipIcon", "PlayerMed", 1},
    {"HeavyShipButton", "scHeavyShip", "HeavyShipIcon", "PlayerHeavy", 2},
    {"HyperLightShipButton", "scHyperLightShip", "HyperLightShipIcon", "PlayerLight02", 3},
    {"HyperMediumShipButton", "scHyperMediumShip", "HyperMediumShipIcon", "PlayerMed02", 4},
    {"HyperHeavyShipButton", "scHyperHeavyShip", "HyperHeavyShipIcon", "PlayerHeavy02", 5},
};

}  // namespace

const ShipType* FindShipType(std::int32_t type) {
    // The range check runs first. For example, type 2 gives the heavy row, while 6 or -1 gives
    // null.
    return type >= 0 && type < kShipTypeCount ? &kShipTypes[type] : nullptr;
}
