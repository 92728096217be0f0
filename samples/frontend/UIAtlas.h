#pragma once
// UIAtlas: the one picture of every interface icon of the sample front end ("textures/ui.tga"):
// button and menu states, panels, checks, pips, lasers, target brackets, gauges, craft, medals,
// buddy states, pointers and the game's logo, painted in code and packed into one texture.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "samples/ImageEncoders.h"
#include "samples/frontend/UILayoutRecipe.h"

namespace halvorn::samples::frontend {

struct AtlasIcon {
    std::string name;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
};

class UIAtlas {
public:
    static constexpr std::uint32_t kSize = 512;
    // The texture name layouts give ("Textures/ui.tga" is loaded for it).
    static constexpr const char* kTextureName = "ui.tga";

    // Paints every icon; the logo's letters come from the TrueType font at `logoFontPath`. Throws
    // std::runtime_error when the font cannot be opened or the icons do not fit.
    explicit UIAtlas(const std::string& logoFontPath);

    const RgbaImage& Image() const { return image_; }
    const std::vector<AtlasIcon>& Icons() const { return icons_; }
    // Null for an unknown name.
    const AtlasIcon* Find(std::string_view name) const;
    // The icon as a layout's icon descriptor on "ui.tga"; throws std::out_of_range for an unknown
    // name.
    IconRecipe Descriptor(std::string_view name) const;

private:
    RgbaImage image_;
    std::vector<AtlasIcon> icons_;
};

}  // namespace halvorn::samples::frontend
