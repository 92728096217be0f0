/*
 * Edits eight settings held in settings_, indexed by the Setting enum. Enter reads them from the
 * front-end module's config, or the global one when there is no module, and notes the resolution
 * and depth. It measures each check's offset and binds every button with its table index as
 * argument. A choice click moves the row's check and stores the value. A volume click turns the
 * pointer's x into a value, relights the pips and applies the effects or music volume at once.
 * Close optionally writes and saves the config, re-reads or restores the volumes, resets the video
 * mode when resolution or depth changed, and returns to the title screen.
 */
#include "game/screens/front/Options.h"

#include <algorithm>
#include <cstdio>

#include "framework/config/TGConfig.h"
#include "framework/platform/TGPlatform.h"
#include "game/screens/FrontEndModule.h"
#include "game/screens/MouseCursor.h"
#include "game/screens/SceneManager.h"
#include "game/screens/ScreenHost.h"
#include "ui/UIButton.h"
#include "ui/UIDraw.h"
#include "ui/UIIcon.h"
#include "ui/UIIconDesc.h"

// Must follow the Setting enum order, since settings_[i] pairs with kSettings[i]. The third field
// is used when the key is absent: a missing SFXVolume reads as 10.
const std::array<Options::SettingKey, Options::kSettingCount> Options::kSettings = {{
    {"Video", "FlightWidth", 2},
    {"Video", "ColorDepth", 1},
    {"Sound", "SFXVolume", 10},
    {"Sound", "VoiceVolume", 10},
    {"Sound", "MusicVolume", 10},
    {"GameSetting", "Difficulty", 0},
    {"GameSetting", "ShowSubtitle", 1},
    {"GameSetting", "ShowWebCam", 1},
}};

// Each entry's index is the argument its button is bound with. A setting's buttons stand together,
// and Enter measures the check offset against the first of each run. Volume rows have no check,
// and their value is unused.
const std::array<Options::OptionButton, Options::kButtonCount> Options::kButtons = {{
    {"Res1Button", "ResolutionCheck", WIDTH, 640},
    {"Res2Button", "ResolutionCheck", WIDTH, 800},
    {"Res3Button", "ResolutionCheck", WIDTH, 1024},
    {"ColorDepth1Button", "ColorDepthCheck", COLOR_DEPTH, 16},
    {"ColorDepth2Button", "ColorDepthCheck", COLOR_DEPTH, 32},
    {"SoundEffectVolumeButton", nullptr, EFFECTS_VOLUME, 0},
    {"VoiceVolumeButton", nullptr, VOICE_VOLUME, 0},
    {"MusicVolumeButton", nullptr, MUSIC_VOLUME, 0},
    {"Difficulty1Button", "DifficultyCheck", DIFFICULTY, 0},
    {"Difficulty2Button", "DifficultyCheck", DIFFICULTY, 1},
    {"Difficulty3Button", "DifficultyCheck", DIFFICULTY, 2},
    {"Subtitle1Button", "SubtitleCheck", SUBTITLES, 1},
    {"Subtitle2Button", "SubtitleCheck", SUBTITLES, 0},
    {"WebCam1Button", "WebCamCheck", WEB_CAM, 1},
    {"WebCam2Button", "WebCamCheck", WEB_CAM, 0},
}};

namespace {

// Builds control names such as "Pip2-5" for setting 2, pip 5.
std::string PipName(const char* format, std::int32_t setting, std::int32_t pip) {
    char name[32] = {};
    std::snprintf(name, sizeof name, format, setting, pip);
    return name;
}

void OnOptionsOkay(TGScene* scene, void*) { static_cast<Options*>(scene)->Close(true); }
void OnOptionsCancel(TGScene* scene, void*) { static_cast<Options*>(scene)->Close(false); }

void OnOption(TGScene* scene, void* argument) {
    auto* options = static_cast<Options*>(scene);
    // The bound argument carries the entry index as the pointer's value; it is cast back, never
    // dereferenced.
    const auto entry = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(argument));
    if (Options::kButtons[static_cast<std::size_t>(entry)].check != nullptr) {
        options->Choose(entry);
        return;
    }
    // The pointer's place in layout pixels.
    const MouseCursor* cursor = options->GetManager().GetCursor();
    const std::int32_t layoutWidth = options->GetScreenWidth();
    const std::int32_t screenWidth = UIDraw::GetScreenWidth();
    // Without a cursor or a positive width there is nothing to scale by, so the click is dropped.
    if (cursor == nullptr || layoutWidth <= 0 || screenWidth <= 0) {
        return;
    }
    // Scales screen pixels to layout pixels in 64 bits: cursor x 400 on an 800-wide screen with a
    // 1024-wide layout gives 512.
    const std::int64_t x = static_cast<std::int64_t>(cursor->GetX()) * layoutWidth / screenWidth;
    options->SetVolumeAt(entry, static_cast<std::int32_t>(x));
}

}  // namespace

