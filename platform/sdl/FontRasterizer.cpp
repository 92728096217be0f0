/*
 * Turns a TrueType font into sizes, advances and 8-bit coverage bitmaps of single glyphs or whole
 * UTF-8 strings. Open starts the font library and loads the font into a State that the font object
 * owns. Rendering draws white blended surfaces and keeps only their alpha, row-major, one byte per
 * pixel.
 */
#include "platform/FontRasterizer.h"

#include <algorithm>

#include "platform/sdl/SdlApi.h"
#include "platform/sdl/TtfApi.h"

namespace platform {

struct TrueTypeFont::State {
    TTF_Font* font = nullptr;
    // A State is made only after TTF_Init succeeded, so each one balances exactly one init, even
    // when its font never opened.
    ~State() {
        if (font != nullptr) {
            TTF_CloseFont(font);
        }
        // TTF_Init counts its users; every successful Open made one.
        TTF_Quit();
    }
};

namespace {

// Copies the alpha of a blended (ARGB8888) surface into a cell of the given size at (0, 0).
void CopyCoverage(SDL_Surface* surface, int width, int height, CoverageBitmap& out) {
    out.width = width;
    out.height = height;
    // The cell is zeroed first. A failed conversion therefore leaves a blank cell of the asked
    // size, and a surface smaller than the cell leaves zeros around it.
    out.coverage.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (argb == nullptr) {
        return;
    }
    SDL_LockSurface(argb);
    const int rows = std::min(height, argb->h);
    const int columns = std::min(width, argb->w);
    for (int y = 0; y < rows; ++y) {
        // Pitch is in bytes and may exceed four times the width, so each row is found from the
        // pitch.
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
        for (int x = 0; x < columns; ++x) {
            // Alpha is the top byte of an ARGB8888 pixel: 0x80FFFFFF becomes coverage 128. Parts
            // of the surface beyond the cell are cut off.
            out.coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(row[x] >> 24);
        }
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
}

}  // namespace

TrueTypeFont::TrueTypeFont(std::unique_ptr<State> state) : state_(std::move(state)) {}

TrueTypeFont::~TrueTypeFont() = default;

std::unique_ptr<TrueTypeFont> TrueTypeFont::Open(const std::string& path, int pointSize, std::string* error) {
    if (TTF_Init() != 0) {
        if (error != nullptr) {
            *error = TTF_GetError();
        }
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->font = TTF_OpenFont(path.c_str(), pointSize);
    if (state->font == nullptr) {
        if (error != nullptr) {
            *error = TTF_GetError();
        }
        // Returning destroys the state, whose destructor balances the TTF_Init above.
        return nullptr;
    }
    // Exact outlines at small sizes: the glyph pages are drawn once and kept.
    TTF_SetFontHinting(state->font, TTF_HINTING_LIGHT);
    return std::unique_ptr<TrueTypeFont>(new TrueTypeFont(std::move(state)));
}

int TrueTypeFont::GetAscent() const { return TTF_FontAscent(state_->font); }

// The library gives the descent as a negative offset below the baseline. Negating it makes a
// positive distance, for example -3 becomes 3.
int TrueTypeFont::GetDescent() const { return -TTF_FontDescent(state_->font); }

int TrueTypeFont::GetHeight() const { return TTF_FontHeight(state_->font); }

bool TrueTypeFont::HasGlyph(char16_t character) const {
    return TTF_GlyphIsProvided(state_->font, static_cast<Uint16>(character)) != 0;
}

int TrueTypeFont::GetAdvance(char16_t character) const {
    int minX = 0;
    int maxX = 0;
    int minY = 0;
    int maxY = 0;
    int advance = 0;
    // A missing glyph or failed metrics both give an advance of 0.
    if (!HasGlyph(character) ||
        TTF_GlyphMetrics(state_->font, static_cast<Uint16>(character), &minX, &maxX, &minY, &maxY, &advance) != 0) {
        return 0;
    }
    return advance;
}

bool TrueTypeFont::RenderGlyph(char16_t character, CoverageBitmap& out) const {
    // The cell is as wide as the advance and as tall as the font, whatever the glyph's own bounds.
    // Glyphs then line up in uniform rows, and ink beyond the advance is cut off.
    const int advance = GetAdvance(character);
    if (!HasGlyph(character)) {
        return false;
    }
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* surface = TTF_RenderGlyph_Blended(state_->font, static_cast<Uint16>(character), white);
    if (surface == nullptr) {
        // A blank (the space) may render as nothing: an empty cell.
        out.width = advance;
        out.height = GetHeight();
        out.coverage.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 0);
        return true;
    }
    CopyCoverage(surface, advance, GetHeight(), out);
    SDL_FreeSurface(surface);
    return true;
}

bool TrueTypeFont::RenderText(const std::string& utf8, CoverageBitmap& out) const {
    if (utf8.empty()) {
        return false;
    }
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* surface = TTF_RenderUTF8_Blended(state_->font, utf8.c_str(), white);
    if (surface == nullptr) {
        return false;
    }
    // A string's cell takes the rendered surface's own size.
    CopyCoverage(surface, surface->w, surface->h, out);
    SDL_FreeSurface(surface);
    return true;
}

}  // namespace platform
