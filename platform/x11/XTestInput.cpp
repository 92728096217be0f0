#include "platform/XTestInput.h"

#include <atomic>
#include <cstring>

#include "platform/x11/X11Api.h"

namespace platform {

namespace {

namespace api = x11_api;

// Errors the server reported since the program started. Xlib's own handler ends the process on
// any error, which a window that closed between two requests would cause; this one counts them,
// and a call compares the count before and after its requests.
std::atomic<int> xErrors{0};

int CountXError(Display*, XErrorEvent*) {
    xErrors.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

}  // namespace

struct XTestInput::Connection {
    Display* display = nullptr;
    ::Window root = 0;
    int screen = 0;

    ~Connection() {
        if (display != nullptr) {
            api::XCloseDisplay(display);
        }
    }

    // Waits until the server has handled every request so far; true when none of them failed.
    bool SyncedWithoutError(int errorsBefore) const {
        api::XSync(display, False);
        return xErrors.load(std::memory_order_relaxed) == errorsBefore;
    }
};

XTestInput::XTestInput(const std::string& display) {
    auto connection = std::make_unique<Connection>();
    connection->display = api::XOpenDisplay(display.c_str());
    if (connection->display == nullptr) {
        return;
    }
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!api::XTestQueryExtension(connection->display, &eventBase, &errorBase, &major, &minor)) {
        return;
    }
    api::XSetErrorHandler(&CountXError);
    connection->screen = api::XDefaultScreen(connection->display);
    connection->root = api::XDefaultRootWindow(connection->display);
    connection_ = std::move(connection);
}

XTestInput::~XTestInput() = default;

bool XTestInput::IsOpen() const { return connection_ != nullptr; }

int XTestInput::ScreenWidth() const {
    return connection_ != nullptr ? api::XDisplayWidth(connection_->display, connection_->screen) : 0;
}

int XTestInput::ScreenHeight() const {
    return connection_ != nullptr ? api::XDisplayHeight(connection_->display, connection_->screen) : 0;
}

// --- Windows -------------------------------------------------------------------------------------

XWindowId XTestInput::FindWindow(std::string_view text) {
    if (connection_ == nullptr) {
        return 0;
    }
    Display* display = connection_->display;
    ::Window rootReturn = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (api::XQueryTree(display, connection_->root, &rootReturn, &parent, &children, &count) == 0) {
        return 0;
    }
    XWindowId found = 0;
    const int errorsBefore = xErrors.load(std::memory_order_relaxed);
    // Top-most first: a window made again over an old one of the same name is the one shown.
    for (unsigned int i = count; i-- > 0 && found == 0;) {
        XWindowAttributes attributes{};
        if (api::XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable) {
            continue;
        }
        char* name = nullptr;
        if (api::XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            if (std::string_view(name).find(text) != std::string_view::npos) {
                found = children[i];
            }
            api::XFree(name);
        }
    }
    if (children != nullptr) {
        api::XFree(children);
    }
    // A window that went away while it was looked at is not found.
    return connection_->SyncedWithoutError(errorsBefore) ? found : 0;
}

bool XTestInput::WindowRect(XWindowId window, ScreenRect& rect) {
    if (connection_ == nullptr || window == 0) {
        return false;
    }
    Display* display = connection_->display;
    const int errorsBefore = xErrors.load(std::memory_order_relaxed);
    XWindowAttributes attributes{};
    int x = 0;
    int y = 0;
    ::Window child = 0;
    if (api::XGetWindowAttributes(display, window, &attributes) == 0 ||
        !api::XTranslateCoordinates(display, window, connection_->root, 0, 0, &x, &y, &child) ||
        !connection_->SyncedWithoutError(errorsBefore)) {
        return false;
    }
    rect = ScreenRect{x, y, attributes.width, attributes.height};
    return true;
}

bool XTestInput::Focus(XWindowId window) {
    if (connection_ == nullptr) {
        return false;
    }
    const int errorsBefore = xErrors.load(std::memory_order_relaxed);
    if (window == 0) {
        api::XSetInputFocus(connection_->display, None, RevertToNone, CurrentTime);
        return connection_->SyncedWithoutError(errorsBefore);
    }
    api::XRaiseWindow(connection_->display, window);
    api::XSetInputFocus(connection_->display, window, RevertToParent, CurrentTime);
    return connection_->SyncedWithoutError(errorsBefore);
}

XWindowId XTestInput::FocusedWindow() {
    if (connection_ == nullptr) {
        return 0;
    }
    ::Window focus = 0;
    int revert = 0;
    api::XGetInputFocus(connection_->display, &focus, &revert);
    // PointerRoot (1) and None (0) name no window of a program.
    return focus > PointerRoot ? focus : 0;
}

int XTestInput::WindowProcess(XWindowId window) {
    if (connection_ == nullptr || window == 0) {
        return 0;
    }
    Display* display = connection_->display;
    const int errorsBefore = xErrors.load(std::memory_order_relaxed);
    const Atom pidAtom = api::XInternAtom(display, "_NET_WM_PID", True);
    if (pidAtom == None) {
        return 0;
    }
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    int process = 0;
    if (api::XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                                &data) == Success &&
        data != nullptr) {
        if (type == XA_CARDINAL && format == 32 && items == 1) {
            // Xlib hands 32-bit items as longs.
            process = static_cast<int>(*reinterpret_cast<const unsigned long*>(data));
        }
        api::XFree(data);
    }
    return connection_->SyncedWithoutError(errorsBefore) ? process : 0;
}

