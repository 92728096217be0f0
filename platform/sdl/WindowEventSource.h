#pragma once
// Turns SDL's window, keyboard, text and mouse events of one window into the messages of the
// window-message queue (platform/WindowMessages.h), as the event pump hands them out. Events of no
// window (drivers without a display send keys that way) belong to the attached window.

#include <cstdint>

#include "platform/WindowMessages.h"
#include "platform/sdl/EventListener.h"

namespace platform {

class WindowEventSource final : public EventListener {
public:
    // Posts to `queue` the messages of `window`'s events from now on, until it ends.
    WindowEventSource(WindowMessageQueue& queue, WindowHandle window);
    ~WindowEventSource();
    WindowEventSource(const WindowEventSource&) = delete;
    WindowEventSource& operator=(const WindowEventSource&) = delete;

    void OnEvent(const SDL_Event& event) override;

    // The virtual-key code of an SDL key code; 0 for keys without one.
    static std::uint32_t VirtualKeyFromSdlKey(std::int32_t sdlKey);

private:
    WindowMessageQueue& queue_;
    std::uint32_t windowId_ = 0;
};

}  // namespace platform
