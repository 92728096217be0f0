/*
 * Runs the online lobby: a buddy list the player edits and picks from, three launch modes (a
 * chosen buddy, any partner, an optional one), and a rotating high-score panel. Enter loads the
 * layout, caches the buddy entry and the list box, reads the row geometry, builds the buddy rows
 * and fills the first score page, then binds the server events. Leave saves the settings and drops
 * those cached pointers and the event handler. Update animates the score panel: pages turn on a
 * timer, rows appear one at a time, and marked rows blink toward a highlight colour. Server events
 * move the player to the waiting screen, refresh ship icons and toggle the ride-down text.
 */
#include "game/screens/online/Lobby.h"

#include <algorithm>
#include <climits>
#include <string>

#include "framework/config/TGConfig.h"
#include "framework/core/TGEvent.h"
#include "game/screens/FrontEndModule.h"
#include "game/screens/SceneManager.h"
#include "game/screens/ScreenEventHandler.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/SettingsFile.h"
#include "game/screens/StatisticsPing.h"
#include "game/screens/online/BuddyList.h"
#include "game/screens/online/Invite.h"
#include "game/screens/online/OnlineFront.h"
#include "game/screens/online/UIBuddyButton.h"
#include "game/screens/online/WaitInvite.h"
#include "game/screens/online/Waiting.h"
#include "game/screens/results/HighScores.h"
#include "net/game/GameConnectionEvent.h"
#include "net/game/NetHandler.h"
#include "net/game/ServerPayloads.h"
#include "ui/UIButton.h"
#include "ui/UIFontManager.h"
#include "ui/UIIcon.h"
#include "ui/UIListBox.h"
#include "ui/UIString.h"
#include "ui/UITextEntry.h"

namespace {

// Type number handed to the ScreenEventHandler; the three event ids below are the server events
// BindServerEvents binds.
constexpr std::int32_t kLobbyHandlerType = 33799;
constexpr std::int32_t kEnterQueueEventId = 0x800025;
constexpr std::int32_t kSetCraftTypeEventId = 0x80002b;
constexpr std::int32_t kLobbySynchronizedEventId = 0x800035;
// The buddy state the player reports while away from the lobby.
constexpr std::int32_t kAwayState = 2;
constexpr const char* kLobbyMusic = "FrontMusic";
// Ordered by icon index, one sprite per state, given to every buddy row so it can switch icons
// later.
constexpr const char* kStateIconNames[3] = {"OfflineIcon", "BusyIcon", "OnlineIcon"};
// RGB that marked high-score rows blend toward; alpha is never blended.
constexpr float kMarkColor[3] = {1.0f, 1.0f, 0.5f};

Lobby* AsLobby(TGScene* scene) { return static_cast<Lobby*>(scene); }
void OnLobbyBack(TGScene* scene, void*) { AsLobby(scene)->Back(); }
void OnLobbyHelp(TGScene* scene, void*) { AsLobby(scene)->Help(); }
void OnLobbyLeft(TGScene* scene, void*) { AsLobby(scene)->TurnPage(-1); }
void OnLobbyRight(TGScene* scene, void*) { AsLobby(scene)->TurnPage(1); }
void OnLobbyAdd(TGScene* scene, void*) { AsLobby(scene)->AddBuddy(); }
void OnLobbyDelete(TGScene* scene, void*) { AsLobby(scene)->DeleteBuddy(); }
void OnLobbyLaunch(TGScene* scene, void*) { AsLobby(scene)->Launch(); }
void OnLaunchBuddy(TGScene* scene, void*) { AsLobby(scene)->SetLaunchMode(Lobby::LAUNCH_BUDDY); }
void OnLaunchRandom(TGScene* scene, void*) { AsLobby(scene)->SetLaunchMode(Lobby::LAUNCH_RANDOM); }
void OnLaunchOptional(TGScene* scene, void*) { AsLobby(scene)->SetLaunchMode(Lobby::LAUNCH_OPTIONAL); }
// The row index was packed into the click argument when the row was built, so it is unpacked here
// instead of asking the list.
void OnBuddySelected(TGScene* scene, void* argument) {
    auto* lobby = AsLobby(scene);
    lobby->SelectRow(static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(argument)));
}
// Selection made through the list box ends in the same SelectRow as a row click, using the list's
// own selected index.
void OnBuddyRowSelection(TGScene* scene, void*, std::int32_t) {
    auto* lobby = AsLobby(scene);
    auto* list = dynamic_cast<UIListBox*>(lobby->FindControl("BuddyList"));
    if (list != nullptr) {
        lobby->SelectRow(list->GetSelectedIndex());
    }
}

