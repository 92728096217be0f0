/*
 * Drives the main menu. Enter fills the list box, whose callbacks carry the entry id in their
 * void* argument and route it to Choose. It also places the laser sprites around the selection,
 * ends any online session and, on the first entry, shows the updater's result or starts the
 * self-update check. While a ClientUpdate exists, Update paces frames with real-time sleeps and
 * polls it, and the ClientUpdateView methods here show its strings, progress bar and dialogs.
 * Dialog answers return to it through OnMessageAnswer, and Leave stops the check and drops the
 * borrowed control pointers.
 */
#include "game/screens/front/TitleScreen.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "framework/platform/TGPlatform.h"
#include "game/screens/FrontEndData.h"
#include "game/screens/SceneManager.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/front/MessageDialog.h"
#include "game/screens/online/OnlineFront.h"
#include "game/screens/update/ClientUpdate.h"
#include "game/world/Globals.h"
#include "ui/UIButton.h"
#include "ui/UIFontManager.h"
#include "ui/UIIcon.h"
#include "ui/UIListBox.h"
#include "ui/UIProgressBar.h"
#include "ui/UISprite.h"
#include "ui/UIString.h"

namespace {

// Set only by Choose and read through IsTestMission from other scenes; it keeps its value after
// the title is left, so the mission that follows can read it.
bool testMission = false;

// Indexed by the Entry value, so the order must match PLAY_ONLINE..QUIT; TEST_MISSION has no list
// entry, only its own button.
constexpr const char* kEntryNames[] = {"PlayOnline", "Training", "Instruction", "Options", "Quit"};
constexpr std::uint32_t kMenuFont = 2;
constexpr std::uint32_t kSelectedFont = 3;

// The entry id travels as the pointer's integer value, not as an address; EntryArgument packs it
// the same way.
void OnMenu(TGScene* scene, void* argument) {
    static_cast<TitleScreen*>(scene)->Choose(static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(argument)));
}

// previous is the index the selection left, so that entry's font can be put back.
void OnSelection(TGScene* scene, void*, std::int32_t previous) {
    static_cast<TitleScreen*>(scene)->PlaceLasers(previous);
}

void OnTitleCancel(TGScene* scene, void*) { static_cast<TitleScreen*>(scene)->RequestCancel(); }

// Seconds of a steady clock: frames are paced in real time, whatever the game's clock does.
double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void* EntryArgument(std::int32_t entry) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(entry)); }

}  // namespace

TitleScreen::TitleScreen(SceneManager& manager) : GameScene(manager) {}

TitleScreen::~TitleScreen() = default;

bool TitleScreen::IsTestMission() { return testMission; }

void TitleScreen::SetUpdateResult(bool success, bool failed) {
    updateSuccess_ = success;
    updateFailed_ = failed;
}

void TitleScreen::Enter(SgCamera* camera) {
    GameScene::Enter(camera);
    LoadScreenLayout("UI/TitleScreen.uix");

    // Null when the layout has no MainMenu list box, and every later use checks for that.
    menu_ = dynamic_cast<UIListBox*>(FindControl("MainMenu"));
    if (menu_ != nullptr) {
        // The ids 0 to 4 are also the list's entry order, so each id names its own text in
        // kEntryNames.
        for (std::int32_t entry = PLAY_ONLINE; entry <= QUIT; ++entry) {
            menu_->SetEntryValues(kEntryNames[entry], &OnMenu, nullptr, EntryArgument(entry));
        }
        menu_->SetSelectionCallback(&OnSelection, nullptr);
        // The lasers frame an entry from the start: the first one when none is selected.
        if (menu_->GetSelection() == nullptr) {
            menu_->SelectByIndex(0, false);
        }
    }
    ShowTestMissionButton();
    // -1: no earlier entry to restore, only the current selection is styled.
    PlaceLasers(-1);
    // Back at the title the session ends: a new sign-in asks for the password again.
    if (OnlineFront* online = GetManager().GetOnline(); online != nullptr) {
        online->Disconnect();
    }

    const std::string version = ReadVersionFile("version.xml");
    // An empty version string leaves the layout's text as it was.
    if (UIString* text = FindString("VersionNumberString"); text != nullptr && !version.empty()) {
        text->SetText(version.c_str());
    }
    BindButton("CancelButton", &OnTitleCancel);
    MakeProgressBar();

    // Three cases. A later entry only plays the music. A first entry with neither result flag
    // starts the check, which plays the music itself only when it cannot start. A first entry
    // after the updater ran plays the music and shows its error or completed message.
    if (!firstEntry_) {
        GetManager().GetHost().PlayMusic(kMusic);
    } else if (!updateSuccess_ && !updateFailed_) {
        StartUpdateCheck();
    } else {
        GetManager().GetHost().PlayMusic(kMusic);
        ShowMessage(updateFailed_ ? UpdateMessage::kUpdateError : UpdateMessage::kUpdateCompleted);
    }
    // Cleared after the branch, so the check or the result message comes once per TitleScreen
    // object, not once per visit.
    firstEntry_ = false;
}

