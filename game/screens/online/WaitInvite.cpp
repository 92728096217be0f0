/*
 * Shows the buddy named by SetBuddyName while this player's invitation is pending. Back sends the
 * cancel for that name when a network handler exists and pops the screen either way. A rejection
 * replaces the connect text.
 */
#include "game/screens/online/WaitInvite.h"

#include "game/screens/SceneManager.h"
#include "game/screens/online/OnlineFront.h"
#include "net/game/NetHandler.h"
#include "ui/UIString.h"

namespace {

void OnWaitInviteBack(TGScene* scene, void*) { static_cast<WaitInvite*>(scene)->Back(); }

}  // namespace

void WaitInvite::Enter(SgCamera* camera) {
    GameScene::Enter(camera);
    LoadScreenLayout("UI/WaitInvite.uix");
    if (UIString* name = FindString("BuddyNameString"); name != nullptr) {
        name->SetText(buddy_);
    }
    BindButton("BackButton", &OnWaitInviteBack);
}

void WaitInvite::Back() {
    OnlineFront* online = GetManager().GetOnline();
    if (NetHandler* net = online != nullptr ? online->GetNetHandler() : nullptr; net != nullptr) {
        net->SendCancelInvite(TGString(buddy_.c_str()));
    }
    GetManager().PopScene();
}

void WaitInvite::ShowInviteRejected() { SetStringFromTable("ConnectString", "iwInviteRejected"); }
