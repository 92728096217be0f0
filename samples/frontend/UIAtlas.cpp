/*
 * Paints every interface icon once into one square RGBA image at construction and records each
 * icon's rectangle so that layouts can refer to it by name. Entries lists each icon's name, slot
 * size and a Painter closure. The constructor sorts these by height and shelf-packs them with
 * padding. For each slot it clips the canvas, runs the painter, then extrudes the edges into the
 * padding. Find searches the recorded rectangles by exact name, and Descriptor turns a hit into an
 * IconRecipe on kTextureName, throwing when the name is unknown.
 */
#include "samples/frontend/UIAtlas.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <stdexcept>

#include "platform/FontRasterizer.h"
#include "samples/frontend/Canvas.h"

namespace halvorn::samples::frontend {

namespace {

using Painter = std::function<void(Canvas&, float x, float y, float w, float h)>;

// The slot size in pixels that the packer reserves, and the closure that paints into that
// rectangle.
struct AtlasEntry {
    const char* name;
    int width;
    int height;
    Painter paint;
};

// Space left around every icon, so that bilinear filtering at an icon's edge never reaches its
// neighbour.
constexpr int kPadding = 2;

// Zero alpha means "no layer": Button and MenuEntry test glow.a and edge.a against zero to skip
// drawing.
const Paint kClear = Paint::Rgb(0, 0, 0, 0);

// The body is inset one pixel so that an optional full-size glow box shows as a one-pixel halo. In
// a 136 x 32 slot the body is 134 x 30 at (x+1, y+1), and the sheen is 130 x 13 at (x+3, y+3).
Painter Button(Paint top, Paint bottom, Paint edge, float edgeWidth, Paint glow = kClear) {
    return [=](Canvas& c, float x, float y, float w, float h) {
        if (glow.a > 0) {
            c.RoundedBox(x, y, w, h, 7, glow, glow);
        }
        c.RoundedBox(x + 1, y + 1, w - 2, h - 2, 6, top, bottom);
        c.RoundedFrame(x + 1, y + 1, w - 2, h - 2, 6, edgeWidth, edge);
        // A faint sheen on the upper half.
        c.RoundedBox(x + 3, y + 3, w - 6, h / 2 - 3, 4, Paint::Rgb(255, 255, 255, 28), Paint::Rgb(255, 255, 255, 4));
    };
}

// Menu states draw no box, only an optional glow and an underline 2 pixels above the bottom. In a
// 256-wide slot the underline runs from x+24 to x+232.
Painter MenuEntry(Paint glow, Paint edge) {
    return [=](Canvas& c, float x, float y, float w, float h) {
        if (glow.a > 0) {
            c.Glow(x, y, w, h, glow);
        }
        if (edge.a > 0) {
            c.Line(x + 24, y + h - 2, x + w - 24, y + h - 2, 1.5f, edge);
        }
    };
}

// The slot is truncated to whole pixels and filled through Canvas::Set with one paint. These icons
// are single-colour fills that layouts stretch.
Painter Flat(Paint paint) {
    return [=](Canvas& c, float x, float y, float w, float h) {
        c.Set(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h), paint);
    };
}

// The box reaches one pixel past each side with radius 0; the constructor's clip cuts the
// overflow, so the gradient covers the slot right to its edges.
Painter Gradient(Paint top, Paint bottom) {
    return [=](Canvas& c, float x, float y, float w, float h) {
        c.RoundedBox(x - 1, y - 1, w + 2, h + 2, 0, top, bottom);
    };
}

// A lit pip fills with a gradient from fill to fill mixed 35% towards black; an unlit pip draws
// only a 1.2-pixel outline in fill.
Painter Pip(Paint fill, bool lit) {
    return [=](Canvas& c, float x, float y, float w, float h) {
        if (lit) {
            c.RoundedBox(x, y, w, h, 2, fill, fill.Mix(Paint::Rgb(0, 0, 0), 0.35f));
        } else {
            c.RoundedFrame(x, y, w, h, 2, 1.2f, fill);
        }
    };
}

// Twelve segments run from tail to tip, growing in width and alpha. Segment 0 ends at t1 = 1/12,
// giving alpha 56 and width about 2.17; the last reaches alpha 240 and width 4. The tip sits 3
// pixels in from the pointing end and is capped with a light disc.
Painter Laser(bool pointsRight) {
    return [=](Canvas& c, float x, float y, float w, float h) {
        const float tip = pointsRight ? x + w - 3 : x + 3;
        const float tail = pointsRight ? x : x + w;
        const float cy = y + h / 2;
        for (int i = 0; i < 12; ++i) {
            const float t0 = i / 12.0f;
            const float t1 = (i + 1) / 12.0f;
            const Paint p = Paint::Rgb(255, 80, 40, static_cast<int>(40 + 200 * t1));
            c.Line(tail + (tip - tail) * t0, cy, tail + (tip - tail) * t1, cy, 2.0f + 2.0f * t1, p);
        }
        c.Disc(tip, cy, 3.5f, Paint::Rgb(255, 230, 200));
    };
}

// An L-shaped corner opening towards (dx, dy).
Painter Corner(int dx, int dy, Paint paint, float thickness) {
    return [=](Canvas& c, float x, float y, float w, float h) {
        // The corner point sits half a thickness plus one pixel in from the sides the arms start
        // from. For a 16-pixel slot with thickness 3 and dx 1, it is at x+2.5 and the horizontal
        // arm runs 11 pixels to x+13.5.
        const float px = dx > 0 ? x + thickness / 2 + 1 : x + w - thickness / 2 - 1;
        const float py = dy > 0 ? y + thickness / 2 + 1 : y + h - thickness / 2 - 1;
        c.Line(px, py, px + dx * (w - thickness - 2), py, thickness, paint);
        c.Line(px, py, px, py + dy * (h - thickness - 2), thickness, paint);
    };
}

// A craft seen from above, nose up: a body of the given width, wings of the given span and sweep.
Painter Craft(float bodyWidth, float wingSpan, float sweep, Paint hull, Paint accent, bool twinFins) {
    // span is wingSpan times half the slot width, so the heavy craft (0.95) reaches 30.4 pixels
    // either side in a 64-wide slot. sweep is the fraction of height where the wingtips sit. The
    // wing polygon is drawn first, 30% darker, so the body covers its middle.
    return [=](Canvas& c, float x, float y, float w, float h) {
        const float cx = x + w / 2;
        const float span = wingSpan * w / 2;
        c.Polygon({cx, y + 2, cx + span, y + h * sweep, cx + span * 0.8f, y + h - 6, cx, y + h - 10, cx - span * 0.8f,
                   y + h - 6, cx - span, y + h * sweep},
                  hull.Mix(Paint::Rgb(0, 0, 0), 0.3f));
        c.Polygon({cx, y + 1, cx + bodyWidth, y + h * 0.55f, cx + bodyWidth * 0.7f, y + h - 2, cx - bodyWidth * 0.7f,
                   y + h - 2, cx - bodyWidth, y + h * 0.55f},
                  hull);
        c.Disc(cx, y + h * 0.35f, bodyWidth * 0.45f, Paint::Rgb(170, 230, 255));
        c.Line(cx - span * 0.85f, y + h * sweep + 2, cx - span * 0.45f, y + h * sweep - 1, 2, accent);
        c.Line(cx + span * 0.85f, y + h * sweep + 2, cx + span * 0.45f, y + h * sweep - 1, 2, accent);
        if (twinFins) {
            c.Line(cx - bodyWidth * 0.6f, y + h - 3, cx - bodyWidth * 0.9f, y + h - 12, 2.5f, accent);
            c.Line(cx + bodyWidth * 0.6f, y + h - 3, cx + bodyWidth * 0.9f, y + h - 12, 2.5f, accent);
        }
    };
}

// Gives ten vertices as a flat x, y list for Polygon. Even vertices use the outer radius and odd
// ones the inner; the first points straight up (-pi/2) and each step adds 36 degrees.
std::vector<float> Star(float cx, float cy, float outer, float inner) {
    std::vector<float> xy;
    for (int i = 0; i < 10; ++i) {
        const float a = -std::numbers::pi_v<float> / 2 + i * std::numbers::pi_v<float> / 5;
        const float r = (i % 2 == 0) ? outer : inner;
        xy.push_back(cx + r * std::cos(a));
        xy.push_back(cy + r * std::sin(a));
    }
    return xy;
}

// Two ribbon quads (the second 25% darker) run from the top to 45% of the height. The medal's rim
// and face discs are centred at 64% of the height. In a 48 x 48 slot that gives centre y+30.72,
// rim radius 15.84, face radius 13.92, and a star lightened 55% towards white.
Painter Medal(Paint metal, Paint ribbon) {
    return [=](Canvas& c, float x, float y, float w, float h) {
        c.Polygon({x + w * 0.3f, y, x + w * 0.45f, y, x + w * 0.55f, y + h * 0.45f, x + w * 0.4f, y + h * 0.45f},
                  ribbon);
        c.Polygon({x + w * 0.55f, y, x + w * 0.7f, y, x + w * 0.6f, y + h * 0.45f, x + w * 0.45f, y + h * 0.45f},
                  ribbon.Mix(Paint::Rgb(0, 0, 0), 0.25f));
        const float cx = x + w / 2;
        const float cy = y + h * 0.64f;
        c.Disc(cx, cy, h * 0.33f, metal.Mix(Paint::Rgb(0, 0, 0), 0.3f));
        c.Disc(cx, cy, h * 0.29f, metal);
        c.Polygon(Star(cx, cy, h * 0.2f, h * 0.08f), metal.Mix(Paint::Rgb(255, 255, 255), 0.55f));
    };
}

// For a 16-wide slot: a 30%-of-the-way-to-black rim of radius 6.5, a face of 5.5 and a small white
// highlight up and left of centre.
Painter Dot(Paint paint) {
    return [=](Canvas& c, float x, float y, float w, float h) {
        c.Disc(x + w / 2, y + h / 2, w / 2 - 1.5f, paint.Mix(Paint::Rgb(0, 0, 0), 0.4f));
        c.Disc(x + w / 2, y + h / 2, w / 2 - 2.5f, paint);
        c.Disc(x + w / 2 - 1.5f, y + h / 2 - 1.5f, 1.5f, Paint::Rgb(255, 255, 255, 160));
    };
}

// The arrow pointer, its tip at the top-left corner (1, 1).
Painter Pointer() {
    return [](Canvas& c, float x, float y, float w, float h) {
        const std::vector<float> outline = {x + 1,         y + 1,         x + w - 1, y + h * 0.62f, x + w * 0.55f,
                                            y + h * 0.66f, x + w * 0.78f, y + h - 1, x + w * 0.55f, y + h - 1,
                                            x + w * 0.33f, y + h * 0.74f, x + 1,     y + h * 0.92f};
        c.Polygon(outline, Paint::Rgb(10, 20, 30));
        // Each outline vertex is pulled towards (0.36 w, 0.55 h), keeping 78% of its horizontal
        // and 80% of its vertical distance, so the dark outline polygon shows as a border around
        // the light one.
        std::vector<float> inner;
        const float cx = x + w * 0.36f;
        const float cy = y + h * 0.55f;
        for (std::size_t i = 0; i < outline.size(); i += 2) {
            inner.push_back(cx + (outline[i] - cx) * 0.78f);
            inner.push_back(cy + (outline[i + 1] - cy) * 0.8f);
        }
        c.Polygon(inner, Paint::Rgb(235, 245, 255));
    };
}

// Kinds 0 to 2 pick a bomb, a shield or three bolts; any other value draws the star. Every kind
// sits on a dark disc with a light ring drawn last.
Painter Gauge(int kind) {
    return [=](Canvas& c, float x, float y, float w, float h) {
        const float cx = x + w / 2;
        const float cy = y + h / 2;
        c.Disc(cx, cy, w / 2 - 1, Paint::Rgb(10, 20, 40, 200));
        switch (kind) {
            case 0:  // smart bomb: a bomb with a spark
                c.Disc(cx - 2, cy + 3, 9, Paint::Rgb(255, 140, 40));
                c.Line(cx + 4, cy - 3, cx + 9, cy - 9, 2, Paint::Rgb(230, 230, 230));
                c.Disc(cx + 10, cy - 10, 2.5f, Paint::Rgb(255, 255, 160));
                break;
            case 1:  // shield
                c.Polygon({cx - 10, cy - 10, cx + 10, cy - 10, cx + 10, cy, cx, cy + 12, cx - 10, cy},
                          Paint::Rgb(80, 200, 255));
                c.Polygon({cx - 6, cy - 6, cx + 6, cy - 6, cx + 6, cy - 1, cx, cy + 7, cx - 6, cy - 1},
                          Paint::Rgb(200, 245, 255));
                break;
            case 2:  // refire: three bolts
                for (int i = -1; i <= 1; ++i) {
                    c.Line(cx + i * 7, cy + 9, cx + i * 7, cy - 9, 3, Paint::Rgb(255, 220, 80));
                }
                break;
            default:  // special target lit
                c.Polygon(Star(cx, cy, 12, 5), Paint::Rgb(255, 90, 200));
                break;
        }
        c.Ring(cx, cy, w / 2 - 1, 1.5f, Paint::Rgb(140, 200, 255));
    };
}

Painter Logo(const platform::TrueTypeFont& font) {
    // The closure holds the font by reference, so it must run while that font is alive, as it does
    // inside the constructor. If the text cannot be rendered the slot gets nothing drawn.
    return [&font](Canvas& c, float x, float y, float w, float h) {
        platform::CoverageBitmap text;
        if (!font.RenderText("HALVORN", text)) {
            return;
        }
        // Centres the rendered text in the slot. For example, 250-pixel-wide text in the 320-wide
        // logo slot starts at x+35.
        const int left = static_cast<int>(x + (w - static_cast<float>(text.width)) / 2);
        const int top = static_cast<int>(y + (h - static_cast<float>(text.height)) / 2);
        // A dark outline under the letters, then the letters in a cold steel gradient.
        for (int oy = -2; oy <= 2; ++oy) {
            for (int ox = -2; ox <= 2; ++ox) {
                // Stamping the coverage at every offset from -2 to 2, shifted one pixel down,
                // spreads the dark layer 2 pixels to each side, 1 above and 3 below the letters.
                c.Coverage(left + ox, top + oy + 1, text.width, text.height, text.coverage, Paint::Rgb(0, 10, 30, 90),
                           Paint::Rgb(0, 10, 30, 90));
            }
        }
        c.Coverage(left, top, text.width, text.height, text.coverage, Paint::Rgb(230, 245, 255),
                   Paint::Rgb(70, 140, 220));
        c.Line(x + 20, y + h - 4, x + w - 20, y + h - 4, 2, Paint::Rgb(255, 120, 40, 220));
    };
}

// Slot sizes are in pixels. The listed order matters among icons of equal height, because the
// stable sort keeps it.
std::vector<AtlasEntry> Entries(const platform::TrueTypeFont& logoFont) {
    const Paint white = Paint::Rgb(255, 255, 255);
    return {
        {"Logo", 320, 64, Logo(logoFont)},
        {"Backdrop", 64, 64, Gradient(Paint::Rgb(24, 38, 66), Paint::Rgb(6, 10, 22))},
        {"Panel", 16, 16, Flat(Paint::Rgb(18, 28, 48, 215))},
        {"DialogPanel", 16, 16, Flat(Paint::Rgb(30, 44, 72, 250))},
        {"Dim", 8, 8, Flat(Paint::Rgb(0, 0, 0, 255))},
        {"Rule", 64, 4, Gradient(Paint::Rgb(120, 200, 255), Paint::Rgb(40, 110, 180))},
        {"EntryField", 288, 32,
         [](Canvas& c, float x, float y, float w, float h) {
             c.RoundedBox(x, y, w, h, 4, Paint::Rgb(6, 10, 20, 245), Paint::Rgb(14, 22, 38, 245));
             c.RoundedFrame(x, y, w, h, 4, 1.0f, Paint::Rgb(90, 130, 180));
         }},
        {"Edge", 4, 4, Flat(Paint::Rgb(100, 150, 210))},
        {"ButtonDisabled", 136, 32,
         Button(Paint::Rgb(52, 56, 64), Paint::Rgb(40, 43, 50), Paint::Rgb(78, 82, 90), 1.0f)},
        {"ButtonEnabled", 136, 32,
         Button(Paint::Rgb(44, 84, 132), Paint::Rgb(26, 52, 90), Paint::Rgb(96, 150, 210), 1.5f)},
        {"ButtonHighlighted", 136, 32,
         Button(Paint::Rgb(70, 132, 196), Paint::Rgb(40, 92, 152), Paint::Rgb(190, 235, 255), 2.0f,
                Paint::Rgb(120, 200, 255, 90))},
        {"ButtonPressed", 136, 32,
         Button(Paint::Rgb(22, 44, 76), Paint::Rgb(36, 70, 112), Paint::Rgb(255, 190, 90), 2.0f)},
        {"MenuDisabled", 256, 36, MenuEntry(kClear, kClear)},
        {"MenuEnabled", 256, 36, MenuEntry(kClear, Paint::Rgb(90, 140, 200, 70))},
        {"MenuHighlighted", 256, 36, MenuEntry(Paint::Rgb(60, 150, 240, 150), Paint::Rgb(150, 210, 255, 200))},
        {"MenuPressed", 256, 36, MenuEntry(Paint::Rgb(255, 150, 60, 160), Paint::Rgb(255, 200, 120, 220))},
        {"Check", 24, 24,
         [](Canvas& c, float x, float y, float w, float h) {
             c.Line(x + 4, y + 13, x + 10, y + 19, 3.5f, Paint::Rgb(130, 240, 140));
             c.Line(x + 10, y + 19, x + 20, y + 5, 3.5f, Paint::Rgb(130, 240, 140));
         }},
        {"Pip", 6, 12, Pip(Paint::Rgb(110, 220, 255), true)},
        {"PipOff", 6, 12, Pip(Paint::Rgb(80, 110, 150), false)},
        {"RedPip", 6, 12, Pip(Paint::Rgb(255, 80, 70), true)},
        {"LaserLeft", 48, 10, Laser(true)},
        {"LaserRight", 48, 10, Laser(false)},
        {"LTBracket", 16, 16, Corner(1, 1, Paint::Rgb(120, 255, 150), 3)},
        {"RTBracket", 16, 16, Corner(-1, 1, Paint::Rgb(120, 255, 150), 3)},
        {"BLBracket", 16, 16, Corner(1, -1, Paint::Rgb(120, 255, 150), 3)},
        {"BRBracket", 16, 16, Corner(-1, -1, Paint::Rgb(120, 255, 150), 3)},
        {"GLTBracket", 24, 24, Corner(1, 1, Paint::Rgb(255, 150, 60), 4)},
        {"GRTBracket", 24, 24, Corner(-1, 1, Paint::Rgb(255, 150, 60), 4)},
        {"GBLBracket", 24, 24, Corner(1, -1, Paint::Rgb(255, 150, 60), 4)},
        {"GBRBracket", 24, 24, Corner(-1, -1, Paint::Rgb(255, 150, 60), 4)},
        {"ZLabel", 40, 16,
         [](Canvas& c, float x, float y, float w, float h) {
             c.RoundedBox(x + 1, y + 1, w - 2, h - 2, 5, Paint::Rgb(255, 230, 90, 230), Paint::Rgb(230, 170, 40, 230));
         }},
        {"BarOn", 128, 12, Gradient(Paint::Rgb(150, 255, 120), Paint::Rgb(40, 170, 60))},
        {"BarFrame", 132, 16,
         [](Canvas& c, float x, float y, float w, float h) {
             c.RoundedBox(x, y, w, h, 3, Paint::Rgb(10, 16, 24, 220), Paint::Rgb(10, 16, 24, 220));
             c.RoundedFrame(x, y, w, h, 3, 1.2f, Paint::Rgb(120, 170, 220));
         }},
        {"LightShipIcon", 64, 40, Craft(6, 0.7f, 0.55f, Paint::Rgb(170, 190, 215), Paint::Rgb(80, 200, 255), false)},
        {"MediumShipIcon", 64, 40, Craft(8, 0.85f, 0.5f, Paint::Rgb(150, 170, 200), Paint::Rgb(255, 200, 80), false)},
        {"HeavyShipIcon", 64, 40, Craft(11, 0.95f, 0.45f, Paint::Rgb(130, 145, 170), Paint::Rgb(255, 110, 80), true)},
        {"HyperLightShipIcon", 64, 40,
         Craft(6, 0.75f, 0.6f, Paint::Rgb(200, 170, 110), Paint::Rgb(80, 255, 170), false)},
        {"HyperMediumShipIcon", 64, 40,
         Craft(8, 0.9f, 0.55f, Paint::Rgb(190, 150, 100), Paint::Rgb(255, 240, 120), true)},
        {"HyperHeavyShipIcon", 64, 40, Craft(12, 1.0f, 0.5f, Paint::Rgb(170, 120, 90), Paint::Rgb(255, 80, 200), true)},
        {"Medal1", 48, 48, Medal(Paint::Rgb(255, 210, 80), Paint::Rgb(200, 40, 40))},
        {"Medal2", 48, 48, Medal(Paint::Rgb(210, 220, 235), Paint::Rgb(40, 90, 200))},
        {"Medal3", 48, 48, Medal(Paint::Rgb(215, 140, 80), Paint::Rgb(40, 160, 80))},
        {"Medal4", 48, 48, Medal(Paint::Rgb(120, 220, 255), Paint::Rgb(120, 60, 170))},
        {"Medal5", 48, 48, Medal(Paint::Rgb(255, 120, 120), Paint::Rgb(230, 200, 40))},
        {"OfflineIcon", 16, 16, Dot(Paint::Rgb(120, 126, 136))},
        {"BusyIcon", 16, 16, Dot(Paint::Rgb(255, 170, 40))},
        {"OnlineIcon", 16, 16, Dot(Paint::Rgb(90, 230, 110))},
        {"Pointer16", 14, 22, Pointer()},
        {"Pointer20", 18, 27, Pointer()},
        {"Pointer26", 22, 34, Pointer()},
        {"TextCursor", 2, 16, Flat(white)},
        {"ProgressBack", 256, 16,
         [](Canvas& c, float x, float y, float w, float h) {
             c.RoundedBox(x, y, w, h, 4, Paint::Rgb(12, 20, 34), Paint::Rgb(20, 30, 48));
             c.RoundedFrame(x, y, w, h, 4, 1.2f, Paint::Rgb(90, 130, 180));
         }},
        {"ProgressFront", 256, 16,
         [](Canvas& c, float x, float y, float w, float h) {
             c.RoundedBox(x, y, w, h, 4, Paint::Rgb(110, 200, 255), Paint::Rgb(40, 110, 200));
         }},
        {"SelectionBar", 256, 24,
         [](Canvas& c, float x, float y, float w, float h) {
             c.RoundedBox(x, y, w, h, 4, Paint::Rgb(80, 160, 240, 120), Paint::Rgb(40, 110, 200, 120));
             c.RoundedFrame(x, y, w, h, 4, 1.2f, Paint::Rgb(160, 220, 255, 200));
         }},
        {"SmartBombGauge", 32, 32, Gauge(0)},
        {"ShieldGauge", 32, 32, Gauge(1)},
        {"RefireGauge", 32, 32, Gauge(2)},
        {"SpecialLit", 32, 32, Gauge(3)},
        {"Mote", 16, 16,
         [](Canvas& c, float x, float y, float w, float h) {
             c.Disc(x + 8, y + 9, 6, Paint::Rgb(160, 255, 120));
             c.Disc(x + 6, y + 8, 1.5f, Paint::Rgb(20, 40, 20));
             c.Disc(x + 10, y + 8, 1.5f, Paint::Rgb(20, 40, 20));
             c.Line(x + 5, y + 3, x + 3, y + 1, 1.2f, Paint::Rgb(160, 255, 120));
             c.Line(x + 11, y + 3, x + 13, y + 1, 1.2f, Paint::Rgb(160, 255, 120));
         }},
        {"Battery", 16, 16,
         [](Canvas& c, float x, float y, float w, float h) {
             c.RoundedBox(x + 2, y + 4, 11, 9, 1.5f, Paint::Rgb(255, 230, 90), Paint::Rgb(220, 160, 30));
             c.Set(static_cast<int>(x) + 13, static_cast<int>(y) + 6, 2, 5, Paint::Rgb(220, 220, 220));
         }},
        {"Banner", 64, 64, Gradient(Paint::Rgb(255, 170, 60, 230), Paint::Rgb(160, 60, 20, 230))},
    };
}

// Copies an icon's outermost pixels into the padding around it, so that filtering at its edge
// (and a stretched icon's edge) samples the icon's own colour instead of the empty padding.
void Extrude(RgbaImage& image, int x, int y, int width, int height) {
    for (int py = y - kPadding; py < y + height + kPadding; ++py) {
        for (int px = x - kPadding; px < x + width + kPadding; ++px) {
            if (px >= x && px < x + width && py >= y && py < y + height) {
                continue;
            }
            // Each padding pixel copies the nearest icon pixel. For an icon at (2, 2) of 16 x 16,
            // pixel (0, 0) takes (2, 2) and pixel (19, 5) takes (17, 5).
            const int sx = std::clamp(px, x, x + width - 1);
            const int sy = std::clamp(py, y, y + height - 1);
            // Padding that would fall outside the image is skipped rather than written.
            if (px < 0 || py < 0 || px >= static_cast<int>(image.width) || py >= static_cast<int>(image.height)) {
                continue;
            }
            const std::uint8_t* from = image.At(static_cast<std::uint32_t>(sx), static_cast<std::uint32_t>(sy));
            std::uint8_t* to = image.At(static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py));
            std::copy(from, from + 4, to);
        }
    }
}

}  // namespace