Options::Options(SceneManager& manager) : GameScene(manager) {}

// 1024, and any width other than 640 or 800, gives 768.
std::int32_t Options::HeightForWidth(std::int32_t width) { return width == 640 ? 480 : width == 800 ? 600 : 768; }

TGConfig& Options::Config() const {
    FrontEndModule* frontEnd = GetManager().GetFrontEnd();
    return frontEnd != nullptr ? frontEnd->GetConfig() : TGConfig::Instance();
}

void Options::Enter(SgCamera* camera) {
    GameScene::Enter(camera);
    LoadScreenLayout("UI/Options.uix");
    BindButton("OkayButton", &OnOptionsOkay);
    BindButton("CancelButton", &OnOptionsCancel);
    ReadSettings();
    // Close compares against these to decide whether the video mode must be reset.
    savedWidth_ = settings_[WIDTH];
    savedDepth_ = settings_[COLOR_DEPTH];
    const UIIconDesc* pip = FindIcon("Pip");
    // Zero when the layout lacks a "Pip" icon; BuildPips and SetVolumeAt then do nothing.
    pipWidth_ = pip != nullptr ? pip->GetWidth() : 0;
    // Each check keeps its place beside its row's first button.
    std::int32_t previousSetting = -1;
    for (std::size_t entry = 0; entry < kButtons.size(); ++entry) {
        const OptionButton& option = kButtons[entry];
        // previousSetting changes only where a new run starts, so only each run's first button is
        // measured. Missing controls leave that row's offset at 0.
        if (option.check != nullptr && option.setting != previousSetting) {
            const UIControl* first = FindControl(option.button);
            const UIControl* check = FindControl(option.check);
            if (first != nullptr && check != nullptr) {
                checkOffsetX_[static_cast<std::size_t>(option.setting)] = check->GetX() - first->GetX();
                checkOffsetY_[static_cast<std::size_t>(option.setting)] = check->GetY() - first->GetY();
            }
        }
        previousSetting = option.setting;
    }
    for (std::size_t entry = 0; entry < kButtons.size(); ++entry) {
        const OptionButton& option = kButtons[entry];
        BindButton(option.button, &OnOption, reinterpret_cast<void*>(static_cast<std::intptr_t>(entry)));
        if (option.check == nullptr) {
            BuildPips(static_cast<std::int32_t>(entry));
        } else if (settings_[static_cast<std::size_t>(option.setting)] == option.value) {
            // Only the button that matches the stored value gets the check. With no match, the
            // check stays where the layout put it.
            PlaceCheck(static_cast<std::int32_t>(entry));
        }
    }
}

void Options::Leave() { GameScene::Leave(); }

void Options::ReadSettings() {
    const TGConfig& config = Config();
    for (std::size_t i = 0; i < kSettings.size(); ++i) {
        const SettingKey& setting = kSettings[i];
        settings_[i] =
            config.HasKey(setting.section, setting.key) ? config.GetInt(setting.section, setting.key) : setting.missing;
    }
    // Volumes are held to 0..10 so they fit the eleven pips: a stored 15 reads as 10.
    for (const std::int32_t volume : {EFFECTS_VOLUME, VOICE_VOLUME, MUSIC_VOLUME}) {
        settings_[static_cast<std::size_t>(volume)] =
            std::clamp(settings_[static_cast<std::size_t>(volume)], 0, kMaxVolume);
    }
}

void Options::PlaceCheck(std::int32_t entry) {
    const OptionButton& option = kButtons[static_cast<std::size_t>(entry)];
    UIControl* button = FindControl(option.button);
    UIControl* check = option.check != nullptr ? FindControl(option.check) : nullptr;
    if (button == nullptr || check == nullptr) {
        return;
    }
    const auto row = static_cast<std::size_t>(option.setting);
    // The offset from the row's first button is reused, so the check lands at the same relative
    // spot beside whichever button was chosen.
    check->SetPosition(button->GetX() + checkOffsetX_[row], button->GetY() + checkOffsetY_[row]);
}

void Options::Choose(std::int32_t entry) {
    if (entry < 0 || entry >= kButtonCount || kButtons[static_cast<std::size_t>(entry)].check == nullptr) {
        return;
    }
    const OptionButton& option = kButtons[static_cast<std::size_t>(entry)];
    // Only the screen and settings_ change here; the config is written only by Close(true).
    PlaceCheck(entry);
    settings_[static_cast<std::size_t>(option.setting)] = option.value;
}

