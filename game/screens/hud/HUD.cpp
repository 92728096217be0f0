/*
 * Runs the in-mission heads-up screen. Enter loads the layout, takes the bracket sprites and the
 * labels the HUD draws itself, builds the life bar, adds a HudOverlay that calls DrawOverlay,
 * attaches the event handler to the world and resets per-mission state; Leave undoes all of this.
 * Each Update drives the gauges, life bar, brackets, score flights, texts, chat and talking head
 * from the world and runs the end countdown. Events arrive as method calls, and layout sequences
 * report back through static callbacks that receive the HUD as their argument.
 */
#include "game/screens/hud/HUD.h"

#include <cstdio>

#include "app/DataHelpers.h"
#include "audio/voice/VoiceLine.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgNode.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "framework/config/TGConfig.h"
#include "framework/data/TGStringTable.h"
#include "framework/trace/TGTrace.h"
#include "game/screens/FrontEndModule.h"
#include "game/screens/MouseCursor.h"
#include "game/screens/SceneManager.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/front/TitleScreen.h"
#include "game/screens/hud/HUDEventHandler.h"
#include "game/screens/hud/HudChatLink.h"
#include "game/screens/hud/TargetBrackets.h"
#include "game/screens/hud/WebCamPicture.h"
#include "game/screens/webcam/WebCamManager.h"
#include "game/world/Globals.h"
#include "game/world/flow/MissionFlow.h"
#include "game/world/library/ObjStats.h"
#include "game/world/mission/Region.h"
#include "game/world/objects/BaseObj.h"
#include "game/world/objects/PlayerObj.h"
#include "net/game/NetHandler.h"
#include "platform/WindowMessages.h"
#include "ui/UIFrameSequence.h"
#include "ui/UIIcon.h"
#include "ui/UIProgressBar.h"
#include "ui/UISprite.h"
#include "ui/UIString.h"

namespace {

// Created in this order into bracketSprites_, whose index i pairs with entry.x[i] and entry.y[i]
// in DrawOverlay.
constexpr const char* kBracketIcons[5] = {"LTBracket", "RTBracket", "BLBracket", "BRBracket", "ZLabel"};
constexpr const char* kGiantIcons[4] = {"GLTBracket", "GRTBracket", "GBLBracket", "GBRBracket"};

// Widens each char into one UTF-16 unit; it is used here only for score texts that snprintf builds
// from digits, spaces, minus signs and backslashes.
std::u16string Widen(const std::string& text) { return {text.begin(), text.end()}; }

// The last control drawn: the HUD's own drawing over the layout.
class HudOverlay final : public UIControl {
public:
    // Holds a reference to the HUD, so the overlay must not outlive it.
    explicit HudOverlay(HUD& hud) : hud_(hud) {}
    void Draw() override { hud_.DrawOverlay(); }

private:
    HUD& hud_;
};

}  // namespace

// Announcements show through ShowAnnouncement. The net link asks the front end for its NetHandler
// on every call, so it follows a handler that changes or goes away.
HUD::HUD(SceneManager& manager)
    : GameScene(manager),
      announcements_([this](std::int32_t value) { return ShowAnnouncement(value); }),
      netLink_([this]() -> NetHandler* {
          FrontEndModule* frontEnd = GetManager().GetFrontEnd();
          return frontEnd != nullptr ? frontEnd->GetNetHandler() : nullptr;
      }),
      chat_(&netLink_),
      webCam_(WebCamManager::Instance(), *this, [this] {
          // Web camera pictures are wanted in an online game whose handler asks for them, or in
          // the test mission.
          const NetHandler* net = netLink_.IsConnected() ? GetManager().GetFrontEnd()->GetNetHandler() : nullptr;
          return (Globals::Instance().waitForServerSynchronization && net != nullptr && net->ShowWebCam()) ||
                 TitleScreen::IsTestMission();
      }) {}

HUD::~HUD() {
    // The camera is stopped before Leave, which returns at once when the scene is not active.
    webCam_.Stop();
    Leave();
}

Region* HUD::World() const { return GetManager().GetMissionWorld(); }

MissionFlow* HUD::Flow() const {
    FrontEndModule* frontEnd = GetManager().GetFrontEnd();
    // Null without a front end, or when its mission state is not a MissionFlow.
    return frontEnd != nullptr ? dynamic_cast<MissionFlow*>(frontEnd->GetState(FrontEndModule::kMissionState))
                               : nullptr;
}

float HUD::GetPixelWidth() const { return static_cast<float>(GetScreenWidth()); }

float HUD::GetPixelHeight() const { return static_cast<float>(GetScreenHeight()); }

// --- Show and hide -------------------------------------------------------------------------------