// Copies exactly GetLength units, so no terminator is needed; a TGString with no buffer gives an
// empty string.
std::u16string WideOf(const TGString& text) {
    return text.GetBuffer() != nullptr ? std::u16string(text.GetBuffer(), static_cast<std::size_t>(text.GetLength()))
                                       : std::u16string();
}

// Enabling changes only a disabled button, so a button in any other state keeps it; a null button
// is ignored.
void SetEnabled(UIButton* button, bool enabled) {
    if (button == nullptr) {
        return;
    }
    if (!enabled) {
        button->SetState(UIButton::STATE_DISABLED);
    } else if (button->GetState() == UIButton::STATE_DISABLED) {
        button->SetState(UIButton::STATE_ENABLED);
    }
}

// Builds numbered control names: prefix "HSNameString" with row 3 gives "HSNameString3".
std::string RowName(const char* prefix, std::int32_t row) { return prefix + std::to_string(row); }

}  // namespace

Lobby::Lobby(SceneManager& manager) : GameScene(manager) {}

Lobby::~Lobby() = default;

OnlineFront* Lobby::GetOnline() const { return GetManager().GetOnline(); }

NetHandler* Lobby::GetNet() const {
    OnlineFront* online = GetOnline();
    return online != nullptr ? online->GetNetHandler() : nullptr;
}

// Null without a list or when the entry is not a buddy row.
UIBuddyButton* Lobby::GetRow(std::int32_t row) const {
    return list_ != nullptr ? dynamic_cast<UIBuddyButton*>(list_->GetEntry(row)) : nullptr;
}

void Lobby::Enter(SgCamera* camera) {
    GameScene::Enter(camera);
    LoadScreenLayout("UI/Lobby.uix");
    BindButton("BackButton", &OnLobbyBack);
    BindButton("LobbyHelpButton", &OnLobbyHelp);
    BindButton("LeftButton", &OnLobbyLeft);
    BindButton("RightButton", &OnLobbyRight);
    BindButton("AddButton", &OnLobbyAdd);
    BindButton("DeleteButton", &OnLobbyDelete);
    BindButton("LaunchButton", &OnLobbyLaunch);
    BindButton("LaunchBuddyButton", &OnLaunchBuddy);
    BindButton("LaunchRandomButton", &OnLaunchRandom);
    BindButton("LaunchOptionalButton", &OnLaunchOptional);
    // Both cached pointers come from the loaded layout and are cleared in Leave; every use checks
    // them for null.
    buddyEntry_ = dynamic_cast<UITextEntry*>(FindControl("BuddyEntry"));
    list_ = dynamic_cast<UIListBox*>(FindControl("BuddyList"));
    if (list_ != nullptr) {
        list_->SetSelectionCallback(&OnBuddyRowSelection, nullptr);
    }
    // The colours of the first two name strings, as the layout sets them, become the even and odd
    // row colours ColorRows blends from; a missing string leaves that colour unchanged.
    for (std::int32_t parity = 0; parity < 2; ++parity) {
        if (UIString* text = FindString(RowName("HSNameString", parity)); text != nullptr) {
            float color[4];
            text->GetColor(color);
            rowColors_[static_cast<std::size_t>(parity)] = {color[0], color[1], color[2], color[3]};
        }
    }
    // The geometry must be read before FillPage, which lays out the rows from rowTop_, rowStep_
    // and pageBottom_.
    ReadRowPlaces();
    selected_ = -1;
    BuildRows();
    FillPage();
    if (UIString* name = FindString("DisplayNameString"); name != nullptr && GetOnline() != nullptr) {
        name->SetPlayerText(WideOf(GetOnline()->GetOwnCallsign()));
    }
    // Entry restores the last queue mode kept in randomFlag_, never buddy mode, so no row starts
    // selected.
    SetLaunchMode(randomFlag_ ? LAUNCH_RANDOM : LAUNCH_OPTIONAL);
    // Every typed character goes to the buddy entry, so it shows the keyboard's blinking cursor
    // throughout.
    if (buddyEntry_ != nullptr) {
        SetFocus(buddyEntry_, true);
        buddyEntry_->SetFocus(true);
    }
    UpdateAddButton();
    GetManager().GetHost().PlayMusic(kLobbyMusic);

    // The handler object lives from here until Leave resets it, and each bound lambda captures
    // this lobby.
    BindServerEvents();
}

