/*
 * Drives the mission loading scene: Enter picks the layout from the mission flow's kind and starts
 * the load music. Update waits for the finished fade-in plus one beat of that music, then makes
 * the single LoadMission call. Once loaded, every later Update passes to ContinueLoaded;
 * firstFrameTime_ and loaded_, reset by Enter, carry the wait between frames.
 */
#include "game/screens/mission/Loading.h"

#include "audio/sound/TGMusic.h"
#include "game/screens/FrontEndModule.h"
#include "game/screens/MouseCursor.h"
#include "game/screens/SceneManager.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/online/OnlineFront.h"
#include "game/world/Globals.h"
#include "game/world/flow/MissionFlow.h"

// Null when there is no front end or its mission state is not a MissionFlow; Update then treats
// the load as failed.
MissionFlow* Loading::Flow() const {
    FrontEndModule* frontEnd = GetManager().GetFrontEnd();
    return frontEnd != nullptr ? dynamic_cast<MissionFlow*>(frontEnd->GetState(FrontEndModule::kMissionState))
                               : nullptr;
}

void Loading::Enter(SgCamera* camera) {
    GameScene::Enter(camera);
    const MissionFlow* flow = Flow();
    const bool second = flow != nullptr && flow->SelectMissionKind() == kSecondLayoutKind;
    LoadScreenLayout(second ? "UI/Loading2.uix" : "UI/Loading.uix");
    if (MouseCursor* cursor = GetManager().GetCursor(); cursor != nullptr) {
        cursor->HideSystemCursor();
    }
    GetManager().GetHost().PlayMusic(kMusic);
    // A negative value means the time is not yet stamped, so the first Update records the host
    // time here.
    firstFrameTime_ = -1.0f;
    loaded_ = false;
}

void Loading::Update(float seconds) {
    GameScene::Update(seconds);
    ScreenHost& host = GetManager().GetHost();
    if (firstFrameTime_ < 0.0f) {
        firstFrameTime_ = host.GetTime();
    }
    MissionFlow* flow = Flow();
    if (!loaded_) {
        const bool fadedIn =
            GetManager().GetFadeDirection() == SceneManager::FADE_IN && GetManager().GetFadeTime() <= 0.0f;
        // With a one-second beat and a first frame at time 10, the load starts on the first frame
        // after time 11 on which the fade-in has also ended.
        if (fadedIn && host.GetTime() - firstFrameTime_ > TGMusic::Instance().GetTrackBeat(kMusic)) {
            loaded_ = flow != nullptr && flow->LoadMission();
            host.ResyncClock();
            if (!loaded_) {
                GetManager().SwitchToScene(SceneManager::TITLE_SCREEN);
            }
        }
        return;
    }
    ContinueLoaded(flow);
}

void Loading::ContinueLoaded(const MissionFlow* flow) {
    SceneManager& manager = GetManager();
    const bool online = Globals::Instance().waitForServerSynchronization;
    if (!online || (flow != nullptr && flow->IsSynchronizedStart())) {
        manager.SwitchToScene(SceneManager::HUD);
        return;
    }
    // The server that was to start the game is gone: the player is told, and its Back leaves.
    const OnlineFront* front = manager.GetOnline();
    // The IsShown check keeps the dialog from being pushed again on every frame while it is up.
    if ((front == nullptr || !front->IsConnected()) && !manager.IsShown(SceneManager::SERVER_DISCONNECT)) {
        manager.PushScene(SceneManager::SERVER_DISCONNECT);
    }
}
