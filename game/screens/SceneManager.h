#pragma once
// SceneManager: owns every screen of the game and the mouse pointer, keeps the stack of shown
// screens (the top one gets the pointer and the per-frame update, all are drawn bottom to top),
// applies the screens' push and pop requests once per frame, and switches from one screen to
// another through a 0.5 s fade to black and back.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/core/object/SgPointer.h"
#include "game/world/flow/FlowScreens.h"

class FrontEndModule;
class GameScene;
class KeyEventHandler;
class MouseCursor;
class OnlineFront;
class ScreenHost;
class SgCamera;
class Region;
class SgScreenPolygon;

// Main thread only. The game-flow states drive it: their start calls Init, their per-frame step
// Update, their drawing Render, their end Shutdown; the front-end module creates the screens at
// start-up and destroys them at exit.
class SceneManager : public FlowScreens {
public:
    // Screen indices (1-based); 24 is the mouse pointer.
    enum Index : std::int32_t {
        TITLE_SCREEN = 1,
        CONNECTING = 2,
        INSTRUCTION = 3,
        OPTIONS = 4,
        SELECT_CRAFT = 5,
        LOADING = 6,
        AUTHENTICATE = 7,
        LOBBY = 8,
        WAITING = 9,
        INVITE = 10,
        WAIT_INVITE = 11,
        SERVER_DISCONNECT = 12,
        AWARD_DIALOG = 13,
        DEBRIEFING = 14,
        WAIT_FOR_SCORE = 15,
        HUD = 16,
        WIN_LOSS = 17,
        QUIT_MISSION_DIALOG = 18,
        QUIT_PROMO = 19,
        QUERY_START_SIMULATED = 20,
        BROWSER_DIALOG = 21,
        LOBBY_HELP = 22,
        MESSAGE_DIALOG = 23,
        MOUSE_CURSOR = 24,
    };
    static constexpr std::int32_t kScreenCount = 23;
    static constexpr float kFadeSeconds = 0.5f;
    // Fade directions.
    enum : std::uint8_t { FADE_OUT = 0, FADE_IN = 1 };

    // A request of the queue: kind 1 pushes the screen of the index, kind 0 pops the top screen.
    struct Request {
        std::int32_t kind;
        std::int32_t index;
    };

    // `host` outlives the manager.
    explicit SceneManager(ScreenHost& host);
    virtual ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // --- Life ---
    // The UI camera from "Data/camera.xml", then every screen built so far and the pointer, in
    // the start-up order; finally the pointer reads its records.
    void CreateScreens();
    // Puts a screen in its slot (tests and later screens); the slot's screen is replaced after it
    // left. Index 1 to 23.
    void SetScene(std::int32_t index, std::unique_ptr<GameScene> scene);
    // The camera takes the application's renderer, the fade quad is made, the pointer's textures,
    // a 0.5 s fade-in starts and the pending screen is shown at once; UI drawing is bound to the
    // camera; the font textures are made (without the front-end-only fonts while the mission flow
    // is current); the clock is re-read; the key-event handler is made.
    void Init();
    // Once per frame: the pointer, the fade, the top screen's update, the request queue, and the
    // screen change at the end of a fade-out; the frame's time is the application's.
    void Update();
    // The same with the frame's time given.
    void Update(float frameTime) override;
    // Every shown screen bottom to top, the pointer over them, then the fade quad (no clearing,
    // no frame shown).
    void Render() override;
    // Clears the screen twice, every screen leaves, UI drawing unbound, font and pointer textures,
    // the fade quad and the camera's renderer released, the key-event handler deleted. The
    // screens stay.
    void Shutdown();
    // Every screen leaves and is deleted, the queue emptied, the pointer deleted, the camera and
    // the fade quad released, the fade back to none and the title screen pending again.
    void DestroyScreens();
    // The renderer is made again (a new video mode) while screens are shown: first the camera and
    // UI drawing let the old one go and the font, pointer and fade textures made on its device are
    // released; then the camera takes the application's new renderer and they are made on it.
    // The shown screens, the fade and the requests carry on. Nothing happens while the manager is
    // not running (no Init since the last Shutdown).
    void DetachRenderer();
    void AttachRenderer();

    // --- Requests ---
    // Queues a push when a screen exists at the index and it is not shown once the queued
    // requests are applied (WillBeShown); false, with nothing queued, otherwise. A screen is never
    // on the stack twice: entering it again would load its layout over the one it has.
    bool PushScene(std::int32_t index);
    // Queues a pop of the top screen.
    void PopScene();
    // Fades out and shows the screen of `index` (0: none) after the fade; an index without a
    // screen is ignored.
    void SwitchToScene(std::int32_t index) override;
    // Enters the screen at once and puts it on top; nothing when it is shown (entered) already.
    void ShowNow(std::int32_t index);
    // The top screen's answer; false when none is shown.
    bool HandleWindowMessage(std::uint32_t message, std::uint32_t parameter);