void HUD::Enter(SgCamera* camera) {
    GameScene::Enter(camera);
    LoadScreenLayout("UI/HUD.uix");
    BindControls();
    BuildLifeBar();
    AddControl("HudOverlay", new HudOverlay(*this), true);
    for (const char* name : {"Player1BatteryScore", "Player2BatteryScore", "Player1MoteScore", "Player2MoteScore"}) {
        if (UIString* text = FindString(name)) {
            text->SetText(u"0 \\ 0");
        }
    }
    // The mote controls show only online or in the test mission, the same condition under which
    // UpdateScoreTexts writes the mote text.
    if (IsOnlineOrTestMission()) {
        for (const char* name : {"Player1MoteScore", "Player1MoteIcon"}) {
            if (UIControl* control = FindControl(name)) {
                control->SetHidden(false);
            }
        }
    }
    // A new handler on each Enter, attached to the current mission world.
    events_ = std::make_unique<HUDEventHandler>(this);
    events_->Attach(World());
    // The mouse steers the craft and is centred every frame, so no pointer shows over the mission.
    if (MouseCursor* cursor = GetManager().GetCursor(); cursor != nullptr) {
        cursor->HideSystemCursor();
        cursor->SetSpriteHidden(true);
    }
    // The per-mission display state is reset here because the scene can be entered again for a
    // later mission.
    announcements_.Clear();
    webCamShown_ = false;
    scores_.Clear();
    brackets_.Clear();
    lifeAlert_.Stop();
    // Emptied so the first Update writes every score text, since none matches the cache.
    shownTexts_ = {};
    shieldHidden_ = refireHidden_ = true;
    smartBombPlaying_ = false;
    pulse_ = 0.0f;
    SetNames();
    // -1 means no end countdown is running.
    endCountdown_ = -1.0f;
    line_ = nullptr;
    headVisible_ = false;
    const TGConfig& config =
        GetManager().GetFrontEnd() != nullptr ? GetManager().GetFrontEnd()->GetConfig() : TGConfig::Instance();
    // Subtitles are on unless the setting exists and equals 0.
    subtitles_ = !config.HasKey("GameSetting", "ShowSubtitle") || config.GetInt("GameSetting", "ShowSubtitle") != 0;
    // The talking heads of the mission, when the mission flow has not loaded them; a mission
    // without the file talks without heads.
    if (popups_.GetSetCount() == 0) {
        popups_.Load(MissionFlow::kPopupFile);
    }
    // Set on every Enter, so the heads use the current world's animation library, or none without
    // a world.
    popups_.SetAnimations(World() != nullptr ? World()->GetAnimationLibrary() : nullptr);
    if (MissionFlow* flow = Flow()) {
        voices_ = &flow->GetVoiceManager();
        // The HUD becomes the flow's voice panel; Leave gives that up only while the flow still
        // uses the same voice manager.
        flow->SetVoicePanel(this);
    }
    // The world is drawn from the flight's start on, so the flight starts with the HUD.
    if (MissionFlow* flow = Flow(); flow != nullptr && !flow->IsFlightStarted()) {
        flow->BeginFlight();
    }
}

void HUD::BindControls() {
    for (std::size_t i = 0; i < bracketSprites_.size(); ++i) {
        // These sprites are the HUD's own; Leave releases and deletes them.
        bracketSprites_[i] = CreateIconSprite(kBracketIcons[i]);
    }
    for (std::size_t i = 0; i < giantSprites_.size(); ++i) {
        giantSprites_[i] = CreateIconSprite(kGiantIcons[i]);
    }
    // The labels are drawn by the HUD at places of its own, so they leave the layout's lists.
    auto takeLabel = [this](const char* name) -> UIString* {
        UIString* label = FindString(name);
        if (label != nullptr) {
            // Taken out of the layout with false, and from then on freed by Leave together with
            // the HUD's other sprites.
            RemoveControl(name, false);
        }
        return label;
    };
    saveUs_ = takeLabel("SaveUsString");
    grabMorv_ = takeLabel("GrabMorvString");
    floatingLabel_ = takeLabel("FloatingScoreString");
    std::array<UIString*, QuickChatLines::kLines> chat{};
    for (std::size_t i = 0; i < chat.size(); ++i) {
        // QuickChatString1 up to the line count; missing ones stay null.
        chat[i] = FindString("QuickChatString" + std::to_string(i + 1));
    }
    chatPanel_.Bind(chat);
    shieldGauge_ = FindControl("Shield");
    refireGauge_ = FindControl("RefireRate");
}

void HUD::BuildLifeBar() {
    lifeBar_ = nullptr;
    UIControl* size = FindControl("LifeBarOn");
    UISprite* fill = CreateIconSprite("BarOn");
    // When either is missing, no bar is built, the sprite made here is deleted and lifeBar_ stays
    // null.
    if (size == nullptr || fill == nullptr) {
        delete fill;
        return;
    }
    fill->SetSize(size->GetWidth(), size->GetHeight());
    auto bar = std::make_unique<UIProgressBar>();
    bar->SetIcons(fill, nullptr, UIProgressBar::FROM_LEFT, true);
    bar->SetSize(size->GetWidth(), size->GetHeight());
    bar->SetPosition(size->GetX(), size->GetY());
    bar->SetFraction(1.0f, true);
    lifeBar_ = bar.get();
    // The scene receives the bar; lifeBar_ keeps a borrowed pointer that Leave clears.
    AddControl("LifeBar", bar.release(), true);
    // The layout's own bar picture only gives the size.
    size->SetHidden(true);
}

