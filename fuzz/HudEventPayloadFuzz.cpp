// Feeds any bytes to the HUD as the payload of a shown score and as a camera picture's header:
// a payload is read only when whole and finite, a header's sides come from inside the bytes, and
// a score placed from any payload stays inside the screen.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "fuzz/support/FuzzTarget.h"
#include "game/screens/hud/FloatingScores.h"
#include "game/screens/hud/WebCamPicture.h"

namespace hud_event_payload_fuzz {

HALVORN_FUZZ_TARGET(HudEventPayloadFuzz)(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) {
        return 0;
    }
    const std::span<const std::uint8_t> bytes{data, size};
    const auto payload = FloatingScores::ReadPayload(bytes);
    if (payload) {
        if (size < FloatingScores::kPayloadSize || !std::isfinite(payload->x) || !std::isfinite(payload->y) ||
            !std::isfinite(payload->z)) {
            __builtin_trap();
        }
        FloatingScores scores;
        // The payload's x and y taken as screen pixels, the way a projection could land anywhere.
        if (!scores.Add(payload->score, payload->x, payload->y, 40.0f, 20.0f, 640.0f, 480.0f)) {
            __builtin_trap();
        }
        const FloatingScore& shown = scores.GetSlots()[0];
        if (!(shown.x >= 0.0f && shown.x <= 600.0f && shown.y >= 0.0f && shown.y <= 460.0f)) {
            __builtin_trap();
        }
    }
    const auto header = WebCamPicture::ReadFrameHeader(bytes);
    if (header && (header->width > 0xFFFF || header->height > 0xFFFF || header->components > 0xFF)) {
        __builtin_trap();
    }
    return 0;
}

}  // namespace hud_event_payload_fuzz
