#pragma once
// Options: the settings screen: resolution, colour depth, the three volumes, difficulty, subtitles
// and the web camera as rows of buttons with a check icon (choices) or eleven pips (volumes). The
// effects and music volumes change while the player sets them; OK writes every setting to
// "config.cfg", Cancel drops the changes.

#include <array>
#include <cstdint>

#include "game/screens/GameScene.h"

class TGConfig;
class UIButton;
class UIControl;

class Options : public GameScene {
public:
    static constexpr std::int32_t kIndex = 4;
    static constexpr std::int32_t kSettingCount = 8;
    static constexpr std::int32_t kButtonCount = 15;
    static constexpr std::int32_t kPipCount = 11;
    static constexpr std::int32_t kMaxVolume = 10;
    // Settings.
    enum Setting : std::int32_t {
        WIDTH = 0,
        COLOR_DEPTH = 1,
        EFFECTS_VOLUME = 2,
        VOICE_VOLUME = 3,
        MUSIC_VOLUME = 4,
        DIFFICULTY = 5,
        SUBTITLES = 6,
        WEB_CAM = 7,
    };

    struct SettingKey {
        const char* section;
        const char* key;
        std::int32_t missing;  // the value when the key is missing
    };
    struct OptionButton {
        const char* button;
        const char* check;  // null for a volume row
        std::int32_t setting;
        std::int32_t value;
    };
    static const std::array<SettingKey, kSettingCount> kSettings;
    static const std::array<OptionButton, kButtonCount> kButtons;

    explicit Options(SceneManager& manager);

    const char* GetClassName() const override { return "Options"; }
    std::int32_t GetSceneIndex() const override { return kIndex; }

    // Layout, the settings read, the buttons bound, checks placed and pips built.
    void Enter(SgCamera* camera) override;
    void Leave() override;

    // A choice button: the row's check moves to it and the setting takes its value.
    void Choose(std::int32_t entry);
    // A volume button clicked at layout x `x`: value (x - button x) / (2 x pip width), held to
    // 0..10 (nothing without a pip width); the effects and music rows apply it at once.
    void SetVolumeAt(std::int32_t entry, std::int32_t x);
    // OK (true) writes the settings and "FlightHeight" and saves "config.cfg"; both re-read the
    // settings (so Cancel undoes the live volumes) and go back to the title screen.
    void Close(bool save);

    std::int32_t GetSetting(std::int32_t setting) const { return settings_[static_cast<std::size_t>(setting)]; }
    // The height saved for a width: 480 for 640, 600 for 800, else 768.
    static std::int32_t HeightForWidth(std::int32_t width);

private:
    TGConfig& Config() const;
    void ReadSettings();
    void PlaceCheck(std::int32_t entry);
    void BuildPips(std::int32_t entry);
    void ShowPips(std::int32_t setting, std::int32_t value);
    void ApplyVolume(std::int32_t setting, std::int32_t value);

    std::array<std::int32_t, kSettingCount> settings_{};
    // Each check's place relative to its row's first button, as laid out.
    std::array<std::int32_t, kSettingCount> checkOffsetX_{};
    std::array<std::int32_t, kSettingCount> checkOffsetY_{};
    std::int32_t pipWidth_ = 0;
    std::int32_t savedWidth_ = 0;
    std::int32_t savedDepth_ = 0;
};
