/*
 * Turns mouse messages into flag words. For each button it keeps a bounded queue of press and
 * release transitions, the current down state and a release counter; it also keeps the last
 * pointer position. The queue and the counter are read independently: popping leaves the counter
 * alone, and taking releases leaves the queue alone.
 */
#include "app/AppMouseState.h"

#include "app/AppKeyMap.h"
#include "platform/WindowMessages.h"

std::uint32_t AppMouseState::GetFlags(std::uint64_t mouseKeyState, const AppKeyMap& keys) {
    std::uint32_t flags = 0;
    if ((mouseKeyState & platform::MK_CONTROL) != 0)
        flags |= 1;
    if (keys.IsKeyDown(18))
        flags |= 2;
    if (keys.IsKeyDown(91) || keys.IsKeyDown(92))
        flags |= 4;
    if ((mouseKeyState & platform::MK_SHIFT) != 0)
        flags |= 8;
    if ((mouseKeyState & platform::MK_LBUTTON) != 0)
        flags |= 16;
    if ((mouseKeyState & platform::MK_RBUTTON) != 0)
        flags |= 32;
    if ((mouseKeyState & platform::MK_MBUTTON) != 0)
        flags |= 64;
    return flags;
}

void AppMouseState::Push(int button, std::uint8_t state) {
    if (button < 1 || button > 3) {
        return;
    }
    const int column = button - 1;
    down_[column] = state != 0;
    // The down state and the release count follow every transition, even one that a full queue
    // drops. The count stops at 64.
    if (state == 0 && releases_[column] < kDepth) {
        ++releases_[column];
    }
    std::int32_t& count = counts_[column];
    if (count >= kDepth) {
        return;
    }
    // Shifts the column down one row, so the newest transition lands in row 0 and the oldest sits
    // at row count - 1.
    for (int row = count; row > 0; --row) {
        rows_[row][column] = rows_[row - 1][column];
    }
    rows_[0][column] = state;
    ++count;
}

bool AppMouseState::PopButtonEvent(int button, std::uint8_t& state) {
    state = 0;
    if (button < 1 || button > 3 || counts_[button - 1] == 0) {
        return false;
    }
    std::int32_t& count = counts_[button - 1];
    // Oldest first. After a press and then a release, row 1 holds 1 and row 0 holds 0, so the
    // press pops before the release.
    state = rows_[count - 1][button - 1];
    --count;
    return true;
}

int AppMouseState::TakeReleases(int button) {
    if (button < 1 || button > 3) {
        return 0;
    }
    const int releases = releases_[button - 1];
    releases_[button - 1] = 0;
    return releases;
}
