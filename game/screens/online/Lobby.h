#pragma once
// Lobby: where a logged-in player keeps the buddy list, sees the buddies' states and the
// high-score tables, and launches a game with a chosen buddy (an invitation), with a random
// partner, or with a partner if one comes (both through the server's queue).

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "game/screens/GameScene.h"

class BuddyList;
class NetHandler;
class OnlineFront;
class ScreenEventHandler;
class TGEvent;
class UIBuddyButton;
class UIListBox;
class UIString;
class UITextEntry;

class Lobby : public GameScene {
public:
    static constexpr std::int32_t kIndex = 8;
    static constexpr std::int32_t kPageCount = 6;
    static constexpr std::int32_t kRowCount = 10;
    // The high-score animation: a page shows this long, a row is revealed after each reveal
    // step, and a new entry's colour pulses once per blink period.
    static constexpr float kPageSeconds = 10.0f;
    static constexpr float kRevealSeconds = 0.5f;
    static constexpr float kBlinkSeconds = 1.5f;
    // Launch modes.
    enum LaunchMode : std::int32_t { LAUNCH_RANDOM = 0, LAUNCH_BUDDY = 1, LAUNCH_OPTIONAL = 2 };
    // The craft pictures by craft type.
    static constexpr const char* kShipIcons[6] = {"LightShipIcon",      "MediumShipIcon",      "HeavyShipIcon",
                                                  "HyperLightShipIcon", "HyperMediumShipIcon", "HyperHeavyShipIcon"};

    explicit Lobby(SceneManager& manager);
    ~Lobby() override;

    const char* GetClassName() const override { return "Lobby"; }
    std::int32_t GetSceneIndex() const override { return kIndex; }

    void Enter(SgCamera* camera) override;
    // Saves the settings, then the base, and the server events are no longer heard.
    void Leave() override;
    // The queue wait time, then the high-score animation.
    void Update(float seconds) override;
    // The buddy entry edits itself; an unused return, line feed or tab adds the buddy.
    bool HandleWindowMessage(std::uint32_t message, std::uint32_t parameter) override;

    // --- Actions ---
    void Back();
    void Help();
    void TurnPage(std::int32_t step);
    void AddBuddy();
    void DeleteBuddy();
    void SetLaunchMode(std::int32_t mode);
    void Launch();
    void SelectRow(std::int32_t row);

    // --- What the network front reports ---
    // An invitation arrived: the invitation screen gets the inviter's name and is pushed. While
    // one is shown (or about to be), a second from the same player changes nothing and one from
    // another player is declined (the server hears the refusal), so invitations never stack.
    void ShowInvite(const std::u16string& inviter);
    void SetBuddyState(const std::u16string& name, std::int32_t state);

    // --- Server events ---
    // The lobby's handler object hears the server's messages from now until the screen is left.
    void BindServerEvents();
    // The server placed the player in the queue: the queue's details go to the waiting screen
    // (its one byte, the queue byte sent: 1 for any partner, which the waiting screen takes as
    // its partner-optional flag; without it the lobby's random flag), the statistics hear
    // "EnterLine", and the waiting screen follows. The server places the players of an accepted
    // invitation this way too (the invitation shown and accepted, or the player's own waiting for
    // its answer): the waiting screen then waits for that buddy (queue mode off).
    void HandleEnterQueue(const TGEvent* event);
    // An accepted invitation, or the player's own, waits for the server's placement.
    bool IsInvitationPending() const;
    void HandleSetCraftType(TGEvent* event);
    void HandleGameSynchronized(TGEvent* event);

    // --- State ---
    std::int32_t GetPage() const { return page_; }
    std::int32_t GetRevealedRows() const { return revealed_; }
    std::int32_t GetLaunchMode() const { return launchMode_; }
    std::int32_t GetSelectedRow() const { return selected_; }
    float GetBlinkTimer() const { return blinkTimer_; }
    UIBuddyButton* GetRow(std::int32_t row) const;
    // The colour of a revealed row of the page: its normal colour, or for an entry marked as new a
    // pulse towards light yellow by the blink timer.
    static void BlendRowColor(const float (&normal)[4], float blink, bool marked, float (&out)[4]);

private:
    OnlineFront* GetOnline() const;
    NetHandler* GetNet() const;
    void BuildRows();
    // The first high-score row's place, the row step and the page's foot, from the layout.
    void ReadRowPlaces();
    // The lines a row's name takes (at least its line breaks and one).
    static std::int32_t RowLines(const UIString& name);
    void FillPage();
    void RevealRow(std::int32_t row);
    void ColorRows();
    void RefreshShips();
    void UpdateAddButton();
    void SetShipIcon(const char* control, std::int32_t craft);

    UITextEntry* buddyEntry_ = nullptr;
    UIListBox* list_ = nullptr;
    std::int32_t page_ = 0;
    std::int32_t launchMode_ = LAUNCH_RANDOM;
    bool randomFlag_ = true;
    std::int32_t selected_ = -1;
    float pageTimer_ = 0.0f;
    float blinkTimer_ = 0.0f;
    float revealTimer_ = 0.0f;
    std::int32_t revealed_ = 0;
    std::array<std::array<float, 4>, 2> rowColors_{};
    std::int32_t rowTop_ = 0;
    std::int32_t rowStep_ = 0;
    std::int32_t pageBottom_ = 0;
    std::array<bool, kRowCount> rowFits_{};
    std::unique_ptr<ScreenEventHandler> events_;
};