bool HUD::IsOnlineOrTestMission() {
    return Globals::Instance().waitForServerSynchronization || TitleScreen::IsTestMission();
}

void HUD::SetNames() {
    UIString* name1 = FindString("Player1Name");
    const bool connected = chat_ != nullptr && chat_->IsConnected();
    const bool onlineOrTest = IsOnlineOrTestMission();
    // The partner's panel follows this game's partner flag, never a name left from an earlier game.
    partner_ = onlineOrTest && Globals::Instance().partnered;
    if (name1 != nullptr) {
        if (connected) {
            // Connected: the local player's name and a colon; otherwise the string table's Score
            // caption.
            name1->SetPlayerText(chat_->GetLocalName() + u":");
        } else {
            SetStringFromTable("Player1Name", "Score");
        }
    }
    if (partner_) {
        if (UIString* name2 = FindString("Player2Name"); name2 != nullptr && chat_ != nullptr) {
            name2->SetPlayerText(chat_->GetPartnerName() + u":");
        }
        for (const char* name : {"Player2Name", "Player2Score", "Player2MoteScore", "Player2MoteIcon",
                                 "Player2BatteryScore", "Player2BatteryIcon", "RightPanel"}) {
            if (UIControl* control = FindControl(name)) {
                control->SetHidden(false);
            }
        }
    }
    // A training mission played while queued for an online one shows the time left in the queue.
    if (connected && !onlineOrTest) {
        for (const char* name : {"TimeLeftString", "TimeString"}) {
            if (UIControl* control = FindControl(name)) {
                control->SetHidden(false);
            }
        }
        UpdateTimeText();
    }
    // Scores sit 15 pixels right of their captions.
    const std::pair<const char*, const char*> pairs[] = {
        {"Player1Name", "Player1Score"}, {"Player2Name", "Player2Score"}, {"TimeLeftString", "TimeString"}};
    for (const auto& [caption, value] : pairs) {
        UIString* c = FindString(caption);
        UIControl* v = FindControl(value);
        if (c != nullptr && v != nullptr) {
            // Example: a caption at x 20 with text 80 wide puts its value at x 115, keeping the
            // value's y.
            v->SetPosition(c->GetX() + c->GetTextWidth() + 15, v->GetY());
        }
    }
}

void HUD::Leave() {
    // Returns at once when the scene is not active, so the destructor's Leave after an earlier
    // Leave does nothing.
    if (!IsActive()) {
        return;
    }
    // The event handler goes first, so no world event reaches the HUD while it is taken apart.
    events_.reset();
    if (MissionFlow* flow = Flow(); flow != nullptr && voices_ == &flow->GetVoiceManager()) {
        flow->SetVoicePanel(nullptr);
    }
    SetTalkingHeadVisible(false);
    line_ = nullptr;
    popups_.Clear();
    // Release, delete and null, so a second pass finds nothing to free.
    auto free = [](auto*& control) {
        if (control != nullptr) {
            control->Release();
            delete control;
            control = nullptr;
        }
    };
    for (UISprite*& sprite : bracketSprites_) {
        free(sprite);
    }
    for (UISprite*& sprite : giantSprites_) {
        free(sprite);
    }
    // The taken labels are no longer the scene's: they go with the HUD's own.
    free(saveUs_);
    free(grabMorv_);
    free(floatingLabel_);
    chatPanel_.Unbind();
    lifeBar_ = nullptr;
    shieldGauge_ = refireGauge_ = nullptr;
    webCamTexture_ = nullptr;
    GameScene::Leave();
    // The game's own pointer shows again; the system's stays hidden, since the two would show
    // together and the game's pointer alone is drawn over the screens.
    if (MouseCursor* cursor = GetManager().GetCursor(); cursor != nullptr) {
        cursor->HideSystemCursor();
        cursor->SetSpriteHidden(false);
    }
}

// --- The frame -----------------------------------------------------------------------------------

void HUD::PlaySequence(const char* name, void (*done)(UIFrameSequence*, void*)) {
    // With no such sequence, the finish callback runs at once with a null sequence, so the
    // announcement queue or the voice manager is not left waiting.
    UIFrameSequence* sequence = FindFrameSequence(name);
    if (sequence == nullptr) {
        if (done != nullptr) {
            done(nullptr, this);
        }
        return;
    }
    sequence->SetFinishedCallback(done, this);
    sequence->PlayNow(false);
}

void HUD::Update(float seconds) {
    pulse_ += seconds * kPulsePerSecond;
    // Keeps pulse_ in [0, 1). Example: 0.9 plus a step of 0.3 becomes 0.2.
    while (pulse_ >= 1.0f) {
        pulse_ -= 1.0f;
    }
    // Without a world, only the rising scores and the chat lines age.
    if (Region* world = World(); world != nullptr) {
        UpdateWebCam();
        if (const PlayerObj* player = world->GetLocalPlayer()) {
            UpdateGauges(*player);
            UpdateLifeBar(*player);
        }
        UpdateBrackets(*world, seconds);
        scores_.Update(seconds);
        UpdateTimeText();
        UpdateScoreTexts(*world);
        chatPanel_.Update(seconds);
        popups_.UpdateCurrent(world->GetTime());
        // HandleEndMission sets the countdown. Once it reaches zero or less, the world is told the
        // mission is over and the value goes back to -1, so this happens once.
        if (endCountdown_ >= 0.0f) {
            endCountdown_ -= seconds;
            if (endCountdown_ <= 0.0f) {
                endCountdown_ = -1.0f;
                world->SetMissionOver();
            }
        }
    } else {
        scores_.Update(seconds);
        chatPanel_.Update(seconds);
    }
    GameScene::Update(seconds);
}

