// Feeds arbitrary bytes to the special-target-groups reader, then registers, resolves and lowers
// the numbers it read and a few others.

#include "fuzz/GameDataFuzzSupport.h"
#include "fuzz/support/FuzzTarget.h"
#include "game/world/mission/SpecialTargets.h"

namespace special_target_groups_fuzz {

// Runs once, before any input is tried.
HALVORN_FUZZ_INITIALIZE(SpecialTargetGroupsFuzz)(int*, char***) {
    halvorn::fuzz::EnterOwnFolder("halvorn-groups-fuzz");
    return 0;
}

HALVORN_FUZZ_TARGET(SpecialTargetGroupsFuzz)(const std::uint8_t* data, std::size_t size) {
    // Inputs over 256 KiB are skipped.
    if (size > 1 << 18) {
        return 0;
    }
    SpecialTargets targets;
    halvorn::fuzz::ReadXml({reinterpret_cast<const char*>(data), size},
                           [&](TGDataReader& reader) { targets.Read(reader); });
    // Edge values: zero, one, minus one and the largest int32.
    std::vector<std::int32_t> numbers = {0, 1, -1, 2147483647};
    // Each non-empty group adds its first and last number. The count starts at 4 and grows by 2,
    // so the break leaves at most 66 numbers.
    for (const std::vector<std::int32_t>& group : targets.GetGroups()) {
        if (!group.empty()) {
            numbers.push_back(group.front());
            numbers.push_back(group.back());
        }
        if (numbers.size() > 64) {
            break;
        }
    }
    for (const std::int32_t number : numbers) {
        targets.Register(number);
    }
    // The same resolved and emptied variables carry into the second Lower, which runs on whatever
    // state the first Lower left.
    for (const std::int32_t number : numbers) {
        std::int32_t resolved = 0;
        bool emptied = false;
        targets.Resolve(number);
        targets.Lower(number, resolved, emptied);
        targets.Lower(number, resolved, emptied);
    }
    return 0;
}

}  // namespace special_target_groups_fuzz
