// Feeds arbitrary bytes to the settings parser; whatever it loads must save, load and save again
// to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "framework/config/TGConfig.h"
#include "framework/trace/TGTrace.h"

// Refused inputs are traced; the messages would only slow the run down.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TGTrace::Shutdown();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
    return 0;
}
