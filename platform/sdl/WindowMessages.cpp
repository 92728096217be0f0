/*
 * Holds the single window-message queue. Attach ties it to one window through a WindowEventSource
 * that posts into it. PeekMessage, GetMessage and WaitMessage take messages out in posting order;
 * the last two run the event pump while the queue is empty. Cursor visibility is kept as a nesting
 * show counter.
 */
#include "platform/WindowMessages.h"

#include "platform/EventPump.h"
#include "platform/sdl/EventListener.h"
#include "platform/sdl/SdlWindow.h"
#include "platform/sdl/WindowEventSource.h"

#include "platform/sdl/SdlApi.h"

namespace platform {

namespace {

int g_cursorCounter = 0;

}  // namespace

WindowMessageQueue& WindowMessageQueue::Instance() {
    static WindowMessageQueue queue;
    return queue;
}

WindowMessageQueue::WindowMessageQueue() = default;

WindowMessageQueue::~WindowMessageQueue() = default;

void WindowMessageQueue::Attach(WindowHandle window) {
    // The old source is destroyed first, so it stops listening before the new one starts. A null
    // window leaves no source at all.
    source_.reset();
    window_ = window;
    if (window != nullptr) {
        source_ = std::make_unique<WindowEventSource>(*this, window);
    }
}

void WindowMessageQueue::PostMessage(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
    queue_.push_back(WindowMessage{window_, message, wParam, lParam});
}

void WindowMessageQueue::PostQuitMessage(int exitCode) {
    PostMessage(WM_QUIT, static_cast<std::uint64_t>(static_cast<std::uint32_t>(exitCode)), 0);
}

bool WindowMessageQueue::PeekMessage(WindowMessage* message) {
    if (queue_.empty()) {
        return false;
    }
    *message = queue_.front();
    queue_.pop_front();
    return true;
}

bool WindowMessageQueue::GetMessage(WindowMessage* message) {
    while (queue_.empty()) {
        // A pump pass that returns 0 ends the wait with no message.
        if (EventPump::Instance().WaitAndPump() == 0) {
            return false;
        }
    }
    *message = queue_.front();
    queue_.pop_front();
    // WM_QUIT is removed and copied out, but the call returns false.
    return message->message != WM_QUIT;
}

bool WindowMessageQueue::WaitMessage(double seconds) {
    if (queue_.empty()) {
        EventPump::Instance().WaitAndPump(seconds);
    }
    return !queue_.empty();
}

bool PushTextInput(const char* utf8) {
    if (utf8 == nullptr) {
        return false;
    }
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // Text longer than the event's buffer is cut to fit it.
    SDL_strlcpy(event.text.text, utf8, sizeof(event.text.text));
    return PushEvent(event);
}

bool PushWindowClose(WindowHandle window) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = GetSdlWindowId(window);
    return PushEvent(event);
}

int ShowCursor(bool show) {
    // Calls nest: two hides and then one show leave -1, so the cursor stays hidden.
    g_cursorCounter += show ? 1 : -1;
    // Without video initialized, only the counter changes.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        SDL_ShowCursor(g_cursorCounter >= 0 ? SDL_ENABLE : SDL_DISABLE);
    }
    return g_cursorCounter;
}

bool IsCursorShown() { return g_cursorCounter >= 0; }

}  // namespace platform
