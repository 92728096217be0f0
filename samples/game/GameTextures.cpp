#include "samples/game/GameTextures.h"

#include <algorithm>
#include <cmath>

namespace halvorn::samples {

namespace {

// A repeatable pseudo-random value in [0, 1) for a pixel and a seed (an integer hash), so the
// pictures have grain without any random state.
float Noise(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFFFFu) / 16777216.0f;
}

std::uint8_t Byte(float value) { return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); }

void Put(RgbaImage& image, std::uint32_t x, std::uint32_t y, float r, float g, float b, float a = 1.0f) {
    std::uint8_t* p = image.At(x, y);
    p[0] = Byte(r);
    p[1] = Byte(g);
    p[2] = Byte(b);
    p[3] = Byte(a);
}

// Light grey panels with dark seams, rivets and a little grain: tinted by each model's material.
RgbaImage Hull() {
    RgbaImage image(64, 64);
    for (std::uint32_t y = 0; y < 64; ++y) {
        for (std::uint32_t x = 0; x < 64; ++x) {
            const std::uint32_t px = x % 32, py = y % 16;
            float v = 0.78f + 0.08f * Noise(x / 32, y / 16, 1) + 0.05f * Noise(x, y, 2);
            if (px == 0 || py == 0) {
                v = 0.35f;
            } else if (px == 1 || py == 1) {
                v += 0.12f;
            }
            if ((px == 4 || px == 28) && (py == 4 || py == 12)) {
                v = 0.5f;
            }
            Put(image, x, y, v, v, v * 1.02f);
        }
    }
    return image;
}

// Heavy plates with diagonal warning stripes along one edge.
RgbaImage Armour() {
    RgbaImage image(64, 64);
    for (std::uint32_t y = 0; y < 64; ++y) {
        for (std::uint32_t x = 0; x < 64; ++x) {
            float r = 0.7f + 0.1f * Noise(x / 16, y / 16, 3) + 0.06f * Noise(x, y, 4);
            float g = r, b = r;
            if (x % 16 == 0 || y % 16 == 0) {
                r = g = b = 0.3f;
            }
            if (y >= 54 && ((x + y) / 5) % 2 == 0) {
                r = 1.0f;
                g = 0.8f;
                b = 0.1f;
            }
            Put(image, x, y, r, g, b);
        }
    }
    return image;
}

// A soft round glow, white at the centre, alpha falling to 0 at the rim.
RgbaImage Glow() {
    RgbaImage image(32, 32);
    for (std::uint32_t y = 0; y < 32; ++y) {
        for (std::uint32_t x = 0; x < 32; ++x) {
            const float dx = (static_cast<float>(x) - 15.5f) / 15.5f;
            const float dy = (static_cast<float>(y) - 15.5f) / 15.5f;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float a = std::clamp(1.0f - d, 0.0f, 1.0f);
            Put(image, x, y, 1.0f, 1.0f, 1.0f, a * a);
        }
    }
    return image;
}

// Deep blue-black space with pin-point stars of a few brightnesses and a faint violet haze; the
// haze repeats across the edges, so the sky can tile it without seams.
RgbaImage Stars() {
    constexpr float kTurn = 6.2831853f / 256.0f;
    RgbaImage image(256, 256);
    for (std::uint32_t y = 0; y < 256; ++y) {
        for (std::uint32_t x = 0; x < 256; ++x) {
            const float fx = static_cast<float>(x) * kTurn, fy = static_cast<float>(y) * kTurn;
            const float haze = 0.5f + 0.25f * std::sin(2.0f * fx + fy) + 0.25f * std::sin(3.0f * fy - fx);
            float r = 0.015f + 0.05f * haze * haze, g = 0.01f + 0.02f * haze, b = 0.04f + 0.07f * haze;
            const float star = Noise(x, y, 5);
            if (star > 0.997f) {
                const float tint = Noise(x, y, 6);
                r = 0.85f + 0.15f * tint;
                g = 0.9f;
                b = 1.0f - 0.15f * tint;
            } else if (star > 0.988f) {
                r += 0.3f;
                g += 0.3f;
                b += 0.35f;
            } else if (star > 0.975f) {
                r += 0.12f;
                g += 0.12f;
                b += 0.15f;
            }
            Put(image, x, y, r, g, b);
        }
    }
    return image;
}

// Bright energy bands for the collectable cells.
RgbaImage Cell() {
    RgbaImage image(32, 32);
    for (std::uint32_t y = 0; y < 32; ++y) {
        for (std::uint32_t x = 0; x < 32; ++x) {
            const float band = 0.5f + 0.5f * std::sin(static_cast<float>(y) * 0.785f);
            const float v = 0.6f + 0.4f * band;
            Put(image, x, y, v, v, v);
        }
    }
    return image;
}

