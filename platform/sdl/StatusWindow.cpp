/*
 * A small software-drawn window that shows lines of text and an "About..." label at its bottom
 * right. It holds SDL events and video through SdlUse and a font when one loads. Paint draws onto
 * an ARGB canvas of its own, keeps an RGB copy for ShownPixels and SaveScreenshot, then copies the
 * canvas to the window. WaitForInput reads SDL's queue directly and turns a close, F1, Alt with
 * slash, or a left click on the label into inputs. Wake pushes a user event so a pending wait
 * returns early.
 */
#include "platform/StatusWindow.h"

#include <png.h>

#include <cstdio>
#include <vector>

#include "platform/sdl/EventListener.h"
#include "platform/sdl/SdlApi.h"
#include "platform/sdl/SdlUse.h"
#include "platform/sdl/TtfApi.h"

namespace platform {

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kFontPoints = 11;
constexpr const char* kAboutLabel = "About...";
// Tags the events pushed by Wake. WaitForInput turns them into kNone through its default case.
constexpr Sint32 kWakeCode = 0x55504454;  // marks the wake-up events among user events
// The window colour of a classic desktop theme, so the window looks like the dialog it stands for.
constexpr Uint8 kBackground[3] = {212, 208, 200};

}  // namespace

struct StatusWindow::State {
    // Declared first, so it is destroyed last, after the destructor body has closed the font and
    // window.
    SdlUse sdl{SdlUse::kEvents | SdlUse::kVideo};
    SDL_Window* window = nullptr;
    TTF_Font* font = nullptr;
    bool ttfStarted = false;
    SDL_Rect aboutRect{};
    // Three bytes per pixel, width * height * 3 in all; empty until the first Paint.
    std::vector<Uint8> shown;  // RGB rows of the last paint
    int width = 0;
    int height = 0;

    ~State() {
        if (font != nullptr) {
            TTF_CloseFont(font);
        }
        // TTF_Quit runs only when this state's TTF_Init succeeded, keeping the library's user
        // count balanced.
        if (ttfStarted) {
            TTF_Quit();
        }
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
    }
};

StatusWindow::StatusWindow(std::unique_ptr<State> state) : state_(std::move(state)) {}

StatusWindow::~StatusWindow() = default;

std::unique_ptr<StatusWindow> StatusWindow::Open(const char* title, int width, int height) {
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    // The window shows a software surface: no GPU renderer is needed behind it, and none is loaded.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    auto state = std::make_unique<State>();
    if (!state->sdl.IsReady()) {
        return nullptr;
    }
    state->window = SDL_CreateWindow(title != nullptr ? title : "", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                     width, height, SDL_WINDOW_SHOWN);
    if (state->window == nullptr) {
        return nullptr;
    }
    state->width = width;
    state->height = height;
    // A missing font is not fatal. Text is simply not drawn, and HasFont reports it.
    if (TTF_Init() == 0) {
        state->ttfStarted = true;
        state->font = TTF_OpenFont(kFontPath, kFontPoints);
    }
    return std::unique_ptr<StatusWindow>(new StatusWindow(std::move(state)));
}

std::span<const unsigned char> StatusWindow::ShownPixels() const { return state_->shown; }

bool StatusWindow::HasFont() const { return state_->font != nullptr; }

