#pragma once
// The procedural textures of the sample game content: hull plating, enemy armour, glows, the star
// sky, cells, rock and the two grapple-wire pictures, each made from a fixed recipe (no random
// source), so every run draws the same pixels.

#include <cstdint>
#include <string>
#include <vector>

#include "samples/ImageEncoders.h"

namespace halvorn::samples {

struct GameTexture {
    // The data name the content uses ("textures/hull.tga").
    std::string file;
    RgbaImage image;
    // Written with an alpha channel (32-bit TGA) or without (24-bit).
    bool alpha = false;
};

// Every texture of the content, in a fixed order.
std::vector<GameTexture> MakeGameTextures();

// The texture files' data names, for the scene builders.
namespace texture {
inline constexpr const char* kHull = "textures/hull.tga";
inline constexpr const char* kArmour = "textures/armour.tga";
inline constexpr const char* kGlow = "textures/glow.tga";
inline constexpr const char* kStars = "textures/stars.tga";
inline constexpr const char* kCell = "textures/cell.tga";
inline constexpr const char* kRock = "textures/rock.tga";
inline constexpr const char* kCrossHair = "textures/crosshair.tga";
inline constexpr const char* kWireCurve = "textures/wirecurve.tga";
inline constexpr const char* kWireStraight = "textures/wirestraight.tga";
inline constexpr const char* kMouths = "textures/mouths.tga";
}  // namespace texture

}  // namespace halvorn::samples
