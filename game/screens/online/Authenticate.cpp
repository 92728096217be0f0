/*
 * Runs the login screen. Enter binds the buttons, finds the four text entries and fills the user
 * name, plus the saved password when the secret store answers and saving is on; Leave writes the
 * entries back to the settings and the store. The screen keeps its own keyboard entry, moved by
 * FocusEntry on clicks, return, line feed and tab, so typed characters reach it wherever the
 * pointer rests. Login and VerifyCallsign push the connecting screen, and the Show methods switch
 * frames and report errors.
 */
#include "game/screens/online/Authenticate.h"

#include <string>

#include "framework/config/TGConfig.h"
#include "game/screens/MouseCursor.h"
#include "game/screens/SceneManager.h"
#include "game/screens/SettingsFile.h"
#include "game/screens/SettingsSection.h"
#include "game/screens/front/BrowserDialog.h"
#include "game/screens/online/OnlineFront.h"
#include "game/screens/online/PasswordStore.h"
#include "ui/UIButton.h"
#include "ui/UIString.h"
#include "ui/UITextEntry.h"

namespace {

void OnAuthBack(TGScene* scene, void*) { static_cast<Authenticate*>(scene)->Back(); }
void OnAuthLogin(TGScene* scene, void*) { static_cast<Authenticate*>(scene)->Login(); }
void OnAuthVerify(TGScene* scene, void*) { static_cast<Authenticate*>(scene)->VerifyCallsign(); }
void OnAuthRegister(TGScene* scene, void*) { static_cast<Authenticate*>(scene)->Register(); }
void OnAuthSavePassword(TGScene* scene, void*) { static_cast<Authenticate*>(scene)->ToggleSavePassword(); }
// Tab and return pass over neighbours that are hidden; a ring of them ends the walk.
constexpr int kMaxTabSteps = 8;

constexpr const char* kSuggestionNames[] = {"SuggestString", "Alt1String", "Alt2String", "Alt3String"};

// Uses the online front's settings when there is one, else the global instance, so Enter, Leave
// and Login all read and write the same place.
TGConfig& AuthConfig(const SceneManager& manager) {
    OnlineFront* online = manager.GetOnline();
    return online != nullptr ? online->GetConfig() : TGConfig::Instance();
}

// A missing key and an empty buffer both give an empty text; otherwise GetLength characters are
// copied from the buffer.
std::u16string StoredText(const TGConfig& config, const char* section, const char* key) {
    const TGString* text = config.GetString(section, key);
    if (text == nullptr || text->GetBuffer() == nullptr) {
        return {};
    }
    return std::u16string(text->GetBuffer(), static_cast<std::size_t>(text->GetLength()));
}

// The section of the typed user name.
std::string UserSection(const std::u16string& userName) { return SettingsSectionName(TGString(userName.c_str())); }

// A button is enabled when it may be used and was disabled; an enabled or highlighted one keeps
// its state, and one that may not be used is disabled.
void EnableWhen(UIButton* button, bool usable) {
    if (button == nullptr) {
        return;
    }
    if (!usable) {
        button->SetState(UIButton::STATE_DISABLED);
    } else if (button->GetState() == UIButton::STATE_DISABLED) {
        button->SetState(UIButton::STATE_ENABLED);
    }
}

// Returns false and leaves the text untouched when the entry is null: not found in the layout, or
// cleared by Leave.
bool EntryText(const UITextEntry* entry, std::u16string& text) {
    if (entry == nullptr) {
        return false;
    }
    text = entry->GetText();
    return true;
}

}  // namespace

// True only when the online front, its store and the store's availability all answer; both
// save-password paths depend on it.
bool Authenticate::PasswordStoreAnswers() const {
    OnlineFront* online = GetManager().GetOnline();
    PasswordStore* store = online != nullptr ? online->GetPasswordStore() : nullptr;
    return store != nullptr && store->IsAvailable();
}

