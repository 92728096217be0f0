#pragma once
// The pictures of the quit promotion: full-screen posters shown one after the other when the
// player quits, drawn in code (sky, skyline, craft and headline text).

#include <string>

#include "samples/ImageEncoders.h"

namespace halvorn::samples::frontend {

// The number of posters ("NumScreens" of the promotion list).
inline constexpr int kPromoScreens = 2;
// Posters are square textures stretched over the 4:3 screen; they are drawn pre-squeezed so that
// they look right once stretched.
inline constexpr std::uint32_t kPromoSize = 512;

// Poster `index` (1-based); the headline letters come from the TrueType font at `fontPath`. Throws
// std::runtime_error when the font cannot be opened.
RgbaImage PaintPromo(int index, const std::string& fontPath);

}  // namespace halvorn::samples::frontend
