/*
 * Connects the network front's callbacks to the screens. Each report looks up its screen by index
 * in the scene manager, casts it to its type and forwards the call, doing nothing when that screen
 * is missing. Lobby and HUD reports also need their screen to be shown. Login questions read the
 * login screen's typed text, while buddy requests and the callsign go to the network handler,
 * which is null while offline. TGString and std::u16string are converted at this boundary.
 */
#include "game/screens/online/OnlineFront.h"

#include <string>

#include "game/screens/SceneManager.h"
#include "game/screens/ScreenEventHandler.h"
#include "game/screens/hud/HUD.h"
#include "game/screens/online/Authenticate.h"
#include "game/screens/online/Connecting.h"
#include "game/screens/online/Lobby.h"
#include "game/screens/online/WaitInvite.h"
#include "game/screens/online/Waiting.h"
#include "net/game/NetHandler.h"

namespace {

// dynamic_cast yields null when the slot holds no scene or a scene of another type, and every
// caller checks for that.
template <typename Screen>
Screen* ScreenAt(const SceneManager& screens, std::int32_t index) {
    return dynamic_cast<Screen*>(screens.GetScene(index));
}

// Copies exactly GetLength characters from the buffer; a null buffer gives an empty string instead
// of a read through null.
std::u16string Wide(const TGString& text) {
    return text.GetBuffer() != nullptr ? std::u16string(text.GetBuffer(), static_cast<std::size_t>(text.GetLength()))
                                       : std::u16string();
}

// The typed text of the shown login screen into `out`; false when there is none.
bool TypedText(bool (Authenticate::*read)(std::u16string&) const, const Authenticate* screen, TGString& out) {
    std::u16string text;
    // Empty text counts as absent, so an empty field answers false just as a missing screen or a
    // failed read does, and out is left unchanged in all three cases.
    if (screen == nullptr || !(screen->*read)(text) || text.empty()) {
        return false;
    }
    out = TGString(text.c_str());
    return true;
}

}  // namespace

OnlineFront::OnlineFront(SceneManager& screens, TGConfig& config)
    : screens_(screens), config_(config), buddies_(config, this) {}

OnlineFront::~OnlineFront() = default;

Authenticate* OnlineFront::GetAuthenticate() const {
    return ScreenAt<Authenticate>(screens_, SceneManager::AUTHENTICATE);
}

bool OnlineFront::IsConnected() const {
    return net_ != nullptr && net_->GetConnectionStatus() == NetHandler::StatusConnected;
}

bool OnlineFront::StartNetwork() {
    if (net_ == nullptr) {
        return false;
    }
    // When already connected it returns true without reconnecting; any other status calls Connect.
    if (net_->GetConnectionStatus() != NetHandler::StatusConnected) {
        net_->Connect();
    }
    return true;
}

void OnlineFront::Disconnect() {
    if (net_ != nullptr) {
        net_->Disconnect();
    }
}

void OnlineFront::ShowServerDisconnect() { ScreenEventHandler::ShowServerDisconnect(screens_); }

bool OnlineFront::GetLoginName(TGString& name) {
    return TypedText(&Authenticate::GetUserNameText, GetAuthenticate(), name);
}

bool OnlineFront::GetLoginPassword(TGString& password) {
    return TypedText(&Authenticate::GetPasswordText, GetAuthenticate(), password);
}

bool OnlineFront::GetCallsign(TGString& callsign) {
    return TypedText(&Authenticate::GetCallsignText, GetAuthenticate(), callsign);
}

bool OnlineFront::IsConnectingShown() { return screens_.IsShown(SceneManager::CONNECTING); }

void OnlineFront::ReportLoginError(const char* key) {
    // The connecting screen gets login errors whenever it exists, whether or not it is the one
    // shown.
    if (auto* connecting = ScreenAt<Connecting>(screens_, SceneManager::CONNECTING); connecting != nullptr) {
        connecting->ReportLoginError(key);
    }
}

void OnlineFront::ReportCallsignError(const TGString& first, const TGString& second, const TGString& third) {
    if (auto* connecting = ScreenAt<Connecting>(screens_, SceneManager::CONNECTING); connecting != nullptr) {
        // The three suggested names are widened into a fixed array of three for the connecting
        // screen.
        const std::u16string names[3] = {Wide(first), Wide(second), Wide(third)};
        connecting->ReportCallsignError(names);
    }
}

void OnlineFront::RequestCallsign() {
    if (auto* connecting = ScreenAt<Connecting>(screens_, SceneManager::CONNECTING); connecting != nullptr) {
        connecting->RequestCallsign();
    }
}

void OnlineFront::LoadBuddyListAndContinue() {
    if (auto* connecting = ScreenAt<Connecting>(screens_, SceneManager::CONNECTING); connecting != nullptr) {
        connecting->LoadBuddyListAndContinue();
    }
}

bool OnlineFront::IsLobbyShown() { return screens_.IsShown(SceneManager::LOBBY); }

void OnlineFront::ShowInvite(const TGString& inviter) {
    // Invitations are the lobby's: it alone decides whether one is shown or declined.
    if (auto* lobby = ScreenAt<Lobby>(screens_, SceneManager::LOBBY); lobby != nullptr && IsLobbyShown()) {
        lobby->ShowInvite(Wide(inviter));
    }
}

void OnlineFront::ShowBuddyState(const TGString& name, std::int32_t state) {
    // Buddy states that arrive while the lobby is not shown are dropped, as invitations are.
    if (auto* lobby = ScreenAt<Lobby>(screens_, SceneManager::LOBBY); lobby != nullptr && IsLobbyShown()) {
        lobby->SetBuddyState(Wide(name), state);
    }
}

bool OnlineFront::IsWaitInviteShown() { return screens_.IsShown(SceneManager::WAIT_INVITE); }

void OnlineFront::ShowInviteRejected() {
    // Unlike lobby reports, the rejection reaches the wait-invite screen even when it is not
    // shown.
    if (auto* wait = ScreenAt<WaitInvite>(screens_, SceneManager::WAIT_INVITE); wait != nullptr) {
        wait->ShowInviteRejected();
    }
}

void OnlineFront::ShowQuickChat(std::int32_t message) {
    if (auto* hud = ScreenAt<HUD>(screens_, SceneManager::HUD); hud != nullptr && screens_.IsShown(SceneManager::HUD)) {
        hud->ShowQuickChatMessage(message, false);
    }
}

void OnlineFront::BeginGame() {
    // The waiting screen only sets a flag here; its next Update takes the start up.
    if (auto* waiting = ScreenAt<Waiting>(screens_, SceneManager::WAITING); waiting != nullptr) {
        waiting->BeginGame();
    }
}

void OnlineFront::SendAddBuddy(const TGString& name) {
    if (net_ != nullptr) {
        net_->SendAddBuddy(name);
    }
}

void OnlineFront::SendRemoveBuddy(const TGString& name) {
    if (net_ != nullptr) {
        net_->SendRemoveBuddy(name);
    }
}

// Offline, the own callsign is an empty TGString.
TGString OnlineFront::GetOwnCallsign() { return net_ != nullptr ? net_->GetOwnCallsign() : TGString(); }
