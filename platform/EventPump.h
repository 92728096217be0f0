#pragma once
// The one drain of the system's event queue: each call takes every waiting window and input event
// once and hands it to the registered listeners (the input devices, the window-message path), in
// registration order. The frame calls it once (TGRunFrame); a window that is not active waits in it,
// and so does the message loop between frames.

#include <cstddef>
#include <vector>

namespace platform {

// Receives the events of the pump; defined by the platform layer's event bodies.
class EventListener;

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

    // Takes every event waiting in the system's queue (after letting the system gather new input)
    // and hands each one to every listener. Returns the number of events taken; 0 while no window
    // or input device has started the event source.
    int Pump();
    // The pump of a window that is not active: sleeps until an event is waiting, then takes it
    // and every other waiting event as Pump does. Returns the number taken (at least 1); 0 at
    // once while the event source is not running.
    int WaitAndPump();
    // The pump between two frames: sleeps until an event is waiting or `seconds` (at most one
    // second) have passed (the last 0.2 ms awake, to end on time), then takes every waiting event
    // as Pump does. Returns the number taken,
    // 0 when the time passed without one. While the event source is not running it only sleeps;
    // a time of 0 or less returns at once.
    int WaitAndPump(double seconds);

private:
    EventPump() = default;
    // Hands one event to every listener; defined with the event type in the body.
    template <typename Event>
    void Dispatch(const Event& event);

    std::vector<EventListener*> listeners_;
    int dispatchDepth_ = 0;
    bool hasRemovals_ = false;
};

}  // namespace platform