void TitleScreen::Leave() {
    // Stopped and then destroyed, so a later Enter or Update never sees a check from an earlier
    // visit.
    if (update_ != nullptr) {
        update_->Stop();
        update_.reset();
    }
    // The controls belong to the layout that GameScene::Leave takes down, so the pointers into
    // them are cleared first.
    menu_ = nullptr;
    progressBar_ = nullptr;
    GameScene::Leave();
}

void TitleScreen::Update(float seconds) {
    if (update_ != nullptr) {
        // While the check runs the frames are spaced out, so polling the download costs little.
        const double sleep = update_->PaceFrame(SteadySeconds());
        if (sleep > 0.0) {
            std::this_thread::sleep_for(std::chrono::duration<double>(sleep));
        }
    }
    GameScene::Update(seconds);
    if (update_ != nullptr) {
        update_->Update();
    }
}

void TitleScreen::StartUpdateCheck() {
    // The check gets this screen as its view and its settings from the globals.
    update_ = std::make_unique<ClientUpdate>(*this, ClientUpdateSettings::FromGlobals());
    if (!update_->Start()) {
        // No address or no pinned key: no check this run, the menu plays at once.
        update_.reset();
        GetManager().GetHost().PlayMusic(kMusic);
    }
}

void TitleScreen::RequestCancel() {
    if (update_ != nullptr) {
        update_->RequestCancel();
    }
}

void TitleScreen::ShowTestMissionButton() {
    UIButton* button = FindButton("TestMissionButton");
    if (button == nullptr) {
        return;
    }
    // The test mission is for developers: its button shows only with the developer switch.
    const bool enabled = Globals::Instance().debug;
    // Hidden and disabled together, so without the switch the button can be neither seen nor
    // clicked. The callback is attached only when it is enabled.
    button->SetHidden(!enabled);
    button->SetDisabled(!enabled);
    if (enabled) {
        button->SetClickCallback(&OnMenu, EntryArgument(TEST_MISSION));
    }
}

void TitleScreen::Choose(std::int32_t entry) {
    // Every choice clears the flag first, and only TEST_MISSION sets it again.
    testMission = false;
    SceneManager& manager = GetManager();
    switch (entry) {
        case PLAY_ONLINE:
            manager.SwitchToScene(SceneManager::AUTHENTICATE);
            break;
        case TRAINING:
            // Training plays alone: no waiting for server synchronization and no second player.
            Globals::Instance().waitForServerSynchronization = false;
            Globals::Instance().createSecondPlayer = false;
            manager.SwitchToScene(SceneManager::SELECT_CRAFT);
            break;
        case INSTRUCTION:
            manager.SwitchToScene(SceneManager::INSTRUCTION);
            break;
        case OPTIONS:
            manager.SwitchToScene(SceneManager::OPTIONS);
            break;
        case QUIT:
            manager.SwitchToScene(SceneManager::QUIT_PROMO);
            break;
        case TEST_MISSION:
            testMission = true;
            manager.SwitchToScene(SceneManager::SELECT_CRAFT);
            break;
        // Any other id does nothing and leaves the flag cleared.
        default:
            break;
    }
}

void TitleScreen::PlaceLasers(std::int32_t previous) {
    if (menu_ == nullptr) {
        return;
    }
    // The entry that was selected goes back to the menu font, when it exists and has text.
    if (UIButton* old = menu_->GetEntry(previous); old != nullptr && old->GetTextChild() != nullptr) {
        old->GetTextChild()->SetFont(kMenuFont);
    }
    UIButton* selected = menu_->GetSelection();
    if (selected == nullptr || selected->GetTextChild() == nullptr) {
        return;
    }
    UIString* text = selected->GetTextChild();
    text->SetFont(kSelectedFont);
    // The menu lays its entries out again with the new fonts.
    menu_->SetSize(menu_->GetWidth(), menu_->GetHeight());
    // Measured in the layout's own pixels (the base fonts), like every position of the layout.
    UIFontManager& fonts = UIFontManager::Instance();
    const bool baseOnly = fonts.IsBaseFontsOnly();
    fonts.SetBaseFontsOnly(true);
    // The font id is read after the change above, so the measurement uses the selected font.
    const auto font = static_cast<std::int32_t>(text->GetFont());
    const std::int32_t textWidth = fonts.GetTextWidth(text->GetText(), font, text->GetTags());
    const UITextRect rect = text->GetTextRect();
    // The height is measured inside the text rectangle only when the text wraps.
    const std::int32_t textHeight = fonts.GetTextHeight(text->GetText(), font, text->GetWrap() ? &rect : nullptr);
    // The manager's earlier mode is restored, so text measured later is not affected.
    fonts.SetBaseFontsOnly(baseOnly);
    const std::int32_t textY = selected->GetTextY();
    // Example: a menu 400 wide and text 120 wide give centre 140. The left laser then ends
    // kLaserGap (15) before x 140 and the right one starts 15 after x 260, both shifted by the
    // menu's x.
    const std::int32_t centre = (menu_->GetWidth() - textWidth) / 2;
    UIControl* left = FindControl("LaserLeft");
    UIControl* right = FindControl("LaserRight");
    if (left != nullptr) {
        // Each laser is centred on the text line: textY plus half the difference between the
        // text's height and the laser's height.
        left->SetPosition(menu_->GetX() + centre - left->GetWidth() - kLaserGap,
                          textY + (textHeight - left->GetHeight()) / 2);
    }
    if (right != nullptr) {
        right->SetPosition(menu_->GetX() + centre + textWidth + kLaserGap,
                           textY + (textHeight - right->GetHeight()) / 2);
    }
}

