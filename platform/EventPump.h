#pragma once
// The one drain of the system's event queue: each call takes the waiting window and input events
// once and hands them to the registered listeners (the input devices, the window-message path), in
// registration order. The frame calls it once (TGRunFrame); a window that is not active waits in it,
// and so does the message loop between frames.
//
// One call is a bounded step: it takes at most what waited when it began (and no more than a few
// thousand events), so a flood of input from another program cannot keep it from returning to the
// frame. Requests to end never wait in the system's queue, where a flood could crowd them out: a
// window's close request and the system's quit event are kept aside as they arrive, and a quit
// signal (platform/QuitSignal.h) is noted by its handler; each step hands them out (a close
// request, then one quit event) after its other events. A wait for input waits in short slices and
// ends early for them.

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

    // Takes the events waiting in the system's queue (after letting the system gather new input;
    // at most kStepEvents of them) and hands each one to every listener, then the requests to end.
    // Returns the number of events handed out; 0 while no window or input device has started the
    // event source and no request to end waits.
    int Pump();
    // The most events one step takes from the system's queue.
    static constexpr int kStepEvents = 4096;
    // The pump of a window that is not active: sleeps until an event or a request to end is
    // waiting, then takes it and the other waiting events as Pump does. Returns the number taken (at least 1); 0 at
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
    // Hands out the requests to end kept aside; returns how many.
    int HandOutRequestsToEnd();

    std::vector<EventListener*> listeners_;
    int dispatchDepth_ = 0;
    bool hasRemovals_ = false;
};

}  // namespace platform
