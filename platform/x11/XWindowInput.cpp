#include "platform/sdl/XWindowInput.h"

// SDL's window-system header before its stand-ins (platform/sdl/SdlApi.h), whose macros would
// rename what it declares.
#include <SDL_syswm.h>

#include <array>
#include <atomic>
#include <bitset>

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

// What the bound knows as it reads. It runs in Xlib's reading, on any thread that reads, with the
// display locked; only the step's count is touched outside it (by the pump, to start a step).
struct Reading {
    // Xlib's own conversion of each kind of event from the wire, set before the bound takes its place.
    std::array<WireToEvent, LASTEvent> convert{};
    // The keys and buttons whose press was kept and whose release has not come yet, by key code
    // and button number (both single bytes on the wire).
    std::bitset<256> keysDown;
    std::bitset<256> buttonsDown;
    // The first motion read with the serial of the latest one (see MergedIntoLast).
    bool anyMotion = false;
    unsigned long motionSerial = 0;
    Time firstTime = 0;
    int firstX = 0;
    int firstY = 0;
};

Reading g_reading;
// The keys and buttons kept since the pump's step began.
std::atomic<int> g_keptInStep{0};

// Each event carries the serial of the last request of this program the server had handled when it
// sent it. A warp of the pointer is a request, and its echo (the motion the server makes at the
// warp's target, which the mouse device takes for the warp and not for a move) is the first motion
// with the warp's serial; the motions before it carry older serials. So a motion that arrives
// while the queue's last event is a motion takes that one's place only when both have the same
// serial, window and buttons and keys held, and that one is not the first motion of its serial:
// the echo is never merged into the motions before it nor they into it, and the positions on either
// side of it still give SDL the same relative moves. Any other request between two motions (the
// program makes several a frame) also keeps them apart, which bounds what is kept at a few motions
// a frame; while the program stands still, all but the first two of a flood merge.
bool MergedIntoLast(Display* display, const XMotionEvent& motion) {
    Reading& reading = g_reading;
    if (!reading.anyMotion || motion.serial != reading.motionSerial) {
        reading.anyMotion = true;
        reading.motionSerial = motion.serial;
        reading.firstTime = motion.time;
        reading.firstX = motion.x;
        reading.firstY = motion.y;
        return false;
    }
    _XQEvent* const last = display->tail;
    if (last == nullptr || last->event.type != MotionNotify) {
        return false;
    }
    XMotionEvent& waiting = last->event.xmotion;
    if (waiting.serial != motion.serial || waiting.window != motion.window || waiting.state != motion.state ||
        waiting.send_event != False || motion.send_event != False) {
        return false;
    }
    // A copy of the first motion's place and time merged into counts as the first: merging into it
    // would give the same moves, but keeping it apart costs one motion.
    if (waiting.time == reading.firstTime && waiting.x == reading.firstX && waiting.y == reading.firstY) {
        return false;
    }
    waiting = motion;
    return true;
}

// Whether a key or button event read in this step is kept. The release of what was kept pressed
// always is, so nothing the program saw pressed stays held after a flood; other releases, and
// presses past the bound, are left out.
bool KeptKeyOrButton(const XEvent& event) {
    Reading& reading = g_reading;
    const bool key = event.type == KeyPress || event.type == KeyRelease;
    const bool press = event.type == KeyPress || event.type == ButtonPress;
    const std::size_t code = (key ? event.xkey.keycode : event.xbutton.button) & 0xffu;
    std::bitset<256>& down = key ? reading.keysDown : reading.buttonsDown;
    if (!press && down.test(code)) {
        down.reset(code);
        g_keptInStep.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    if (RequestToEndWaits() || g_keptInStep.load(std::memory_order_relaxed) >= kMostInputInAStep) {
        return false;
    }
    g_keptInStep.fetch_add(1, std::memory_order_relaxed);
    if (press) {
        down.set(code);
    }
    return true;
}

// Xlib's conversion of a key, button or motion event, which then says whether it is queued.
Bool BoundInput(Display* display, XEvent* event, xEvent* wire) {
    const WireToEvent convert = g_reading.convert[static_cast<std::size_t>(wire->u.u.type & 0x7f)];
    if (convert == nullptr || convert(display, event, wire) == False) {
        return False;
    }
    if (event->type == MotionNotify) {
        if (RequestToEndWaits()) {
            return False;
        }
        return MergedIntoLast(display, event->xmotion) ? False : True;
    }
    return KeptKeyOrButton(*event) ? True : False;
}

void BoundReading(Display* display) {
    for (const int type : {KeyPress, KeyRelease, ButtonPress, ButtonRelease, MotionNotify}) {
        const WireToEvent before = x11_api::XESetWireToEvent(display, type, &BoundInput);
        // A display set up before keeps Xlib's conversion from then.
        if (before != nullptr && before != &BoundInput) {
            g_reading.convert[static_cast<std::size_t>(type)] = before;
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