void Lobby::BindServerEvents() {
    SceneManager& manager = GetManager();
    events_ = std::make_unique<ScreenEventHandler>(kLobbyHandlerType, "LobbyEventHandler");
    events_->Bind(kEnterQueueEventId, "LobbyEventHandler::HandleEnterQueue",
                  [this](TGEvent* event) { HandleEnterQueue(event); });
    // Disconnects are handled through the scene manager rather than through a lobby method.
    events_->BindDisconnect("LobbyEventHandler::HandleDisconnect", manager);
    events_->Bind(kSetCraftTypeEventId, "LobbyEventHandler::HandleSetCraftType",
                  [this](TGEvent* event) { HandleSetCraftType(event); });
    events_->Bind(kLobbySynchronizedEventId, "LobbyEventHandler::HandleGameSynchronized",
                  [this](TGEvent* event) { HandleGameSynchronized(event); });
}

void Lobby::Leave() {
    // A Leave while inactive does nothing, so the settings are saved once per visit.
    if (!IsActive()) {
        return;
    }
    OnlineFront* online = GetOnline();
    // Settings go to the front's config when there is a front, otherwise to the global config
    // instance.
    TGConfig& config = online != nullptr ? online->GetConfig() : TGConfig::Instance();
    SaveSettingsFile(config);
    GameScene::Leave();
    // The event handler and cached controls are dropped after the base Leave; the selection is
    // reset so the next Enter starts with no row.
    events_.reset();
    buddyEntry_ = nullptr;
    list_ = nullptr;
    selected_ = -1;
}

void Lobby::BuildRows() {
    if (list_ == nullptr) {
        return;
    }
    // Rows are always rebuilt from the buddy list, never patched; with no online front the list
    // stays empty.
    list_->RemoveAllEntries(true);
    OnlineFront* online = GetOnline();
    if (online == nullptr) {
        return;
    }
    BuddyList& buddies = online->GetBuddies();
    for (std::int32_t i = 0; i < buddies.GetCount(); ++i) {
        const BuddyList::Entry* entry = buddies.GetEntry(i);
        auto row = std::make_unique<UIBuddyButton>();
        UIBuddyButton* raw = row.get();
        // The row is moved into the list, and raw keeps a pointer for the set-up below; a null
        // return stops the build, so later buddies get no row.
        if (list_->AddEntry(i, RowName("BuddyListButton", i), WideOf(entry->name), std::move(row)) == nullptr) {
            break;
        }
        std::array<UISprite*, UIBuddyButton::kIconCount> icons{};
        for (std::size_t k = 0; k < 3; ++k) {
            icons[k] = CreateIconSprite(kStateIconNames[k]);
        }
        raw->SetStateIcons(icons);
        raw->SetCurrentIcon(BuddyList::IconForState(entry->state));
        // The click argument carries i, which matches the buddy-list index because rows are added
        // in list order.
        raw->SetClickCallback(&OnBuddySelected, reinterpret_cast<void*>(static_cast<std::intptr_t>(i)));
    }
    // A rebuild drops the selection and hides the bar, since after an add or remove a row index
    // can name a different buddy.
    selected_ = -1;
    if (UIControl* bar = FindControl("SelectionBar"); bar != nullptr) {
        bar->SetHidden(true);
    }
    RefreshShips();
}

