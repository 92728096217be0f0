/*
 * A single lazily built manager holds a mutex-guarded FIFO of events linked through their next_
 * field, with a queued_ mark that stops an event from being linked twice. Posting takes a use on
 * the event; PopFirst hands that use to ProcessEvents or EmptyQueue, which release it after
 * dispatch. An atomic count lets PopFirst skip the lock when the queue is empty. A global alive
 * flag lets objects destroyed after the manager avoid touching it.
 */
#include "framework/core/TGEventManager.h"

#include <atomic>
#include <new>

#include "framework/core/TGEvent.h"
#include "framework/core/TGEventHandlerObject.h"
#include "framework/core/TGHandlerFunctionRegistry.h"
#include "framework/core/TGHandlerList.h"
#include "framework/trace/TGTrace.h"

namespace {

// constinit makes the flag false from static initialisation on, so IsAlive is correct even while
// other statics are still being built.
constinit std::atomic<bool> g_alive{false};

}  // namespace

TGEventManager& TGEventManager::Instance() {
    static TGEventManager manager;
    return manager;
}

bool TGEventManager::IsAlive() { return g_alive.load(std::memory_order_acquire); }

TGEventManager::TGEventManager() { g_alive.store(true, std::memory_order_release); }

TGEventManager::~TGEventManager() {
    // Cleared first, so handler objects destroyed when the events below are released skip the
    // handler map that is being torn down.
    g_alive.store(false, std::memory_order_release);
    TGHandlerFunctionRegistry::Clear();
    handlers_.RemoveAll();
    EmptyQueue();
    ReleaseRetained();
}

bool TGEventManager::PostEvent(TGEvent* event) {
    if (event == nullptr) {
        return false;
    }
    const std::lock_guard lock(mutex_);
    if (event->queued_) {
        TGTRACE(TGEVENT, "TGEventManager: event %u (id 0x%X) is already queued and is not posted again\n",
                event->GetObjectId(), static_cast<unsigned>(event->GetEventId()));
        return false;
    }
    event->AddUse();
    event->next_ = nullptr;
    event->queued_ = true;
    // Appends at the tail: with A→B queued, posting C sets B's next_ to C and last_ to C.
    if (last_ != nullptr) {
        last_->next_ = event;
    } else {
        first_ = event;
    }
    last_ = event;
    // Only ever changed under the mutex, so a plain store does (no locked read-modify-write).
    count_.store(count_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    return true;
}

bool TGEventManager::IsQueueEmpty() {
    const std::lock_guard lock(mutex_);
    return first_ == nullptr;
}

std::uint32_t TGEventManager::GetQueueCount() { return count_.load(std::memory_order_acquire); }

bool TGEventManager::IsQueued(const TGEvent* event) {
    const std::lock_guard lock(mutex_);
    return event != nullptr && event->queued_;
}

void TGEventManager::EmptyQueue() {
    while (TGEvent* event = PopFirst()) {
        event->Release();
    }
}

bool TGEventManager::ProcessEvents() {
    bool result = true;
    while (TGEvent* event = PopFirst()) {
        // The dispatch runs before the && so every event is delivered even after an earlier
        // failure.
        result = DispatchEvent(event) && result;
        event->Release();
    }
    return result;
}

bool TGEventManager::DispatchEvent(TGEvent* event) {
    if (event == nullptr) {
        return false;
    }
    if (event->IsDiscarded()) {
        return true;
    }
    bool result = false;
    if (event->HasDestination()) {
        result = event->GetDestinationObject()->HandleEvent(event);
    }
    if (!event->HasFlag(TGEvent::FLAG_DESTINATION_ONLY)) {
        if (TGHandlerList* list = handlers_.Find(event->GetEventId())) {
            list->Deliver(event);
        }
    }
    // Retention follows delivery; a retain that fails turns the result false without undoing the
    // delivery.
    if (event->HasFlag(TGEvent::FLAG_RETAIN) && !Retain(event)) {
        result = false;
    }
    return result;
}

void TGEventManager::ReleaseRetained() {
    std::vector<TGEvent*> retained;
    retained.swap(retained_);
    for (TGEvent* event : retained) {
        event->Release();
    }
}

std::uint32_t TGEventManager::FindNextSavedEventId(const TGEvent& event) {
    const std::lock_guard lock(mutex_);
    if (!event.queued_) {
        return 0;
    }
    for (const TGEvent* next = event.next_; next != nullptr; next = next->next_) {
        if (!next->HasFlag(TGEvent::FLAG_TRANSIENT)) {
            // The id must still map back to this very event in the live-event map, otherwise 0 is
            // returned.
            return TGEvent::FindEventById(next->GetObjectId()) == next ? next->GetObjectId() : 0;
        }
    }
    return 0;
}

TGEvent* TGEventManager::PopFirst() {
    // An event posted while this check runs is found by the next drain.
    if (count_.load(std::memory_order_acquire) == 0) {
        return nullptr;
    }
    const std::lock_guard lock(mutex_);
    TGEvent* event = first_;
    if (event == nullptr) {
        return nullptr;
    }
    first_ = event->next_;
    if (first_ == nullptr) {
        last_ = nullptr;
    }
    // Under the mutex, so ordering comes from the lock and a relaxed store is enough.
    count_.store(count_.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    event->next_ = nullptr;
    event->queued_ = false;
    return event;
}

bool TGEventManager::Retain(TGEvent* event) {
    try {
        // The vector push happens before AddUse, so a failed push leaves the use count unchanged.
        retained_.push_back(event);
    } catch (const std::bad_alloc&) {
        return false;
    }
    event->AddUse();
    return true;
}