void HUD::UpdateWebCam() {
    const Region* world = World();
    if (webCamShown_ && world != nullptr &&
        world->GetTime() - webCamShownAt_ > kWebCamStalePeriods * Globals::Instance().webCamFrequency) {
        webCamShown_ = false;
        PlaySequence("SlideLeftBack");
    }
}

void HUD::UpdateGauges(const PlayerObj& player) {
    const bool shield = player.GetShieldTimeLeft() > 0.0f;
    // The gauge hides once when the shield runs out, and shows again only when shield time is left
    // and the gauge control is hidden.
    if (!shield && !shieldHidden_) {
        shieldHidden_ = true;
        PlaySequence("HideShield");
    } else if (shield && shieldGauge_ != nullptr && shieldGauge_->IsHidden()) {
        shieldHidden_ = false;
        PlaySequence("ShowShield");
    }
    // The refire gauge shows while a power-up shortens the refire.
    const bool refire = player.GetPowerUpTimeLeft() > 0.0f;
    if (!refire && !refireHidden_) {
        refireHidden_ = true;
        PlaySequence("HideRefire");
    } else if (refire && refireGauge_ != nullptr && refireGauge_->IsHidden()) {
        refireHidden_ = false;
        PlaySequence("ShowRefire");
    }
    // The flag stays set until SmartBombDone runs at the sequence's end, so one bomb starts the
    // sequence only once.
    if (player.IsSmartBombSet() && !smartBombPlaying_) {
        smartBombPlaying_ = true;
        PlaySequence("ShowSmartBomb", &HUD::SmartBombDone);
    }
}

void HUD::SmartBombDone(UIFrameSequence*, void* hud) { static_cast<HUD*>(hud)->smartBombPlaying_ = false; }

void HUD::UpdateLifeBar(const PlayerObj& player) {
    const bool down = player.IsSpinning();
    // Clamped so the index into the three spin times stays in range.
    const std::int32_t difficulty = std::clamp(player.GetDifficulty(), 0, 2);
    const float recovery = Globals::Instance().spinTime[difficulty];
    const ObjStats* stats = player.GetStats();
    // Without stats, the base object's initial life is the maximum.
    const float maxLife = stats != nullptr ? stats->life : BaseObj::kInitialLife;
    // Life is kept in hundredths of the maximum's unit, so the fraction keeps its precision.
    const float fraction = LifeBarAlert::Fraction(down, player.GetSpinElapsed(), recovery,
                                                  static_cast<std::int32_t>(player.GetLife() * 100.0f),
                                                  static_cast<std::int32_t>(maxLife * 100.0f));
    // A true result from the alert plays its sound this frame, timed by the host's frame time.
    if (lifeAlert_.Update(down, fraction, GetManager().GetHost().GetFrameTime())) {
        GetManager().GetHost().PlaySound(LifeBarAlert::kSound);
    }
    if (lifeBar_ != nullptr) {
        lifeBar_->SetFraction(fraction);
        // The alert decides whether the bar is shown this frame.
        lifeBar_->SetHidden(!lifeAlert_.IsBarShown());
    }
}

void HUD::UpdateBrackets(const Region& world, float seconds) {
    // The brackets are rebuilt from nothing every frame.
    brackets_.Clear();
    std::vector<std::int32_t> arrived;
    // Flights move here, and those that arrive are announced before the new brackets are laid out.
    scores_.UpdateFlights(seconds, arrived);
    for (const std::int32_t value : arrived) {
        QueueAnnouncement(value);
    }
    TargetBrackets::Layout layout;
    layout.width = GetPixelWidth();
    layout.height = GetPixelHeight();
    layout.sizes = BracketSizes();
    if (saveUs_ != nullptr) {
        layout.saveUsWidth = static_cast<float>(saveUs_->GetWidth());
        layout.saveUsHeight = static_cast<float>(saveUs_->GetHeight());
    }
    if (grabMorv_ != nullptr) {
        layout.grabWidth = static_cast<float>(grabMorv_->GetWidth());
        layout.grabHeight = static_cast<float>(grabMorv_->GetHeight());
    }
    layout.pulse = pulse_;
    TargetBrackets::AddTargetsAhead(world, layout, brackets_);
}