void StatusWindow::Paint(std::span<const Line> lines) {
    State& s = *state_;
    // Everything is drawn on a surface of our own, then copied to the window: the screenshot is
    // then exactly what was shown, whatever pixel format the window's driver uses.
    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, s.width, s.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (canvas == nullptr) {
        return;
    }
    SDL_FillRect(canvas, nullptr, SDL_MapRGB(canvas->format, kBackground[0], kBackground[1], kBackground[2]));
    const SDL_Color black{0, 0, 0, 255};
    auto draw = [&](const char* text, int x, int y, SDL_Rect* placed) {
        // Without a font the label is never placed, and aboutRect keeps its last value (empty at
        // first), so no click can hit it.
        if (s.font == nullptr || text[0] == '\0') {
            return;
        }
        SDL_Surface* rendered = TTF_RenderUTF8_Blended(s.font, text, black);
        if (rendered == nullptr) {
            return;
        }
        SDL_Rect where{x, y, rendered->w, rendered->h};
        SDL_BlitSurface(rendered, nullptr, canvas, &where);
        if (placed != nullptr) {
            *placed = SDL_Rect{x, y, rendered->w, rendered->h};
        }
        SDL_FreeSurface(rendered);
    };
    for (const Line& line : lines) {
        draw(line.text.c_str(), line.x, line.y, nullptr);
    }
    int labelWidth = 0;
    int labelHeight = 0;
    if (s.font != nullptr) {
        // The label's size places it 6 px from the right and 4 px from the bottom. With a 300x200
        // window and a 50x14 label it lands at (244, 182).
        TTF_SizeUTF8(s.font, kAboutLabel, &labelWidth, &labelHeight);
    }
    draw(kAboutLabel, s.width - labelWidth - 6, s.height - labelHeight - 4, &s.aboutRect);

    // Every byte is rewritten by the loop below, so resizing without clearing is enough.
    s.shown.resize(static_cast<std::size_t>(s.width) * s.height * 3);
    SDL_LockSurface(canvas);
    for (int y = 0; y < s.height; ++y) {
        const auto* row =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(canvas->pixels) + y * canvas->pitch);
        for (int x = 0; x < s.width; ++x) {
            Uint8 r = 0;
            Uint8 g = 0;
            Uint8 b = 0;
            SDL_GetRGB(row[x], canvas->format, &r, &g, &b);
            Uint8* out = &s.shown[(static_cast<std::size_t>(y) * s.width + x) * 3];
            out[0] = r;
            out[1] = g;
            out[2] = b;
        }
    }
    SDL_UnlockSurface(canvas);

    // The window surface may be unavailable. The kept pixels are then still updated, but nothing
    // is shown.
    if (SDL_Surface* target = SDL_GetWindowSurface(s.window)) {
        SDL_BlitSurface(canvas, nullptr, target, nullptr);
        SDL_UpdateWindowSurface(s.window);
    }
    SDL_FreeSurface(canvas);
}

StatusWindow::Input StatusWindow::WaitForInput(int timeoutMs) {
    SDL_Event event;
    // Takes whatever event comes first from SDL's queue within the timeout. Events of other kinds,
    // wake events included, give kNone.
    if (SDL_WaitEventTimeout(&event, timeoutMs) == 0) {
        return Input::kNone;
    }
    const Uint32 id = SDL_GetWindowID(state_->window);
    switch (event.type) {
        case SDL_QUIT:
            return Input::kClose;
        case SDL_WINDOWEVENT:
            // Close requests reach this point only while no pump listener has set the filter that
            // keeps them aside. The id check ignores a close aimed at another window.
            if (event.window.windowID == id && event.window.event == SDL_WINDOWEVENT_CLOSE) {
                return Input::kClose;
            }
            return Input::kNone;
        case SDL_KEYDOWN: {
            const SDL_Keycode key = event.key.keysym.sym;
            const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
            if (key == SDLK_F1 || (alt && (key == SDLK_SLASH || key == SDLK_QUESTION))) {
                return Input::kAbout;
            }
            return Input::kNone;
        }
        case SDL_MOUSEBUTTONUP: {
            // Acting on the release means a press that ends outside the label does nothing.
            const SDL_Point point{event.button.x, event.button.y};
            if (event.button.windowID == id && event.button.button == SDL_BUTTON_LEFT &&
                SDL_PointInRect(&point, &state_->aboutRect)) {
                return Input::kAbout;
            }
            return Input::kNone;
        }
        default:
            return Input::kNone;
    }
}

void StatusWindow::Wake() {
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    event.user.code = kWakeCode;
    // The result is ignored: when SDL's events are not running there is no wait to end.
    PushEvent(event);
}

bool StatusWindow::SaveScreenshot(const char* path) const {
    const State& s = *state_;
    if (path == nullptr || s.shown.empty()) {
        return false;
    }
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    // libpng reports errors by jumping back here with a nonzero value, which leaves ok false.
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < s.height; ++y) {
            // Each row is width * 3 bytes of the RGB pixels kept by the last Paint, matching the
            // IHDR above.
            png_write_row(png, s.shown.data() + static_cast<std::size_t>(y) * s.width * 3);
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    // Safe on every path: a null info is passed as null, and a null png struct is accepted.
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    // A failed close also gives false, since buffered data may not have reached the file.
    return std::fclose(file) == 0 && ok;
}

}  // namespace platform
