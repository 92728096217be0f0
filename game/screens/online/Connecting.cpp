/*
 * Drives the connection progress dialog. On entry it either sends the callsign or the login over a
 * connection that already stands, or asks the online front to start the network. Each frame it
 * turns the handler's connection status into a progress text. The report methods pass the server's
 * answer (a login error, the callsign entry, or an error with suggestions) to the Authenticate
 * scene and then close this dialog. LoadBuddyListAndContinue instead loads the buddy list and
 * moves on to craft selection. Enter and Update share requestSent_, so the "Authenticating" text
 * is set only once per visit.
 */
#include "game/screens/online/Connecting.h"

#include "game/screens/SceneManager.h"
#include "game/screens/online/Authenticate.h"
#include "game/screens/online/OnlineFront.h"
#include "game/screens/online/ServerDisconnect.h"
#include "net/game/NetHandler.h"

namespace {

// Plain-function form for BindButton; it assumes the scene passed in is this Connecting dialog.
void OnConnectingCancel(TGScene* scene, void*) { static_cast<Connecting*>(scene)->Cancel(); }

}  // namespace

OnlineFront* Connecting::GetOnline() const { return GetManager().GetOnline(); }

Authenticate* Connecting::GetAuthenticate() const {
    // Null when the scene registered under AUTHENTICATE is not an Authenticate; every caller
    // checks for that before reporting.
    return dynamic_cast<Authenticate*>(GetManager().GetScene(SceneManager::AUTHENTICATE));
}

void Connecting::ShowProgress(const char* key) { SetStringFromTable("ConnectString", key); }

void Connecting::Enter(SgCamera* camera) {
    GameScene::Enter(camera);
    LoadScreenLayout("UI/Connecting.uix");
    BindButton("BackButton", &OnConnectingCancel);
    // Reset on each entry so a later visit runs the send-or-connect step again.
    requestSent_ = false;
    OnlineFront* online = GetOnline();
    NetHandler* net = online != nullptr ? online->GetNetHandler() : nullptr;
    // Only a connection that already stands gets an immediate request; the callsign replaces the
    // login when the handler says the server asked for one.
    if (net != nullptr && net->GetConnectionStatus() == NetHandler::StatusConnected) {
        if (net->IsCallsignRequested()) {
            ShowProgress("ValidatingCallsign");
            net->SendCallsign();
        } else {
            ShowProgress("Authenticating");
            net->SendLogin();
        }
        // Marking the request as sent keeps Update from overwriting "ValidatingCallsign" with
        // "Authenticating" on the next frame.
        requestSent_ = true;
        return;
    }
    // With no online front nothing is started, yet the dialog still reads "Connecting"; Update
    // then finds no handler and shows the failure text.
    if (online != nullptr) {
        online->StartNetwork();
    }
    ShowProgress("Connecting");
}

void Connecting::Update(float seconds) {
    GameScene::Update(seconds);
    OnlineFront* online = GetOnline();
    const NetHandler* net = online != nullptr ? online->GetNetHandler() : nullptr;
    // A missing front or handler counts as an ended connection, so the dialog falls to its failure
    // text rather than waiting.
    const std::int32_t status = net != nullptr ? net->GetConnectionStatus() : NetHandler::StatusEnded;
    // Only the first connected frame changes the text; nothing is sent from here.
    if (status == NetHandler::StatusConnected && !requestSent_) {
        ShowProgress("Authenticating");
        requestSent_ = true;
    } else if (status == NetHandler::StatusEnded) {
        // Only the too-many-connections reason gets its own text; any other end shows
        // "ConnectionFailed", set again each frame while the status stays ended.
        const bool tooMany = net != nullptr && net->GetReasonIndex() == ServerDisconnect::kTooManyConnections;
        ShowProgress(tooMany ? "auTooManyConnections" : "ConnectionFailed");
    }
}

void Connecting::Cancel() {
    // The login screen learns of the abort before this dialog closes; the network front is
    // disconnected last.
    if (Authenticate* authenticate = GetAuthenticate(); authenticate != nullptr) {
        authenticate->ShowLoginError("ConnectionAborted");
    }
    RequestClose();
    if (OnlineFront* online = GetOnline(); online != nullptr) {
        online->Disconnect();
    }
}

void Connecting::ReportLoginError(const char* key) {
    if (Authenticate* authenticate = GetAuthenticate(); authenticate != nullptr) {
        authenticate->ShowLoginError(key);
    }
    RequestClose();
}

void Connecting::RequestCallsign() {
    if (Authenticate* authenticate = GetAuthenticate(); authenticate != nullptr) {
        authenticate->ShowCallsignEntry();
    }
    RequestClose();
}

void Connecting::ReportCallsignError(const std::u16string (&suggestions)[3]) {
    // Nothing tells an initials error apart, so every refusal is a callsign error.
    if (Authenticate* authenticate = GetAuthenticate(); authenticate != nullptr) {
        // Both the error and the three suggestions reach the login screen before the dialog
        // closes.
        authenticate->ShowError("CallsignError");
        authenticate->ShowSuggestions(suggestions);
    }
    RequestClose();
}

void Connecting::LoadBuddyListAndContinue() {
    OnlineFront* online = GetOnline();
    Authenticate* authenticate = GetAuthenticate();
    // The list is kept under the callsign the server accepted.
    TGString callsign = online != nullptr ? online->GetOwnCallsign() : TGString();
    std::u16string typed;
    // The callsign typed on the login screen is used only when the front reports none; otherwise
    // the default-constructed TGString is passed to Load.
    if (callsign.IsEmpty() && authenticate != nullptr && authenticate->GetCallsignText(typed)) {
        callsign = TGString(typed.c_str());
    }
    if (online != nullptr) {
        online->GetBuddies().Load(callsign);
    }
    // The switch to craft selection happens even when no front was there to load the list.
    GetManager().SwitchToScene(SceneManager::SELECT_CRAFT);
}