HudBrackets::Sizes HUD::BracketSizes() const {
    HudBrackets::Sizes sizes;
    // Corner sprite 0 gives the size used for every corner.
    if (const UISprite* corner = bracketSprites_[0]) {
        sizes.cornerWidth = static_cast<float>(corner->GetWidth());
        sizes.cornerHeight = static_cast<float>(corner->GetHeight());
    }
    if (const UISprite* label = bracketSprites_[HudBracket::LABEL]) {
        sizes.labelWidth = static_cast<float>(label->GetWidth());
        sizes.labelHeight = static_cast<float>(label->GetHeight());
    }
    return sizes;
}

void HUD::UpdateTimeText() {
    if (chat_ == nullptr || !chat_->IsConnected()) {
        return;
    }
    if (UIString* time = FindString("TimeString")) {
        FormatTimeLeft(chat_->GetTimeLeft(), time);
    }
}

void HUD::UpdateScoreTexts(const Region& world) {
    const bool aliens = IsOnlineOrTestMission();
    // Without a partner, only the local player's record is shown.
    const int players = partner_ ? 2 : 1;
    for (int p = 0; p < players; ++p) {
        const Region::ResultRecord* record = world.GetResultRecord(p);
        if (record == nullptr) {
            continue;
        }
        const Region::ResultRecord& r = *record;
        std::int32_t batteries = 0;
        std::int32_t batteryTotal = 0;
        // The battery counts sum four grabbed and four released kinds.
        for (std::size_t k = 0; k < 4; ++k) {
            batteries += r[Region::kGrabbedCounts + k];
            batteryTotal += r[Region::kReleasedCounts + k];
        }
        char text[3][48];
        std::snprintf(text[0], sizeof text[0], "%d", static_cast<int>(r[0]));
        std::snprintf(text[1], sizeof text[1], "%d \\ %d", static_cast<int>(batteries), static_cast<int>(batteryTotal));
        std::snprintf(text[2], sizeof text[2], "%d \\ %d",
                      static_cast<int>(r[Region::kGrabbedCounts + Region::BATTERY_ALIEN]),
                      static_cast<int>(r[Region::kReleasedCounts + Region::BATTERY_ALIEN]));
        const std::string prefix = "Player" + std::to_string(p + 1);
        const char* names[3] = {"Score", "BatteryScore", "MoteScore"};
        for (int i = 0; i < 3; ++i) {
            // Cached per player and per text, so SetText runs only on a change; the mote text is
            // skipped outside online and test missions.
            if ((i == 2 && !aliens) || shownTexts_[p][i] == text[i]) {
                continue;
            }
            shownTexts_[p][i] = text[i];
            if (UIString* control = FindString(prefix + names[i])) {
                control->SetText(Widen(text[i]));
            }
        }
    }
}

// --- Events --------------------------------------------------------------------------------------

void HUD::AddFloatingScore(std::span<const std::uint8_t> payload) {
    const std::optional<FloatingScores::Payload> score = FloatingScores::ReadPayload(payload);
    const Region* world = World();
    const SgCamera* camera = world != nullptr ? world->GetActiveCamera() : nullptr;
    // Dropped without a trace when the payload is short or not finite, or when there is no active
    // camera.
    if (!score || camera == nullptr) {
        return;
    }
    float fx = 0.0f;
    float fy = 0.0f;
    // The projection gives fractions of the screen, turned into pixels below; a point that does
    // not project is dropped.
    if (!ProjectToScreen(*camera, SgVector3(score->x, score->y, score->z), fx, fy)) {
        return;
    }
    const float bw = floatingLabel_ != nullptr ? static_cast<float>(floatingLabel_->GetWidth()) : 0.0f;
    const float bh = floatingLabel_ != nullptr ? static_cast<float>(floatingLabel_->GetHeight()) : 0.0f;
    const float width = GetPixelWidth();
    const float height = GetPixelHeight();
    // Example: fx 0.5 on a screen 800 wide centres the label at x 400. A full slot pool drops the
    // score.
    scores_.Add(score->score, fx * width, fy * height, bw, bh, width, height);
}

void HUD::StartScoreFlight(float x, float y, float z, float radius, std::int32_t remaining) {
    const Region* world = World();
    const SgCamera* camera = world != nullptr ? world->GetActiveCamera() : nullptr;
    const UIControl* panel = FindControl("LeftPanel");
    float fx = 0.0f;
    float fy = 0.0f;
    if (camera == nullptr || panel == nullptr || !ProjectToScreen(*camera, SgVector3(x, y, z), fx, fy)) {
        // Nothing to fly: the count is announced at once.
        QueueAnnouncement(remaining);
        return;
    }
    float ux = fx;
    float uy = fy;
    // A second point, radius units along the camera's world up, measures the target's projected
    // height in pixels.
    ProjectToScreen(*camera, SgVector3(x, y, z) + camera->GetWorldUp() * radius, ux, uy);
    const float height = GetPixelHeight();
    const float projected = std::abs(uy - fy) * height;
    const UISprite* label = bracketSprites_[HudBracket::LABEL];
    const float lw = label != nullptr ? static_cast<float>(label->GetWidth()) : 0.0f;
    const float lh = label != nullptr ? static_cast<float>(label->GetHeight()) : 0.0f;
    const float sx = fx * GetPixelWidth() - lw * 0.5f;
    // The label starts centred above the target, one label height and 2 more pixels above its
    // projected top.
    const float sy = fy * height - projected - lh - 2.0f;
    // It flies to 5 pixels right of and 2 pixels above the left panel's corner; a full flight list
    // announces at once.
    if (!scores_.StartFlight(sx, sy, remaining, panel->GetX() + 5, panel->GetY() - 2)) {
        QueueAnnouncement(remaining);
    }
}