void Authenticate::Enter(SgCamera* camera) {
    GameScene::Enter(camera);
    LoadScreenLayout("UI/Authenticate.uix");
    BindButton("BackButton", &OnAuthBack);
    loginButton_ = BindButton("LoginButton", &OnAuthLogin);
    verifyButton_ = BindButton("VerifyCallsignButton", &OnAuthVerify);
    BindButton("RegisterButton", &OnAuthRegister);
    BindButton("SavePasswordButton", &OnAuthSavePassword);
    userName_ = dynamic_cast<UITextEntry*>(FindControl("UserNameEntry"));
    password_ = dynamic_cast<UITextEntry*>(FindControl("PasswordEntry"));
    callsign_ = dynamic_cast<UITextEntry*>(FindControl("CallsignEntry"));
    initials_ = dynamic_cast<UITextEntry*>(FindControl("InitialsEntry"));
    // No entry has the keyboard and no login has happened yet in this showing; FocusEntry below
    // hands the keyboard to the user name.
    keyboard_ = nullptr;
    loginUser_.clear();

    const TGConfig& config = AuthConfig(GetManager());
    storeAnswers_ = PasswordStoreAnswers();
    // The stored flag counts only when a store answers, so a flag left from a session that had a
    // store is ignored without one.
    savePassword_ =
        storeAnswers_ && config.HasKey(kSection, "SavePassword") && config.GetInt(kSection, "SavePassword") != 0;
    const std::u16string userName = StoredText(config, kSection, "UserName");
    if (userName_ != nullptr) {
        userName_->SetText(userName);
    }
    if (password_ != nullptr) {
        password_->SetMasked(true);
        std::u16string saved;
        // These chained calls rely on savePassword_, which can only be true when
        // PasswordStoreAnswers found the front and its store.
        if (savePassword_ && !userName.empty() && GetManager().GetOnline()->GetPasswordStore()->Load(userName, saved)) {
            password_->SetText(saved);
        }
    }
    ShowSaveOffer();
    FocusEntry(userName_);
    // Login stays disabled until both the user name and the password hold text, which a restored
    // name and password may already satisfy.
    EnableWhen(loginButton_, userName_ != nullptr && !userName_->GetText().empty() && password_ != nullptr &&
                                 !password_->GetText().empty());
    ShowError(nullptr);
}

void Authenticate::Leave() {
    if (!IsActive()) {
        return;
    }
    TGConfig& config = AuthConfig(GetManager());
    std::u16string userName;
    GetUserNameText(userName);
    config.SetString(kSection, "UserName", userName.c_str());
    // Without a store the stored save flag is left as it was rather than reset.
    if (storeAnswers_) {
        config.SetInt(kSection, "SavePassword", savePassword_ ? 1 : 0);
    }
    // Passwords are never written to the settings; an old one goes.
    config.RemoveKey(kSection, "Password");
    if (storeAnswers_ && !userName.empty()) {
        PasswordStore* store = GetManager().GetOnline()->GetPasswordStore();
        std::u16string password;
        // Saving with an empty password keeps whatever the store holds; turning saving off forgets
        // this user's password.
        if (savePassword_ && GetPasswordText(password) && !password.empty()) {
            store->Store(userName, password);
        } else if (!savePassword_) {
            store->Forget(userName);
        }
    }
    std::u16string initials;
    const bool hasInitials = EntryText(initials_, initials);
    if (hasInitials) {
        config.SetString(kSection, "Initials", initials.c_str());
    }
    // The login reads both from the user's own section, so they go back there; entries that no
    // login filled (the screen left before one) would only erase what is stored.
    if (!loginUser_.empty()) {
        // Login set loginUser_ from the typed name, so this is the section the callsign and
        // initials were read from.
        const std::string section = UserSection(loginUser_);
        std::u16string callsign;
        if (GetCallsignText(callsign)) {
            config.SetString(section.c_str(), "Callsign", callsign.c_str());
        }
        if (hasInitials) {
            config.SetString(section.c_str(), "Initials", initials.c_str());
        }
    }
    SaveSettingsFile(config);
    GameScene::Leave();
    // Nulled after the base Leave; a null keyboard_ makes HandleWindowMessage pass every character
    // on until the next Enter.
    userName_ = password_ = callsign_ = initials_ = keyboard_ = nullptr;
    loginButton_ = verifyButton_ = nullptr;
}

bool Authenticate::HandleWindowMessage(std::uint32_t message, std::uint32_t parameter) {
    UITextEntry* focused = keyboard_;
    // Parameters above 0xFFFF would not fit the char16_t the entry takes, so they are passed on
    // unhandled.
    if (focused == nullptr || parameter > 0xFFFF) {
        return false;
    }
    // A character the entry accepts refreshes the buttons, since Login and Verify depend on their
    // entries being non-empty.
    if (focused->HandleChar(static_cast<char16_t>(parameter))) {
        UpdateButtons();
        return true;
    }
    if (parameter == 13 || parameter == 10 || parameter == 9) {
        UIFocusControl* next = focused->GetTabNeighbour(UIFocusControl::DOWN);
        // The walk stops at null, at the starting entry, at the first shown control or after eight
        // steps, so a ring of hidden neighbours cannot loop forever.
        for (int step = 0; next != nullptr && next != focused && next->IsHidden() && step < kMaxTabSteps; ++step) {
            next = next->GetTabNeighbour(UIFocusControl::DOWN);
        }
        // A shown neighbour that is not a text entry, such as a button, leaves the key unhandled.
        if (auto* entry = dynamic_cast<UITextEntry*>(next); entry != nullptr && !entry->IsHidden()) {
            FocusEntry(entry);
            return true;
        }
    }
    return false;
}

