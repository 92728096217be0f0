#pragma once
// HUD: the head-up display drawn over a running mission: the gauges, the life bar and its alert,
// the scores, batteries and aliens of one or two players, the time left, brackets around the
// targets ahead, rising score numbers, score labels flying to the score panel, the special-target
// announcements, three quick-chat lines, the web-camera picture panel and the end countdown.
// Showing it starts the mission's flight.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "audio/voice/VoiceManager.h"
#include "engine/core/object/SgPointer.h"
#include "engine/core/scene/SgRenderer.h"
#include "game/screens/GameScene.h"
#include "game/screens/hud/AnnouncementQueue.h"
#include "game/screens/hud/FloatingScores.h"
#include "game/screens/hud/HudBrackets.h"
#include "game/screens/hud/HudNetLink.h"
#include "game/screens/hud/HudWebCam.h"
#include "game/screens/hud/LifeBarAlert.h"
#include "game/screens/hud/PopupManager.h"
#include "game/screens/hud/QuickChatLines.h"
#include "game/screens/webcam/WebCamPanel.h"

class HUDEventHandler;
class HudChatLink;
class MissionFlow;
class PlayerObj;
class Region;
class SgSourceTexture;
class UIControl;
class UIProgressBar;
class UISprite;
class UIString;

// Main thread only.
class HUD : public GameScene, public WebCamPanel, public VoicePanelHooks {
public:
    static constexpr std::int32_t kIndex = 16;
    static constexpr float kPulsePerSecond = 1.0f;
    // The end countdown after the camera has snapped to its viewpoint.
    static constexpr float kEndDelay = 2.0f;
    // The web-camera panel slides out when no picture came for this many feed periods.
    static constexpr float kWebCamStalePeriods = 5.0f;
    // The developer keys' slow motion.
    static constexpr float kSlowTimeScale = 0.01f;

    explicit HUD(SceneManager& manager);
    ~HUD() override;

    const char* GetClassName() const override { return "HUD"; }
    std::int32_t GetSceneIndex() const override { return kIndex; }

    void Enter(SgCamera* camera) override;
    void Leave() override;
    void Update(float seconds) override;
    // The talking head into its panel (while it shows), then the layout and the HUD's own.
    void Draw() override;
    // What the HUD draws at places of its own (brackets, flights, scores), over the layout's
    // controls and at the layout's scale; a control at the top of the draw list calls it.
    void DrawOverlay();
    // "Q", "q" and line feed open the quit dialog (pausing the game in an offline mission, which
    // the dialog resumes); "1" to "4" send a quick-chat message. With the developer switch
    // ("Debug"): "f" snaps the camera to its viewpoint, "v" wins the mission, and offline "p"
    // toggles the pause, "s" the time scale between 0.01 and 1, "t" steps it 1, 2, 10.
    bool HandleWindowMessage(std::uint32_t message, std::uint32_t parameter) override;

    // --- The HUD's events ---
    // A shown score: x, y, z and the score; shorter payloads are ignored.
    void AddFloatingScore(std::span<const std::uint8_t> payload);
    // A special target destroyed at the world point with its bound radius: a label flies from it
    // to the score panel and announces `remaining` when it arrives.
    void StartScoreFlight(float x, float y, float z, float radius, std::int32_t remaining);
    // The end of the mission: the camera snaps to its viewpoint and the mission ends 2 s later
    // (at once when there is no viewpoint).
    void HandleEndMission();
    // An announcement: -1 aliens released, 0 all special targets destroyed, n targets left.
    void QueueAnnouncement(std::int32_t value);
    // Quick-chat message n on the next line, from the local player or the partner.
    void ShowQuickChatMessage(std::int32_t number, bool local);
    // The connection was lost: the quit dialog closes and the disconnect screen shows once.
    void HandleDisconnect();

    // The network side the quick chat and the time left use (null: no connection); the network
    // front of the run until set.
    void SetChatLink(HudChatLink* link) { chat_ = link; }

    // --- VoicePanelHooks ---
    // The line becomes current; the panel slides in (hero or villain side) when the line starts a
    // conversation, then the line plays, its subtitle shows (unless switched off) and the talking
    // head talks.
    void OpenVoicePanel(VoiceLine& line, bool firstOfConversation) override;
    // The head stops and the panel and subtitle go; the voice manager hears when they are gone.
    void CloseVoicePanel(bool animated) override;
    // The voice manager the panel serves (null: none).
    void SetVoiceManager(VoiceManager* voices) { voices_ = voices; }
    // Whether subtitles show ("GameSetting"/"ShowSubtitle" not 0; shown when absent).
    void SetSubtitlesShown(bool shown) { subtitles_ = shown; }
    bool IsTalkingHeadVisible() const { return headVisible_; }
    // The part of the screen the head is drawn into: "PopupPort" in fractions of the screen, y up;
    // false without the control.
    bool GetHeadViewPort(SgRenderer::Rect& port) const;
    const VoiceLine* GetCurrentLine() const { return line_; }
    // The talking-head sets of the mission (the mission flow loads and clears them).
    PopupManager& GetPopups() { return popups_; }
    // The mission's web-camera feed into this panel: fetched in an online mission whose server
    // asks for it, and in a test mission.
    FlowWebCam& GetWebCam() { return webCam_; }