void Lobby::ReadRowPlaces() {
    // Defaults: no top offset, zero step and no page foot, so without the first name string every
    // row sits at one place and counts as fitting.
    rowTop_ = 0;
    rowStep_ = 0;
    pageBottom_ = INT32_MAX;
    const UIString* first = FindString(RowName("HSNameString", 0));
    const UIString* second = FindString(RowName("HSNameString", 1));
    if (first == nullptr) {
        return;
    }
    rowTop_ = first->GetY();
    // The step is the gap between the first two name strings: rows at y 100 and 120 give 20. If
    // the second is missing or not below the first, the first string's height is used, at least 1.
    rowStep_ = second != nullptr && second->GetY() > first->GetY() ? second->GetY() - first->GetY()
                                                                   : std::max(1, first->GetHeight());
    // Only a page control with a positive height sets the foot; rows whose bottom passes it stay
    // hidden.
    if (const UIControl* page = FindControl("HighScorePage"); page != nullptr && page->GetHeight() > 0) {
        pageBottom_ = page->GetY() + page->GetHeight();
    }
}

// Returns the larger of the newline count and the measured height in whole lines, rounded up: text
// "A\nB" counts 2, and a height of 40 with a line height of 16 gives (40 + 15) / 16 = 3.
std::int32_t Lobby::RowLines(const UIString& name) {
    // An entry of two riders holds both names on lines of their own.
    std::int32_t lines = 1;
    for (const char16_t c : name.GetText()) {
        lines += c == u'\n' ? 1 : 0;
    }
    UIFontManager& fonts = UIFontManager::Instance();
    // Measuring uses base fonts only; the previous setting is restored afterwards so other text
    // drawing is unaffected.
    const bool baseOnly = fonts.IsBaseFontsOnly();
    fonts.SetBaseFontsOnly(true);
    const auto font = static_cast<std::int32_t>(name.GetFont());
    const std::int32_t line = fonts.GetLineHeight(font);
    const UITextRect rect = name.GetTextRect();
    const std::int32_t height =
        fonts.GetTextHeight(name.GetText(), font, name.GetWrap() ? &rect : nullptr, name.GetTags());
    fonts.SetBaseFontsOnly(baseOnly);
    // A zero line height would divide by zero, so in that case only the newline count stands.
    if (line > 0) {
        lines = std::max(lines, (height + line - 1) / line);
    }
    return lines;
}

void Lobby::FillPage() {
    // A new page restarts the page, blink and reveal timers, so every row is hidden again and
    // comes back one at a time.
    pageTimer_ = 0.0f;
    blinkTimer_ = 0.0f;
    revealTimer_ = 0.0f;
    revealed_ = 0;
    // Title keys count from 1: page 0 uses "LbHighScoreTitle1".
    SetStringFromTable("HSTitle", ("LbHighScoreTitle" + std::to_string(page_ + 1)).c_str());
    FrontEndModule* frontEnd = GetManager().GetFrontEnd();
    // With no front-end module or no table, every row is left empty.
    const HighScores::Table* table = frontEnd != nullptr ? frontEnd->GetHighScores().GetTable(page_) : nullptr;
    // The rows follow one another down the page, each as tall as its entry's lines, so a
    // two-name entry never runs into the next; a row past the page's foot is not shown.
    std::int32_t y = rowTop_;
    for (std::int32_t r = 0; r < kRowCount; ++r) {
        UIString* name = FindString(RowName("HSNameString", r));
        UIString* score = FindString(RowName("HSScoreString", r));
        // Every row index below kRowCount is read from the table, so each table is expected to
        // hold that many entries.
        const HighScores::Entry* entry = table != nullptr ? &(*table)[static_cast<std::size_t>(r)] : nullptr;
        const bool valid = entry != nullptr && entry->valid != 0;
        std::int32_t lines = 1;
        if (name != nullptr) {
            name->SetPlayerText(valid ? WideOf(entry->name) : std::u16string());
            // Rows start hidden until RevealRow shows them; the text is set first because RowLines
            // measures it.
            name->SetHidden(true);
            lines = RowLines(*name);
            name->SetPosition(name->GetX(), y);
            // The name box is sized to its line count: with a step of 20, a two-line entry is 40
            // tall.
            name->SetSize(name->GetWidth(), lines * rowStep_);
        }
        if (score != nullptr) {
            score->SetText(valid ? std::to_string(entry->score).c_str() : "");
            score->SetHidden(true);
            score->SetPosition(score->GetX(), y);
        }
        // Example: rowTop_ 100, step 20 and a two-line first entry end at 140. That row fits if
        // 140 is no lower than pageBottom_, and the next row starts at 140.
        rowFits_[static_cast<std::size_t>(r)] = y + lines * rowStep_ <= pageBottom_;
        y += lines * rowStep_;
    }
}

