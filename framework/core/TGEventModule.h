#pragma once
// TGEventModule: the module that starts, stops and shuts down the event system: the event
// classes' create functions, the delete handlers, the queue, the handler lists and both timer
// managers.

#include <cstdint>

#include "framework/module/TGModule.h"

// Registers the create functions of the framework's event, handler-object and timer classes
// (type ids 257 to 268) with the type-id factory. The event module's creation calls it; tests,
// tools and fuzz targets that rebuild events call it themselves.
void RegisterEventClasses();

class TGEventModule : public TGModule {
public:
    // Argument 0: registers the event classes, enters TGEventHandlerObject's class table in the
    // class-table list, registers the two delete handlers and binds them there to event ids 1
    // and 2 (once, however often it runs), and makes the timer map. Other arguments do nothing.
    void Create(std::int32_t argument) override;
    // Sets the started bit and resets both timer managers' time to 0.
    void Start() override;
    // Drains the queue until it stays empty.
    void BeforeStop() override;
    // Clears the started bit, deletes both managers' timers, releases the retained events,
    // empties the queue and frees the handler lists.
    void Stop() override;
    // As Stop for timers, retained events, queue and handler lists, and also empties every class
    // table, frees the handler-name registry and releases the live-event and timer maps.
    void Shutdown() override;
};
