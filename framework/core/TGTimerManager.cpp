#include "framework/core/TGTimerManager.h"

#include "framework/core/TGEvent.h"
#include "framework/core/TGEventManager.h"
#include "framework/core/TGObjectFactory.h"
#include "framework/core/TGTimer.h"
#include "framework/trace/TGTrace.h"

TGTimerManager& TGTimerManager::Instance(int index) {
    static TGTimerManager managers[2];
    return managers[index == 1 ? 1 : 0];
}

TGTimerManager::TGTimerManager(TGEventManager* events) : events_(events) {}

TGTimerManager::~TGTimerManager() { Clear(); }

bool TGTimerManager::AddTimer(TGTimer* timer) {
    if (timer == nullptr) {
        return false;
    }
    // A timer linked in twice would make the queue a loop.
    for (const TGTimer* queued = first_; queued != nullptr; queued = queued->GetNext()) {
        if (queued == timer) {
            return false;
        }
    }
    InsertSorted(timer);
    return true;
}

bool TGTimerManager::ProcessTimers(float now) {
    bool result = true;
    TGTimer* timer = first_;
    while (timer != nullptr && timer->GetDueTime() <= now) {
        TGTimer* const remembered = timer->GetNext();
        Unlink(timer);
        if (!Fire(timer)) {
            result = false;
        }
        if (!timer->ContinuesAfter(now)) {
            delete timer;
            timer = remembered;
            continue;
        }
        const float previousDue = timer->GetDueTime();
        // A negative interval would move the timer back in time; it repeats like interval 0.
        if (timer->GetInterval() > 0.0f) {
            timer->SetDueTime(previousDue + timer->GetInterval());
        }
        InsertSorted(timer);
        if (timer->GetDueTime() > previousDue) {
            // It may fall due again in this call: go on from whichever of the two comes first.
            TGTimer* walk = first_;
            while (walk != nullptr && walk != timer && walk != remembered) {
                walk = walk->GetNext();
            }
            timer = walk;
        } else {
            // Its due time did not move (interval 0, or one too small to change the value): going
            // on from it would fire it again and again, so it fires once per call.
            timer = remembered;
        }
    }
    lastTime_ = now;
    return result;
}

void TGTimerManager::Clear() {
    TGTimer* timer = first_;
    first_ = nullptr;
    last_ = nullptr;
    count_ = 0;
    while (timer != nullptr) {
        TGTimer* const next = timer->GetNext();
        timer->SetNext(nullptr);
        delete timer;
        timer = next;
    }
}

TGTimer* TGTimerManager::RemoveTimer(std::uint32_t objectId) {
    for (TGTimer* timer = first_; timer != nullptr; timer = timer->GetNext()) {
        if (timer->GetObjectId() == objectId) {
            Unlink(timer);
            return timer;
        }
    }
    return nullptr;
}

void TGTimerManager::InsertSorted(TGTimer* timer) {
    TGTimer* previous = nullptr;
    TGTimer* at = first_;
    while (at != nullptr && at->GetDueTime() < timer->GetDueTime()) {
        previous = at;
        at = at->GetNext();
    }
    timer->SetNext(at);
    if (previous != nullptr) {
        previous->SetNext(timer);
    } else {
        first_ = timer;
    }
    if (at == nullptr) {
        last_ = timer;
    }
    ++count_;
}

bool TGTimerManager::Unlink(TGTimer* timer) {
    TGTimer* previous = nullptr;
    for (TGTimer* at = first_; at != nullptr; previous = at, at = at->GetNext()) {
        if (at != timer) {
            continue;
        }
        if (previous != nullptr) {
            previous->SetNext(at->GetNext());
        } else {
            first_ = at->GetNext();
        }
        if (last_ == at) {
            last_ = previous;
        }
        at->SetNext(nullptr);
        --count_;
        return true;
    }
    return false;
}

bool TGTimerManager::Fire(TGTimer* timer) {
    TGEvent* const held = timer->GetEvent();
    if (held == nullptr) {
        return true;
    }
    TGEventManager& events = Events();
    TGEvent* chosen = held;
    // The queue links through the event itself, so an event still waiting from an earlier
    // firing cannot be queued again: a copy goes instead.
    if (timer->GetStartTime() != 0.0f || events.IsQueued(held)) {
        TGObject* made = CreateObjectByTypeId(held->GetTypeId(), 0);
        TGEvent* copy = TGObjectCast<TGEvent>(made);
        if (copy == nullptr || !copy->CopyFrom(*held)) {
            delete made;
            TGTRACE(TGEVENT, "TGTimerManager: no copy of event type %d for timer %u; this firing is skipped\n",
                    held->GetTypeId(), timer->GetObjectId());
            return true;
        }
        chosen = copy;
    }
    chosen->SetTime(timer->GetDueTime());
    if (!events.PostEvent(chosen)) {
        if (chosen != held) {
            delete chosen;
        }
        return false;
    }
    return true;
}

TGEventManager& TGTimerManager::Events() const { return events_ != nullptr ? *events_ : TGEventManager::Instance(); }
