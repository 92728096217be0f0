/*
 * Paints the quit-promotion posters into a square RGBA image. Each scene is laid out in 640 × 480
 * screen coordinates, and every shape is mapped into poster pixels through kScaleX and kScaleY, so
 * the picture looks right once the square texture is stretched over the screen. PaintPromo opens
 * two sizes of the font and then calls the scene helpers back to front, because each later Canvas
 * draw lands on top of what is already there. Headline resamples the rendered text coverage in the
 * same way the shapes are scaled.
 */
#include "samples/frontend/FrontEndPictures.h"

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/FontRasterizer.h"
#include "samples/frontend/Canvas.h"

namespace halvorn::samples::frontend {

namespace {

// Screen coordinates (640 x 480) to poster pixels.
constexpr float kScaleX = kPromoSize / 640.0f;
// With a 512-pixel poster, kScaleX is 0.8 and kScaleY is about 1.067, so a 640-wide screen span
// shrinks to 512 pixels and a 480-high one grows to 512.
constexpr float kScaleY = kPromoSize / 480.0f;

// Scales an interleaved x, y list: even slots by kScaleX and odd slots by kScaleY, so the list
// must hold whole pairs.
std::vector<float> Squeeze(std::vector<float> xy) {
    for (std::size_t i = 0; i < xy.size(); i += 2) {
        xy[i] *= kScaleX;
        xy[i + 1] *= kScaleY;
    }
    return xy;
}

// A line of text centred on screen row `y`, its coverage squeezed like the rest of the poster.
void Headline(Canvas& canvas, const platform::TrueTypeFont& font, const std::string& text, float y, const Paint& top,
              const Paint& bottom) {
    platform::CoverageBitmap line;
    // When the font cannot render the text, the headline is left out and the rest of the poster
    // still draws.
    if (!font.RenderText(text, line)) {
        return;
    }
    // Nearest-neighbour resize of the coverage: a 300 × 40 line becomes 240 × 43 pixels.
    const int width = static_cast<int>(std::lround(line.width * kScaleX));
    const int height = static_cast<int>(std::lround(line.height * kScaleY));
    std::vector<std::uint8_t> squeezed(static_cast<std::size_t>(width) * height);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            // Each poster pixel reads the source pixel it came from, clamped to the last row and
            // column so that rounding the size up never reads past the bitmap.
            const int sx = std::min(line.width - 1, static_cast<int>(column / kScaleX));
            const int sy = std::min(line.height - 1, static_cast<int>(row / kScaleY));
            squeezed[static_cast<std::size_t>(row) * width + column] =
                line.coverage[static_cast<std::size_t>(sy) * line.width + sx];
        }
    }
    // Centred across the poster; top0 maps the screen row, so y = 60 lands on poster row 64.
    const int left = (static_cast<int>(kPromoSize) - width) / 2;
    const int top0 = static_cast<int>(y * kScaleY);
    // A soft dark halo keeps the letters readable on any part of the sky.
    for (int o = -2; o <= 2; o += 2) {
        // The three shadow passes, at -2, 0 and +2 pixels and all two rows down, are drawn before
        // the letters so the text covers them.
        canvas.Coverage(left + o, top0 + 2, width, height, squeezed, Paint::Rgb(0, 0, 0, 110),
                        Paint::Rgb(0, 0, 0, 110));
    }
    canvas.Coverage(left, top0, width, height, squeezed, top, bottom);
}

// A planet rising from the foot of the picture: a lit rim, its body, and a few craters on the
// part that shows.
void PlanetLimb(Canvas& canvas, float cx, float cy, float radius, const Paint& rim, const Paint& body,
                const Paint& crater) {
    // The rim disc is 5 pixels wider than the body drawn over it, so only a thin lit ring stays
    // visible.
    canvas.Disc(cx * kScaleX, cy * kScaleY, radius * kScaleX + 5.0f, rim);
    canvas.Disc(cx * kScaleX, cy * kScaleY, radius * kScaleX, body);
    // Each crater is an x and y offset as fractions of the radius plus its own radius in poster
    // pixels; a negative y puts it on the upper side, the part that shows when the centre sits
    // below the picture.
    static constexpr float kCraters[][3] = {{-0.50f, -0.78f, 18}, {-0.20f, -0.88f, 12}, {0.25f, -0.84f, 22},
                                            {0.55f, -0.74f, 14},  {0.05f, -0.76f, 9},   {-0.70f, -0.62f, 10}};
    for (const auto& c : kCraters) {
        canvas.Disc(cx * kScaleX + c[0] * radius * kScaleX, cy * kScaleY + c[1] * radius * kScaleX, c[2], crater);
    }
}