UIAtlas::UIAtlas(const std::string& logoFontPath) : image_(kSize, kSize) {
    std::string error;
    // Opened at size 46 for the logo only. A failure throws with the platform's error text, so no
    // atlas is built without the logo.
    const std::unique_ptr<platform::TrueTypeFont> logoFont = platform::TrueTypeFont::Open(logoFontPath, 46, &error);
    if (logoFont == nullptr) {
        throw std::runtime_error("the logo font " + logoFontPath + " cannot be opened: " + error);
    }
    Canvas canvas(image_);
    // Shelf packing, tallest first (in the listed order among equals): rows left to right, a new
    // row below the tallest icon.
    std::vector<AtlasEntry> entries = Entries(*logoFont);
    // Tallest first keeps each shelf's height set by its first icon, which wastes less space under
    // shorter neighbours.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const AtlasEntry& a, const AtlasEntry& b) { return a.height > b.height; });
    int x = kPadding;
    int y = kPadding;
    int rowHeight = 0;
    for (const AtlasEntry& entry : entries) {
        // An icon that would cross the right edge (its right padding included) starts a new shelf.
        // The new shelf sits below the previous shelf's tallest icon plus padding on both sides: a
        // shelf of 32-pixel icons at y 2 leads to y 38.
        if (x + entry.width + kPadding > static_cast<int>(kSize)) {
            x = kPadding;
            y += rowHeight + 2 * kPadding;
            rowHeight = 0;
        }
        // The image size is fixed, so running out of rows is an error rather than a reason to
        // grow.
        if (y + entry.height + kPadding > static_cast<int>(kSize)) {
            throw std::runtime_error("the interface icons do not fit the atlas");
        }
        icons_.push_back({entry.name, x, y, entry.width, entry.height});
        // Clipping to the slot stops painters that overreach, such as Gradient, from touching the
        // padding or neighbours; Extrude fills the padding afterwards.
        canvas.Clip(x, y, entry.width, entry.height);
        entry.paint(canvas, static_cast<float>(x), static_cast<float>(y), static_cast<float>(entry.width),
                    static_cast<float>(entry.height));
        Extrude(image_, x, y, entry.width, entry.height);
        // Two padding widths separate neighbours, giving each icon its own 2-pixel border.
        x += entry.width + 2 * kPadding;
        rowHeight = std::max(rowHeight, entry.height);
    }
}

// A linear, case-sensitive search that returns the first match. The pointer stays valid while
// icons_ is unchanged.
const AtlasIcon* UIAtlas::Find(std::string_view name) const {
    for (const AtlasIcon& icon : icons_) {
        if (icon.name == name) {
            return &icon;
        }
    }
    return nullptr;
}

// The out_of_range exception names the missing icon and propagates out of style::AddIcons.
IconRecipe UIAtlas::Descriptor(std::string_view name) const {
    const AtlasIcon* icon = Find(name);
    if (icon == nullptr) {
        throw std::out_of_range("no interface icon " + std::string(name));
    }
    return IconRecipe{icon->name, kTextureName, icon->x, icon->y, icon->width, icon->height};
}

}  // namespace halvorn::samples::frontend
