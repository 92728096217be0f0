#include "platform/sdl/PointerCrossings.h"

// SDL's window-system header before its stand-ins (platform/sdl/SdlApi.h), whose macros would
// rename what it declares.
#include <SDL_syswm.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/LazyLibrary.h"
#include "platform/sdl/SdlApi.h"
#include "platform/x11/X11Api.h"

namespace platform {

namespace wm_api {

PLATFORM_LAZY_FUNCTION(::platform::sdl_api::SdlLibrary, SDL_GetWindowWMInfo, SDL_FALSE)

}  // namespace wm_api

namespace x11_api {

PLATFORM_LAZY_FUNCTION(X11Library, XSelectInput, 0)
PLATFORM_LAZY_FUNCTION(X11Library, XEventsQueued, 0)
PLATFORM_LAZY_FUNCTION(X11Library, XNextEvent, 0)
PLATFORM_LAZY_FUNCTION(X11Library, XPutBackEvent, 0)

}  // namespace x11_api

namespace {

// The display of SDL's windows, and the thread that made them (the only one that reads its events).
std::atomic<Display*> g_display{nullptr};
std::thread::id g_eventThread;

bool IsInput(int type) {
    switch (type) {
        case KeyPress:
        case KeyRelease:
        case ButtonPress:
        case ButtonRelease:
        case MotionNotify:
        case EnterNotify:
        case LeaveNotify:
        case KeymapNotify:
            return true;
        default:
            return false;
    }
}

}  // namespace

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
    g_eventThread = std::this_thread::get_id();
    g_display.store(display);
}

void DropInputBacklog(int bound) {
    Display* display = g_display.load();
    if (display == nullptr || std::this_thread::get_id() != g_eventThread) {
        return;
    }
    // What is read already: no wait on the display.
    const int queued = x11_api::XEventsQueued(display, QueuedAlready);
    if (queued <= bound) {
        return;
    }
    std::vector<XEvent> kept;
    for (int i = 0; i < queued; ++i) {
        XEvent event;
        x11_api::XNextEvent(display, &event);
        if (!IsInput(event.type)) {
            kept.push_back(event);
        }
    }
    // Put back at the front of the queue: the last first.
    for (auto event = kept.rbegin(); event != kept.rend(); ++event) {
        x11_api::XPutBackEvent(display, &*event);
    }
}

}  // namespace platform
