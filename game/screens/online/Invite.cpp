/*
 * Runs the invitation dialog. Enter shows the inviter set before the push and binds the two
 * buttons. Decline pops the dialog and sends the refusal. Accept keeps the dialog up, marks it
 * accepted, disables the accept button and sends the acceptance. The lobby reads the accepted flag
 * while it waits for the server to place the player.
 */
#include "game/screens/online/Invite.h"

#include "game/screens/SceneManager.h"
#include "game/screens/online/OnlineFront.h"
#include "net/game/NetHandler.h"
#include "ui/UIButton.h"
#include "ui/UIString.h"

namespace {

void OnInviteDecline(TGScene* scene, void*) { static_cast<Invite*>(scene)->Decline(); }
void OnInviteAccept(TGScene* scene, void*) { static_cast<Invite*>(scene)->Accept(); }

// Null when there is no online front or it has no handler; both actions then only change the
// screen.
NetHandler* InviteNet(const SceneManager& manager) {
    OnlineFront* online = manager.GetOnline();
    return online != nullptr ? online->GetNetHandler() : nullptr;
}

}  // namespace

void Invite::Enter(SgCamera* camera) {
    GameScene::Enter(camera);
    // Cleared on every entry so an earlier acceptance does not carry over to a new invitation.
    accepted_ = false;
    LoadScreenLayout("UI/Invite.uix");
    if (UIString* from = FindString("InviteFromString"); from != nullptr) {
        from->SetText(inviter_);
    }
    BindButton("DeclineButton", &OnInviteDecline);
    BindButton("AcceptButton", &OnInviteAccept);
}

void Invite::Decline() {
    // The dialog is popped first; the refusal still uses the inviter name held by this scene.
    GetManager().PopScene();
    if (NetHandler* net = InviteNet(GetManager()); net != nullptr) {
        net->SendRejectInvite(TGString(inviter_.c_str()));
    }
}

void Invite::Accept() {
    accepted_ = true;
    SetStringFromTable("ConnectString", "inAccepted");
    if (UIButton* accept = FindButton("AcceptButton"); accept != nullptr) {
        accept->SetState(UIButton::STATE_DISABLED);
    }
    if (NetHandler* net = InviteNet(GetManager()); net != nullptr) {
        net->SendAcceptInvite(TGString(inviter_.c_str()));
    }
}
