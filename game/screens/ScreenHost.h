#pragma once
// ScreenHost: what the screens need of the application they run in: its renderer and clock, the
// pointer as the window reports it, the system cursor, sound volumes, quitting, pausing, the video
// mode and the web browser. The client implements it over the game application
// (GameApplicationScreenHost); tests implement it to drive and watch the screens.
// Main thread only.

#include <cstdint>

class SgRenderer;

// The pointer as one frame saw it: the position in render-target pixels, whether each button
// (0 primary, 1 secondary) is down now, and how many times each was released during the frame.
struct PointerReading {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool down[2] = {false, false};
    std::int32_t releases[2] = {0, 0};
};

class ScreenHost {
public:
    // --- Drawing and time ---
    // The application's renderer; null before it exists.
    virtual SgRenderer* GetRenderer() = 0;
    // The last frame's length and the application time, in seconds.
    virtual float GetFrameTime() = 0;
    virtual float GetTime() = 0;
    // Re-reads the clock, so that time spent in a long step is not the next frame's time.
    virtual void ResyncClock() = 0;

    // --- Input ---
    // Takes this frame's pointer reading (button transitions are consumed).
    virtual PointerReading ReadPointer() = 0;
    // Shows or hides the system's own cursor.
    virtual void ShowSystemCursor(bool shown) = 0;

    // --- Sound ---
    // Plays a named sound of the sound manager (the interface sounds).
    virtual void PlaySound(const char* name) = 0;
    // Volumes 0 to 1 of the effects, the voices and the music.
    virtual void SetEffectsVolume(float volume) = 0;
    virtual void SetVoiceVolume(float volume) = 0;
    virtual void SetMusicVolume(float volume) = 0;
    // Starts a music track by name, looping.
    virtual void PlayMusic(const char* name) = 0;

    // --- The application ---
    // Ends the program (exit code 0).
    virtual void Quit() = 0;
    // Ends the program and starts the updater.
    virtual void QuitForUpdate() = 0;
    // Nested pause of the game time.
    virtual void SetPaused(bool paused) = 0;
    // Whether the game time stands still, and the factor the game time runs at (the developer
    // keys' pause and time scale). A host without a game clock is never paused and runs at 1.
    virtual bool IsPaused() const { return false; }
    virtual float GetTimeScale() const { return 1.0f; }
    virtual void SetTimeScale(float) {}
    // Applies the video mode of the settings; false when the renderer could not be remade.
    virtual bool ResetVideoMode() = 0;
    // Opens a web address in the desktop's browser; false when refused or not started.
    virtual bool LaunchBrowser(const char* address) = 0;

protected:
    ~ScreenHost() = default;
};
