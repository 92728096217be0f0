/*
 * Runs the waiting screen between a queue entry or accepted invitation and the mission start.
 * Enter sets the partner texts, enables practice once the wait passes the configured minimum, and
 * may offer the simulated-start dialog. BindServerEvents routes buddy disconnect, synchronisation
 * and query events to the screen until Leave. Each frame, Update polls the network handler:
 * leaving the queue returns to the lobby, the time text is refreshed, and a start set by BeginGame
 * is taken up once.
 */
#include "game/screens/online/Waiting.h"

#include "game/screens/FrontEndModule.h"
#include "game/screens/SceneManager.h"
#include "game/screens/ScreenEventHandler.h"
#include "game/screens/online/OnlineFront.h"
#include "game/world/Globals.h"
#include "net/game/GameConnectionEvent.h"
#include "net/game/NetHandler.h"
#include "ui/UIButton.h"
#include "ui/UIString.h"

namespace {

constexpr std::int32_t kWaitingHandlerType = 33798;
constexpr std::int32_t kBuddyDisconnectEventId = 0x800024;
constexpr std::int32_t kGameSynchronizedEventId = 0x800035;
constexpr std::int32_t kQueryEventId = 0x800034;

void OnWaitingBack(TGScene* scene, void*) { static_cast<Waiting*>(scene)->Back(); }
void OnWaitingPractice(TGScene* scene, void*) { static_cast<Waiting*>(scene)->PlayPractice(); }

}  // namespace

Waiting::Waiting(SceneManager& manager) : GameScene(manager) {}

Waiting::~Waiting() = default;

NetHandler* Waiting::GetNet() const {
    OnlineFront* online = GetManager().GetOnline();
    return online != nullptr ? online->GetNetHandler() : nullptr;
}

void Waiting::Enter(SgCamera* camera) {
    GameScene::Enter(camera);
    LoadScreenLayout("UI/Waiting.uix");
    BindButton("BackButton", &OnWaitingBack);
    // Practice starts disabled and is enabled below only when the handler's wait time exceeds
    // minWIQWait.
    UIButton* practice = BindButton("PlayPracticeButton", &OnWaitingPractice);
    if (practice != nullptr) {
        practice->SetState(UIButton::STATE_DISABLED);
    }
    NetHandler* net = GetNet();
    // Without queue mode the partner text names the buddy from the handler. In queue mode without
    // the optional flag the optional-partner text is set; with the flag the layout's text stays.
    if (!queueMode_) {
        SetStringFromTable("PartnerString", "WtBuddyPartner");
        if (UIString* name = FindString("BuddyNameString"); name != nullptr && net != nullptr) {
            const TGString& partner = net->GetPartnerName();
            name->SetText(std::u16string_view(partner.GetBuffer() != nullptr ? partner.GetBuffer() : u"",
                                              static_cast<std::size_t>(partner.GetLength())));
            name->SetHidden(false);
        }
    } else if (!partnerOptional_) {
        SetStringFromTable("PartnerString", "WtOptionalPartner");
    }
    if (net != nullptr) {
        if (practice != nullptr && net->GetWaitTime(0) > Globals::Instance().minWIQWait) {
            practice->SetState(UIButton::STATE_ENABLED);
        }
        const bool synchronized = net->IsGameSynchronized();
        SetRideDownText(synchronized, true);
        // The dialog is offered only while the game is unsynchronised and no held start is
        // pending, so a start that arrived before Enter is not interrupted.
        if (!synchronized && !IsBeginGameSet()) {
            HandleQuery();
        }
    }
    BindServerEvents();
}

void Waiting::BindServerEvents() {
    SceneManager& manager = GetManager();
    events_ = std::make_unique<ScreenEventHandler>(kWaitingHandlerType, "WaitingEventHandler");
    events_->BindDisconnect("WaitingEventHandler::HandleDisconnect", manager);
    events_->Bind(kBuddyDisconnectEventId, "WaitingEventHandler::HandleBuddyDisconnect",
                  [this](TGEvent*) { HandleBuddyDisconnect(); });
    events_->Bind(kGameSynchronizedEventId, "WaitingEventHandler::HandleGameSynchronized", [this](TGEvent* event) {
        // Only integer connection events carry the synchronisation value; other events with this
        // id are ignored.
        if (event->IsA(GameConnectionIntEvent::TYPE_ID)) {
            HandleGameSynchronized(static_cast<GameConnectionIntEvent*>(event)->GetValue());
        }
    });
    events_->Bind(kQueryEventId, "WaitingEventHandler::HandleQuery", [this](TGEvent*) { HandleQuery(); });
}