void Options::BuildPips(std::int32_t entry) {
    const OptionButton& option = kButtons[static_cast<std::size_t>(entry)];
    const UIControl* button = FindControl(option.button);
    const UIIconDesc* on = FindIcon("Pip");
    const UIIconDesc* off = FindIcon("PipOff");
    if (button == nullptr || on == nullptr || pipWidth_ <= 0) {
        return;
    }
    for (std::int32_t pip = 0; pip < kPipCount; ++pip) {
        // Pips step two pip widths apart, starting half a width in. With pip width 8 and button x
        // 100: pip 0 at 104, pip 1 at 120, pip 10 at 264.
        const std::int32_t x = button->GetX() + pip * 2 * pipWidth_ + pipWidth_ / 2;
        const auto place = [&](const UIIconDesc* desc, const char* format) {
            if (desc == nullptr) {
                return;
            }
            auto* icon = new UIIcon;
            icon->SetIcon(desc->CreateSprite());
            icon->SetSize(desc->GetWidth(), desc->GetHeight());
            // Centred vertically on the button.
            icon->SetPosition(x, button->GetY() + (button->GetHeight() - desc->GetHeight()) / 2);
            AddControl(PipName(format, option.setting, pip), icon, true);
        };
        // Each pip spot gets a "PipOff" control and a "Pip" control; only the "Pip" ones are later
        // hidden or shown.
        place(off, "PipOff%d-%d");
        place(on, "Pip%d-%d");
    }
    ShowPips(option.setting, settings_[static_cast<std::size_t>(option.setting)]);
}

void Options::ShowPips(std::int32_t setting, std::int32_t value) {
    for (std::int32_t pip = 0; pip < kPipCount; ++pip) {
        if (UIControl* control = FindControl(PipName("Pip%d-%d", setting, pip)); control != nullptr) {
            // Pips 0..value stay visible: value 0 still lights one pip, and 10 lights all eleven.
            control->SetHidden(pip > value);
        }
    }
}

void Options::SetVolumeAt(std::int32_t entry, std::int32_t x) {
    if (entry < 0 || entry >= kButtonCount || pipWidth_ <= 0) {
        return;
    }
    const OptionButton& option = kButtons[static_cast<std::size_t>(entry)];
    const UIControl* button = FindControl(option.button);
    if (option.check != nullptr || button == nullptr) {
        return;
    }
    const std::int64_t offset = static_cast<std::int64_t>(x) - button->GetX();
    // Each pip spans two pip widths: button x 100, pip width 8 and a click at 150 give offset 50
    // and 50 / 16 = 3. Clicks left of the button clamp to 0.
    const auto value = static_cast<std::int32_t>(std::clamp<std::int64_t>(offset / (2 * pipWidth_), 0, kMaxVolume));
    settings_[static_cast<std::size_t>(option.setting)] = value;
    ShowPips(option.setting, value);
    // The voice volume is only stored; ApplyVolume has no case for it.
    ApplyVolume(option.setting, value);
}

void Options::ApplyVolume(std::int32_t setting, std::int32_t value) {
    ScreenHost& host = GetManager().GetHost();
    if (setting == EFFECTS_VOLUME) {
        // Values 0..10 become 0.0..1.0.
        host.SetEffectsVolume(static_cast<float>(value) * 0.1f);
    } else if (setting == MUSIC_VOLUME) {
        host.SetMusicVolume(static_cast<float>(value) * 0.1f);
    }
}

void Options::Close(bool save) {
    TGConfig& config = Config();
    if (save) {
        for (std::size_t i = 0; i < kSettings.size(); ++i) {
            config.SetInt(kSettings[i].section, kSettings[i].key, settings_[i]);
        }
        // "FlightHeight" is not in kSettings, so it is written here, derived from the chosen
        // width.
        config.SetInt("Video", "FlightHeight", HeightForWidth(settings_[WIDTH]));
        char path[TGPlatform::kMaxPath + 1] = {};
        // The file is saved only when the platform builds the path; otherwise the values stay in
        // the config in memory.
        if (TGPlatform::Instance().BuildPath(path, "config.cfg")) {
            config.Save(path);
        }
    }
    if (FrontEndModule* frontEnd = GetManager().GetFrontEnd(); frontEnd != nullptr) {
        // This runs on both OK and Cancel.
        frontEnd->ReadSettings();
    } else {
        // Without the module the volumes go back to what the settings hold.
        for (const std::int32_t volume : {EFFECTS_VOLUME, MUSIC_VOLUME}) {
            const SettingKey& key = kSettings[static_cast<std::size_t>(volume)];
            // A missing key falls back to 10, the same as the kSettings default for these volumes.
            const std::int32_t stored = config.HasKey(key.section, key.key)
                                            ? std::clamp(config.GetInt(key.section, key.key), 0, kMaxVolume)
                                            : kMaxVolume;
            ApplyVolume(volume, stored);
        }
    }
    // The video mode is reset only on OK, and only when the width or depth differs from the values
    // read at Enter.
    if (save && (settings_[WIDTH] != savedWidth_ || settings_[COLOR_DEPTH] != savedDepth_)) {
        GetManager().GetHost().ResetVideoMode();
    }
    GetManager().SwitchToScene(SceneManager::TITLE_SCREEN);
}
