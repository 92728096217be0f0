/*
 * Runs the craft selection screen. Ship types scroll through a column of kVisibleRows places, the
 * chosen craft's model turns on a CraftStage, its four figures show as rows of pips, and award
 * icons come from the settings with a tooltip on hover. Confirming hands the choice to the mission
 * flow or to the online lobby. Enter builds everything in a fixed order and Leave takes it down
 * again. selected_ and first_ are not reset by Leave, so the next Enter shows the same craft and
 * scroll position.
 */
#include "game/screens/craft/SelectCraft.h"

#include <string>

#include "engine/core/scene/SgCamera.h"
#include "framework/config/TGConfig.h"
#include "game/screens/FrontEndModule.h"
#include "game/screens/MouseCursor.h"
#include "game/screens/SceneManager.h"
#include "game/screens/ScreenEventHandler.h"
#include "game/screens/SettingsSection.h"
#include "game/screens/craft/CraftStage.h"
#include "game/screens/online/OnlineFront.h"
#include "game/world/Globals.h"
#include "game/world/flow/MissionFlow.h"
#include "game/world/library/Model.h"
#include "game/world/library/ModelLibrary.h"
#include "game/world/library/ObjStats.h"
#include "game/world/library/ObjStatsTable.h"
#include "game/world/library/WeaponStatsTable.h"
#include "net/game/NetHandler.h"
#include "ui/UIButton.h"
#include "ui/UIFontManager.h"
#include "ui/UISprite.h"
#include "ui/UIString.h"

namespace {

// Names of the pip icon sprites and of the tooltip's text and panel controls in the layout.
constexpr const char* kPipName = "Pip";
constexpr const char* kPipOffName = "PipOff";
constexpr const char* kTooltipText = "HelpText";
constexpr const char* kTooltipPanel = "HelpTextIcon";
// Pips stand one pip's width right of their figure's string, 1.5 widths apart.
constexpr float kPipStep = 1.5f;

// Button callbacks receive the scene as a TGScene; this cast holds only because SelectCraft binds
// these callbacks itself.
SelectCraft* AsSelectCraft(TGScene* scene) { return static_cast<SelectCraft*>(scene); }
void OnCraftBack(TGScene* scene, void*) { AsSelectCraft(scene)->Back(); }
void OnCraftConfirm(TGScene* scene, void*) { AsSelectCraft(scene)->Confirm(); }
void OnCraftUp(TGScene* scene, void*) { AsSelectCraft(scene)->Scroll(-1); }
void OnCraftDown(TGScene* scene, void*) { AsSelectCraft(scene)->Scroll(1); }
void OnCraftButton(TGScene* scene, void* argument) {
    auto* screen = AsSelectCraft(scene);
    // The argument carries the craft's absolute row packed into the pointer. Subtracting first_
    // turns it into a visible index, which SelectVisible checks, so a row outside the window is
    // ignored.
    const auto row = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(argument));
    screen->SelectVisible(row - screen->GetFirstRow());
}

// Example: prefix "Pip", figure 2 and pip 7 give "Pip2-7".
std::string CraftPipControlName(const char* prefix, std::int32_t figure, std::int32_t pip) {
    return std::string(prefix) + std::to_string(figure) + "-" + std::to_string(pip);
}

std::string CraftAwardIconName(std::int32_t award) { return "Award" + std::to_string(award) + "Icon"; }

void SetCraftControlShown(UIControl* control, bool shown) {
    if (control != nullptr) {
        control->SetHidden(!shown);
    }
}

}  // namespace

SelectCraft::SelectCraft(SceneManager& manager) : GameScene(manager) {}

// The qualified call avoids virtual dispatch during destruction. Because Leave returns early when
// the screen is not active, a screen that already left does nothing here.
SelectCraft::~SelectCraft() { SelectCraft::Leave(); }

OnlineFront* SelectCraft::GetOnline() const { return GetManager().GetOnline(); }

bool SelectCraft::IsOnline() const {
    const OnlineFront* online = GetOnline();
    return online != nullptr && online->IsConnected();
}

