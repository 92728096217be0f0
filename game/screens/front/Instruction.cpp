/*
 * Shows the instruction pages: layout, a back button that switches to the title screen, then
 * paging from the first page.
 */
#include "game/screens/front/Instruction.h"

#include "game/screens/SceneManager.h"

namespace {

void OnInstructionBack(TGScene* scene, void*) {
    static_cast<Instruction*>(scene)->GetManager().SwitchToScene(SceneManager::TITLE_SCREEN);
}

}  // namespace

void Instruction::Enter(SgCamera* camera) {
    GameScene::Enter(camera);
    LoadScreenLayout("UI/Instruction.uix");
    BindButton("BackButton", &OnInstructionBack);
    StartPaging();
}
