#pragma once
// ClientScreenHost: the game application as the screens and the game flows reach it: renderer,
// clocks, the pointer (scaled from window to render size), the system cursor, sound volumes and
// music, quitting, pausing, the video mode and the browser. Reads the running application
// (EngineApplication::GetActive); without one every answer is empty and every request does
// nothing. Main thread only.

#include "game/screens/ScreenHost.h"
#include "game/world/flow/FlowHost.h"

class GameApplication;
class SceneManager;

class ClientScreenHost : public ScreenHost, public FlowHost {
public:
    ClientScreenHost() = default;
    virtual ~ClientScreenHost() = default;

    // The screen manager whose camera is the menus' camera.
    void SetScreens(SceneManager* screens) { screens_ = screens; }

    // --- ScreenHost ---
    SgRenderer* GetRenderer() override;
    float GetFrameTime() override;
    float GetTime() override;
    void ResyncClock() override;
    PointerReading ReadPointer() override;
    void ShowSystemCursor(bool shown) override;
    void PlaySound(const char* name) override;
    void SetEffectsVolume(float volume) override;
    void SetVoiceVolume(float volume) override;
    void SetMusicVolume(float volume) override;
    void PlayMusic(const char* name) override;
    void Quit() override;
    void QuitForUpdate() override;
    void SetPaused(bool paused) override;
    float GetTimeScale() const override;
    void SetTimeScale(float scale) override;
    bool ResetVideoMode() override;
    bool LaunchBrowser(const char* address) override;

    // --- FlowHost ---
    void ResetClock() override;
    void RestartFrameTimer() override;
    void DrainPendingInput() override;
    double GetGameClockNow() const override;
    double GetGameClockStart() const override;
    void RestartGameClock() override;
    void SetGameClockStartBack(double seconds) override;
    void SetGameClockRate(double rate) override;
    double GetGameClockRate() const override;
    double GetCurrentTime() const override;
    float GetFrameTime() const override;
    bool IsPaused() const override;
    bool HasInputDevices() const override { return true; }
    void GetMouseMovement(float& dx, float& dy) override;
    std::int32_t GetWindowWidth() const override;
    std::int32_t GetWindowHeight() const override;
    bool IsMouseButtonDown(int button) const override;
    bool PopMouseButton(int button, bool& pressed) override;
    SgRenderer* GetRenderer() const override;
    SgCamera* GetFrontEndCamera() const override;
    void AddScreenElement(SgScreenPolygon* element) override;
    void RemoveScreenElement(SgScreenPolygon* element) override;
    void DrawScreenElements(SgCamera& camera) override;
    // The network front of the screens' online side; null without one.
    NetHandler* GetNetHandler() const override;

private:
    static GameApplication* Application();

    SceneManager* screens_ = nullptr;
};
