// The training road played through the real X server, as a person plays it: the `halvorn` program
// runs in a sample installation of its own on a virtual display (Xvfb) and is driven only by real
// X events (XTest): the pointer glides to what it clicks, the aim is steered with many small mouse
// motions, keys are pressed on the keyboard. Nothing is put into the program's own event queue.
//
// Title -> Options -> 800 x 600 -> OK (the renderer is made again; the title's text is still text
// and the pointer is drawn) -> Training -> a craft -> Begin Mission -> the cross-hair (found by its
// pixels) is held on a violet beacon's middle while the fire button is held, until the score shown
// changes -> then on a raider's middle (found by its pixels), until the score changes again -> "q" opens the quit dialog -> Continue, and the mission goes on -> Escape
// opens it again -> Quit -> the debriefing (the trace gives a score above 0) -> Main Menu -> the
// title with its pointer -> Quit -> the quit pictures, clicked through, with the pointer -> exit
// code 0. Every step waits for its condition with a bound; the screens are known from the
// program's trace ("app.log"). A picture of every step is kept as
// <build>/screenshots/xroad-<nn>-<what>.png, and one of the step that failed as
// xroad-failed-<nn>-<what>.png.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "game/world/flow/MissionFlow.h"
#include "platform/XTestInput.h"
#include "samples/frontend/FrontEndData.h"
#include "samples/frontend/FrontEndLayouts.h"
#include "samples/frontend/UIAtlas.h"
#include "samples/frontend/UILayoutRecipe.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/SurfacePicture.h"
#include "tests/support/client/ClientXRoad.h"

namespace client_x_road_test {

namespace {

namespace fe = halvorn::samples::frontend;
using halvorn::test::ClientXRoad;
using platform::ScreenPicture;

#ifdef HALVORN_CLIENT_PROGRAM
constexpr const char* kClient = HALVORN_CLIENT_PROGRAM;
#else
constexpr const char* kClient = nullptr;
#endif

// The layouts' own coordinate space, which the client scales to its window's width.
constexpr double kLayoutWidth = 640.0;

// --- Pixels --------------------------------------------------------------------------------------

struct Rgb {
    int r, g, b;
};

struct Point {
    int x = 0;
    int y = 0;
};

// A rectangle of the window: left and top inside, right and bottom outside.
struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

Rgb At(const ScreenPicture& picture, int x, int y) {
    const std::uint8_t* p = picture.bgrx.data() + (static_cast<std::size_t>(y) * picture.width + x) * 4;
    return Rgb{p[2], p[1], p[0]};
}

Box Clip(const ScreenPicture& picture, Box box) {
    return Box{std::clamp(box.left, 0, picture.width), std::clamp(box.top, 0, picture.height),
               std::clamp(box.right, 0, picture.width), std::clamp(box.bottom, 0, picture.height)};
}

// The light text of the menus on their dark background.
bool Light(Rgb p) { return p.r + p.g + p.b > 420; }
// The cross-hair's white.
bool White(Rgb p) { return p.r > 200 && p.g > 200 && p.b > 200; }
// The raiders' red (a pixel of a picture, blue first).
bool Red(const std::uint8_t* bgrx) {
    const int r = bgrx[2];
    return r >= 150 && bgrx[1] * 5 < r * 2 && bgrx[0] * 5 < r * 2;
}

// The beacons' violet lamp and panels: strong red and blue, little green.
bool Violet(const std::uint8_t* bgrx) {
    const int b = bgrx[0], g = bgrx[1], r = bgrx[2];
    return b >= 140 && r >= 120 && g * 2 < std::min(r, b);
}

int Differing(const ScreenPicture& a, const ScreenPicture& b, Box box, int threshold = 60) {
    box = Clip(a, box);
    int count = 0;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            const Rgb p = At(a, x, y);
            const Rgb q = At(b, x, y);
            count += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > threshold ? 1 : 0;
        }
    }
    return count;
}

// Whether the white digits in the box differ between the pictures (the panel behind them is
// translucent, so only the digits' own white is compared).
bool DigitsDiffer(const ScreenPicture& a, const ScreenPicture& b, Box box) {
    box = Clip(a, box);
    const auto digit = [](Rgb p) { return p.r + p.g + p.b > 600; };
    int differing = 0;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            differing += digit(At(a, x, y)) != digit(At(b, x, y)) ? 1 : 0;
        }
    }
    return differing > 15;
}

// Horizontal bands of rows that hold light pixels, top to bottom (a menu's entries).
std::vector<Box> LightBands(const ScreenPicture& picture, Box box) {
    box = Clip(picture, box);
    std::vector<Box> bands;
    int gap = 0;
    for (int y = box.top; y < box.bottom; ++y) {
        int left = box.right;
        int right = box.left;
        for (int x = box.left; x < box.right; ++x) {
            if (Light(At(picture, x, y))) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
            }
        }
        if (right - left < 3) {
            ++gap;
            continue;
        }
        if (bands.empty() || gap > 2) {
            bands.push_back(Box{left, y, right, y + 1});
        } else {
            Box& band = bands.back();
            band.left = std::min(band.left, left);
            band.right = std::max(band.right, right);
            band.bottom = y + 1;
        }
        gap = 0;
    }
    // Specks (the lasers' glow, a pointer's tip) are no entries.
    std::erase_if(bands, [](const Box& band) { return band.bottom - band.top < 6; });
    return bands;
}

// Why the light pixels of a band are no text (empty when they are): drawn text leaves most of its
// box dark and crosses each row several times; a glyph texture lost in a device reset draws every
// glyph as a solid light rectangle, which fills its box and crosses each row once per block.
std::string NoTextIn(const ScreenPicture& picture, const Box& band) {
    int light = 0;
    int runs = 0;
    int rows = 0;
    for (int y = band.top; y < band.bottom; ++y) {
        bool inside = false;
        bool any = false;
        for (int x = band.left; x < band.right; ++x) {
            const bool on = Light(At(picture, x, y));
            light += on ? 1 : 0;
            runs += on && !inside ? 1 : 0;
            any = any || on;
            inside = on;
        }
        rows += any ? 1 : 0;
    }
    const double fill = static_cast<double>(light) / ((band.right - band.left) * (band.bottom - band.top));
    const double runsPerRow = rows > 0 ? static_cast<double>(runs) / rows : 0.0;
    if (fill < 0.6 && runsPerRow >= 2.5) {
        return "";
    }
    char text[160];
    std::snprintf(text, sizeof text, "the light pixels at (%d, %d)-(%d, %d) fill %.0f%% of their box, %.1f runs a row",
                  band.left, band.top, band.right, band.bottom, fill * 100.0, runsPerRow);
    return text;
}

// A red raider seen in a picture: the middle and box of its red pixels, and their number.
struct Raider {
    Point centre;
    Box bounds;
    int count = 0;
};

