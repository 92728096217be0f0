#pragma once
// ButtonLabels: centres each button's label over its picture. A button lays its text out behind
// its picture column, so a label meant to sit on a picture as wide as the button is put back over
// it with a negative text offset worked out from the label's width in the button's font.

#include <vector>

#include "samples/frontend/UILayoutRecipe.h"

namespace halvorn::samples::frontend {

class UIAtlas;
struct FrontEndFonts;

// Every BUTTON with a label whose widest state picture is as wide as the button becomes
// left-justified with the offset that centres the label's English text on it.
void CentreButtonLabels(std::vector<LayoutRecipe>& layouts, const UIAtlas& atlas, const FrontEndFonts& faces);

}  // namespace halvorn::samples::frontend
