#pragma once
// FlowScreens: what the game flows reach of the screen manager. Screens are numbered from 1 (1 the
// title screen, 6 the screen a mission starts on, 8 the lobby, 9 waiting, 14 the debriefing, 16
// the HUD, 17 win or loss); 0 fades to no screen, which ends a mission. The screen manager
// implements it; until it exists a stand-in does. Main thread only.

#include <cstdint>

class Region;

class FlowScreens {
public:
    static constexpr std::int32_t kTitleScreen = 1;
    static constexpr std::int32_t kMissionStartScreen = 6;
    static constexpr std::int32_t kLobbyScreen = 8;
    static constexpr std::int32_t kWaitingScreen = 9;
    static constexpr std::int32_t kDebriefingScreen = 14;
    static constexpr std::int32_t kHudScreen = 16;
    static constexpr std::int32_t kResultScreen = 17;

    // The screen shown after the next fade; Reset starts it with a fade-in from black.
    virtual void SetNextScene(std::int32_t index) = 0;
    virtual void Reset() = 0;
    // Remembers the screen and fades to black toward it (0: to no screen).
    virtual void SwitchToScene(std::int32_t index) = 0;
    // Ends a running fade at once.
    virtual void ResetTransition() = 0;
    // No fade runs and no screen is pending.
    virtual bool IsTransitionDone() const = 0;
    // The per-frame work: the top screen, queued requests, the fade and the switch at its end.
    virtual void Update(float frameTime) = 0;
    // Draws the shown screens and the pointer (no clearing, no frame shown).
    virtual void Render() = 0;
    // The top shown screen, 0 when none.
    virtual std::int32_t GetTopSceneIndex() const = 0;
    // The screens' two global size factors (the menu flow sets both to 1 when entered).
    virtual void SetScreenFactors(float factor) = 0;
    // A mission world was loaded (the HUD binds its event handlers and reads it), or is about to
    // be unloaded (null).
    virtual void SetMissionWorld(Region* world) = 0;

protected:
    ~FlowScreens() = default;
};