void Waiting::Leave() {
    // Leave on a screen that is not active does nothing, so events_ is kept and the base Leave
    // does not run twice.
    if (!IsActive()) {
        return;
    }
    events_.reset();
    GameScene::Leave();
}

void Waiting::Update(float seconds) {
    GameScene::Update(seconds);
    NetHandler* net = GetNet();
    // Switching to the lobby does not stop the rest of this frame's update below.
    if (net != nullptr && net->HasLeftQueue()) {
        GetManager().SwitchToScene(SceneManager::LOBBY);
    }
    const float wait = net != nullptr ? net->GetWaitTime(0) : 0.0f;
    if (UIString* time = FindString("TimeString"); time != nullptr) {
        // An optional-partner queue shows the wait-for-partner text until the wait reaches
        // kPartnerWaitSeconds, then the formatted time.
        if (queueMode_ && partnerOptional_ && wait < kPartnerWaitSeconds) {
            SetStringFromTable("TimeString", "wtWaitForPartner");
        } else {
            FormatTimeLeft(wait, time);
        }
    }
    if (beginGame_) {
        // The flag is cleared before the take, so a start the handler no longer holds is dropped
        // rather than retried next frame.
        beginGame_ = false;
        // The front holds the start until it is taken up here; an invitation or queue entry that
        // ended since (declined, withdrawn, left, its connection gone) took its start with it.
        if (net == nullptr || net->TakeGameStart()) {
            StartMission();
        }
    }
}

bool Waiting::IsBeginGameSet() const {
    const NetHandler* net = GetNet();
    // Reports a start as pending only while the handler still holds it; offline, a set flag alone
    // counts.
    return beginGame_ && (net == nullptr || net->HoldsGameStart());
}

void Waiting::StartMission() {
    // The mission waits for server synchronisation, unlike practice, which clears both this and
    // the partnered flag.
    Globals::Instance().waitForServerSynchronization = true;
    if (FrontEndModule* frontEnd = GetManager().GetFrontEnd(); frontEnd != nullptr) {
        frontEnd->RequestState(FrontEndModule::kMissionState);
    }
}

void Waiting::BeginGame() {
    // A simulated-start dialog still open on top is popped first, since the game is starting.
    if (GetManager().IsShown(SceneManager::QUERY_START_SIMULATED)) {
        GetManager().PopScene();
    }
    beginGame_ = true;
}

void Waiting::Back() {
    if (NetHandler* net = GetNet(); net != nullptr) {
        // Back only asks the server to leave the queue; the screen changes when Update sees
        // HasLeftQueue.
        net->SendExitQueue();
    }
}

void Waiting::PlayPractice() {
    Globals::Instance().waitForServerSynchronization = false;
    Globals::Instance().partnered = false;
    if (FrontEndModule* frontEnd = GetManager().GetFrontEnd(); frontEnd != nullptr) {
        frontEnd->RequestState(FrontEndModule::kMissionState);
    }
}

void Waiting::HandleBuddyDisconnect() {
    if (UIString* name = FindString("BuddyNameString"); name != nullptr) {
        name->SetHidden(true);
    }
    if (UIString* left = FindString("BuddyLeftString"); left != nullptr) {
        left->SetHidden(false);
    }
    SetStringFromTable("PartnerString", "wtRandomPartner");
}

void Waiting::HandleGameSynchronized(std::int32_t value) {
    // Value 1 hides the ride-down text and closes an open simulated-start dialog; any other value
    // shows the start-simulated text.
    if (value == 1) {
        SetRideDownText(true, false);
        if (GetManager().IsShown(SceneManager::QUERY_START_SIMULATED)) {
            GetManager().PopScene();
        }
    } else {
        SetRideDownText(false, false);
    }
}

void Waiting::HandleQuery() {
    SceneManager& manager = GetManager();
    // The dialog is pushed only when its scene exists and is not already shown, so repeated
    // queries never stack it.
    if (manager.GetScene(SceneManager::QUERY_START_SIMULATED) != nullptr &&
        !manager.IsShown(SceneManager::QUERY_START_SIMULATED)) {
        manager.PushScene(SceneManager::QUERY_START_SIMULATED);
    }
}

void Waiting::SetRideDownText(bool hidden, bool wait) {
    if (UIString* ride = FindString("RideDownString"); ride != nullptr) {
        ride->SetHidden(hidden);
        // The table text is set even when hidden, so the right text is ready whenever it is shown
        // again.
        SetStringFromTable("RideDownString", wait ? "wtRideDownWait" : "wtRideDownStartSimulated");
    }
}
