#pragma once
// Canvas: draws the simple shapes of the generated interface pictures (rounded boxes, discs,
// rings, lines, polygons, gradients and text coverage) with anti-aliased edges onto an RGBA image.

#include <cstdint>
#include <vector>

#include "samples/ImageEncoders.h"

namespace halvorn::samples::frontend {

struct Paint {
    float r = 0, g = 0, b = 0, a = 1;  // 0..1
    static Paint Rgb(int red, int green, int blue, int alpha = 255) {
        return {red / 255.0f, green / 255.0f, blue / 255.0f, alpha / 255.0f};
    }
    // This paint mixed towards `other` by t (0: this, 1: other).
    Paint Mix(const Paint& other, float t) const;
};

// Shapes are given in pixels of the image (x right, y down, pixel centres at +0.5) and clipped to
// a rectangle (the icon being drawn); colours are blended over what is there.
class Canvas {
public:
    explicit Canvas(RgbaImage& image) : image_(image) { ClipAll(); }

    // Limits every later draw to the rectangle (the whole image by default).
    void Clip(int x, int y, int width, int height);
    void ClipAll();

    // A box with corner radius `radius`, filled with a vertical gradient from `top` to `bottom`.
    void RoundedBox(float x, float y, float width, float height, float radius, const Paint& top, const Paint& bottom);
    // The outline of such a box, `thickness` wide, inside its edge.
    void RoundedFrame(float x, float y, float width, float height, float radius, float thickness, const Paint& paint);
    void Disc(float cx, float cy, float radius, const Paint& paint);
    void Ring(float cx, float cy, float radius, float thickness, const Paint& paint);
    // A line with round ends, `thickness` wide.
    void Line(float x0, float y0, float x1, float y1, float thickness, const Paint& paint);
    // A convex or concave polygon (even-odd), filled.
    void Polygon(const std::vector<float>& xy, const Paint& paint);
    // A soft horizontal glow: full strength at the middle row fading to the edges both ways.
    void Glow(float x, float y, float width, float height, const Paint& paint);
    // Text coverage (0..255 per pixel) placed with its top-left at (x, y), filled with a vertical
    // gradient.
    void Coverage(int x, int y, int width, int height, const std::vector<std::uint8_t>& coverage, const Paint& top,
                  const Paint& bottom);
    // Every pixel of the rectangle set to the paint (no blending).
    void Set(int x, int y, int width, int height, const Paint& paint);

private:
    // Blends `paint` with `cover` (0..1) over pixel (x, y) when it lies in the clip.
    void Blend(int x, int y, const Paint& paint, float cover);
    template <class Distance>
    void Shape(float x0, float y0, float x1, float y1, Distance distance, const Paint& top, const Paint& bottom,
               float gradientTop, float gradientHeight);

    RgbaImage& image_;
    int clip_[4] = {0, 0, 1 << 30, 1 << 30};
};

}  // namespace halvorn::samples::frontend
