#pragma once
// ClientRoad: the client run as the `halvorn` program runs it (RunClient, in the test process)
// from a generated sample installation, with a script of steps checked after every frame. A step
// waits until its condition holds, then acts once (at most one step a frame, so every action is
// seen by a frame of its own); the actions inject mouse and keyboard events through the platform
// pump, take pictures or close the window. The clock is either stepped (a fixed step a frame, no
// real waiting) or the real one, on which the game's frame limiter (60 a second) sets the pace. The client's trace lines and
// the sequence of top screens are recorded for the checks after the run.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/SurfacePicture.h"
#include "tests/support/TempDir.h"

class GameApplication;
class GameScene;
class FrontEndModule;
class MissionFlow;
class SceneManager;
class UIControl;

namespace platform::sound {
class FakeSoundLibrary;
}

namespace halvorn::test {

enum class RoadClock {
    // The performance counter moves exactly one frame's time after each frame.
    kStepped,
    // The system clock, frames paced by the game's own frame limiter.
    kReal,
};

struct ClientRoadOptions {
    int width = 640;
    int height = 480;
    // The generated game content (types, models, missions) besides the menus.
    bool gameContent = true;
    RoadClock clock = RoadClock::kStepped;
    // The stepped clock's rate.
    int framesPerSecond = 30;
    // False: the recording device stands in for GL (nothing is drawn; no pictures).
    bool glDevice = true;
    // Frames after which a script that still waits gives up and closes the window.
    int maxFrames = 6000;
    // Real seconds a step may wait for its condition before the road gives up (Allow gives one
    // step more). A slow machine makes frames slower, not conditions rarer: a step that has not
    // come in this time is not coming.
    double stepSeconds = 30.0;
    // What else to say when a step gives up (e.g. the last thing the game server sent).
    std::function<std::string()> describe;
    // The folder of the sample generators (installgen, gamegen, frontendgen); empty: the ones
    // of this build, named when the road was compiled.
    std::filesystem::path generators;
};

// One step of a script: waits until `ready` answers true, then acts once.
struct RoadStep {
    std::string what;
    std::function<bool()> ready;
    std::function<void(GameApplication&)> act;
    // Real seconds it may wait (0: the road's stepSeconds).
    double seconds = 0.0;
};

// Something the road looks out for in every frame, whatever step it is at: acts the first time its
// condition holds. For screens that come and go by themselves (a loading screen, a wait that
// ends when the server's timer fires), so that the road never has to be there in time.
struct RoadWatch {
    std::string what;
    std::function<bool()> ready;
    std::function<void(GameApplication&)> act;
    bool seen = false;
};

class ClientRoad {
public:
    // Registers the client's classes and quiets message boxes and the priority request; the
    // installation folder is made by Install.
    explicit ClientRoad(ClientRoadOptions options = {});
    ~ClientRoad();
    ClientRoad(const ClientRoad&) = delete;
    ClientRoad& operator=(const ClientRoad&) = delete;

    // Runs the sample generators into the folder and sets the window size in "data/globals.xml".
    // An empty answer on success, else what failed.
    std::string Install();
    const std::filesystem::path& Folder() const { return install_.Path(); }
    // Replaces the text of element `element` in "data/globals.xml"; false when it is missing.
    bool SetGlobal(const std::string& element, const std::string& value);
    // Points the installation at a game server: its address ("host:port") and public key (hex) in
    // "data/globals.xml", the key's element added where the file has none; false when it cannot.
    bool UseServer(const std::string& address, const std::string& publicKey);

