#pragma once
// SelectCraft: where the player picks one of the six crafts before a game. Three craft buttons show
// at a time in a scrolling column; the chosen craft's name, its model turning on a stage of its own,
// its four figures as rows of ten pips, and the player's award icons with their tooltip. From the
// title screen the confirm button starts the mission; online it tells the server and goes on to the
// lobby.

#include <array>
#include <cstdint>
#include <memory>

#include "game/screens/GameScene.h"
#include "game/screens/craft/CraftStats.h"
#include "game/world/ShipTypes.h"

class CraftStage;
class Model;
class ModelLibrary;
class NetHandler;
class OnlineFront;
class ScreenEventHandler;
class UIControl;
class UISprite;

class SelectCraft : public GameScene {
public:
    static constexpr std::int32_t kIndex = 5;
    static constexpr std::int32_t kVisibleRows = 3;
    static constexpr std::int32_t kAwardCount = 5;
    static constexpr std::int32_t kHandlerType = 33802;
    static constexpr const char* kAssetsFile = "Data/feassets.xml";
    // The figures' strings, in figure order.
    static constexpr const char* kFigureStrings[CraftStats::kCount] = {"ToughnessString", "SpeedString",
                                                                       "FireRateString", "DamageString"};
    // The name strings' colour, and the selected craft's.
    static constexpr float kNameColor[4] = {0.5f, 1.0f, 0.5f, 1.0f};
    static constexpr float kSelectedColor[4] = {1.0f, 1.0f, 0.5f, 1.0f};
    // The tooltip's right edge stands this far left of the pointer.
    static constexpr std::int32_t kTooltipGap = 10;

    explicit SelectCraft(SceneManager& manager);
    ~SelectCraft() override;

    const char* GetClassName() const override { return "SelectCraft"; }
    std::int32_t GetSceneIndex() const override { return kIndex; }

    // Layout, stage, bindings, the column at its place, figures, pips, awards and the chosen craft.
    void Enter(SgCamera* camera) override;
    // The model, the stage, the handler and the model library go; then the layout.
    void Leave() override;
    // The base, then the model turns.
    void Update(float seconds) override;
    // The layout, then the stage over it.
    void Draw() override;
    // The base, then the award tooltip follows the pointer.
    void HandlePointer(MouseCursor* cursor) override;

    // --- Actions ---
    // Moves the column by -1, 0 or +1 rows (held to 0..3) and redraws it.
    void Scroll(std::int32_t delta);
    // Selects the craft of a visible button (0..2); the craft already selected changes nothing.
    void SelectVisible(std::int32_t visible);
    // Back to the title screen, dropping the server connection.
    void Back();
    // The choice is made: online to the lobby (the server told), else the mission starts.
    void Confirm();
    // Shows or hides the tooltip for a pointer at the layout point.
    void ShowTooltipAt(std::int32_t x, std::int32_t y);

    // --- State ---
    std::int32_t GetFirstRow() const { return first_; }
    std::int32_t GetSelectedRow() const { return selected_; }
    const CraftPips& GetPips(std::int32_t row) const { return pips_[static_cast<std::size_t>(row)]; }
    float GetTurnAngle() const;
    CraftStage* GetStage() const { return stage_.get(); }
    // The shown model's scene, or null.
    const Model* GetModel() const { return model_.get(); }

private:
    OnlineFront* GetOnline() const;
    bool IsOnline() const;
    void ComputeStats();
    void BuildPips();
    void ShowPips();
    void SetAwardIcons();
    void RedrawColumn();
    void SelectRow(std::int32_t row);
    void ShowModel(std::int32_t row);
    void ReleaseModel();
    void PlaceIconAt(const UIControl* beside);

    // The column's three places: the layout's places of the first three crafts' buttons.
    struct Slot {
        std::int32_t x = 0;
        std::int32_t y = 0;
        bool valid = false;
    };
    std::array<Slot, kVisibleRows> slots_{};
    std::int32_t first_ = 0;
    std::int32_t selected_ = -1;
    std::array<CraftPips, kShipTypeCount> pips_{};
    std::unique_ptr<ModelLibrary> models_;
    std::unique_ptr<Model> model_;
    std::unique_ptr<CraftStage> stage_;
    std::unique_ptr<ScreenEventHandler> events_;
    std::array<std::array<UISprite*, CraftStats::kMaxPips>, CraftStats::kCount> lit_{};
};