// --- The layouts ---------------------------------------------------------------------------------

// The sample front end's layouts, as the generator writes them into the installation.
class Layouts {
public:
    Layouts() : atlas_(fe::FrontEndFonts{}.bold), layouts_(fe::BuildFrontEndLayouts(atlas_)) {}

    // The control's rectangle in layout pixels; null when the layout or control is missing.
    const fe::ControlRecipe* Find(const std::string& layout, const std::string& control) const {
        for (const fe::LayoutRecipe& recipe : layouts_) {
            if (recipe.name != layout) {
                continue;
            }
            for (const fe::ControlRecipe& candidate : recipe.controls) {
                if (candidate.name == control) {
                    return &candidate;
                }
            }
        }
        return nullptr;
    }

private:
    fe::UIAtlas atlas_;
    std::vector<fe::LayoutRecipe> layouts_;
};

// --- The road ------------------------------------------------------------------------------------

// One step's outcome: empty when it passed, else why not.
using Outcome = std::string;

class ClientXRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (halvorn::test::kSanitized || kClient == nullptr) {
            GTEST_SKIP() << "the client program runs on the software rasteriser in the unsanitised build";
        }
        layouts_ = std::make_unique<Layouts>();
        road_ = std::make_unique<ClientXRoad>(kClient);
        ASSERT_EQ(road_->Install(), "");
    }

    // Runs a step of the road; a failed one is reported with its picture, and the road cannot go
    // on after it (false).
    bool Step(const std::string& name, const std::function<Outcome()>& body) { return Run(name, body, true); }
    // Runs a check on the way; a failed one is reported with its picture, and the road goes on.
    bool Check(const std::string& name, const std::function<Outcome()>& body) { return Run(name, body, false); }
    bool Run(const std::string& name, const std::function<Outcome()>& body, bool fatal) {
        ++stepNumber_;
        char number[8];
        std::snprintf(number, sizeof number, "%02d", stepNumber_);
        const std::string shot = std::string(number) + "-" + name;
        const auto started = std::chrono::steady_clock::now();
        const Outcome outcome = body();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (outcome.empty()) {
            std::printf("xroad: step %s passed (%.1f s)\n", shot.c_str(), seconds);
            road_->Shoot(shot);
            return true;
        }
        road_->Shoot("failed-" + shot);
        ADD_FAILURE() << "step " << shot << " failed after " << seconds << " s: " << outcome
                      << "\n  picture: <build>/screenshots/xroad-failed-" << shot << ".png";
        return !fatal;
    }

    // --- Where things are ---
    double Scale() { return road_->Window().width / kLayoutWidth; }
    Point ToWindow(double x, double y) {
        return Point{static_cast<int>(std::lround(x * Scale())), static_cast<int>(std::lround(y * Scale()))};
    }
    Box BoxOf(double x, double y, double width, double height) {
        const Point a = ToWindow(x, y);
        const Point b = ToWindow(x + width, y + height);
        return Box{a.x, a.y, b.x, b.y};
    }
    // The centre of a control of a layout, in window pixels.
    std::optional<Point> CentreOf(const std::string& layout, const std::string& control) {
        const fe::ControlRecipe* found = layouts_->Find(layout, control);
        if (found == nullptr) {
            return std::nullopt;
        }
        return ToWindow(found->x + found->width / 2.0, found->y + found->height / 2.0);
    }
    Outcome ClickControl(const std::string& layout, const std::string& control) {
        const std::optional<Point> at = CentreOf(layout, control);
        if (!at) {
            return "the layout " + layout + " has no " + control;
        }
        road_->Click(at->x, at->y);
        return "";
    }
    // The title menu's entries as the title shows them, top to bottom.
    std::vector<Box> MenuEntries(const ScreenPicture& picture) {
        const fe::ControlRecipe* menu = layouts_->Find("TitleScreen", "MainMenu");
        return menu != nullptr ? LightBands(picture, BoxOf(menu->x, menu->y, menu->width, menu->height))
                               : std::vector<Box>{};
    }
    Outcome ClickMenuEntry(std::size_t index, const char* name) {
        ScreenPicture picture;
        if (!road_->Capture(picture)) {
            return "the window cannot be read";
        }
        const std::vector<Box> entries = MenuEntries(picture);
        if (entries.size() != 5) {
            return "the title menu shows " + std::to_string(entries.size()) + " entries, not 5, so " + name +
                   " cannot be found";
        }
        const Box& entry = entries[index];
        road_->Click((entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2);
        return "";
    }

    // --- Screens, from the trace ---
    // Waits for the trace's line of the change to the screen ("-> Options (4)") after `from`,
    // then (for a screen that stands still) until its fade-in has ended and it stands still.
    Outcome WaitForScreen(const std::string& screen, std::size_t from, double seconds = 10.0, bool still = true) {
        if (road_->WaitForTraceLine("-> " + screen, from, seconds).empty()) {
            return "the screen " + screen + " did not come within " + std::to_string(static_cast<int>(seconds)) +
                   " s (" + (road_->IsRunning() ? "the program runs" : "the program ended") +
                   "); last screen line: " + LastScreenLine();
        }
        if (!still) {
            ClientXRoad::Pause(kFadeSeconds);
            return "";
        }
        return WaitForStill(screen, seconds);
    }
    // Waits until the window stands still (a fade has ended).
    Outcome WaitForStill(const std::string& what, double seconds) {
        ScreenPicture previous;
        int calm = 0;
        const bool settled = road_->WaitUntil(
            [&] {
                ScreenPicture now;
                if (!road_->Capture(now)) {
                    return false;
                }
                const bool same =
                    !previous.bgrx.empty() &&
                    Differing(previous, now, Box{0, 0, now.width, now.height}, 24) * 200 < now.width * now.height;
                calm = same ? calm + 1 : 0;
                previous = std::move(now);
                ClientXRoad::Pause(0.1);
                return calm >= 2;
            },
            seconds);
        return settled ? "" : what + " did not come to rest within " + std::to_string(static_cast<int>(seconds)) + " s";
    }
    std::string LastScreenLine() const {
        const std::string trace = road_->Trace();
        const std::size_t at = trace.rfind("Screens:");
        return at == std::string::npos ? "none" : trace.substr(at, trace.find('\n', at) - at);
    }

    // --- The pointer ---
    // Why the game's pointer is not drawn at `at` (empty when it is): the window is read with the
    // pointer away and with it there; the pointer's picture is what changed at its place, which
    // must be more than a speck and not one solid block.
    Outcome PointerDrawnAt(Point at, Point away) {
        ScreenPicture without;
        ScreenPicture with;
        road_->Glide(away.x, away.y);
        if (Outcome o = WaitForStill("the screen", 5.0); !o.empty()) {
            return o;
        }
        ClientXRoad::Pause(0.15);
        if (!road_->Capture(without)) {
            return "the window cannot be read";
        }
        road_->Glide(at.x, at.y);
        ClientXRoad::Pause(0.15);
        if (!road_->Capture(with)) {
            return "the window cannot be read";
        }
        const Box box = Clip(with, Box{at.x - 4, at.y - 4, at.x + 48, at.y + 56});
        int changed = 0;
        Box drawn{box.right, box.bottom, box.left, box.top};
        for (int y = box.top; y < box.bottom; ++y) {
            for (int x = box.left; x < box.right; ++x) {
                const Rgb p = At(with, x, y);
                const Rgb q = At(without, x, y);
                if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 60) {
                    ++changed;
                    drawn = Box{std::min(drawn.left, x), std::min(drawn.top, y), std::max(drawn.right, x + 1),
                                std::max(drawn.bottom, y + 1)};
                }
            }
        }
        if (changed < 30) {
            return "no pointer is drawn at (" + std::to_string(at.x) + ", " + std::to_string(at.y) + ") (" +
                   std::to_string(changed) + " pixels changed)";
        }
        const double fill = static_cast<double>(changed) / ((drawn.right - drawn.left) * (drawn.bottom - drawn.top));
        if (fill > 0.85) {
            return "the pointer is drawn as a solid block (" + std::to_string(drawn.right - drawn.left) + " x " +
                   std::to_string(drawn.bottom - drawn.top) + " pixels, " +
                   std::to_string(static_cast<int>(fill * 100.0)) + "% filled)";
        }
        return "";
    }

    // --- The flight ---
    // The cross-hair's white pixels, as offsets from its centre: those around the window's centre
    // that stay white in every one of several pictures taken while the ride moves the scene behind
    // it (the mouse still, so the cross-hair stays where the flight starts it).
    Outcome LearnCrossHair() {
        const ScreenRect window = road_->Window();
        const Point centre{window.width / 2, window.height / 2};
        const int reach = window.width / 16;
        std::vector<std::uint8_t> kept(static_cast<std::size_t>((2 * reach) * (2 * reach)), 1);
        ScreenPicture first;
        int moving = 0;
        for (int picture = 0; picture < 4; ++picture) {
            if (picture > 0) {
                ClientXRoad::Pause(0.3);
            }
            ScreenPicture taken;
            if (!road_->Capture(taken)) {
                return "the window cannot be read";
            }
            if (picture == 0) {
                first = taken;
            } else {
                moving = std::max(moving, Differing(first, taken, Box{0, 0, taken.width, taken.height}, 30));
            }
            for (int y = -reach; y < reach; ++y) {
                for (int x = -reach; x < reach; ++x) {
                    if (!White(At(taken, centre.x + x, centre.y + y))) {
                        kept[static_cast<std::size_t>((y + reach) * 2 * reach + x + reach)] = 0;
                    }
                }
            }
        }
        crossHair_.clear();
        for (int y = -reach; y < reach; ++y) {
            for (int x = -reach; x < reach; ++x) {
                if (kept[static_cast<std::size_t>((y + reach) * 2 * reach + x + reach)] != 0) {
                    crossHair_.push_back(Point{x, y});
                }
            }
        }
        if (moving * 100 < window.width * window.height) {
            return "the flight is not drawn: the window stands still";
        }
        // A ring around an empty middle, as wide as it is high.
        Box bounds{reach, reach, -reach, -reach};
        int middle = 0;
        for (const Point& p : crossHair_) {
            bounds = Box{std::min(bounds.left, p.x), std::min(bounds.top, p.y), std::max(bounds.right, p.x + 1),
                         std::max(bounds.bottom, p.y + 1)};
            middle += std::abs(p.x) <= 3 && std::abs(p.y) <= 3 ? 1 : 0;
        }
        const int width = bounds.right - bounds.left;
        const int height = bounds.bottom - bounds.top;
        const double fill = crossHair_.empty() ? 1.0 : static_cast<double>(crossHair_.size()) / (width * height);
        if (crossHair_.size() < 40 || middle > 0 || fill > 0.4 || width * 10 < height * 7 || height * 10 < width * 7) {
            return "no cross-hair at the window's centre (" + std::to_string(crossHair_.size()) +
                   " white pixels stay there, " + std::to_string(width) + " x " + std::to_string(height) + ", " +
                   std::to_string(middle) + " in the middle)";
        }
        aim_ = centre;
        crossHairRadius_ = std::max({-bounds.left, -bounds.top, bounds.right, bounds.bottom});
        return "";
    }
    // Where the cross-hair is, searched within `reach` pixels of `near`: the place where most of
    // its pixels are white (and at least three quarters of them).
    std::optional<Point> FindCrossHair(const ScreenPicture& picture, Point near, int reach) {
        const int width = picture.width;
        const int height = picture.height;
        std::vector<std::uint8_t> white(static_cast<std::size_t>(width * height), 0);
        const std::uint8_t* pixel = picture.bgrx.data();
        for (std::size_t i = 0; i < white.size(); ++i, pixel += 4) {
            white[i] = pixel[0] > 200 && pixel[1] > 200 && pixel[2] > 200 ? 1 : 0;
        }
        const auto score = [&](Point at) {
            int count = 0;
            for (const Point& offset : crossHair_) {
                const int x = at.x + offset.x;
                const int y = at.y + offset.y;
                if (x >= 0 && y >= 0 && x < width && y < height) {
                    count += white[static_cast<std::size_t>(y * width + x)];
                }
            }
            return count;
        };
        int best = 0;
        Point found = near;
        // A coarse look first, then the best place's neighbourhood pixel by pixel.
        for (int dy = -reach; dy <= reach; dy += 3) {
            for (int dx = -reach; dx <= reach; dx += 3) {
                const Point at{near.x + dx, near.y + dy};
                if (const int count = score(at); count > best) {
                    best = count;
                    found = at;
                }
            }
        }
        const Point coarse = found;
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                const Point at{coarse.x + dx, coarse.y + dy};
                if (const int count = score(at); count > best) {
                    best = count;
                    found = at;
                }
            }
        }
        if (best * 4 < static_cast<int>(crossHair_.size()) * 3) {
            return std::nullopt;
        }
        return found;
    }
    // The cross-hair in the picture, searched near where it was last seen and then anywhere in the
    // view; where it is found becomes the aim.
    std::optional<Point> FollowCrossHair(const ScreenPicture& picture) {
        std::optional<Point> found = FindCrossHair(picture, aim_, picture.width / 12);
        if (!found) {
            found = FindCrossHair(picture, Point{picture.width / 2, picture.height / 2}, picture.width / 2);
        }
        if (found) {
            aim_ = *found;
        }
        return found;
    }
    // The red raiders in the picture, the biggest first: red pixels counted in cells of 8 pixels,
    // outside the HUD's panels (the talking head's red lips are no raider); touching cells with two
    // or more red pixels make one raider, which needs a dozen of them.
    std::vector<Raider> FindRaiders(const ScreenPicture& picture, bool (*colour)(const std::uint8_t*) = Red,
                                    int least = 12) {
        constexpr int kCell = 8;
        const int columns = (picture.width + kCell - 1) / kCell;
        const int rows = (picture.height + kCell - 1) / kCell;
        std::vector<int> red(static_cast<std::size_t>(columns * rows), 0);
        const std::uint8_t* pixel = picture.bgrx.data();
        for (int y = 0; y < picture.height; ++y) {
            int* row = red.data() + static_cast<std::size_t>((y / kCell) * columns);
            for (int x = 0; x < picture.width; ++x, pixel += 4) {
                row[x / kCell] += colour(pixel) ? 1 : 0;
            }
        }
        for (const Box& panel : HudPanels()) {
            for (int cy = std::max(0, panel.top / kCell); cy < std::min(rows, (panel.bottom + kCell - 1) / kCell);
                 ++cy) {
                for (int cx = std::max(0, panel.left / kCell);
                     cx < std::min(columns, (panel.right + kCell - 1) / kCell); ++cx) {
                    red[static_cast<std::size_t>(cy * columns + cx)] = 0;
                }
            }
        }
        std::vector<std::uint8_t> seen(red.size(), 0);
        std::vector<Raider> raiders;
        for (int start = 0; start < columns * rows; ++start) {
            if (red[static_cast<std::size_t>(start)] < 2 || seen[static_cast<std::size_t>(start)] != 0) {
                continue;
            }
            std::vector<int> open{start};
            seen[static_cast<std::size_t>(start)] = 1;
            Box cells{columns, rows, 0, 0};
            int count = 0;
            while (!open.empty()) {
                const int cell = open.back();
                open.pop_back();
                const int cx = cell % columns;
                const int cy = cell / columns;
                cells = Box{std::min(cells.left, cx), std::min(cells.top, cy), std::max(cells.right, cx + 1),
                            std::max(cells.bottom, cy + 1)};
                count += red[static_cast<std::size_t>(cell)];
                for (int ny = cy - 1; ny <= cy + 1; ++ny) {
                    for (int nx = cx - 1; nx <= cx + 1; ++nx) {
                        const int next = ny * columns + nx;
                        if (nx >= 0 && ny >= 0 && nx < columns && ny < rows &&
                            red[static_cast<std::size_t>(next)] >= 2 && seen[static_cast<std::size_t>(next)] == 0) {
                            seen[static_cast<std::size_t>(next)] = 1;
                            open.push_back(next);
                        }
                    }
                }
            }
            if (count < 12) {
                continue;
            }
            // The raider's own red pixels give its middle and its size.
            const Box box =
                Clip(picture, Box{cells.left * kCell, cells.top * kCell, cells.right * kCell, cells.bottom * kCell});
            Raider raider;
            raider.bounds = Box{box.right, box.bottom, box.left, box.top};
            long sumX = 0;
            long sumY = 0;
            for (int y = box.top; y < box.bottom; ++y) {
                for (int x = box.left; x < box.right; ++x) {
                    if (colour(picture.bgrx.data() + (static_cast<std::size_t>(y) * picture.width + x) * 4)) {
                        sumX += x;
                        sumY += y;
                        ++raider.count;
                        raider.bounds =
                            Box{std::min(raider.bounds.left, x), std::min(raider.bounds.top, y),
                                std::max(raider.bounds.right, x + 1), std::max(raider.bounds.bottom, y + 1)};
                    }
                }
            }
            if (raider.count < least) {
                continue;
            }
            raider.centre = Point{static_cast<int>(sumX / raider.count), static_cast<int>(sumY / raider.count)};
            raiders.push_back(raider);
        }
        std::sort(raiders.begin(), raiders.end(), [](const Raider& a, const Raider& b) { return a.count > b.count; });
        return raiders;
    }
    std::vector<Box> HudPanels() {
        return {BoxOf(0, 0, 216, 72), BoxOf(0, 128, 176, 216), BoxOf(464, 64, 176, 168), BoxOf(104, 384, 432, 96)};
    }
    // The pale blue of the sparks a hit throws off the raider it strikes, in a box around the
    // raider (the cross-hair's own white left out): bluer than white and than the stars, paler than
    // the cyan of the shots themselves.
    int SparkPixels(const ScreenPicture& picture, const Raider& raider, Point crossHair) {
        const int margin = std::max(picture.width / 40, (raider.bounds.right - raider.bounds.left) / 2);
        const Box box = Clip(picture, Box{raider.bounds.left - margin, raider.bounds.top - margin,
                                          raider.bounds.right + margin, raider.bounds.bottom + margin});
        const int ring = crossHairRadius_ + 3;
        int count = 0;
        for (int y = box.top; y < box.bottom; ++y) {
            for (int x = box.left; x < box.right; ++x) {
                if ((x - crossHair.x) * (x - crossHair.x) + (y - crossHair.y) * (y - crossHair.y) < ring * ring) {
                    continue;
                }
                const Rgb p = At(picture, x, y);
                count += p.b >= 170 && p.g * 5 >= p.b * 4 && p.r * 100 >= p.b * 55 && p.r * 100 <= p.b * 90 ? 1 : 0;
            }
        }
        return count;
    }
    // Steers the cross-hair with small mouse motions while the fire button is held, until the score
    // the HUD shows has changed `scores` times from its look at the flight's start.
    //
    // The shots leave the craft's guns below the line of sight and fly parallel to it; the
    // targets' hit volumes reach down to where they pass, so the hand does what the instruction
    // page says: it keeps the cross-hair on the raider's middle (where the raider will be when the
    // shots arrive), near and far.
    Outcome AimAndFire(const ScreenPicture& start, double seconds, int scores = 1, int needed = 1) {
        const Box score = BoxOf(112, 12, 88, 20);
        // Cross-hair pixels per mouse pixel at first: the game sweeps the view's width with
        // kAimSweepPixels of mouse movement (the camera then turns a third of the way after it).
        const double gain = static_cast<double>(start.width) / MissionFlow::kAimSweepPixels;
        std::FILE* log = std::getenv("HALVORN_XROAD_AIM_LOG") != nullptr
                             ? std::fopen((halvorn::test::ScreenshotFolder() / "xroad-aim-log.txt").c_str(), "w")
                             : nullptr;
        road_->Button(1, true);
        const auto began = std::chrono::steady_clock::now();
        const auto clock = [&] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        };
        struct Sighting {
            double time;
            Point at;
            double width;
        };
        std::vector<Sighting> track;
        double width = 0.0;
        ScreenPicture last = start;
        int scored = 0;
        std::string widths;
        std::vector<int> sparkCounts;
        int seen = 0;
        int onTarget = 0;
        int motions = 0;
        int sparkLooks = 0;
        while (clock() < seconds && road_->IsRunning()) {
            ScreenPicture picture;
            if (!road_->Capture(picture)) {
                break;
            }
            const double now = clock();
            if (DigitsDiffer(last, picture, score)) {
                ++scored;
                ClientXRoad::Save("aim-scored-" + std::to_string(scored), picture);
                widths += (widths.empty() ? "" : ", ") + std::to_string(static_cast<int>(width));
                last = picture;
                if (scored >= scores) {
                    break;
                }
            }
            const std::optional<Point> crossHair = FollowCrossHair(picture);
            const std::vector<Raider> raiders = FindRaiders(picture);
            // The raider followed: the one nearest where the followed one should be now; a new one
            // (the biggest, of two alike the one nearer the aim) when it has been lost for a while.
            std::optional<Raider> raider;
            Point predicted{};
            double vx = 0.0;
            double vy = 0.0;
            if (!track.empty()) {
                std::tie(vx, vy) = Velocity(track, now);
                const Sighting& last = track.back();
                predicted = Point{static_cast<int>(std::lround(last.at.x + vx * (now - last.time))),
                                  static_cast<int>(std::lround(last.at.y + vy * (now - last.time)))};
                const double gate = std::max(picture.width / 16.0, width);
                double nearest = gate;
                for (const Raider& candidate : raiders) {
                    const double distance =
                        std::hypot(candidate.centre.x - predicted.x, candidate.centre.y - predicted.y);
                    if (distance < nearest) {
                        nearest = distance;
                        raider = candidate;
                    }
                }
                if (!raider && now - last.time > 0.6) {
                    track.clear();
                }
            }
            if (track.empty()) {
                double best = 0.0;
                for (const Raider& candidate : raiders) {
                    const double distance = std::hypot(candidate.centre.x - aim_.x, candidate.centre.y - aim_.y);
                    const double worth = candidate.count / (1.0 + distance / 300.0);
                    if (worth > best) {
                        best = worth;
                        raider = candidate;
                    }
                }
                if (raider) {
                    width = 0.0;
                    sparkCounts.clear();
                }
            }
            if (!raider || !crossHair) {
                ClientXRoad::Pause(0.02);
                continue;
            }
            ++seen;
            const double rawWidth = raider->bounds.right - raider->bounds.left;
            track.push_back(Sighting{now, raider->centre, rawWidth});
            std::erase_if(track, [&](const Sighting& s) { return now - s.time > 1.2; });
            std::tie(vx, vy) = Velocity(track, now);
            // How fast the raider grows on the screen (pixels a second), fitted as its motion is.
            std::vector<Sighting> widths;
            for (const Sighting& s : track) {
                widths.push_back(Sighting{s.time, Point{static_cast<int>(std::lround(s.width)), 0}, s.width});
            }
            const double growth = Velocity(widths, now).first;
            width = width <= 0.0 ? rawWidth : 0.7 * width + 0.3 * rawWidth;

            // Sparks off the raider: far more pale blue around it than in the looks just before.
            const int sparks = SparkPixels(picture, *raider, aim_);
            int baseline = sparks;
            for (std::size_t i = sparkCounts.size() >= 3 ? sparkCounts.size() - 3 : 0; i < sparkCounts.size(); ++i) {
                baseline = std::min(baseline, sparkCounts[i]);
            }
            const bool sparked = sparkCounts.size() >= 2 && sparks - baseline >= std::max(50, baseline);
            sparkCounts.push_back(sparks);
            // Where the raider will be when the shots reach it (a few tenths of a second).
            constexpr double kLead = 0.3;
            const double leadX = std::clamp(vx * kLead, -0.1 * picture.width, 0.1 * picture.width);
            const double leadY = std::clamp(vy * kLead, -0.1 * picture.width, 0.1 * picture.width);
            if (sparked && ++sparkLooks <= 3) {
                ClientXRoad::Save("aim-sparks-" + std::to_string(sparkLooks), picture);
            }
            const double errorX = raider->centre.x + leadX - aim_.x;
            const double errorY = raider->centre.y + leadY - aim_.y;
            if (std::hypot(errorX, errorY) < std::max(4.0, 0.15 * width)) {
                if (++onTarget == 1) {
                    ClientXRoad::Save("aim-on-target", picture);
                }
            }
            if (log != nullptr) {
                std::fprintf(log,
                             "%.3f aim %d %d raider %d %d n %d w %.0f g %.0f v %.0f %.0f err %.0f %.0f "
                             "sparks %d base %d%s\n",
                             now, aim_.x, aim_.y, raider->centre.x, raider->centre.y, raider->count, width, growth, vx,
                             vy, errorX, errorY, sparks, baseline, sparked ? " SPARK" : "");
            }
            // The hand moves toward the goal at a hand's pace: at most 60 pixels at a time, in
            // motions of 2 pixels, one a millisecond (a mouse reporting a thousand times a second).
            // Half the way each look: the camera turns after the aim, so the cross-hair keeps moving
            // on the screen for a while after the mouse stopped, and a whole step overshoots.
            // The goal itself moves (the raider flies and grows, and the height above it with it): the
            // hand also follows that motion for the time until its next look, else the cross-hair
            // trails the goal by about as far as the goal moves between two looks.
            constexpr double kLookSeconds = 0.35;
            const double goalVx = std::clamp(vx, -0.5 * picture.width, 0.5 * picture.width);
            const double goalVy = std::clamp(vy, -0.5 * picture.width, 0.5 * picture.width);
            const double wantX = std::clamp((0.6 * errorX + goalVx * kLookSeconds) / gain, -60.0, 60.0);
            const double wantY = std::clamp((0.6 * errorY + goalVy * kLookSeconds) / gain, -60.0, 60.0);
            const int count = static_cast<int>(std::ceil(std::max(std::fabs(wantX), std::fabs(wantY)) / 2.0));
            Point sent{};
            for (int i = 1; i <= count; ++i) {
                const int dx = static_cast<int>(std::lround(wantX * i / count)) - sent.x;
                const int dy = static_cast<int>(std::lround(wantY * i / count)) - sent.y;
                road_->MoveBy(dx, dy);
                sent.x += dx;
                sent.y += dy;
                ++motions;
                ClientXRoad::Pause(0.001);
            }
            // The game shows a move a frame or more later; a new look before that would steer by a
            // stale picture and swing round the goal. So the next look waits until the cross-hair
            // has moved (or a few frames have passed).
            if (std::abs(sent.x) + std::abs(sent.y) >= 2) {
                const Point from = aim_;
                const double expected = 0.5 * gain * std::hypot(sent.x, sent.y);
                road_->WaitUntil(
                    [&] {
                        ScreenPicture now;
                        if (!road_->Capture(now)) {
                            return true;
                        }
                        const std::optional<Point> moved = FindCrossHair(now, from, now.width / 12);
                        return moved && std::hypot(moved->x - from.x, moved->y - from.y) >= expected;
                    },
                    0.3);
            }
        }
        road_->Button(1, false);
        if (log != nullptr) {
            std::fclose(log);
        }
        std::printf(
            "xroad: aiming: %d pictures with a raider, %d on target, %d with sparks, %d mouse motions, "
            "gain %.2f, %.1f s\n",
            seen, onTarget, sparkLooks, motions, gain, clock());
        std::printf("xroad: scored %d time(s), on raiders %s pixels wide\n", scored, widths.c_str());
        if (scored >= needed) {
            return "";
        }
        if (seen == 0) {
            return "no raider and cross-hair were seen together";
        }
        if (scored > 0) {
            return "the score changed " + std::to_string(scored) + " time(s) of " + std::to_string(needed);
        }
        return onTarget == 0 ? "the cross-hair never stood on a raider (" + std::to_string(seen) +
                                   " pictures with one, " + std::to_string(motions) + " mouse motions)"
                             : "the score shown did not change (on a raider in " + std::to_string(onTarget) +
                                   " pictures, sparks in " + std::to_string(sparkLooks) + ")";
    }
    // Moves the cross-hair part of the way toward `goal` with small motions, as the aim does, and
    // waits until the game has shown the move (or a few frames have passed).
    void SteerToward(Point goal, double gain) {
        const double wantX = std::clamp(0.6 * (goal.x - aim_.x) / gain, -60.0, 60.0);
        const double wantY = std::clamp(0.6 * (goal.y - aim_.y) / gain, -60.0, 60.0);
        const int count = static_cast<int>(std::ceil(std::max(std::fabs(wantX), std::fabs(wantY)) / 2.0));
        Point sent{};
        for (int i = 1; i <= count; ++i) {
            const int dx = static_cast<int>(std::lround(wantX * i / count)) - sent.x;
            const int dy = static_cast<int>(std::lround(wantY * i / count)) - sent.y;
            road_->MoveBy(dx, dy);
            sent.x += dx;
            sent.y += dy;
            ClientXRoad::Pause(0.001);
        }
        ClientXRoad::Pause(0.08);
    }
    // One look for the aim: the picture, the cross-hair in it and the biggest blob of `colour`
    // outside the HUD's panels nearest the cross-hair.
    std::optional<Raider> Look(ScreenPicture& picture, bool (*colour)(const std::uint8_t*), int least) {
        if (!road_->Capture(picture)) {
            return std::nullopt;
        }
        FollowCrossHair(picture);
        std::optional<Raider> best;
        double worth = 0.0;
        for (const Raider& blob : FindRaiders(picture, colour, least)) {
            const double w = blob.count / (1.0 + std::hypot(blob.centre.x - aim_.x, blob.centre.y - aim_.y) / 300.0);
            if (w > worth) {
                worth = w;
                best = blob;
            }
        }
        return best;
    }
    // A training beacon is shot with the cross-hair held on its violet middle and the fire button
    // down, until the score changes.
    Outcome ShootBeacon(const ScreenPicture& start, double seconds) {
        const Box score = BoxOf(112, 12, 88, 20);
        const double gain = static_cast<double>(start.width) / MissionFlow::kAimSweepPixels;
        const auto began = std::chrono::steady_clock::now();
        const auto clock = [&] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        };
        road_->Button(1, true);
        bool destroyed = false;
        int beaconLooks = 0;
        while (!destroyed && clock() < seconds && road_->IsRunning()) {
            ScreenPicture picture;
            const std::optional<Raider> beacon = Look(picture, Violet, 6);
            if (DigitsDiffer(start, picture, score)) {
                destroyed = true;
                ClientXRoad::Save("beacon-shot", picture);
                break;
            }
            if (beacon) {
                if (++beaconLooks == 1) {
                    ClientXRoad::Save("beacon-seen", picture);
                }
                SteerToward(beacon->centre, gain);
            } else {
                ClientXRoad::Pause(0.03);
            }
        }
        road_->Button(1, false);
        std::printf("xroad: beacon %s after %d looks at one\n", destroyed ? "shot" : "not shot", beaconLooks);
        return destroyed ? "" : "no beacon was shot (" + std::to_string(beaconLooks) + " looks with one)";
    }
    // A followed raider's motion on the screen (pixels a second): the line fitted through its
    // sightings of the last second; none from fewer than two.
    template <typename Sightings>
    static std::pair<double, double> Velocity(const Sightings& track, double now) {
        double n = 0.0, st = 0.0, sx = 0.0, sy = 0.0, stt = 0.0, stx = 0.0, sty = 0.0;
        for (const auto& s : track) {
            if (now - s.time > 1.0) {
                continue;
            }
            n += 1.0;
            st += s.time;
            sx += s.at.x;
            sy += s.at.y;
            stt += s.time * s.time;
            stx += s.time * s.at.x;
            sty += s.time * s.at.y;
        }
        const double d = n * stt - st * st;
        if (n < 2.0 || d <= 1e-9) {
            return {0.0, 0.0};
        }
        return {(n * stx - st * sx) / d, (n * sty - st * sy) / d};
    }
    // --- The steering's gain ---
    // Where the cross-hair stands now: near where it was last seen, else anywhere in the view.
    std::optional<Point> LookForCrossHair() {
        ScreenPicture picture;
        return road_->Capture(picture) ? FollowCrossHair(picture) : std::nullopt;
    }
    // Moves the mouse `pixels` along x in motions of `step` pixels (its sign the direction), `hz`
    // of them a second, paced by the clock as a mouse reports them.
    void Drift(int pixels, int step, double hz) {
        const int count = pixels / std::abs(step);
        const auto began = std::chrono::steady_clock::now();
        for (int sent = 0; sent < count;) {
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            for (const int due = std::min(count, static_cast<int>(elapsed * hz) + 1); sent < due; ++sent) {
                road_->MoveBy(step, 0);
            }
            ClientXRoad::Pause(0.0002);
        }
    }
    // The mouse moved along x, `pixels` at a time in motions of `step` pixels at `hz`, `times`
    // times to and fro: each time, how far the cross-hair moved on the screen in the `settle` seconds
    // after the movement began, as a share of the mouse's movement times `gain`. A look that finds no
    // cross-hair counts as no movement.
    std::vector<double> SteeringShares(int pixels, int step, double hz, int times, double gain, double settle) {
        std::vector<double> shares;
        for (int k = 0; k < times && road_->IsRunning(); ++k) {
            const int direction = k % 2 == 0 ? 1 : -1;
            const std::optional<Point> before = LookForCrossHair();
            const auto began = std::chrono::steady_clock::now();
            Drift(pixels, direction * step, hz);
            ClientXRoad::Pause(std::max(
                0.0, settle - std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count()));
            const std::optional<Point> after = LookForCrossHair();
            shares.push_back(before && after ? direction * (after->x - before->x) / (gain * pixels) : 0.0);
            ClientXRoad::Pause(0.2);
        }
        return shares;
    }

    static constexpr double kFadeSeconds = 0.6;
    using ScreenRect = platform::ScreenRect;

    std::unique_ptr<ClientXRoad> road_;
    std::unique_ptr<Layouts> layouts_;
    int stepNumber_ = 0;
    std::vector<Point> crossHair_;
    // How far the cross-hair's pixels reach from its middle.
    int crossHairRadius_ = 0;
    Point aim_;
};

