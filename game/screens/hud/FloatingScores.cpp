/*
 * Keeps two kinds of HUD numbers: a fixed pool of rising score slots and a list of flights heading
 * for a target point. Add claims a free slot and keeps the box inside the screen, and Update ages
 * and lifts the busy slots. StartFlight stores the whole offset to the target, and UpdateFlights
 * moves each flight along a share of it per frame, ending flights that arrive or fade and handing
 * their values to the caller.
 */
#include "game/screens/hud/FloatingScores.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Builds the value low byte first, whatever the host's byte order, then copies the bits into a
// float without an aliasing cast.
float ReadFloatAt(std::span<const std::uint8_t> bytes, std::size_t at) {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        bits |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
    }
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The centre kept at least half a box from each edge (the top-left edge wins on a tiny screen).
float KeepInside(float centre, float half, float extent) { return std::max(half, std::min(centre, extent - half)); }

}  // namespace

std::optional<FloatingScores::Payload> FloatingScores::ReadPayload(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kPayloadSize) {
        return std::nullopt;
    }
    Payload payload;
    payload.x = ReadFloatAt(bytes, 0);
    payload.y = ReadFloatAt(bytes, 4);
    payload.z = ReadFloatAt(bytes, 8);
    std::uint32_t score = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        score |= static_cast<std::uint32_t>(bytes[12 + i]) << (8 * i);
    }
    // Read unsigned and then cast, so the top bit gives a negative score.
    payload.score = static_cast<std::int32_t>(score);
    // Any NaN or infinite coordinate rejects the whole payload.
    if (!std::isfinite(payload.x) || !std::isfinite(payload.y) || !std::isfinite(payload.z)) {
        return std::nullopt;
    }
    return payload;
}

bool FloatingScores::Add(std::int32_t value, float screenX, float screenY, float boxWidth, float boxHeight,
                         float screenWidth, float screenHeight) {
    // A slot is free once its time is at or below zero.
    const auto free =
        std::find_if(slots_.begin(), slots_.end(), [](const FloatingScore& s) { return s.timeLeft <= 0.0f; });
    if (free == slots_.end()) {
        return false;
    }
    const float halfWidth = boxWidth * 0.5f;
    const float halfHeight = boxHeight * 0.5f;
    // Example: a screen 800 wide, a box 100 wide and screenX 780 give a centre clamped to 750, so
    // the box's left x is 700. A non-finite point counts as 0 and is clamped to 50.
    const float cx = KeepInside(std::isfinite(screenX) ? screenX : 0.0f, halfWidth, screenWidth);
    const float cy = KeepInside(std::isfinite(screenY) ? screenY : 0.0f, halfHeight, screenHeight);
    free->value = value;
    free->timeLeft = kLifetime;
    free->x = cx - halfWidth;
    free->y = cy - halfHeight;
    return true;
}

void FloatingScores::Update(float frameTime) {
    for (FloatingScore& slot : slots_) {
        if (slot.timeLeft >= 0.0f) {
            slot.timeLeft -= frameTime;
            slot.y -= kRisePerSecond * frameTime;
        }
    }
}

bool FloatingScores::StartFlight(float x, float y, std::int32_t value, std::int32_t targetX, std::int32_t targetY) {
    if (flights_.size() >= kMaxFlights || !std::isfinite(x) || !std::isfinite(y)) {
        return false;
    }
    ScoreFlight flight;
    flight.x = x;
    flight.y = y;
    flight.value = value;
    flight.targetX = targetX;
    flight.targetY = targetY;
    // The step is the whole offset to the target. Each frame moves step × frameTime ×
    // kFlightSpeed, so any distance takes 1 / kFlightSpeed seconds.
    flight.stepX = static_cast<float>(targetX) - x;
    flight.stepY = static_cast<float>(targetY) - y;
    flight.alpha = 1.0f;
    flights_.push_back(flight);
    return true;
}

void FloatingScores::UpdateFlights(float frameTime, std::vector<std::int32_t>& arrived) {
    auto ended = [&](ScoreFlight& flight) {
        flight.x += flight.stepX * frameTime * kFlightSpeed;
        flight.y += flight.stepY * frameTime * kFlightSpeed;
        // Alpha loses kFlightFade per second and is floored at zero.
        flight.alpha = std::max(0.0f, flight.alpha - frameTime * kFlightFade);
        // Reached or passed: the way still to go points against the way travelled (or is none).
        const float ahead = (static_cast<float>(flight.targetX) - flight.x) * flight.stepX +
                            (static_cast<float>(flight.targetY) - flight.y) * flight.stepY;
        // Example: from (0, 0) to (30, 0) the step is (30, 0). A 0.4 s frame moves 36, so ahead =
        // (30 - 36) × 30 = -180 and the flight ends.
        if (ahead <= 0.0f || flight.alpha <= 0.0f) {
            arrived.push_back(flight.value);
            return true;
        }
        return false;
    };
    // remove_if applies the lambda exactly once per flight, so each call moves every flight once
    // and collects the ended ones in the same pass.
    flights_.erase(std::remove_if(flights_.begin(), flights_.end(), ended), flights_.end());
}

void FloatingScores::Clear() {
    // Each slot goes back to the default, whose negative time marks it free.
    slots_.fill(FloatingScore{});
    flights_.clear();
}