void Lobby::RevealRow(std::int32_t row) {
    FrontEndModule* frontEnd = GetManager().GetFrontEnd();
    const HighScores::Table* table = frontEnd != nullptr ? frontEnd->GetHighScores().GetTable(page_) : nullptr;
    // Empty entries and rows past the page foot stay hidden, even though revealed_ still counts
    // past them.
    if (table == nullptr || (*table)[static_cast<std::size_t>(row)].valid == 0 ||
        !rowFits_[static_cast<std::size_t>(row)]) {
        return;
    }
    for (const char* prefix : {"HSNameString", "HSScoreString"}) {
        if (UIString* text = FindString(RowName(prefix, row)); text != nullptr) {
            text->SetHidden(false);
        }
    }
}

// Unmarked rows keep their normal colour. Marked rows blend their RGB toward kMarkColor by a
// weight that follows the blink time up to the middle of the period and back down, scaled by a
// fixed factor; alpha always stays normal.
void Lobby::BlendRowColor(const float (&normal)[4], float blink, bool marked, float (&out)[4]) {
    for (int i = 0; i < 4; ++i) {
        out[i] = normal[i];
    }
    if (!marked) {
        return;
    }
    // Triangle wave: the weight is 0 at blink 0 and peaks at half of kBlinkSeconds.
    float f = blink <= kBlinkSeconds / 2.0f ? blink : kBlinkSeconds - blink;
    f *= 1.3333334f;
    for (int i = 0; i < 3; ++i) {
        out[i] = (1.0f - f) * normal[i] + f * kMarkColor[i];
    }
}

void Lobby::ColorRows() {
    FrontEndModule* frontEnd = GetManager().GetFrontEnd();
    const HighScores::Table* table = frontEnd != nullptr ? frontEnd->GetHighScores().GetTable(page_) : nullptr;
    // Only rows already revealed are coloured, alternating by row parity from the colours read in
    // Enter.
    for (std::int32_t r = 0; r < revealed_; ++r) {
        const bool marked = table != nullptr && (*table)[static_cast<std::size_t>(r)].flag != 0;
        const auto& normal = rowColors_[static_cast<std::size_t>(r % 2)];
        const float base[4] = {normal[0], normal[1], normal[2], normal[3]};
        float color[4];
        BlendRowColor(base, blinkTimer_, marked, color);
        for (const char* prefix : {"HSNameString", "HSScoreString"}) {
            if (UIString* text = FindString(RowName(prefix, r)); text != nullptr) {
                text->SetColor(color);
            }
        }
    }
}

void Lobby::Update(float seconds) {
    GameScene::Update(seconds);
    if (NetHandler* net = GetNet(); net != nullptr) {
        // The wait-time text updates every frame, including a frame that turns the page.
        FormatTimeLeft(net->GetWaitTime(0), FindString("TimeString"));
    }
    pageTimer_ += seconds;
    // Once the page time passes, the next page is filled and the frame ends, so nothing blinks,
    // appears or is recoloured on that frame; the last page wraps to page 0.
    if (pageTimer_ > kPageSeconds) {
        page_ = (page_ + 1) % kPageCount;
        FillPage();
        return;
    }
    blinkTimer_ += seconds;
    // Subtracting in a loop keeps the phase right even when one frame lasts longer than a blink
    // period.
    while (blinkTimer_ > kBlinkSeconds) {
        blinkTimer_ -= kBlinkSeconds;
    }
    if (revealed_ < kRowCount) {
        revealTimer_ += seconds;
        // At most one row is revealed per frame, so a long frame never reveals several at once.
        if (revealTimer_ > kRevealSeconds) {
            revealTimer_ = 0.0f;
            RevealRow(revealed_);
            ++revealed_;
        }
    }
    ColorRows();
}

bool Lobby::HandleWindowMessage(std::uint32_t message, std::uint32_t parameter) {
    // Only codes that fit one UTF-16 unit reach the entry; without an entry the message stays
    // unhandled.
    if (buddyEntry_ == nullptr || parameter > 0xFFFF) {
        return false;
    }
    // A character the entry accepts refreshes the Add button at once, because an empty entry keeps
    // it disabled.
    if (buddyEntry_->HandleChar(static_cast<char16_t>(parameter))) {
        UpdateAddButton();
        return true;
    }
    // Carriage return, line feed and tab that the entry did not take act like the Add button.
    if (parameter == 13 || parameter == 10 || parameter == 9) {
        AddBuddy();
        return true;
    }
    return false;
}

