#pragma once
// The smallest program that shows something: a window with an OpenGL context, one cleared
// frame presented, everything closed again. The start-up benchmark's baseline.

namespace platform {

// Opens a width x height OpenGL window, clears it black, presents it and closes. True when the
// frame was presented.
bool PresentOneClearedFrame(int width, int height);

}  // namespace platform
