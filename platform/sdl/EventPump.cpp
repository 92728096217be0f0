#include "platform/EventPump.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/sdl/EventListener.h"
#include "platform/sdl/SdlApi.h"

namespace platform {

namespace {

// The end of a wait between frames that is waited out awake.
constexpr std::chrono::microseconds kAwake{200};

}  // namespace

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

int EventPump::Pump() {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) {
        return 0;
    }
    int taken = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        ++taken;
        Dispatch(event);
    }
    return taken;
}

int EventPump::WaitAndPump() {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) {
        return 0;
    }
    SDL_Event event;
    if (SDL_WaitEvent(&event) == 0) {
        return 0;
    }
    Dispatch(event);
    return 1 + Pump();
}

int EventPump::WaitAndPump(double seconds) {
    if (!(seconds > 0.0)) {
        return 0;
    }
    const std::chrono::duration<double> wait(std::min(seconds, 1.0));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(wait);
    if (SDL_WasInit(SDL_INIT_EVENTS) != 0) {
        // SDL waits in whole milliseconds: the rest of the time (under one) is slept below.
        const int milliseconds = static_cast<int>(wait.count() * 1000.0);
        SDL_Event event;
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
    SDL_Event copy = event;
    return SDL_PushEvent(&copy) == 1;
}

}  // namespace platform
