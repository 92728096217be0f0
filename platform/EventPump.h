#pragma once
// The one drain of SDL's event queue: each call takes every waiting event once and hands it to
// the registered listeners (the input devices, the window-message path), in registration order.

#include <cstddef>
#include <cstdint>
#include <vector>

union SDL_Event;

namespace platform {

// Holds SDL subsystems for its lifetime. The platform layer is the only code that starts SDL:
// whatever in it needs a subsystem keeps one of these, and SDL is shut down when the last
// holder ends.
class SdlUse {
public:
    enum Subsystem : std::uint32_t {
        kEvents = 1u << 0,
        kVideo = 1u << 1,
        kJoystick = 1u << 2,
    };

    // Starts the subsystems that are not running yet. IsReady tells whether all of them run; a
    // holder that is not ready keeps nothing.
    explicit SdlUse(std::uint32_t subsystems);
    ~SdlUse();
    SdlUse(const SdlUse&) = delete;
    SdlUse& operator=(const SdlUse&) = delete;

    bool IsReady() const { return held_ != 0; }

private:
    std::uint32_t held_ = 0;
};

// Receives the events of the pump. A listener may add or remove listeners (itself included)
// while it handles an event; a listener added then sees the next event, one removed sees no more.
class EventListener {
public:
    virtual void OnEvent(const SDL_Event& event) = 0;

protected:
    ~EventListener() = default;
};

class EventPump {
public:
    // The program's pump (main thread only).
    static EventPump& Instance();

    // Registers a listener; adding one that is registered already does nothing.
    void AddListener(EventListener* listener);
    // Unregisters a listener; an unknown or null one is ignored.
    void RemoveListener(EventListener* listener);

    // Listeners registered now.
    std::size_t GetListenerCount() const;

    // Takes every event waiting in SDL's queue (after letting SDL gather new input) and hands
    // each one to every listener. Returns the number of events taken; 0 while SDL's event
    // subsystem is not running.
    int Pump();
    // The pump of a window that is not active: sleeps until an event is waiting, then takes it
    // and every other waiting event as Pump does. Returns the number taken (at least 1); 0 at
    // once while SDL's event subsystem is not running.
    int WaitAndPump();

private:
    EventPump() = default;
    void Dispatch(const SDL_Event& event);

    std::vector<EventListener*> listeners_;
    int dispatchDepth_ = 0;
    bool hasRemovals_ = false;
};

// Puts an event at the end of SDL's queue, as input from the system would arrive (any thread).
// False when the event subsystem is not running or the queue refuses it.
bool PushEvent(const SDL_Event& event);

}  // namespace platform