float SelectCraft::GetTurnAngle() const { return stage_ != nullptr ? stage_->GetAngle() : 0.0f; }

void SelectCraft::Enter(SgCamera* camera) {
    GameScene::Enter(camera);
    LoadScreenLayout("UI/SelectCraft.uix");
    models_ = std::make_unique<ModelLibrary>();
    models_->Load(kAssetsFile);
    stage_ = std::make_unique<CraftStage>();
    // The stage draws with the UI camera's renderer; a null camera leaves the stage with no
    // renderer, so it draws nothing.
    stage_->SetRenderer(camera != nullptr ? camera->GetRenderer() : nullptr);

    BindButton("BackButton", &OnCraftBack);
    BindButton("ToLobbyButton", &OnCraftConfirm);
    BindButton("UpButton", &OnCraftUp);
    BindButton("DownButton", &OnCraftDown);
    // Every ship type's button is bound with its own row, including rows that start hidden.
    for (std::int32_t row = 0; row < kShipTypeCount; ++row) {
        BindButton(FindShipType(row)->button, &OnCraftButton, reinterpret_cast<void*>(static_cast<std::intptr_t>(row)));
    }
    // Offline, the confirm button shows the scBeginMission text instead of its layout label.
    if (!IsOnline()) {
        if (UIButton* confirm = FindButton("ToLobbyButton"); confirm != nullptr && confirm->GetTextChild() != nullptr) {
            confirm->GetTextChild()->SetText(GetText("scBeginMission"));
        }
    }
    // The tooltip draws over everything else and only while the pointer rests on an award.
    for (const char* name : {kTooltipPanel, kTooltipText}) {
        if (UIControl* control = FindControl(name); control != nullptr) {
            control->SetHidden(true);
        }
    }

    // Stores the layout positions of the first visible buttons as slots. RedrawColumn moves
    // whichever crafts are in view into them, and a missing button gives an invalid slot that is
    // never applied.
    for (std::int32_t i = 0; i < kVisibleRows; ++i) {
        const UIControl* button = FindControl(FindShipType(i)->button);
        slots_[static_cast<std::size_t>(i)] = button != nullptr ? Slot{button->GetX(), button->GetY(), true} : Slot{};
    }
    // Scroll(0) moves nothing but sets the arrows and draws the column.
    Scroll(0);
    ComputeStats();
    // Pips are built before SelectRow below, because ShowPips works on the lit_ sprites made here.
    BuildPips();
    SetAwardIcons();
    for (const char* name : {kTooltipPanel, kTooltipText}) {
        if (UIControl* control = FindControl(name); control != nullptr) {
            // Using the draw list size after the pips were added puts the tooltip above every
            // control, the new pips included.
            SetZOrder(control, static_cast<std::int32_t>(GetDrawList().size()));
        }
    }
    // The first show picks the first craft, so that confirming always carries a craft.
    const std::int32_t shown = selected_ >= 0 ? selected_ : 0;
    // Cleared so SelectRow does not skip a row equal to the old selection.
    selected_ = -1;
    SelectRow(shown);

    events_ = std::make_unique<ScreenEventHandler>(kHandlerType, "SelectCraftEventHandler");
    events_->BindDisconnect("SelectCraftEventHandler::HandleDisconnect", GetManager());
}

void SelectCraft::Leave() {
    if (!IsActive()) {
        return;
    }
    // The model is released before the stage and library are reset, because ReleaseModel uses
    // both.
    ReleaseModel();
    stage_.reset();
    events_.reset();
    if (models_ != nullptr) {
        models_->RemoveAll();
        models_.reset();
    }
    // lit_ holds plain pointers to sprites owned by the screen's controls, so it is cleared when
    // the screen leaves.
    lit_ = {};
    GameScene::Leave();
}

void SelectCraft::Update(float seconds) {
    GameScene::Update(seconds);
    if (stage_ != nullptr) {
        stage_->Step(seconds);
    }
}

void SelectCraft::Draw() {
    GameScene::Draw();
    if (stage_ == nullptr) {
        return;
    }
    stage_->Render();
    // Later drawing of the frame (other screens, the pointer) goes through the UI camera again.
    if (SgCamera* ui = GetManager().GetCamera(); ui != nullptr && ui->GetRenderer() != nullptr) {
        ui->BeginFrame();
    }
}

