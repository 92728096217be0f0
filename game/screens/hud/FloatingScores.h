#pragma once
// FloatingScores: the 32 score numbers that rise from where points were scored, each for 1.1 s,
// kept inside the screen, and the score flights: labels flying from a destroyed special target
// to the score panel, whose values are announced when they arrive.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct FloatingScore {
    std::int32_t value = 0;
    float x = 0.0f;
    float y = 0.0f;
    // Seconds left; negative: the slot is free.
    float timeLeft = -1.0f;
};

struct ScoreFlight {
    float x = 0.0f;
    float y = 0.0f;
    std::int32_t value = 0;
    std::int32_t targetX = 0;
    std::int32_t targetY = 0;
    float stepX = 0.0f;
    float stepY = 0.0f;
    float alpha = 1.0f;
};

// Main thread only.
class FloatingScores {
public:
    static constexpr std::size_t kSlots = 32;
    static constexpr float kLifetime = 1.1f;
    static constexpr float kRisePerSecond = 100.0f;
    // A shown score's payload: x, y, z (floats) and the score (32-bit signed), little-endian.
    static constexpr std::size_t kPayloadSize = 16;
    // Flights cover their way in a third of a second and fade in about a half.
    static constexpr float kFlightSpeed = 3.0f;
    static constexpr float kFlightFade = 1.98f;
    // More flights than this at once are not started (each lives well under a second).
    static constexpr std::size_t kMaxFlights = 64;

    struct Payload {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        std::int32_t score = 0;
    };
    // The payload of a shown-score event; none when it is shorter than 16 bytes or a coordinate
    // is not a finite number.
    static std::optional<Payload> ReadPayload(std::span<const std::uint8_t> bytes);

    // A score shown with the centre of its text box (boxWidth x boxHeight pixels) at the screen
    // point, moved in so the box lies inside the screen. False when every slot is busy.
    bool Add(std::int32_t value, float screenX, float screenY, float boxWidth, float boxHeight, float screenWidth,
             float screenHeight);
    // Each busy slot ages by the frame time and rises.
    void Update(float frameTime);
    std::span<const FloatingScore> GetSlots() const { return slots_; }
    // The opacity a score is drawn with.
    static float Alpha(const FloatingScore& score) { return score.timeLeft < 1.0f ? score.timeLeft : 1.0f; }

    // A flight of `value` from (x, y) toward the target point; false when too many fly.
    bool StartFlight(float x, float y, std::int32_t value, std::int32_t targetX, std::int32_t targetY);
    // Moves the flights; a flight that reaches or passes its target along its way, or has faded
    // out, ends and its value is appended to `arrived`.
    void UpdateFlights(float frameTime, std::vector<std::int32_t>& arrived);
    const std::vector<ScoreFlight>& GetFlights() const { return flights_; }

    void Clear();

private:
    std::array<FloatingScore, kSlots> slots_{};
    std::vector<ScoreFlight> flights_;
};