bool XTestInput::CloseWindow(XWindowId window) {
    if (connection_ == nullptr || window == 0) {
        return false;
    }
    Display* display = connection_->display;
    const int errorsBefore = xErrors.load(std::memory_order_relaxed);
    const Atom protocols = api::XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = api::XInternAtom(display, "WM_DELETE_WINDOW", False);
    Atom* taken = nullptr;
    int count = 0;
    bool takesDelete = false;
    if (api::XGetWMProtocols(display, window, &taken, &count) != 0 && taken != nullptr) {
        for (int i = 0; i < count; ++i) {
            takesDelete = takesDelete || taken[i] == deleteWindow;
        }
        api::XFree(taken);
    }
    if (!takesDelete) {
        return false;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(deleteWindow);
    event.xclient.data.l[1] = CurrentTime;
    api::XSendEvent(display, window, False, NoEventMask, &event);
    return connection_->SyncedWithoutError(errorsBefore);
}

// --- Input ---------------------------------------------------------------------------------------

void XTestInput::MoveTo(int x, int y) {
    if (connection_ != nullptr) {
        api::XTestFakeMotionEvent(connection_->display, connection_->screen, x, y, CurrentTime);
    }
}

void XTestInput::MoveBy(int dx, int dy) {
    if (connection_ != nullptr) {
        api::XTestFakeRelativeMotionEvent(connection_->display, dx, dy, CurrentTime);
    }
}

void XTestInput::Button(int button, bool down) {
    if (connection_ != nullptr && button >= 1 && button <= 5) {
        api::XTestFakeButtonEvent(connection_->display, static_cast<unsigned int>(button), down ? True : False,
                                  CurrentTime);
    }
}

bool XTestInput::Key(const char* name, bool down) {
    if (connection_ == nullptr || name == nullptr) {
        return false;
    }
    const KeySym symbol = api::XStringToKeysym(name);
    if (symbol == NoSymbol) {
        return false;
    }
    const KeyCode code = api::XKeysymToKeycode(connection_->display, symbol);
    if (code == 0) {
        return false;
    }
    api::XTestFakeKeyEvent(connection_->display, code, down ? True : False, CurrentTime);
    return true;
}

void XTestInput::Sync() {
    if (connection_ != nullptr) {
        api::XSync(connection_->display, False);
    }
}

bool XTestInput::PointerAt(int& x, int& y) {
    if (connection_ == nullptr) {
        return false;
    }
    ::Window rootReturn = 0;
    ::Window child = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned int mask = 0;
    return api::XQueryPointer(connection_->display, connection_->root, &rootReturn, &child, &x, &y, &windowX, &windowY,
                              &mask) != False;
}

// --- Pictures ------------------------------------------------------------------------------------

bool XTestInput::Capture(const ScreenRect& rect, ScreenPicture& picture) {
    if (connection_ == nullptr || rect.width <= 0 || rect.height <= 0 || rect.x < 0 || rect.y < 0 ||
        rect.x + rect.width > ScreenWidth() || rect.y + rect.height > ScreenHeight()) {
        return false;
    }
    const int errorsBefore = xErrors.load(std::memory_order_relaxed);
    XImage* image =
        api::XGetImage(connection_->display, connection_->root, rect.x, rect.y, static_cast<unsigned int>(rect.width),
                       static_cast<unsigned int>(rect.height), AllPlanes, ZPixmap);
    const bool synced = connection_->SyncedWithoutError(errorsBefore);
    if (image == nullptr) {
        return false;
    }
    // Only the layout of a 24-bit true-colour screen in 32-bit pixels is copied as it stands.
    const bool usable = synced && image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                        image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 && image->blue_mask == 0xFF &&
                        image->bytes_per_line >= rect.width * 4;
    if (usable) {
        picture.width = rect.width;
        picture.height = rect.height;
        const std::size_t row = static_cast<std::size_t>(rect.width) * 4;
        picture.bgrx.resize(row * static_cast<std::size_t>(rect.height));
        for (int y = 0; y < rect.height; ++y) {
            std::memcpy(picture.bgrx.data() + row * static_cast<std::size_t>(y),
                        image->data + static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(y),
                        row);
        }
    }
    XDestroyImage(image);
    return usable;
}

}  // namespace platform
