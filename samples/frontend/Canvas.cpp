/*
 * Draws shapes onto an RGBA image by signed distance, negative inside. Each public shape builds a
 * distance function and hands it to Shape. Shape scans the shape's bounding box, widened by a
 * pixel, turns each pixel centre's distance into coverage, and blends the row's paint through
 * Blend. Blend and Set both keep to the clip rectangle that Clip sets. Each draw composes over
 * what earlier draws left, so drawing order decides what lies on top.
 */
#include "samples/frontend/Canvas.h"

#include <algorithm>
#include <cmath>

namespace halvorn::samples::frontend {

namespace {

// Distance from (px, py) to a rounded box's edge: negative inside.
float RoundedBoxDistance(float px, float py, float x, float y, float w, float h, float r) {
    const float cx = x + w / 2;
    const float cy = y + h / 2;
    // The distance to a box shrunk by r on every side, minus r, which rounds the corners. For a 10
    // x 10 box at the origin with r = 2, the centre (5, 5) gives q = (-3, -3), so the result is -3
    // - 2 = -5: five pixels inside.
    const float qx = std::abs(px - cx) - (w / 2 - r);
    const float qy = std::abs(py - cy) - (h / 2 - r);
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

float SegmentDistance(float px, float py, float x0, float y0, float x1, float y1) {
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    const float length2 = dx * dx + dy * dy;
    // t projects the point onto the segment, clamped to its ends, which gives round caps. A
    // zero-length segment becomes the point (x0, y0).
    const float t = length2 > 0 ? std::clamp(((px - x0) * dx + (py - y0) * dy) / length2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
}

// A pixel centre on the edge gets half coverage. Half a pixel or more inside gets full coverage,
// and half a pixel or more outside gets none, giving a one-pixel anti-aliased ramp.
float Cover(float distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }

}  // namespace

Paint Paint::Mix(const Paint& other, float t) const {
    return {r + (other.r - r) * t, g + (other.g - g) * t, b + (other.b - b) * t, a + (other.a - a) * t};
}

void Canvas::Clip(int x, int y, int width, int height) {
    // Each call replaces the clip with the given rectangle cut to the image; it is not intersected
    // with an earlier clip.
    clip_[0] = std::max(0, x);
    clip_[1] = std::max(0, y);
    clip_[2] = std::min(static_cast<int>(image_.width), x + width);
    clip_[3] = std::min(static_cast<int>(image_.height), y + height);
}

void Canvas::ClipAll() { Clip(0, 0, static_cast<int>(image_.width), static_cast<int>(image_.height)); }

void Canvas::Blend(int x, int y, const Paint& paint, float cover) {
    if (x < clip_[0] || y < clip_[1] || x >= clip_[2] || y >= clip_[3] || cover <= 0.0f) {
        return;
    }
    std::uint8_t* p = image_.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    // Straight-alpha source-over: the output alpha is the source plus whatever of the destination
    // shows through it. Each colour is the alpha-weighted mix divided by that alpha. Opaque paint
    // at cover 0.5 over a transparent pixel gives alpha 0.5 and the paint's own colour.
    const float srcA = std::clamp(paint.a * cover, 0.0f, 1.0f);
    const float dstA = p[3] / 255.0f;
    const float outA = srcA + dstA * (1 - srcA);
    // The output alpha is zero only when source and destination are both transparent; returning
    // here avoids dividing by zero.
    if (outA <= 0.0f) {
        return;
    }
    const float src[3] = {paint.r, paint.g, paint.b};
    for (int i = 0; i < 3; ++i) {
        const float dst = p[i] / 255.0f;
        const float out = (src[i] * srcA + dst * dstA * (1 - srcA)) / outA;
        p[i] = static_cast<std::uint8_t>(std::lround(std::clamp(out, 0.0f, 1.0f) * 255.0f));
    }
    p[3] = static_cast<std::uint8_t>(std::lround(outA * 255.0f));
}

template <class Distance>
void Canvas::Shape(float x0, float y0, float x1, float y1, Distance distance, const Paint& top, const Paint& bottom,
                   float gradientTop, float gradientHeight) {
    // The scan box is rounded outward and grown by a pixel on each side, so fringe pixels with
    // partial coverage are visited too.
    const int ix0 = static_cast<int>(std::floor(x0)) - 1;
    const int iy0 = static_cast<int>(std::floor(y0)) - 1;
    const int ix1 = static_cast<int>(std::ceil(x1)) + 1;
    const int iy1 = static_cast<int>(std::ceil(y1)) + 1;
    for (int y = iy0; y <= iy1; ++y) {
        // The gradient is sampled once per row at the pixel centre. With gradientHeight 0, every
        // row takes `top`.
        const float t = gradientHeight > 0 ? std::clamp((y + 0.5f - gradientTop) / gradientHeight, 0.0f, 1.0f) : 0.0f;
        const Paint paint = top.Mix(bottom, t);
        for (int x = ix0; x <= ix1; ++x) {
            Blend(x, y, paint, Cover(distance(x + 0.5f, y + 0.5f)));
        }
    }
}

void Canvas::RoundedBox(float x, float y, float width, float height, float radius, const Paint& top,
                        const Paint& bottom) {
    Shape(
        x, y, x + width, y + height,
        [=](float px, float py) { return RoundedBoxDistance(px, py, x, y, width, height, radius); }, top, bottom, y,
        height);
}

void Canvas::RoundedFrame(float x, float y, float width, float height, float radius, float thickness,
                          const Paint& paint) {
    Shape(
        x, y, x + width, y + height,
        [=](float px, float py) {
            const float d = RoundedBoxDistance(px, py, x, y, width, height, radius);
            // max(d, -d - thickness) is negative only where -thickness < d < 0, so the filled band
            // is the inner `thickness` pixels of the box edge.
            return std::max(d, -d - thickness);
        },
        paint, paint, 0, 0);
}

void Canvas::Disc(float cx, float cy, float radius, const Paint& paint) {
    Shape(
        cx - radius, cy - radius, cx + radius, cy + radius,
        [=](float px, float py) { return std::hypot(px - cx, py - cy) - radius; }, paint, paint, 0, 0);
}

void Canvas::Ring(float cx, float cy, float radius, float thickness, const Paint& paint) {
    Shape(
        cx - radius, cy - radius, cx + radius, cy + radius,
        [=](float px, float py) {
            const float d = std::hypot(px - cx, py - cy) - radius;
            // The same band as the frame, lying just inside the circle's edge.
            return std::max(d, -d - thickness);
        },
        paint, paint, 0, 0);
}

void Canvas::Line(float x0, float y0, float x1, float y1, float thickness, const Paint& paint) {
    // The box is padded by half the thickness so the round caps fit inside it.
    const float half = thickness / 2;
    Shape(
        std::min(x0, x1) - half, std::min(y0, y1) - half, std::max(x0, x1) + half, std::max(y0, y1) + half,
        [=](float px, float py) { return SegmentDistance(px, py, x0, y0, x1, y1) - half; }, paint, paint, 0, 0);
}

void Canvas::Polygon(const std::vector<float>& xy, const Paint& paint) {
    const std::size_t n = xy.size() / 2;
    // Fewer than three points encloses no area, so nothing is drawn. An odd trailing value is
    // ignored.
    if (n < 3) {
        return;
    }
    float minX = xy[0], maxX = xy[0], minY = xy[1], maxY = xy[1];
    for (std::size_t i = 0; i < n; ++i) {
        minX = std::min(minX, xy[2 * i]);
        maxX = std::max(maxX, xy[2 * i]);
        minY = std::min(minY, xy[2 * i + 1]);
        maxY = std::max(maxY, xy[2 * i + 1]);
    }
    Shape(
        minX, minY, maxX, maxY,
        [&xy, n](float px, float py) {
            bool inside = false;
            float best = 1e30f;
            for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
                const float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
                // Even-odd crossing test: each edge that straddles the height of py, with its
                // crossing to the right of px, flips inside. The distance is to the nearest edge
                // and is made negative inside.
                if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) {
                    inside = !inside;
                }
                best = std::min(best, SegmentDistance(px, py, xi, yi, xj, yj));
            }
            return inside ? -best : best;
        },
        paint, paint, 0, 0);
}

void Canvas::Glow(float x, float y, float width, float height, const Paint& paint) {
    for (int py = static_cast<int>(y); py < static_cast<int>(y + height); ++py) {
        // v falls linearly from 1 at the middle row to 0 at the top and bottom edges. u is 1 -
        // |s|^3 across the width, flat in the middle and dropping near the sides. Cover is the
        // product of the two.
        const float v = 1.0f - std::abs((py + 0.5f - y) / height * 2 - 1);
        for (int px = static_cast<int>(x); px < static_cast<int>(x + width); ++px) {
            const float u = 1.0f - std::pow(std::abs((px + 0.5f - x) / width * 2 - 1), 3.0f);
            Blend(px, py, paint, std::clamp(u * v, 0.0f, 1.0f));
        }
    }
}

void Canvas::Coverage(int x, int y, int width, int height, const std::vector<std::uint8_t>& coverage, const Paint& top,
                      const Paint& bottom) {
    for (int row = 0; row < height; ++row) {
        // The paint runs from `top` on row 0 to `bottom` on the last row; a block one row high
        // takes `top`.
        const Paint paint = top.Mix(bottom, height > 1 ? static_cast<float>(row) / (height - 1) : 0.0f);
        for (int column = 0; column < width; ++column) {
            // coverage must hold at least width x height bytes, stored row by row.
            const std::uint8_t c = coverage[static_cast<std::size_t>(row) * width + column];
            Blend(x + column, y + row, paint, c / 255.0f);
        }
    }
}

void Canvas::Set(int x, int y, int width, int height, const Paint& paint) {
    // The loops are bounded by the clip, so no pixel outside it is touched. Alpha is overwritten
    // as well, so this can clear an area to transparent.
    for (int py = std::max(y, clip_[1]); py < std::min(y + height, clip_[3]); ++py) {
        for (int px = std::max(x, clip_[0]); px < std::min(x + width, clip_[2]); ++px) {
            std::uint8_t* p = image_.At(static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py));
            p[0] = static_cast<std::uint8_t>(std::lround(paint.r * 255));
            p[1] = static_cast<std::uint8_t>(std::lround(paint.g * 255));
            p[2] = static_cast<std::uint8_t>(std::lround(paint.b * 255));
            p[3] = static_cast<std::uint8_t>(std::lround(paint.a * 255));
        }
    }
}

}  // namespace halvorn::samples::frontend
