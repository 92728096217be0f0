#pragma once
// FrontEndStyle: the one look of the sample front end, in code: a dark backdrop and panels, the
// title in font 2 at one place, a 16-pixel margin on an 8-pixel grid, buttons of one size with four
// distinct states, "Back" bottom left and the main action bottom right, dialogs centred over a
// dimmed screen, light body text on dark ground. Layouts are 640 x 480.

#include <cstdint>
#include <string>

#include "samples/frontend/UILayoutRecipe.h"

namespace halvorn::samples::frontend {

class UIAtlas;

namespace style {

constexpr std::int32_t kWidth = 640;
constexpr std::int32_t kHeight = 480;
constexpr std::int32_t kGrid = 8;
constexpr std::int32_t kMargin = 16;
constexpr std::int32_t kButtonWidth = 136;
constexpr std::int32_t kButtonHeight = 32;
// The bottom row of full screens.
constexpr std::int32_t kBottomY = kHeight - kMargin - kButtonHeight;
constexpr std::int32_t kLeftX = kMargin;
constexpr std::int32_t kRightX = kWidth - kMargin - kButtonWidth;
// The content panel between the title and the bottom row.
constexpr std::int32_t kPanelY = 64;
constexpr std::int32_t kPanelHeight = 360;
// Dialogs: a panel centred on the screen.
constexpr std::int32_t kDialogX = 80;
constexpr std::int32_t kDialogY = 120;
constexpr std::int32_t kDialogWidth = 480;
constexpr std::int32_t kDialogHeight = 240;
constexpr std::int32_t kDialogInnerX = kDialogX + kMargin;
constexpr std::int32_t kDialogInnerWidth = kDialogWidth - 2 * kMargin;
constexpr std::int32_t kDialogButtonY = kDialogY + kDialogHeight - kMargin - kButtonHeight;
constexpr std::int32_t kDialogLeftX = kDialogInnerX;
// Centred, then to the 8-pixel grid.
constexpr std::int32_t kDialogMiddleX = (kDialogX + (kDialogWidth - kButtonWidth) / 2) / kGrid * kGrid;
constexpr std::int32_t kDialogRightX = kDialogX + kDialogWidth - kMargin - kButtonWidth;

// Fonts: 0 body, 1 small, 2 menu and titles, 3 menu highlighted.
enum Font : std::int32_t { BODY = 0, SMALL = 1, MENU = 2, MENU_HIGHLIGHTED = 3 };

inline constexpr Rgba kText{232, 238, 248, 255};
inline constexpr Rgba kTextDim{160, 176, 198, 255};
inline constexpr Rgba kTitle{255, 255, 255, 255};
inline constexpr Rgba kAccent{255, 206, 110, 255};
inline constexpr Rgba kError{255, 128, 112, 255};
inline constexpr Rgba kShadow{0, 0, 0, 200};

// The four button states: icons and text colours.
StateLook ButtonLook();
StateLook MenuLook();

// Controls in the style; names and string-table keys as given.
ControlRecipe Icon(const std::string& name, const std::string& icon, std::int32_t x, std::int32_t y, std::int32_t width,
                   std::int32_t height, bool visible = true);
ControlRecipe Text(const std::string& name, const std::string& key, std::int32_t x, std::int32_t y, std::int32_t width,
                   std::int32_t height, std::int32_t font = BODY, Rgba color = kText, std::int32_t justification = 0,
                   bool visible = true);
ControlRecipe Button(const std::string& name, const std::string& key, std::int32_t x, std::int32_t y,
                     bool visible = true);
ControlRecipe Entry(const std::string& name, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t maxCharacters);
ControlRecipe Page(const std::string& name, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

// The parts every full screen and every dialog starts with.
void AddScreenFrame(LayoutRecipe& layout, const std::string& titleKey, bool withPanel = true);
void AddDialogFrame(LayoutRecipe& layout, const std::string& titleKey);
// Every icon the layout's controls, lists and buttons name, taken from the atlas, plus `extra`.
void AddIcons(LayoutRecipe& layout, const UIAtlas& atlas, const std::vector<std::string>& extra = {});
// Sets each navigable control's empty tab neighbours to the nearest navigable control in that
// direction (centres compared, the direction's axis weighing less than the other).
void WireTabs(LayoutRecipe& layout);

}  // namespace style

}  // namespace halvorn::samples::frontend
