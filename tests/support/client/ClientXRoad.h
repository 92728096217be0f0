#pragma once
// ClientXRoad: the client program run as a player runs it, and played through the real X server.
// Xvfb on a free display (a 1280 x 1024 desktop), the sample installation generated into a folder
// of its own with the `halvorn` program copied in, the program started there as a child process
// (as the README's run command starts it), its window found by the "Halvorn" in its title and
// given the keyboard focus (there is no window manager to do it), and then driven only with real
// X events through the XTest extension: pointer motions, button presses and keys. What the window
// shows is read back from the screen; the program's trace "app.log" is read as it grows. Every
// wait is bounded.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Process.h"
#include "platform/XTestInput.h"
#include "tests/support/TempDir.h"

namespace halvorn::test {

class XvfbDisplay;

class ClientXRoad {
public:
    // `program`: the path of the client program this build made.
    explicit ClientXRoad(std::string program);
    // Ends the program if it still runs, then the display.
    ~ClientXRoad();
    ClientXRoad(const ClientXRoad&) = delete;
    ClientXRoad& operator=(const ClientXRoad&) = delete;

    // Runs the sample generators into the folder and copies the program in; `installOptions` go to
    // the installation's generator after the folder ("--server-key", FILE pins a game server). An
    // empty answer on success, else what failed.
    std::string Install(const std::vector<std::string>& installOptions = {});
    const std::filesystem::path& Folder() const { return install_.Path(); }
    // Sets the text of an element of the installation's "data/globals.xml" (before Start: the
    // program reads it as it starts); false when the file has no such element.
    bool SetGlobal(const std::string& element, const std::string& value);
    // Starts the display and the program, waits for its window (at most `seconds`) and gives it
    // the focus. An empty answer on success, else what failed.
    std::string Start(double seconds = 30.0);

    // --- Waiting ---
    // Checks `condition` every few milliseconds until it holds (true) or `seconds` have passed or
    // the program has ended (false).
    bool WaitUntil(const std::function<bool()>& condition, double seconds);
    // Waits without checking anything (a fade's length, a mouse's pace).
    static void Pause(double seconds);

    // --- The trace ---
    // "app.log" as far as it is written.
    std::string Trace() const;
    // The trace's length now: lines written later lie after it.
    std::size_t TraceMark() const { return Trace().size(); }
    // The first line of the trace after `from` that holds `text` (without its line end); empty
    // when there is none.
    std::string TraceLine(std::string_view text, std::size_t from = 0) const;
    // Waits until such a line is written; the line, or empty after `seconds`.
    std::string WaitForTraceLine(std::string_view text, std::size_t from, double seconds);

    // --- The window ---
    // Where the window lies on the screen, read again (the program may have made it anew).
    platform::ScreenRect Window();
    // The window's pixels as they are shown now; false when they cannot be read.
    bool Capture(platform::ScreenPicture& picture);
    // Writes <build>/screenshots/xroad-<name>.png; false when it cannot.
    static bool Save(const std::string& name, const platform::ScreenPicture& picture);
    // Captures and saves; the picture is kept in `picture` when given.
    bool Shoot(const std::string& name, platform::ScreenPicture* picture = nullptr);

    // --- Input, at points of the window ---
    // The pointer moves from where it is to the point in small steps, as a hand moves a mouse.
    void Glide(int x, int y);
    // Glides to the point and clicks the button there (1 left, 3 right).
    void Click(int x, int y, int button = 1);
    // One motion of the mouse by (dx, dy) pixels.
    void MoveBy(int dx, int dy);
    void Button(int button, bool down);
    // A key pressed and let go, by its X name ("q", "Escape"); false when the keyboard has none.
    bool Key(const char* name);
    platform::XTestInput& Input() { return *input_; }

    // --- The end ---
    bool IsRunning();
    // Waits for the program to end: its exit code, or -1 when it still runs after `seconds`.
    int WaitForExit(double seconds);

private:
    std::string program_;
    TempDir install_;
    std::unique_ptr<XvfbDisplay> display_;
    std::unique_ptr<platform::XTestInput> input_;
    platform::ProcessId process_ = 0;
    bool ended_ = false;
    int exitCode_ = -1;
    platform::XWindowId window_ = 0;
    platform::ScreenRect rect_;
};

}  // namespace halvorn::test
