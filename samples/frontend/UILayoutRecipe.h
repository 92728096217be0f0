#pragma once
// The description of one UI layout as the front-end generator builds it: icons, controls of the
// eight kinds with their attributes, frames and frame sequences, and the writer of its .uix file.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace halvorn::samples::frontend {

// The control kinds, by their layout keywords.
enum class ControlKind { BUTTON, ICON, STRING, LISTBOX, PROGRESSBAR, PAGE, SLIDERBAR, TEXTENTRY };
const char* KeywordOf(ControlKind kind);
// Kinds that hold the focus (buttons, text entries, list boxes, sliders).
bool IsNavigable(ControlKind kind);

// An RGBA colour of 0-255 channels, written as a colour element of Type 2.
struct Rgba {
    std::int32_t r = 0, g = 0, b = 0, a = 255;
};

// A picture of a texture: static, or animated with FrameCount frames of its size to the right.
struct IconRecipe {
    std::string name;
    std::string texture;
    std::int32_t left = 0, top = 0, width = 0, height = 0;
    std::int32_t frameCount = 0;  // above 0: an animated icon
    float framesPerSecond = 0.0f;
};

// The four states of a button's text colours and icons: disabled, enabled, highlighted, pressed.
struct StateLook {
    std::array<Rgba, 4> textColors;
    std::array<std::string, 4> icons;
};

struct ControlRecipe {
    ControlKind kind = ControlKind::PAGE;
    std::string name;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    std::int32_t font = 0;
    bool visible = true;
    bool autoSize = false;
    std::optional<std::int32_t> anchor;
    // Navigable kinds: tab neighbours left, right, up, down (names; empty for none).
    std::array<std::string, 4> tabs;
    // The directions style::WireTabs may fill; a list that wraps within itself keeps its up and
    // down (or left and right) empty.
    std::array<bool, 4> autoTabs = {true, true, true, true};
    // BUTTON, TEXTENTRY ("ButtonText"), STRING ("StringText"), ListEntry labels: string-table keys.
    std::string textKey;
    std::int32_t justification = 0;
    std::int32_t textLeftOffset = 0;
    std::int32_t dropShadow = 0;
    Rgba shadowColor{0, 0, 0, 255};
    // BUTTON and LISTBOX.
    StateLook look;
    // STRING "TextColor", TEXTENTRY "Color", ICON "Color".
    std::optional<Rgba> color;
    std::int32_t shadowOffset = 0;
    // ICON.
    std::string iconName;
    std::int32_t mirror = 0;
    // TEXTENTRY.
    std::int32_t maxCharacters = 100;
    std::string cursorIcon;
    // LISTBOX.
    std::int32_t separation = 20;
    bool leftToRight = false;
    std::int32_t buttonWidth = 0;
    bool showSingleItem = false;
    std::vector<std::pair<std::string, std::string>> entries;  // name, label key
    bool allowWrapping = true;
    // PROGRESSBAR.
    std::string fillIcon, emptyIcon;
    // SLIDERBAR.
    std::string baseIcon, tickIcon;
    std::int32_t horizontalStart = 0, horizontalEnd = 0, verticalOffset = 0, inputStep = 10;
};

// One control's entry in a frame: the fields named by `flags` (1 position, 2 visibility, 4 ZOrder,
// 8 size, 0x2000 rotations and depth).
struct TransitionRecipe {
    std::string object;
    std::uint32_t flags = 0;
    std::int32_t x = 0, y = 0;
    bool visible = true;
    std::int32_t zOrder = 0;
    std::int32_t width = 0, height = 0;
    float rotation[3] = {0, 0, 0};
    float zDepth = 0.0f;
};

struct FrameRecipe {
    std::string name;
    std::string baseFrame = "BASEFRAME";
    bool useBaseAnimations = true;
    std::vector<TransitionRecipe> transitions;
};

struct SequenceRecipe {
    std::string name;
    std::vector<std::pair<std::string, float>> frames;  // frame name, seconds
};

struct LayoutRecipe {
    std::string name;       // "TitleScreen": the file is UI/<name>.uix
    std::string fileName;   // the data name written, lower case ("ui/titlescreen.uix")
    std::string tableName;  // "L10NFileName"
    std::int32_t screenWidth = 640;
    std::int32_t screenHeight = 480;
    std::vector<IconRecipe> icons;
    std::vector<ControlRecipe> controls;
    std::vector<FrameRecipe> frames;
    std::vector<SequenceRecipe> sequences;

    const ControlRecipe* FindControl(const std::string& control) const;
};

// The .uix document (format version 2): every value in the order the layout loader and the
// controls' loaders read it.
std::string WriteLayoutXml(const LayoutRecipe& layout);

}  // namespace halvorn::samples::frontend
