/*
 * Implements the screen base. Each Update passes the pointer to HandlePointer, which finds the
 * enabled navigable control under it. HandleButton then turns each button's state into focus
 * changes, a capture held by one button, HandleMouse calls on the captured control and the two
 * sounds. Draw and LoadScreenLayout both set the font scale to screen width over layout width, and
 * the text helpers read the layout's string table.
 */
#include "game/screens/GameScene.h"

#include <algorithm>
#include <cmath>

#include "framework/data/TGStringTable.h"
#include "game/screens/MouseCursor.h"
#include "game/screens/SceneManager.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/ScreenText.h"
#include "ui/UIButton.h"
#include "ui/UIDraw.h"
#include "ui/UIFocusControl.h"
#include "ui/UIFontManager.h"
#include "ui/UIFrame.h"
#include "ui/UIString.h"

namespace {

// Shared by all screens, so once any screen has seen the pointer used, no later screen waits for a
// move.
bool pointerInUse = false;

}  // namespace

GameScene::GameScene(SceneManager& manager) : manager_(manager) {}

GameScene::~GameScene() = default;

bool GameScene::IsPointerInUse() { return pointerInUse; }

void GameScene::SetPointerInUse(bool inUse) { pointerInUse = inUse; }

void GameScene::Enter(SgCamera* camera) {
    CreateRoot();
    UIDraw::SetRenderer(camera);
    closeRequested_ = false;
    active_ = true;
}

void GameScene::Leave() {
    if (!active_) {
        return;
    }
    // The capture is a raw control pointer, so it is cleared before DestroyAll removes the
    // controls.
    ReleaseCapture();
    ReleaseStringTable();
    DestroyAll();
    active_ = false;
}

void GameScene::Update(float seconds) {
    // While the manager fades out, the pointer changes no focus, capture or click.
    if (!manager_.IsFadingOut()) {
        HandlePointer(manager_.GetCursor());
    }
    TGScene::Update(seconds);
}

void GameScene::Draw() {
    // A layout 800 wide on a 1600-pixel screen scales the fonts by 2.0; a layout width of 0 keeps
    // the previous scale.
    const std::int32_t layoutWidth = GetScreenWidth();
    if (layoutWidth > 0) {
        UIFontManager::Instance().SetScale(static_cast<float>(UIDraw::GetScreenWidth()) /
                                           static_cast<float>(layoutWidth));
    }
    TGScene::SetUIScaling(true);
    TGScene::Draw();
}

void GameScene::RequestClose() {
    if (closeRequested_) {
        return;
    }
    manager_.PopScene();
    closeRequested_ = true;
}

void GameScene::ReleaseCapture() {
    captured_ = nullptr;
    capturedButton_ = kNoButton;
}

// --- Pointer --------------------------------------------------------------------------------------

void GameScene::HandlePointer(MouseCursor* cursor) {
    if (cursor == nullptr || pointerBlocked_ || !pointerEnabled_) {
        return;
    }
    const float x = static_cast<float>(cursor->GetX());
    const float y = static_cast<float>(cursor->GetY());
    // One PushLayoutScale/PopLayoutScale pair covers the lookup and both buttons, since every
    // return in HandleButton comes back here before the pop.
    PushLayoutScale();
    UIControl* found = FindControlAt(x, y, UIControl::TYPE_NAVIGABLE);
    auto* hit = dynamic_cast<UIFocusControl*>(found);
    // A disabled control counts as no hit, so it gets neither focus nor capture.
    if (hit != nullptr && hit->IsDisabled()) {
        hit = nullptr;
    }
    for (std::int32_t button = 0; button < 2; ++button) {
        HandleButton(button, cursor->GetButtonState(button), hit, x, y, cursor->HasMoved());
    }
    PopLayoutScale();
}

