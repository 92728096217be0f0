// Reads any bytes as the web-camera timing file.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/support/FuzzTarget.h"
#include "game/screens/webcam/WebCamManager.h"

namespace web_cam_timing_fuzz {

HALVORN_FUZZ_TARGET(WebCamTimingFuzz)(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 18) {
        return 0;
    }
    std::vector<float> times;
    if (!WebCamManager::ParseTimings({data, size}, times) && !times.empty()) {
        __builtin_trap();
    }
    return 0;
}

}  // namespace web_cam_timing_fuzz
