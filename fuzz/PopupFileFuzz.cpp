// Reads any bytes as the talking-head file and drives a mouth from each set read: the limits
// hold and no mouth moves outside its grid.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/ImageReadFuzzSupport.h"
#include "fuzz/support/FuzzTarget.h"
#include "game/screens/hud/PopupManager.h"

namespace popup_file_fuzz {

HALVORN_FUZZ_TARGET(PopupFileFuzz)(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 18) {
        return 0;
    }
    halvorn::fuzz::QuietTracing();
    std::vector<PopupDesc> sets;
    PopupFile::ReadBytes({data, size}, sets);
    if (sets.size() > PopupFile::kMaxSets) {
        __builtin_trap();
    }
    PopupManager popups;
    for (const PopupDesc& set : sets) {
        if (set.chinDegrees.size() > PopupFile::kMaxMouthShapes || set.mappings.size() > PopupFile::kMaxMappings) {
            __builtin_trap();
        }
    }
    popups.AddSets(sets);
    for (const PopupDesc& set : sets) {
        popups.Show(0.0f, set.name, nullptr);
        for (int step = 0; step < 8; ++step) {
            popups.UpdateCurrent(static_cast<float>(step) * 0.3f);
        }
        const PopupManager::PopupSet* current = popups.GetCurrent();
        if (current != nullptr && (current->mouth.GetOffsetU() < 0.0f || current->mouth.GetOffsetU() >= 1.0f ||
                                   current->mouth.GetOffsetV() < 0.0f || current->mouth.GetOffsetV() >= 1.0f)) {
            __builtin_trap();
        }
    }
    return 0;
}

}  // namespace popup_file_fuzz