void Lobby::UpdateAddButton() {
    OnlineFront* online = GetOnline();
    // Add is enabled only with text in the entry and fewer than kMaxBuddies buddies.
    const bool room = online != nullptr && online->GetBuddies().GetCount() < BuddyList::kMaxBuddies;
    SetEnabled(FindButton("AddButton"), buddyEntry_ != nullptr && !buddyEntry_->GetText().empty() && room);
}

void Lobby::Back() {
    if (NetHandler* net = GetNet(); net != nullptr) {
        // Leaving by Back or Help tells the server the player is away before the scene changes.
        net->SendBuddyState(kAwayState);
    }
    GetManager().SwitchToScene(SceneManager::SELECT_CRAFT);
}

void Lobby::Help() {
    if (NetHandler* net = GetNet(); net != nullptr) {
        net->SendBuddyState(kAwayState);
    }
    GetManager().SwitchToScene(SceneManager::LOBBY_HELP);
}

void Lobby::TurnPage(std::int32_t step) {
    // Adding kPageCount keeps the sum non-negative for a step of -1: page 0 goes to kPageCount -
    // 1.
    page_ = (page_ + step + kPageCount) % kPageCount;
    FillPage();
}

void Lobby::AddBuddy() {
    OnlineFront* online = GetOnline();
    if (buddyEntry_ == nullptr || buddyEntry_->GetText().empty() || online == nullptr) {
        return;
    }
    // Duplicate handling is left to BuddyList::Add; the entry is then cleared and the rows
    // rebuilt, which also drops the selection.
    online->GetBuddies().Add(TGString(buddyEntry_->GetText().c_str()));
    buddyEntry_->Clear();
    BuildRows();
    UpdateAddButton();
}

void Lobby::DeleteBuddy() {
    OnlineFront* online = GetOnline();
    // Without a row at selected_ nothing is removed, and only the Add button is refreshed.
    UIBuddyButton* row = GetRow(selected_);
    if (row != nullptr && online != nullptr) {
        const BuddyList::Entry* entry = online->GetBuddies().GetEntry(selected_);
        if (entry != nullptr) {
            // Removal uses the name stored in the buddy list at the selected index, relying on
            // rows and entries sharing indices.
            online->GetBuddies().Remove(entry->name);
        }
        BuildRows();
    }
    UpdateAddButton();
}

// randomFlag_ remembers the last queue mode; buddy mode leaves it unchanged, so Enter and a lost
// buddy can fall back to it.
void Lobby::SetLaunchMode(std::int32_t mode) {
    launchMode_ = mode;
    if (mode == LAUNCH_RANDOM) {
        randomFlag_ = true;
    } else if (mode == LAUNCH_OPTIONAL) {
        randomFlag_ = false;
    }
    // A check stays visible only where its index equals mode, so the mode values are expected to
    // follow this order.
    const char* checks[3] = {"LaunchRandomCheck", "LaunchBuddyCheck", "LaunchOptionalCheck"};
    for (std::int32_t i = 0; i < 3; ++i) {
        if (UIControl* check = FindControl(checks[i]); check != nullptr) {
            check->SetHidden(i != mode);
        }
    }
    // Leaving buddy mode clears the selection, disables Delete and the buddy option, and always
    // enables Launch for the queue modes.
    if (mode != LAUNCH_BUDDY) {
        selected_ = -1;
        if (list_ != nullptr) {
            list_->Select(nullptr, false);
        }
        if (UIControl* bar = FindControl("SelectionBar"); bar != nullptr) {
            bar->SetHidden(true);
        }
        SetEnabled(FindButton("DeleteButton"), false);
        SetEnabled(FindButton("LaunchBuddyButton"), false);
        SetEnabled(FindButton("LaunchButton"), true);
    } else {
        const BuddyList::Entry* entry =
            GetOnline() != nullptr && selected_ >= 0 ? GetOnline()->GetBuddies().GetEntry(selected_) : nullptr;
        // In buddy mode Launch needs a selected buddy whose state is available.
        SetEnabled(FindButton("LaunchButton"), entry != nullptr && entry->state == BuddyList::STATE_AVAILABLE);
    }
    RefreshShips();
}

