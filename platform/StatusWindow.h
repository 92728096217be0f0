#pragma once
// A small fixed-size window that shows a few lines of text, for a program whose only window
// reports progress (the updater), with an "About" entry and a screenshot of what it shows.

#include <memory>
#include <span>
#include <string>

namespace platform {

class StatusWindow {
public:
    // One line of text with its top-left corner in the client area; text past the window is cut.
    struct Line {
        std::string text;
        int x = 0;
        int y = 0;
    };
    enum class Input {
        kNone,   // nothing, or something only the window itself cares about (a repaint is due)
        kClose,  // the user closed the window
        kAbout,  // the user asked for the About box (the "About..." label, F1, Alt+'?' or Alt+'/')
    };

    // Opens a shown window titled `title` with a width x height client area. Null when no video
    // driver runs or the window cannot be made. Text needs the DejaVu Sans font of the system; without
    // it the window shows no text.
    static std::unique_ptr<StatusWindow> Open(const char* title, int width, int height);
    ~StatusWindow();
    StatusWindow(const StatusWindow&) = delete;
    StatusWindow& operator=(const StatusWindow&) = delete;

    // Draws `lines` in black on the window colour, with the "About..." label, and shows the result.
    void Paint(std::span<const Line> lines);
    // Waits at most `timeoutMs` for the next event and says what it asks for. Main thread only.
    Input WaitForInput(int timeoutMs);
    // Ends a WaitForInput of any status window early; callable from any thread.
    static void Wake();
    // Writes what the window showed at the last Paint to a PNG file.
    bool SaveScreenshot(const char* path) const;
    // What the last Paint showed: rows of width x 3 bytes (red, green, blue), top row first.
    std::span<const unsigned char> ShownPixels() const;
    // True when the font was found and text is drawn.
    bool HasFont() const;

private:
    struct State;
    explicit StatusWindow(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace platform
