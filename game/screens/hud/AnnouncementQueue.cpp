/*
 * Shows announcements one at a time through the show callback. Queue shows at once when idle and
 * otherwise waits, Complete takes the next one, and ShowFrom skips values with nothing to show.
 */
#include "game/screens/hud/AnnouncementQueue.h"

void AnnouncementQueue::Queue(std::int32_t value) {
    if (!showing_) {
        ShowFrom(value);
        return;
    }
    if (waiting_.size() >= kMaxWaiting) {
        return;
    }
    // A negative value jumps to the head. Example: waiting [3, 2] and Queue(-1) gives [-1, 3, 2].
    if (value < 0) {
        waiting_.push_front(value);
    } else {
        waiting_.push_back(value);
    }
}

void AnnouncementQueue::Complete() {
    showing_ = false;
    if (!waiting_.empty()) {
        const std::int32_t next = waiting_.front();
        waiting_.pop_front();
        ShowFrom(next);
    }
}

void AnnouncementQueue::Clear() {
    waiting_.clear();
    showing_ = false;
}

void AnnouncementQueue::ShowFrom(std::int32_t value) {
    // A value with nothing to show completes at once, so the ones behind it are not held up.
    for (;;) {
        showing_ = true;
        if (show_ && show_(value)) {
            return;
        }
        showing_ = false;
        if (waiting_.empty()) {
            return;
        }
        value = waiting_.front();
        waiting_.pop_front();
    }
}
