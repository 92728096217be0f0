/*
 * Shows a message through an installed handler when one is set. Otherwise it tries SDL's simple
 * message box when a display seems present, and as a last resort writes "caption: text" to stderr.
 */
#include "platform/MessageBox.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "platform/sdl/SdlApi.h"

namespace platform {

namespace {

MessageBoxHandler& InstalledMessageBoxHandler() {
    static MessageBoxHandler handler;
    return handler;
}

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

}  // namespace

bool HasMessageBoxDisplay() {
    if (const char* driver = std::getenv("SDL_VIDEODRIVER")) {
        const std::string_view name(driver);
        // These video drivers have no screen to show a box on.
        if (name == "offscreen" || name == "dummy") {
            return false;
        }
    }
    return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

void WriteMessageBoxText(std::FILE* out, std::string_view text, std::string_view caption) {
    // The precision form prints views that need not end in a null character. Caption "Error" with
    // text "Disk full" gives "Error: Disk full".
    std::fprintf(out, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(), static_cast<int>(text.size()),
                 text.data());
    std::fflush(out);
}

void ShowMessageBox(std::string_view text, std::string_view caption) {
    if (const MessageBoxHandler& handler = InstalledMessageBoxHandler()) {
        handler(text, caption);
        return;
    }
    if (HasMessageBoxDisplay()) {
        const std::string title(caption);
        const std::string message(text);
        // A nonzero result falls through to stderr, so the message is not lost.
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), message.c_str(), nullptr) == 0) {
            return;
        }
    }
    WriteMessageBoxText(stderr, text, caption);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    // Returns the previous handler. An empty handler brings back the default behaviour.
    return std::exchange(InstalledMessageBoxHandler(), std::move(handler));
}

}  // namespace platform
