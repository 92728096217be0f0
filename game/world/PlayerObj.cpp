/*
 * Names every player craft "Player" and keeps its score in an external statistics record.
 */
#include "game/world/PlayerObj.h"

#include <algorithm>
#include <limits>

PlayerObj::PlayerObj(std::uint32_t objectId) : ComponentObj(objectId) { SetName(kName); }

PlayerObj::PlayerObj(ObjStats* stats) : ComponentObj(stats) { SetName(kName); }

void PlayerObj::AddScore(std::int32_t amount) {
    if (statistics_ == nullptr) {
        return;
    }
    // The sum is formed in 64 bits and clamped, e.g. 2147483600 plus 100 gives 2147483647 instead
    // of wrapping to a negative score.
    const std::int64_t sum = std::int64_t{statistics_[0]} + amount;
    statistics_[0] = static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                                        std::numeric_limits<std::int32_t>::max()));
}
