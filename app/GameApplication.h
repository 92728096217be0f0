#pragma once
// GameApplication: the game's application: start-up and shut-down of the modules, the renderer
// from the game settings, the scaled and pausable game time, pause and mute while the window is not
// active, the cursor kept in the middle of the window, and the hand-over to the updater. It reaches
// the game built on it through GameApplicationHooks.

#include <cstdint>
#include <memory>

#include "app/EngineApplication.h"
#include "app/GameApplicationHooks.h"
#include "engine/core/object/SgPointer.h"

class SgAlphaAccumulator;
class TGApplication;

class GameApplication : public EngineApplication {
public:
    // The title, the size of the settings' UIWidth and UIHeight, windowed; the JPEG reader joins
    // the current image loader's readers. `hooks` (not owned) must outlive the application;
    // without them no game is attached and every hook does nothing.
    GameApplication(int width, int height, GameApplicationHooks* hooks = nullptr);
    ~GameApplication() override;

    // Stores the start-updater flag and ends the loop; the updater starts after shut-down.
    void QuitForUpdate(bool startUpdater);
    // Recreates the renderer when the wanted mode differs from the current one (or none exists).
    bool ResetVideoMode(bool useDefaults);
    // Keeps the scale only when 0.001 <= scale < 1000.
    void SetTimeScale(float scale);
    // Nested pause: each true adds one, each false takes one (never below 0); the paused interval
    // does not enter the accumulated time.
    void SetPaused(bool paused);
    bool IsPaused() const { return pauseCount_ > 0; }
    std::int32_t GetPauseCount() const { return pauseCount_; }
    bool IsActive() const { return active_; }
    bool WillStartUpdater() const { return startUpdater_; }

    // --- The game clock (mission time = now minus start; runs at the rate, stops while paused) ---
    double GetGameClockNow() const { return gameClock_; }
    double GetGameClockStart() const { return gameClockStart_; }
    // The start becomes the current time.
    void RestartGameClock() { gameClockStart_ = gameClock_; }
    // Moves the start back by `seconds` (the mission time grows by them).
    void SetGameClockStartBack(double seconds);
    // The rate, held to [0.5, 1.5]; not-a-number leaves it.
    void SetGameClockRate(double rate);
    double GetGameClockRate() const { return gameClockRate_; }
    // Game, real and clock times back to 0, scale offset cleared.
    void ResetClock();
    // Re-reads the engine clock, so the time since the last frame is not frame time.
    void ResyncClock();
    void RestartFrameTimer() { ResyncClock(); }
    // Drops the key, character and mouse messages not yet handled and the mouse-button queues.
    void DrainPendingInput();

    // --- Per-frame clock values ---
    float GetGameTime() const { return gameTime_; }
    float GetGameFrameDelta() const { return gameFrameDelta_; }
    float GetRealTime() const { return realTime_; }
    float GetRealFrameDelta() const { return realFrameDelta_; }
    float GetTimeScale() const { return timeScale_; }

    // --- Operations the game replaces ---
    bool Initialize() override;
    void Terminate() override;
    std::uint32_t GetIconId() const override { return 107; }
    bool OnSysChar(std::uint32_t, std::uint32_t) override { return true; }
    bool OnSysKeyDown(std::int32_t, std::uint32_t) override { return true; }
    bool OnSysKeyUp(std::int32_t, std::uint32_t) override { return true; }
    bool OnChar(std::uint32_t character, std::uint32_t flags) override;
    // While active the engine's turn (it sleeps between frames until the next one is due or a
    // message arrives); while inactive it waits for the next message and runs no frame.
    bool PumpMessage(int& exitCode) override;
    bool OnWindowMessage(const platform::WindowMessage& message) override;
    void OnIdle() override;
    bool CreateCamera() override { return true; }
    // The mode a renderer is made in: windowed (depth 0) at the settings' UIWidth and UIHeight;
    // with "Fullscreen" full screen at that size and 32 bits (with `useDefaults` false at the
    // "Video" section's FlightWidth, FlightHeight and ColorDepth), turned into a mode the display
    // lists: the wanted size at the other depth (16 and 32), else the nearest listed size.
    struct VideoMode {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint32_t depth = 0;
    };
    VideoMode ChooseVideoMode(bool useDefaults) const;
    // The renderer in the chosen mode; false (traced) when none can be made.
    bool CreateRendererFor(bool useDefaults);
    void ReleaseRenderer();
    void UpdateGameTime();
    void RecentreCursor();

    // The accumulator handed to every renderer the application creates: blended geometry (effects,
    // particles, see-through parts) is drawn after the opaque, far to near. Null before the first.
    SgAlphaAccumulator* GetAccumulator() const { return accumulator_.Get(); }

    std::uint32_t GetVideoWidth() const { return videoWidth_; }
    std::uint32_t GetVideoHeight() const { return videoHeight_; }
    std::uint32_t GetVideoDepth() const { return videoDepth_; }

private:
    void SetActive(bool active);
    void LoadArgumentFile();
    void TraceUnusedOptions();

    GameApplicationHooks& hooks_;
    std::unique_ptr<TGApplication> platformApplication_;
    bool active_ = true;
    bool startUpdater_ = false;
    std::int32_t pauseCount_ = 0;
    float frameDelta_ = 0.0f;
    float currentTimeF_ = 0.0f;
    float realTime_ = 0.0f;
    float realFrameDelta_ = 0.0f;
    float gameFrameDelta_ = 0.0f;
    float gameTime_ = 0.0f;
    float timeScale_ = 1.0f;
    float scaleOffset_ = 0.0f;
    double savedAccumulatedTime_ = 0.0;
    double gameClock_ = 0.0;
    double gameClockStart_ = 0.0;
    double gameClockRate_ = 1.0;
    double accumulatedBase_ = 0.0;  // accumulated time at the last ResetClock
    std::uint32_t videoWidth_ = 0;
    std::uint32_t videoHeight_ = 0;
    std::uint32_t videoDepth_ = 0;
    SgPointer<SgAlphaAccumulator> accumulator_;
};
