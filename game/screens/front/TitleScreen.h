#pragma once
// TitleScreen: the first screen and the one the game returns to: the main menu with two laser
// sprites framing the selected entry, the client's version, and on the first entry of a run the
// updater's result (or the self-update check), whose strings and progress bar live here.

#include <cstdint>
#include <memory>
#include <string_view>

#include "game/screens/GameScene.h"
#include "game/screens/front/MessageDialog.h"
#include "game/screens/update/ClientUpdateView.h"

class ClientUpdate;
class UIButton;
class UIListBox;
class UIProgressBar;

class TitleScreen : public GameScene, public ClientUpdateView, public MessageDialogListener {
public:
    static constexpr std::int32_t kIndex = 1;
    // Menu entry ids.
    enum Entry : std::int32_t {
        PLAY_ONLINE = 0,
        TRAINING = 1,
        INSTRUCTION = 2,
        OPTIONS = 3,
        QUIT = 4,
        TEST_MISSION = 5
    };
    // The lasers' distance from the selected entry's text.
    static constexpr std::int32_t kLaserGap = 15;
    static constexpr const char* kMusic = "FrontMusic";

    explicit TitleScreen(SceneManager& manager);
    ~TitleScreen() override;

    const char* GetClassName() const override { return "TitleScreen"; }
    std::int32_t GetSceneIndex() const override { return kIndex; }

    // The updater's result from the command line ("UpdateSuccess", "UpdateFailed").
    void SetUpdateResult(bool success, bool failed);
    bool IsFirstEntry() const { return firstEntry_; }

    // Layout, menu, lasers, the server connection ended, version, and on the first entry the
    // updater's result.
    void Enter(SgCamera* camera) override;
    // Stops the update check, then leaves.
    void Leave() override;
    void Update(float seconds) override;

    // A menu entry was chosen.
    void Choose(std::int32_t entry);
    // Places the lasers beside the selected entry (fonts 2 and 3 for the old and the new one).
    void PlaceLasers(std::int32_t previous);

    // The cancel button: the cancel warning, while a check runs and none is open.
    void RequestCancel();
    // The running (or finished) self-update check of this entry; null when none was started.
    const ClientUpdate* GetUpdate() const { return update_.get(); }

    // Whether the game runs the test mission (set by its button, cleared by every menu choice).
    static bool IsTestMission();

    // --- ClientUpdateView ---
    void ShowMessage(UpdateMessage kind) override;
    void ShowChecking() override;
    void ShowDownloading(bool shown) override;
    void ShowFileName(std::string_view name) override;
    void SetProgress(float fraction) override;
    void ReturnToMenu() override;
    void QuitForUpdate() override;

    // --- MessageDialogListener ---
    void OnMessageAnswer(UpdateMessage kind, bool yes) override;

private:
    // The first entry's check; without an address or a pinned key the menu plays at once.
    void StartUpdateCheck();
    void MakeProgressBar();
    void ShowTestMissionButton();

    std::unique_ptr<ClientUpdate> update_;
    UIListBox* menu_ = nullptr;
    UIProgressBar* progressBar_ = nullptr;
    bool firstEntry_ = true;
    bool updateSuccess_ = false;
    bool updateFailed_ = false;
};
