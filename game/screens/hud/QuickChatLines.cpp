#include "game/screens/hud/QuickChatLines.h"

#include <algorithm>

void QuickChatLines::Reset() {
    for (std::size_t i = 0; i < kLines; ++i) {
        lines_[i] = Line{static_cast<std::int32_t>(i), static_cast<std::int32_t>(i), true};
    }
    cooldown_ = 0.0f;
}

std::size_t QuickChatLines::TakeLine() {
    if (!lines_[kLines - 1].hidden) {
        Scroll();
        return kLines - 1;
    }
    for (std::size_t place = kLines; place-- > 0;) {
        if (!lines_[place].hidden) {
            return place + 1;
        }
    }
    return 0;
}

void QuickChatLines::Scroll() {
    std::rotate(lines_.begin(), lines_.begin() + 1, lines_.end());
    lines_[kLines - 1].hidden = true;
}

void QuickChatLines::Tick(float frameTime) {
    if (lines_[0].hidden && !lines_[1].hidden) {
        Scroll();
    }
    if (cooldown_ > 0.0f) {
        cooldown_ -= frameTime;
    }
}

bool QuickChatLines::TryStartCooldown() {
    if (cooldown_ > 0.0f) {
        return false;
    }
    cooldown_ = kCooldown;
    return true;
}