void Lobby::SelectRow(std::int32_t row) {
    UIBuddyButton* button = GetRow(row);
    if (button == nullptr) {
        return;
    }
    // Selecting any row enables Delete and the buddy option; Launch changes only when buddy mode
    // is already on.
    selected_ = row;
    if (UIControl* bar = FindControl("SelectionBar"); bar != nullptr) {
        bar->SetPosition(bar->GetX(), button->GetY());
        bar->SetHidden(false);
    }
    SetEnabled(FindButton("DeleteButton"), true);
    SetEnabled(FindButton("LaunchBuddyButton"), true);
    if (launchMode_ == LAUNCH_BUDDY) {
        const BuddyList::Entry* entry = GetOnline() != nullptr ? GetOnline()->GetBuddies().GetEntry(row) : nullptr;
        SetEnabled(FindButton("LaunchButton"), entry != nullptr && entry->state == BuddyList::STATE_AVAILABLE);
    }
    RefreshShips();
}

void Lobby::SetShipIcon(const char* control, std::int32_t craft) {
    auto* icon = dynamic_cast<UIIcon*>(FindControl(control));
    // Craft numbers outside 0 to 5 leave the icon unchanged, as does a sprite that cannot be
    // created.
    if (icon == nullptr || craft < 0 || craft >= 6) {
        return;
    }
    if (UISprite* sprite = CreateIconSprite(kShipIcons[craft]); sprite != nullptr) {
        icon->SetIcon(sprite);
    }
}

void Lobby::RefreshShips() {
    OnlineFront* online = GetOnline();
    // Without a front, craft 0 is shown as the player's ship.
    SetShipIcon("LaunchBuddyYourShip", online != nullptr ? online->GetOwnCraft() : 0);
    UIControl* his = FindControl("LaunchBuddyHisShip");
    if (his == nullptr) {
        return;
    }
    const BuddyList::Entry* entry =
        online != nullptr && selected_ >= 0 ? online->GetBuddies().GetEntry(selected_) : nullptr;
    // The buddy's ship shows only for a selected buddy who is available; otherwise it is hidden.
    const bool shown = entry != nullptr && entry->state == BuddyList::STATE_AVAILABLE;
    if (shown) {
        SetShipIcon("LaunchBuddyHisShip", entry->craft);
    }
    his->SetHidden(!shown);
}

void Lobby::Launch() {
    NetHandler* net = GetNet();
    // Buddy mode sends an invitation and pushes the waiting-for-invite screen with the buddy's
    // name. The queue modes send the queue request and stay here until the enter-queue event
    // switches scenes.
    if (launchMode_ == LAUNCH_BUDDY) {
        OnlineFront* online = GetOnline();
        const BuddyList::Entry* entry = online != nullptr ? online->GetBuddies().GetEntry(selected_) : nullptr;
        if (entry == nullptr) {
            return;
        }
        if (net != nullptr) {
            net->SendInvite(entry->name);
        }
        if (auto* wait = dynamic_cast<WaitInvite*>(GetManager().GetScene(SceneManager::WAIT_INVITE)); wait != nullptr) {
            wait->SetBuddyName(WideOf(entry->name));
        }
        GetManager().PushScene(SceneManager::WAIT_INVITE);
        return;
    }
    if (net != nullptr) {
        // Queue byte 1 means any partner and 0 an optional one, the values HandleEnterQueue reads
        // back.
        net->SendEnterQueue(launchMode_ == LAUNCH_RANDOM ? 1 : 0);
    }
}

void Lobby::ShowInvite(const std::u16string& inviter) {
    SceneManager& manager = GetManager();
    auto* invite = dynamic_cast<Invite*>(manager.GetScene(SceneManager::INVITE));
    if (invite == nullptr) {
        return;
    }
    // When the invite is not yet shown, the inviter is set before the push so that Enter displays
    // it.
    if (!manager.WillBeShown(SceneManager::INVITE)) {
        invite->SetInviter(inviter);
        manager.PushScene(SceneManager::INVITE);
        return;
    }
    // One invitation at a time. The same inviter asking again is the invitation already shown; any
    // other player hears at once that this one is taken, and the shown invitation (perhaps
    // accepted already) stays as it is.
    if (TGString(invite->GetInviter().c_str()).Compare(TGString(inviter.c_str()), false) == 0) {
        return;
    }
    if (NetHandler* net = GetNet(); net != nullptr) {
        net->SendRejectInvite(TGString(inviter.c_str()));
    }
}

