#pragma once
// TGRunFrame: one frame of the program's main loop, in the order the subsystems rely on.

// Main thread only. In order: the platform's event pump hands every waiting window and input
// event to its listeners (the input layer buffers them); every started and enabled module takes
// its per-frame step (TGModule::IdleAll, head to tail, so the input module posts its events
// before later modules run); the event manager then drains its queue, delivering what the
// modules and other threads posted, and what those handlers post, within the same frame.
// Returns the drain's result: true when every delivery succeeded.
bool TGRunFrame();
