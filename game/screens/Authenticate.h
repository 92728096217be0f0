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
    // the store, when one answers; otherwise the save controls are hidden), focus on the user name.
    void Enter(SgCamera* camera) override;
    // Writes the user name, the save flag, the initials and the callsign to the settings (never a
    // password: an old "Password" key is removed), keeps or forgets the password in the store,
    // saves the settings.
    void Leave() override;
    // The focused entry edits itself; an unused return, line feed or tab moves to the next entry.
    bool HandleWindowMessage(std::uint32_t message, std::uint32_t parameter) override;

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

private:
    bool PasswordStoreAnswers() const;
    void UpdateButtons();
    void FocusEntry(UITextEntry* entry);
    void ShowCheck();

    UITextEntry* userName_ = nullptr;
    UITextEntry* password_ = nullptr;
    UITextEntry* callsign_ = nullptr;
    UITextEntry* initials_ = nullptr;
    UIButton* loginButton_ = nullptr;
    UIButton* verifyButton_ = nullptr;
    bool savePassword_ = false;
    bool storeAnswers_ = false;
};
