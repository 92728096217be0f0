#pragma once
// The SDL side of the event pump (platform/EventPump.h): what a listener receives, and putting an
// event on SDL's queue where the system's input arrives.

union SDL_Event;

namespace platform {

// Receives the events of the pump. A listener may add or remove listeners (itself included)
// while it handles an event; a listener added then sees the next event, one removed sees no more.
class EventListener {
public:
    virtual void OnEvent(const SDL_Event& event) = 0;

protected:
    ~EventListener() = default;
};

// Puts an event at the end of SDL's queue, as input from the system would arrive (any thread).
// False when the event subsystem is not running or the queue refuses it.
bool PushEvent(const SDL_Event& event);

// Has SDL hand its requests to end (the quit event, a window's close request) to the pump as they
// arrive instead of queueing them (platform/EventPump.h). Called as the pump gets a listener or
// SDL's events start while it has one, when SDL's queue holds nothing yet: putting the filter in
// place empties it. A program that reads SDL's queue itself and has no listener keeps SDL's ways.
void KeepRequestsToEndAside();
// Forgets the close requests and SDL quit events kept aside (a quit signal stays): SDL's events
// have ended, and its queue with them.
void ForgetRequestsToEnd();

}  // namespace platform
