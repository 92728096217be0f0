/*
 * Runs the dialog that asks a waiting player whether to start simulated or keep waiting. Each
 * button calls Answer with its choice. Answer updates the waiting screen's ride-down text and
 * closes the dialog. Only for the simulated choice does it send kSimulateAnswer through the
 * network handler.
 */
#include "game/screens/online/QueryStartSimulated.h"

#include "game/screens/SceneManager.h"
#include "game/screens/online/OnlineFront.h"
#include "game/screens/online/Waiting.h"
#include "net/game/NetHandler.h"

namespace {

void OnSimulate(TGScene* scene, void*) { static_cast<QueryStartSimulated*>(scene)->Answer(true); }
void OnWait(TGScene* scene, void*) { static_cast<QueryStartSimulated*>(scene)->Answer(false); }

}  // namespace

void QueryStartSimulated::Enter(SgCamera* camera) {
    GameScene::Enter(camera);
    LoadScreenLayout("UI/QueryStartSimulated.uix");
    BindButton("SimulateButton", &OnSimulate);
    BindButton("WaitForRideButton", &OnWait);
}

void QueryStartSimulated::Answer(bool simulate) {
    // A second click after the close was requested is ignored, so the answer is sent at most once
    // per showing.
    if (IsCloseRequested()) {
        return;
    }
    SceneManager& manager = GetManager();
    if (auto* waiting = dynamic_cast<Waiting*>(manager.GetScene(SceneManager::WAITING));
        waiting != nullptr && waiting->IsActive()) {
        waiting->SetRideDownText(false, !simulate);
    }
    RequestClose();
    if (!simulate) {
        return;
    }
    const OnlineFront* online = manager.GetOnline();
    if (NetHandler* net = online != nullptr ? online->GetNetHandler() : nullptr; net != nullptr) {
        net->SendQueryAnswer(kSimulateAnswer);
    }
}
