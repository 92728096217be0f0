#pragma once
// TGTimerManager: a queue of timers ordered by due time, advanced with the current time; each
// timer that falls due posts its event to the event manager.

#include <cstdint>

class TGEventManager;
class TGTimer;

// Main thread only. The queue owns its timers.
class TGTimerManager {
public:
    // The program's two managers: 0 is advanced by the front end each frame; the event module
    // resets and empties both. Other indexes give manager 0.
    static TGTimerManager& Instance(int index);

    // Posts to `events` (null: the program's event manager).
    explicit TGTimerManager(TGEventManager* events = nullptr);
    // Deletes every queued timer.
    ~TGTimerManager();
    TGTimerManager(const TGTimerManager&) = delete;
    TGTimerManager& operator=(const TGTimerManager&) = delete;

    // Queues the timer (owned from now on) in front of the first queued timer whose due time is
    // not earlier than its own, so of timers due together the one added last fires first.
    // False for null or a timer that is already queued here.
    bool AddTimer(TGTimer* timer);
    // Fires every timer due at `now` (due time not after now), in queue order. A fired timer
    // posts its event with the due time as the event's time: its own event when its start time
    // is 0.0 and that event is not still queued, otherwise a new copy. A timer that continues is
    // queued again with its due time moved on by its interval and may fire again in the same
    // call while that stays at or before now; one whose due time does not move (interval 0 or
    // below, or too small to change the value) fires once per call. A timer that does not
    // continue is deleted. Then `now` becomes the last time. False when a post failed (the pass
    // still goes on); a copy that cannot be made skips that firing.
    bool ProcessTimers(float now);
    // Deletes every queued timer.
    void Clear();
    // The last time becomes 0.0.
    void ResetTime() { lastTime_ = 0.0f; }
    // Takes the first queued timer with the object id out of the queue and hands it to the
    // caller; null when none is queued.
    TGTimer* RemoveTimer(std::uint32_t objectId);

    float GetLastTime() const { return lastTime_; }
    std::uint32_t GetCount() const { return count_; }
    TGTimer* GetFirst() const { return first_; }

private:
    void InsertSorted(TGTimer* timer);
    // Unlinks a queued timer; false when it is not in the queue.
    bool Unlink(TGTimer* timer);
    bool Fire(TGTimer* timer);
    TGEventManager& Events() const;

    TGTimer* first_ = nullptr;
    TGTimer* last_ = nullptr;
    std::uint32_t count_ = 0;
    float lastTime_ = 0.0f;
    TGEventManager* events_ = nullptr;
};