void SelectCraft::HandlePointer(MouseCursor* cursor) {
    GameScene::HandlePointer(cursor);
    if (cursor == nullptr || IsPointerBlocked() || GetManager().IsFadingOut()) {
        return;
    }
    PushLayoutScale();
    // The pointer is divided by the layout scale to reach layout coordinates, where the award
    // icons are placed; a scale of 0 or less counts as 1.
    const float scaleX = GetLayoutScaleX() > 0.0f ? GetLayoutScaleX() : 1.0f;
    const float scaleY = GetLayoutScaleY() > 0.0f ? GetLayoutScaleY() : 1.0f;
    const auto x = static_cast<std::int32_t>(static_cast<float>(cursor->GetX()) / scaleX);
    const auto y = static_cast<std::int32_t>(static_cast<float>(cursor->GetY()) / scaleY);
    PopLayoutScale();
    ShowTooltipAt(x, y);
}

// --- Column ---------------------------------------------------------------------------------------

void SelectCraft::Scroll(std::int32_t delta) {
    // Keeps first_ in 0 to kShipTypeCount - kVisibleRows; a delta of any size moves at most one
    // row.
    if (delta < 0 && first_ > 0) {
        --first_;
    } else if (delta > 0 && first_ < kShipTypeCount - kVisibleRows) {
        ++first_;
    }
    SetCraftControlShown(FindControl("UpButton"), first_ > 0);
    SetCraftControlShown(FindControl("DownButton"), first_ < kShipTypeCount - kVisibleRows);
    RedrawColumn();
}

void SelectCraft::RedrawColumn() {
    for (std::int32_t row = 0; row < kShipTypeCount; ++row) {
        // Only the rows inside the window keep their buttons visible.
        SetCraftControlShown(FindControl(FindShipType(row)->button), row >= first_ && row < first_ + kVisibleRows);
    }
    UIControl* marked = nullptr;
    for (std::int32_t i = 0; i < kVisibleRows; ++i) {
        const std::int32_t row = first_ + i;
        UIString* name = FindString("Ship" + std::to_string(i + 1) + "String");
        UIControl* button = FindControl(FindShipType(row)->button);
        // The visible rows fill the column's three places, where the first three crafts stand.
        if (button != nullptr && slots_[static_cast<std::size_t>(i)].valid) {
            button->SetPosition(slots_[static_cast<std::size_t>(i)].x, slots_[static_cast<std::size_t>(i)].y);
        }
        if (name == nullptr) {
            continue;
        }
        name->SetText(GetText(FindShipType(row)->sceneNode));
        if (button != nullptr) {
            // The name takes the button's width and is centred on it vertically.
            name->SetSize(button->GetWidth(), name->GetHeight());
            name->SetPosition(button->GetX(), button->GetY() + (button->GetHeight() - name->GetHeight()) / 2);
        }
        name->SetColor(row == selected_ ? kSelectedColor : kNameColor);
        if (row == selected_) {
            marked = name;
        }
    }
    // marked stays null when the selected row is scrolled out of view, which hides the selection
    // icon.
    PlaceIconAt(marked);
}

void SelectCraft::PlaceIconAt(const UIControl* beside) {
    UIControl* icon = FindControl("SelectedIcon");
    if (icon == nullptr) {
        return;
    }
    icon->SetHidden(beside == nullptr);
    if (beside != nullptr) {
        // The icon keeps its x and is centred vertically on the marked name.
        icon->SetPosition(icon->GetX(), beside->GetY() + (beside->GetHeight() - icon->GetHeight()) / 2);
    }
}

void SelectCraft::SelectVisible(std::int32_t visible) {
    if (visible < 0 || visible >= kVisibleRows) {
        return;
    }
    SelectRow(first_ + visible);
}