    // --- WebCamPanel ---
    bool IsShown() const override { return IsActive(); }
    void ShowPicture(std::span<const std::uint8_t> jpeg) override;

    // --- State ---
    const HudBrackets& GetBrackets() const { return brackets_; }
    // The corner and label sizes brackets are laid out with.
    HudBrackets::Sizes BracketSizes() const;
    const FloatingScores& GetFloatingScores() const { return scores_; }
    const LifeBarAlert& GetLifeBarAlert() const { return lifeAlert_; }
    const QuickChatLines& GetQuickChat() const { return chatPanel_.GetLines(); }
    const AnnouncementQueue& GetAnnouncements() const { return announcements_; }
    float GetEndCountdown() const { return endCountdown_; }
    bool IsWebCamShown() const { return webCamShown_; }
    UIProgressBar* GetLifeBar() const { return lifeBar_; }
    // The text of a quick-chat line at a screen place (0 top), empty when not bound.
    std::u16string GetQuickChatText(std::size_t place) const;

    // An online game or the test mission (not training): the alien counts show, and the partner's
    // panel when the game has a partner.
    static bool IsOnlineOrTestMission();

    // The size the HUD places things in: the layout's pixels, which the layout scale carries to
    // the screen.
    float GetPixelWidth() const;
    float GetPixelHeight() const;

private:
    Region* World() const;
    MissionFlow* Flow() const;
    void BindControls();
    void BuildLifeBar();
    void SetNames();
    void PlaySequence(const char* name, void (*done)(UIFrameSequence*, void*) = nullptr);

    void UpdateWebCam();
    void UpdateGauges(const PlayerObj& player);
    void UpdateLifeBar(const PlayerObj& player);
    // The score flights move on, then the targets ahead are bracketed anew.
    void UpdateBrackets(const Region& world, float seconds);

    void UpdateScoreTexts(const Region& world);
    void UpdateTimeText();
    bool HandleDeveloperKey(std::uint32_t key);

    bool ShowAnnouncement(std::int32_t value);
    static void AnnouncementDone(UIFrameSequence* sequence, void* hud);
    static void SmartBombDone(UIFrameSequence* sequence, void* hud);
    void ShowSubtitle();
    void SetTalkingHeadVisible(bool visible);
    static void PanelOpened(UIFrameSequence* sequence, void* hud);
    static void PanelClosed(UIFrameSequence* sequence, void* hud);

    void DrawSpriteAt(UISprite* sprite, std::int32_t x, std::int32_t y);
    void DrawLabelAt(UIString* label, std::int32_t x, std::int32_t y);

    HudBrackets brackets_;
    FloatingScores scores_;
    LifeBarAlert lifeAlert_;
    QuickChatPanel chatPanel_;
    AnnouncementQueue announcements_;
    std::unique_ptr<HUDEventHandler> events_;
    HudNetLink netLink_;
    HudChatLink* chat_ = nullptr;
    PopupManager popups_;
    HudWebCam webCam_;
    VoiceManager* voices_ = nullptr;
    VoiceLine* line_ = nullptr;
    bool headVisible_ = false;
    bool subtitles_ = true;

    // Bound on show; null when the layout lacks them.
    std::array<UISprite*, 5> bracketSprites_{};
    std::array<UISprite*, 4> giantSprites_{};
    UIString* saveUs_ = nullptr;
    UIString* grabMorv_ = nullptr;
    UIString* floatingLabel_ = nullptr;
    UIProgressBar* lifeBar_ = nullptr;
    UIControl* shieldGauge_ = nullptr;
    UIControl* refireGauge_ = nullptr;

    float pulse_ = 0.0f;
    bool shieldHidden_ = true;
    bool refireHidden_ = true;
    bool smartBombPlaying_ = false;
    bool webCamShown_ = false;
    float webCamShownAt_ = 0.0f;
    SgPointer<SgSourceTexture> webCamTexture_;
    float endCountdown_ = -1.0f;
    bool partner_ = false;
    // Last written texts of each player: score, batteries, aliens.
    std::array<std::array<std::string, 3>, 2> shownTexts_{};
};