void HUD::HandleEndMission() {
    Region* world = World();
    if (world == nullptr) {
        return;
    }
    // When the camera snaps to the viewpoint, the view gets kEndDelay seconds; otherwise 0 ends
    // the mission on the next Update.
    endCountdown_ = world->SnapCameraToViewpoint() ? kEndDelay : 0.0f;
}

void HUD::HandleDisconnect() {
    SceneManager& manager = GetManager();
    // An open quit dialog is popped first, and the disconnect notice is pushed only when it is not
    // already shown.
    if (manager.IsShown(SceneManager::QUIT_MISSION_DIALOG)) {
        manager.PopScene();
    }
    if (!manager.IsShown(SceneManager::SERVER_DISCONNECT)) {
        manager.PushScene(SceneManager::SERVER_DISCONNECT);
    }
}

void HUD::QueueAnnouncement(std::int32_t value) { announcements_.Queue(value); }

bool HUD::ShowAnnouncement(std::int32_t value) {
    UIString* para = FindString("SpecialTargetPara");
    std::u16string text;
    // Key choice: a negative value gives Mote_TRIGGERED, 0 gives ST_TRIGGERED, and n gives
    // ST_LEFTn, so 3 looks up ST_LEFT3.
    if (value < 0) {
        text = GetText("Mote_TRIGGERED");
    } else if (value == 0) {
        text = GetText("ST_TRIGGERED");
    } else {
        text = GetText(("ST_LEFT" + std::to_string(value)).c_str());
    }
    if (text.empty() || para == nullptr) {
        // Nothing to show for it: the next announcement need not wait.
        return false;
    }
    para->SetText(text);
    if (value <= 0) {
        if (webCamShown_) {
            // The lit variants play only while the web camera picture is out.
            PlaySequence(value < 0 ? "ShowMoteLit" : "ShowSpecialLit");
        }
        // The finish callback completes this entry in the queue, so the next announcement can
        // show.
        PlaySequence("FlashSpecial", &HUD::AnnouncementDone);
    } else {
        PlaySequence("ShowSpecial", &HUD::AnnouncementDone);
    }
    return true;
}

void HUD::AnnouncementDone(UIFrameSequence*, void* hud) { static_cast<HUD*>(hud)->announcements_.Complete(); }

// --- Quick chat and keys -------------------------------------------------------------------------

std::u16string HUD::GetQuickChatText(std::size_t place) const { return chatPanel_.GetText(place); }

void HUD::ShowQuickChatMessage(std::int32_t number, bool local) {
    if (chat_ == nullptr || !chat_->IsConnected()) {
        return;
    }
    const std::u16string message = GetText(("QuickChatMessage" + std::to_string(number)).c_str());
    if (message.empty()) {
        return;
    }
    std::int32_t order = 0;
    // ShowLine returns null when nothing is shown. Otherwise order picks the matching sequence:
    // order 0 plays ShowQuickChat1.
    if (chatPanel_.ShowLine((local ? chat_->GetLocalName() : chat_->GetPartnerName()) + u": " + message, order) ==
        nullptr) {
        return;
    }
    PlaySequence(("ShowQuickChat" + std::to_string(order + 1)).c_str());
}

bool HUD::HandleWindowMessage(std::uint32_t message, std::uint32_t parameter) {
    // Only character messages count, and only when no fade runs; anything else returns false.
    if (message != platform::WM_CHAR || GetManager().GetFadeTime() > 0.0f) {
        return false;
    }
    const std::uint32_t key = parameter;
    if (key == 10 || key == 'Q' || key == 'q') {
        // Offline the game stops while the dialog asks; its continue resumes it. Online the
        // partner's game cannot wait, so the mission runs on behind the dialog.
        if (!Globals::Instance().waitForServerSynchronization) {
            GetManager().GetHost().SetPaused(true);
        }
        GetManager().PushScene(SceneManager::QUIT_MISSION_DIALOG);
        return true;
    }
    if (key >= '1' && key <= '4') {
        // Keys 1 to 4 are always consumed, but only when the cooldown allows is the message shown
        // locally and its number sent to the partner.
        if (chatPanel_.TryStartCooldown()) {
            const auto number = static_cast<std::int32_t>(key - '0');
            ShowQuickChatMessage(number, true);
            if (chat_ != nullptr) {
                chat_->SendQuickChat(number);
            }
        }
        return true;
    }
    // Developer keys work only with the debug switch.
    return Globals::Instance().debug && HandleDeveloperKey(key);
}