    // --- Reads ---
    // The top screen's index, 0 when none is shown.
    std::int32_t GetTopSceneIndex() const override;
    // The name of a screen index as the trace gives it ("TitleScreen"); "none" for 0 and any index
    // without a screen slot.
    static const char* GetSceneName(std::int32_t index);

    // --- What the game flows use ---
    // The screen Init shows (0: none).
    void SetNextScene(std::int32_t index) override { pending_ = index; }
    // Init.
    void Reset() override { Init(); }
    // A running fade ends at once (its end is handled by the next Update).
    void ResetTransition() override;
    // No fade runs and no screen waits for one.
    bool IsTransitionDone() const override { return fadeTime_ <= 0.0f && pending_ == 0; }
    void SetScreenFactors(float factor) override { screenFactor_ = factor; }
    float GetScreenFactor() const { return screenFactor_; }
    // The world the HUD shows (null: none).
    void SetMissionWorld(Region* world) override { world_ = world; }
    Region* GetMissionWorld() const { return world_; }
    GameScene* GetScene(std::int32_t index) const;
    bool IsShown(std::int32_t index) const;
    // Whether the screen will be shown (entered, on the stack) once the queued pushes and pops are
    // applied.
    bool WillBeShown(std::int32_t index) const;
    const std::vector<GameScene*>& GetShown() const { return shown_; }
    const std::deque<Request>& GetRequests() const { return requests_; }
    MouseCursor* GetCursor() const { return cursor_.get(); }
    SgCamera* GetCamera() const { return camera_.Get(); }
    SgScreenPolygon* GetFadeQuad() const { return fadeQuad_.Get(); }
    ScreenHost& GetHost() const { return host_; }
    // The front-end module the screens reach (flows, settings, high scores); null in tests that
    // need none.
    FrontEndModule* GetFrontEnd() const { return frontEnd_; }
    void SetFrontEnd(FrontEndModule* frontEnd) { frontEnd_ = frontEnd; }
    // The online screens' side of the network front; null when the game has none (offline tests).
    OnlineFront* GetOnline() const { return online_; }
    void SetOnline(OnlineFront* online) { online_ = online; }
    // A fade-out is running (screens take no pointer input).
    bool IsFadingOut() const { return fadeDirection_ == FADE_OUT && fadeTime_ > 0.0f; }
    std::uint8_t GetFadeDirection() const { return fadeDirection_; }
    float GetFadeTime() const { return fadeTime_; }
    bool IsFadeDrawn() const { return fadeDrawn_; }
    std::int32_t GetPendingIndex() const { return pending_; }
    // The fade quad's alpha now (1 without a quad).
    float GetFadeAlpha() const;
    KeyEventHandler* GetKeyEventHandler() const { return keyHandler_.get(); }

private:
    // Answers true when no fade runs; otherwise steps it and sets the quad's alpha.
    bool StepFade(float frameTime);
    void MakeFadeQuad();
    void SetFadeAlpha(float alpha);
    void StartFadeIn();
    void LeaveAll();
    void ApplyRequests();
    // Entered and listed: a screen left directly (not through the manager) is listed but not live.
    bool IsLiveOnStack(const GameScene* scene) const;
    // Enters the screen and lists it on top, once.
    void PutOnTop(GameScene* scene);
    // One trace line when the top screen is no longer the one of index `before`.
    void TraceTopChange(std::int32_t before) const;

    ScreenHost& host_;
    FrontEndModule* frontEnd_ = nullptr;
    OnlineFront* online_ = nullptr;
    Region* world_ = nullptr;
    float screenFactor_ = 1.0f;
    SgPointer<SgScreenPolygon> fadeQuad_;
    SgPointer<SgCamera> camera_;
    std::vector<GameScene*> shown_;
    std::deque<Request> requests_;
    std::array<std::unique_ptr<GameScene>, kScreenCount + 1> screens_;
    std::unique_ptr<MouseCursor> cursor_;
    std::unique_ptr<KeyEventHandler> keyHandler_;
    std::int32_t pending_ = TITLE_SCREEN;
    std::uint8_t fadeDirection_ = FADE_OUT;
    bool fadeDrawn_ = false;
    float fadeTime_ = -1.0f;
    // Between DetachRenderer and AttachRenderer of a running manager, and the fade quad's alpha
    // when it was let go.
    bool detached_ = false;
    float detachedFadeAlpha_ = 1.0f;
};
