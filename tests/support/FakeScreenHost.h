#pragma once
// A screen host for tests: a stepped clock, a pointer the test moves and presses, and a record of
// the sounds, volumes, music and application requests the screens made.

#include <string>
#include <vector>

#include "game/screens/ScreenHost.h"

namespace halvorn::test {

class FakeScreenHost : public ScreenHost {
public:
    // --- What the test sets ---
    SgRenderer* renderer = nullptr;
    float frameTime = 0.1f;
    float time = 0.0f;
    PointerReading pointer;

    // Moves the pointer; presses or releases a button (a release counts for the frame).
    void MoveTo(int x, int y) {
        pointer.x = x;
        pointer.y = y;
    }
    void Press(int button) { pointer.down[button] = true; }
    void Release(int button) {
        pointer.down[button] = false;
        ++pointer.releases[button];
    }
    // Down and up again before the next frame.
    void Click(int button) { Release(button); }

    // --- What the screens did ---
    std::vector<std::string> sounds;
    std::vector<std::string> music;
    float effectsVolume = -1.0f;
    float voiceVolume = -1.0f;
    float musicVolume = -1.0f;
    int quits = 0;
    int updateQuits = 0;
    int pauses = 0;
    float timeScale = 1.0f;
    int resyncs = 0;
    int videoResets = 0;
    bool systemCursor = false;
    std::vector<std::string> browsed;

    SgRenderer* GetRenderer() override { return renderer; }
    float GetFrameTime() override { return frameTime; }
    float GetTime() override { return time; }
    void ResyncClock() override { ++resyncs; }
    PointerReading ReadPointer() override {
        const PointerReading reading = pointer;
        pointer.releases[0] = 0;
        pointer.releases[1] = 0;
        return reading;
    }
    void ShowSystemCursor(bool shown) override { systemCursor = shown; }
    void PlaySound(const char* name) override { sounds.emplace_back(name != nullptr ? name : ""); }
    void SetEffectsVolume(float volume) override { effectsVolume = volume; }
    void SetVoiceVolume(float volume) override { voiceVolume = volume; }
    void SetMusicVolume(float volume) override { musicVolume = volume; }
    void PlayMusic(const char* name) override { music.emplace_back(name != nullptr ? name : ""); }
    void Quit() override { ++quits; }
    void QuitForUpdate() override { ++updateQuits; }
    void SetPaused(bool paused) override { pauses += paused ? 1 : -1; }
    bool IsPaused() const override { return pauses > 0; }
    float GetTimeScale() const override { return timeScale; }
    void SetTimeScale(float scale) override { timeScale = scale; }
    bool ResetVideoMode() override {
        ++videoResets;
        return true;
    }
    bool LaunchBrowser(const char* address) override {
        browsed.emplace_back(address != nullptr ? address : "");
        return true;
    }
};

}  // namespace halvorn::test
