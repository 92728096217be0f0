#include "platform/EventPump.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/QuitSignal.h"
#include "platform/sdl/EventListener.h"
#include "platform/sdl/SdlApi.h"
#include "platform/sdl/XWindowInput.h"

namespace platform {

namespace {

// The end of a wait between frames that is waited out awake.
constexpr std::chrono::microseconds kAwake{200};
// A wait for input is cut into slices this long, so that a request to end is seen within one.
constexpr int kWaitSliceMs = 50;
// Events taken from SDL's queue at a time.
constexpr int kTakeAtOnce = 64;

// The requests to end kept out of SDL's queue. SDL raises them on the main thread, but a program
// may push one from any thread.
struct RequestsToEnd {
    std::mutex mutex;
    std::vector<std::uint32_t> closedWindows;
    std::atomic<bool> quit{false};
    // A quit signal taken in; it outlives SDL's events, which the others do not.
    std::atomic<bool> signalled{false};
    std::atomic<bool> any{false};

    void Close(std::uint32_t window) {
        const std::lock_guard<std::mutex> lock(mutex);
        if (std::find(closedWindows.begin(), closedWindows.end(), window) == closedWindows.end()) {
            closedWindows.push_back(window);
        }
        any.store(true);
    }
    void Quit() {
        quit.store(true);
        any.store(true);
    }
    // Takes a quit signal in; true when a request waits.
    bool Waiting() {
        if (TakeQuitSignal()) {
            signalled.store(true);
            any.store(true);
        }
        return any.load();
    }
    // SDL's events ended: what they asked for went with them, as its queue did.
    void ForgetEvents() {
        const std::lock_guard<std::mutex> lock(mutex);
        closedWindows.clear();
        quit.store(false);
        any.store(signalled.load());
    }
};

RequestsToEnd& Requests() {
    // Never destroyed, as the pump.
    static RequestsToEnd* const requests = new RequestsToEnd();
    return *requests;
}

// Keeps a request to end aside; true when the event is one.
bool KeptAside(const SDL_Event& event) {
    if (event.type == SDL_QUIT) {
        Requests().Quit();
        return true;
    }
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) {
        Requests().Close(event.window.windowID);
        return true;
    }
    return false;
}

// SDL's filter: sees every event before it is queued, full queue or not.
int FilterEvent(void*, SDL_Event* event) {
    if (KeptAside(*event)) {
        return 0;
    }
    switch (event->type) {
        // Once a request to end waits, input goes: the program is ending, and a flood's input
        // would only hold the request back. Releases stay, so that a close the player then
        // declines leaves nothing held (on X only those of what was kept pressed reach here).
        case SDL_KEYDOWN:
        case SDL_TEXTEDITING:
        case SDL_TEXTINPUT:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEWHEEL:
        case SDL_MOUSEMOTION:
            return Requests().Waiting() ? 0 : 1;
        case SDL_WINDOWEVENT:
            // The pointer entering and leaving the window is of no use here; across the window's
            // edge they come with every motion and would fill the queue twice as fast.
            return event->window.event == SDL_WINDOWEVENT_ENTER || event->window.event == SDL_WINDOWEVENT_LEAVE ? 0 : 1;
        default:
            return 1;
    }
}

}  // namespace

void ForgetRequestsToEnd() { Requests().ForgetEvents(); }

bool RequestToEndWaits() { return Requests().Waiting(); }

void KeepRequestsToEndAside() {
    SDL_EventFilter filter = nullptr;
    void* data = nullptr;
    // Setting a filter empties SDL's queue: only when it is not ours yet.
    if (SDL_GetEventFilter(&filter, &data) == SDL_FALSE || filter != &FilterEvent) {
        SDL_SetEventFilter(&FilterEvent, nullptr);
    }
}

EventPump& EventPump::Instance() {
    // Never destroyed: devices and windows that outlive main (globals ended at exit) still
    // unregister from it.
    static EventPump* const pump = new EventPump();
    return *pump;
}

void EventPump::AddListener(EventListener* listener) {
    if (listener == nullptr || std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) {
        return;
    }
    listeners_.push_back(listener);
    if (SDL_WasInit(SDL_INIT_EVENTS) != 0) {
        KeepRequestsToEndAside();
    }
}

