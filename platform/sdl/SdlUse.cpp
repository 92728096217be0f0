#include "platform/sdl/SdlUse.h"

#include <array>

#include "platform/EventPump.h"
#include "platform/sdl/EventListener.h"
#include "platform/sdl/SdlApi.h"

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
        // Video starts the events as well. Only for the pump's listeners: a window that reads SDL's
        // queue itself (the status window) takes its close request from there.
        if (SDL_WasInit(SDL_INIT_EVENTS) != 0 && EventPump::Instance().GetListenerCount() > 0) {
            KeepRequestsToEndAside();
        }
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
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) {
        ForgetRequestsToEnd();
    }
}

}  // namespace platform