// Every row whose text matches the name is updated, compared the same way as inviters. If the
// selected buddy stops being available, the lobby falls back to the remembered queue mode, which
// clears the selection.
void Lobby::SetBuddyState(const std::u16string& name, std::int32_t state) {
    if (list_ == nullptr) {
        return;
    }
    const TGString wanted(name.c_str());
    for (std::int32_t r = 0; r < list_->GetEntryCount(); ++r) {
        UIBuddyButton* row = GetRow(r);
        if (row == nullptr || row->GetTextChild() == nullptr) {
            continue;
        }
        const TGString rowName(row->GetTextChild()->GetText().c_str());
        if (rowName.Compare(wanted, false) != 0) {
            continue;
        }
        row->SetCurrentIcon(BuddyList::IconForState(state));
        if (r == selected_) {
            const bool available = state == BuddyList::STATE_AVAILABLE;
            SetEnabled(FindButton("LaunchButton"), available);
            if (!available) {
                SetLaunchMode(randomFlag_ ? LAUNCH_RANDOM : LAUNCH_OPTIONAL);
            }
        }
    }
    RefreshShips();
}

void Lobby::HandleEnterQueue(const TGEvent* event) {
    // The queue byte the player entered with: 1 any partner, 0 an optional one.
    bool anyPartner = randomFlag_;
    // A buffer event's first byte or an integer event's value replaces the stored flag; any other
    // event, or none, keeps randomFlag_.
    if (event != nullptr && event->IsA(GameConnectionBufferEvent::TYPE_ID)) {
        const auto* details = static_cast<const GameConnectionBufferEvent*>(event);
        if (details->GetSize() >= 1 && details->GetBuffer() != nullptr) {
            anyPartner = details->GetBuffer()[0] != 0;
        }
    } else if (event != nullptr && event->IsA(GameConnectionIntEvent::TYPE_ID)) {
        anyPartner = static_cast<const GameConnectionIntEvent*>(event)->GetValue() != 0;
    }
    if (auto* waiting = dynamic_cast<Waiting*>(GetManager().GetScene(SceneManager::WAITING)); waiting != nullptr) {
        // The server places an invitation's two players in its queue as well; the waiting screen
        // then waits for that named buddy, not for any partner.
        waiting->SetQueueMode(!IsInvitationPending());
        waiting->SetPartnerOptional(anyPartner);
    }
    // The statistics ping goes out before the switch to the waiting screen.
    statistics_ping::Ping("EnterLine");
    GetManager().SwitchToScene(SceneManager::WAITING);
}

// Pending means an accepted invitation dialog still on screen, or the waiting-for-invite screen
// shown after sending one.
bool Lobby::IsInvitationPending() const {
    const SceneManager& manager = GetManager();
    const auto* invite = dynamic_cast<const Invite*>(manager.GetScene(SceneManager::INVITE));
    return (invite != nullptr && manager.IsShown(SceneManager::INVITE) && invite->IsAccepted()) ||
           manager.IsShown(SceneManager::WAIT_INVITE);
}

void Lobby::HandleSetCraftType(TGEvent* event) {
    BuddyCraft buddy;
    OnlineFront* online = GetOnline();
    // Ships refresh only when the craft change concerns a buddy in this player's list.
    if (event != nullptr && online != nullptr && BuddyCraft::Read(*event, buddy) &&
        online->GetBuddies().Find(buddy.name) != nullptr) {
        RefreshShips();
    }
}

void Lobby::HandleGameSynchronized(TGEvent* event) {
    IntValue value;
    if (event == nullptr || !IntValue::Read(*event, value)) {
        return;
    }
    if (UIString* ride = FindString("RideDownString"); ride != nullptr) {
        // A value of 1 hides the ride-down text; any other value shows it.
        ride->SetHidden(value.value == 1);
    }
}
