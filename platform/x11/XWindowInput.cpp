#include "platform/sdl/XWindowInput.h"

// SDL's window-system header before its stand-ins (platform/sdl/SdlApi.h), whose macros would
// rename what it declares.
#include <SDL_syswm.h>

#include <array>
#include <atomic>

#include "platform/LazyLibrary.h"
#include "platform/sdl/SdlApi.h"
#include "platform/x11/X11Api.h"

// Xlib's header for extension writers: the display's event queue and the events' wire form. Last,
// as it defines min and max.
#include <X11/Xlibint.h>
#include <X11/extensions/XInput2.h>
#undef min
#undef max

namespace platform {

namespace wm_api {

PLATFORM_LAZY_FUNCTION(::platform::sdl_api::SdlLibrary, SDL_GetWindowWMInfo, SDL_FALSE)

}  // namespace wm_api

namespace x11_api {

inline ::platform::LazyLibrary& XiLibrary() {
    static ::platform::LazyLibrary library("libXi.so.6");
    return library;
}

PLATFORM_LAZY_FUNCTION(X11Library, XSelectInput, 0)
PLATFORM_LAZY_FUNCTION(X11Library, XQueryExtension, False)
PLATFORM_LAZY_FUNCTION(X11Library, XESetWireToEvent, nullptr)
PLATFORM_LAZY_FUNCTION(XiLibrary, XISelectEvents, BadRequest)

}  // namespace x11_api

namespace {

// Keys and buttons kept in one step of the pump beyond which the rest read in that step are left
// out: a person makes a few dozen in the longest stall a program lives through, a program's flood
// tens of thousands a second. Each one costs SDL more work than reading it (and SDL searches all
// the events waiting for each key release it handles), so without a bound a flood keeps SDL's
// reading going for seconds and fills SDL's queue, whose overflow SDL drops.
constexpr int kMostInputInAStep = 1024;

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

// Xlib's own conversion of each kind of event from the wire, set before the bound takes its place.
// The bound runs in Xlib's reading, on any thread that reads, with the display locked.
std::array<WireToEvent, LASTEvent> g_convert{};
// The keys and buttons kept since the pump's step began.
std::atomic<int> g_keptInStep{0};

// A motion that arrives while the queue's last event is a motion of the same window with the same
// buttons held takes that one's place instead of queueing behind it.
bool MergedIntoLast(Display* display, const XMotionEvent& motion) {
    _XQEvent* const last = display->tail;
    if (last == nullptr || last->event.type != MotionNotify) {
        return false;
    }
    XMotionEvent& waiting = last->event.xmotion;
    if (waiting.window != motion.window || waiting.state != motion.state || waiting.send_event != False ||
        motion.send_event != False) {
        return false;
    }
    waiting = motion;
    return true;
}

// Xlib's conversion of a key, button or motion event, which then says whether it is queued.
Bool BoundInput(Display* display, XEvent* event, xEvent* wire) {
    const WireToEvent convert = g_convert[static_cast<std::size_t>(wire->u.u.type & 0x7f)];
    if (convert == nullptr || convert(display, event, wire) == False) {
        return False;
    }
    if (RequestToEndWaits()) {
        return False;
    }
    if (event->type == MotionNotify) {
        return MergedIntoLast(display, event->xmotion) ? False : True;
    }
    if (g_keptInStep.load(std::memory_order_relaxed) >= kMostInputInAStep) {
        return False;
    }
    g_keptInStep.fetch_add(1, std::memory_order_relaxed);
    return True;
}

void BoundReading(Display* display) {
    for (const int type : {KeyPress, KeyRelease, ButtonPress, ButtonRelease, MotionNotify}) {
        const WireToEvent before = x11_api::XESetWireToEvent(display, type, &BoundInput);
        // A display set up before keeps Xlib's conversion from then.
        if (before != nullptr && before != &BoundInput) {
            g_convert[static_cast<std::size_t>(type)] = before;
        }
    }
}

// The X errors of the requests made while it lives are ignored, not fatal (Xlib's default ends the
// process): a server without XInput2 refuses its requests.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : display_(display) {
        x11_api::XSync(display_, False);
        before_ = x11_api::XSetErrorHandler(&Ignore);
    }
    ~ErrorTrap() {
        x11_api::XSync(display_, False);
        x11_api::XSetErrorHandler(before_);
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

private:
    static int Ignore(Display*, XErrorEvent*) { return 0; }

    Display* display_;
    int (*before_)(Display*, XErrorEvent*) = nullptr;
};

// Clears SDL's XInput2 selections for the pointer: motions and touches on the window, raw motions
// and buttons on the whole screen (which come for every move of the pointer anywhere). The core
// protocol's events take their place; the device changes SDL follows stay selected.
void TakePointerAsCoreEvents(Display* display, ::Window window) {
    int opcode = 0;
    int firstEvent = 0;
    int firstError = 0;
    if (x11_api::XQueryExtension(display, "XInputExtension", &opcode, &firstEvent, &firstError) == False) {
        return;
    }
    unsigned char none[XIMaskLen(XI_LASTEVENT)] = {};
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof none), none};
    const ErrorTrap trap(display);
    x11_api::XISelectEvents(display, window, &mask, 1);
    x11_api::XISelectEvents(display, x11_api::XDefaultRootWindow(display), &mask, 1);
}

}  // namespace

void BeginInputStep() { g_keptInStep.store(0, std::memory_order_relaxed); }

void BoundWindowInput(SDL_Window* window) {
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
    TakePointerAsCoreEvents(display, xWindow);
    BoundReading(display);
    x11_api::XFlush(display);
}

}  // namespace platform
