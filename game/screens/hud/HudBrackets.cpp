/*
 * Fills the frame's fixed array of brackets and labels. Each Add takes the next free slot and
 * returns false once all 16 are used; Clear starts the next frame.
 */
#include "game/screens/hud/HudBrackets.h"

#include <algorithm>

float HudBrackets::PulseOffset(float cornerWidth, float phase) {
    // Rises linearly to half a corner width at phase 0.5, then falls back: with width 16, phase
    // 0.25 and 0.75 both give 4, and 0.5 gives 8.
    return phase <= 0.5f ? cornerWidth * phase : cornerWidth * (1.0f - phase);
}

bool HudBrackets::AddBracket(float cx, float cy, float hx, float hy, bool clamp, bool giant, const Sizes& sizes,
                             float pulse) {
    if (IsFull()) {
        return false;
    }
    const float bw = sizes.cornerWidth;
    const float bh = sizes.cornerHeight;
    const float least = 2.0f * bw;
    // The clamp caps the half-extents and the minimum below raises them. With a corner width of 16
    // (least 32), a clamped hx of 50 becomes 32, and an hx of 10 becomes 32 in both directions,
    // even if hy was larger.
    if (clamp) {
        hx = std::min(hx, least);
        hy = std::min(hy, least);
    }
    if (hx < least) {
        hx = least;
        hy = least;
    }
    const float d = PulseOffset(bw, pulse);
    // Positions are sprite top-left corners, so the right and bottom corners also subtract the
    // corner size. For cx 100, hx 32, bw 16 and d 4, left is 72 and right is 112.
    const auto left = static_cast<std::int32_t>(cx - hx + d);
    const auto right = static_cast<std::int32_t>(cx + hx - bw - d);
    const auto top = static_cast<std::int32_t>(cy - hy + d);
    const auto bottom = static_cast<std::int32_t>(cy + hy - bh - d);
    HudBracket& entry = entries_[count_++];
    entry.kind = giant ? HudBracket::GIANT : HudBracket::TARGET;
    entry.x = {left, right, left, right, static_cast<std::int32_t>(cx - sizes.labelWidth * 0.5f)};
    entry.y = {top, top, bottom, bottom, static_cast<std::int32_t>(cy - sizes.labelHeight * 0.5f)};
    return true;
}

bool HudBrackets::AddLabel(HudBracket::Kind kind, float x, float y) {
    if (IsFull()) {
        return false;
    }
    HudBracket& entry = entries_[count_++];
    entry.kind = kind;
    // A label entry has no corners, so they are zeroed rather than left over from a previous
    // frame.
    entry.x.fill(0);
    entry.y.fill(0);
    entry.x[HudBracket::LABEL] = static_cast<std::int32_t>(x);
    entry.y[HudBracket::LABEL] = static_cast<std::int32_t>(y);
    return true;
}