// Grey-brown lumpy rock.
RgbaImage Rock() {
    RgbaImage image(64, 64);
    for (std::uint32_t y = 0; y < 64; ++y) {
        for (std::uint32_t x = 0; x < 64; ++x) {
            const float v =
                0.35f + 0.25f * Noise(x / 8, y / 8, 7) + 0.15f * Noise(x / 2, y / 2, 8) + 0.1f * Noise(x, y, 9);
            Put(image, x, y, v * 1.05f, v * 0.95f, v * 0.85f);
        }
    }
    return image;
}

// A ring with four ticks, opaque where drawn, clear elsewhere.
RgbaImage CrossHair() {
    RgbaImage image(64, 64);
    for (std::uint32_t y = 0; y < 64; ++y) {
        for (std::uint32_t x = 0; x < 64; ++x) {
            const float dx = static_cast<float>(x) - 31.5f, dy = static_cast<float>(y) - 31.5f;
            const float d = std::sqrt(dx * dx + dy * dy);
            const bool ring = d > 20.0f && d < 24.0f;
            const bool tick = (std::fabs(dx) < 1.6f || std::fabs(dy) < 1.6f) && d > 8.0f && d < 30.0f;
            Put(image, x, y, 1.0f, 1.0f, 1.0f, ring || tick ? 1.0f : 0.0f);
        }
    }
    return image;
}

// The grapple wire, 16 x 64: a bright core with a soft edge, coiled (a sine) or straight.
RgbaImage Wire(bool curved) {
    RgbaImage image(16, 64);
    for (std::uint32_t y = 0; y < 64; ++y) {
        const float centre = 7.5f + (curved ? 4.0f * std::sin(static_cast<float>(y) * 0.3927f) : 0.0f);
        for (std::uint32_t x = 0; x < 16; ++x) {
            const float d = std::fabs(static_cast<float>(x) - centre);
            const float a = std::clamp(1.0f - d / 3.0f, 0.0f, 1.0f);
            Put(image, x, y, 0.6f + 0.4f * a, 0.9f, 1.0f, a);
        }
    }
    return image;
}

// The talking head's mouths: a 4 x 4 grid of 32 x 32 cells on skin, each a pair of lips open by
// another amount and width (cell 0 closed), the dark inside showing teeth when wide open.
RgbaImage Mouths() {
    RgbaImage image(128, 128);
    for (std::uint32_t cell = 0; cell < 16; ++cell) {
        const float open = static_cast<float>(cell % 4) * 0.2f + static_cast<float>(cell / 4) * 0.05f;
        const float wide = 0.55f + 0.1f * static_cast<float>((cell * 5) % 4);
        const std::uint32_t left = (cell % 4) * 32;
        const std::uint32_t top = (cell / 4) * 32;
        for (std::uint32_t y = 0; y < 32; ++y) {
            for (std::uint32_t x = 0; x < 32; ++x) {
                // Lips as an ellipse round the cell's centre, the opening a smaller one inside.
                const float dx = (static_cast<float>(x) - 15.5f) / (16.0f * wide);
                const float dy = (static_cast<float>(y) - 15.5f) / 16.0f;
                const float lipHeight = 0.22f + open * 0.6f;
                const float lips = dx * dx + (dy * dy) / (lipHeight * lipHeight);
                const float gap = open * 0.5f;
                const float inside = gap > 0.0f ? (dx * dx) / 0.7f + (dy * dy) / (gap * gap) : 2.0f;
                float r = 0.93f, g = 0.72f, b = 0.6f;  // skin
                if (lips <= 1.0f) {
                    r = 0.72f, g = 0.25f, b = 0.28f;
                }
                if (inside <= 1.0f) {
                    const bool teeth = open > 0.3f && std::abs(dy) > gap * 0.55f;
                    r = teeth ? 0.95f : 0.18f, g = teeth ? 0.95f : 0.04f, b = teeth ? 0.9f : 0.06f;
                }
                Put(image, left + x, top + y, r, g, b);
            }
        }
    }
    return image;
}

}  // namespace

std::vector<GameTexture> MakeGameTextures() {
    std::vector<GameTexture> textures;
    textures.push_back({texture::kHull, Hull(), false});
    textures.push_back({texture::kArmour, Armour(), false});
    textures.push_back({texture::kGlow, Glow(), true});
    textures.push_back({texture::kStars, Stars(), false});
    textures.push_back({texture::kCell, Cell(), false});
    textures.push_back({texture::kRock, Rock(), false});
    textures.push_back({texture::kCrossHair, CrossHair(), true});
    textures.push_back({texture::kWireCurve, Wire(true), true});
    textures.push_back({texture::kWireStraight, Wire(false), true});
    textures.push_back({texture::kMouths, Mouths(), false});
    return textures;
}

}  // namespace halvorn::samples
