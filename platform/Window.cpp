#include "platform/Window.h"

namespace platform {

bool WindowHasFocus(WindowHandle window) {
    // Until the window layer exists no handle can name a real window, so nothing has the focus;
    // a null handle (no main window yet) never has it either way.
    static_cast<void>(window);
    return false;
}

}  // namespace platform
