#include "platform/x11/PointerCrossings.h"

// SDL's window-system header before its stand-ins (platform/sdl/SdlApi.h), whose macros would
// rename what it declares.
#include <SDL_syswm.h>

#include "platform/LazyLibrary.h"
#include "platform/sdl/SdlApi.h"
#include "platform/x11/X11Api.h"

namespace platform {

namespace wm_api {

PLATFORM_LAZY_FUNCTION(::platform::sdl_api::SdlLibrary, SDL_GetWindowWMInfo, SDL_FALSE)

}  // namespace wm_api

namespace x11_api {

PLATFORM_LAZY_FUNCTION(X11Library, XSelectInput, 0)

}  // namespace x11_api

void QuietPointerCrossings(SDL_Window* window) {
    if (window == nullptr) {
        return;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (wm_api::SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    Display* display = info.info.x11.display;
    const ::Window xWindow = info.info.x11.window;
    XWindowAttributes attributes{};
    if (display == nullptr || x11_api::XGetWindowAttributes(display, xWindow, &attributes) == 0) {
        return;
    }
    x11_api::XSelectInput(display, xWindow,
                          attributes.your_event_mask & ~(EnterWindowMask | LeaveWindowMask | KeymapStateMask));
    x11_api::XFlush(display);
}

}  // namespace platform