bool HUD::HandleDeveloperKey(std::uint32_t key) {
    ScreenHost& host = GetManager().GetHost();
    // Online, the time keys are consumed but change nothing.
    const bool offline = !Globals::Instance().waitForServerSynchronization;
    Region* world = World();
    switch (key) {
        case 'f':
            if (world != nullptr) {
                world->SnapCameraToViewpoint();
            }
            return true;
        case 'p':
            if (offline) {
                host.SetPaused(!host.IsPaused());
            }
            return true;
        case 's':
            if (offline) {
                host.SetTimeScale(host.GetTimeScale() == kSlowTimeScale ? 1.0f : kSlowTimeScale);
            }
            return true;
        case 't':
            if (offline) {
                const float scale = host.GetTimeScale();
                // Cycles 1, 2, 10, 1; any other scale, such as the slow one, goes back to 1.
                host.SetTimeScale(scale == 1.0f ? 2.0f : scale == 2.0f ? 10.0f : 1.0f);
            }
            return true;
        case 'v':
            // The mission's win, as the world's own trigger sends it.
            if (world != nullptr) {
                world->TriggerVoiceSet("MissionWin", 0);
            }
            return true;
        default:
            return false;
    }
}

// --- Voice panel ---------------------------------------------------------------------------------

void HUD::OpenVoicePanel(VoiceLine& line, bool firstOfConversation) {
    line_ = &line;
    // The first line of a conversation slides the panel in on the hero's or Morv's side, and
    // PanelOpened shows the subtitle and head when the slide ends.
    if (firstOfConversation) {
        PlaySequence(line.IsHero() ? "SlideRight" : "SlideMorvRight", &HUD::PanelOpened);
        return;
    }
    ShowSubtitle();
    SetTalkingHeadVisible(true);
}

void HUD::PanelOpened(UIFrameSequence*, void* hud) {
    auto* self = static_cast<HUD*>(hud);
    self->ShowSubtitle();
    self->SetTalkingHeadVisible(true);
}

void HUD::ShowSubtitle() {
    if (voices_ != nullptr) {
        // The next queued line starts here whether or not subtitles are shown.
        voices_->PlayNextQueuedLine();
    }
    if (!subtitles_ || line_ == nullptr) {
        return;
    }
    UIString* para = FindString("SubtitlePara");
    const TGStringTable* table = voices_ != nullptr ? voices_->GetStringTable() : nullptr;
    if (para != nullptr && table != nullptr) {
        // Looked up by the line's text key; an entry with no buffer leaves the old text in place.
        const TGString& text = table->Lookup(line_->GetTextKey().c_str()).text;
        if (text.GetBuffer() != nullptr) {
            para->SetText(std::u16string_view(text.GetBuffer(), static_cast<std::size_t>(text.GetLength())));
        }
    }
    PlaySequence("ShowSubtitle");
}

void HUD::SetTalkingHeadVisible(bool visible) {
    headVisible_ = visible;
    if (visible && line_ != nullptr) {
        const Region* world = World();
        // Phonemes are passed only when the line has some, and the world's time starts the
        // animation.
        popups_.Show(world != nullptr ? world->GetTime() : 0.0f, line_->GetPopup(),
                     line_->GetPhonemes().empty() ? nullptr : &line_->GetPhonemes(), line_->GetAnimationKey());
    } else {
        popups_.StopCurrent();
    }
}

void HUD::CloseVoicePanel(bool animated) {
    SetTalkingHeadVisible(false);
    // The voice manager hears of the close when the last sequence ends (at once without one).
    if (animated) {
        // With no line, the hero's side is used.
        const bool hero = line_ == nullptr || line_->IsHero();
        PlaySequence(hero ? "SlideRightBack" : "SlideMorvRightBack", &HUD::PanelClosed);
    }
    // The cases: animated with subtitles, the slide's end reports and HideSubtitle reports
    // nothing. Not animated, HideSubtitle's end reports. Not animated and without subtitles, the
    // close is reported now.
    if (subtitles_) {
        PlaySequence("HideSubtitle", animated ? nullptr : &HUD::PanelClosed);
    } else if (!animated) {
        PanelClosed(nullptr, this);
    }
    // Cleared only after the side has been picked from it.
    line_ = nullptr;
}

void HUD::PanelClosed(UIFrameSequence*, void* hud) {
    auto* self = static_cast<HUD*>(hud);
    if (self->voices_ != nullptr) {
        self->voices_->OnPanelClosed();
    }
}

// --- Web camera ----------------------------------------------------------------------------------