void TitleScreen::MakeProgressBar() {
    // Cleared first, so a layout without the front icon leaves no pointer to a bar from an earlier
    // Enter.
    progressBar_ = nullptr;
    auto* front = dynamic_cast<UIIcon*>(FindControl("ProgressBarFront"));
    if (front == nullptr || front->GetSprite() == nullptr) {
        return;
    }
    // The bar draws the front's picture cut to the fraction, in the front's place.
    const UISprite* picture = front->GetSprite();
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t x2 = 0;
    std::int32_t y2 = 0;
    // The sprite's texture rectangle comes as two corners; the fill takes origin and size, so its
    // width is x2 - x1 and its height y2 - y1.
    picture->GetTextureRect(x1, y1, x2, y2);
    auto* fill = new UISprite;
    fill->SetImage(picture->GetTexture(), x1, y1, x2 - x1, y2 - y1);
    fill->SetSize(front->GetWidth(), front->GetHeight());
    // progressBar_ only keeps a raw pointer to the bar handed to the scene; Leave clears it.
    auto* bar = new UIProgressBar;
    bar->SetIcons(fill, nullptr, UIProgressBar::FROM_LEFT, true);
    bar->SetPosition(front->GetX(), front->GetY());
    // Hidden until ShowChecking or ShowDownloading shows it.
    bar->SetHidden(true);
    AddControl("ProgressBar", bar, true);
    progressBar_ = bar;
}

// --- The self-update's view -----------------------------------------------------------------------

void TitleScreen::ShowMessage(UpdateMessage kind) {
    // The dialog scene is found by its index; without it the message is dropped and no answer will
    // come back.
    auto* dialog = dynamic_cast<MessageDialog*>(GetManager().GetScene(MessageDialog::kIndex));
    if (dialog == nullptr) {
        return;
    }
    // This screen is the listener, so the answer returns through OnMessageAnswer.
    dialog->SetMessage(kind, this);
    GetManager().PushScene(MessageDialog::kIndex);
}

void TitleScreen::ShowChecking() {
    StartFrame("AuthenticateFrame");
    if (progressBar_ != nullptr) {
        progressBar_->SetHidden(false);
    }
}

void TitleScreen::ShowDownloading(bool shown) {
    if (shown) {
        SetStringFromTable("MessageString", "MmDownloadingUpdates");
    }
    // The download's captions and the bar's back show and hide together with the bar.
    for (const char* name : {"DownloadingString", "FilenameString", "ProgressBarBack"}) {
        if (UIControl* control = FindControl(name); control != nullptr) {
            control->SetHidden(!shown);
        }
    }
    if (progressBar_ != nullptr) {
        progressBar_->SetHidden(!shown);
    }
}

void TitleScreen::ShowFileName(std::string_view name) {
    if (UIString* text = FindString("FilenameString"); text != nullptr) {
        // Copied into a std::string because a string_view need not end with a null character.
        text->SetText(std::string(name).c_str());
    }
}

void TitleScreen::SetProgress(float fraction) {
    if (progressBar_ != nullptr) {
        progressBar_->SetFraction(fraction);
    }
}

void TitleScreen::ReturnToMenu() {
    StartFrame("BASEFRAME");
    if (UIString* text = FindString("MessageString"); text != nullptr) {
        text->SetText("");
    }
    if (progressBar_ != nullptr) {
        progressBar_->SetHidden(true);
    }
    ShowTestMissionButton();
    // Zero-filled, and one longer than kMaxPath for the terminating null.
    char path[TGPlatform::kMaxPath + 1] = {};
    // Created only when the path can be built; the error_code overload does not throw, and an
    // existing folder is not treated as an error.
    if (TGPlatform::Instance().BuildPath(path, "Update")) {
        std::error_code error;
        std::filesystem::create_directory(path, error);
    }
    GetManager().GetHost().PlayMusic(kMusic);
}

void TitleScreen::QuitForUpdate() { GetManager().GetHost().QuitForUpdate(); }

void TitleScreen::OnMessageAnswer(UpdateMessage kind, bool yes) {
    // While a check exists, every answer belongs to it, whatever its kind.
    if (update_ != nullptr) {
        update_->Answer(kind, yes);
        return;
    }
    // Without a running check only the updater's result is shown: its OK returns to the menu.
    if (kind == UpdateMessage::kUpdateCompleted || kind == UpdateMessage::kUpdateError) {
        ReturnToMenu();
    }
}
