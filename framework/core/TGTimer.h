#pragma once
// TGTimer: posts its event to the event manager when its due time comes, once or repeatedly; it
// waits in a TGTimerManager's queue, which is ordered by due time.

#include <cstdint>

#include "framework/core/TGObject.h"

class TGEvent;

// Main thread only.
class TGTimer : public TGObject {
public:
    static constexpr std::int32_t TYPE_ID = 259;
    // Start time of a timer that repeats without end.
    static constexpr float REPEAT_FOREVER = -1.0f;

    // Every field 0 (no event); enters the timer map.
    explicit TGTimer(std::uint32_t objectId = 0);
    // Leaves the timer map and releases the event.
    ~TGTimer() override;

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || TGObject::IsA(typeId); }
    // The object's fields, interval, start time, due time and run length (floats), the event's
    // object id (0 without event or when it is no longer the object of its id), then the id of
    // the next timer in the queue whose event is not transient (0 when none).
    bool SaveToStream(TGStream& stream) const override;
    // Reads those fields; the two ids stay ids until ResolveReferences.
    bool LoadFromStream(TGStream& stream) override;
    // True when both ids are 0 or name live objects.
    bool CanResolveReferences() override;
    // The event id becomes the event (when it names an event). The next-timer id stays an id,
    // written again while the timer is in no queue and that timer still lives.
    void ResolveReferences() override;
    const char* GetClassName() const override { return "TGTimer"; }

    float GetDueTime() const { return dueTime_; }
    void SetDueTime(float time) { dueTime_ = time; }
    // Added to the due time each time the timer repeats; 0 and negative intervals make a
    // repeating timer fire once per ProcessTimers call.
    float GetInterval() const { return interval_; }
    void SetInterval(float interval) { interval_ = interval; }
    // REPEAT_FOREVER, or with run length the end of the repetition (see ContinuesAfter).
    float GetStartTime() const { return startTime_; }
    void SetStartTime(float time) { startTime_ = time; }
    float GetRunLength() const { return runLength_; }
    void SetRunLength(float length) { runLength_ = length; }
    TGEvent* GetEvent() const { return event_; }
    // Takes a use of the new event and releases the old one (nothing when they are the same).
    void SetEvent(TGEvent* event);
    // The queue link; setting it drops a next-timer id read from a stream.
    TGTimer* GetNext() const { return next_; }
    void SetNext(TGTimer* next) {
        next_ = next;
        nextId_ = 0;
    }

    // After firing at `now`: true when the timer goes on (REPEAT_FOREVER always; otherwise only
    // while now is not before the due time and start time + run length is after now).
    bool ContinuesAfter(float now) const;

    // --- The timer map (object id to timer) ---
    static TGTimer* FindTimerById(std::uint32_t objectId);
    static std::uint32_t GetTimerCount();
    static bool HasTimerMap();
    // Makes the timer map now when there is none, so that it exists before the first timer;
    // false when memory runs out (the first timer then tries again).
    static bool CreateTimerMap();
    // Exit clean-up, as TGObject::ReleaseIdMap.
    static void ReleaseTimerMap();

private:
    float dueTime_ = 0.0f;
    float interval_ = 0.0f;
    float startTime_ = 0.0f;
    float runLength_ = 0.0f;
    TGEvent* event_ = nullptr;
    TGTimer* next_ = nullptr;
    // Read by LoadFromStream, until ResolveReferences.
    std::uint32_t eventId_ = 0;
    std::uint32_t nextId_ = 0;
};
