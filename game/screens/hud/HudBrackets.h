#pragma once
// HudBrackets: the target brackets and labels of one HUD frame. At most 16 entries a frame; each
// holds its kind and the screen positions of the four corners and the label, whole pixels.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

struct HudBracket {
    enum Kind : std::int32_t { TARGET = 0, SAVE_US = 1, GRAB = 2, GIANT = 3 };
    enum Place : std::size_t { TOP_LEFT = 0, TOP_RIGHT = 1, BOTTOM_LEFT = 2, BOTTOM_RIGHT = 3, LABEL = 4 };
    std::int32_t kind = TARGET;
    std::array<std::int32_t, 5> x{};
    std::array<std::int32_t, 5> y{};
};

// Main thread only.
class HudBrackets {
public:
    static constexpr std::size_t kMaxEntries = 16;

    // The sprite sizes a bracket is laid out with: a corner's (the top-left corner stands for all
    // four, of both bracket kinds) and the label's.
    struct Sizes {
        float cornerWidth = 0.0f;
        float cornerHeight = 0.0f;
        float labelWidth = 0.0f;
        float labelHeight = 0.0f;
    };

    void Clear() { count_ = 0; }
    bool IsFull() const { return count_ >= kMaxEntries; }
    std::span<const HudBracket> GetEntries() const { return {entries_.data(), count_}; }

    // A bracket around the screen point (cx, cy) with half-extents (hx, hy), pulsing with the
    // phase (0 to 1). Clamped brackets keep their half-extents within two corner widths; a bracket
    // narrower than two corner widths grows to that in both directions. False when full.
    bool AddBracket(float cx, float cy, float hx, float hy, bool clamp, bool giant, const Sizes& sizes, float pulse);
    // A label entry (SAVE_US or GRAB) with its top-left corner at (x, y). False when full.
    bool AddLabel(HudBracket::Kind kind, float x, float y);

    // How far the corners move in toward the centre at a pulse phase: out and back once a cycle.
    static float PulseOffset(float cornerWidth, float phase);

private:
    std::array<HudBracket, kMaxEntries> entries_{};
    std::size_t count_ = 0;
};
