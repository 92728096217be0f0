/*
 * Starts SDL video, opens an OpenGL window of the given size, clears it to opaque black, shows
 * that single frame and shuts SDL down again. It returns whether the frame was presented.
 */
#include "platform/BareFrame.h"

#include <SDL_opengl.h>

#include "platform/sdl/SdlApi.h"

namespace platform {

bool PresentOneClearedFrame(int width, int height) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                          SDL_WINDOW_SHOWN | SDL_WINDOW_OPENGL);
    bool presented = false;
    if (window != nullptr) {
        SDL_GLContext context = SDL_GL_CreateContext(window);
        if (context != nullptr) {
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            SDL_GL_SwapWindow(window);
            // Waits for the queued GL work to finish before the context is deleted.
            glFinish();
            presented = true;
            SDL_GL_DeleteContext(context);
        }
        SDL_DestroyWindow(window);
    }
    // Reached on every path after a successful SDL_Init, including a failed window or context.
    SDL_Quit();
    return presented;
}

}  // namespace platform