void HUD::ShowPicture(std::span<const std::uint8_t> jpeg) {
    const WebCamPicture picture(jpeg);
    // A failed decode is traced, but the control is still resized to the picture's reported size
    // and the slide-in still runs.
    if (!picture.HasPixels()) {
        TGTRACE(TGTRACE_GAME_GENERAL, "HUD: web-camera picture not shown: %s\n", picture.GetError().c_str());
    }
    if (UIControl* control = FindControl("WebCam")) {
        auto* icon = dynamic_cast<UIIcon*>(control);
        // The WebCam control can be an icon holding a sprite or a sprite itself.
        UISprite* sprite = icon != nullptr ? icon->GetSprite() : dynamic_cast<UISprite*>(control);
        if (picture.HasPixels()) {
            SgSourceTexture::FormatPreferences preferences;
            // The texture is held in webCamTexture_ until the next picture or Leave.
            webCamTexture_ = SgSourceTexture::CreateFromPixelData(picture.GetPixels().Get(), preferences);
            if (sprite != nullptr && webCamTexture_ != nullptr) {
                sprite->SetImage(webCamTexture_.Get(), 0, 0, static_cast<std::int32_t>(picture.GetWidth()),
                                 static_cast<std::int32_t>(picture.GetHeight()));
            }
        }
        control->SetSize(static_cast<std::int32_t>(picture.GetWidth()), static_cast<std::int32_t>(picture.GetHeight()));
    }
    const Region* world = World();
    // The show time restarts with every picture, and UpdateWebCam measures staleness from it.
    webCamShownAt_ = world != nullptr ? world->GetTime() : 0.0f;
    if (!webCamShown_) {
        webCamShown_ = true;
        PlaySequence("SlideLeft");
    }
}

// --- Drawing -------------------------------------------------------------------------------------

bool HUD::GetHeadViewPort(SgRenderer::Rect& port) const {
    const UIControl* panel = FindControl("PopupPort");
    const float width = GetPixelWidth();
    const float height = GetPixelHeight();
    if (panel == nullptr || width <= 0.0f || height <= 0.0f) {
        return false;
    }
    const auto x = static_cast<float>(panel->GetX());
    const auto y = static_cast<float>(panel->GetY());
    // Fractions of the screen, with y flipped so the top is 1. Example: a panel at y 0 and 100
    // high on a screen 600 high gives top 1 and bottom about 0.833.
    port.left = x / width;
    port.right = (x + static_cast<float>(panel->GetWidth())) / width;
    port.top = 1.0f - y / height;
    port.bottom = 1.0f - (y + static_cast<float>(panel->GetHeight())) / height;
    return true;
}

void HUD::Draw() {
    SgCamera* screen = GetManager().GetCamera();
    SgRenderer::Rect port;
    // The talking head is drawn before the layout, so the layout's controls draw over it.
    if (headVisible_ && screen != nullptr && GetHeadViewPort(port)) {
        popups_.DrawCurrent(*screen, port);
    }
    GameScene::Draw();
}

void HUD::DrawSpriteAt(UISprite* sprite, std::int32_t x, std::int32_t y) {
    if (sprite != nullptr) {
        // The same sprite is moved and drawn at each place, so one sprite serves every bracket.
        sprite->SetPosition(x, y);
        DrawControl(sprite);
    }
}

void HUD::DrawLabelAt(UIString* label, std::int32_t x, std::int32_t y) {
    if (label != nullptr) {
        label->SetPosition(x, y);
        DrawControl(label);
    }
}

void HUD::DrawOverlay() {
    for (const HudBracket& entry : brackets_.GetEntries()) {
        switch (entry.kind) {
            case HudBracket::TARGET:
                for (std::size_t i = 0; i < bracketSprites_.size(); ++i) {
                    DrawSpriteAt(bracketSprites_[i], entry.x[i], entry.y[i]);
                }
                break;
            case HudBracket::GIANT:
                for (std::size_t i = 0; i < giantSprites_.size(); ++i) {
                    DrawSpriteAt(giantSprites_[i], entry.x[i], entry.y[i]);
                }
                break;
            case HudBracket::SAVE_US:
                DrawLabelAt(saveUs_, entry.x[HudBracket::LABEL], entry.y[HudBracket::LABEL]);
                break;
            case HudBracket::GRAB:
                DrawLabelAt(grabMorv_, entry.x[HudBracket::LABEL], entry.y[HudBracket::LABEL]);
                break;
            default:
                break;
        }
    }
    for (const ScoreFlight& flight : scores_.GetFlights()) {
        // Each flight is drawn with the label sprite at its current place.
        DrawSpriteAt(bracketSprites_[HudBracket::LABEL], static_cast<std::int32_t>(flight.x),
                     static_cast<std::int32_t>(flight.y));
    }
    if (floatingLabel_ != nullptr) {
        for (const FloatingScore& score : scores_.GetSlots()) {
            if (score.timeLeft <= 0.0f) {
                continue;
            }
            const bool negative = score.value < 0;
            const float alpha = FloatingScores::Alpha(score);
            // Negative scores draw red with a white shadow, the others white with a black shadow;
            // both fade with Alpha.
            const float colour[4] = {1.0f, negative ? 0.25f : 1.0f, negative ? 0.25f : 1.0f, alpha};
            const float shadow[4] = {negative ? 1.0f : 0.0f, negative ? 1.0f : 0.0f, negative ? 1.0f : 0.0f, alpha};
            floatingLabel_->SetColor(colour);
            floatingLabel_->SetShadowColor(shadow);
            // One label is recoloured and given new text for each score, then drawn at once, so
            // every score keeps its own look.
            floatingLabel_->SetText(std::to_string(score.value).c_str());
            DrawLabelAt(floatingLabel_, static_cast<std::int32_t>(score.x), static_cast<std::int32_t>(score.y));
        }
    }
}