TEST_F(ClientXRoadTest, ATrainingRidePlayedWithTheRealMouseAndKeyboard) {
    const auto began = std::chrono::steady_clock::now();
    ASSERT_EQ(road_->Start(), "");
    // Empty spots of the title screen, right of its menu, for the pointer checks.
    const auto emptySpot = [this] { return ToWindow(540, 300); };
    const auto otherSpot = [this] { return ToWindow(540, 220); };
    std::size_t mark = 0;

    bool go = Step("title", [&]() -> Outcome {
        if (Outcome o = WaitForScreen("TitleScreen (1)", 0, 20.0); !o.empty()) {
            return o;
        }
        ScreenPicture picture;
        road_->Capture(picture);
        for (const Box& entry : MenuEntries(picture)) {
            if (Outcome o = NoTextIn(picture, entry); !o.empty()) {
                return "the title's menu is not text: " + o;
            }
        }
        return PointerDrawnAt(emptySpot(), otherSpot());
    });
    go = go && Step("options", [&]() -> Outcome {
             mark = road_->TraceMark();
             if (Outcome o = ClickMenuEntry(3, "Options"); !o.empty()) {
                 return o;
             }
             return WaitForScreen("Options (4)", mark);
         });
    go = go && Step("options-800x600", [&]() -> Outcome { return ClickControl("Options", "Res2Button"); });
    go = go && Step("options-ok", [&]() -> Outcome {
             mark = road_->TraceMark();
             if (Outcome o = ClickControl("Options", "OkayButton"); !o.empty()) {
                 return o;
             }
             if (Outcome o = WaitForScreen("TitleScreen (1)", mark); !o.empty()) {
                 return o;
             }
             const std::string video = road_->TraceLine("Video:", mark);
             if (video.find("the renderer is made again") == std::string::npos) {
                 return "the renderer was not made again: " + (video.empty() ? std::string("no Video line") : video);
             }
             return "";
         });
    // What the change of renderer must keep: text that is text, and the pointer.
    go = go && Check("title-800x600-text", [&]() -> Outcome {
             ScreenPicture picture;
             road_->Capture(picture);
             const std::vector<Box> entries = MenuEntries(picture);
             if (entries.empty()) {
                 return "the title's menu is not drawn";
             }
             for (const Box& entry : entries) {
                 if (Outcome o = NoTextIn(picture, entry); !o.empty()) {
                     return "after the change of renderer the title's menu is not text: " + o;
                 }
             }
             return "";
         });
    go = go && Check("title-800x600-pointer", [&]() -> Outcome { return PointerDrawnAt(emptySpot(), otherSpot()); });
    go = go && Step("training", [&]() -> Outcome {
             mark = road_->TraceMark();
             if (Outcome o = ClickMenuEntry(1, "Training"); !o.empty()) {
                 return o;
             }
             return WaitForScreen("SelectCraft (5)", mark, 10.0, false);
         });
    go = go && Step("craft", [&]() -> Outcome { return ClickControl("SelectCraft", "MediumShipButton"); });
    ScreenPicture flightStart;
    go = go && Step("begin-mission", [&]() -> Outcome {
             mark = road_->TraceMark();
             if (Outcome o = ClickControl("SelectCraft", "ToLobbyButton"); !o.empty()) {
                 return o;
             }
             if (Outcome o = WaitForScreen("HUD (16)", mark, 30.0, false); !o.empty()) {
                 return o;
             }
             if (road_->TraceLine("Mission:", mark).find("begins") == std::string::npos) {
                 return "the trace has no line of the mission's beginning";
             }
             if (Outcome o = LearnCrossHair(); !o.empty()) {
                 return o;
             }
             road_->Capture(flightStart);
             return "";
         });
    // The beacons come first on the ride, the raiders after them.
    ScreenPicture afterBeacon;
    go = go && Check("beacon", [&]() -> Outcome {
             const Outcome o = ShootBeacon(flightStart, 24.0);
             road_->Capture(afterBeacon);
             return o;
         });
    if (afterBeacon.width == 0) {
        afterBeacon = flightStart;
    }
    // The training ride lasts a minute; the steps after the aim need a few seconds of it. The hand
    // aims at raiders' middles and scores, and goes on for a second score (a raider nearer or
    // farther) while the ride leaves time; the raiders' widths on the screen are printed.
    go = go && Check("aim-and-fire", [&]() -> Outcome { return AimAndFire(afterBeacon, 30.0, 2, 1); });
    go = go && Step("q-quit-dialog", [&]() -> Outcome {
             mark = road_->TraceMark();
             road_->Key("q");
             return WaitForScreen("QuitMissionDialog (18)", mark, 3.0, false);
         });
    go = go && Step("continue", [&]() -> Outcome {
             mark = road_->TraceMark();
             if (Outcome o = ClickControl("QuitMissionDialog", "ContinueButton"); !o.empty()) {
                 return o;
             }
             return WaitForScreen("HUD (16)", mark, 3.0, false);
         });
    go = go && Check("mission-goes-on", [&]() -> Outcome {
             // The scene moves behind the HUD, and the mission has not ended.
             ScreenPicture first;
             ScreenPicture second;
             road_->Capture(first);
             ClientXRoad::Pause(0.5);
             road_->Capture(second);
             const ScreenRect window = road_->Window();
             const Box middle{window.width / 4, window.height / 4, window.width * 3 / 4, window.height * 3 / 4};
             if (Differing(first, second, middle, 30) < window.width * window.height / 400) {
                 return "the mission stands still after Continue";
             }
             return road_->TraceLine("Mission:", mark).empty() ? "" : "the mission ended at Continue";
         });
    go = go && Step("escape-quit-dialog", [&]() -> Outcome {
             mark = road_->TraceMark();
             road_->Key("Escape");
             return WaitForScreen("QuitMissionDialog (18)", mark, 3.0, false);
         });
    go = go && Step("quit-debriefing", [&]() -> Outcome {
             mark = road_->TraceMark();
             if (Outcome o = ClickControl("QuitMissionDialog", "QuitButton"); !o.empty()) {
                 return o;
             }
             return WaitForScreen("Debriefing (14)", mark, 10.0);
         });
    go = go && Check("debriefing-score", [&]() -> Outcome {
             const std::string end = road_->TraceLine("Mission:", mark);
             const std::size_t at = end.find("score ");
             if (at == std::string::npos) {
                 return "the trace has no line of the mission's end";
             }
             if (std::atoi(end.c_str() + at + 6) <= 0) {
                 return "the mission ended without a score: " + end;
             }
             return "";
         });
    go = go && Step("main-menu", [&]() -> Outcome {
             mark = road_->TraceMark();
             if (Outcome o = ClickControl("Debriefing", "BackSinglePlayerButton"); !o.empty()) {
                 return o;
             }
             return WaitForScreen("TitleScreen (1)", mark);
         });
    go = go && Check("title-again-pointer", [&]() -> Outcome { return PointerDrawnAt(emptySpot(), otherSpot()); });
    go = go && Step("quit", [&]() -> Outcome {
             mark = road_->TraceMark();
             if (Outcome o = ClickMenuEntry(4, "Quit"); !o.empty()) {
                 return o;
             }
             return WaitForScreen("QuitPromo (19)", mark);
         });
    // The quit pictures: each takes a click once it lets the pointer act; the last one's click ends
    // the program.
    for (int picture = 1; go && picture <= 4 && road_->WaitForExit(0.5) < 0; ++picture) {
        const std::string name = "quit-picture-" + std::to_string(picture);
        const Point centre = ToWindow(320, 240);
        go = Check(name + "-pointer", [&]() -> Outcome {
            const Outcome o = PointerDrawnAt(centre, ToWindow(100, 100));
            return o.empty() ? "" : "on the quit picture " + o;
        });
        go = go && Step(name, [&]() -> Outcome {
                 const ScreenRect window = road_->Window();
                 ScreenPicture before;
                 road_->Capture(before);
                 // A picture lets the pointer act only after a while: clicked every half second.
                 for (int click = 0; click < 20; ++click) {
                     road_->Click(centre.x, centre.y);
                     const bool changed = road_->WaitUntil(
                         [&] {
                             ScreenPicture now;
                             return !road_->Capture(now) ||
                                    Differing(before, now, Box{0, 0, window.width, window.height}) >
                                        window.width * window.height / 20;
                         },
                         0.5);
                     if (changed || !road_->IsRunning()) {
                         return "";
                     }
                 }
                 return "the quit picture does not take a click";
             });
    }
    if (go) {
        const int exitCode = road_->WaitForExit(10.0);
        EXPECT_EQ(exitCode, 0) << "the program did not end after the quit pictures";
    }
    std::printf("xroad: the road took %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
}

// The mouse steers the cross-hair in flight by the game's gain, whatever part of a frame its motions
// fall in and however fast it reports: the cross-hair's move is measured after known movements of
// the mouse (drifts of many small motions from a 125-Hz and a 1,000-Hz mouse, and single motions),
// not steered until it arrives, so a share of each movement lost between the game's reads cannot
// hide behind a slower approach. The view's width per MissionFlow::kAimSweepPixels of mouse movement
// is the aim's gain; the camera then turns after the aim, so 0.4 s after a movement begins the
// cross-hair has moved about three quarters of that (0.73-0.77 of it on a quiet machine and on a
// busy one). With the motions read between a frame's pump and its warp lost, drifts made 0.16-0.62
// of it and some single motions nothing.
TEST_F(ClientXRoadTest, EveryMouseMovementMovesTheCrossHairByTheGamesGain) {
    ASSERT_EQ(road_->Start(), "");
    std::size_t mark = 0;
    bool go = Step("steer-title", [&]() -> Outcome { return WaitForScreen("TitleScreen (1)", 0, 20.0); });
    go = go && Step("steer-training", [&]() -> Outcome {
             mark = road_->TraceMark();
             if (Outcome o = ClickMenuEntry(1, "Training"); !o.empty()) {
                 return o;
             }
             return WaitForScreen("SelectCraft (5)", mark, 10.0, false);
         });
    go = go && Step("steer-craft", [&]() -> Outcome { return ClickControl("SelectCraft", "MediumShipButton"); });
    go = go && Step("steer-begin-mission", [&]() -> Outcome {
             mark = road_->TraceMark();
             if (Outcome o = ClickControl("SelectCraft", "ToLobbyButton"); !o.empty()) {
                 return o;
             }
             if (Outcome o = WaitForScreen("HUD (16)", mark, 30.0, false); !o.empty()) {
                 return o;
             }
             return LearnCrossHair();
         });
    ASSERT_TRUE(go);
    const double gain = road_->Window().width / static_cast<double>(MissionFlow::kAimSweepPixels);
    struct Movement {
        const char* what;
        int pixels;
        int step;
        double hz;
        int times;
    };
    const Movement movements[] = {
        {"drifts of 160 px from a 125-Hz mouse (8 px a motion)", 160, 8, 125.0, 6},
        {"drifts of 160 px from a 1,000-Hz mouse (1 px a motion)", 160, 1, 1000.0, 6},
        {"single motions of 60 px", 60, 60, 1.0, 8},
    };
    // Each look's share at least kLeast (a frame's lateness in the picture moves it by a few
    // hundredths), at most kMost (no movement counted twice), and their mean at least kMeanLeast.
    constexpr double kLeast = 0.62;
    constexpr double kMeanLeast = 0.7;
    constexpr double kMost = 1.05;
    for (const Movement& movement : movements) {
        Check("steer-gain", [&]() -> Outcome {
            const std::vector<double> shares =
                SteeringShares(movement.pixels, movement.step, movement.hz, movement.times, gain, 0.4);
            std::string listed;
            double sum = 0.0;
            for (const double share : shares) {
                char one[16];
                std::snprintf(one, sizeof one, "%s%.2f", listed.empty() ? "" : " ", share);
                listed += one;
                sum += share;
            }
            const double mean = shares.empty() ? 0.0 : sum / static_cast<double>(shares.size());
            std::printf("xroad: %s, gain %.2f: shares %s, mean %.2f\n", movement.what, gain, listed.c_str(), mean);
            const auto [least, most] = std::minmax_element(shares.begin(), shares.end());
            if (shares.size() != static_cast<std::size_t>(movement.times) || *least < kLeast || *most > kMost ||
                mean < kMeanLeast) {
                return std::string(movement.what) + " moved the cross-hair by " + listed + " of the gain (mean " +
                       std::to_string(mean) + "), not within " + std::to_string(kLeast) + "-" + std::to_string(kMost) +
                       " with a mean of at least " + std::to_string(kMeanLeast);
            }
            return "";
        });
    }
}

}  // namespace

}  // namespace client_x_road_test