// Rocks adrift: uneven seven-sided shapes scattered over a band of the picture.
void Asteroids(Canvas& canvas, float top, float bottom, int count, const Paint& rock, unsigned seed) {
    unsigned state = seed;
    // A linear congruential generator that returns 15 bits per call, so the same seed always gives
    // the same scatter.
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFF;
    };
    for (int i = 0; i < count; ++i) {
        const float cx = static_cast<float>(next() % 640);
        // bottom must exceed top by at least one row, or the modulo divides by zero.
        const float cy = top + static_cast<float>(next() % static_cast<unsigned>(bottom - top));
        const float size = 6.0f + static_cast<float>(next() % 22);
        std::vector<float> outline;
        for (int corner = 0; corner < 7; ++corner) {
            const float angle = 6.2831853f * static_cast<float>(corner) / 7.0f;
            // Each corner reaches between 70 and 100 percent of the size, and the y spread is
            // scaled by 0.8 to flatten the rock.
            const float reach = size * (0.7f + 0.3f * static_cast<float>(next() % 100) / 100.0f);
            outline.push_back(cx + std::cos(angle) * reach);
            outline.push_back(cy + std::sin(angle) * reach * 0.8f);
        }
        canvas.Polygon(Squeeze(outline), rock);
    }
}

// A craft facing right: a four-point hull with its nose at cx + size and a notch at cx - 0.3 size,
// then an exhaust triangle trailing back to cx - 1.2 size.
void Craft(Canvas& canvas, float cx, float cy, float size, const Paint& hull, const Paint& glow) {
    canvas.Polygon(Squeeze({cx + size, cy, cx - size * 0.6f, cy - size * 0.45f, cx - size * 0.3f, cy, cx - size * 0.6f,
                            cy + size * 0.45f}),
                   hull);
    canvas.Polygon(
        Squeeze({cx - size * 0.35f, cy - size * 0.08f, cx - size * 1.2f, cy, cx - size * 0.35f, cy + size * 0.08f}),
        glow);
}

}  // namespace

RgbaImage PaintPromo(int index, const std::string& fontPath) {
    std::string error;
    const std::unique_ptr<platform::TrueTypeFont> big = platform::TrueTypeFont::Open(fontPath, 44, &error);
    const std::unique_ptr<platform::TrueTypeFont> small = platform::TrueTypeFont::Open(fontPath, 22, &error);
    if (big == nullptr || small == nullptr) {
        throw std::runtime_error("the poster font " + fontPath + " cannot be opened: " + error);
    }
    RgbaImage image(kPromoSize, kPromoSize);
    Canvas canvas(image);
    const float w = static_cast<float>(kPromoSize);
    // Index 1 draws the thank-you poster; every other index draws the new-missions one.
    if (index == 1) {
        // The fill box overshoots the image by a pixel on each side and has no corner radius, so
        // it covers the whole poster.
        canvas.RoundedBox(-1, -1, w + 2, w + 2, 0, Paint::Rgb(8, 12, 40), Paint::Rgb(60, 40, 90));
        for (int i = 0; i < 40; ++i) {
            // Forty stars at fixed spots, kept to the top 220 screen rows.
            const float sx = static_cast<float>((i * 97) % 640);
            const float sy = static_cast<float>((i * 53) % 220);
            canvas.Disc(sx * kScaleX, sy * kScaleY, 1.2f, Paint::Rgb(255, 255, 230, 200));
        }
        // A 560-radius planet centred at screen row 760 shows only its top above the foot of the
        // picture.
        PlanetLimb(canvas, 320, 760, 560, Paint::Rgb(120, 190, 255, 200), Paint::Rgb(28, 40, 70),
                   Paint::Rgb(18, 26, 48));
        Craft(canvas, 440, 230, 70, Paint::Rgb(190, 205, 230), Paint::Rgb(120, 200, 255, 200));
        Headline(canvas, *big, "THANKS FOR FLYING", 60, Paint::Rgb(255, 255, 255), Paint::Rgb(150, 200, 255));
        Headline(canvas, *small, "See you on the next mission, pilot.", 124, Paint::Rgb(255, 220, 160),
                 Paint::Rgb(255, 190, 120));
    } else {
        canvas.RoundedBox(-1, -1, w + 2, w + 2, 0, Paint::Rgb(255, 150, 70), Paint::Rgb(60, 30, 70));
        canvas.Disc(320 * kScaleX, 330 * kScaleY, 80, Paint::Rgb(255, 230, 140, 220));
        Asteroids(canvas, 300, 470, 22, Paint::Rgb(40, 22, 40), 11);
        Craft(canvas, 170, 250, 50, Paint::Rgb(60, 50, 70), Paint::Rgb(255, 200, 120, 200));
        Craft(canvas, 280, 215, 34, Paint::Rgb(60, 50, 70), Paint::Rgb(255, 200, 120, 200));
        Headline(canvas, *big, "NEW MISSIONS SOON", 60, Paint::Rgb(255, 255, 255), Paint::Rgb(255, 230, 180));
        Headline(canvas, *small, "Watch the web site for news.", 124, Paint::Rgb(255, 255, 255),
                 Paint::Rgb(255, 240, 220));
    }
    // JPEG holds no alpha: the poster is opaque.
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) {
        // Every fourth byte from index 3 is the alpha of one pixel, including pixels that no draw
        // touched.
        image.rgba[i] = 255;
    }
    return image;
}

}  // namespace halvorn::samples::frontend