void SelectCraft::SelectRow(std::int32_t row) {
    const ShipType* craft = FindShipType(row);
    // An unknown row or the current row does nothing, so clicking the same craft again does not
    // reload its model.
    if (craft == nullptr || row == selected_) {
        return;
    }
    selected_ = row;
    SetStringFromTable("SelectedCraftString", craft->sceneNode);
    ShowPips();
    ShowModel(row);
    RedrawColumn();
}

// --- Model ----------------------------------------------------------------------------------------

void SelectCraft::ReleaseModel() {
    if (stage_ != nullptr) {
        stage_->SetModel(nullptr);
    }
    if (model_ != nullptr && models_ != nullptr) {
        // The model goes back to the library that made it; the reset after covers the case where
        // the library is already gone.
        models_->DestroyModel(std::move(model_));
    }
    model_.reset();
}

void SelectCraft::ShowModel(std::int32_t row) {
    ReleaseModel();
    FrontEndModule* frontEnd = GetManager().GetFrontEnd();
    // Type data comes from the front end's mission state; dynamic_cast gives null if that state is
    // not a MissionFlow, and then no model is shown.
    const auto* flow =
        frontEnd != nullptr ? dynamic_cast<MissionFlow*>(frontEnd->GetState(FrontEndModule::kMissionState)) : nullptr;
    const ObjStats* type = flow != nullptr ? flow->GetTypeTable().Find(FindShipType(row)->playerModel) : nullptr;
    if (type == nullptr || models_ == nullptr || stage_ == nullptr) {
        return;
    }
    // A model missing from the assets shows none.
    model_ = models_->CreateModel(type->model.c_str());
    if (model_ != nullptr) {
        stage_->SetModel(model_->GetRoot());
    }
}

// --- Figures and pips -----------------------------------------------------------------------------

void SelectCraft::ComputeStats() {
    FrontEndModule* frontEnd = GetManager().GetFrontEnd();
    const auto* flow =
        frontEnd != nullptr ? dynamic_cast<MissionFlow*>(frontEnd->GetState(FrontEndModule::kMissionState)) : nullptr;
    // Without a mission flow every craft stays empty, so every pip count is 0.
    std::array<std::optional<CraftStats>, kShipTypeCount> crafts{};
    if (flow != nullptr) {
        for (std::int32_t row = 0; row < kShipTypeCount; ++row) {
            crafts[static_cast<std::size_t>(row)] =
                ReadCraftStats(flow->GetTypeTable(), flow->GetWeaponTable(), FindShipType(row)->playerModel);
        }
    }
    pips_ = ComputeCraftPips(crafts);
}

void SelectCraft::BuildPips() {
    lit_ = {};
    for (std::int32_t f = 0; f < CraftStats::kCount; ++f) {
        const UIControl* figure = FindControl(kFigureStrings[f]);
        if (figure == nullptr) {
            continue;
        }
        for (std::int32_t p = 0; p < CraftStats::kMaxPips; ++p) {
            // Each place gets an off sprite and then a lit one. Only the lit sprites are recorded
            // in lit_ and toggled later; the off sprites stay visible.
            for (const char* kind : {kPipOffName, kPipName}) {
                const std::string name = CraftPipControlName(kind, f, p);
                // Any earlier sprite of that name is removed first, so building again on a later
                // Enter does not duplicate controls.
                RemoveControl(name, true);
                UISprite* pip = CreateIconSprite(kind);
                if (pip == nullptr) {
                    continue;
                }
                const std::int32_t width = pip->GetWidth();
                // Example: width 8 and pip 3 give x = right + 8 + 1.5 * 8 * 3 = right + 44.
                const auto x = figure->GetRight() + width + static_cast<std::int32_t>(kPipStep * width * p);
                pip->SetPosition(x, figure->GetY() + (figure->GetHeight() - pip->GetHeight()) / 2);
                AddControl(name, pip, true);
                if (kind == kPipName) {
                    pip->SetHidden(true);
                    lit_[static_cast<std::size_t>(f)][static_cast<std::size_t>(p)] = pip;
                }
            }
        }
    }
}