void Authenticate::HandlePointer(MouseCursor* cursor) {
    GameScene::HandlePointer(cursor);
    if (cursor == nullptr || IsPointerBlocked() || !IsPointerEnabled()) {
        return;
    }
    // A press, or a press and release within one frame, on an entry: the base gave it the
    // scene's focus, as the control under the pointer.
    const std::int32_t state = cursor->GetButtonState(0);
    // Only a press, or a click within one frame, moves the keyboard; hovering over an entry does
    // not.
    if (state != MouseCursor::PRESSED && state != MouseCursor::CLICKED) {
        return;
    }
    UIFocusControl* under = GetFocus();
    // GetFocus is the control the base chose under the pointer; only a shown entry of this screen
    // takes the keyboard from it.
    for (UITextEntry* entry : {userName_, password_, callsign_, initials_}) {
        if (entry != nullptr && entry == under && !entry->IsHidden()) {
            FocusEntry(entry);
        }
    }
}

void Authenticate::UpdateButtons() {
    EnableWhen(verifyButton_, callsign_ != nullptr && !callsign_->GetText().empty());
    EnableWhen(loginButton_, userName_ != nullptr && !userName_->GetText().empty() && password_ != nullptr &&
                                 !password_->GetText().empty());
}

void Authenticate::FocusEntry(UITextEntry* entry) {
    // Giving the keyboard to the entry that already holds it does nothing, so that entry's focus
    // is not switched off and on.
    if (entry == keyboard_) {
        return;
    }
    if (keyboard_ != nullptr) {
        keyboard_->SetFocus(false);
    }
    keyboard_ = entry;
    if (keyboard_ != nullptr) {
        keyboard_->SetFocus(true);
    }
}

void Authenticate::ShowSaveOffer() {
    // Without a store the password cannot be kept safely, so the offer is not made.
    if (UIControl* offer = FindControl("SavePasswordButton"); offer != nullptr && !storeAnswers_) {
        offer->SetHidden(true);
    }
    if (UIControl* check = FindControl("CheckIcon"); check != nullptr) {
        check->SetHidden(!storeAnswers_ || !savePassword_);
    }
}

void Authenticate::Back() {
    GetManager().SwitchToScene(SceneManager::TITLE_SCREEN);
    if (OnlineFront* online = GetManager().GetOnline(); online != nullptr) {
        online->Disconnect();
    }
}

void Authenticate::Login() {
    GetManager().PushScene(SceneManager::CONNECTING);
    std::u16string userName;
    GetUserNameText(userName);
    const TGConfig& config = AuthConfig(GetManager());
    const std::string section = UserSection(userName);
    // Remembered so that Leave writes the callsign and initials back to this same user's section.
    loginUser_ = userName;
    if (callsign_ != nullptr) {
        callsign_->SetMaxCharacters(kCallsignLimit);
        // The stored text is cut to the entry's limit, so a longer stored callsign shows only its
        // first 16 characters.
        callsign_->SetText(StoredText(config, section.c_str(), "Callsign").substr(0, kCallsignLimit));
    }
    if (initials_ != nullptr) {
        initials_->SetMaxCharacters(kInitialsLimit);
        initials_->SetText(StoredText(config, section.c_str(), "Initials").substr(0, kInitialsLimit));
    }
    UpdateButtons();
}

void Authenticate::VerifyCallsign() { GetManager().PushScene(SceneManager::CONNECTING); }

void Authenticate::Register() {
    if (auto* browser = dynamic_cast<BrowserDialog*>(GetManager().GetScene(SceneManager::BROWSER_DIALOG));
        browser != nullptr) {
        browser->SetMode(BrowserDialog::REGISTER);
    }
    GetManager().PushScene(SceneManager::BROWSER_DIALOG);
}

void Authenticate::ToggleSavePassword() {
    if (!storeAnswers_) {
        return;
    }
    savePassword_ = !savePassword_;
    ShowSaveOffer();
}

bool Authenticate::GetUserNameText(std::u16string& text) const { return EntryText(userName_, text); }
bool Authenticate::GetPasswordText(std::u16string& text) const { return EntryText(password_, text); }
bool Authenticate::GetCallsignText(std::u16string& text) const { return EntryText(callsign_, text); }

void Authenticate::ShowError(const char* key) {
    if (UIString* error = FindString("ErrorString"); error != nullptr) {
        // A null key clears the string instead of showing a text.
        error->SetText(key != nullptr ? GetText(key) : std::u16string());
    }
}

void Authenticate::ShowLoginError(const char* key) {
    ShowError(key);
    StartFrame("BASEFRAME");
    FocusEntry(userName_);
    ShowSaveOffer();
}

void Authenticate::ShowCallsignEntry() {
    ShowError(nullptr);
    StartFrame("CallsignFrame");
    FocusEntry(callsign_);
    ShowSaveOffer();
}

void Authenticate::ShowSuggestions(const std::u16string* names) {
    // Index 0, SuggestString, is only shown or hidden; indices 1 to 3 take names[0] to names[2],
    // so a non-null names must hold three strings.
    for (std::size_t i = 0; i < 4; ++i) {
        UIString* text = FindString(kSuggestionNames[i]);
        if (text == nullptr) {
            continue;
        }
        text->SetHidden(names == nullptr);
        if (names != nullptr && i > 0) {
            text->SetText(names[i - 1]);
        }
    }
}
