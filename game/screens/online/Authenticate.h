#pragma once
// Authenticate: the login screen. The player types a user name and a password (the password
// optionally kept in the desktop's secret store), then, when the server asks for one, a callsign
// and initials. The network front reads the typed texts; the connecting screen reports the
// server's answers back here.

#include <cstdint>
#include <string>

#include "game/screens/GameScene.h"

class UIButton;
class UIIcon;
class UITextEntry;

class Authenticate : public GameScene {
public:
    static constexpr std::int32_t kIndex = 7;
    static constexpr const char* kSection = "Authenticate";
    static constexpr std::int32_t kCallsignLimit = 16;
    static constexpr std::int32_t kInitialsLimit = 3;

    explicit Authenticate(SceneManager& manager) : GameScene(manager) {}

    const char* GetClassName() const override { return "Authenticate"; }
    std::int32_t GetSceneIndex() const override { return kIndex; }

    // The layout, the buttons, the entries filled from the settings (and the saved password from
    // the store, when one answers; otherwise the save controls are hidden), the keyboard on the
    // user name; a click on an entry gives it the keyboard.
    void Enter(SgCamera* camera) override;
    // Writes the user name, the save flag and the initials to [Authenticate] (never a password: an
    // old "Password" key is removed), keeps or forgets the password in the store, and saves the
    // settings. The callsign and the initials also go to the section of the user who logged in
    // during this showing, where the next login reads them; without a login there they stay as
    // stored.
    void Leave() override;
    // The entry that has the keyboard edits itself, wherever the pointer rests; an unused return,
    // line feed or tab gives the keyboard to the entry's tab neighbour below (passing over hidden
    // ones) when that is a text entry.
    bool HandleWindowMessage(std::uint32_t message, std::uint32_t parameter) override;
    // The base's pointer handling; then a press of the primary button on an entry gives it the
    // keyboard.
    void HandlePointer(MouseCursor* cursor) override;

    // --- Actions ---
    void Back();
    void Login();
    void VerifyCallsign();
    void Register();
    void ToggleSavePassword();

    // --- What the network front and the connecting screen use ---
    // The entry's text; false when the screen is not shown.
    bool GetUserNameText(std::u16string& text) const;
    bool GetPasswordText(std::u16string& text) const;
    bool GetCallsignText(std::u16string& text) const;
    // The localized text of the key (none: empty) in "ErrorString".
    void ShowError(const char* key);
    void ShowLoginError(const char* key);
    void ShowCallsignEntry();
    // Hides the suggestion strings when `names` is null, else shows them with the three names.
    void ShowSuggestions(const std::u16string* names);

    bool GetSavePassword() const { return savePassword_; }
    // The entry typed characters go to: null while the screen is not shown.
    UITextEntry* GetKeyboardEntry() const { return keyboard_; }
    // Gives the keyboard to the entry (shown with its blinking cursor), taking it from the one
    // that had it; null takes it from all.
    void FocusEntry(UITextEntry* entry);

private:
    bool PasswordStoreAnswers() const;
    void UpdateButtons();
    // The offer to save the password and its check mark as they stand: both hidden without a
    // secret store, since the screen's frames show the offer again whenever they show the fields.
    void ShowSaveOffer();

    UITextEntry* userName_ = nullptr;
    UITextEntry* password_ = nullptr;
    UITextEntry* callsign_ = nullptr;
    UITextEntry* initials_ = nullptr;
    // The screen keeps its own keyboard entry: the scene's focus follows the pointer, so a
    // character typed with the pointer resting elsewhere still reaches the entry last chosen.
    UITextEntry* keyboard_ = nullptr;
    UIButton* loginButton_ = nullptr;
    UIButton* verifyButton_ = nullptr;
    bool savePassword_ = false;
    bool storeAnswers_ = false;
    // The user name of this showing's last login, whose section filled the callsign and initials;
    // empty before a login.
    std::u16string loginUser_;
};
