/*
 * Shows the last game's result. Enter loads the layout, binds the three buttons and a disconnect
 * handler, then picks the training or online view from the global server-synchronization flag.
 * Training compares the mission flow's record with the bests in the front end's settings (or the
 * online side's), raises them and saves them. Online fills both riders' figures from the front
 * end's last result. It works out and records the awards once per new result, pushes the award
 * dialog when there are any, and pings the statistics service. The event handler lives from Enter
 * until Leave.
 */
#include "game/screens/results/Debriefing.h"

#include <string>

#include "framework/config/TGConfig.h"
#include "game/screens/FrontEndModule.h"
#include "game/screens/SceneManager.h"
#include "game/screens/ScreenEventHandler.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/SettingsFile.h"
#include "game/screens/SettingsSection.h"
#include "game/screens/StatisticsPing.h"
#include "game/screens/front/BrowserDialog.h"
#include "game/screens/online/OnlineFront.h"
#include "game/screens/results/AwardDialog.h"
#include "game/screens/results/AwardEvaluator.h"
#include "game/world/Globals.h"
#include "game/world/flow/DebriefingRecord.h"
#include "net/game/NetHandler.h"
#include "ui/UIFrameSequence.h"
#include "ui/UIString.h"

namespace {

constexpr std::int32_t kDebriefingHandlerType = 33801;

// These free functions are the button callbacks: each casts the owning scene back to Debriefing
// and forwards the press.
void OnDebriefingBack(TGScene* scene, void*) { static_cast<Debriefing*>(scene)->BackToLobby(); }
void OnDebriefingTitle(TGScene* scene, void*) { static_cast<Debriefing*>(scene)->BackToTitle(); }
void OnDebriefingPrint(TGScene* scene, void*) { static_cast<Debriefing*>(scene)->Print(); }

// Installed as a sequence's finished callback, this restarts the sequence every time it ends,
// which is how PlayForever loops.
void ReplaySequence(UIFrameSequence* sequence, void*) { sequence->PlayNow(false); }

// The settings the screens write: the front end's, or the online side's when there is no module.
TGConfig* DebriefingSettings(const SceneManager& manager) {
    // The front end's settings take precedence; the online side's are used only when there is no
    // front-end module, and null comes back when neither exists.
    if (FrontEndModule* frontEnd = manager.GetFrontEnd(); frontEnd != nullptr) {
        return &frontEnd->GetConfig();
    }
    OnlineFront* online = manager.GetOnline();
    return online != nullptr ? &online->GetConfig() : nullptr;
}

// A null buffer yields an empty name instead of building a string from a null pointer.
std::u16string DebriefingName(const TGString& text) {
    return text.GetBuffer() != nullptr ? std::u16string(text.GetBuffer(), static_cast<std::size_t>(text.GetLength()))
                                       : std::u16string();
}

// Each byte becomes one UTF-16 unit, which is enough for the ASCII digits and " / " that SetNumber
// and SetFraction produce.
std::u16string DebriefingWide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

Debriefing::Debriefing(SceneManager& manager) : GameScene(manager) {}

Debriefing::~Debriefing() = default;

void Debriefing::Enter(SgCamera* camera) {
    GameScene::Enter(camera);
    LoadScreenLayout("UI/Debriefing.uix");
    BindButton("BackButton", &OnDebriefingBack);
    BindButton("BackSinglePlayerButton", &OnDebriefingTitle);
    BindButton("PrintButton", &OnDebriefingPrint);
    // A new handler is created on every Enter and dropped in Leave, so server messages reach this
    // screen only while it is shown.
    events_ = std::make_unique<ScreenEventHandler>(kDebriefingHandlerType, "DebriefingEventHandler");
    events_->BindDisconnect("DebriefingEventHandler::HandleDisconnect", GetManager());
    // These flags are cleared so that the getters report only the new bests of this showing.
    newHighScore_ = false;
    newHighBattery_ = false;
    if (Globals::Instance().waitForServerSynchronization) {
        ShowOnline();
    } else {
        ShowTraining();
    }
    GetManager().GetHost().PlayMusic(kMusic);
}

void Debriefing::Leave() {
    // An inactive screen returns at once, skipping both the handler reset and the base Leave.
    if (!IsActive()) {
        return;
    }
    events_.reset();
    GameScene::Leave();
}

void Debriefing::ShowTraining() {
    StartFrame("SinglePlayerFrame");
    const DebriefingRecord& record = DebriefingRecord::Instance();
    SetNumber("YourScoreString", record.score);
    SetFraction("YourBatteriesString", record.grabbedCells, record.releasedCells);

    TGConfig* settings = DebriefingSettings(GetManager());
    // Missing settings or a missing key count as a best of 0, so on a first run any positive score
    // is a new best.
    const auto best = [settings](const char* key) {
        return settings != nullptr && settings->HasKey(kBestSection, key) ? settings->GetInt(kBestSection, key) : 0;
    };
    std::int32_t bestScore = best("HighScore");
    // The comparison is strict: equalling the best keeps the flag off and starts no sequence.
    if (record.score > bestScore) {
        bestScore = record.score;
        newHighScore_ = true;
        PlayForever("NewHighScore");
    }
    SetNumber("HighScoreString", bestScore);
    std::int32_t bestBatteries = best("HighBattery");
    if (record.grabbedCells > bestBatteries) {
        bestBatteries = record.grabbedCells;
        newHighBattery_ = true;
        PlayForever("NewHighBattery");
    }
    SetNumber("HighBatteryString", bestBatteries);
    // Both bests are written back and the file saved even when neither changed.
    if (settings != nullptr) {
        settings->SetInt(kBestSection, "HighScore", bestScore);
        settings->SetInt(kBestSection, "HighBattery", bestBatteries);
        SaveSettingsFile(*settings);
    }
}

void Debriefing::ShowOnline() {
    SceneManager& manager = GetManager();
    OnlineFront* online = manager.GetOnline();
    // Without a standing connection, only the switch to the title screen happens; no result or
    // statistics are shown.
    if (online == nullptr || !online->IsConnected()) {
        manager.SwitchToScene(SceneManager::TITLE_SCREEN);
        return;
    }
    if (!Globals::Instance().partnered) {
        StartFrame("Multiplayer1Frame");
    }
    const NetHandler* net = online->GetNetHandler();
    if (UIString* buddy = FindString("BuddyNameString"); buddy != nullptr && net != nullptr) {
        buddy->SetText(DebriefingName(net->GetPartnerName()));
    }
    if (UIString* you = FindString("YourNameString"); you != nullptr) {
        you->SetText(DebriefingName(online->GetOwnCallsign()));
    }

    FrontEndModule* frontEnd = manager.GetFrontEnd();
    // With no front-end module, every figure shown is 0 from a default LastResult.
    const HighScores::LastResult result =
        frontEnd != nullptr ? frontEnd->GetHighScores().GetLastResult() : HighScores::LastResult{};
    if (result.ridersPresent == 0) {
        for (const char* name : {"Rider1String", "Rider2String", "Rider1ScoreString", "Rider2ScoreString"}) {
            if (UIControl* control = FindControl(name); control != nullptr) {
                control->SetHidden(true);
            }
        }
    } else {
        SetNumber("Rider1ScoreString", result.rider1Score);
        SetNumber("Rider2ScoreString", result.rider2Score);
    }
    SetNumber("YourScoreString", result.yourScore);
    SetNumber("BuddyScoreString", result.buddyScore);
    SetNumber("TeamScoreString", result.teamScore);
    SetFraction("YourBatteriesString", result.yourBatteries, result.batteryTotal);
    SetFraction("BuddyBatteriesString", result.buddyBatteries, result.batteryTotal);
    SetFraction("YourMoteString", result.yourAliens, result.alienTotal);
    SetFraction("BuddyMoteString", result.buddyAliens, result.alienTotal);

    // awardsPending_ starts true, ExpectNewResult sets it again and EvaluateAwards clears it. A
    // later showing of the same result therefore neither records again nor pushes the dialog
    // again.
    if (awardsPending_) {
        EvaluateAwards();
        if (!awards_.empty()) {
            if (auto* dialog = dynamic_cast<AwardDialog*>(manager.GetScene(SceneManager::AWARD_DIALOG));
                dialog != nullptr) {
                // The dialog gets its list before it is pushed, because its Enter starts showing
                // from that list.
                dialog->SetAwards(awards_);
                manager.PushScene(SceneManager::AWARD_DIALOG);
            }
        }
    }
    // The print button is revealed and the win ping sent only when the result says the mission was
    // won.
    if (result.missionWon != 0) {
        if (UIControl* print = FindControl("PrintButton"); print != nullptr) {
            print->SetHidden(false);
        }
        statistics_ping::Ping("WinAwardCert");
    }
    if (result.madeHighScoreList != 0) {
        if (UIControl* listed = FindControl("HighScoreListString"); listed != nullptr) {
            listed->SetHidden(false);
        }
    }
    // "FinishGame" is pinged on every online showing that passes the connection check, re-entries
    // included.
    statistics_ping::Ping("FinishGame");
}

void Debriefing::EvaluateAwards() {
    // The flag is lowered before the checks below. If the online side, the front end or the
    // callsign is missing, this result keeps an empty list, and later showings do not try again.
    awardsPending_ = false;
    awards_.clear();
    SceneManager& manager = GetManager();
    OnlineFront* online = manager.GetOnline();
    FrontEndModule* frontEnd = manager.GetFrontEnd();
    if (online == nullptr || frontEnd == nullptr) {
        return;
    }
    const TGString callsign = online->GetOwnCallsign();
    // An empty callsign would give no per-player section to record into, so nothing is evaluated.
    if (callsign.GetLength() == 0) {
        return;
    }
    awards_ = AwardEvaluator::Evaluate(frontEnd->GetHighScores().GetLastResult(), Globals::Instance().awardThreshold);
    if (awards_.empty()) {
        return;
    }
    TGConfig& settings = online->GetConfig();
    // The counters go into the callsign's own section of the online settings, which are saved at
    // once.
    AwardEvaluator::Record(settings, SettingsSectionName(callsign), awards_);
    SaveSettingsFile(settings);
}

void Debriefing::PlayForever(const char* name) {
    if (UIFrameSequence* sequence = FindFrameSequence(name); sequence != nullptr) {
        // The callback is set before the first play so the loop continues from the very first
        // finish.
        sequence->SetFinishedCallback(&ReplaySequence, nullptr);
        sequence->PlayNow(false);
    }
}

void Debriefing::SetNumber(const char* control, std::int32_t value) {
    if (UIString* text = FindString(control); text != nullptr) {
        text->SetText(DebriefingWide(std::to_string(value)));
    }
}

void Debriefing::SetFraction(const char* control, std::int32_t value, std::int32_t total) {
    if (UIString* text = FindString(control); text != nullptr) {
        // For example, 3 batteries grabbed out of 7 show as "3 / 7".
        text->SetText(DebriefingWide(std::to_string(value) + " / " + std::to_string(total)));
    }
}

void Debriefing::BackToLobby() { GetManager().SwitchToScene(SceneManager::LOBBY); }

void Debriefing::BackToTitle() { GetManager().SwitchToScene(SceneManager::TITLE_SCREEN); }

// Print mode is set on the shared browser dialog before it is pushed. If that scene is missing or
// is not a BrowserDialog, the press does nothing.
void Debriefing::Print() {
    SceneManager& manager = GetManager();
    if (auto* browser = dynamic_cast<BrowserDialog*>(manager.GetScene(SceneManager::BROWSER_DIALOG));
        browser != nullptr) {
        browser->SetMode(BrowserDialog::PRINT);
        manager.PushScene(SceneManager::BROWSER_DIALOG);
    }
}
