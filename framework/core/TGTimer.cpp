/*
 * Keeps a map from object id to timer beside the TGObject id map, and implements a timer's stream
 * form and references. A timer enters the map only when its id is not there yet. It leaves only
 * when the entry is itself. Loading keeps the event and next-timer ids as numbers.
 * ResolveReferences turns the event id into an event holding a use. The next id stays a number and
 * is written back while the timer has no queue link.
 */
#include "framework/core/TGTimer.h"

#include <new>

#include "framework/containers/TGTMap.h"
#include "framework/core/TGEvent.h"
#include "framework/core/TGStreamValues.h"

namespace {

// keep stays true until ReleaseTimerMap; after that the map is deleted once it empties.
struct TimerRegistry {
    TGTMap<std::uint32_t, TGTimer*>* map = nullptr;
    bool keep = true;
};
constinit TimerRegistry g_timers;

// The object of the id when it is still the one given.
bool StillLive(const TGObject* object) { return object != nullptr && FindObjectById(object->GetObjectId()) == object; }

}  // namespace

TGTimer::TGTimer(std::uint32_t objectId) : TGObject(objectId) {
    CreateTimerMap();
    TGTimer* live = nullptr;
    // A repeated id is not entered, so the timer that holds it stays findable.
    if (g_timers.map != nullptr && !g_timers.map->Lookup(GetObjectId(), live)) {
        g_timers.map->SetAt(GetObjectId(), this);
    }
}

TGTimer::~TGTimer() {
    if (g_timers.map != nullptr) {
        TGTimer* entered = nullptr;
        if (g_timers.map->Lookup(GetObjectId(), entered) && entered == this) {
            g_timers.map->Remove(GetObjectId());
        }
        // After ReleaseTimerMap the last timer to leave deletes the map.
        if (!g_timers.keep && g_timers.map->GetCount() == 0) {
            delete g_timers.map;
            g_timers.map = nullptr;
        }
    }
    // Releases the use that SetEvent took.
    SetEvent(nullptr);
    next_ = nullptr;
}

bool TGTimer::SaveToStream(TGStream& stream) const {
    // An event whose id now names another object, or none, is written as 0.
    const std::uint32_t eventId = StillLive(event_) ? event_->GetObjectId() : 0;
    std::uint32_t nextId = 0;
    // Transient-event timers are skipped. E.g. for A -> B (transient) -> C, A writes C's id. With
    // no such timer, 0 is written.
    for (const TGTimer* next = next_; next != nullptr; next = next->next_) {
        if (next->event_ == nullptr || !next->event_->HasFlag(TGEvent::FLAG_TRANSIENT)) {
            nextId = StillLive(next) ? next->GetObjectId() : 0;
            break;
        }
    }
    // A loaded timer not yet linked into a queue writes its loaded next id back, but only while
    // that timer still exists.
    if (next_ == nullptr && nextId_ != 0 && FindTimerById(nextId_) != nullptr) {
        nextId = nextId_;
    }
    // The field order must match LoadFromStream: interval, start, due, run length, event id, next
    // id.
    return TGObject::SaveToStream(stream) && TGStreamValues::WriteF32(stream, interval_) &&
           TGStreamValues::WriteF32(stream, startTime_) && TGStreamValues::WriteF32(stream, dueTime_) &&
           TGStreamValues::WriteF32(stream, runLength_) && TGStreamValues::WriteU32(stream, eventId) &&
           TGStreamValues::WriteU32(stream, nextId);
}

bool TGTimer::LoadFromStream(TGStream& stream) {
    // Read into locals and assigned only after every field arrived, so a failed read leaves the
    // timer unchanged.
    float interval = 0.0f;
    float startTime = 0.0f;
    float dueTime = 0.0f;
    float runLength = 0.0f;
    std::uint32_t eventId = 0;
    std::uint32_t nextId = 0;
    if (!TGObject::LoadFromStream(stream) || !TGStreamValues::ReadF32(stream, interval) ||
        !TGStreamValues::ReadF32(stream, startTime) || !TGStreamValues::ReadF32(stream, dueTime) ||
        !TGStreamValues::ReadF32(stream, runLength) || !TGStreamValues::ReadU32(stream, eventId) ||
        !TGStreamValues::ReadU32(stream, nextId)) {
        return false;
    }
    interval_ = interval;
    startTime_ = startTime;
    dueTime_ = dueTime;
    runLength_ = runLength;
    eventId_ = eventId;
    nextId_ = nextId;
    return true;
}

// Checks only that the ids exist. An id naming a non-event gives ResolveReferences a null event.
bool TGTimer::CanResolveReferences() {
    return (eventId_ == 0 || FindObjectById(eventId_) != nullptr) &&
           (nextId_ == 0 || FindObjectById(nextId_) != nullptr);
}

void TGTimer::ResolveReferences() {
    if (eventId_ != 0) {
        SetEvent(TGObjectCast<TGEvent>(FindObjectById(eventId_)));
    }
    // Cleared so a second call does not look the event up again.
    eventId_ = 0;
    // The next-timer id stays an id: the queue link belongs to the queue the timer joins, and a
    // pointer kept outside a queue could outlive its timer.
}

void TGTimer::SetEvent(TGEvent* event) {
    // The same event: no use is dropped and taken back.
    if (event == event_) {
        return;
    }
    // The new use is taken first, and event_ is switched before Release, so event_ never names the
    // event being released.
    if (event != nullptr) {
        event->AddUse();
    }
    TGEvent* const old = event_;
    event_ = event;
    if (old != nullptr) {
        old->Release();
    }
}

bool TGTimer::ContinuesAfter(float now) const {
    // An exact compare with the -1.0f marker.
    if (startTime_ == REPEAT_FOREVER) {
        return true;
    }
    // E.g. start 10, run length 5, due 12. At now 13 the result is true (13 >= 12, 15 > 13). At
    // now 15 it is false, since 15 > 15 fails.
    return now >= dueTime_ && startTime_ + runLength_ > now;
}

TGTimer* TGTimer::FindTimerById(std::uint32_t objectId) {
    TGTimer* timer = nullptr;
    if (g_timers.map != nullptr) {
        g_timers.map->Lookup(objectId, timer);
    }
    return timer;
}

std::uint32_t TGTimer::GetTimerCount() { return g_timers.map != nullptr ? g_timers.map->GetCount() : 0; }

bool TGTimer::HasTimerMap() { return g_timers.map != nullptr; }

bool TGTimer::CreateTimerMap() {
    if (g_timers.map == nullptr) {
        // No bucket count is given here, unlike the id map.
        g_timers.map = new (std::nothrow) TGTMap<std::uint32_t, TGTimer*>();
    }
    return g_timers.map != nullptr;
}

void TGTimer::ReleaseTimerMap() {
    // A later constructor can still make a new map through CreateTimerMap. Because keep stays
    // false, that map goes away again once it is empty.
    g_timers.keep = false;
    if (g_timers.map != nullptr && g_timers.map->GetCount() == 0) {
        delete g_timers.map;
        g_timers.map = nullptr;
    }
}
