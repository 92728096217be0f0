/*
 * Pause dialog over a mission: both buttons and any window message end in Continue, which hides
 * the system cursor, unpauses the host and asks to close, while Quit also fades the stack out to
 * no screen.
 */
#include "game/screens/QuitMissionDialog.h"

#include "game/screens/MouseCursor.h"
#include "game/screens/SceneManager.h"
#include "game/screens/ScreenHost.h"

namespace {

void OnContinue(TGScene* scene, void*) { static_cast<QuitMissionDialog*>(scene)->Continue(); }
void OnQuit(TGScene* scene, void*) { static_cast<QuitMissionDialog*>(scene)->Quit(); }

}  // namespace

void QuitMissionDialog::Enter(SgCamera* camera) {
    GameScene::Enter(camera);
    LoadScreenLayout("UI/QuitMissionDialog.uix");
    BindButton("ContinueButton", &OnContinue);
    BindButton("QuitButton", &OnQuit);
}

bool QuitMissionDialog::HandleWindowMessage(std::uint32_t, std::uint32_t) {
    Continue();
    return true;
}

void QuitMissionDialog::Continue() {
    if (IsCloseRequested()) {
        return;
    }
    if (MouseCursor* cursor = GetManager().GetCursor(); cursor != nullptr) {
        cursor->HideSystemCursor();
    }
    GetManager().GetHost().SetPaused(false);
    RequestClose();
}

void QuitMissionDialog::Quit() {
    // Checked here too, because an early return inside Continue would not stop the switch below,
    // so a second click would switch again.
    if (IsCloseRequested()) {
        return;
    }
    Continue();
    GetManager().SwitchToScene(0);
}
