#pragma once
// TGEventManager: the program's one event queue and delivery: events posted from any thread wait
// in the queue until the main thread drains it once per frame, and each is delivered to its
// destination object and to the handlers bound to its event id.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "framework/core/TGEventTypeHandlerMap.h"

class TGEvent;

class TGEventManager {
public:
    // The manager, built on first use; IsAlive() is false once it has been destroyed at exit.
    static TGEventManager& Instance();
    static bool IsAlive();

    TGEventManager(const TGEventManager&) = delete;
    TGEventManager& operator=(const TGEventManager&) = delete;

    // --- Any thread ---
    // Appends the event to the queue, taking one use (whoever made and posted it does not
    // release it). Waits for the queue's lock as long as it takes. False, with nothing queued,
    // for null or an event that is already queued (it would be linked twice).
    bool PostEvent(TGEvent* event);
    bool IsQueueEmpty();
    std::uint32_t GetQueueCount();
    bool IsQueued(const TGEvent* event);
    // Releases every queued event (each loses the queue's use).
    void EmptyQueue();

    // --- Main thread ---
    // Delivers queued events one at a time until the queue is empty: each is taken out under the
    // lock, delivered with the lock released (so handlers may wait for threads that post),
    // then released. Events posted meanwhile, by handlers or other threads, are delivered in the
    // same drain. True when every delivery succeeded.
    bool ProcessEvents();
    // Delivers one event at once, bypassing the queue, in this order: nothing (true) for the
    // discard destination; the destination object's HandleEvent (no destination: the result is
    // false and delivery goes on); unless FLAG_DESTINATION_ONLY, the handlers bound to the event
    // id; with FLAG_RETAIN, the event joins the retained list and takes one more use. False for
    // null.
    bool DispatchEvent(TGEvent* event);

    std::uint32_t GetRetainedCount() const { return static_cast<std::uint32_t>(retained_.size()); }
    // Releases every retained event.
    void ReleaseRetained();
    TGEventTypeHandlerMap& GetHandlerMap() { return handlers_; }
    // Frees every handler list.
    void EmptyTypeMap() { handlers_.RemoveAll(); }

    // For a full write of a queued event: the id of the first event after it along the queue whose
    // transient flag is clear and that is still the live event of its id; 0 when there is none
    // or the event is not queued.
    std::uint32_t FindNextSavedEventId(const TGEvent& event);

private:
    TGEventManager();
    ~TGEventManager();

    // Takes the first queued event out (its queue use passes to the caller); null when empty.
    TGEvent* PopFirst();
    bool Retain(TGEvent* event);

    std::mutex mutex_;
    TGEvent* first_ = nullptr;  // guarded by mutex_
    TGEvent* last_ = nullptr;   // guarded by mutex_
    // Changed under mutex_; read without it only to skip the lock when the queue is empty.
    std::atomic<std::uint32_t> count_{0};
    std::vector<TGEvent*> retained_;
    TGEventTypeHandlerMap handlers_;
};