void EventPump::RemoveListener(EventListener* listener) {
    const auto found = std::find(listeners_.begin(), listeners_.end(), listener);
    if (listener == nullptr || found == listeners_.end()) {
        return;
    }
    if (dispatchDepth_ > 0) {
        // The dispatch loop walks by index; the slot is compacted away when it has finished.
        *found = nullptr;
        hasRemovals_ = true;
    } else {
        listeners_.erase(found);
    }
}

std::size_t EventPump::GetListenerCount() const {
    return static_cast<std::size_t>(std::count_if(listeners_.begin(), listeners_.end(),
                                                  [](const EventListener* listener) { return listener != nullptr; }));
}

template <typename Event>
void EventPump::Dispatch(const Event& event) {
    ++dispatchDepth_;
    // Listeners added during this event are not called for it.
    const std::size_t count = listeners_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (EventListener* listener = listeners_[i]) {
            listener->OnEvent(event);
        }
    }
    if (--dispatchDepth_ == 0 && hasRemovals_) {
        std::erase(listeners_, nullptr);
        hasRemovals_ = false;
    }
}

int EventPump::HandOutRequestsToEnd() {
    RequestsToEnd& requests = Requests();
    if (!requests.Waiting()) {
        return 0;
    }
    requests.any.store(false);
    std::vector<std::uint32_t> closed;
    {
        const std::lock_guard<std::mutex> lock(requests.mutex);
        closed.swap(requests.closedWindows);
    }
    int handed = 0;
    for (const std::uint32_t window : closed) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = SDL_WINDOWEVENT_CLOSE;
        event.window.windowID = window;
        Dispatch(event);
        ++handed;
    }
    // A signal and SDL's quit in one step are one quit.
    if (requests.quit.exchange(false) | requests.signalled.exchange(false)) {
        SDL_Event event{};
        event.type = SDL_QUIT;
        Dispatch(event);
        ++handed;
    }
    return handed;
}

int EventPump::Pump() {
    int taken = 0;
    if (SDL_WasInit(SDL_INIT_EVENTS) != 0) {
        BeginInputStep();
        SDL_PumpEvents();
        // The step takes no new input from the system: what arrives while these are handled waits
        // for the next one, and so does what lies beyond the bound.
        SDL_Event events[kTakeAtOnce];
        while (taken < kStepEvents) {
            const int got = SDL_PeepEvents(events, std::min(kStepEvents - taken, kTakeAtOnce), SDL_GETEVENT,
                                           SDL_FIRSTEVENT, SDL_LASTEVENT);
            for (int i = 0; i < got; ++i) {
                Dispatch(events[i]);
            }
            if (got <= 0) {
                break;
            }
            taken += got;
        }
    }
    return taken + HandOutRequestsToEnd();
}

int EventPump::WaitAndPump() {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) {
        return 0;
    }
    SDL_Event event;
    while (!Requests().Waiting()) {
        BeginInputStep();
        if (SDL_WaitEventTimeout(&event, kWaitSliceMs) != 0) {
            Dispatch(event);
            return 1 + Pump();
        }
        if (SDL_WasInit(SDL_INIT_EVENTS) == 0) {
            return 0;
        }
    }
    return Pump();
}

int EventPump::WaitAndPump(double seconds) {
    if (!(seconds > 0.0)) {
        return 0;
    }
    const std::chrono::duration<double> wait(std::min(seconds, 1.0));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(wait);
    if (SDL_WasInit(SDL_INIT_EVENTS) != 0) {
        if (Requests().Waiting()) {
            return Pump();
        }
        // SDL waits in whole milliseconds: the rest of the time (under one) is slept below.
        const int milliseconds = static_cast<int>(wait.count() * 1000.0);
        SDL_Event event;
        BeginInputStep();
        if (milliseconds > 0 && SDL_WaitEventTimeout(&event, milliseconds) != 0) {
            Dispatch(event);
            return 1 + Pump();
        }
    }
    // A sleep ends late by the system's wake-up time: the last moments are waited out awake, so
    // the frame that follows comes on time.
    std::this_thread::sleep_until(deadline - kAwake);
    while (std::chrono::steady_clock::now() < deadline) {}
    return 0;
}

bool PushEvent(const SDL_Event& event) {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) {
        return false;
    }
    // A request to end goes aside at once, as SDL's own do.
    if (KeptAside(event)) {
        return true;
    }
    SDL_Event copy = event;
    return SDL_PushEvent(&copy) == 1;
}

}  // namespace platform