    // --- The script ---
    void Then(std::string what, std::function<bool()> ready, std::function<void(GameApplication&)> act);
    // A step that only waits.
    void WaitFor(std::string what, std::function<bool()> ready);
    // The pointer moves to a window point, the left button goes down, then up; the step ends with
    // the frame that handled the click.
    void ClickAt(const std::string& what, std::function<bool()> ready, std::function<std::pair<int, int>()> where);
    // A click on the centre of a control of the layout (null: the step fails).
    void ClickControl(const std::string& what, std::function<bool()> ready, std::function<const UIControl*()> control);
    // A key pressed and released (a key code of platform/dinput/ScanCodes.h).
    void PressKey(const std::string& what, std::function<bool()> ready, std::uint8_t keyCode);
    // A picture of the window as the current frame draws it, kept under `name`.
    void Shoot(const std::string& what, std::function<bool()> ready, const std::string& name);
    // The window's close button.
    void CloseWindow(const std::string& what, std::function<bool()> ready);
    // The next step added may wait `seconds` of real time (for a step that waits for the game's
    // own clock, e.g. the end of a ride of a minute).
    void Allow(double seconds) { allowNext_ = seconds; }
    // A watch (above); Seen answers whether it has acted.
    void Watch(std::string what, std::function<bool()> ready, std::function<void(GameApplication&)> act);
    // A watch that keeps a picture of the frame under `name`.
    void WatchAndShoot(const std::string& what, std::function<bool()> ready, const std::string& name);
    bool Seen(const std::string& what) const;
    // Runs after every frame, before the script (for watching the mission).
    std::function<void(GameApplication&)> everyFrame;

    // Runs the client with the script and answers its exit code. The pictures are written to
    // <build>/screenshots when it ends.
    int Run(const char* commandLine = "");

    // --- After the run ---
    // Empty when every step ran, else the step that waited too long (with the top screen, how
    // long it waited and what the options' describe adds).
    const std::string& FailedAt() const { return failedAt_; }
    bool AllStepsRan() const { return next_ == steps_.size(); }
    int Frames() const { return frames_; }
    // The top screen's index every time it changed (0: none), from the first frame on.
    const std::vector<std::int32_t>& ScreensSeen() const { return screensSeen_; }
    // Every line the client traced during the run.
    const std::vector<std::string>& TraceLines() const { return trace_; }
    // Trace lines that report an error or a failure.
    std::vector<std::string> ErrorLines() const;
    const std::vector<std::pair<std::string, SurfacePicture>>& Pictures() const { return pictures_; }
    // The picture kept under `name` (null when none).
    const SurfacePicture* Picture(const std::string& name) const;

    // --- For the steps ---
    // A window point from layout pixels (the layout's 640-pixel width scaled to the window).
    std::pair<int, int> ToWindow(double layoutX, double layoutY) const;
    std::pair<int, int> CentreOf(const UIControl& control) const;
    // Draws the current frame again without showing it and reads it back (false on the
    // recording device).
    bool Draw(GameApplication& application, SurfacePicture& picture) const;
    // Empties what the recording sound library and device have noted so far (their notes grow
    // with every frame of a long run; memory checks read the program's own allocations).
    void ForgetRecordings();
    // Keeps a picture to be written under `name` at the end of the run.
    void Keep(const std::string& name, const SurfacePicture& picture);
    const ClientRoadOptions& Options() const { return options_; }

private:
    class Hooks;
    friend class Hooks;
    void AfterFrame(GameApplication& application);
    int RunInFolder(const char* commandLine);

    ClientRoadOptions options_;
    TempDir install_;
    std::vector<RoadStep> steps_;
    std::vector<RoadWatch> watches_;
    std::size_t next_ = 0;
    double allowNext_ = 0.0;
    // When the current step began to wait (the steady clock, in seconds).
    double stepSince_ = -1.0;
    int frames_ = 0;
    std::string failedAt_;
    bool closing_ = false;
    bool acting_ = false;
    std::vector<std::int32_t> screensSeen_;
    std::vector<std::string> trace_;
    std::string partialLine_;
    std::vector<std::pair<std::string, SurfacePicture>> pictures_;
    struct Saved;
    std::unique_ptr<Saved> saved_;
    struct SteppedCounter;
    std::unique_ptr<SteppedCounter> counter_;
    std::unique_ptr<platform::sound::FakeSoundLibrary> sound_;
};

// --- What the steps look at ---
FrontEndModule& RoadFrontEnd();
SceneManager& RoadScreens();
// The top shown screen (null when none).
GameScene* RoadTop();
// The screen is on top, no fade runs and it is not busy.
bool RoadSettled(std::int32_t index);
// The current flow when it is a mission (null otherwise).
MissionFlow* RoadMission();
// Narrow text of a 16-bit string ('?' for what is not ASCII).
std::string RoadNarrow(const std::u16string& text);

}  // namespace halvorn::test