void SelectCraft::ShowPips() {
    const CraftPips none{};
    // With no selection the all-zero row is used, which hides every lit pip.
    const CraftPips& pips = selected_ >= 0 ? pips_[static_cast<std::size_t>(selected_)] : none;
    for (std::size_t f = 0; f < lit_.size(); ++f) {
        for (std::size_t p = 0; p < lit_[f].size(); ++p) {
            SetCraftControlShown(lit_[f][p], static_cast<std::int32_t>(p) < pips[f]);
        }
    }
}

// --- Awards ---------------------------------------------------------------------------------------

void SelectCraft::SetAwardIcons() {
    OnlineFront* online = GetOnline();
    const bool known = IsOnline();
    // Awards are read from the section named after the player's own callsign; offline no award is
    // shown.
    const std::string section = known ? SettingsSectionName(online->GetOwnCallsign()) : std::string();
    for (std::int32_t a = 1; a <= kAwardCount; ++a) {
        const std::string key = "WonAward" + std::to_string(a);
        // An award counts as won only if its key exists and holds a value above 0.
        const bool won = known && online->GetConfig().HasKey(section.c_str(), key.c_str()) &&
                         online->GetConfig().GetInt(section.c_str(), key.c_str()) > 0;
        SetCraftControlShown(FindControl(CraftAwardIconName(a)), won);
    }
}

void SelectCraft::ShowTooltipAt(std::int32_t x, std::int32_t y) {
    UIString* text = FindString(kTooltipText);
    UIControl* panel = FindControl(kTooltipPanel);
    std::int32_t over = 0;
    // The first visible icon containing the point wins; right and bottom edges are excluded.
    for (std::int32_t a = 1; a <= kAwardCount && over == 0; ++a) {
        const UIControl* icon = FindControl(CraftAwardIconName(a));
        if (icon != nullptr && !icon->IsHidden() && x >= icon->GetX() && x < icon->GetRight() && y >= icon->GetY() &&
            y < icon->GetBottom()) {
            over = a;
        }
    }
    if (over == 0 || text == nullptr) {
        SetCraftControlShown(text, false);
        SetCraftControlShown(panel, false);
        return;
    }
    text->SetText(GetText(("AdAward" + std::to_string(over)).c_str()));
    const std::int32_t width = text->GetTextWidth();
    // The tooltip ends kTooltipGap left of the pointer, its top at the pointer's y, and its width
    // fits the text.
    const std::int32_t left = x - kTooltipGap - width;
    text->SetSize(width, text->GetHeight());
    text->SetPosition(left, y);
    text->SetHidden(false);
    if (panel != nullptr) {
        panel->SetSize(width, text->GetHeight());
        panel->SetPosition(left, y);
        panel->SetHidden(false);
    }
}

// --- Leaving --------------------------------------------------------------------------------------

void SelectCraft::Back() {
    // Any online front is disconnected before the screen returns to the title screen.
    if (OnlineFront* online = GetOnline(); online != nullptr) {
        online->Disconnect();
    }
    GetManager().SwitchToScene(SceneManager::TITLE_SCREEN);
}

void SelectCraft::Confirm() {
    // With no selection, craft 0 is used.
    const std::int32_t craft = selected_ >= 0 ? selected_ : 0;
    FrontEndModule* frontEnd = GetManager().GetFrontEnd();
    auto* flow =
        frontEnd != nullptr ? dynamic_cast<MissionFlow*>(frontEnd->GetState(FrontEndModule::kMissionState)) : nullptr;
    if (flow != nullptr) {
        // Only the player's ship type changes; the partner's is passed back unchanged.
        flow->SetShipTypes(craft, flow->GetPartnerShipType());
    }
    OnlineFront* online = GetOnline();
    // Online: the craft is recorded, sent to the server, and the screen goes to the lobby.
    // Offline: the server sync and partner flags are cleared and the mission state is requested.
    if (IsOnline()) {
        online->SetOwnCraft(craft);
        online->GetNetHandler()->SendCraftType(craft);
        GetManager().SwitchToScene(SceneManager::LOBBY);
        return;
    }
    Globals::Instance().waitForServerSynchronization = false;
    Globals::Instance().partnered = false;
    if (frontEnd != nullptr) {
        frontEnd->RequestState(FrontEndModule::kMissionState);
    }
}
