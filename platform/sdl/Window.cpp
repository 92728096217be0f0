#include "platform/Window.h"

#include <algorithm>
#include <vector>

#include "platform/EventPump.h"
#include "platform/sdl/EventListener.h"
#include "platform/sdl/SdlApi.h"
#include "platform/sdl/SdlUse.h"
#include "platform/sdl/SdlWindow.h"
#include "platform/sdl/XWindowInput.h"

namespace platform {

class Window;

namespace {

void Register(Window* window);
void Unregister(Window* window);

}  // namespace

// A top-level SDL window that keeps its focus state from the window events of the pump. SDL's
// own flag is only the starting value: drivers without a display never set it, and the input
// devices learn of focus changes from the same events, so both agree at every point of a frame.
class Window final : public EventListener {
public:
    Window(const char* title, int width, int height, bool openGL, bool shown) : sdl_(SdlUse::kEvents | SdlUse::kVideo) {
        if (!sdl_.IsReady()) {
            return;
        }
        if (openGL) {
            // The pixel format is chosen with the window, so the context's needs are stated first.
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
            SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
            SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        }
        window_ =
            SDL_CreateWindow(title != nullptr ? title : "", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                             height, (shown ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN) | (openGL ? SDL_WINDOW_OPENGL : 0));
        if (window_ == nullptr) {
            return;
        }
        BoundWindowInput(window_);
        width_ = width;
        height_ = height;
        id_ = SDL_GetWindowID(window_);
        hasFocus_ = (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
        EventPump::Instance().AddListener(this);
        Register(this);
    }
    ~Window() {
        if (window_ != nullptr) {
            Unregister(this);
            EventPump::Instance().RemoveListener(this);
            SDL_DestroyWindow(window_);
        }
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void OnEvent(const SDL_Event& event) override {
        if (event.type != SDL_WINDOWEVENT || event.window.windowID != id_) {
            return;
        }
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            hasFocus_ = true;
        } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            hasFocus_ = false;
        } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            KeepSize(event.window.data1, event.window.data2);
        }
    }

    // The program's own change of the client size (the device's back buffer): kept from now on.
    void Resize(int width, int height) {
        width_ = width;
        height_ = height;
        SDL_SetWindowSize(window_, width, height);
    }

    bool IsOpen() const { return window_ != nullptr; }
    SDL_Window* Sdl() const { return window_; }
    std::uint32_t Id() const { return id_; }
    bool HasFocus() const { return hasFocus_; }

private:
    // The window cannot be resized by hand: its frame offers no sizing, and where nothing keeps
    // to that (no window manager) a size the program did not choose is put back, since the
    // device draws a picture of the chosen size. Full screen takes the display's size.
    void KeepSize(int width, int height) {
        if ((width != width_ || height != height_) && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) == 0) {
            SDL_SetWindowSize(window_, width_, height_);
        }
    }

    SdlUse sdl_;  // outlives the SDL window, which is destroyed first
    SDL_Window* window_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::uint32_t id_ = 0;
    bool hasFocus_ = false;
};

namespace {

struct PendingWarp {
    std::uint32_t windowId = 0;
    int x = 0;
    int y = 0;
    bool motionSeen = false;  // a motion event came after the warp (its echo or the mouse's)
};

// Main thread only, as every window call.
PendingWarp g_pendingWarp;
std::vector<Window*> g_openWindows;

void Register(Window* window) { g_openWindows.push_back(window); }

void Unregister(Window* window) { std::erase(g_openWindows, window); }

}  // namespace

bool WindowHasFocus(WindowHandle window) { return window != nullptr && window->HasFocus(); }

void WindowDeleter::operator()(Window* window) const { delete window; }

UniqueWindow CreateWindow(const char* title, int width, int height, bool openGL, bool shown) {
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    UniqueWindow window(new Window(title, width, height, openGL, shown));
    if (!window->IsOpen()) {
        return nullptr;
    }
    return window;
}

SDL_Window* GetSdlWindow(WindowHandle window) { return window != nullptr ? window->Sdl() : nullptr; }

bool GetClientSize(WindowHandle window, int* width, int* height) {
    if (window == nullptr) {
        return false;
    }
    SDL_GetWindowSize(window->Sdl(), width, height);
    return true;
}

void WarpCursor(WindowHandle window, int x, int y) {
    if (window == nullptr) {
        return;
    }
    g_pendingWarp = PendingWarp{window->Id(), x, y};
    SDL_WarpMouseInWindow(window->Sdl(), x, y);
}

bool GetCursorPosition(WindowHandle window, int* x, int* y) {
    if (window == nullptr) {
        return false;
    }
    int cursorX = 0;
    int cursorY = 0;
    SDL_GetMouseState(&cursorX, &cursorY);
    // SDL's position is in the window under the cursor (or, with none, the last one it was in).
    SDL_Window* under = SDL_GetMouseFocus();
    if (under != nullptr && under != window->Sdl()) {
        int underX = 0;
        int underY = 0;
        int ownX = 0;
        int ownY = 0;
        SDL_GetWindowPosition(under, &underX, &underY);
        SDL_GetWindowPosition(window->Sdl(), &ownX, &ownY);
        cursorX += underX - ownX;
        cursorY += underY - ownY;
    }
    *x = cursorX;
    *y = cursorY;
    return true;
}

void SetSdlWindowSize(SDL_Window* window, int width, int height) {
    const auto found = std::find_if(g_openWindows.begin(), g_openWindows.end(),
                                    [window](const Window* open) { return open->Sdl() == window; });
    if (found != g_openWindows.end()) {
        (*found)->Resize(width, height);
    } else if (window != nullptr) {
        SDL_SetWindowSize(window, width, height);
    }
}

bool ResizeWindowFromOutside(WindowHandle window, int width, int height) {
    if (window == nullptr) {
        return false;
    }
    SDL_SetWindowSize(window->Sdl(), width, height);
    return true;
}

std::uint32_t GetSdlWindowId(WindowHandle window) { return window != nullptr ? window->Id() : 0; }

bool SdlWindowHasFocus(std::uint32_t sdlWindowId) {
    const auto found = std::find_if(g_openWindows.begin(), g_openWindows.end(),
                                    [sdlWindowId](const Window* window) { return window->Id() == sdlWindowId; });
    return found != g_openWindows.end() && (*found)->HasFocus();
}

WarpMotion ClassifyWarpMotion(std::uint32_t sdlWindowId, int x, int y) {
    if (g_pendingWarp.windowId == 0 || (sdlWindowId != 0 && sdlWindowId != g_pendingWarp.windowId)) {
        return WarpMotion::kNone;
    }
    const bool first = !g_pendingWarp.motionSeen;
    g_pendingWarp.motionSeen = true;
    if (g_pendingWarp.x == x && g_pendingWarp.y == y) {
        g_pendingWarp = PendingWarp{};
        return WarpMotion::kEcho;
    }
    return first ? WarpMotion::kFirstAfterWarp : WarpMotion::kNone;
}

}  // namespace platform