void GameScene::HandleButton(std::int32_t button, std::int32_t state, UIFocusControl* hit, float x, float y,
                             bool moved) {
    // While one button holds the capture, the other is ignored completely, focus included.
    if (captured_ != nullptr && capturedButton_ != button) {
        return;
    }
    if (!pointerInUse) {
        if (!moved && state == MouseCursor::IDLE) {
            return;
        }
        pointerInUse = true;
    }
    // No hit clears the focus even during a capture. A hit takes the focus, with the focus sound,
    // only while nothing is captured, so dragging a captured control across others keeps the focus
    // where it is.
    if (hit == nullptr) {
        SetFocus(nullptr, true);
    } else if (captured_ == nullptr && hit != GetFocus()) {
        SetFocus(hit, true);
        manager_.GetHost().PlaySound(kFocusSound);
    }
    switch (state) {
        case MouseCursor::PRESSED:
        case MouseCursor::HELD:
            // HandleMouse gets 2 every frame the capturing button stays down, wherever the pointer
            // is.
            if (captured_ == nullptr && hit != nullptr) {
                captured_ = hit;
                capturedButton_ = button;
            }
            if (captured_ != nullptr) {
                captured_->HandleMouse(x, y, 2, button);
                return;
            }
            break;
        case MouseCursor::RELEASED:
            // Released over the captured control, it gets 4, and the activate sound plays when
            // that returns true; released elsewhere, it gets 3. The capture stays until a frame
            // where that button is idle reaches ReleaseCapture below.
            if (captured_ != nullptr) {
                if (captured_ != hit) {
                    captured_->HandleMouse(x, y, 3, button);
                } else if (captured_->HandleMouse(x, y, 4, button)) {
                    manager_.GetHost().PlaySound(kActivateSound);
                }
                return;
            }
            break;
        // A press and release within one frame captures the hit and gives it 4 at once.
        case MouseCursor::CLICKED:
            if (captured_ == nullptr && hit != nullptr) {
                captured_ = hit;
                capturedButton_ = button;
            }
            if (captured_ != nullptr) {
                if (captured_->HandleMouse(x, y, 4, button)) {
                    manager_.GetHost().PlaySound(kActivateSound);
                }
                return;
            }
            break;
        default:
            break;
    }
    // Idle, or nothing applied: the capture ends and the focused control sees the pointer.
    ReleaseCapture();
    if (UIFocusControl* focus = GetFocus(); focus != nullptr) {
        focus->HandleKey(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), state, moved ? 1 : 0);
    }
}

// --- Texts ----------------------------------------------------------------------------------------

void GameScene::SplitTimeLeft(float seconds, std::int32_t& minutes, std::int32_t& rest) {
    // For example, 100 s becomes 115: 1 minute and 55, cut to 45. 20 s becomes 35: 0 minutes and
    // 30. NaN or infinity counts as 0, giving 0 minutes and 15.
    double s = static_cast<double>(seconds) + 15.0;
    if (!std::isfinite(s)) {
        s = 0.0;
    }
    // Held to a range whose minutes fit a 32-bit value.
    s = std::clamp(s, -1.0e9, 1.0e9);
    minutes = static_cast<std::int32_t>(std::trunc(s / 60.0));
    rest = static_cast<std::int32_t>(std::trunc(s - 60.0 * minutes));
    // rest lies in [0, 60) for positive s and in (-60, 0] for negative s, so after these steps it
    // is 15, 30 or 45. For example, -20 s gives -5, then 0 minutes and 15.
    if (rest < 15) {
        rest = 15;
    }
    rest -= rest % 15;
}

void GameScene::FormatTimeLeft(float seconds, UIString* control) const {
    if (control == nullptr) {
        return;
    }
    std::int32_t minutes = 0;
    std::int32_t rest = 0;
    SplitTimeLeft(seconds, minutes, rest);
    // Input of -75 s or less gives negative minutes, which take the plural text.
    if (minutes == 0) {
        control->SetText(FormatIntegers(GetText("TimeLeftSeconds"), {rest}));
    } else if (minutes == 1) {
        control->SetText(FormatIntegers(GetText("TimeLeftMinuteSeconds"), {1, rest}));
    } else {
        control->SetText(FormatIntegers(GetText("TimeLeftMinutesSeconds"), {minutes, rest}));
    }
}

bool GameScene::LoadScreenLayout(const char* fileName) {
    // The scale is set even when loading fails, as long as the layout reports a width.
    const bool loaded = LoadLayout(fileName, false);
    if (GetScreenWidth() > 0) {
        UIFontManager::Instance().SetScale(static_cast<float>(UIDraw::GetScreenWidth()) /
                                           static_cast<float>(GetScreenWidth()));
    }
    return loaded;
}

std::u16string GameScene::GetText(const char* key) const {
    const TGStringTable* table = GetStringTable();
    if (table == nullptr || key == nullptr) {
        return {};
    }
    const TGString& text = table->Lookup(key).text;
    if (text.GetBuffer() == nullptr) {
        return {};
    }
    return std::u16string(text.GetBuffer(), static_cast<std::size_t>(std::max(0, text.GetLength())));
}

UIString* GameScene::FindString(std::string_view name) const { return dynamic_cast<UIString*>(FindControl(name)); }

void GameScene::SetStringFromTable(std::string_view control, const char* key) {
    UIString* text = FindString(control);
    // Without a table the control keeps its current text rather than being emptied.
    if (text != nullptr && GetStringTable() != nullptr) {
        text->SetText(GetText(key));
    }
}

UIButton* GameScene::FindButton(std::string_view name) const { return dynamic_cast<UIButton*>(FindControl(name)); }

UIButton* GameScene::BindButton(std::string_view name, UISceneCallback callback, void* argument) {
    UIButton* button = FindButton(name);
    if (button != nullptr) {
        button->SetClickCallback(callback, argument);
    }
    return button;
}

UIFrame* GameScene::StartFrame(std::string_view name, float seconds) {
    UIFrame* frame = FindFrame(name);
    if (frame != nullptr) {
        frame->Activate(seconds, false, UIFrame::NOW);
    }
    return frame;
}
