#pragma once
// The 24 layouts of the sample front end: the 23 screens and the second loading screen, each
// holding every control, frame and sequence its screen looks up, in the style of FrontEndStyle.

#include <vector>

#include "samples/frontend/UILayoutRecipe.h"

namespace halvorn::samples::frontend {

class UIAtlas;

// The string table every layout names ("L10NFileName"): one table shared by the front end.
inline constexpr const char* kFrontEndTable = "ui/frontend.tgl";

// The layouts in the screen manager's order of indices, "Loading2" after "Loading".
std::vector<LayoutRecipe> BuildFrontEndLayouts(const UIAtlas& atlas);

}  // namespace halvorn::samples::frontend
