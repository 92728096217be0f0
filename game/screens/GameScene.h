#pragma once
// GameScene: the base of the game's screens: a UI layout with a fixed screen index that enters and
// leaves the screen manager's stack of shown screens, turns the pointer into focus, presses and
// clicks on its controls (with the two interface sounds), draws at the screen's scale, asks once to
// be closed, and writes remaining times as minutes and seconds.

#include <cstdint>
#include <string_view>

#include "ui/TGScene.h"
#include "ui/UICallbacks.h"

class MouseCursor;
class SceneManager;
class UIButton;
class UIFrame;
class SgCamera;
class UIFocusControl;
class UIString;

// Main thread only. A screen lives for the whole run; between Enter and Leave it holds the
// controls of its layout, and Leave destroys them, so no control outlives a hide.
class GameScene : public TGScene {
public:
    // The interface sounds played by name.
    static constexpr const char* kFocusSound = "ButtonClick";
    static constexpr const char* kActivateSound = "ButtonBeep";
    // No button captured.
    static constexpr std::int32_t kNoButton = 2;

    explicit GameScene(SceneManager& manager);
    ~GameScene() override;

    const char* GetClassName() const override { return "GameScene"; }

    // --- The screen's own operations ---
    // The screen's 1-based index in the screen manager.
    virtual std::int32_t GetSceneIndex() const = 0;
    // The screen becomes shown: a new root, UI drawing on the camera's renderer, the close
    // request cleared, active. Screens load their layout after this base step.
    virtual void Enter(SgCamera* camera);
    // The screen stops being shown. Acts only while active, so a second call (the screen
    // manager's shut-down and its destruction both leave every screen) does nothing: the string
    // table's use is dropped, every control, icon, frame and sequence destroyed.
    virtual void Leave();
    // This frame's pointer: focus by the pointer, presses, releases and clicks on the controls.
    virtual void HandlePointer(MouseCursor* cursor);
    // A window character passed on by the screen manager; true when taken. The base takes none.
    virtual bool HandleWindowMessage(std::uint32_t message, std::uint32_t parameter) { return false; }

    // --- Scene ---
    // The pointer (unless the screen manager fades out), then transitions and controls.
    void Update(float seconds) override;
    // The fonts at screen width / layout width, layout scaling on, then the controls.
    void Draw() override;

    // Queues one pop of the top screen at the screen manager; later calls do nothing until the
    // next Enter.
    void RequestClose();
    // Writes the remaining time into the STRING's text: the screen's text "TimeLeftSeconds"
    // (seconds), "TimeLeftMinuteSeconds" (1, seconds) or "TimeLeftMinutesSeconds" (minutes,
    // seconds), the seconds rounded to 15, 30 or 45 after adding 15.
    void FormatTimeLeft(float seconds, UIString* control) const;
    // The minutes and seconds FormatTimeLeft shows.
    static void SplitTimeLeft(float seconds, std::int32_t& minutes, std::int32_t& rest);

    // --- State ---
    bool IsActive() const { return active_; }
    bool IsCloseRequested() const { return closeRequested_; }
    void SetPointerBlocked(bool blocked) { pointerBlocked_ = blocked; }
    bool IsPointerBlocked() const { return pointerBlocked_; }
    void SetPointerEnabled(bool enabled) { pointerEnabled_ = enabled; }
    bool IsPointerEnabled() const { return pointerEnabled_; }
    UIFocusControl* GetCapturedControl() const { return captured_; }
    std::int32_t GetCapturedButton() const { return capturedButton_; }
    SceneManager& GetManager() const { return manager_; }

    // The process-wide flag set by the first pointer move or button: until then the pointer does
    // nothing (a pointer resting over a control at start does not take the focus).
    static bool IsPointerInUse();
    static void SetPointerInUse(bool inUse);

protected:
    // Loads "UI/<name>.uix" keeping its string table for the screen and sets the font scale to
    // screen width / layout width. False when the layout could not be read.
    bool LoadScreenLayout(const char* fileName);
    // The screen's text for a key; empty without a table or entry.
    std::u16string GetText(const char* key) const;
    // The named control as a STRING, or null.
    UIString* FindString(std::string_view name) const;
    // Sets the screen's text of `key` into the named STRING (when both exist).
    void SetStringFromTable(std::string_view control, const char* key);
    // The named control as a BUTTON, or null.
    UIButton* FindButton(std::string_view name) const;
    // Binds the named BUTTON's click to the callback (called with this scene and `argument`);
    // the button, or null when there is none.
    UIButton* BindButton(std::string_view name, UISceneCallback callback, void* argument = nullptr);
    // Brings the named frame in now, over `seconds`; the frame, or null when there is none.
    UIFrame* StartFrame(std::string_view name, float seconds = 0.0f);

private:
    void HandleButton(std::int32_t button, std::int32_t state, UIFocusControl* hit, float x, float y, bool moved);
    void ReleaseCapture();

    SceneManager& manager_;
    bool active_ = false;
    bool pointerBlocked_ = false;
    bool pointerEnabled_ = true;
    UIFocusControl* captured_ = nullptr;
    std::int32_t capturedButton_ = kNoButton;
    bool closeRequested_ = false;
};
