/*
 * Asks whether to simulate or wait: each button gives one answer, which closes the screen and goes
 * to the handler when one is set.
 */
#include "game/screens/QueryStartSimulated.h"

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
    // After the first answer, later clicks are dropped, so the handler runs at most once per
    // Enter.
    if (IsCloseRequested()) {
        return;
    }
    RequestClose();
    if (handler_) {
        handler_(simulate);
    }
}
