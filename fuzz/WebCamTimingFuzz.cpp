// Reads any bytes as the web-camera timing file.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/screens/webcam/WebCamManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 18) {
        return 0;
    }
    std::vector<float> times;
    if (!WebCamManager::ParseTimings({data, size}, times) && !times.empty()) {
        __builtin_trap();
    }
    return 0;
}
