// Feeds arbitrary bytes to the settings parser; whatever it loads must save, load and save again
// to the same bytes. The client's repair of its own settings then leaves every one of them sound
// and every section of the file in place.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "framework/config/TGConfig.h"
#include "framework/trace/TGTrace.h"
#include "fuzz/support/FuzzTarget.h"
#include "game/app/ClientStartup.h"

namespace config_fuzz {

// Refused inputs are traced; the messages would only slow the run down.
HALVORN_FUZZ_INITIALIZE(ConfigFuzz)(int*, char***) {
    TGTrace::Shutdown();
    return 0;
}

HALVORN_FUZZ_TARGET(ConfigFuzz)(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 20) {
        return 0;
    }
    TGConfig config;
    config.Parse({data, size});
    const std::vector<std::uint8_t> first = config.Serialize();

    TGConfig again;
    again.Parse(first);
    if (again.Serialize() != first || again.GetSectionCount() != config.GetSectionCount()) {
        std::abort();
    }
    (void)again.GetInt("Video", "FlightWidth");
    (void)again.GetString("Authenticate", "UserName");

    const std::uint32_t sections = again.GetSectionCount();
    RepairSettings(again);
    if (!SettingsAreSound(again, true) || again.GetSectionCount() != sections) {
        std::abort();  // a repaired store keeps every section and holds only sound settings
    }
    return 0;
}

}  // namespace config_fuzz
