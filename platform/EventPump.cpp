#include "platform/EventPump.h"

#include <SDL.h>

#include <algorithm>
#include <array>

namespace platform {

namespace {

struct SubsystemInfo {
    SdlUse::Subsystem bit;
    Uint32 sdlFlags;
};

constexpr std::array<SubsystemInfo, 3> kSubsystems{{
    {SdlUse::kEvents, SDL_INIT_EVENTS},
    {SdlUse::kVideo, SDL_INIT_VIDEO},
    {SdlUse::kJoystick, SDL_INIT_JOYSTICK},
}};

// Holders alive; SDL's own per-subsystem counts do the rest. Main thread only.
int g_holders = 0;

void StartSubsystemHints(Uint32 sdlFlags) {
    if ((sdlFlags & SDL_INIT_JOYSTICK) != 0) {
        // Controllers are read only while the program's window is in front, and the input layer
        // decides that itself; without this hint SDL drops controller input whenever no window
        // of the process has the keyboard focus, which is always the case without a display.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    }
}

}  // namespace

SdlUse::SdlUse(std::uint32_t subsystems) {
    std::uint32_t started = 0;
    for (const SubsystemInfo& info : kSubsystems) {
        if ((subsystems & info.bit) == 0) {
            continue;
        }
        StartSubsystemHints(info.sdlFlags);
        if (SDL_InitSubSystem(info.sdlFlags) != 0) {
            for (const SubsystemInfo& undo : kSubsystems) {
                if ((started & undo.bit) != 0) {
                    SDL_QuitSubSystem(undo.sdlFlags);
                }
            }
            if (g_holders == 0) {
                SDL_Quit();
            }
            return;
        }
        started |= info.bit;
    }
    held_ = started;
    if (held_ != 0) {
        ++g_holders;
    }
}

SdlUse::~SdlUse() {
    if (held_ == 0) {
        return;
    }
    for (const SubsystemInfo& info : kSubsystems) {
        if ((held_ & info.bit) != 0) {
            SDL_QuitSubSystem(info.sdlFlags);
        }
    }
    if (--g_holders == 0) {
        // Frees what SDL keeps beyond its subsystems (hints, the event queue's pools).
        SDL_Quit();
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

void EventPump::Dispatch(const SDL_Event& event) {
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

bool PushEvent(const SDL_Event& event) {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) {
        return false;
    }
    SDL_Event copy = event;
    return SDL_PushEvent(&copy) == 1;
}

}  // namespace platform
