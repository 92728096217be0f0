#pragma once
// AnnouncementQueue: the special-target announcements, one at a time: -1 aliens released (ahead
// of everything waiting), 0 every special target destroyed, n > 0 special targets left.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

// Main thread only.
class AnnouncementQueue {
public:
    static constexpr std::int32_t kAliensReleased = -1;
    static constexpr std::int32_t kAllDestroyed = 0;
    // Values beyond this many waiting are dropped.
    static constexpr std::size_t kMaxWaiting = 64;

    // Starts showing a value; true when it shows and will call Complete when done, false when
    // there is nothing to show for it (it completes at once).
    using Show = std::function<bool(std::int32_t)>;

    explicit AnnouncementQueue(Show show) : show_(std::move(show)) {}

    // Shows the value now when nothing shows; otherwise queues it (aliens at the head).
    void Queue(std::int32_t value);
    // The shown announcement ended: the next waiting one shows.
    void Complete();
    void Clear();

    bool IsShowing() const { return showing_; }
    const std::deque<std::int32_t>& GetWaiting() const { return waiting_; }

private:
    void ShowFrom(std::int32_t value);

    Show show_;
    std::deque<std::int32_t> waiting_;
    bool showing_ = false;
};
